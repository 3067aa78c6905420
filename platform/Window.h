// CWindow ties a window record to an object; CEditWindow adds text access for an edit line.
#pragma once

#include <cstdint>

#include "platform/NativeWindow.h"

namespace kestu {
class HostFont;
}

class CWindow {
public:
    WindowHandle hwnd = nullptr;
    WindowProcedure oldWindowProc = nullptr;  // what Attach replaced; null when nothing was
    // The player's windows are never dialog templates, so the procedure slot is always the
    // window procedure; kept so the linking reads as it always has.
    int32_t isDialog = 0;
    CWindow* messageTarget = nullptr;  // receives this window's messages; null: the object
    CWindow* parent = nullptr;
    CWindow* nextSibling = nullptr;
    CWindow* firstChild = nullptr;
    CWindow* focusPrev = nullptr;
    CWindow* focusNext = nullptr;

    CWindow() = default;
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    virtual LRESULT WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

    bool Attach(WindowHandle window);
    bool Detach();
    static LRESULT SharedWindowProc(WindowHandle window, uint32_t message, WPARAM wParam,
                                    LPARAM lParam);
    LRESULT CallOldWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam);
    void SetMessageTarget(CWindow* target) { messageTarget = target; }
    WindowHandle CreateChild(uint32_t exStyle, const char* className, const char* text,
                             uint32_t style, int x, int y, int width, int height, CWindow* parent,
                             int id, void* instance, void* createParam);

    void JoinFocusRing();
    void LeaveFocusRing();
    void FocusNext();
    void FocusPrevious();

    // WM_CLOSE takes the close path: the window is destroyed (the main window then ends the
    // player).
    LRESULT SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
    void SetFont(const kestu::HostFont* font, int redraw);
    bool IsEnabled();
    bool IsEnabledWithParents();
    void Enable(bool enable);
    bool IsVisible();
    void Show(bool show);
    void SetFocus();
    void SetWindowPos(int x, int y, int width, int height);
    void SetWindowText(const char* text);
    // There are no module instances on this platform: always 0.
    void* GetInstance() { return nullptr; }
};

class CEditWindow : public CWindow {
public:
    uint8_t inSetText = 0;

    LRESULT Create(uint32_t styleBits, int x, int y, int width, int height, int textLimit,
                   CWindow* parent, void* instance);
    // A new[] buffer of length + 1 bytes holding the text; the caller owns it.
    virtual char* GetText(int* length);
    virtual LRESULT SetText(const char* text);
};

// Consumes a Tab or Shift+Tab key-down by moving the focus along the ring of its window's
// object; false for anything else (the loop then dispatches the message).
bool HandleTabKey(const Message& message);
