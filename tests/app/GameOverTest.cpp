// The game over: the built-in screen with its fade, wait, music, transition and decide; a
// scenario game-over function that returns, or that cannot run; the play frame without anyone
// to operate.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/PlayFixture.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::FlatHash;
using apptest::PlayRun;
using apptest::RunResult;
using Lines = std::vector<std::string>;

constexpr double kFrameMs = 1000.0 / 30;
constexpr uint32_t kGameOverColour = 0x800000;

// From the built-in title to a new game; at the title again, its menu and quit.
const std::string kNewGame =
    "pump 3 tap Z\n"
    "on \"window select\" tap UP\n"
    "+3 tap Z\n";
const std::string kQuitAtTheTitle =
    "on \"phase title\" tap Z\n"
    "on \"window select\" tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap Z\n"
    "limit presents 3000\n";
// The same with Z 40 pumps after the game-over music starts.
const std::string kToTheGameOverAndOn = kNewGame +
                                        "on \"music \\\"Over.mid\\\"\" tap SPACE\n"
                                        "+40 tap Z\n" +
                                        kQuitAtTheTitle;

class GameOverRun : public PlayRun {
public:
    // The built-in screen from the map function's call on: the fade, the music stopped, 1000 ms
    // after the fade the game-over music and a transition of 15 frames to the picture, no frame
    // while it waits, decide, then the way back to the title. Answers the hash of the picture.
    std::string ExpectBuiltInScreen(const Lines& lines, int from) {
        const int stop = Find(lines, "music stop", static_cast<size_t>(from));
        const int music = Find(lines, "music \"Over.mid\" loop=1 -> 1", static_cast<size_t>(from));
        const int decide = Find(lines, "sound \"Enter.wav\"", static_cast<size_t>(music));
        const int flow = Find(lines, "flow CInitHandler", static_cast<size_t>(from));
        EXPECT_TRUE(from < stop && stop < music && music < decide && decide < flow);
        if (!(from < stop && stop < music && music < decide && decide < flow)) return "";
        EXPECT_EQ(CountPrefix(lines, "present ", from, stop), 15);
        EXPECT_EQ(CountPrefix(lines, "present ", stop, music), 0);
        EXPECT_EQ(CountPrefix(lines, "present ", music, decide), 15);
        EXPECT_EQ(CountPrefix(lines, "present ", decide, flow), 0);
        const double lastFade = apptest::LastPresentMsBefore(lines, stop);
        EXPECT_NEAR(apptest::PresentMsAt(lines, Find(lines, "present ", music)) - lastFade,
                    1000.0 + kFrameMs, 1e-3);
        // Back to the title as BackToTitle goes: a fade, the music stopped, the title music.
        const int title = Find(lines, "phase title", flow);
        EXPECT_EQ(CountPrefix(lines, "present ", flow, title), 15);
        EXPECT_GT(Find(lines, "music \"Title.mid\" loop=1", title), title);
        const std::string& last = lines[apptest::LastPresentLine(lines, decide)];
        return last.substr(last.rfind(' ') + 1);
    }
};

TEST_F(GameOverRun, TheBuiltInScreenWaitsForDecideThenTheTitle) {
    SetSource(
        "globalsave int g_count = 0;\nmapfunc MapA()\n{\n    g_count = g_count + 1;\n"
        "    GameOver();\n}\n");
    Write();
    const RunResult r = Run(kToTheGameOverAndOn);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Lines lines = r.TraceLines();
    EXPECT_EQ(ExpectBuiltInScreen(lines, Find(lines, "mapfunc \"MapA\"")),
              FlatHash(kGameOverColour));
    EXPECT_EQ(Saved({"g_count"}).at("g_count"), 1);
    // Without the picture the screen stays black; the frames are the same.
    SetUp();
    RemovePicture("_GameOver.bmp");
    SetSource("mapfunc MapA()\n{\n    GameOver();\n}\n");
    Write();
    const RunResult black = Run(kToTheGameOverAndOn);
    ASSERT_EQ(black.status, 0) << black.err;
    const Lines blackLines = black.TraceLines();
    EXPECT_EQ(ExpectBuiltInScreen(blackLines, Find(blackLines, "mapfunc \"MapA\"")), FlatHash(0));
}

