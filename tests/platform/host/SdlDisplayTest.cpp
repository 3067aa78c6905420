// The SDL host without a display: the video drivers that show nothing open a window only when
// they are asked for, through the environment or through SDL's hint.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/sdl/SdlHost.h"

namespace kestu {
namespace {

struct DriverCase {
    const char* variable;  // SDL_VIDEODRIVER; null: unset
    const char* hint;      // SDL_HINT_VIDEODRIVER; null: none
    bool opens;
};

TEST(SdlDisplay, AnInvisibleDriverOpensTheWindowOnlyWhenAskedFor) {
    const DriverCase cases[] = {
        {nullptr, nullptr, false},         // SDL falls back to offscreen by itself
        {"", nullptr, false},              // an empty list asks for nothing
        {"offscreen", nullptr, true},      //
        {"x11,Offscreen", nullptr, true},  // one of a list, in any letter case
        {nullptr, "offscreen", true},      // the hint asks as the variable does
        {nullptr, "dummy", true},          //
    };
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const DriverCase& c : cases) {
        std::string label = std::string("variable ") + (c.variable ? c.variable : "(unset)") +
                            ", hint " + (c.hint ? c.hint : "(none)");
        if (c.variable != nullptr) {
            setenv("SDL_VIDEODRIVER", c.variable, 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        if (c.hint != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, c.hint);
        {
            SdlHost host;
            ScopedHost scoped(host);
            testing::internal::CaptureStderr();
            bool opened = host.OpenWindow("t");
            std::string message = testing::internal::GetCapturedStderr();
            EXPECT_EQ(opened, c.opens) << label << ": " << message;
            if (!c.opens && !opened) {
                EXPECT_NE(message.find("kestu2: no display to open a window on"), std::string::npos)
                    << label << ": " << message;
                // A box has no window to wait in: its text goes to stderr, the answer is the
                // one an unanswered box gives.
                testing::internal::CaptureStderr();
                EXPECT_EQ(host.ShowBox("c", "the box text", BoxButtons::YesNo), BoxAnswer::No)
                    << label;
                message = testing::internal::GetCapturedStderr();
                EXPECT_NE(message.find("c: the box text"), std::string::npos) << label << message;
            }
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_Quit();
    }
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace kestu
