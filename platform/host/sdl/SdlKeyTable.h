// The fixed map from SDL scancodes and mouse buttons to virtual-key codes (the settings file
// stores those codes, so this table is a file format).
#pragma once

namespace kestu {

struct SdlKeyCodes {
    int generic = 0;  // the code a key reports; 0: the key has none
    int sided = 0;    // a modifier's left or right code besides it (0xA0-0xA5); else 0
};

SdlKeyCodes KeyCodesOfScancode(int scancode);
// 1 left, 2 right, 4 middle, 5 and 6 the side buttons; 0 for others.
int KeyCodeOfMouseButton(int button);

}  // namespace kestu
