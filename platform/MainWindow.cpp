// The main window and its class: single instance, the screen surface, the system keys.
#include "platform/MainWindow.h"

#include <unistd.h>

#include <string>

#include "platform/DisplayMode.h"
#include "platform/MessageBox.h"
#include "platform/PlatformTexts.h"
#include "platform/ShutDown.h"
#include "platform/host/BoxView.h"
#include "platform/host/Host.h"
#include "platform/host/VirtualKeys.h"

const char* const kMainWindowClass = "KESTU2RUN_MAINWINDOW_CLASS";
const char* const kInputDialogClass = "KESTU2RUN_INPUTDDLG_CLASS";

CMainWindow* g_mainWindow = nullptr;
CBitmap* g_screen = nullptr;
std::shared_ptr<const kestu::HostFont> g_uiFont;

namespace {

constexpr int kScreenWidth = kestu::Host::kScreenWidth;
constexpr int kScreenHeight = kestu::Host::kScreenHeight;

}  // namespace

int RegisterMainWindowClass(void* instance) {
    // One player per user and desktop (the host scopes the name to its desktop); the lock dies
    // with the process.
    std::string lockName = std::string(kMainWindowClass) + "." + std::to_string(getuid());
    if (!kestu::GetHost().AcquireInstanceLock(lockName)) {
        MessageBoxF("%s", kDoubleLaunchMessage);
        return 0;
    }
    g_uiFont = kestu::GetHost().CreateFont(kestu::UiFontRequest());
    return RegisterWindowClass(kMainWindowClass, CWindow::SharedWindowProc);
}

CMainWindow::CMainWindow(void* instance) {
    CreateWindowEx(0, kMainWindowClass, kRuntimeCaption, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                   0, 0, kScreenWidth, kScreenHeight, nullptr, 0, this);
    backBuffer.Create(kScreenWidth, kScreenHeight);
    backBuffer.colorKey = kNoColorKey;
    g_screen = &backBuffer;
    // Showing the window: the host opens it, centred, with the title given at creation.
    ShowWindow(hwnd, true);
    SetHostWindow(hwnd);
    ::SetFocus(hwnd);
    shown_ = kestu::GetHost().OpenWindow(kRuntimeCaption);
}

CMainWindow::~CMainWindow() {
    if (g_screen == &backBuffer) g_screen = nullptr;
    backBuffer.Free();
    // The window record stays (it is not destroyed), but nothing can be shown any more.
    if (shown_) kestu::GetHost().CloseWindow();
}

void CMainWindow::Present() {
    if (backBuffer.pixels != nullptr) kestu::GetHost().PresentFrame(backBuffer.pixels);
}

LRESULT CMainWindow::WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (window != hwnd) return 0;
    switch (message) {
        case WM_DESTROY:
            ShutDownApplication();
        case WM_PAINT:
            Present();
            return 0;
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(kestu::vk::kEscape)) throw CShutDownHandler();
            return 0;
        case WM_CHAR:
            return 0;
        case WM_SYSKEYUP:
            if (wParam == static_cast<WPARAM>(kestu::vk::kReturn)) SetFullscreen(!IsFullscreen());
            return 0;
        case WM_SYSCHAR:
            // No system menu on this platform, so Alt+Space does nothing either.
            return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
