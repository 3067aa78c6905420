// The writer's "scripts" section: the tree it writes as the player reads it, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "script/runtime/ScriptData.h"
#include "script/runtime/ScriptFolder.h"
#include "script/runtime/ScriptSource.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "tools/pack/ScriptsSection.h"
#include "tools/pack/TempFolder.h"

namespace fs = std::filesystem;
using namespace kestu::pack;

namespace {

// "鍵" (key) in CP932.
const std::string kKey = "\x8C\xAE";

void WriteHostFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Reads "DATA\Script.dat" of `project` as the player does: the envelope under `key`, the
// version, the tree.
bool ReadTree(const fs::path& project, const char* key, CScriptFolder& root) {
    GetPathResolver().SetProjectFolder(project.string());
    CDataFile file;
    uint32_t version = 0;
    return file.Open("DATA\\Script.dat", false) && file.Unscramble(key) && file.Read32(version) &&
           version == kScriptDataVersion && LoadScriptTree(&root, file) && file.Remaining() == 0;
}

const CScriptSource* Source(const CSourceTreeFolder* folder, int index) {
    const CRecord* node = folder->firstSource;
    while (node != nullptr && index-- > 0) node = node->next;
    return static_cast<const CScriptSource*>(node);
}

std::string Text(const CScriptSource* source) {
    return std::string(source->text.get(), size_t(source->textLength));
}

}  // namespace

TEST(ScriptsSection, JsonTreeReadsBackWithTheScenarioKey) {
    TempFolder temp;
    WriteHostFile(temp.Path() / "src/Main.txt", "void Main() { /* 始まり */ }\n");
    WriteHostFile(temp.Path() / "d.json", R"({
        "scenario": { "scenarioKey": "鍵" },
        "scripts": {
            "folders": [
                { "name": "Map", "folders": [ { "name": "空" } ],
                  "sources": [ { "name": "Town.txt", "text": "int g; // 町" },
                               { "name": "Empty.txt", "text": "" } ] },
                { "name": "Lib" }
            ],
            "sources": [ { "name": "Main.txt", "file": "src/Main.txt" } ]
        }
    })");
    std::vector<std::string> errors;
    ASSERT_TRUE(PackDescription(temp.Path() / "d.json", temp.Path() / "game", errors))
        << Joined(errors);

    CScriptFolder root(nullptr, "");
    ASSERT_TRUE(ReadTree(temp.Path() / "game", kKey.c_str(), root));
    EXPECT_STREQ(root.name.text, "Script");
    EXPECT_STREQ(root.path.text, "Script");
    auto* map = static_cast<CScriptFolder*>(root.firstFolder);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->path.text, "Script\\Map");
    auto* blank = static_cast<CScriptFolder*>(map->firstFolder);
    ASSERT_NE(blank, nullptr);
    EXPECT_STREQ(blank->path.text, "Script\\Map\\\x8B\xF3");  // 空
    EXPECT_EQ(blank->firstSource, nullptr);
    auto* lib = static_cast<CScriptFolder*>(map->next);
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->path.text, "Script\\Lib");
    EXPECT_EQ(lib->next, nullptr);

    ASSERT_NE(Source(map, 0), nullptr);
    EXPECT_STREQ(Source(map, 0)->name.text, "Town.txt");
    EXPECT_EQ(Text(Source(map, 0)), "int g; // \x92\xAC");  // 町 in CP932
    ASSERT_NE(Source(map, 1), nullptr);
    EXPECT_EQ(Source(map, 1)->textLength, 0);
    EXPECT_STREQ(Source(map, 1)->text.get(), "");
    ASSERT_NE(Source(&root, 0), nullptr);
    EXPECT_STREQ(Source(&root, 0)->GetFullPath().text, "Script\\Main.txt");
    EXPECT_EQ(Text(Source(&root, 0)), "void Main() { /* \x8En\x82\xDC\x82\xE8 */ }\n");
    EXPECT_EQ(Source(&root, 1), nullptr);

    // Enveloped for real: another key does not open it.
    CScriptFolder other(nullptr, "");
    EXPECT_FALSE(ReadTree(temp.Path() / "game", "another key", other));
}

TEST(ScriptsSection, TreeFromCodeKeepsOrderAndBytes) {
    TempFolder temp;
    Project project;
    project.Get<ScenarioSection>().root->scenarioKey.Assign(kKey.c_str());
    auto& scripts = project.Get<ScriptsSection>();
    scripts.root.name = "Root";
    // A text holding every byte value, and many siblings: order and bytes survive.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    scripts.root.sources.push_back({"All.txt", all});
    for (int i = 0; i < 500; ++i)
        scripts.root.sources.push_back({std::string("S").append(std::to_string(i)), ""});
    std::vector<std::string> errors;
    ASSERT_TRUE(project.Write(temp.Path() / "game", errors)) << Joined(errors);

    CScriptFolder root(nullptr, "");
    ASSERT_TRUE(ReadTree(temp.Path() / "game", kKey.c_str(), root));
    EXPECT_STREQ(root.path.text, "Root");
    EXPECT_EQ(Text(Source(&root, 0)), all);
    EXPECT_STREQ(Source(&root, 1)->name.text, "S0");
    EXPECT_STREQ(Source(&root, 500)->name.text, "S499");
    EXPECT_EQ(Source(&root, 501), nullptr);
}

