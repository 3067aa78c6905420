// The headless host's fake clock and box queue, and the shared parts of the host interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {
namespace {

TEST(HeadlessClock, StartsLateAndMovesOnlyWhenWaitedOrTold) {
    HeadlessHost host;
    EXPECT_EQ(host.NowMs(), 10'000'000.0);
    host.WaitUntilMs(10'000'016.5);
    EXPECT_EQ(host.NowMs(), 10'000'016.5);
    host.WaitUntilMs(5.0);  // a deadline already passed: no wait, no way back
    EXPECT_EQ(host.NowMs(), 10'000'016.5);
    host.SleepMs(10);
    EXPECT_EQ(host.NowMs(), 10'000'026.5);
    host.SleepMs(0);
    host.SleepMs(-4);
    EXPECT_EQ(host.NowMs(), 10'000'026.5);
    host.YieldNow();
    EXPECT_EQ(host.NowMs(), 10'000'027.5);
    host.AdvanceMs(100.25);
    host.AdvanceMs(-50);
    EXPECT_EQ(host.NowMs(), 10'000'127.75);
}

// A host whose clock moves only by its own sleeps and yields, recording them.
class RecordingHost : public Host {
public:
    double NowMs() override { return now; }
    void SleepMs(int ms) override {
        sleeps.push_back(ms);
        now += ms + 0.6;  // the scheduler wakes a little late
    }
    void YieldNow() override {
        ++yields;
        now += 0.1;
    }
    std::string ExeFolder() override { return "/"; }
    BoxAnswer ShowBox(std::string_view, std::string_view, BoxButtons) override {
        return BoxAnswer::Ok;
    }
    void ApplyCursorVisible(bool visible) override { cursorChanges.push_back(visible); }

    double now = 1000.0;
    std::vector<int> sleeps;
    int yields = 0;
    std::vector<bool> cursorChanges;
};

TEST(HostWait, SleepsToShortlyBeforeTheDeadlineThenYields) {
    RecordingHost host;
    host.WaitUntilMs(1020.0);
    ASSERT_FALSE(host.sleeps.empty());
    EXPECT_EQ(host.sleeps.front(), 18);  // 20 ms left, less the 1.5 ms spin margin, cut
    EXPECT_GT(host.yields, 0);
    EXPECT_GE(host.now, 1020.0);
    EXPECT_LT(host.now, 1020.0 + 0.1 + 1e-9);  // ended by a yield, not an oversleep
}

TEST(HostWait, PassedDeadlineReturnsAtOnce) {
    RecordingHost host;
    host.WaitUntilMs(999.0);
    host.WaitUntilMs(1000.0);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_EQ(host.yields, 0);
}

TEST(HostCursor, CounterStartsShownAndReportsCrossingsOnly) {
    RecordingHost host;
    EXPECT_EQ(host.CursorShowCount(), 0);
    EXPECT_TRUE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(false), -1);  // the start-up's hide
    EXPECT_FALSE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(true), 0);  // a box while it is open
    EXPECT_TRUE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(true), 1);
    EXPECT_EQ(host.ShowCursor(false), 0);
    EXPECT_TRUE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(false), -1);
    EXPECT_EQ(host.ShowCursor(false), -2);
    EXPECT_EQ(host.ShowCursor(true), -1);
    EXPECT_FALSE(host.IsCursorVisible());
    EXPECT_EQ(host.cursorChanges, (std::vector<bool>{false, true, false}));
}

TEST(HostInstall, ScopedHostRestoresThePrevious) {
    RecordingHost outer;
    HeadlessHost inner;
    Host* before = SetHost(&outer);
    {
        ScopedHost scope(inner);
        EXPECT_EQ(&GetHost(), &inner);
    }
    EXPECT_EQ(&GetHost(), &outer);
    SetHost(before);
}

TEST(HeadlessBox, LinesAreExact) {
    const std::string caption = Cp932Literal("Kestu II RPG ランタイム");
    struct Case {
        std::string text;
        BoxButtons buttons;
        std::vector<BoxAnswer> queued;
        BoxAnswer answer;
        std::string line;
    };
    const Case cases[] = {
        {"hello",
         BoxButtons::Ok,
         {BoxAnswer::Ok},
         BoxAnswer::Ok,
         R"(box "Kestu II RPG ランタイム" "hello" -> OK)"},
        {"Save?",
         BoxButtons::YesNo,
         {BoxAnswer::Yes},
         BoxAnswer::Yes,
         R"(box "Kestu II RPG ランタイム" "Save?" -> Yes)"},
        {"Save?",
         BoxButtons::YesNo,
         {BoxAnswer::No},
         BoxAnswer::No,
         R"(box "Kestu II RPG ランタイム" "Save?" -> No)"},
        // OK in a Yes/No box presses the default button; any answer closes an OK box.
        {"Save?",
         BoxButtons::YesNo,
         {BoxAnswer::Ok},
         BoxAnswer::Yes,
         R"(box "Kestu II RPG ランタイム" "Save?" -> Yes)"},
        {"x",
         BoxButtons::Ok,
         {BoxAnswer::No},
         BoxAnswer::Ok,
         R"(box "Kestu II RPG ランタイム" "x" -> OK)"},
        {"a\"b\\c\nd",
         BoxButtons::Ok,
         {BoxAnswer::Ok},
         BoxAnswer::Ok,
         R"(box "Kestu II RPG ランタイム" "a\"b\\c\nd" -> OK)"},
        // Shift-JIS text comes out as UTF-8; the trail byte 0x5C is no backslash.
        {"\x95\x5C\x8E\xA6\\x",
         BoxButtons::Ok,
         {},
         BoxAnswer::Ok,
         R"(box "Kestu II RPG ランタイム" "表示\\x" -> OK (unanswered))"},
        {"Quit?",
         BoxButtons::YesNo,
         {},
         BoxAnswer::No,
         R"(box "Kestu II RPG ランタイム" "Quit?" -> No (unanswered))"},
        {"",
         BoxButtons::Ok,
         {BoxAnswer::Ok},
         BoxAnswer::Ok,
         R"(box "Kestu II RPG ランタイム" "" -> OK)"},
    };
    for (const Case& c : cases) {
        HeadlessHost host;
        std::vector<std::string> printed;
        host.SetBoxSink([&](const std::string& line) { printed.push_back(line); });
        for (BoxAnswer a : c.queued) host.QueueBoxAnswer(a);
        EXPECT_EQ(host.ShowBox(caption, c.text, c.buttons), c.answer) << c.line;
        EXPECT_EQ(printed, std::vector<std::string>{c.line});
        EXPECT_EQ(host.BoxLines(), printed);
        EXPECT_EQ(host.UnansweredBoxes(), c.queued.empty() ? 1 : 0);
        EXPECT_EQ(host.QueuedBoxAnswers(), 0u);
    }
}

