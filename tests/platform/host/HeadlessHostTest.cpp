// The headless host's fake clock and box queue, and the shared parts of the host interface.
#include <gtest/gtest.h>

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

TEST(HostCursor, CounterStartsHiddenAndReportsCrossingsOnly) {
    RecordingHost host;
    EXPECT_EQ(host.CursorShowCount(), -1);
    EXPECT_FALSE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(true), 0);
    EXPECT_TRUE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(true), 1);
    EXPECT_EQ(host.ShowCursor(false), 0);
    EXPECT_TRUE(host.IsCursorVisible());
    EXPECT_EQ(host.ShowCursor(false), -1);
    EXPECT_EQ(host.ShowCursor(false), -2);
    EXPECT_EQ(host.ShowCursor(true), -1);
    EXPECT_FALSE(host.IsCursorVisible());
    EXPECT_EQ(host.cursorChanges, (std::vector<bool>{true, false}));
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
