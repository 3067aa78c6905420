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

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/DataFile.h"
#include "platform/MainWindow.h"
#include "platform/ShutDown.h"
#include "platform/host/headless/HeadlessHost.h"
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

// A host that could not tell a folder gives none, and no other folder stands in for it.
TEST(CommandLineRule, NoFolderWhereTheHostGaveNone) {
    EXPECT_EQ(ParseCommandLine("", "", "/home/me/").projectFolder, "");
    EXPECT_EQ(ParseCommandLine("KESTU2KIT_CALL game/Main.ks2", "/e/", "").projectFolder, "");
    EXPECT_EQ(ParseCommandLine("KESTU2KIT_CALL Main.ks2", "/e/", "").projectFolder, "");
    EXPECT_EQ(ParseCommandLine("KESTU2KIT_CALL /g/Main.ks2", "/e/", "").projectFolder, "/g/");
}

TEST(CommandLineRule, ArgumentsJoinWithSingleBlanks) {
    const char* argv[] = {"kestu2run", "KESTU2KIT_CALL", "my", "game/Main.ks2"};
    const std::string line = JoinArguments(4, argv);
    EXPECT_EQ(line, "KESTU2KIT_CALL my game/Main.ks2");
    const CommandLine got = ParseCommandLine(line, "/e/", "/w/");
    EXPECT_EQ(got.projectFile, "my game/Main.ks2");
    EXPECT_EQ(got.projectFolder, "/w/my game/");
}

// ---- The pointer through the real start-up --------------------------------------------------

// WinMain on the headless host in this process, ended by its refusals. A box before the main
// window shows the pointer as the desktop does, and leaves it shown; once the window is made the
// start-up hides it, and the refusal's box shows it while it is open and hides it again.
TEST(StartUpCursor, BoxesShowThePointerWhileTheyAreOpen) {
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    std::vector<bool> shownInBox;
    host.SetBoxSink([&](const std::string&) { shownInBox.push_back(host.CursorShown()); });
    const std::string lock = std::string(kMainWindowClass) + "." + std::to_string(getuid());
    {
        kestu::HeadlessHost other;  // a player that runs already
        ASSERT_TRUE(other.AcquireInstanceLock(lock));
        EXPECT_EQ(WinMain(""), kExitFailedStart);
    }
    ASSERT_EQ(shownInBox.size(), 1u);
    EXPECT_TRUE(shownInBox[0]);
    EXPECT_TRUE(host.CursorShown());

    host.QueueBoxAnswer(kestu::BoxAnswer::Ok);
    EXPECT_EQ(WinMain("kestu2kit_call Main.ks2"), kExitFailedStart);
    ASSERT_EQ(shownInBox.size(), 2u);
    EXPECT_EQ(host.BoxLines().back(),
              "box \"Kestu II RPG ランタイム\" \"コマンドライン引数が不正です。\" -> OK");
    EXPECT_TRUE(shownInBox[1]);
    EXPECT_FALSE(host.CursorShown());
    SetShutDownRoutine(nullptr);
}

// ---- End to end -----------------------------------------------------------------------------

// A title that counts the starts in a globalsave variable and returns at once, which ends the
// player; the second start asks for a tune the trace shows.
const std::string kReturningTitle = R"(globalsave int g_starts = 0;
void Title()
{
    g_starts = g_starts + 1;
    if (g_starts == 2) PlayMusic("SecondStart.mid", 0);
}
)";

// A title that runs frames until the decide action (Z) is pressed.
const std::string kWaitingTitle = R"(globalsave int g_starts = 0;
void Title()
{
    g_starts = g_starts + 1;
    while (1) {
        PeekAllMessage();
        if (SysButton(6) == 2) return;
        SyncFrame();
        FlipScreen();
    }
}
)";

// The three refusals of the script data file, as box lines show them.
const std::string kCannotReadScripts = "\\\"Script.dat\\\": スクリプトを読み込めません。";
const std::string kNotScriptData =
    "\\\"Script.dat\\\": Kestu II スクリプトデータファイルではありません。";
const std::string kWrongScriptVersion =
    "\\\"Script.dat\\\": スクリプトデータファイルのバージョンが違います。";

