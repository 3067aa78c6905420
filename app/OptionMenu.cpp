// The option menu: the settings windows and the assignment of keys and pad flags to the
// actions. Changes live in memory; SaveConfig writes them at shutdown.
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "app/AppTexts.h"
#include "app/Config.h"
#include "app/SystemMenus.h"
#include "platform/DisplayMode.h"
#include "platform/Format.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "scenario/Accessors.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

int32_t g_optionMenuCursor = 0;

const char* const kActionNames[ACTION_COUNT] = {
    kAction0,  kAction1,  kAction2,  kAction3,  kAction4,  kAction5,  kAction6,  kAction7,
    kAction8,  kAction9,  kAction10, kAction11, kAction12, kAction13, kAction14, kAction15,
    kAction16, kAction17, kAction18, kAction19, kAction20, kAction21, kAction22, kAction23,
    kAction24, kAction25, kAction26, kAction27, kAction28, kAction29, kAction30, kAction31,
    kAction32, kAction33, kAction34, kAction35,
};

const char* const kDefaultKeyNames[ACTION_COUNT] = {
    kKeyLeft, kKeyUp,   kKeyRight,  kKeyDown, kKeyUp, kKeyDown, "Z",  "X",  "A",  "S",  "D",  "C",
    "Ctrl",   "PageUp", "PageDown", "Ctrl",   "F1",   "F2",     "F3", "F4", "F5", "F6", "F7", "F8",
    "F9",     "F10",    "1",        "2",      "3",    "4",      "5",  "6",  "7",  "8",  "9",  "0",
};

namespace {

constexpr int kActionDecide = 6;
// Virtual keys the assignment reads apart: the mouse buttons, and the pad entry's own keys.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;
constexpr int kBackspace = 0x08;
constexpr int kSpace = 0x20;
constexpr int kDelete = 0x2E;

// The menu's entries, in their order; the last is the cancel entry.
enum OptionEntry {
    kMoveEntry = 0,
    kSpeedEntry,
    kFpsEntry,
    kScreenEntry,
    kBloodEntry,
    kKeyboardEntry,
    kPadEntry,
    kCancelEntry,
};

bool Released(int status) {
    return status == KEY_RELEASED;
}

// Lines then one option per choice and the cancel option; the chosen index, or -1 for the
// cancel option and the cancel action, which keep the value.
int ChooseInWindow(int x, int y, int w, int h, const char* text,
                   std::initializer_list<const char*> choices, int initial) {
    CMessageWindow window;
    window.Init(x, y, w, h, 1);
    window.Draw();
    const uint32_t colour = GetTextColor();
    window.PushString(text, colour, 0);
    for (const char* choice : choices) {
        window.PushOption(0);
        window.PushString(choice, colour, 0);
    }
    window.PushOption(0);
    window.PushString(GetTermCancel(), colour, 0);
    const int cancel = static_cast<int>(choices.size());
    const int chosen = window.Select(initial, cancel, nullptr, 0);
    window.Hide();
    return chosen >= 0 && chosen < cancel ? chosen : -1;
}

void ChooseScrollMargin(int x, int y) {
    const int chosen = ChooseInWindow(
        x, y, 15, 10, kMoveText,
        {kMoveNarrow, kMoveStep, kMoveStep, kMoveStep, kMoveStep, kMoveWide}, g_scrollMargin);
    if (chosen >= 0) g_scrollMargin = chosen;
}

void ChooseGameSpeed(int x, int y) {
    const int chosen = ChooseInWindow(x, y, 10, 5, kOptionSpeed,
                                      {kSpeedSlow, kSpeedNormal, kSpeedFast}, g_gameSpeed);
    if (chosen < 0) return;
    g_gameSpeed = chosen;
    ResetFPS();
}

void ChooseFpsDisplay(int x, int y) {
    const int chosen =
        ChooseInWindow(x, y, 10, 5, kOptionFps, {kChoiceOn, kChoiceOff}, g_showFPS != 0 ? 0 : 1);
    if (chosen >= 0) g_showFPS = chosen == 0 ? 1 : 0;
}

void ChooseScreenMode(int x, int y) {
    const int chosen = ChooseInWindow(x, y, 10, 5, kScreenHeader, {kScreenWindow, kScreenFull},
                                      IsFullscreen() ? 1 : 0);
    if (chosen >= 0) SetFullscreen(chosen == 1);
}

void ChooseBloodDisplay(int x, int y) {
    const int chosen =
        ChooseInWindow(x, y, 15, 5, kBloodText, {kChoiceOn, kChoiceOff}, g_showBlood != 0 ? 0 : 1);
    if (chosen >= 0) g_showBlood = chosen == 0 ? 1 : 0;
}

// What a frame of an assignment saw: nothing yet, a step back, leaving without storing, or a
// value for the action.
enum class Heard { Nothing, Back, Leave, Value };

// Shows one page of an assignment, then runs frames until the reader hears something.
template <class Reader>
Heard RunAssignmentPage(CMessageWindow& window, Reader&& read, int32_t& value) {
    window.Show();
    for (;;) {
        PeekAllMessage();
        const Heard heard = read(value);
        if (heard != Heard::Nothing) return heard;
        SyncFrame();
        FlipScreen();
    }
}

// Runs the pages of the 36 actions into a scratch table: a step back before the first one
// leaves, as the leave answer does, with nothing stored. True when every action has a value.
template <class Page, class Reader>
bool AssignAll(CMessageWindow& window, int32_t (&table)[ACTION_COUNT], Page&& page, Reader&& read) {
    int32_t scratch[ACTION_COUNT];
    for (int action = 0; action < ACTION_COUNT;) {
        window.Clear();
        page(action);
        switch (RunAssignmentPage(window, read, scratch[action])) {
            case Heard::Back:
                if (--action < 0) return false;
                break;
            case Heard::Leave:
                return false;
            default:
                ++action;
                break;
        }
    }
    std::copy(std::begin(scratch), std::end(scratch), table);
    return true;
}

// Opens an assignment window once the decide action that chose the entry is up.
void OpenAssignmentWindow(CMessageWindow& window, int x, int y) {
    window.Init(x, y, 20, 10, 1);
    window.Draw();
    while ((GetActionStatus(kActionDecide) & KEY_PRESSED) != 0) {
        PeekAllMessage();
        SyncFrame();
    }
}

void FinishAssignment(CMessageWindow& window, bool done, const char* doneText) {
    if (done) {
        window.Clear();
        window.PushString(doneText, GetTextColor(), 0);
        window.Message(true);
    }
    window.Hide();
}

void AssignKeys(int x, int y) {
    CMessageWindow window;
    OpenAssignmentWindow(window, x, y);
    const uint32_t colour = GetTextColor();
    auto page = [&](int action) {
        window.PushString(FormatString(kKeyboardTitle, action + 1, ACTION_COUNT), colour, 0);
        window.PushString(FormatString(kKeyboardPrompt, kActionNames[action]), colour, 0);
        window.PushString(FormatString(kKeyboardDefault, kDefaultKeyNames[action]), colour, 0);
        window.PushString(kKeyboardHint, colour, 0);
    };
    // Keys count when they are let go, so a key held when the page opens is not taken.
    auto read = [](int32_t& value) {
        if (Released(GetKeyStatus(kLeftButton))) {
            PlayCancelSound();
            return Heard::Back;
        }
        if (Released(GetKeyStatus(kRightButton))) {
            PlayCancelSound();
            return Heard::Leave;
        }
        for (int code = 0; code < KEY_CODE_COUNT; ++code) {
            if (code == kLeftButton || code == kRightButton || code == kMiddleButton) continue;
            if (!Released(GetKeyStatus(code))) continue;
            PlayDecideSound();
            value = code;
            return Heard::Value;
        }
        return Heard::Nothing;
    };
    int32_t keys[ACTION_COUNT]{};
    const bool done = AssignAll(window, keys, page, read);
    // Without its menu keys the player could never come back here to mend the table.
    const bool usable = done && MenuKeysUsable(keys);
    if (usable) std::copy(std::begin(keys), std::end(keys), g_actionKeys);
    FinishAssignment(window, done, usable ? kKeyboardDone : kKeyboardMenuKeysNeeded);
}

void AssignPadFlags(int x, int y) {
    CMessageWindow window;
    OpenAssignmentWindow(window, x, y);
    const uint32_t colour = GetTextColor();
    auto page = [&](int action) {
        window.PushString(FormatString(kPadTitle, action + 1, ACTION_COUNT), colour, 0);
        window.PushString(FormatString(kPadPrompt, kActionNames[action]), colour, 0);
        window.PushString(kPadHint, colour, 0);
    };
    auto read = [](int32_t& value) {
        if (Released(GetKeyStatus(kBackspace))) return Heard::Back;
        if (Released(GetKeyStatus(kDelete))) return Heard::Leave;
        if (Released(GetKeyStatus(kSpace))) {
            PlayDecideSound();
            value = -1;
            return Heard::Value;
        }
        for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) {
            if (!Released(GetJoyStatus(flag))) continue;
            PlayDecideSound();
            value = flag;
            return Heard::Value;
        }
        return Heard::Nothing;
    };
    FinishAssignment(window, AssignAll(window, g_actionButtons, page, read), kPadDone);
}

}  // namespace