TEST(HeadlessBox, PrintsToStdoutByDefaultInQueueOrder) {
    HeadlessHost host;
    host.QueueBoxAnswer(BoxAnswer::No);
    host.QueueBoxAnswer(BoxAnswer::Yes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(host.ShowBox("c", "1", BoxButtons::YesNo), BoxAnswer::No);
    EXPECT_EQ(host.ShowBox("c", "2", BoxButtons::YesNo), BoxAnswer::Yes);
    EXPECT_EQ(host.ShowBox("c", "3", BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "box \"c\" \"1\" -> No\n"
              "box \"c\" \"2\" -> Yes\n"
              "box \"c\" \"3\" -> OK (unanswered)\n");
    EXPECT_EQ(host.UnansweredBoxes(), 1);
}

// A run that shows boxes, plays sounds and presents for ever holds its records at the size
// they reach in the first few thousand: the last lines and frames stay readable, the counts
// count everything.
TEST(HeadlessRecords, StayFlatOverALongRun) {
    HeadlessHost host;
    host.SetBoxSink([](const std::string&) {});
    host.SetKeptFrames(0);
    auto box = [&host](int i) { host.ShowBox("c", std::to_string(i), BoxButtons::Ok); };
    auto sound = [&host](int i) { host.LogAudio("sound \"" + std::to_string(i) + ".wav\""); };
    // Past the first trim, so the records have reached the most they ever hold.
    const int warm = int(2 * HeadlessHost::kKeptLines) + 1;
    for (int i = 0; i < warm; ++i) {
        box(i);
        sound(i);
    }
    const size_t boxBytes = host.BoxLines().capacity();
    const size_t audioBytes = host.AudioLines().capacity();
    const size_t boxes = host.BoxLines().size();
    constexpr int kRun = 100'000;
    for (int i = warm; i < kRun; ++i) {
        box(i);
        sound(i);
    }
    EXPECT_EQ(host.BoxLines().capacity(), boxBytes);
    EXPECT_EQ(host.AudioLines().capacity(), audioBytes);
    EXPECT_LE(host.BoxLines().size(), 2 * HeadlessHost::kKeptLines);
    EXPECT_GE(host.BoxLines().size(), HeadlessHost::kKeptLines);
    EXPECT_LE(host.BoxLines().size(), boxes + HeadlessHost::kKeptLines);
    EXPECT_EQ(host.BoxLineCount(), size_t(kRun));
    EXPECT_EQ(host.AudioLineCount(), size_t(kRun));
    EXPECT_EQ(host.UnansweredBoxes(), kRun);
    // The kept lines are the last ones, in order.
    const std::vector<std::string>& lines = host.BoxLines();
    for (size_t k = 0; k < lines.size(); ++k) {
        const size_t shown = size_t(kRun) - lines.size() + k;
        ASSERT_EQ(lines[k], "box \"c\" \"" + std::to_string(shown) + "\" -> OK (unanswered)");
    }
    EXPECT_EQ(host.AudioLines().back(), "sound \"99999.wav\"");

    // Frames the same way: the last ones kept and found by their index, older ones gone.
    std::vector<uint32_t> picture(640 * 480, 0x123456);
    const int presents = int(2 * HeadlessHost::kKeptFrameRecords) + 5;
    for (int i = 0; i < presents; ++i) {
        if (i == presents - 1) picture[0] = 0;  // only the last frame shows another picture
        host.PresentFrame(picture.data());
    }
    EXPECT_EQ(host.PresentCount(), presents);
    EXPECT_LE(host.Frames().size(), 2 * HeadlessHost::kKeptFrameRecords);
    EXPECT_GE(host.Frames().size(), HeadlessHost::kKeptFrameRecords);
    EXPECT_EQ(host.Frames().back().index, presents);
    ASSERT_NE(host.FrameAt(presents), nullptr);
    EXPECT_EQ(host.FrameAt(presents)->index, presents);
    EXPECT_NE(host.FrameAt(presents)->hash, host.FrameAt(presents - 1)->hash);
    EXPECT_EQ(host.FrameAt(presents - 1)->hash, host.FrameAt(presents - 2)->hash);
    EXPECT_EQ(host.FrameAt(1), nullptr);
    EXPECT_EQ(host.FrameAt(presents + 1), nullptr);
    EXPECT_EQ(host.FrameAt(0), nullptr);
}

TEST(HeadlessHost, ExeFolderEndsWithSlash) {
    HeadlessHost host;
    std::string folder = host.ExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    host.SetExeFolder("/opt/game/");
    EXPECT_EQ(host.ExeFolder(), "/opt/game/");
}

}  // namespace
}  // namespace kestu
