// Names of the virtual-key codes, for test schedules, and the codes a keyboard key reports.
#include "platform/host/VirtualKeys.h"

#include <cstdlib>
#include <string>

namespace kestu {

namespace {

struct NamedKey {
    const char* name;
    int code;
};

// The named codes besides letters, digits, F1-F24 and NUMPAD0-9, which follow a pattern.
constexpr NamedKey kNamedKeys[] = {
    {"LBUTTON", 0x01},    {"RBUTTON", 0x02},  {"CANCEL", 0x03},    {"MBUTTON", 0x04},
    {"XBUTTON1", 0x05},   {"XBUTTON2", 0x06}, {"BACK", 0x08},      {"TAB", 0x09},
    {"CLEAR", 0x0C},      {"RETURN", 0x0D},   {"SHIFT", 0x10},     {"CONTROL", 0x11},
    {"MENU", 0x12},       {"PAUSE", 0x13},    {"CAPITAL", 0x14},   {"KANA", 0x15},
    {"KANJI", 0x19},      {"ESCAPE", 0x1B},   {"CONVERT", 0x1C},   {"NONCONVERT", 0x1D},
    {"SPACE", 0x20},      {"PRIOR", 0x21},    {"NEXT", 0x22},      {"END", 0x23},
    {"HOME", 0x24},       {"LEFT", 0x25},     {"UP", 0x26},        {"RIGHT", 0x27},
    {"DOWN", 0x28},       {"SELECT", 0x29},   {"PRINT", 0x2A},     {"SNAPSHOT", 0x2C},
    {"INSERT", 0x2D},     {"DELETE", 0x2E},   {"HELP", 0x2F},      {"LWIN", 0x5B},
    {"RWIN", 0x5C},       {"APPS", 0x5D},     {"MULTIPLY", 0x6A},  {"ADD", 0x6B},
    {"SEPARATOR", 0x6C},  {"SUBTRACT", 0x6D}, {"DECIMAL", 0x6E},   {"DIVIDE", 0x6F},
    {"NUMLOCK", 0x90},    {"SCROLL", 0x91},   {"LSHIFT", 0xA0},    {"RSHIFT", 0xA1},
    {"LCONTROL", 0xA2},   {"RCONTROL", 0xA3}, {"LMENU", 0xA4},     {"RMENU", 0xA5},
    {"OEM_1", 0xBA},      {"OEM_PLUS", 0xBB}, {"OEM_COMMA", 0xBC}, {"OEM_MINUS", 0xBD},
    {"OEM_PERIOD", 0xBE}, {"OEM_2", 0xBF},    {"OEM_3", 0xC0},     {"OEM_4", 0xDB},
    {"OEM_5", 0xDC},      {"OEM_6", 0xDD},    {"OEM_7", 0xDE},     {"OEM_102", 0xE2},
};

struct CodeRange {
    int first;
    int last;
};

// Every code a key of the host's key table reports, but Escape.
constexpr CodeRange kActionKeyCodes[] = {
    {0x08, 0x09},  // Backspace, Tab
    {0x0D, 0x0D},  // Return
    {0x10, 0x14},  // Shift, Ctrl, Alt, Pause, Caps Lock
    {0x1C, 0x1D},  // the JIS conversion and non-conversion keys
    {0x20, 0x28},  // Space, Page Up, Page Down, End, Home, the arrows
    {0x2C, 0x2E},  // Print Screen, Insert, Delete
    {'0', '9'},    // the digits
    {'A', 'Z'},    // the letters
    {0x60, 0x6F},  // the keypad
    {0x70, 0x87},  // F1-F24
    {0x90, 0x91},  // Num Lock, Scroll Lock
    {0xA0, 0xA5},  // the sided Shift, Ctrl and Alt
    {0xBA, 0xC0},  // US punctuation: ; = , - . / `
    {0xDB, 0xDE},  // US punctuation: [ \ ] '
    {0xE2, 0xE2},  // the JIS "ろ" key
};

// The number after a prefix ("F12" -> 12), -1 when the rest is not a plain decimal number.
int NumberAfter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 2) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int VirtualKeyFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    if (name.size() > 2 && (name.substr(0, 2) == "0x" || name.substr(0, 2) == "0X")) {
        std::string hex(name.substr(2));
        if (hex.size() > 2) return -1;
        char* end = nullptr;
        long code = std::strtol(hex.c_str(), &end, 16);
        return *end == '\0' ? static_cast<int>(code) : -1;
    }
    int f = NumberAfter(name, "F");
    if (f >= 1 && f <= 24) return 0x70 + f - 1;
    int pad = NumberAfter(name, "NUMPAD");
    if (pad >= 0 && pad <= 9 && name.size() == 7) return 0x60 + pad;
    for (const NamedKey& key : kNamedKeys) {
        if (name == key.name) return key.code;
    }
    return -1;
}

bool IsActionKey(int code) {
    for (const CodeRange& range : kActionKeyCodes) {
        if (code >= range.first && code <= range.last) return true;
    }
    return false;
}

}  // namespace kestu
