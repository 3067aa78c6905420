// The main loop end to end: the title and play phases and their transitions under the
// game-flow exceptions, the flow built-ins, the reset, and the roads back to the title.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/PlayFixture.h"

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
protected:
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

}  // namespace
