// The headless schedule text driving a small frame loop, its limits and its bad lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

using Schedule = WindowFixture;

// A frame loop that draws a square where the arrow keys move it, until Z is pressed.
int RunSquareLoop() {
    int x = 100, frames = 0;
    for (;;) {
        PeekAllMessage();
        if (GetKeyStatus('Z') == KEY_PRESSED) return frames;
        if (GetKeyStatus(vk::kRight) & 2) x += 10;
        if (GetKeyStatus(vk::kLeft) & 2) x -= 10;
        g_screen->FillRect(0, 0, 640, 480, 0x000040);
        g_screen->FillRect(x, 200, 40, 40, 0xFFFF00);
        SyncFrame();
        FlipScreen();
        ++frames;
    }
}

TEST_F(Schedule, DrivesAFrameLoopToKnownFrames) {
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule(R"(# move right three frames, left once, then stop
pump 2 down RIGHT
pump 5 up RIGHT
pump 6 tap LEFT
present 7 tap 0x5A   # Z
)",
                                   error))
        << error;
    EXPECT_EQ(RunSquareLoop(), 7);
    // The square's position in each frame: 100, then 110, 120, 130 while held, 120 after LEFT.
    const int positions[] = {100, 110, 120, 130, 130, 120, 120};
    ASSERT_EQ(host_.PresentCount(), 7);
    for (int i = 0; i < 7; ++i) {
        CBitmap expected(640, 480);
        expected.FillRect(0, 0, 640, 480, 0x000040);
        expected.FillRect(positions[i], 200, 40, 40, 0xFFFF00);
        EXPECT_EQ(HeadlessHost::HashText(host_.Frames()[i].hash),
                  HeadlessHost::HashText(HeadlessHost::HashPixels(expected.pixels)))
            << "frame " << i + 1;
        EXPECT_NEAR(host_.Frames()[i].ms - host_.Frames()[0].ms, i * 1000.0 / 30, 1e-6);
    }
}

TEST_F(Schedule, ALimitEndsALoopThatWaitsForAKeyThatNeverComes) {
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule("limit presents 50\n", error)) << error;
    try {
        RunSquareLoop();
        FAIL() << "the loop ended without a limit";
    } catch (const LimitHit& hit) {
        EXPECT_STREQ(hit.what(), "presents");
    }
    EXPECT_EQ(host_.PresentCount(), 51);
    host_.SetLimits(HeadlessHost::kDefaultPresentLimit, 10, HeadlessHost::kDefaultTimeLimitMs);
    EXPECT_THROW(RunSquareLoop(), LimitHit);
    host_.SetLimits(1'000'000, 1'000'000, 60'000);
    EXPECT_THROW(WaitMilliseconds(120'000), LimitHit);
}

TEST_F(Schedule, AnswersTimesAndTheRestOfTheEvents) {
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule(R"(answer yes
answer input "名前"
answer cancel
time 0 inactive
time 300 active
pump 2 text "x"
pump 3 mouse down 1 100 200
pump 3 joy attach 6 12
pump 4 joy axis 0 65535
pump 4 joy button 3 down
pump 5 close
)",
                                   error))
        << error;
    EXPECT_EQ(host_.QueuedBoxAnswers(), 3u);
    InitJoystick();  // a pad the schedule attaches counts as there at start
    EXPECT_EQ(g_joystickCount, 1);
    double start = host_.NowMs();
    PeekAllMessage();  // inactive from time 0 until 300 ms
    EXPECT_GE(host_.NowMs() - HeadlessHost::kStartMs, 300);
    EXPECT_GT(host_.NowMs(), start);
    PeekAllMessage();
    PeekAllMessage();
    EXPECT_EQ(GetKeyStatus(vk::kLeftButton), KEY_PRESSED);
    EXPECT_EQ(host_.MouseX(), 100);
    EXPECT_EQ(host_.MouseY(), 200);
    PeekAllMessage();
    EXPECT_EQ(GetJoyStatus(0), KEY_PRESSED);
    EXPECT_EQ(GetJoyStatus(JOY_BUTTON_FLAG + 3), KEY_PRESSED);
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
}

// The pump (1-based) at which each key was first seen pressed, over `pumps` pumps; `onPump` runs
// after each pump (it writes trace lines).
std::map<int, int> PressedAt(int pumps, const std::function<void(int)>& onPump) {
    std::map<int, int> at;
    for (int n = 1; n <= pumps; ++n) {
        PeekAllMessage();
        for (int key : {'A', 'B', 'C', 'D', 'Z'}) {
            if (GetKeyStatus(key) == KEY_PRESSED && !at.count(key)) at[key] = n;
        }
        onPump(n);
    }
    return at;
}