void RunOptionMenu(int x, int y) {
    CMessageWindow menu;
    menu.Init(x, y, 10, 10, 1);
    menu.wrap = 0;
    menu.Draw();
    const uint32_t colour = GetTextColor();
    for (;;) {
        menu.Clear();
        menu.PushString(GetTermOption(), colour, 0);
        for (const char* entry : {kOptionMove, kOptionSpeed, kOptionFps, kOptionScreen,
                                  kOptionBlood, kOptionKeyboard, kOptionPad, GetTermCancel()}) {
            menu.PushOption(0);
            menu.PushString(entry, colour, 0);
        }
        const int chosen = menu.Select(g_optionMenuCursor, kCancelEntry, nullptr, 0);
        if (chosen == kCancelEntry || chosen < 0) {
            menu.Hide();
            return;
        }
        g_optionMenuCursor = chosen;
        const int sx = OffsetCell(x, 1);
        const int sy = OffsetCell(y, 1);
        switch (chosen) {
            case kMoveEntry:
                ChooseScrollMargin(sx, sy);
                break;
            case kSpeedEntry:
                ChooseGameSpeed(sx, sy);
                break;
            case kFpsEntry:
                ChooseFpsDisplay(sx, sy);
                break;
            case kScreenEntry:
                ChooseScreenMode(sx, sy);
                break;
            case kBloodEntry:
                ChooseBloodDisplay(sx, sy);
                break;
            case kKeyboardEntry:
                AssignKeys(sx, sy);
                break;
            case kPadEntry:
                AssignPadFlags(sx, sy);
                break;
            default:
                break;
        }
    }
}
