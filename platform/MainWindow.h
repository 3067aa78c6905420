// The main window: the 640x480 screen surface shown through the host, Escape, Alt+Enter, close.
#pragma once

#include <memory>

#include "platform/Bitmap.h"
#include "platform/Window.h"

namespace kestu {
class HostFont;
}

class CMainWindow final : public CWindow {
public:
    int32_t frameWidth = 0;  // the host's window manager draws the frame: nothing of ours
    int32_t frameHeight = 0;
    CBitmap backBuffer;

    explicit CMainWindow(void* instance);
    ~CMainWindow();

    LRESULT WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void Present();
    // False when the host could not open a window (no display; its message went to stderr).
    bool IsShown() const { return shown_; }

private:
    bool shown_ = false;
};

// Refuses a second player ("二重起動は禁止です。", answer 0), makes g_uiFont, registers the class.
int RegisterMainWindowClass(void* instance);

extern CMainWindow* g_mainWindow;
extern CBitmap* g_screen;
extern std::shared_ptr<const kestu::HostFont> g_uiFont;

// The class names; the instance lock is the main class name plus the user id.
extern const char* const kMainWindowClass;
extern const char* const kInputDialogClass;