// The presents before the title's first frame on a normal start: 1 black, 10 + 73 of the
// credits, 10 of the cross-fade.
constexpr int kStartupPresents = 1 + 10 + 73 + 10;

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
    // A whole project: the scenario naming the title function "Title", and its scripts.
    void WriteProject(const std::string& source = kReturningTitle) {
        apptest::ScenarioSpec spec;
        spec.titleFunction = "Title";
        WriteScenario(spec);
        apptest::ScriptSpec scripts;
        scripts.sourceUtf8 = source;
        apptest::WriteScriptFile(game_, scripts);
    }
    // The project with its scripts stored under this version word, the payload cut short.
    void WriteScripts(uint32_t version, size_t keepBytes = std::string::npos) {
        WriteProject();
        apptest::ScriptSpec scripts;
        scripts.sourceUtf8 = kReturningTitle;
        scripts.version = version;
        scripts.keepBytes = keepBytes;
        apptest::WriteScriptFile(game_, scripts);
    }
    // A schedule file of these lines.
    path Schedule(const std::string& lines) {
        const path file = temp_.Path() / "schedule.txt";
        std::ofstream(file) << lines;
        return file;
    }
    // A normal start: the executable's folder is the project folder.
    RunResult RunNormal(std::vector<std::string> options = {}, std::vector<std::string> args = {}) {
        options.insert(options.begin(), {"--exe-folder", game_.string()});
        return RunHeadless(elsewhere_, options, args);
    }
    // The version word of Global.ks once unscrambled with the scenario id; 0 when the file
    // is missing or does not unscramble.
    uint32_t GlobalSaveVersion() const {
        const std::string bytes = apptest::ReadFile(game_ / "Global.ks");
        std::vector<uint8_t> payload;
        if (bytes.empty() ||
            !CDataFile::UnscrambleBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        static_cast<uint32_t>(bytes.size()),
                                        apptest::ScenarioSpec{}.id.c_str(), payload) ||
            payload.size() < 4)
            return 0;
        uint32_t version = 0;
        std::memcpy(&version, payload.data(), 4);
        return version;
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

TEST_F(PlayerRun, StartUpToTheTitleAndQuit) {
    WriteProject(kWaitingTitle);
    const RunResult r = RunNormal(
        {"--input",
         Schedule("present " + std::to_string(kStartupPresents + 20) + " tap Z\n").string()});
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
    // 1 black present, 10 + 73 of the credits, 10 of the cross-fade; then the title's frames
    // until the decide press.
    const std::vector<std::string> beforeTitle(lines.begin(),
                                               lines.begin() + IndexOf(lines, "step RunTitle"));
    EXPECT_EQ(Count(beforeTitle, "present "), kStartupPresents);
    EXPECT_GE(Count(lines, "present "), kStartupPresents + 20);
    EXPECT_LE(Count(lines, "present "), kStartupPresents + 22);
    // The cross-fade starts when 3 s have passed since the credits' end (loading takes no time
    // on the fake clock).
    EXPECT_GE(PresentMs(lines, 85) - PresentMs(lines, 84), 2999.99);
    EXPECT_LT(PresentMs(lines, 85) - PresentMs(lines, 84), 3100.0);
    EXPECT_LT(IndexOf(lines, "step LoadScenarioData"), IndexOf(lines, "title \"テストの冒険\""));
    // Config.dat of defaults; the global save under the scenario id.
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat").size(), 312u);
    EXPECT_EQ(GlobalSaveVersion(), 203u);
}

TEST_F(PlayerRun, GlobalSaveVariablesComeBackAtTheNextStart) {
    WriteProject();
    const RunResult first = RunNormal();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.trace.find("SecondStart.mid"), std::string::npos);
    EXPECT_EQ(GlobalSaveVersion(), 203u);
    const RunResult second = RunNormal();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.trace.find("music \"SecondStart.mid\""), std::string::npos) << second.trace;
}