TEST_F(Schedule, LinesThatWaitForTraceLinesAndForTheLineBefore) {
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule(R"(pump 2 tap C
+2 tap D
on "window select \"システム\"" tap A
+3 tap B
on "never" tap Z
)",
                                   error))
        << error;
    const auto at = PressedAt(12, [&](int n) {
        // The line watched for before its watch is armed (at D), one of another prefix, then
        // the one watched for.
        if (n == 3) host_.NoteTraceLine("window select \"システム\" 5");
        if (n == 5) host_.NoteTraceLine("window message \"システム\" 0");
        if (n == 6) host_.NoteTraceLine("window select \"システム\" 5");
    });
    // D two pumps after C; A at the pump after the line, B three pumps later; Z never.
    EXPECT_EQ(at, (std::map<int, int>{{'A', 7}, {'B', 10}, {'C', 2}, {'D', 4}}));
    // The host's own lines count too: a present's line arms the watch.
    ASSERT_TRUE(host_.LoadSchedule("on \"present 2 \" tap Z\n+1 tap A\n", error)) << error;
    for (int i = 0; i < 4; ++i) {
        PeekAllMessage();
        if (GetKeyStatus('Z') == KEY_PRESSED) {
            EXPECT_EQ(host_.PresentCount(), 2);
        }
        if (GetKeyStatus('A') == KEY_PRESSED) {
            EXPECT_EQ(host_.PresentCount(), 3);
        }
        SyncFrame();
        FlipScreen();
    }
}

// A look for a quit request takes nothing: the events stay queued in order, the keys keep
// their latches; a close request, an Escape press and a quit signal are what it sees.
TEST_F(Schedule, AQuitLookSeesTheRequestsAndTakesNothing) {
    host_.KeyDown('Z');
    host_.Mouse(vk::kLeftButton, true, 10, 20);
    host_.KeyUp('Z');
    EXPECT_FALSE(host_.QuitRequested());
    host_.KeyDown(vk::kEscape);
    EXPECT_TRUE(host_.QuitRequested());
    EXPECT_TRUE(host_.QuitRequested());
    uint8_t keys[256];
    host_.SampleKeys(keys);
    EXPECT_EQ(keys[int('Z')], 1);  // latched, though up again
    EXPECT_EQ(keys[vk::kEscape], 1);
    std::vector<std::pair<Host::Event::Kind, int>> events;
    for (Host::Event e; host_.PollEvent(e);) events.emplace_back(e.kind, e.key);
    using K = Host::Event::Kind;
    EXPECT_EQ(events, (std::vector<std::pair<K, int>>{{K::KeyDown, 'Z'},
                                                      {K::MouseDown, vk::kLeftButton},
                                                      {K::KeyUp, 'Z'},
                                                      {K::KeyDown, vk::kEscape}}));
    EXPECT_FALSE(host_.QuitRequested());
    host_.Close();
    EXPECT_TRUE(host_.QuitRequested());
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
    EXPECT_FALSE(host_.QuitRequested());
}

// Caught quit signals are a request until a pump takes each as a close request.
TEST_F(Schedule, AQuitSignalIsARequestUntilAPumpTakesItAsAClose) {
    struct sigaction term {
    }, interrupt{};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &interrupt);
    HeadlessHost::CatchQuitSignals();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(host_.QuitRequested());
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(HeadlessHost::QuitSignalPending());
        EXPECT_TRUE(host_.QuitRequested());
        EXPECT_TRUE(host_.QuitRequested());
        host_.BeginPump();
        EXPECT_FALSE(HeadlessHost::QuitSignalPending());
        EXPECT_TRUE(host_.QuitRequested());  // the close request it became
        Host::Event event;
        ASSERT_TRUE(host_.PollEvent(event));
        EXPECT_EQ(event.kind, Host::Event::Kind::Close);
        EXPECT_FALSE(host_.PollEvent(event));
        EXPECT_FALSE(host_.QuitRequested());
    }
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
}

// An "after" line counts real time from its trace line and arrives at the first pump or quit
// look once that time has passed: a loop that never pumps still gets it.
TEST_F(Schedule, AfterLinesArriveAtAQuitLookWithoutAPump) {
    std::vector<std::string> traced;
    host_.SetTraceSink([&](const std::string& line) { traced.push_back(line); });
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule("after \"loop\" 30 close\n+1 tap A\n", error)) << error;
    auto steadyMs = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    EXPECT_FALSE(host_.QuitRequested());  // not armed yet
    const double noted = steadyMs();
    host_.NoteTraceLine("loop begins");
    int looks = 0;
    while (!host_.QuitRequested()) ++looks;
    const double seen = steadyMs();
    EXPECT_GT(looks, 0);
    EXPECT_EQ(host_.PumpCount(), 0);
    ASSERT_EQ(traced.size(), 1u);
    double due = 0, fired = 0;
    ASSERT_EQ(std::sscanf(traced[0].c_str(), "after 30 due %lf fired %lf", &due, &fired), 2)
        << traced[0];
    // The line gives its times to a microsecond, rounded: a fast build reads the clock again
    // within less than that.
    constexpr double kPrinted = 0.001;
    EXPECT_GE(due, noted + 30 - kPrinted);
    EXPECT_LE(due, seen + kPrinted);
    EXPECT_GE(fired, due);
    EXPECT_LE(fired, seen + kPrinted);
    // The line after it waits for pumps as usual.
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
    PeekAllMessage();
    EXPECT_EQ(GetKeyStatus('A'), KEY_PRESSED);
    host_.SetTraceSink(nullptr);
}

