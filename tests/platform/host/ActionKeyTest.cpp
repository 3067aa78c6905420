// The keys an action can be played on: exactly the codes the SDL host's key table reports, but
// Escape; no mouse button, and nothing the table never reports.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/host/VirtualKeys.h"
#include "platform/host/sdl/SdlKeyTable.h"

namespace {

TEST(ActionKey, EveryCodeOfTheSdlKeyTableButEscapeAndNoOther) {
    std::set<int> reported;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const kestu::SdlKeyCodes codes = kestu::KeyCodesOfScancode(scancode);
        for (int code : {codes.generic, codes.sided}) {
            if (code != 0) reported.insert(code);
        }
    }
    ASSERT_EQ(reported.count(kestu::vk::kEscape), 1u);
    for (int code = -1; code <= kestu::kVirtualKeyCount; ++code) {
        const bool key = code != kestu::vk::kEscape && reported.count(code) != 0;
        EXPECT_EQ(kestu::IsActionKey(code), key) << "code 0x" << std::hex << code;
    }
    for (int button = 0; button <= 8; ++button) {
        const int code = kestu::KeyCodeOfMouseButton(button);
        EXPECT_FALSE(kestu::IsActionKey(code)) << "mouse button " << button;
    }
}

}  // namespace
