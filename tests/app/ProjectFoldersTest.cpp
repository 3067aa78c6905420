// Projects in folders a player may name, in Japanese or any other way: each starts its own
// project and keeps its files in its own folder, whether the player's executable is copied
// beside it (a normal start) or the authoring tool launches it by path; a folder the player
// cannot use ends with the system's own message, never with another folder's project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/AppFixture.h"
#include "tools/pack/TempFolder.h"

namespace {

using apptest::RunResult;
namespace fs = std::filesystem;

// Counts its starts in the global save and returns at once, which ends the player in order:
// the global save and the settings are written on the way out.
const std::string kTitle = R"(globalsave int g_starts = 0;
void Title()
{
    g_starts = g_starts + 1;
}
)";

// Whether the player's output holds the box of a project file that cannot be opened, its path
// as the box shows it (UTF-8).
bool SaysCannotOpen(const RunResult& r, const std::string& shown) {
    return r.out.find("\\\"" + shown + "\\\"\\nファイルを開けません。") != std::string::npos;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every file under `folder` with its bytes, leaving out the folder `inner` below it.
std::vector<std::pair<std::string, std::string>> FilesOutside(const fs::path& folder,
                                                              const fs::path& inner) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : apptest::Snapshot(folder)) {
        const fs::path file = folder / entry.first;
        if (file.string().rfind(inner.string() + "/", 0) != 0) files.push_back(entry);
    }
    return files;
}

class ProjectFolders : public ::testing::Test {
public:
    kestu::pack::TempFolder temp_;
    fs::path elsewhere_ = temp_.Path() / "elsewhere";
    // The outer project; "outer/ぼうけん" lies inside it.
    fs::path outer_ = temp_.Path() / "outer";

    void SetUp() override {
        fs::create_directories(elsewhere_);
        WriteProject(outer_, "外の作品");
        // The outer project has been played: its own saves and settings stand beside it.
        const RunResult first = Normal(outer_);
        ASSERT_EQ(first.status, 0) << first.err << first.out;
        ASSERT_TRUE(fs::exists(outer_ / "Global.ks"));
        ASSERT_TRUE(fs::exists(outer_ / "Config.dat"));
    }

    // A project whose window caption is `title`.
    static void WriteProject(const fs::path& folder, const std::string& title) {
        fs::create_directories(folder / "DATA");
        apptest::ScenarioSpec spec;
        spec.titleUtf8 = title;
        spec.titleFunction = "Title";
        apptest::WriteScenarioFile(folder / "Main.ks2", spec);
        apptest::ScriptSpec scripts;
        scripts.sourceUtf8 = kTitle;
        apptest::WriteScriptFile(folder, scripts);
    }
    // A normal start of the build's player copied into `folder` (linked when the file system
    // lets it), started from another folder; the copy goes again afterwards.
    RunResult Normal(const fs::path& folder) {
        const fs::path player = folder / "kestu2run-headless";
        std::error_code error;
        fs::create_hard_link(apptest::HeadlessPlayer(), player, error);
        if (error) fs::copy_file(apptest::HeadlessPlayer(), player);
        RunResult r = apptest::RunPlayer(player, elsewhere_, {}, {});
        fs::remove(player);
        return r;
    }
    // The authoring tool's launch of `file`.
    RunResult Tool(const fs::path& file, const fs::path& cwd) {
        return apptest::RunHeadless(cwd, {}, {"KESTU2KIT_CALL", file.string()});
    }
};

