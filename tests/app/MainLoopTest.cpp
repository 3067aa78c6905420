// The main loop end to end: the title and play phases and their transitions under the
// game-flow exceptions, the flow built-ins, the reset, and the roads back to the title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "app/MainLoop.h"
#include "script/runtime/Script.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/SlotFixture.h"
#include "tests/scenario/ByteBuilder.h"
#include "world/model/WorldScript.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::PlayRun;
using apptest::RunResult;
using Lines = std::vector<std::string>;

constexpr double kStartMs = 10'000'000.0;  // where the headless clock starts
constexpr double kFrameMs = 1000.0 / 30;

// Z in the built-in title's reveal brings the menu; UP moves from its first entry (load) to
// new game.
const std::string kNewGameFromTheMenu =
    "pump 3 tap Z\n"
    "on \"window select\" tap UP\n"
    "+3 tap Z\n"
    "limit presents 3000\n";

// A scripted title that counts its runs in a globalsave and waits: Z starts a new game, X ends
// the player, A goes back to the title, S leaves it by ExitMapFunc, D returns.
const std::string kWaitingTitle = R"(globalsave int g_titles = 0;
void Title()
{
    g_titles = g_titles + 1;
    while (1) {
        PeekAllMessage();
        if (SysButton(6) == 2) NewGame();
        if (SysButton(7) == 2) ForceShutDown();
        if (SysButton(8) == 2) BackToTitle();
        if (SysButton(9) == 2) ExitMapFunc();
        if (SysButton(10) == 2) return;
        SyncFrame();
        FlipScreen();
    }
}
)";
// The first title starts a new game, the next one ends the player.
const std::string kNewGameThenQuit =
    "on \"phase title\" tap Z\n"
    "on \"phase title\" tap X\n"
    "limit presents 3000\n";

// The indices of the lines, each the first that begins so after the one before; fails the
// test for a line that does not come.
std::vector<int> InOrder(const Lines& lines, const std::vector<std::string>& prefixes) {
    std::vector<int> at;
    size_t from = 0;
    for (const std::string& prefix : prefixes) {
        const int i = Find(lines, prefix, from);
        EXPECT_GE(i, 0) << "missing after line " << from << ": " << prefix;
        if (i < 0) break;
        at.push_back(i);
        from = static_cast<size_t>(i) + 1;
    }
    at.resize(prefixes.size(), -1);
    return at;
}

// The road out of a phase from line `from` on: 15 presents of the fade, then the music stops,
// and no present until line `to`. Answers the time of the fade's last present.
double ExpectFadeOut(const Lines& lines, int from, int to) {
    const int stop = Find(lines, "music stop", static_cast<size_t>(from));
    EXPECT_GT(stop, from);
    EXPECT_LT(stop, to);
    EXPECT_EQ(CountPrefix(lines, "present ", static_cast<size_t>(from), static_cast<size_t>(stop)),
              15);
    EXPECT_EQ(CountPrefix(lines, "present ", static_cast<size_t>(stop), static_cast<size_t>(to)),
              0);
    return apptest::LastPresentMsBefore(lines, stop);
}

class MainLoop : public PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        Scenario()["titleFunction"] = "Title";
    }
    // The scripted title and these map functions.
    void SetMaps(const std::string& maps) { SetSource(kWaitingTitle + maps); }
};

