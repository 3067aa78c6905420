// Keys, joystick flags and axes, and actions, polled from the headless host.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

class Input : public WindowFixture {
protected:
    // Polls once per step after applying its input; answers the status after each poll.
    template <typename Step>
    std::vector<int> Statuses(int polls, Step step, int (*read)(int), int code) {
        std::vector<int> out;
        for (int i = 0; i < polls; ++i) {
            step(i);
            PollInput();
            out.push_back(read(code));
        }
        return out;
    }
    void AttachPad(int axes = 6, int buttons = 12) {
        host_.AttachJoystick(axes, buttons);
        InitJoystick();
    }
};

TEST_F(Input, KeyStatusesFollowTheSamples) {
    struct Case {
        const char* name;
        std::vector<char> steps;  // d: down, u: up, t: tap (down and up within one poll), .
        std::vector<int> expected;
    } cases[] = {
        {"held over three polls, released", {'d', '.', '.', 'u', '.'}, {2, 3, 3, 1, 0}},
        {"tapped between two polls", {'t', '.', '.'}, {2, 1, 0}},
        {"down and up before the poll", {'x', '.', '.'}, {2, 1, 0}},
        {"never touched", {'.', '.'}, {0, 0}},
    };
    for (const Case& c : cases) {
        PollInput();
        PollInput();  // two quiet polls: everything up
        auto statuses = Statuses(
            static_cast<int>(c.steps.size()),
            [&](int i) {
                switch (c.steps[i]) {
                    case 'd':
                        host_.KeyDown('Z');
                        break;
                    case 'u':
                        host_.KeyUp('Z');
                        break;
                    case 't':
                        host_.Tap('Z');
                        break;
                    case 'x':
                        host_.KeyDown('Z');
                        host_.KeyUp('Z');
                        break;
                }
            },
            GetKeyStatus, 'Z');
        EXPECT_EQ(statuses, c.expected) << c.name;
    }
}