// A game-over function that returns hands the game back to the map function that called.
TEST_F(GameOverRun, AGameOverFunctionThatReturnsGoesBackToTheMapFunction) {
    Scenario()["gameOverFunction"] = "OnGameOver";
    SetSource(R"(globalsave int g_flag = 0;
globalsave int g_after = 0;
void OnGameOver()
{
    g_flag = 1;
}
mapfunc MapA()
{
    GameOver();
    g_after = g_flag + 1;
    BackToTitle();
}
)");
    Write();
    const RunResult r = Run(kNewGame + kQuitAtTheTitle);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    const int mapfunc = Find(lines, "mapfunc \"MapA\"");
    const int flow = Find(lines, "flow CInitHandler", mapfunc);
    EXPECT_EQ(CountPrefix(lines, "present ", mapfunc, flow), 0);
    EXPECT_EQ(CountPrefix(lines, "music \"Over.mid\""), 0);
    const auto saved = Saved({"g_flag", "g_after"});
    EXPECT_EQ(saved.at("g_flag"), 1);
    EXPECT_EQ(saved.at("g_after"), 2);
}

// A game-over function that cannot run: its message, then the built-in screen.
TEST_F(GameOverRun, AGameOverFunctionThatCannotRunGivesTheBuiltInScreen) {
    struct Row {
        const char* name;
        std::string functions;
        std::string box;
    };
    const Row rows[] = {
        {"missing", "", "非 static 関数 'OnGameOver' が見つかりません。"},
        {"not void", "int OnGameOver()\n{\n    return 1;\n}\n",
         "関数 'OnGameOver' は void 型でなければなりません。"},
        {"with a parameter", "void OnGameOver(int a)\n{\n}\n",
         "関数 'OnGameOver' は引数を取れません。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Scenario()["gameOverFunction"] = "OnGameOver";
        SetSource(row.functions + "mapfunc MapA()\n{\n    GameOver();\n}\n");
        Write();
        const RunResult r = Run(kToTheGameOverAndOn + "answer ok\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find(row.box), std::string::npos) << r.out;
        const Lines lines = r.TraceLines();
        const int box = Find(lines, "box ");
        EXPECT_GT(box, Find(lines, "mapfunc \"MapA\""));
        EXPECT_EQ(ExpectBuiltInScreen(lines, box), FlatHash(kGameOverColour));
    }
}

// The play frame without an operated character runs 10 frames of the map, then the game over;
// when the game-over function returns, the frame goes on and draws, so each call shows 11.
TEST_F(GameOverRun, PlayFramesWithoutAnyoneToOperate) {
    SetSource(
        "mapfunc MapA()\n{\n    while (1) {\n        PeekAllMessage();\n"
        "        NormalProcess(1);\n    }\n}\n");
    Write();
    const RunResult r = Run(kToTheGameOverAndOn);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    const int mapfunc = Find(lines, "mapfunc \"MapA\"");
    const int stop = Find(lines, "music stop", mapfunc);
    // 10 frames of the (empty) map, then the 15 of the game over's fade.
    EXPECT_EQ(CountPrefix(lines, "present ", mapfunc, stop), 10 + 15);
    ExpectBuiltInScreen(lines, apptest::LastPresentLine(lines, stop) - 14);

    SetUp();
    Scenario()["gameOverFunction"] = "OnGameOver";
    SetSource(R"(globalsave int g_overs = 0;
void OnGameOver()
{
    g_overs = g_overs + 1;
    if (g_overs == 3) BackToTitle();
}
mapfunc MapA()
{
    while (1) {
        PeekAllMessage();
        NormalProcess(1);
    }
}
)");
    Write();
    const RunResult again = Run(kNewGame + kQuitAtTheTitle);
    ASSERT_EQ(again.status, 0) << again.err;
    const Lines more = again.TraceLines();
    const int start = Find(more, "mapfunc \"MapA\"");
    EXPECT_EQ(CountPrefix(more, "present ", start, Find(more, "flow CInitHandler", start)),
              11 + 11 + 10);
    EXPECT_EQ(Saved({"g_overs"}).at("g_overs"), 3);
}

}  // namespace