TEST_F(MainLoop, NewGameFromTheBuiltInTitleToTwoMaps) {
    Scenario()["titleFunction"] = "";
    AddMap("B.map", "MapB");
    SetSource(R"(globalsave int g_visits = 0;
globalsave int g_reachedB = 0;
globalsave double g_clock = 0;
mapfunc MapA()
{
    g_visits = g_visits + 1;
    g_clock = Timer();
    SetFPS(10);
    SetMap("B.map");
    ExitMapFunc();
}
mapfunc MapB()
{
    g_reachedB = 1;
    PeekAllMessage(); SyncFrame(); FlipScreen();
    PeekAllMessage(); SyncFrame(); FlipScreen();
    ForceShutDown();
}
)");
    Write();
    const RunResult r = Run(kNewGameFromTheMenu);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Lines lines = r.TraceLines();
    const auto at = InOrder(lines, {"flow CNewHandler", "phase play 0", "map \"A.map\" ok",
                                    "mapfunc \"MapA\"", "flow CExitHandler", "map \"B.map\" ok",
                                    "mapfunc \"MapB\"", "flow CShutDownHandler", "step End"});
    ASSERT_EQ(at.back() >= 0, true);
    // Fade, music stopped, 1000 ms after the fade's last frame the map function runs.
    const double lastFade = ExpectFadeOut(lines, at[0], at[1]);
    const auto saved = Saved({"g_visits", "g_reachedB", "g_clock"});
    EXPECT_EQ(saved.at("g_visits"), 1);
    EXPECT_EQ(saved.at("g_reachedB"), 1);
    EXPECT_NEAR(saved.at("g_clock") - kStartMs, lastFade + 1000.0, 1e-3);
    // From map to map without a frame; the frame rate is the game speed's again after a load.
    EXPECT_EQ(CountPrefix(lines, "present ", at[2], at[5]), 0);
    EXPECT_EQ(CountPrefix(lines, "music stop", at[2], at[6]), 0);
    const int first = Find(lines, "present ", at[6]);
    const int second = Find(lines, "present ", first + 1);
    EXPECT_NEAR(apptest::PresentMsAt(lines, second) - apptest::PresentMsAt(lines, first), kFrameMs,
                1e-3);
    // ForceShutDown fades out and stops the music before the end.
    ExpectFadeOut(lines, second + 1, at[7]);
    EXPECT_EQ(r.out.find("box "), std::string::npos) << r.out;
}

// ---- The transitions of the play phase --------------------------------------------------