TEST_F(Input, CodesOutsideTheirRangesReadZero) {
    AttachPad();
    host_.KeyDown('A');
    host_.SetButton(0, true);
    PollInput();
    struct Case {
        const char* what;
        int value;
    } cases[] = {
        {"GetKeyStatus(256)", GetKeyStatus(256)},
        {"GetKeyStatus(-1)", GetKeyStatus(-1)},
        {"GetKeyStatus(INT_MIN)", GetKeyStatus(INT_MIN)},
        {"GetJoyStatus(44)", GetJoyStatus(44)},
        {"GetJoyStatus(-1)", GetJoyStatus(-1)},
        {"GetJoyAxisValue(6)", GetJoyAxisValue(6)},
        {"GetJoyAxisValue(-1)", GetJoyAxisValue(-1)},
        {"GetActionStatus(36)", GetActionStatus(36)},
        {"GetActionStatus(-1)", GetActionStatus(-1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, 0) << c.what;
    EXPECT_EQ(GetKeyStatus('A'), KEY_PRESSED);
    EXPECT_EQ(GetJoyStatus(JOY_BUTTON_FLAG), KEY_PRESSED);
}

TEST_F(Input, ActionsOrTheirKeyAndTheirJoystickFlag) {
    AttachPad();
    g_actionButtons[6] = JOY_BUTTON_FLAG + 1;  // command: Z or button 1
    // Action 6 with flag -1 reports its key alone.
    g_actionButtons[7] = -1;
    host_.KeyDown('X');
    PollInput();
    EXPECT_EQ(GetActionStatus(7), KEY_PRESSED);
    // A key released while the button is pressed in the same frame: held.
    host_.KeyDown('Z');
    PollInput();
    host_.KeyUp('Z');
    host_.SetButton(1, true);
    PollInput();
    EXPECT_EQ(GetActionStatus(6), KEY_HELD);
    // An action bound to a key code the settings file may hold out of range reads 0.
    g_actionKeys[8] = 999;
    g_actionButtons[8] = 77;
    EXPECT_EQ(GetActionStatus(8), 0);
}

TEST_F(Input, DefaultBindingsAreTheKeysOfARunWithoutSettings) {
    const int expected[ACTION_COUNT] = {37,  38,  39, 40, 38,  40,  90,  88,  65,  83,  68,  67,
                                        17,  33,  34, 17, 112, 113, 114, 115, 116, 117, 118, 119,
                                        120, 121, 49, 50, 51,  52,  53,  54,  55,  56,  57,  48};
    for (int a = 0; a < ACTION_COUNT; ++a) {
        EXPECT_EQ(g_actionKeys[a], expected[a]) << "action " << a;
        EXPECT_EQ(g_actionButtons[a], -1) << "action " << a;
    }
}

TEST_F(Input, ActionRepeatAnswersOnPressThenAfterTenHeldFrames) {
    host_.KeyDown('Z');
    int counter = 0;
    std::vector<bool> answers;
    for (int frame = 0; frame < 13; ++frame) {
        PollInput();
        answers.push_back(CheckActionRepeat(true, 6, &counter));
    }
    std::vector<bool> expected = {true};
    expected.insert(expected.end(), 10, false);
    expected.push_back(true);
    expected.push_back(true);
    EXPECT_EQ(answers, expected);
    host_.KeyUp('Z');
    PollInput();
    EXPECT_FALSE(CheckActionRepeat(true, 6, &counter));
    EXPECT_EQ(counter, 0);
    // By key code: the same counter rules.
    host_.KeyDown(vk::kUp);
    PollInput();
    EXPECT_TRUE(CheckActionRepeat(false, vk::kUp, &counter));
}

TEST_F(Input, AxisThresholdsAreStrict) {
    AttachPad();
    EXPECT_EQ(g_joyHigh[0], 49151u);
    EXPECT_EQ(g_joyLow[0], 16383u);
    struct Case {
        int axis;
        int position;
        int aboveFlag, belowFlag;  // expected 0/1
    } cases[] = {
        {0, 49151, 0, 0}, {0, 49152, 1, 0}, {0, 16383, 0, 0}, {0, 16382, 0, 1},
        {0, 0, 0, 1},     {0, 65535, 1, 0}, {0, 32768, 0, 0}, {1, 65535, 1, 0},
        {1, 0, 0, 1},     {5, 49152, 1, 0}, {5, 16382, 0, 1},
    };
    for (const Case& c : cases) {
        host_.SetAxis(c.axis, c.position);
        PollInput();
        EXPECT_EQ(g_joyNow[2 * c.axis], c.aboveFlag) << "axis " << c.axis << " at " << c.position;
        EXPECT_EQ(g_joyNow[2 * c.axis + 1], c.belowFlag)
            << "axis " << c.axis << " at " << c.position;
        EXPECT_EQ(GetJoyAxisValue(c.axis), c.position);
        host_.SetAxis(c.axis, 32768);
    }
}

// Axes read against where they rest: one that rests beyond a threshold (a trigger at either
// end) reads centred at rest and reaches the end it is pulled towards; one that rests anywhere
// between the thresholds (a stick, a worn one off the middle) reads as it is.
TEST_F(Input, AxesReadAgainstWhereTheyRest) {
    // Axis 0 a worn stick, 1 a trigger at the bottom, 2 at the top, 3 resting short of the top
    // but past the high threshold, 4 just inside the low threshold, 5 just outside it.
    host_.AttachJoystick(6, 12, {30000, 0, 65535, 60000, 16383, 16382});
    InitJoystick();
    PollInput();
    for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) EXPECT_EQ(g_joyNow[flag], 0) << flag;
    const int atRest[] = {30000, 32768, 32768, 32768, 16383, 32768};
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) EXPECT_EQ(GetJoyAxisValue(a), atRest[a]) << a;
    struct Case {
        int axis;
        int raw;
        int position;
        int aboveFlag, belowFlag;
    } cases[] = {
        {0, 65535, 65535, 1, 0}, {0, 0, 0, 0, 1},         {0, 16382, 16382, 0, 1},
        {1, 65535, 65535, 1, 0}, {1, 32768, 49151, 0, 0}, {1, 49152, 57343, 1, 0},
        {2, 0, 0, 0, 1},         {2, 16384, 8193, 0, 1},  {2, 49152, 24577, 0, 0},
        {3, 0, 0, 0, 1},         {3, 65535, 32768, 0, 0}, {3, 30000, 16384, 0, 0},
        {4, 0, 0, 0, 1},         {4, 65535, 65535, 1, 0}, {5, 65535, 65535, 1, 0},
        {5, 0, 32768, 0, 0},     {1, 0, 32768, 0, 0},     {2, 65535, 32768, 0, 0},
    };
    const int rests[] = {30000, 0, 65535, 60000, 16383, 16382};
    for (const Case& c : cases) {
        host_.SetAxis(c.axis, c.raw);
        PollInput();
        EXPECT_EQ(GetJoyAxisValue(c.axis), c.position) << "axis " << c.axis << " at " << c.raw;
        EXPECT_EQ(g_joyNow[2 * c.axis], c.aboveFlag) << "axis " << c.axis << " at " << c.raw;
        EXPECT_EQ(g_joyNow[2 * c.axis + 1], c.belowFlag) << "axis " << c.axis << " at " << c.raw;
        host_.SetAxis(c.axis, rests[c.axis]);
    }
}

