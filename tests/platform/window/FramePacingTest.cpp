// Frame pacing on the fake clock: deadlines, late frames, the measurement, the waits, inactivity.
#include <gtest/gtest.h>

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

TEST_F(FramePacing, WaitsDispatchNothing) {
    host_.KeyDown(vk::kEscape);  // would throw out of a pump
    EXPECT_NO_THROW(WaitMilliseconds(500));
    EXPECT_NO_THROW(SyncFrame());
    EXPECT_NO_THROW(WaitFromLastFrame(100));
    EXPECT_THROW(PeekAllMessage(), CShutDownHandler);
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
