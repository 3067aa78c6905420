// The player from its command line to its end: the start-up rule, start-up and shutdown order,
// the loaders' refusals and what is left in the project folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>

#include "app/CommandLine.h"
#include "tests/app/AppFixture.h"
#include "tools/pack/TempFolder.h"

namespace {

using apptest::RunHeadless;
using apptest::RunResult;
using apptest::fs::path;

// ---- The command-line rule ------------------------------------------------------------------

TEST(CommandLineRule, TableOfCases) {
    const std::string exe = "/opt/game/";
    const std::string cwd = "/home/me/";
    struct Case {
        const char* line;
        LaunchKind kind;
        const char* file;
        const char* folder;
    };
    const Case cases[] = {
        {"", LaunchKind::Normal, "Main.ks2", "/opt/game/"},
        {"KESTU2KIT_CALL", LaunchKind::Normal, "Main.ks2", "/opt/game/"},
        {"--help", LaunchKind::Normal, "Main.ks2", "/opt/game/"},
        {"KESTU2KIT_CALL|", LaunchKind::Tool, "", "/home/me/"},
        {"KESTU2KIT_CALL x", LaunchKind::Tool, "x", "/home/me/"},
        {"kestu2kit_call x", LaunchKind::Refused, "", ""},
        {"XKESTU2KIT_CALL x", LaunchKind::Refused, "", ""},
        {"KESTU2KIT_CALL|dir\\sub\\Main.ks2", LaunchKind::Tool, "dir\\sub\\Main.ks2",
         "/home/me/dir/sub/"},
        {"KESTU2KIT_CALL dir/sub/Main.ks2", LaunchKind::Tool, "dir/sub/Main.ks2",
         "/home/me/dir/sub/"},
        {"KESTU2KIT_CALL /abs/my game/Main.ks2", LaunchKind::Tool, "/abs/my game/Main.ks2",
         "/abs/my game/"},
        {"KESTU2KIT_CALL C:\\g\\Main.ks2", LaunchKind::Tool, "C:\\g\\Main.ks2", "/home/me/C:/g/"},
        // Any character separates, a multi-byte one included.
        {"KESTU2KIT_CALLあ日本/Main.ks2", LaunchKind::Tool, "日本/Main.ks2", "/home/me/日本/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine got = ParseCommandLine(c.line, exe, cwd);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == LaunchKind::Refused) continue;
        EXPECT_EQ(got.projectFile, c.file);
        EXPECT_EQ(got.projectFolder, c.folder);
    }
}

TEST(CommandLineRule, ArgumentsJoinWithSingleBlanks) {
    const char* argv[] = {"kestu2run", "KESTU2KIT_CALL", "my", "game/Main.ks2"};
    const std::string line = JoinArguments(4, argv);
    EXPECT_EQ(line, "KESTU2KIT_CALL my game/Main.ks2");
    const CommandLine got = ParseCommandLine(line, "/e/", "/w/");
    EXPECT_EQ(got.projectFile, "my game/Main.ks2");
    EXPECT_EQ(got.projectFolder, "/w/my game/");
}

// ---- End to end -----------------------------------------------------------------------------

class PlayerRun : public ::testing::Test {
public:
    kestu::pack::TempFolder temp_;
    path game_ = temp_.Path() / "game";
    path elsewhere_ = temp_.Path() / "elsewhere";

    void SetUp() override {
        apptest::fs::create_directories(game_ / "DATA");
        apptest::fs::create_directories(elsewhere_);
    }
    void WriteScenario(const apptest::ScenarioSpec& spec = {}) {
        apptest::WriteScenarioFile(game_ / "Main.ks2", spec);
    }
    // A normal start: the executable's folder is the project folder.
    RunResult RunNormal(std::vector<std::string> options = {}, std::vector<std::string> args = {}) {
        options.insert(options.begin(), {"--exe-folder", game_.string()});
        return RunHeadless(elsewhere_, options, args);
    }
    static int Count(const std::vector<std::string>& lines, const std::string& prefix) {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The time of present n, from its trace line "present <n> <ms> <hash>".
    static double PresentMs(const std::vector<std::string>& lines, int n) {
        const std::string prefix = "present " + std::to_string(n) + " ";
        for (const std::string& l : lines) {
            if (l.rfind(prefix, 0) == 0) return std::stod(l.substr(prefix.size()));
        }
        return -1.0;
    }
    static int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
};

TEST_F(PlayerRun, NormalStartRunsCreditsAndEndsOrderly) {
    WriteScenario();
    const RunResult r = RunNormal();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = r.TraceLines();
    // Start-up in its order.
    const char* steps[] = {"step RegisterMainWindowClass",
                           "step CreateMainWindow",
                           "step InitServices",
                           "step CommandLine",
                           "step LoadConfig",
                           "step FlipScreen",
                           "step ShowOpeningCredits",
                           "step LoadScenarioData",
                           "step LoadScriptModule",
                           "step LoadSystemResources",
                           "step StartupFade",
                           "step RunMainLoop",
                           "step ResetGameState",
                           "step RunTitle",
                           "step End"};
    int last = -1;
    for (const char* step : steps) {
        const int at = IndexOf(lines, step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // 1 black present, 10 + 73 of the credits, 10 of the cross-fade.
    EXPECT_EQ(Count(lines, "present "), 1 + 10 + 73 + 10);
    // The cross-fade starts when 3 s have passed since the credits' end (loading takes no time
    // on the fake clock).
    EXPECT_GE(PresentMs(lines, 85) - PresentMs(lines, 84), 2999.99);
    EXPECT_LT(PresentMs(lines, 85) - PresentMs(lines, 84), 3100.0);
    EXPECT_LT(IndexOf(lines, "step LoadScenarioData"), IndexOf(lines, "title \"テストの冒険\""));
    // Config.dat of defaults; no global save without the script storage.
    const std::string config = apptest::ReadFile(game_ / "Config.dat");
    EXPECT_EQ(config.size(), 312u);
    EXPECT_FALSE(apptest::fs::exists(game_ / "Global.ks"));
}

TEST_F(PlayerRun, ToolLaunchFromAnotherFolderSkipsCreditsAndWait) {
    WriteScenario();
    const RunResult r = RunHeadless(elsewhere_, {}, {"KESTU2KIT_CALL", "../game/Main.ks2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = r.TraceLines();
    EXPECT_EQ(Count(lines, "present "), 1);
    EXPECT_EQ(IndexOf(lines, "step ShowOpeningCredits"), -1);
    EXPECT_EQ(IndexOf(lines, "step StartupFade"), -1);
    EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
}

TEST_F(PlayerRun, EscapeDuringCreditsEndsOrderly) {
    WriteScenario();
    const path schedule = temp_.Path() / "escape.txt";
    std::ofstream(schedule) << "pump 20 tap ESCAPE\n";
    const RunResult r = RunNormal({"--input", schedule.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = r.TraceLines();
    EXPECT_EQ(IndexOf(lines, "step LoadScenarioData"), -1);
    EXPECT_GE(IndexOf(lines, "shutdown SaveConfig"), 0);
    EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
    EXPECT_FALSE(apptest::fs::exists(game_ / "Global.ks"));
}

TEST_F(PlayerRun, CloseBoxDuringCrossFadeEndsOrderly) {
    WriteScenario();
    const path schedule = temp_.Path() / "close.txt";
    std::ofstream(schedule) << "present 88 close\n";
    const RunResult r = RunNormal({"--input", schedule.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(IndexOf(r.TraceLines(), "step RunMainLoop"), -1);
    EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
}

TEST_F(PlayerRun, ShutdownRunsItsStepsInOrder) {
    WriteScenario();
    const RunResult r = RunNormal();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = r.TraceLines();
    const char* steps[] = {
        "shutdown DeleteCallFrames",    "shutdown SaveGlobalSave",      "shutdown SaveConfig",
        "shutdown SetFullscreen",       "shutdown ClearParticles",      "shutdown DeleteScript",
        "shutdown DeleteScriptObjects", "shutdown FreeSystemFunctions", "shutdown DeleteMap",
        "shutdown ClearGameState",      "shutdown DeleteScenarioData",  "shutdown DeleteMainWindow",
        "shutdown ShutDownSound",       "shutdown PostQuitMessage"};
    int last = IndexOf(lines, "step End");
    ASSERT_GE(last, 0);
    for (const char* step : steps) {
        const int at = IndexOf(lines, step);
        EXPECT_EQ(at, last + 1) << step;
        last = at;
    }
}

// Failures: the message, exit 1 and the folder exactly as it was.
TEST_F(PlayerRun, RefusalsExitOneAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(PlayerRun&)> prepare;
        std::vector<std::string> args;
        std::string box;
    };
    const std::string cannotOpen = "\\nファイルを開けません。";
    const Case cases[] = {
        {"wrong marker",
         [](PlayerRun& t) { t.WriteScenario(); },
         {"kestu2kit_call", "x"},
         "コマンドライン引数が不正です。"},
        {"missing Main.ks2", [](PlayerRun&) {}, {}, "\\\"Main.ks2\\\"" + cannotOpen},
        {"empty tool path",
         [](PlayerRun& t) { t.WriteScenario(); },
         {"KESTU2KIT_CALL|"},
         "\\\"\\\"" + cannotOpen},
        {"drive path",
         [](PlayerRun& t) { t.WriteScenario(); },
         {"KESTU2KIT_CALL", "C:\\g\\Main.ks2"},
         "\\\"C:\\\\g\\\\Main.ks2\\\"" + cannotOpen},
        {"other key",
         [](PlayerRun& t) {
             apptest::ScenarioSpec spec;
             spec.envelopeKey = "SomeoneElsesEnvelope22";
             t.WriteScenario(spec);
         },
         {},
         "\\\"Main.ks2\\\"\\nKestu II RPG データファイルではありません。"},
        {"newer version",
         [](PlayerRun& t) {
             apptest::ScenarioSpec spec;
             spec.version = 204;
             t.WriteScenario(spec);
         },
         {},
         "新しいバージョン 2.04"},
        {"empty file",
         [](PlayerRun& t) { std::ofstream(t.game_ / "Main.ks2"); },
         {},
         "\\\"Main.ks2\\\"\\nKestu II RPG データファイルではありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::fs::remove_all(game_);
        apptest::fs::create_directories(game_ / "DATA");
        c.prepare(*this);
        const auto before = apptest::Snapshot(game_);
        const RunResult r = RunNormal({}, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find(c.box), std::string::npos) << r.out;
        EXPECT_EQ(apptest::Snapshot(game_), before);
    }
}

TEST_F(PlayerRun, OlderVersionWarnsAndStarts) {
    apptest::ScenarioSpec spec;
    spec.version = 202;
    WriteScenario(spec);
    const RunResult r = RunNormal({"--unanswered-ok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("古いバージョン 2.02"), std::string::npos) << r.out;
}

TEST_F(PlayerRun, UnansweredBoxFailsTheHeadlessRun) {
    apptest::ScenarioSpec spec;
    spec.version = 202;
    WriteScenario(spec);
    EXPECT_EQ(RunNormal().status, 1);
}

TEST_F(PlayerRun, SecondInstanceIsRefused) {
    WriteScenario();
    // This process holds the lock of that name, as a running player would.
    const std::string name = "kestu-a1-test-" + std::to_string(::getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    const RunResult r = RunNormal({"--instance", name});
    close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("二重起動は禁止です。"), std::string::npos) << r.out;
    EXPECT_FALSE(apptest::fs::exists(game_ / "Config.dat"));
}

TEST_F(PlayerRun, FrameLimitEndsWithStatusThree) {
    WriteScenario();
    EXPECT_EQ(RunNormal({"--frames", "30"}).status, 3);
}

}  // namespace
