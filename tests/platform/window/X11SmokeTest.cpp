// One real window: our own Xvfb server, the main window on it, a picture presented and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/ShutDown.h"
#include "platform/host/BoxView.h"
#include "platform/host/sdl/SdlHost.h"
#include "tests/platform/host/FontSupport.h"
#include "tests/platform/window/XvfbServer.h"

namespace kestu {
namespace {

// Presents one picture through the SDL host on a private X server and compares the pixels read
// back with the screen surface. Without the fixture, the test registers the class, makes the font
// and creates the window itself, and then undoes this in reverse. A shutdown throws, so it cannot
// end the test process.
void ThrowOnShutDown() {
    throw std::runtime_error("shutdown");
}

TEST(X11Smoke, AWindowOnXvfbShowsThePresentedPicture) {
    XvfbServer server;
    KESTU_REQUIRE(!server.Display().empty(), "Xvfb (package xvfb)");
    // SDL reads both variables when its video part starts, so they must be set before the host
    // exists.
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ShutDownRoutine previous = SetShutDownRoutine(ThrowOnShutDown);
    {
        // The inner block ends the host before the server, which is destroyed last.
        SdlHost host;
        ScopedHost scoped(host);
        RegisterWindowClass(kMainWindowClass, CWindow::SharedWindowProc);
        g_uiFont = host.CreateFont(UiFontRequest());
        auto* window = new CMainWindow(nullptr);
        g_mainWindow = window;
        ASSERT_TRUE(window->IsShown());
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                g_screen->pixels[y * 640 + x] =
                    ((x / 40) * 0x101010 ^ (y / 30) * 0x0F0F00) & 0xFFFFFF;
            }
        }
        PeekAllMessage();
        FlipScreen();
        std::vector<uint32_t> shown;
        ASSERT_TRUE(host.ReadBackFrame(shown));
        EXPECT_EQ(std::memcmp(shown.data(), g_screen->pixels, shown.size() * 4), 0);
        WindowHandle handle = window->hwnd;
        delete window;
        g_mainWindow = nullptr;
        DestroyWindow(handle);
        g_uiFont.reset();
    }
    SetShutDownRoutine(previous);
    unsetenv("DISPLAY");
}

}  // namespace
}  // namespace kestu
