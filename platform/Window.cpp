// The window wrapper: linking, the shared procedure, child lists, the Tab focus ring.
#include "platform/Window.h"

#include <cstring>

#include "platform/CString.h"
#include "platform/MainWindow.h"
#include "platform/host/VirtualKeys.h"

namespace {

// Attach stores the pointer as a CWindow, so the cast back has to name that same type.
CWindow* ObjectOf(WindowHandle window) {
    return static_cast<CWindow*>(GetWindowObject(window));
}

}  // namespace

// Unlinks the object so that its window, parent and ring neighbours keep no pointer to it. The
// window itself is not destroyed.
CWindow::~CWindow() {
    Detach();
}

// When SharedWindowProc calls this on a message target, oldWindowProc is the target's own, while
// `window` is still the one that got the message.
LRESULT CWindow::WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (oldWindowProc != nullptr) {
        return CallWindowProc(oldWindowProc, window, message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// For an object whose Attach replaced a procedure: it has no DefWindowProc branch as WndProc has.
LRESULT CWindow::CallOldWindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(oldWindowProc, hwnd, message, wParam, lParam);
}

// An object holds one window at a time, so an earlier link is undone first, even when the new
// handle is null and the answer is false.
bool CWindow::Attach(WindowHandle window) {
    if (hwnd != nullptr) Detach();
    if (window == nullptr) return false;
    hwnd = window;
    isDialog = 0;
    SetWindowObject(window, this);
    // A window that already runs the shared procedure keeps oldWindowProc null. Saving it would
    // make WndProc call SharedWindowProc, which calls WndProc again without end.
    if (GetWindowProcedure(window) != SharedWindowProc) {
        oldWindowProc = GetWindowProcedure(window);
        SetWindowProcedure(window, SharedWindowProc);
    }
    // A top-level window starts as a ring of one, the anchor that its tab-stop children join. A
    // child without WS_TABSTOP keeps null links and stays outside.
    if (GetParent(window) == nullptr) {
        focusPrev = focusNext = this;
    } else if (GetWindowStyle(window) & WS_TABSTOP) {
        JoinFocusRing();
    }
    return true;
}

// A second call finds hwnd null and changes nothing, so the destructor can follow a WM_DESTROY
// that already detached. hwnd is cleared last because restoring the procedure and the object slot
// needs it.
bool CWindow::Detach() {
    if (hwnd == nullptr) return false;
    LeaveFocusRing();
    if (parent != nullptr) {
        // `link` points at the pointer that leads to each child, so the first child needs no
        // special case. With C, B, A in the list, removing B makes C's nextSibling point to A.
        for (CWindow** link = &parent->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
            if (*link == this) {
                *link = nextSibling;
                break;
            }
        }
        nextSibling = nullptr;
    }
    if (oldWindowProc != nullptr) {
        SetWindowProcedure(hwnd, oldWindowProc);
        oldWindowProc = nullptr;
    }
    SetWindowObject(hwnd, nullptr);
    hwnd = nullptr;
    return true;
}

LRESULT CWindow::SharedWindowProc(WindowHandle window, uint32_t message, WPARAM wParam,
                                  LPARAM lParam) {
    CWindow* object = ObjectOf(window);
    if (object == nullptr) {
        // A window still being created has no object yet. The creator can pass one as
        // createParams, which must be a CWindow pointer; then even these first messages reach its
        // WndProc.
        if ((message == WM_NCCREATE || message == WM_CREATE) && lParam != 0) {
            object = static_cast<CWindow*>(reinterpret_cast<CreateStruct*>(lParam)->createParams);
        }
        if (object == nullptr) return DefWindowProc(window, message, wParam, lParam);
        object->Attach(window);
    }
    CWindow* handler = object->messageTarget != nullptr ? object->messageTarget : object;
    LRESULT result = handler->WndProc(window, message, wParam, lParam);
    // Detaching waits until the handler has seen WM_DESTROY. The handler may have detached or
    // replaced the object itself, so the window is asked again before `object` is used.
    if (message == WM_DESTROY && ObjectOf(window) == object) object->Detach();
    return result;
}

WindowHandle CWindow::CreateChild(uint32_t exStyle, const char* className, const char* text,
                                  uint32_t style, int x, int y, int width, int height,
                                  CWindow* parentObject, int id, void* instance,
                                  void* createParam) {
    WindowHandle window =
        CreateWindowEx(exStyle, className, text, style, x, y, width, height,
                       parentObject != nullptr ? parentObject->hwnd : nullptr, id, createParam);
    // If createParam already linked the object during creation, this call detaches it and links it
    // afresh. That is why the parent and sibling links are set only afterwards.
    Attach(window);
    if (g_uiFont) SetFont(g_uiFont.get(), 0);
    if (window != nullptr) {
        parent = parentObject;
        if (parentObject != nullptr) {
            // New children go to the front: after creating A, B and C the list reads C, B, A. The
            // focus ring keeps creation order instead.
            nextSibling = parentObject->firstChild;
            parentObject->firstChild = this;
        }
    }
    return window;
}

// Inserts the object just before the top-level object, which is the end of the Tab order. With
// top, A, B in the ring, C gets B before it and top behind it.
void CWindow::JoinFocusRing() {
    if (focusPrev != nullptr || focusNext != nullptr) LeaveFocusRing();
    WindowHandle top = hwnd;
    while (GetParent(top) != nullptr) top = GetParent(top);
    CWindow* topObject = ObjectOf(top);
    // With no object on the top-level window there is no ring to join, and the links stay null.
    if (topObject == nullptr || topObject == this) return;
    focusNext = topObject;
    // The old last member must be read before the next line overwrites it. In a ring of one that
    // member is the top object itself, and the result is a ring of two.
    focusPrev = topObject->focusPrev;
    topObject->focusPrev = this;
    if (focusPrev != nullptr) focusPrev->focusNext = this;
}

// Joins the two neighbours to each other. When one of only two members leaves, the other ends up
// pointing at itself, a ring of one again.
void CWindow::LeaveFocusRing() {
    if (focusPrev != nullptr && focusPrev != this) focusPrev->focusNext = focusNext;
    if (focusNext != nullptr && focusNext != this) focusNext->focusPrev = focusPrev;
    focusPrev = focusNext = nullptr;
}

// Walks one round at most and stops on returning to this object. Hidden or disabled windows are
// passed over, as are objects without a parent, such as the top-level anchor; if none qualifies,
// the focus stays.
void CWindow::FocusNext() {
    for (CWindow* candidate = focusNext; candidate != nullptr && candidate != this;
         candidate = candidate->focusNext) {
        if (candidate->IsVisible() && candidate->IsEnabledWithParents() &&
            candidate->parent != nullptr) {
            candidate->SetFocus();
            return;
        }
    }
}

void CWindow::FocusPrevious() {
    for (CWindow* candidate = focusPrev; candidate != nullptr && candidate != this;
         candidate = candidate->focusPrev) {
        if (candidate->IsVisible() && candidate->IsEnabledWithParents() &&
            candidate->parent != nullptr) {
            candidate->SetFocus();
            return;
        }
    }
}

bool HandleTabKey(const Message& message) {
    if (message.message != WM_KEYDOWN || message.wParam != static_cast<WPARAM>(kestu::vk::kTab)) {
        return false;
    }
    CWindow* object = ObjectOf(message.window);
    // A window without an object or outside a ring gets its Tab as an ordinary key.
    if (object == nullptr || object->focusNext == nullptr) return false;
    if (message.shift) {
        object->FocusPrevious();
    } else {
        object->FocusNext();
    }
    // The key counts as consumed even when no other window could take the focus.
    return true;
}

LRESULT CWindow::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(hwnd, message, wParam, lParam);
}

