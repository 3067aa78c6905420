// Typed text for the player: UTF-8 from the keyboard to CP932, keeping what CP932 can hold.
#pragma once

#include <string>
#include <string_view>

namespace kestu {

// Each character that CP932 lacks (and any invalid UTF-8 byte) is dropped; the rest is kept in
// order. What the input-string dialog receives from the keyboard on both hosts.
std::string TypedTextToCp932(std::string_view utf8);

}  // namespace kestu
