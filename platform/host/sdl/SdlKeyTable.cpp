// Scancodes to virtual-key codes: letters, digits, F-keys, editing keys, keypad, modifiers,
// US punctuation and the JIS keys; mouse buttons.
#include "platform/host/sdl/SdlKeyTable.h"

#include <SDL.h>

namespace kestu {

namespace {

// Turns SDL scancodes and mouse buttons into virtual-key codes for both the key-state watch and
// PollEvent, so a key has the same code in each. Letters, digits and F-keys are computed from
// their place in SDL's runs of consecutive scancodes; other keys are looked up in the table below.
// Whatever matches nothing yields 0, which callers treat as no key. Scancodes name a key's
// position, so the user's keyboard layout does not change the result.
struct Entry {
    SDL_Scancode scancode;
    int generic;
    int sided;
};

// Each scancode stands here once, but several may share a generic code: Return and keypad Enter
// both give 0x0D and cannot be told apart later. WatchEvents finds a modifier's other side by
// flipping the lowest bit of the sided code, so each left and right pair must stay an even code
// and the odd one after it.
constexpr Entry kTable[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08, 0},
    {SDL_SCANCODE_TAB, 0x09, 0},
    {SDL_SCANCODE_RETURN, 0x0D, 0},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0},
    {SDL_SCANCODE_SPACE, 0x20, 0},
    {SDL_SCANCODE_PAGEUP, 0x21, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0},
    {SDL_SCANCODE_END, 0x23, 0},
    {SDL_SCANCODE_HOME, 0x24, 0},
    {SDL_SCANCODE_LEFT, 0x25, 0},
    {SDL_SCANCODE_UP, 0x26, 0},
    {SDL_SCANCODE_RIGHT, 0x27, 0},
    {SDL_SCANCODE_DOWN, 0x28, 0},
    {SDL_SCANCODE_INSERT, 0x2D, 0},
    {SDL_SCANCODE_DELETE, 0x2E, 0},
    {SDL_SCANCODE_PAUSE, 0x13, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0},
    // Keypad 0x60-0x6F.
    {SDL_SCANCODE_KP_0, 0x60, 0},
    {SDL_SCANCODE_KP_1, 0x61, 0},
    {SDL_SCANCODE_KP_2, 0x62, 0},
    {SDL_SCANCODE_KP_3, 0x63, 0},
    {SDL_SCANCODE_KP_4, 0x64, 0},
    {SDL_SCANCODE_KP_5, 0x65, 0},
    {SDL_SCANCODE_KP_6, 0x66, 0},
    {SDL_SCANCODE_KP_7, 0x67, 0},
    {SDL_SCANCODE_KP_8, 0x68, 0},
    {SDL_SCANCODE_KP_9, 0x69, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0},
    {SDL_SCANCODE_KP_COMMA, 0x6C, 0},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0},
    // Modifiers: the generic code and the sided one.
    {SDL_SCANCODE_LSHIFT, 0x10, 0xA0},
    {SDL_SCANCODE_RSHIFT, 0x10, 0xA1},
    {SDL_SCANCODE_LCTRL, 0x11, 0xA2},
    {SDL_SCANCODE_RCTRL, 0x11, 0xA3},
    {SDL_SCANCODE_LALT, 0x12, 0xA4},
    {SDL_SCANCODE_RALT, 0x12, 0xA5},
    // US punctuation.
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0},
    {SDL_SCANCODE_EQUALS, 0xBB, 0},
    {SDL_SCANCODE_COMMA, 0xBC, 0},
    {SDL_SCANCODE_MINUS, 0xBD, 0},
    {SDL_SCANCODE_PERIOD, 0xBE, 0},
    {SDL_SCANCODE_SLASH, 0xBF, 0},
    {SDL_SCANCODE_GRAVE, 0xC0, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0},
    // JIS: the "ろ" key, conversion and non-conversion.
    {SDL_SCANCODE_INTERNATIONAL1, 0xE2, 0},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C, 0},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D, 0},
};

}  // namespace

SdlKeyCodes KeyCodesOfScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // The code is the capital's ASCII value: C lies 2 after A and gives 0x43.
        return {'A' + (scancode - SDL_SCANCODE_A), 0};
    }
    // SDL numbers the digits 1 to 9, then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return {'1' + (scancode - SDL_SCANCODE_1), 0};
    }
    // The formula above would turn 0, the tenth in SDL's run, into '1' + 9, which is a colon.
    if (scancode == SDL_SCANCODE_0) return {'0', 0};
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        // F1 gives 0x70, F12 gives 0x7B.
        return {0x70 + (scancode - SDL_SCANCODE_F1), 0};
    }
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        // SDL keeps F13 to F24 in a second run away from F12, while the virtual-key codes carry
        // straight on: 0x7C to 0x87.
        return {0x7C + (scancode - SDL_SCANCODE_F13), 0};
    }
    for (const Entry& entry : kTable) {
        if (entry.scancode == scancode) return {entry.generic, entry.sided};
    }
    return {};
}

// The codes skip 0x03, which is the cancel key among virtual keys and no button.
int KeyCodeOfMouseButton(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0x01;
        case SDL_BUTTON_RIGHT:
            return 0x02;
        case SDL_BUTTON_MIDDLE:
            return 0x04;
        case SDL_BUTTON_X1:
            return 0x05;
        case SDL_BUTTON_X2:
            return 0x06;
        default:
            return 0;
    }
}

}  // namespace kestu
