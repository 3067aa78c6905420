// The virtual-key codes the settings file stores, their names as test schedules write them, and
// which of them a keyboard key reports.
#pragma once

#include <string_view>

namespace kestu {

// The codes the player's own code names; the full set is the name table of VirtualKeys.cpp.
namespace vk {
constexpr int kLeftButton = 0x01;
constexpr int kRightButton = 0x02;
constexpr int kMiddleButton = 0x04;
constexpr int kBack = 0x08;
constexpr int kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12;  // Alt
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPrior = 0x21;
constexpr int kNext = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kDelete = 0x2E;
constexpr int kF1 = 0x70;
constexpr int kLeftShift = 0xA0;
constexpr int kRightShift = 0xA1;
constexpr int kLeftControl = 0xA2;
constexpr int kRightControl = 0xA3;
constexpr int kLeftMenu = 0xA4;
constexpr int kRightMenu = 0xA5;
}  // namespace vk

constexpr int kVirtualKeyCount = 256;

// The code of a name without "VK_" ("Z", "RETURN", "CONTROL", "F1", "NUMPAD0", "OEM_1", ...),
// or of "0xNN"; -1 for an unknown name or a code outside 0-255.
int VirtualKeyFromName(std::string_view name);

// Whether a keyboard key reports `code` and an action can be played on it: 0 is no key, the
// mouse buttons are not keys, Escape ends the player the moment it is pressed, and codes no
// key of the host's table reports can never be pressed.
bool IsActionKey(int code);

}  // namespace kestu