// Play back to the title: the global save written, a fade of 15 frames, the music stopped,
// the title 1000 ms after the fade's last frame. The first title started the game, the second
// ends it; g_titles 2 shows the global save of the way back.
TEST_F(MainLoop, PlayBackToTheTitleSavesFadesAndWaits) {
    struct Row {
        const char* name;
        std::string mapA;                        // MapA's body
        std::function<void(MainLoop&)> prepare;  // more of the project
        std::vector<std::string> steps;          // from "phase play 0" on
        std::string box;                         // the message shown; empty for none
        int count;                               // what MapA counted
    };
    const std::string cannotOpen = "\\\"Nowhere.map\\\"\\nファイルを開けません。";
    const Row rows[] = {
        {"BackToTitle",
         "g_count = g_count + 1; BackToTitle();",
         nullptr,
         {"map \"A.map\" ok", "mapfunc \"MapA\"", "flow CInitHandler"},
         "",
         1},
        {"an empty next map",
         "g_count = g_count + 1; SetMap(\"\");",
         nullptr,
         {"map \"A.map\" ok", "mapfunc \"MapA\"", "flow CInitHandler"},
         "",
         1},
        {"the start map missing",
         "",
         [](MainLoop& t) { t.Scenario()["startMap"] = "Nowhere.map"; },
         {"map \"Nowhere.map\" failed", "flow CInitHandler"},
         cannotOpen,
         0},
        {"a map under another key",
         "",
         [](MainLoop& t) {
             t.Scenario()["startMap"] = "Bad.map";
             t.project_["files"] = {{{"path", "MAP/Bad.map"},
                                     {"key", "ThisIsNoMapEnvelope!"},
                                     {"hex", "00 00 00 00 00"}}};
         },
         {"map \"Bad.map\" failed", "flow CInitHandler"},
         "\\\"Bad.map\\\"\\nKestu II マップファイルではありません。",
         0},
        {"a map of a newer version",
         "",
         [](MainLoop& t) { t.project_["maps"][0]["version"] = 204; },
         {"map \"A.map\" failed", "flow CInitHandler"},
         "新しいバージョン 2.04 のデータファイルです。\\n公式サイトにて本体をアップデートしてくだ"
         "さい。",
         0},
        {"a missing map function",
         "",
         [](MainLoop& t) { t.project_["maps"][0]["mapFunction"] = "NoSuch"; },
         {"map \"A.map\" ok", "mapfunc \"NoSuch\"", "flow CInitHandler"},
         "マップ関数 'NoSuch' が見つかりません。",
         0},
        {"an empty start map",
         "",
         [](MainLoop& t) { t.Scenario()["startMap"] = ""; },
         {"flow CInitHandler"},
         "",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.prepare) row.prepare(*this);
        SetMaps("globalsave int g_count = 0;\nmapfunc MapA()\n{\n    " + row.mapA + "\n}\n");
        Write();
        const RunResult r = Run(kNewGameThenQuit + "answer ok\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const Lines lines = r.TraceLines();
        std::vector<std::string> expected = {"phase title", "flow CNewHandler", "phase play 0"};
        expected.insert(expected.end(), row.steps.begin(), row.steps.end());
        expected.insert(expected.end(), {"phase title", "step End"});
        const auto at = InOrder(lines, expected);
        if (at.back() < 0) continue;
        // Nothing else on the way from the play phase's start to its end.
        const auto steps =
            apptest::Steps(Lines(lines.begin() + at[2], lines.begin() + at[at.size() - 2] + 1));
        std::vector<std::string> seen;
        for (const std::string& l : steps) {
            if (l.rfind("map ", 0) == 0 || l.rfind("mapfunc ", 0) == 0 ||
                l.rfind("flow ", 0) == 0 || l.rfind("phase ", 0) == 0)
                seen.push_back(l);
        }
        std::vector<std::string> want = {"phase play 0"};
        want.insert(want.end(), row.steps.begin(), row.steps.end());
        want.push_back("phase title");
        EXPECT_EQ(seen, want);
        const int flow = at[at.size() - 3];
        const int title = at[at.size() - 2];
        const double lastFade = ExpectFadeOut(lines, flow, title);
        const int firstTitleFrame = Find(lines, "present ", title);
        EXPECT_NEAR(apptest::PresentMsAt(lines, firstTitleFrame) - lastFade, 1000.0 + kFrameMs,
                    1e-3);
        if (row.box.empty()) {
            EXPECT_EQ(r.out.find("box "), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find(row.box), std::string::npos) << r.out;
            // The message comes before the way back.
            EXPECT_LT(Find(lines, "box "), flow);
        }
        const auto saved = Saved({"g_titles", "g_count"});
        EXPECT_EQ(saved.at("g_titles"), 2);
        EXPECT_EQ(saved.at("g_count"), row.count);
    }
}

// A map function that returns plays on: one frame of its map, then the next map (the same one
// without SetMap) loads at once, without a fade, the music going on.
TEST_F(MainLoop, AReturningMapFunctionLoadsTheNextMapAtOnce) {
    struct Row {
        const char* name;
        std::string maps;
        std::vector<std::string> steps;
        int visits;
    };
    const Row rows[] = {
        {"no SetMap: the same map again",
         "mapfunc MapA()\n{\n    g_visits = g_visits + 1;\n    if (g_visits == 2) ForceShutDown();"
         "\n}\n",
         {"map \"A.map\" ok", "mapfunc \"MapA\"", "map \"A.map\" ok", "mapfunc \"MapA\"",
          "flow CShutDownHandler"},
         2},
        {"SetMap, then return",
         "mapfunc MapA()\n{\n    g_visits = g_visits + 1;\n    PlayMusic(\"Title.mid\", 1);\n"
         "    SetMap(\"B.map\");\n}\nmapfunc MapB()\n{\n    ForceShutDown();\n}\n",
         {"map \"A.map\" ok", "mapfunc \"MapA\"", "map \"B.map\" ok", "mapfunc \"MapB\"",
          "flow CShutDownHandler"},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        AddMap("B.map", "MapB");
        SetMaps("globalsave int g_visits = 0;\n" + row.maps);
        Write();
        const RunResult r = Run(kNewGameThenQuit);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const Lines lines = r.TraceLines();
        const auto at = InOrder(lines, row.steps);
        if (at.back() < 0) continue;
        EXPECT_EQ(CountPrefix(lines, "flow ", at[0], at.back()), 0);
        EXPECT_EQ(CountPrefix(lines, "music stop", at[0], at[3]), 0);
        EXPECT_EQ(CountPrefix(lines, "present ", at[1], at[2]), 1);
        EXPECT_EQ(CountPrefix(lines, "present ", at[2], at[3]), 0);
        EXPECT_EQ(Saved({"g_visits"}).at("g_visits"), row.visits);
    }
}

// NewGame in play: the global save first, so a globalsave the game changed lives on; then the
// reset, the fade, the music stopped, the wait, the start map again. (The load menu on the
// way and the option menu are left by cancel.)
TEST_F(MainLoop, NewGameInPlayKeepsTheGlobalSaveAndStartsAgain) {
    SetMaps(R"(globalsave int g_count = 0;
globalsave double g_clock = 0;
int g_plain = 5;
mapfunc MapA()
{
    g_count = g_count + 1;
    g_plain = g_plain + 1;
    if (g_count == 2) g_clock = Timer();
    LoadMenu(1, 1);
    OptionMenu(1, 1);
    if (g_count == 2 && g_plain == 6) ForceShutDown();
    NewGame();
}
)");
    Write();
    // Each run of MapA leaves the load menu and the option menu by cancel.
    const RunResult r =
        Run("on \"phase title\" tap Z\n"
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "limit presents 3000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Lines lines = r.TraceLines();
    const auto at = InOrder(lines, {"phase play 0", "mapfunc \"MapA\"", "flow CNewHandler",
                                    "step ResetGameState", "phase play 0", "map \"A.map\" ok",
                                    "mapfunc \"MapA\"", "flow CShutDownHandler", "step End"});
    if (at.back() < 0) return;
    EXPECT_EQ(CountPrefix(lines, "phase title"), 1);
    const double lastFade = ExpectFadeOut(lines, at[3], at[4]);
    const auto saved = Saved({"g_count", "g_clock"});
    EXPECT_EQ(saved.at("g_count"), 2);
    EXPECT_NEAR(saved.at("g_clock") - kStartMs, lastFade + 1000.0, 1e-3);
}

// From the title to the title: the reset and nothing else, no fade, no wait.
TEST_F(MainLoop, TitleBackToTheTitleAndTheTitlesEnds) {
    SetMaps("");
    Write();
    const RunResult r =
        Run("on \"phase title\" tap A\n"
            "on \"phase title\" tap S\n"
            "on \"phase title\" tap D\n"
            "limit presents 3000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Lines lines = r.TraceLines();
    const auto at = InOrder(lines, {"phase title", "flow CInitHandler", "phase title",
                                    "flow CExitHandler", "phase title", "step End"});
    if (at.back() < 0) return;
    EXPECT_EQ(CountPrefix(lines, "phase title"), 3);
    EXPECT_EQ(CountPrefix(lines, "phase play"), 0);
    EXPECT_EQ(CountPrefix(lines, "music stop"), 0);
    for (int i : {1, 3}) {
        EXPECT_EQ(CountPrefix(lines, "present ", at[i], at[i + 1]), 0);
        EXPECT_EQ(lines[at[i + 1] + 1], "step ResetGameState");
    }
    // The title returned: nothing was caught on the way to the end.
    EXPECT_EQ(CountPrefix(lines, "flow ", at[4]), 0);
    // Each reset loaded the unwritten Global.ks: no title run was saved but the last.
    EXPECT_EQ(Saved({"g_titles"}).at("g_titles"), 1);
}

// ---- Faults and bad input --------------------------------------------------------------

// The built-in title: to the menu, then its last entry, quit.
const std::string kQuitFromTheMenu =
    "on \"window select\" tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap Z\n";

// A hard fault in a map function: its message naming the source and the line, then back to
// the title without the global save; the reset brings back what Global.ks held, byte for byte.
TEST_F(MainLoop, AFaultInPlayShowsItsPlaceAndGoesBackWithoutTheSave) {
    struct Row {
        const char* name;
        std::string source;
        std::string gameOverFunction;
        std::string box;
    };
    const std::string heading =
        "スクリプトの実行中にエラーが発生しました。\\nScript\\\\Main.ks\\nLine: ";
    const Row rows[] = {
        {"a store through 0",
         "globalsave int g_count = 0;\nmapfunc MapA()\n{\n    int* p;\n    g_count = 5;\n"
         "    p = 0;\n    *p = 1;\n}\n",
         "", heading + "7\\nNULL ポインタを参照しました。(00000000)"},
        {"GameOver recursing through the game-over function",
         "globalsave int g_count = 0;\nvoid OnGameOver()\n{\n    GameOver();\n}\n"
         "mapfunc MapA()\n{\n    g_count = 5;\n    GameOver();\n}\n",
         "OnGameOver", "関数呼び出しのネストが深すぎます。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Scenario()["titleFunction"] = "";
        Scenario()["gameOverFunction"] = row.gameOverFunction;
        SetSource(row.source);
        Write();
        // A first run leaves a Global.ks of the initial values.
        ASSERT_EQ(Run("pump 3 tap Z\n" + kQuitFromTheMenu).status, 0);
        const std::string before = GlobalSaveBytes();
        ASSERT_FALSE(before.empty());
        const RunResult r = Run(kNewGameFromTheMenu + "on \"phase title\" tap Z\n" +
                                kQuitFromTheMenu + "answer ok\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find(row.box), std::string::npos) << r.out;
        const Lines lines = r.TraceLines();
        const auto at = InOrder(lines, {"mapfunc \"MapA\"", "flow CScriptFaultHandler", "box ",
                                        "phase title", "step End"});
        if (at.back() < 0) continue;
        const double lastFade = ExpectFadeOut(lines, at[2], at[3]);
        EXPECT_NEAR(apptest::PresentMsAt(lines, Find(lines, "present ", at[3])) - lastFade,
                    1000.0 + kFrameMs, 1e-3);
        EXPECT_EQ(GlobalSaveBytes(), before);
    }
}

// A new game's reset that cannot make the variables again (the game's own blocks fill the
// arena, the old initial text still held back from reuse) ends the player as a fault in the
// title does: the message, no second global save, status 1. The first new game runs the
// NewGame call once, so its call needs nothing from the full arena the second time.
TEST_F(MainLoop, AFaultWhileANewGameResetsEndsThePlayer) {
    SetMaps(R"(globalsave int g_count = 0;
string g_text = "a text the reset makes anew";
mapfunc MapA()
{
    int size;
    g_count = g_count + 1;
    if (g_count == 2) {
        for (size = 1000000; size > 0; size = size / 10) {
            while (malloc(size)) {
            }
        }
    }
    NewGame();
}
)");
    Write();
    const RunResult r = Run(kNewGameThenQuit + "answer ok\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("スクリプトの実行中にエラーが発生しました。\\n\\nLine: "
                         "0\\nスクリプト用メモリが不足しました。"),
              std::string::npos)
        << r.out;
    const Lines lines = r.TraceLines();
    InOrder(lines, {"phase play 0", "flow CNewHandler", "step ResetGameState", "phase play 0",
                    "flow CNewHandler", "step ResetGameState", "flow CScriptFaultHandler", "box ",
                    "step End", "shutdown PostQuitMessage"});
    EXPECT_EQ(CountPrefix(lines, "phase play"), 2);
    EXPECT_EQ(CountPrefix(lines, "phase title"), 1);
    // The save of the second new game's start holds what the game counted.
    EXPECT_EQ(Saved({"g_count"}).at("g_count"), 2);
}

// SetMap takes any text; the main loop's load refuses what lies outside the project's maps.
TEST_F(MainLoop, SetMapOfABadNameGoesBackToTheTitle) {
    struct Row {
        std::string name;   // as the script writes it
        std::string shown;  // as the trace and the message show it
        bool box;
    };
    const std::string outside = (temp_.Path() / "x.map").string();
    const Row rows[] = {
        {"", "", false},
        {"..\\\\..\\\\x.map", "..\\\\..\\\\x.map", true},
        {"../../x.map", "../../x.map", true},
        {outside, outside, true},
        {"C:\\\\x.map", "C:\\\\x.map", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        SetMaps(
            "globalsave int g_count = 0;\nmapfunc MapA()\n{\n    g_count = g_count + 1;\n"
            "    SetMap(\"" +
            row.name + "\");\n    ExitMapFunc();\n}\n");
        Write();
        // A real map outside the project, which none of the names may reach.
        apptest::fs::copy_file(game_ / "MAP" / "A.map", outside,
                               apptest::fs::copy_options::overwrite_existing);
        const RunResult r = Run(kNewGameThenQuit + "answer ok\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const Lines lines = r.TraceLines();
        std::vector<std::string> steps = {"mapfunc \"MapA\"", "flow CExitHandler"};
        if (!row.name.empty()) steps.push_back("map \"" + row.shown + "\" failed");
        steps.insert(steps.end(), {"flow CInitHandler", "phase title"});
        InOrder(lines, steps);
        EXPECT_EQ(CountPrefix(lines, "mapfunc "), 1);
        if (row.box) {
            EXPECT_NE(r.out.find("\\\"" + row.shown + "\\\"\\nファイルを開けません。"),
                      std::string::npos)
                << r.out;
        } else {
            EXPECT_EQ(r.out.find("box "), std::string::npos) << r.out;
        }
        EXPECT_EQ(Saved({"g_count"}).at("g_count"), 1);
    }
}

TEST_F(MainLoop, BadMapsAndMapFunctionsGoBackToTheTitle) {
    // A map of 3 x 1000 cells whose cells stop after ten.
    kestu::test::ByteBuilder b;
    b.Str("").U32(203).Str("Big").Str("MapA").Str("_Map.bmp").U32(128).U32(128).I32(3).I32(1000);
    std::vector<uint8_t> big = b.Bytes();
    big.resize(big.size() + 28 * 10, 0);
    std::string hex;
    for (uint8_t byte : big) {
        char two[4];
        std::snprintf(two, sizeof two, "%02x ", byte);
        hex += two;
    }
    struct Row {
        const char* name;
        std::string maps;
        std::string startMap;
        std::string box;
    };
    const std::string missing = "マップ関数 'MapA' が見つかりません。";
    const Row rows[] = {
        {"more cells than bytes", "mapfunc MapA()\n{\n}\n", "Big.map",
         "\\\"Big.map\\\"\\nKestu II マップファイルではありません。"},
        {"static", "static mapfunc MapA()\n{\n}\n", "A.map", missing},
        {"with a type", "mapfunc int MapA()\n{\n}\n", "A.map", missing},
        {"with parameters", "mapfunc MapA(int a)\n{\n}\n", "A.map", missing},
        {"a plain function", "void MapA()\n{\n}\n", "A.map", missing},
        {"other letter case", "mapfunc mapa()\n{\n}\n", "A.map", missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Scenario()["startMap"] = row.startMap;
        project_["files"] = {
            {{"path", "MAP/Big.map"}, {"key", "KestuMapFileEnvelope"}, {"hex", hex}}};
        SetMaps(row.maps);
        Write();
        const RunResult r = Run(kNewGameThenQuit + "answer ok\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find(row.box), std::string::npos) << r.out;
        const Lines lines = r.TraceLines();
        InOrder(lines, {"phase play 0", "box ", "flow CInitHandler", "phase title", "step End"});
    }
}

// Escape or a close request wherever frames run: the orderly end with Config.dat and
// Global.ks written, status 0.
TEST_F(MainLoop, EscapeOrCloseAnywhereEndsOrderly) {
    struct Row {
        const char* name;
        std::string schedule;
        std::string mapA;
        std::string last;  // the last step before the end
    };
    const std::string frames = "while (1) { PeekAllMessage(); SyncFrame(); FlipScreen(); }";
    const Row rows[] = {
        {"Escape in the reveal", "pump 3 tap ESCAPE\n", "", "step RunTitle"},
        {"Escape in the menu", "pump 3 tap Z\non \"window select\" tap ESCAPE\n", "",
         "window select"},
        {"close in the menu", "pump 3 tap Z\non \"window select\" close\n", "", "window select"},
        {"Escape in the fade into play", kNewGameFromTheMenu + "on \"flow CNew\" tap ESCAPE\n",
         frames, "flow CNewHandler"},
        {"close in the wait", kNewGameFromTheMenu + "on \"music stop\" close\n", frames,
         "phase play 0"},
        {"Escape in the game-over wait",
         kNewGameFromTheMenu + "on \"music \\\"Over.mid\" tap SPACE\n+20 tap ESCAPE\n",
         "GameOver();", "music \"Over.mid\""},
        {"Escape in a loop of play frames",
         kNewGameFromTheMenu + "on \"mapfunc\" tap SPACE\n+5 tap ESCAPE\n",
         "while (1) { PeekAllMessage(); NormalProcess(1); }", "mapfunc \"MapA\""},
        {"close in a loop of play frames",
         kNewGameFromTheMenu + "on \"mapfunc\" tap SPACE\n+5 close\n",
         "while (1) { PeekAllMessage(); NormalProcess(1); }", "mapfunc \"MapA\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Scenario()["titleFunction"] = "";
        SetSource("globalsave int g_count = 7;\nmapfunc MapA()\n{\n    " + row.mapA + "\n}\n");
        Write();
        const RunResult r = Run(row.schedule + "limit presents 3000\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const Lines lines = r.TraceLines();
        InOrder(lines, {row.last, "shutdown SaveGlobalSave", "shutdown SaveConfig",
                        "shutdown PostQuitMessage"});
        EXPECT_EQ(CountPrefix(lines, "phase title"), 1);
        EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat").size(), 312u);
        EXPECT_EQ(Saved({"g_count"}).at("g_count"), 7);
        EXPECT_FALSE(GlobalSaveBytes().empty());
    }
}

// The schedule's waits see the player's own trace lines when no trace is written too.
TEST_F(MainLoop, ScheduleWaitsWorkWithoutATrace) {
    Scenario()["titleFunction"] = "";
    Write();
    const apptest::fs::path file = temp_.Path() / "schedule.txt";
    std::ofstream(file) << "pump 3 tap Z\n" << kQuitFromTheMenu << "limit presents 1000\n";
    const RunResult r =
        apptest::RunHeadless(elsewhere_, {"--input", file.string()},
                             {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()}, {}, false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.trace.empty());
}

// A schedule line waiting for a trace line that never comes ends the run at the limit.
TEST_F(MainLoop, AWaitThatNeverEndsMeetsTheHeadlessLimit) {
    Scenario()["titleFunction"] = "";
    Write();
    const RunResult r = Run("on \"no such line\" tap Z\nlimit presents 300\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("limit reached (presents)"), std::string::npos) << r.err;
}

// The load menu's road through the main loop: from a scripted title's LoadMenu and from a map
// function's, the load resets the game (the frames of the script that called the menu go with
// it) and throws CLoadHandler; the play phase starts again after the fade and the wait, with
// no frame left, on the slot's next map, whose function sees the slot's localsave value.
TEST_F(MainLoop, TheLoadMenusHandlerStartsThePlayPhaseOnTheSlotsNextMap) {
    struct Row {
        const char* what;
        const char* title;  // the title function's body
        int visitsA;        // runs of the start map's function
    };
    const Row rows[] = {
        {"from the title", "LoadMenu(1, 1);\n    ForceShutDown();", 0},
        {"from play", "NewGame();", 1},
    };
    AddMap("B.map", "MapB");
    Scenario()["saveSlotCount"] = 2;
    for (const Row& row : rows) {
        SetSource(std::string(R"(globalsave int g_visitsA = 0;
globalsave int g_loaded = 0;
localsave int g_mark = 0;
void Prepare()
{
    g_mark = 77;
}
void Title()
{
    )") + row.title +
                  R"(
}
mapfunc MapA()
{
    g_visitsA = g_visitsA + 1;
    LoadMenu(1, 1);
    ForceShutDown();
}
mapfunc MapB()
{
    g_loaded = g_mark;
    ForceShutDown();
}
)");
        Write();
        ASSERT_TRUE(apptest::WriteFixtureSlot(game_, 0, [] {
            g_nextMapName = CString("B.map");
            ASSERT_TRUE(g_script->RunFunction(CString("Prepare")));
        }));
        // The list on slot 0, then the question.
        const RunResult r =
            Run("on \"window select\" up Z\n+2 tap Z\non \"window select\" up Z\n+2 tap Z\n"
                "limit presents 3000\n");
        ASSERT_EQ(r.status, 0) << row.what << r.err << r.out;
        const Lines lines = r.TraceLines();
        const auto at = InOrder(
            lines, {"phase title", "window select \"", "window select \"", "step ResetGameState",
                    "flow CLoadHandler", "phase play 0", "map \"B.map\" ok", "mapfunc \"MapB\"",
                    "flow CShutDownHandler", "step End"});
        if (at.back() < 0) continue;
        ExpectFadeOut(lines, at[4], at[5]);
        EXPECT_EQ(CountPrefix(lines, "phase title"), 1) << row.what;
        const auto saved = Saved({"g_visitsA", "g_loaded"});
        EXPECT_EQ(saved.at("g_visitsA"), row.visitsA) << row.what;
        EXPECT_EQ(saved.at("g_loaded"), 77) << row.what;
    }
}

}  // namespace
