// A headless player shell for the window tests: host, main window, screen buffers, frame clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/DisplayMode.h"
#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/InputDialog.h"
#include "platform/MainWindow.h"
#include "platform/ScreenBuffers.h"
#include "platform/ShutDown.h"
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {

// What the test shutdown routine throws instead of ending the process.
struct ShutDownRan {};
// What the test limit handler throws.
struct LimitHit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void ThrowShutDownRan() {
    throw ShutDownRan{};
}

// The start-up order of the player on the headless host, undone in reverse at the end.
class WindowFixture : public testing::Test {
protected:
    void SetUp() override {
        host_.SetBoxSink(nullptr);
        host_.SetLimitHandler([](const std::string& which) { throw LimitHit(which); });
        previousShutDown_ = SetShutDownRoutine(ThrowShutDownRan);
        ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
        ASSERT_NE(RegisterInputDialogClassForTest(), 0);
        g_mainWindow = new CMainWindow(nullptr);
        InitJoystick();
        InitDisplayMode(g_mainWindow->hwnd);
        CreateScreenBuffers();
        SetFrameRate(30);
        g_lastFrameTime = g_fpsMarkTime = g_measuredFPS = 0;
        g_fpsFrameCount = 0;
        g_fullscreen = false;
        std::fill(std::begin(g_keyNow), std::end(g_keyNow), 0);
        std::fill(std::begin(g_keyPrev), std::end(g_keyPrev), 0);
        SetDefaultActionBindings();
    }

    void TearDown() override {
        WindowHandle window = g_mainWindow != nullptr ? g_mainWindow->hwnd : nullptr;
        delete g_mainWindow;  // unlinks the object first, so destroying runs no shutdown
        g_mainWindow = nullptr;
        DestroyWindow(window);
        g_uiFont.reset();
        SetShutDownRoutine(previousShutDown_);
    }

    static int RegisterInputDialogClassForTest() { return RegisterInputDialogClass(nullptr); }

    // Fills the screen surface with one colour.
    static void Paint(uint32_t colour) { g_screen->FillRect(0, 0, 640, 480, colour); }

    HeadlessHost host_;
    ScopedHost scoped_{host_};
    ShutDownRoutine previousShutDown_ = nullptr;
};

}  // namespace kestu
