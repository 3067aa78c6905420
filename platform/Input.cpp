// Input polling: the host's key sample, the first joystick's axes and buttons, the actions.
#include "platform/Input.h"

#include <algorithm>
#include <cstring>

#include "platform/host/Host.h"

uint8_t g_keyNow[KEY_CODE_COUNT];
uint8_t g_keyPrev[KEY_CODE_COUNT];
uint8_t g_joyNow[JOY_FLAG_COUNT];
uint8_t g_joyPrev[JOY_FLAG_COUNT];
int32_t g_joyAxes[JOY_AXIS_COUNT] = {JOY_AXIS_CENTRE, JOY_AXIS_CENTRE, JOY_AXIS_CENTRE,
                                     JOY_AXIS_CENTRE, JOY_AXIS_CENTRE, JOY_AXIS_CENTRE};
int32_t g_joystickCount = 0;
JoyAxisCaps g_joyCaps[JOY_AXIS_COUNT];
uint32_t g_joyHigh[JOY_AXIS_COUNT];
uint32_t g_joyLow[JOY_AXIS_COUNT];

namespace {

// Each axis of a pad ranges 0 to 65535: the device's signed value + 32768.
constexpr uint32_t kAxisRange = 65535;

struct DefaultBindings {
    DefaultBindings() { SetDefaultActionBindings(); }
};

int StatusOf(const uint8_t* now, const uint8_t* prev, int index) {
    return now[index] * 2 + prev[index];
}

// A stick rests in the middle and reads as it is. An axis that rests beyond a threshold (a
// trigger rests at one end) would hold that threshold's flag while nobody touches the pad: it
// reads as centred at rest, and a full pull reaches the end it moves towards, so one pull sets
// one flag, once.
uint32_t AgainstRest(const JoyAxisCaps& caps, uint32_t low, uint32_t high, uint32_t pos) {
    constexpr uint64_t kCentre = JOY_AXIS_CENTRE;
    if (caps.rest < low) {
        if (pos <= caps.rest) return JOY_AXIS_CENTRE;
        return static_cast<uint32_t>(kCentre + (pos - caps.rest) * (caps.maximum - kCentre) /
                                                   (caps.maximum - caps.rest));
    }
    if (caps.rest > high) {
        if (pos >= caps.rest) return JOY_AXIS_CENTRE;
        return static_cast<uint32_t>(kCentre - (caps.rest - pos) * (kCentre - caps.minimum) /
                                                   (caps.rest - caps.minimum));
    }
    return pos;
}

// A reading that failed, or a pad that is gone, gives centred axes and nothing pressed.
void ClearJoystickReading() {
    std::fill(std::begin(g_joyAxes), std::end(g_joyAxes), JOY_AXIS_CENTRE);
    std::memset(g_joyNow, 0, sizeof g_joyNow);
}

}  // namespace

int32_t g_actionKeys[ACTION_COUNT];
int32_t g_actionButtons[ACTION_COUNT];
static DefaultBindings g_defaultBindings;

void SetDefaultActionBindings() {
    std::copy(std::begin(kDefaultActionKeys), std::end(kDefaultActionKeys), g_actionKeys);
    std::fill(std::begin(g_actionButtons), std::end(g_actionButtons), -1);
}

void InitJoystick() {
    std::fill(std::begin(g_joyAxes), std::end(g_joyAxes), JOY_AXIS_CENTRE);
    std::memset(g_joyNow, 0, sizeof g_joyNow);
    std::memset(g_joyPrev, 0, sizeof g_joyPrev);
    g_joystickCount = 0;
    kestu::Host::JoystickInfo info;
    if (!kestu::GetHost().OpenJoystick(info)) return;
    if (info.buttonCount <= 0) return;  // a pad without buttons is not read
    g_joystickCount = 1;
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) {
        // An axis the pad lacks gets an empty range: it reads centred and sets no flag.
        g_joyCaps[a].minimum = 0;
        g_joyCaps[a].maximum = a < info.axisCount ? kAxisRange : 0;
        uint32_t range = g_joyCaps[a].maximum - g_joyCaps[a].minimum;
        g_joyHigh[a] = static_cast<uint32_t>(range * 0.75 + g_joyCaps[a].minimum);
        g_joyLow[a] = static_cast<uint32_t>(range * 0.25 + g_joyCaps[a].minimum);
        g_joyCaps[a].rest = static_cast<uint32_t>(std::clamp<int32_t>(info.rest[a], 0, kAxisRange));
    }
}

void PollInput() {
    std::memcpy(g_keyPrev, g_keyNow, sizeof g_keyNow);
    kestu::GetHost().SampleKeys(g_keyNow);
    if (g_joystickCount == 0) return;

    std::memcpy(g_joyPrev, g_joyNow, sizeof g_joyNow);
    kestu::Host::JoystickReading reading;
    if (!kestu::GetHost().ReadJoystick(reading)) {
        ClearJoystickReading();
        return;
    }
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) {
        uint32_t lo = g_joyCaps[a].minimum;
        uint32_t hi = g_joyCaps[a].maximum;
        if (hi <= lo) {
            // No such axis (an empty range would divide by zero): centred, no flag.
            g_joyAxes[a] = JOY_AXIS_CENTRE;
            g_joyNow[2 * a] = g_joyNow[2 * a + 1] = 0;
            continue;
        }
        uint32_t pos =
            AgainstRest(g_joyCaps[a], g_joyLow[a], g_joyHigh[a],
                        static_cast<uint32_t>(std::clamp<int32_t>(reading.axes[a], 0, kAxisRange)));
        g_joyAxes[a] = static_cast<int32_t>(static_cast<double>(pos - lo) * 65535.0 / (hi - lo));
        g_joyNow[2 * a] = pos > g_joyHigh[a] ? 1 : 0;
        g_joyNow[2 * a + 1] = pos < g_joyLow[a] ? 1 : 0;
    }
    for (int i = 0; i < 32; ++i) {
        g_joyNow[JOY_BUTTON_FLAG + i] = (reading.buttons >> i) & 1;
    }
}

int GetKeyStatus(int key) {
    if (key < 0 || key >= KEY_CODE_COUNT) return KEY_UP;
    return StatusOf(g_keyNow, g_keyPrev, key);
}

int GetJoyStatus(int flag) {
    if (flag < 0 || flag >= JOY_FLAG_COUNT) return KEY_UP;
    return StatusOf(g_joyNow, g_joyPrev, flag);
}

int GetJoyAxisValue(int axis) {
    if (axis < 0 || axis >= JOY_AXIS_COUNT) return 0;
    return g_joyAxes[axis];
}

int GetActionStatus(int action) {
    if (action < 0 || action >= ACTION_COUNT) return KEY_UP;
    return GetJoyStatus(g_actionButtons[action]) | GetKeyStatus(g_actionKeys[action]);
}

bool CheckActionRepeat(bool isAction, int code, int* counter) {
    int status = isAction ? GetActionStatus(code) : GetKeyStatus(code);
    if (status == KEY_PRESSED) return true;
    if (status == KEY_HELD) {
        if (*counter >= KEY_REPEAT_FRAMES) return true;
        ++*counter;
        return false;
    }
    *counter = 0;
    return false;
}
