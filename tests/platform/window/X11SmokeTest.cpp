// One real window: our own Xvfb server, the main window on it, a picture presented and read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/ShutDown.h"
#include "platform/host/BoxView.h"
#include "platform/host/sdl/SdlHost.h"
#include "tests/platform/host/FontSupport.h"

namespace kestu {
namespace {

// How long the server may take to report its display.
constexpr int kServerStartMs = 20'000;

// An Xvfb server of this test alone: -displayfd lets it pick a free display, so runs side by
// side never collide. Stopped by its pid.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd watch{fds[0], POLLIN, 0};
        while (poll(&watch, 1, kServerStartMs) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

void ThrowOnShutDown() {
    throw std::runtime_error("shutdown");
}

TEST(X11Smoke, AWindowOnXvfbShowsThePresentedPicture) {
    XvfbServer server;
    KESTU_REQUIRE(!server.Display().empty(), "Xvfb (package xvfb)");
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ShutDownRoutine previous = SetShutDownRoutine(ThrowOnShutDown);
    {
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