TEST_F(Input, ButtonsAreFlagsTwelveOnAndMissingAxesReadCentred) {
    AttachPad(2, 32);
    host_.SetButton(0, true);
    host_.SetButton(31, true);
    host_.SetAxis(3, 0);  // the pad has no axis 3: ignored
    PollInput();
    EXPECT_EQ(GetJoyStatus(12), KEY_PRESSED);
    EXPECT_EQ(GetJoyStatus(43), KEY_PRESSED);
    EXPECT_EQ(GetJoyStatus(13), KEY_UP);
    for (int a = 2; a < JOY_AXIS_COUNT; ++a) {
        EXPECT_EQ(GetJoyAxisValue(a), 32768) << "axis " << a;
        EXPECT_EQ(GetJoyStatus(2 * a), 0);
        EXPECT_EQ(GetJoyStatus(2 * a + 1), 0);
    }
}

TEST_F(Input, ADetachedPadReadsCentredWithNothingPressed) {
    AttachPad();
    host_.SetAxis(0, 0);
    host_.SetAxis(1, 0);
    host_.SetButton(2, true);
    PollInput();
    EXPECT_EQ(GetJoyStatus(1), KEY_PRESSED);
    host_.DetachJoystick();
    PollInput();
    EXPECT_EQ(GetJoyStatus(1), KEY_RELEASED);
    PollInput();
    for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) EXPECT_EQ(GetJoyStatus(flag), 0) << flag;
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) EXPECT_EQ(GetJoyAxisValue(a), 32768);
}

TEST_F(Input, WithoutAPadOnlyTheKeysAreRead) {
    // The fixture started without a pad; one plugged in later is never read.
    host_.AttachJoystick(6, 12);
    host_.SetAxis(0, 0);
    host_.SetButton(0, true);
    PollInput();
    EXPECT_EQ(g_joystickCount, 0);
    EXPECT_EQ(GetJoyStatus(1), 0);
    EXPECT_EQ(GetJoyStatus(12), 0);
    EXPECT_EQ(GetJoyAxisValue(0), 32768);
    // A pad that has no buttons is not read either.
    host_.AttachJoystick(6, 0);
    InitJoystick();
    EXPECT_EQ(g_joystickCount, 0);
}

TEST_F(Input, FocusLossReleasesHeldKeys) {
    host_.KeyDown(vk::kControl);
    host_.KeyDown('Z');
    PollInput();
    PollInput();
    EXPECT_EQ(GetKeyStatus('Z'), KEY_HELD);
    host_.SetActive(false);
    host_.AtTime(host_.NowMs() - HeadlessHost::kStartMs + 200,
                 [](HeadlessHost& h) { h.SetActive(true); });
    PeekAllMessage();
    EXPECT_EQ(GetKeyStatus('Z'), KEY_RELEASED);
    EXPECT_EQ(GetKeyStatus(vk::kControl), KEY_RELEASED);
}

TEST_F(Input, SidedModifiersAlsoMoveTheirGenericCode) {
    host_.KeyDown(vk::kLeftControl);
    PollInput();
    EXPECT_EQ(GetKeyStatus(vk::kControl), KEY_PRESSED);
    EXPECT_EQ(GetKeyStatus(vk::kLeftControl), KEY_PRESSED);
    EXPECT_EQ(GetKeyStatus(vk::kRightControl), KEY_UP);
}

}  // namespace
}  // namespace kestu
