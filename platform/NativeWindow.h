// The player's own small window system: window records with classes and procedures, messages,
// the focus, and the standard controls (STATIC, EDIT, BUTTON) drawn with our glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/Host.h"

class CBitmap;

struct NativeWindow;  // one window record (NativeWindow.cpp)
using WindowHandle = NativeWindow*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WindowProcedure = LRESULT (*)(WindowHandle, uint32_t, WPARAM, LPARAM);

// Messages, with the codes the original platform gives them.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SETFONT = 0x0030;
constexpr uint32_t WM_NCCREATE = 0x0081;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
// wParam: one character code, a single byte or lead * 256 + trail (a whole double-byte one).
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;  // wParam: control id; lParam: the control's handle
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t EM_LIMITTEXT = 0x00C5;  // wParam: characters (a double-byte one is one)

// Styles.
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_WANTRETURN = 0x1000;

// What a creation message's lParam points to.
struct CreateStruct {
    void* createParams;
};

// Registers a window class of the player; answers its atom (non-zero), 0 when the name is
// taken by a standard control.
int RegisterWindowClass(const char* className, WindowProcedure procedure);

// Creates a window of a registered class or a standard control ("STATIC", "EDIT", "BUTTON");
// null for an unknown class. A window without the WS_CHILD style is a top-level window.
WindowHandle CreateWindowEx(uint32_t exStyle, const char* className, const char* text,
                            uint32_t style, int x, int y, int width, int height,
                            WindowHandle parent, int id, void* createParam);
// Destroys the window's children, then the window (each gets WM_DESTROY).
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WindowProcedure procedure, WindowHandle window, uint32_t message,
                       WPARAM wParam, LPARAM lParam);
// The default handling: texts, close destroys, everything else 0.
LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

WindowProcedure GetWindowProcedure(WindowHandle window);
void SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
// The one window property the player uses ("CPP_CLASS"): the window's object.
void* GetWindowObject(WindowHandle window);
void SetWindowObject(WindowHandle window, void* object);

WindowHandle GetParent(WindowHandle window);  // null for a top-level window
uint32_t GetWindowStyle(WindowHandle window);
int GetWindowId(WindowHandle window);
bool IsWindowVisible(WindowHandle window);  // its own flag and every parent's
bool IsWindowEnabled(WindowHandle window);
bool EnableWindow(WindowHandle window, bool enable);
bool ShowWindow(WindowHandle window, bool show);
WindowHandle SetFocus(WindowHandle window);  // answers the window that had it
WindowHandle GetFocus();
bool SetWindowPos(WindowHandle window, int x, int y, int width, int height);
// The window's text (CP932) as it stands.
const std::string& GetWindowTextRef(WindowHandle window);

// Marks a top-level window as the one the host shows: its text becomes the host's title.
void SetHostWindow(WindowHandle window);

// One message as a message loop fetches it. shift: a Shift key was held (for Tab).
struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool shift = false;
};
// The messages of one host event for the windows of `top`: keys (WM_SYS* while Alt is held)
// and typed characters go to the focused window inside `top` (or `top` itself), clicks to the
// control under them, a close request (or a click on the close box) to `top` as WM_CLOSE.
std::vector<Message> TranslateHostEvent(WindowHandle top, const kestu::Host::Event& event);
LRESULT DispatchMessage(const Message& message);
// Translates and dispatches in order; a throw leaves the remaining messages undelivered.
void DispatchHostEvent(WindowHandle top, const kestu::Host::Event& event);

// Draws a top-level window with its caption and its visible controls into `target`
// (sized by the caller to WindowFrameWidth/Height); the overlay form of a dialog.
void PaintWindowTree(WindowHandle top, CBitmap& target);
int WindowFrameWidth(WindowHandle top);
int WindowFrameHeight(WindowHandle top);
