// Keyboard, joystick and the 36 game actions, read by polling once per frame.
#pragma once

#include <cstdint>

// Key status: (down at the latest poll) * 2 + (down at the poll before).
enum KeyStatus : int {
    KEY_UP = 0,
    KEY_RELEASED = 1,
    KEY_PRESSED = 2,
    KEY_HELD = 3,
};

constexpr int KEY_CODE_COUNT = 256;
// 12 axis directions (two per axis), then 32 buttons.
constexpr int JOY_FLAG_COUNT = 44;
constexpr int JOY_AXIS_COUNT = 6;  // X, Y, Z, R, U, V
constexpr int JOY_BUTTON_FLAG = 12;
constexpr int ACTION_COUNT = 36;
// Frames a held input waits before it repeats.
constexpr int KEY_REPEAT_FRAMES = 10;
// An axis position while no reading says otherwise: the middle of 0-65535.
constexpr int32_t JOY_AXIS_CENTRE = 32768;

extern uint8_t g_keyNow[KEY_CODE_COUNT];
extern uint8_t g_keyPrev[KEY_CODE_COUNT];
extern uint8_t g_joyNow[JOY_FLAG_COUNT];
extern uint8_t g_joyPrev[JOY_FLAG_COUNT];
extern int32_t g_joyAxes[JOY_AXIS_COUNT];
extern int32_t g_joystickCount;

// Per axis of the first pad: the reported range and where the axis rests; the thresholds at
// 3/4 and 1/4 of the range.
struct JoyAxisCaps {
    uint32_t minimum = 0;
    uint32_t maximum = 0;             // equal to minimum: the pad has no such axis
    uint32_t rest = JOY_AXIS_CENTRE;  // a stick rests in the middle, a trigger at one end
};
extern JoyAxisCaps g_joyCaps[JOY_AXIS_COUNT];
extern uint32_t g_joyHigh[JOY_AXIS_COUNT];
extern uint32_t g_joyLow[JOY_AXIS_COUNT];

// The default keys of the actions, in action order: field moves turned by 45 degrees onto the
// arrows, item selection, command Z, cancel X, view turns A/S, member switch D/C, dash and fast
// messages Ctrl, scrolling Page Up/Down, hotkeys F1-F10 and 1-9, 0.
inline constexpr int32_t kDefaultActionKeys[ACTION_COUNT] = {
    37,  38,  39,  40,  38,  40,  90,  88,  65, 83, 68, 67, 17, 33, 34, 17, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 49, 50, 51, 52, 53, 54, 55, 56, 57,  48,
};

// The bindings of the actions, filled by the settings: a virtual-key code and a joystick flag
// (-1 none) each. They start as the defaults of a run without a settings file.
extern int32_t g_actionKeys[ACTION_COUNT];
extern int32_t g_actionButtons[ACTION_COUNT];
// Puts the defaults back: the default keys, no joystick flags.
void SetDefaultActionBindings();

void InitJoystick();
void PollInput();
int GetKeyStatus(int key);
int GetJoyStatus(int flag);
int GetJoyAxisValue(int axis);
int GetActionStatus(int action);
bool CheckActionRepeat(bool isAction, int code, int* counter);