// Each description has one fault, named by its JSON path; nothing is written.
TEST(ScriptsSection, BadTreesNameThePathAndWriteNothing) {
    struct Case {
        std::string scripts;  // the value of "scripts"
        const char* message;  // a part of the one message expected
    };
    std::string deep = R"({"name": "d"})";
    for (int i = 0; i < kMaxScriptFolderDepth; ++i)
        deep = R"({"name": "d", "folders": [)" + deep + "]}";
    // One level less is still read by the player.
    std::string deepest = R"({"name": "d"})";
    for (int i = 1; i < kMaxScriptFolderDepth; ++i)
        deepest = R"({"name": "d", "folders": [)" + deepest + "]}";
    const Case cases[] = {
        {R"([])", "scripts: must be an object"},
        {R"({"name": ""})", "scripts.name: must not be empty"},
        {R"({"folders": [{"name": ""}]})", "scripts.folders[0].name: must not be empty"},
        {R"({"folders": [{}]})", "scripts.folders[0].name: missing"},
        {R"({"folders": [{"name": "a", "sources": [{"name": "", "text": ""}]}]})",
         "scripts.folders[0].sources[0].name: must not be empty"},
        {R"({"sources": [{"name": "a\u0000b", "text": ""}]})",
         "scripts.sources[0].name: must not hold a NUL"},
        {R"({"sources": [{"name": "a"}]})", "scripts.sources[0]: needs its text"},
        {R"({"sources": [{"name": "a", "text": "", "file": "x"}]})",
         "scripts.sources[0]: has both"},
        {R"({"sources": [{"name": "a", "text": "♫"}]})",
         "scripts.sources[0].text: holds a character"},
        {R"({"sources": [{"name": "a", "file": "missing.txt"}]})",
         "scripts.sources[0].file: cannot read"},
        {R"({"sources": [{"name": "a", "file": "bad.txt"}]})",
         "scripts.sources[0].file: is not UTF-8 text"},
        {R"({"sources": {}})", "scripts.sources: must be a list"},
        {R"({"folders": [{"name": "a", "files": []}]})", "scripts.folders[0].files: unknown field"},
        {R"({"folders": [)" + deep + "]}", "].folders: nests folders deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder temp;
        WriteHostFile(temp.Path() / "bad.txt", "\xFF\xFE");
        WriteHostFile(temp.Path() / "d.json",
                      R"({"scenario": {"scenarioKey": "k"}, "scripts": )" + c.scripts + "}");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
    {
        TempFolder temp;
        WriteHostFile(
            temp.Path() / "d.json",
            R"({"scenario": {"scenarioKey": "k"}, "scripts": {"folders": [)" + deepest + "]}}");
        std::vector<std::string> errors;
        ASSERT_TRUE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors))
            << Joined(errors);
        CScriptFolder root(nullptr, "");
        EXPECT_TRUE(ReadTree(temp.Path() / "out", "k", root));
    }
}

TEST(ScriptsSection, ProjectLevelFaultsStopTheWrite) {
    {  // no scenario, so no key
        TempFolder temp;
        WriteHostFile(temp.Path() / "d.json", R"({"scripts": {}})");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("needs a \"scenario\" section"), std::string::npos)
            << Joined(errors);
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
    {  // the same file given as a plain file too
        TempFolder temp;
        WriteHostFile(temp.Path() / "d.json", R"({"scenario": {"scenarioKey": "k"},
            "files": [{"path": "data/script.DAT", "text": ""}], "scripts": {}})");
        std::vector<std::string> errors;
        EXPECT_FALSE(PackDescription(temp.Path() / "d.json", temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("scripts: names the same file as files[0].path"),
                  std::string::npos)
            << Joined(errors);
    }
    {  // a tree made in code with an unnamed source
        TempFolder temp;
        Project project;
        project.Get<ScenarioSection>().root->scenarioKey.Assign("k");
        project.Get<ScriptsSection>().root.folders.push_back({"Map", {}, {{"", "int a;"}}});
        std::vector<std::string> errors;
        EXPECT_FALSE(project.Write(temp.Path() / "out", errors));
        EXPECT_NE(Joined(errors).find("a source in \"Script\\Map\": must not be empty"),
                  std::string::npos)
            << Joined(errors);
        EXPECT_FALSE(fs::exists(temp.Path() / "out"));
    }
}