// Each folder runs its own project and keeps Global.ks and Config.dat there; the outer project
// keeps its files byte for byte.
TEST_F(ProjectFolders, EachStartsItsOwnProjectAndKeepsItsFilesThere) {
    const std::string names[] = {
        "さくら",
        "勇者の旅",
        "ぼうけん",
        "ゲーム集",
        "あ",
        "Fuß",
        "a b",
        "🎮ゲーム",
        "outer/ぼうけん",
        "caf\xE9",                 // Latin-1: no UTF-8 at all
        std::string(85 * 3, 'x'),  // the longest name a folder can have
        [] {                       // the same in Japanese: 85 characters of 3 bytes
            std::string name;
            for (int i = 0; i < 85; ++i) name += "あ";
            return name;
        }(),
    };
    int n = 0;
    std::string nestedTitle;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path folder =
            name.rfind("outer/", 0) == 0 ? temp_.Path() / name : temp_.Path() / "own" / name;
        const std::string title = "作品" + std::to_string(++n);
        if (name.rfind("outer/", 0) == 0) nestedTitle = title;
        WriteProject(folder, title);
        const auto outerBefore = FilesOutside(outer_, outer_ / "ぼうけん");
        for (const bool normal : {true, false}) {
            SCOPED_TRACE(normal ? "normal start" : "tool launch");
            fs::remove(folder / "Global.ks");
            fs::remove(folder / "Config.dat");
            const RunResult r = normal ? Normal(folder) : Tool(folder / "Main.ks2", elsewhere_);
            ASSERT_EQ(r.status, 0) << r.err << r.out;
            const auto lines = r.TraceLines();
            EXPECT_TRUE(HasLine(lines, "title \"" + title + "\""));
            EXPECT_FALSE(HasLine(lines, "title \"外の作品\""));
            EXPECT_EQ(HasLine(lines, "step ShowOpeningCredits"), normal);
            EXPECT_TRUE(fs::is_regular_file(folder / "Global.ks"));
            EXPECT_TRUE(fs::is_regular_file(folder / "Config.dat"));
            EXPECT_TRUE(FilesOutside(outer_, outer_ / "ぼうけん") == outerBefore);
        }
    }
    // A relative tool path, taken against the folder the tool started the player in.
    const RunResult r = Tool("ぼうけん/Main.ks2", outer_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasLine(r.TraceLines(), "title \"" + nestedTitle + "\""));
}

// A folder the player's path buffer cannot hold, 4,000 bytes down, every folder on the way
// with a project of its own: the system's own message, the path readable in it, none of the
// projects started and no file written anywhere. A missing project file in folders whose names
// CP932 cannot hold is named readably.
TEST_F(ProjectFolders, FoldersThePlayerCannotUseEndWithTheCannotOpenMessage) {
    fs::path deep = outer_;
    while (deep.string().size() < 4000) {
        deep /= std::string(200, 'd');
        WriteProject(deep, "深い作品");
    }
    const auto before = apptest::Snapshot(outer_);

    const RunResult normal = Normal(deep);
    EXPECT_EQ(normal.status, 1) << normal.err;
    EXPECT_TRUE(SaysCannotOpen(normal, "Main.ks2")) << normal.out;
    const RunResult tool = Tool(deep / "Main.ks2", elsewhere_);
    EXPECT_EQ(tool.status, 1) << tool.err;
    EXPECT_TRUE(SaysCannotOpen(tool, (deep / "Main.ks2").string())) << tool.out;
    for (const RunResult* r : {&normal, &tool}) {
        EXPECT_FALSE(HasLine(r->TraceLines(), "title \"外の作品\""));
        EXPECT_FALSE(HasLine(r->TraceLines(), "title \"深い作品\""));
    }
    EXPECT_TRUE(apptest::Snapshot(outer_) == before);
    EXPECT_TRUE(fs::is_empty(elsewhere_));

    struct Row {
        std::string folder;  // below "own"
        std::string shown;   // as the box shows it
    };
    const Row rows[] = {
        {"Fuß", "Fu?"},
        {"caf\xE9", "caf?"},
        {"🎮ゲーム", "?ゲーム"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        const fs::path folder = temp_.Path() / "own" / row.folder;
        fs::create_directories(folder);
        const RunResult r = Tool(folder / "Main.ks2", elsewhere_);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string shown = (temp_.Path() / "own" / row.shown / "Main.ks2").string();
        EXPECT_TRUE(SaysCannotOpen(r, shown)) << r.out;
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

}  // namespace