// WM_SETFONT takes its redraw flag from the low word of lParam, hence the mask.
void CWindow::SetFont(const kestu::HostFont* font, int redraw) {
    ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw & 0xFFFF);
}

bool CWindow::IsEnabled() {
    return IsWindowEnabled(hwnd);
}

// Climbs the `parent` links set by CreateChild, since one disabled ancestor is enough to block
// input to this window.
bool CWindow::IsEnabledWithParents() {
    for (CWindow* w = this; w != nullptr; w = w->parent) {
        if (!w->IsEnabled()) return false;
    }
    return true;
}

void CWindow::Enable(bool enable) {
    EnableWindow(hwnd, enable);
}

bool CWindow::IsVisible() {
    return IsWindowVisible(hwnd);
}

void CWindow::Show(bool show) {
    ShowWindow(hwnd, show);
}

void CWindow::SetFocus() {
    ::SetFocus(hwnd);
}

void CWindow::SetWindowPos(int x, int y, int width, int height) {
    ::SetWindowPos(hwnd, x, y, width, height);
}

// Leaves inSetText alone, unlike CEditWindow::SetText.
void CWindow::SetWindowText(const char* text) {
    ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT CEditWindow::Create(uint32_t styleBits, int x, int y, int width, int height, int textLimit,
                            CWindow* parentObject, void* instance) {
    inSetText = 0;
    uint32_t style = styleBits | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // A multi-line field scrolls vertically and takes Enter as a line break; a single-line one
    // scrolls sideways.
    style |=
        (styleBits & ES_MULTILINE) ? (WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN) : ES_AUTOHSCROLL;
    CreateChild(WS_EX_CLIENTEDGE, "EDIT", nullptr, style, x, y, width, height, parentObject, 0,
                instance, nullptr);
    return SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(textLimit), 0);
}

char* CEditWindow::GetText(int* length) {
    LRESULT n = SendMessage(WM_GETTEXTLENGTH, 0, 0);
    // One more byte for the terminator, which WM_GETTEXT counts too: for "abc", n is 3 and both
    // the buffer and the limit are 4. The early zero keeps the buffer a valid string if nothing is
    // copied.
    char* buffer = new char[static_cast<size_t>(n) + 1];
    buffer[0] = '\0';
    SendMessage(WM_GETTEXT, static_cast<WPARAM>(n) + 1, reinterpret_cast<LPARAM>(buffer));
    if (length != nullptr) *length = static_cast<int>(n);
    return buffer;
}

LRESULT CEditWindow::SetText(const char* text) {
    // Set only while the message is being handled, so code that runs inside the send can tell this
    // change from typing.
    inSetText = 1;
    LRESULT result = SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    inSetText = 0;
    return result;
}

void CString::AssignFromEdit(CEditWindow& edit) {
    int n = 0;
    // GetText returns a new[] buffer; it is handed on to Adopt and not freed here.
    char* buffer = edit.GetText(&n);
    Adopt(buffer, n);
}
