// Frame pacing on the fake clock: deadlines, late frames, the measurement, the waits and their
// looks for a quit, inactivity.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Timer.h"
#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

class FramePacing : public WindowFixture {
protected:
    // One frame of a loop whose own work takes workMs.
    void RunFrame(double workMs = 5) {
        PeekAllMessage();
        host_.AdvanceMs(workMs);
        SyncFrame();
        FlipScreen();
    }
    double Now() { return host_.NowMs(); }
};

TEST_F(FramePacing, ThreeHundredFramesAtThirtyTakeTenSecondsInExactSteps) {
    RunFrame();  // the first frame is late and bases the clock on its own moment
    double start = Now();
    for (int i = 0; i < 300; ++i) RunFrame();
    EXPECT_NEAR(Now() - start, 10'000.0, 1e-6);
    const auto& frames = host_.Frames();
    ASSERT_EQ(frames.size(), 301u);
    for (size_t i = 2; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].ms - frames[i - 1].ms, 1000.0 / 30, 1e-6) << "frame " << i;
    }
    EXPECT_NEAR(GetMeasuredFPS(), 30.0, 1e-6);
}

TEST_F(FramePacing, FirstMeasurementIsAgainstZeroAndTheSecondIsExact) {
    for (int i = 0; i < 10; ++i) RunFrame();
    EXPECT_GT(GetMeasuredFPS(), 0.0);
    EXPECT_LT(GetMeasuredFPS(), 0.01);  // ten frames over the whole time since the clock's 0
    for (int i = 0; i < 10; ++i) RunFrame();
    EXPECT_NEAR(GetMeasuredFPS(), 30.0, 1e-6);
}

TEST_F(FramePacing, ALongFrameRebasesTheClockAndLostFramesAreNotMadeUp) {
    RunFrame();
    RunFrame(200);  // late: no wait, the clock restarts when it is noticed
    double late = Now();
    RunFrame();
    EXPECT_NEAR(Now() - late, 1000.0 / 30, 1e-6);
    // The ten frames that held the long one measure below the set rate.
    for (int i = 0; i < 20; ++i) RunFrame();
    EXPECT_NEAR(GetMeasuredFPS(), 30.0, 1e-6);
}

TEST_F(FramePacing, WaitsMoveTheFrameClock) {
    RunFrame();
    double start = Now();
    WaitMilliseconds(500);
    EXPECT_DOUBLE_EQ(Now() - start, 500.0);
    SyncFrame();
    EXPECT_NEAR(Now() - start, 500.0 + 1000.0 / 30, 1e-6);

    // Right after a frame: until 100 ms after that frame's deadline.
    double deadline = g_lastFrameTime;
    WaitFromLastFrame(100);
    EXPECT_DOUBLE_EQ(Now(), deadline + 100);
    EXPECT_DOUBLE_EQ(g_lastFrameTime, deadline + 100);
    // Long after it: no wait, the base becomes now.
    host_.AdvanceMs(1000);
    double before = Now();
    WaitFromLastFrame(100);
    EXPECT_DOUBLE_EQ(Now(), before);
    EXPECT_DOUBLE_EQ(g_lastFrameTime, before);
}

// A quit request waiting among the events ends every wait at once, as Escape ends a pump, and
// takes nothing: the pump after it still finds the Escape.
TEST_F(FramePacing, AQuitRequestEndsEveryWaitAndStaysForThePump) {
    RunFrame();
    host_.KeyDown(vk::kEscape);
    const double before = Now();
    EXPECT_THROW(WaitMilliseconds(500), CShutDownHandler);
    EXPECT_THROW(SyncFrame(), CShutDownHandler);
    EXPECT_THROW(WaitFromLastFrame(100), CShutDownHandler);
    EXPECT_THROW(WaitUntilTime(before + 3000), CShutDownHandler);
    EXPECT_DOUBLE_EQ(Now(), before);
    EXPECT_THROW(PeekAllMessage(), CShutDownHandler);
}

// A host that notes each look for a quit on its clock, and answers one from a moment on.
class LookingHost : public HeadlessHost {
public:
    bool QuitRequested() override {
        looks.push_back(NowMs());
        return quitFromMs >= 0 && NowMs() >= quitFromMs;
    }
    std::vector<double> looks;
    double quitFromMs = -1;
};

// Each wait looks for a quit as it begins, at least every 10 ms while it waits, and at its
// end; a quit that comes in the middle of a wait without end ends it there.
TEST_F(FramePacing, EveryWaitLooksForAQuitAtLeastEvery10Ms) {
    const struct {
        const char* name;
        void (*wait)();
        double ms;  // how long it waits
    } waits[] = {
        {"WaitMilliseconds(1000)", [] { WaitMilliseconds(1000); }, 1000},
        {"WaitFromLastFrame(1000)", [] { WaitFromLastFrame(1000); }, 1000},
        {"SyncFrame at one frame a second",
         [] {
             SetFrameRate(1);
             SyncFrame();
         },
         1000},
        {"SyncFrame at 30", [] { SyncFrame(); }, 1000.0 / 30},
        {"WaitUntilTime 3 s on", [] { WaitUntilTime(GetTime() + 3000); }, 3000},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.name);
        SetFrameRate(30);
        RunFrame();
        LookingHost looking;
        looking.AdvanceMs(Now() - looking.NowMs());
        g_lastFrameTime = looking.NowMs();
        ScopedHost scoped(looking);
        const double start = looking.NowMs();
        wait.wait();
        EXPECT_NEAR(looking.NowMs() - start, wait.ms, 1e-6);
        ASSERT_GE(looking.looks.size(), 2u);
        EXPECT_DOUBLE_EQ(looking.looks.front(), start);
        EXPECT_DOUBLE_EQ(looking.looks.back(), looking.NowMs());
        for (size_t i = 1; i < looking.looks.size(); ++i) {
            EXPECT_LE(looking.looks[i] - looking.looks[i - 1], 10.0) << "look " << i;
        }
    }
    LookingHost looking;
    ScopedHost scoped(looking);
    const double start = looking.NowMs();
    looking.quitFromMs = start + 500;
    EXPECT_THROW(WaitMilliseconds(2147483647), CShutDownHandler);
    EXPECT_GE(looking.NowMs(), start + 500);
    EXPECT_LE(looking.NowMs(), start + 510);
}

TEST_F(FramePacing, WhileInactiveThePumpStandsStillLookingEvery100Ms) {
    RunFrame();
    RunFrame();
    host_.SetActive(false);
    double start = Now();
    host_.AtTime(start - HeadlessHost::kStartMs + 1000, [](HeadlessHost& h) { h.SetActive(true); });
    PeekAllMessage();
    EXPECT_DOUBLE_EQ(Now() - start, 1000.0);
    // The next frame is late and re-bases the clock on the moment it was noticed.
    double before = Now();
    SyncFrame();
    EXPECT_DOUBLE_EQ(g_lastFrameTime, before);
}

TEST_F(FramePacing, RatesBelowOneKeepTheirValueAndPaceAtOnePerSecond) {
    for (int rate : {0, -5}) {
        SetFrameRate(rate);
        EXPECT_EQ(g_frameRate, rate);
        RunFrame();
        double start = Now();
        RunFrame();
        RunFrame();
        EXPECT_NEAR(Now() - start, 2000.0, 1e-6) << "rate " << rate;
    }
    SetFrameRate(45);
    EXPECT_DOUBLE_EQ(g_framePeriod, 1000.0 / 45);
}

}  // namespace
}  // namespace kestu