TEST_F(PlayerRun, EscapeAtTheTitleEndsTheSameWay) {
    WriteProject(kWaitingTitle);
    const RunResult r = RunNormal(
        {"--input",
         Schedule("present " + std::to_string(kStartupPresents + 5) + " tap ESCAPE\n").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = r.TraceLines();
    EXPECT_GE(IndexOf(lines, "step End"), 0);
    EXPECT_GE(IndexOf(lines, "shutdown PostQuitMessage"), 0);
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat").size(), 312u);
    EXPECT_EQ(GlobalSaveVersion(), 203u);
}

TEST_F(PlayerRun, ToolLaunchFromAnotherFolderSkipsCreditsAndWait) {
    WriteProject();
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
    WriteProject();
    const path schedule = temp_.Path() / "close.txt";
    std::ofstream(schedule) << "present 88 close\n";
    const RunResult r = RunNormal({"--input", schedule.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(IndexOf(r.TraceLines(), "step RunMainLoop"), -1);
    EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
    // The variables were never made, so there is nothing to save.
    EXPECT_FALSE(apptest::fs::exists(game_ / "Global.ks"));
}

TEST_F(PlayerRun, ShutdownRunsItsStepsInOrder) {
    WriteProject();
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
        {"Script.dat missing",
         [](PlayerRun& t) {
             t.WriteProject();
             apptest::fs::remove(t.game_ / "DATA" / "Script.dat");
         },
         {},
         kCannotReadScripts},
        {"Script.dat of another project",
         [](PlayerRun& t) {
             t.WriteProject();
             apptest::ScriptSpec scripts;
             scripts.key = "ANOTHERGAME";
             scripts.sourceUtf8 = kReturningTitle;
             apptest::WriteScriptFile(t.game_, scripts);
         },
         {},
         kNotScriptData},
        {"Script.dat of version 202",
         [](PlayerRun& t) { t.WriteScripts(202); },
         {},
         kWrongScriptVersion},
        {"Script.dat of version 204",
         [](PlayerRun& t) { t.WriteScripts(204); },
         {},
         kWrongScriptVersion},
        {"Script.dat with a truncated tree",
         [](PlayerRun& t) { t.WriteScripts(203, 30); },
         {},
         kNotScriptData},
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
    WriteProject();
    apptest::ScenarioSpec spec;
    spec.version = 202;
    spec.titleFunction = "Title";
    WriteScenario(spec);
    const RunResult r = RunNormal({"--unanswered-ok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("古いバージョン 2.02"), std::string::npos) << r.out;
}

TEST_F(PlayerRun, UnansweredBoxFailsTheHeadlessRun) {
    WriteProject();
    apptest::ScenarioSpec spec;
    spec.version = 202;
    spec.titleFunction = "Title";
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

// A title function that cannot run: its message, then the same orderly end as a title that
// returned (Config.dat and Global.ks written, exit 0).
TEST_F(PlayerRun, TitleFunctionThatCannotRunShowsItsMessageThenEnds) {
    struct Case {
        const char* name;
        std::string source;
        std::string box;
    };
    const std::string missing = "非 static 関数 'Title' が見つかりません。";
    const Case cases[] = {
        {"missing", "globalsave int g_starts = 0;\nvoid Other()\n{\n}\n", missing},
        {"static", "static void Title()\n{\n}\n", missing},
        {"not void", "int Title()\n{\n    return 1;\n}\n",
         "関数 'Title' は void 型でなければなりません。"},
        {"with parameters", "void Title(int a)\n{\n}\n", "関数 'Title' は引数を取れません。"},
        // A break outside any loop fails the body's check: such a function never runs.
        {"failed check", "void Title()\n{\n    break;\n}\n", missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::fs::remove_all(game_);
        WriteProject(c.source);
        const RunResult r = RunNormal({"--input", Schedule("answer ok\n").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.box), std::string::npos) << r.out;
        const auto lines = r.TraceLines();
        EXPECT_LT(IndexOf(lines, "step RunTitle"), IndexOf(lines, "step End"));
        EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
        EXPECT_EQ(GlobalSaveVersion(), 203u);
    }
}

TEST_F(PlayerRun, DamagedGlobalSaveIsKeptAsBackupAndReplacedAtQuit) {
    WriteProject();
    std::string junk(300, '\0');
    uint32_t x = 2463534242u;
    for (char& c : junk) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    std::ofstream(game_ / "Global.ks", std::ios::binary) << junk;
    const RunResult r = RunNormal({"--input", Schedule("answer ok\n").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\\\"Global.ks\\\"\\nデータファイルが壊れています。"), std::string::npos)
        << r.out;
    // The message comes at the reset, before the title runs.
    const auto lines = r.TraceLines();
    const auto box = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("box ", 0) == 0 && l.find("Global.ks") != std::string::npos;
    });
    ASSERT_NE(box, lines.end());
    EXPECT_EQ(*(box - 1), "step ResetGameState");
    EXPECT_EQ(*(box + 1), "step RunTitle");
    EXPECT_EQ(apptest::ReadFile(game_ / "Global.ks.bak"), junk);
    EXPECT_EQ(GlobalSaveVersion(), 203u);
}

TEST_F(PlayerRun, ReadOnlyProjectFolderCannotTakeTheGlobalSave) {
    WriteProject();
    // Root writes anywhere: the player then runs as an unprivileged user.
    std::vector<std::string> prefix;
    if (geteuid() == 0)
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    apptest::fs::permissions(temp_.Path(),
                             apptest::fs::perms::owner_all | apptest::fs::perms::group_read |
                                 apptest::fs::perms::group_exec | apptest::fs::perms::others_read |
                                 apptest::fs::perms::others_exec);
    const auto before = apptest::Snapshot(game_);
    apptest::fs::permissions(game_,
                             apptest::fs::perms::owner_write | apptest::fs::perms::group_write |
                                 apptest::fs::perms::others_write,
                             apptest::fs::perm_options::remove);
    const RunResult r = RunHeadless(
        elsewhere_, {"--exe-folder", game_.string(), "--input", Schedule("answer ok\n").string()},
        {}, prefix);
    apptest::fs::permissions(game_, apptest::fs::perms::owner_write,
                             apptest::fs::perm_options::add);
    EXPECT_EQ(r.status, 0) << r.err;
    // Config.dat fails silently; the global save says so.
    const auto out = r.OutLines();
    ASSERT_EQ(out.size(), 1u) << r.out;
    EXPECT_NE(out[0].find("\\\"Global.ks\\\"\\nファイルを開けません。"), std::string::npos)
        << out[0];
    EXPECT_EQ(apptest::Snapshot(game_), before);
}

// A hard fault in the title: its message names the source and the line, then the player ends
// without writing Global.ks, with status 1.
TEST_F(PlayerRun, ScriptFaultInTheTitleNamesItsPlaceAndEnds) {
    struct Case {
        const char* name;
        std::string source;
        std::string place;
    };
    const std::string heading =
        "スクリプトの実行中にエラーが発生しました。\\nScript\\\\Title.ks\\nLine: ";
    const Case cases[] = {
        // The variables are made before the title runs; storage beyond the arena stops them.
        {"globals beyond the arena", "int big[300000000];\nvoid Title()\n{\n}\n",
         "スクリプトの実行中にエラーが発生しました。\\n\\nLine: "
         "0\\nスクリプト用メモリが不足しました。"},
        {"store through null", "void Title()\n{\n    int* p;\n    p = 0;\n    *p = 1;\n}\n",
         heading + "5\\nNULL ポインタを参照しました。(00000000)"},
        {"read outside the arena",
         "void Title()\n{\n    int* p;\n    int v;\n    p = (int*)-16;\n\n    v = *p;\n}\n",
         heading + "7\\n不正なアドレスを参照しました。(FFFFFFF0)"},
        // A built-in's store has no node of its own: the call that reached it is named.
        {"out-pointer of a built-in",
         "void Title()\n{\n    double d;\n    d = modf(1.5, (double*)16);\n}\n",
         heading + "4\\nNULL ポインタを参照しました。(00000010)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::fs::remove_all(game_);
        WriteProject(c.source);
        const RunResult r = RunNormal({"--input", Schedule("answer ok\n").string()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find(c.place), std::string::npos) << r.out;
        EXPECT_TRUE(apptest::fs::exists(game_ / "Config.dat"));
        EXPECT_FALSE(apptest::fs::exists(game_ / "Global.ks"));
    }
}

}  // namespace