TEST_F(Schedule, ABadLineFailsTheLoadNamingItAndNothingRuns) {
    const char* const kJoyWords =
        "schedule line 1: joy takes attach AXES BUTTONS [REST...], detach, axis I VALUE or "
        "button I down|up";
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"pump 1 tap Z\nfly 3 tap Z\n", "schedule line 2: unknown word \"fly\""},
        {"pump 1 tap NOSUCHKEY\n", "schedule line 1: bad key name \"NOSUCHKEY\""},
        {"pump 1 tap 0x100\n", "schedule line 1: bad key name \"0x100\""},
        {"\n\npump 0 tap Z\n", "schedule line 3: a count below 1"},
        {"present -2 tap Z\n", "schedule line 1: a count below 1"},
        {"pump 1 text \"open\n", "schedule line 1: a quote is not closed"},
        {"answer input \"x\n", "schedule line 1: a quote is not closed"},
        {"pump 1 jump\n", "schedule line 1: unknown word \"jump\""},
        {"answer maybe\n", "schedule line 1: answer takes yes, no, ok, cancel or input \"text\""},
        {"limit frames 3\n", "schedule line 1: unknown word \"frames\""},
        {"on window tap Z\n", "schedule line 1: expected: on \"<trace line prefix>\" <event>"},
        {"on \"window\"\n", "schedule line 1: expected: on \"<trace line prefix>\" <event>"},
        {"on \"window\" hop\n", "schedule line 1: unknown word \"hop\""},
        {"after \"loop\" tap Z\n",
         "schedule line 1: expected: after \"<trace line prefix>\" <ms> <event>"},
        {"after loop 10 tap Z\n",
         "schedule line 1: expected: after \"<trace line prefix>\" <ms> <event>"},
        {"after \"loop\" -1 tap Z\n", "schedule line 1: a time below 0 or beyond 1e9"},
        {"after \"loop\" nan tap Z\n", "schedule line 1: a time below 0 or beyond 1e9"},
        {"after \"loop\" 10 hop\n", "schedule line 1: unknown word \"hop\""},
        {"+0 tap Z\n", "schedule line 1: a count below 1"},
        {"+x tap Z\n", "schedule line 1: a count below 1"},
        {"+2 tap\n", "schedule line 1: wrong arguments for \"tap\""},
        {"pump 1 shot \"a/b.png\"\n", "schedule line 1: shot takes a file name without a folder"},
        {"pump 1 shot \"..\\\\b.png\"\n",
         "schedule line 1: shot takes a file name without a folder"},
        {"pump 1 shot b.png\n", "schedule line 1: wrong arguments for \"shot\""},
        {"pump 1 joy attach 6 12 0 70000\n", kJoyWords},
        {"pump 1 joy attach 6 12 0 0 0 0 0 0 0\n", kJoyWords},
        {"pump 1 joy attach 6\n", kJoyWords},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host_.LoadSchedule(std::string("pump 1 tap X\nanswer yes\n") + c.text, error));
        std::string expected = c.error;
        // Two good lines come first in every text.
        expected.replace(
            expected.find("line ") + 5, 1,
            std::to_string(std::stoi(expected.substr(expected.find("line ") + 5)) + 2));
        EXPECT_EQ(error, expected) << c.text;
    }
    EXPECT_EQ(host_.QueuedBoxAnswers(), 0u);
    PeekAllMessage();
    EXPECT_EQ(GetKeyStatus('X'), KEY_UP);
}

// A shot line saves the present after it into the shot folder and names it to the sink;
// without a folder nothing is saved.
TEST_F(Schedule, AShotSavesTheNextPresentIntoTheShotFolder) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestu-shots-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> named;
    host_.SetShotFolder(folder.string(), [&](const std::string& path, bool saved) {
        named.push_back(path + (saved ? "" : " failed"));
    });
    std::string error;
    ASSERT_TRUE(host_.LoadSchedule("pump 3 shot \"third.png\"\npump 5 tap Z\n", error)) << error;
    RunSquareLoop();
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], (folder / "third.png").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "third.png"));
    host_.SetShotFolder("", nullptr);
    ASSERT_TRUE(host_.LoadSchedule("pump 7 shot \"none.png\"\npump 9 tap Z\n", error)) << error;
    RunSquareLoop();
    EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
    std::filesystem::remove_all(folder);
}

TEST_F(Schedule, KeyNames) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"Z", 0x5A},     {"0", 0x30},    {"RETURN", 0x0D},   {"CONTROL", 0x11},
                 {"MENU", 0x12},  {"F1", 0x70},   {"F24", 0x87},      {"NUMPAD7", 0x67},
                 {"OEM_1", 0xBA}, {"0x1b", 0x1B}, {"LCONTROL", 0xA2}, {"F25", -1},
                 {"z", -1},       {"VK_Z", -1},   {"", -1},           {"0x", -1}};
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromName(c.name), c.code) << c.name;
}

}  // namespace
}  // namespace kestu
