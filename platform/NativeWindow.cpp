// Window records, message dispatch, focus, and the standard controls with their painting.
#include "platform/NativeWindow.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/Bitmap.h"
#include "platform/ShiftJis.h"
#include "platform/host/Font.h"
#include "platform/host/VirtualKeys.h"

// Keeps a tree of window records and drives it by messages. A handle is a plain pointer to a
// record, and IsWindow checks it against a set of live windows before the record is touched. Host
// events become messages in TranslateHostEvent, SendMessage passes them to the target's procedure,
// and what a standard control does not handle itself ends in DefWindowProc. Handlers run
// synchronously and may destroy windows, so code that sends a message has to check again before it
// uses the window. Painting and hit testing walk the same tree with the same frame constants and
// must stay in step.
struct NativeWindow {
    std::string className;
    std::string text;  // CP932
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // top level: in the picture; child: in its parent
    int id = 0;
    NativeWindow* parent = nullptr;
    std::vector<NativeWindow*> children;  // in creation order
    WindowProcedure procedure = nullptr;
    void* object = nullptr;  // the "CPP_CLASS" property
    const kestu::HostFont* font = nullptr;
    bool enabled = true;
    bool visible = false;
    // EDIT: the caret as a byte offset on a character boundary, the limit in characters.
    size_t caret = 0;
    size_t limit = 0;
    // BUTTON: pressed by the mouse, waiting for the release.
    bool pressed = false;
};

namespace {

// The default limit of an edit line, as the original control has it.
constexpr size_t kDefaultEditLimit = 30000;
// A top-level window's frame around its client area.
constexpr int kBorder = 1;
// The caption lies between the border and the client area. Client origin, frame height, close box
// and painting all derive from this value, so they move together when it changes.
constexpr int kCaptionHeight = 20;
constexpr int kCaptionIndent = 6;
constexpr int kCloseBoxSize = 14;
// Distance from the control's left edge to its text, border included; the scrolling in
// PaintControl keeps the same room free at both ends.
constexpr int kEditTextIndent = 3;

constexpr uint32_t kFaceColour = 0xF0F0F0;
constexpr uint32_t kInkColour = 0x000000;
constexpr uint32_t kGreyInk = 0xA0A0A0;
constexpr uint32_t kBorderColour = 0x7A7A7A;
constexpr uint32_t kCaptionColour = 0x2B5797;
constexpr uint32_t kCaptionInk = 0xFFFFFF;
constexpr uint32_t kEditFace = 0xFFFFFF;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonBorder = 0xADADAD;
constexpr uint32_t kFocusColour = 0x0078D7;

// Holds each window from CreateWindowEx until DestroyWindow. Membership is tested by address
// alone, so a handle can be checked without reading memory that may be freed.
std::set<NativeWindow*>& LiveWindows() {
    static std::set<NativeWindow*> live;
    return live;
}

std::map<std::string, WindowProcedure>& Classes() {
    static std::map<std::string, WindowProcedure> classes;
    return classes;
}

WindowHandle g_focus = nullptr;
// The window whose text doubles as the host's window title; DefWindowProc forwards changes on
// WM_SETTEXT.
WindowHandle g_hostWindow = nullptr;

// A window created without WS_CHILD counts as top level even if a parent was given, because
// CreateWindowEx then stores no parent.
bool IsTopLevel(const NativeWindow* w) {
    return w->parent == nullptr;
}

bool IsClass(const NativeWindow* w, const char* name) {
    return w->className == name;
}

// ---- Texts ------------------------------------------------------------------------------

size_t CharacterCount(const std::string& text) {
    // Walks whole characters, so a two-byte CP932 character counts once; the caret, by contrast,
    // is measured in bytes.
    size_t count = 0;
    for (const char* p = text.c_str(); *p; p = CharNext(p)) ++count;
    return count;
}

// Measures only the first `bytes` bytes, clamped to the text: the caret offset gives the caret's
// position, the full size the label's width.
int TextWidth(const kestu::HostFont& font, const std::string& text, size_t bytes) {
    int width = 0;
    const char* end = text.c_str() + std::min(bytes, text.size());
    for (const char* p = text.c_str(); p < end && *p;) {
        const char* next = CharNext(p);
        uint32_t code = static_cast<unsigned char>(p[0]);
        // Lead byte 0x82 with trail byte 0xA0 gives the glyph code 0x82A0.
        if (next - p == 2) code = code << 8 | static_cast<unsigned char>(p[1]);
        if (const kestu::Glyph* glyph = font.GetGlyph(code)) {
            width += glyph->cellIncX;
        } else {
            // A missing glyph takes half the font height per byte: at height 16, 8 pixels for a
            // one-byte character and 16 for a two-byte one. The minimum of 1 keeps the width from
            // being zero.
            width += std::max(1, font.Height() / 2) * static_cast<int>(next - p);
        }
        p = next;
    }
    return width;
}

// ---- Standard controls ------------------------------------------------------------------

LRESULT StaticProc(WindowHandle w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(w, message, wParam, lParam);
}

// Inserts at the caret and moves it behind the new bytes. Input that would pass the limit is
// refused whole, never cut. Only insertion checks the limit, so a text set by WM_SETTEXT or at
// creation may be longer.
void EditInsert(NativeWindow* w, const std::string& bytes, size_t characters) {
    if (CharacterCount(w->text) + characters > w->limit) return;
    w->text.insert(w->caret, bytes);
    w->caret += bytes.size();
}

LRESULT EditProc(WindowHandle w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            DefWindowProc(w, message, wParam, lParam);
            // The old caret could lie beyond the end of a shorter new text, where the next insert
            // would throw, so it moves to the new end.
            w->caret = w->text.size();
            return 1;
        case EM_LIMITTEXT:
            // Zero asks for the default limit, not for a field that takes nothing.
            w->limit = wParam == 0 ? kDefaultEditLimit : static_cast<size_t>(wParam);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(w);
            return 0;
        case WM_CHAR: {
            // One message carries one whole character: a single byte up to 0xFF, or lead and trail
            // byte packed as in 0x82A0, which becomes the bytes 0x82 and 0xA0.
            uint32_t code = static_cast<uint32_t>(wParam);
            std::string bytes;
            if (code > 0xFF) {
                // A zero trail byte would end the text early for every walk that stops at the
                // terminator, and a wrong lead byte would break the character boundaries the caret
                // relies on.
                if (code > 0xFFFF || !IsLeadByte(static_cast<unsigned char>(code >> 8)) ||
                    (code & 0xFF) == 0) {
                    return 0;
                }
                bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            } else if (code >= 0x20 && code != 0x7F &&
                       !IsLeadByte(static_cast<unsigned char>(code))) {
                // A lone lead byte does not get here: in the text it would pair with whatever byte
                // follows it.
                bytes = {static_cast<char>(code)};
            } else {
                return 0;  // control characters are keys, handled as WM_KEYDOWN
            }
            EditInsert(w, bytes, 1);
            return 0;
        }
        case WM_KEYDOWN: {
            // These pointers hold only until the text changes, so each case works out its offsets
            // before it erases.
            const char* start = w->text.c_str();
            const char* caret = start + w->caret;
            switch (static_cast<int>(wParam)) {
                case kestu::vk::kBack:
                    if (w->caret > 0) {
                        // The step back needs the start of the text, since a CP932 trail byte
                        // cannot be told from a lead or single byte by looking at it alone.
                        size_t before = CharPrev(start, caret) - start;
                        w->text.erase(before, w->caret - before);
                        w->caret = before;
                    }
                    break;
                case kestu::vk::kDelete:
                    // At the end of the text the caret points at the terminator, and there is
                    // nothing to delete.
                    if (*caret) w->text.erase(w->caret, CharNext(caret) - caret);
                    break;
                case kestu::vk::kLeft:
                    if (w->caret > 0) w->caret = CharPrev(start, caret) - start;
                    break;
                case kestu::vk::kRight:
                    w->caret = CharNext(caret) - start;
                    break;
                case kestu::vk::kHome:
                    w->caret = 0;
                    break;
                case kestu::vk::kEnd:
                    w->caret = w->text.size();
                    break;
                case kestu::vk::kReturn:
                    // Both styles are needed for a line break; without them the key is swallowed.
                    // The break counts as two characters, so with a limit of 5 and 4 characters
                    // present nothing is inserted.
                    if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN)) {
                        EditInsert(w, "\r\n", 2);
                    }
                    break;
            }
            return 0;
        }
    }
    return DefWindowProc(w, message, wParam, lParam);
}

// Tells the parent synchronously, with the id in wParam and the button's handle in lParam. The
// parent's handler may destroy the button, so callers must not touch it afterwards.
void ButtonClick(NativeWindow* w) {
    if (w->parent != nullptr) {
        SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(w));
    }
}

LRESULT ButtonProc(WindowHandle w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(w);
            w->pressed = true;
            return 0;
        case WM_LBUTTONUP:
            if (w->pressed) {
                // Cleared before the click, because the button may no longer exist once
                // ButtonClick returns.
                w->pressed = false;
                ButtonClick(w);
            }
            return 0;
        case WM_KEYDOWN:
            // The keyboard clicks on the press itself and leaves the mouse's pressed flag alone.
            if (wParam == static_cast<WPARAM>(kestu::vk::kSpace)) ButtonClick(w);
            return 0;
    }
    return DefWindowProc(w, message, wParam, lParam);
}

// Matches names exactly, with case. Null means the class is not a standard one and has to be
// looked up among the registered classes.
WindowProcedure StandardProcedure(const std::string& className) {
    if (className == "STATIC") return StaticProc;
    if (className == "EDIT") return EditProc;
    if (className == "BUTTON") return ButtonProc;
    return nullptr;
}

// ---- Geometry ---------------------------------------------------------------------------

// The window's client origin in picture coordinates.
void ClientOrigin(const NativeWindow* w, int& x, int& y) {
    if (IsTopLevel(w)) {
        // A top-level position is that of the outer frame. A captioned window at (100, 50) has its
        // client origin at (101, 71), and a child at (10, 10) in it starts at (111, 81).
        x = w->x + kBorder;
        y = w->y + kBorder + ((w->style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0);
        return;
    }
    ClientOrigin(w->parent, x, y);
    x += w->x;
    y += w->y;
}

// WS_CAPTION is a combination of bits on Win32, so all of them must be present; a window with only
// a border has no caption.
bool HasCaption(const NativeWindow* w) {
    return (w->style & WS_CAPTION) == WS_CAPTION;
}

// Takes picture coordinates and must agree with the cross drawn in PaintWindowTree. For a window
// at (0, 0) with client width 200 the frame is 202 wide, so the box covers x 184 to 197 and y 4 to
// 17.
bool InCloseBox(const NativeWindow* top, int x, int y) {
    if (!HasCaption(top) || !(top->style & WS_SYSMENU)) return false;
    int right = top->x + WindowFrameWidth(const_cast<NativeWindow*>(top)) - kBorder - 3;
    int boxTop = top->y + kBorder + (kCaptionHeight - kCloseBoxSize) / 2;
    return x >= right - kCloseBoxSize && x < right && y >= boxTop && y < boxTop + kCloseBoxSize;
}

// The deepest visible control under the point (x, y in the parent's client coordinates).
NativeWindow* ChildAt(NativeWindow* w, int x, int y) {
    // Children are painted in creation order, later ones on top, so the search runs backwards to
    // find the one seen at the point.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        NativeWindow* child = *it;
        // A hidden child hides its whole subtree from the mouse as well.
        if (!child->visible) continue;
        if (x >= child->x && x < child->x + child->width && y >= child->y &&
            y < child->y + child->height) {
            NativeWindow* deeper = ChildAt(child, x - child->x, y - child->y);
            return deeper != nullptr ? deeper : child;
        }
    }
    return nullptr;
}

// A window counts as inside itself, so disabling or hiding the focused window also takes its
// focus.
bool IsInside(const NativeWindow* w, const NativeWindow* top) {
    for (; w != nullptr; w = w->parent) {
        if (w == top) return true;
    }
    return false;
}

// ---- Painting ---------------------------------------------------------------------------

void DrawLabel(CBitmap& target, const NativeWindow* w, int x, int y, uint32_t colour) {
    if (w->font == nullptr || w->text.empty()) return;
    target.DrawText(x, y, w->text.c_str(), *w->font, colour, 256);
}

// ox and oy are the parent's client origin in the target. The control paints itself first and then
// its children from its own corner, so they lie on top. A class other than the three standard ones
// draws nothing itself, but its children still appear.
void PaintControl(const NativeWindow* w, CBitmap& target, int ox, int oy) {
    int x = ox + w->x, y = oy + w->y;
    bool focused = g_focus == w;
    // Only the control's own flag matters here; a disabled parent does not grey its children.
    bool enabled = IsWindowEnabled(const_cast<NativeWindow*>(w));
    // Centres one line: height 24 with a font of 16 gives 4. Static texts do not use it and start
    // at their top edge.
    int textTop = w->font != nullptr ? (w->height - w->font->Height()) / 2 : 0;
    if (IsClass(w, "STATIC")) {
        // A static control with children serves as a panel and needs a background; one without
        // leaves what lies behind its text.
        if (!w->children.empty()) target.FillRect(x, y, w->width, w->height, kFaceColour);
        DrawLabel(target, w, x, y, enabled ? kInkColour : kGreyInk);
    } else if (IsClass(w, "BUTTON")) {
        target.FillRect(x, y, w->width, w->height, kButtonFace);
        target.DrawRect(x, y, w->width, w->height, focused ? kFocusColour : kButtonBorder);
        if (focused) target.DrawRect(x + 1, y + 1, w->width - 2, w->height - 2, kFocusColour);
        int labelX =
            w->font != nullptr ? (w->width - TextWidth(*w->font, w->text, w->text.size())) / 2 : 0;
        DrawLabel(target, w, x + labelX, y + textTop, enabled ? kInkColour : kGreyInk);
    } else if (IsClass(w, "EDIT")) {
        target.FillRect(x, y, w->width, w->height, kEditFace);
        target.DrawRect(x, y, w->width, w->height, focused ? kFocusColour : kBorderColour);
        // The inner bitmap is two pixels smaller each way, so this keeps its sides at one pixel or
        // more.
        if (w->font != nullptr && w->width > 2 && w->height > 2) {
            // The text scrolls left so that the caret stays in view; drawn clipped to the box.
            CBitmap inner(w->width - 2, w->height - 2);
            inner.FillRect(0, 0, inner.width, inner.height, kEditFace);
            int caretX = TextWidth(*w->font, w->text, w->caret);
            // With an inner width of 100 the room is 94. A caret at 120 scrolls by 26, so the text
            // starts at -24 and the caret shows at 96; a caret at 50 needs no scroll and shows at
            // 52.
            int room = inner.width - 2 * kEditTextIndent;
            int scroll = std::max(0, caretX - room);
            int tx = kEditTextIndent - 1 - scroll;
            inner.DrawText(tx, textTop - 1, w->text.c_str(), *w->font, kInkColour, 256);
            if (focused) inner.FillRect(tx + caretX, textTop - 1, 1, w->font->Height(), kInkColour);
            inner.PlainStamp(target, x + 1, y + 1, 0, 0, inner.width, inner.height);
        }
    }
    for (const NativeWindow* child : w->children) {
        if (child->visible) PaintControl(child, target, x, y);
    }
}

}  // namespace

// ---- Classes, creation, destruction -------------------------------------------------------

int RegisterWindowClass(const char* className, WindowProcedure procedure) {
    // Standard names cannot be taken over. Registering another name again replaces its procedure
    // for windows created later; existing windows keep the one they copied.
    if (StandardProcedure(className) != nullptr) return 0;
    auto& classes = Classes();
    classes[className] = procedure;
    // Atoms of the original platform's class table start at 0xC000.
    return 0xC000 + static_cast<int>(std::distance(classes.begin(), classes.find(className)));
}

WindowHandle CreateWindowEx(uint32_t exStyle, const char* className, const char* text,
                            uint32_t style, int x, int y, int width, int height,
                            WindowHandle parent, int id, void* createParam) {
    WindowProcedure procedure = StandardProcedure(className);
    if (procedure == nullptr) {
        auto it = Classes().find(className);
        if (it == Classes().end()) return nullptr;
        procedure = it->second;
    }
    // No parent at all is fine, but a handle that is no longer alive makes creation fail.
    if (parent != nullptr && !IsWindow(parent)) return nullptr;
    auto* w = new NativeWindow;
    w->className = className;
    w->text = text != nullptr ? text : "";
    w->style = style;
    w->exStyle = exStyle;
    w->x = x;
    w->y = y;
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    w->id = id;
    // Without WS_CHILD the link is dropped, so destroying the given parent does not destroy this
    // window.
    w->parent = (style & WS_CHILD) ? parent : nullptr;
    w->procedure = procedure;
    w->enabled = !(style & WS_DISABLED);
    w->visible = (style & WS_VISIBLE) != 0;
    w->limit = kDefaultEditLimit;
    w->caret = w->text.size();
    // Has to come before the creation messages, since SendMessage ignores windows that are not in
    // the set.
    LiveWindows().insert(w);
    if (w->parent != nullptr) w->parent->children.push_back(w);
    // Lives on the stack, so a handler must copy createParam out and not keep the pointer to this
    // structure.
    CreateStruct create{createParam};
    SendMessage(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
    // Either handler may destroy the window. Only that makes creation fail at this point; the
    // handlers' return values are not looked at.
    if (IsWindow(w)) SendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    return IsWindow(w) ? w : nullptr;
}

bool DestroyWindow(WindowHandle w) {
    if (!IsWindow(w)) return false;
    while (!w->children.empty()) DestroyWindow(w->children.back());
    // The children are gone by now, each having removed itself from the list, so the WM_DESTROY
    // handler of a parent no longer finds them.
    if (g_focus == w) g_focus = nullptr;
    if (g_hostWindow == w) g_hostWindow = nullptr;
    // The record is still live during this message, so the handler can read its text, id and
    // object.
    SendMessage(w, WM_DESTROY, 0, 0);
    // The destroy handler may have freed the window already (the shutdown frees everything).
    if (!IsWindow(w)) return true;
    if (w->parent != nullptr) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    LiveWindows().erase(w);
    delete w;
    return true;
}

bool IsWindow(WindowHandle w) {
    return w != nullptr && LiveWindows().count(w) != 0;
}

// ---- Messages ---------------------------------------------------------------------------

LRESULT SendMessage(WindowHandle w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // The common gate for all sent messages: one for a dead window answers 0 without any handler
    // running.
    if (!IsWindow(w) || w->procedure == nullptr) return 0;
    return w->procedure(w, message, wParam, lParam);
}

LRESULT CallWindowProc(WindowProcedure procedure, WindowHandle w, uint32_t message, WPARAM wParam,
                       LPARAM lParam) {
    if (procedure == nullptr) return DefWindowProc(w, message, wParam, lParam);
    return procedure(w, message, wParam, lParam);
}

LRESULT DefWindowProc(WindowHandle w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(w)) return 0;
    switch (message) {
        case WM_NCCREATE:
            return 1;
        case WM_SETTEXT:
            w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (w == g_hostWindow) kestu::GetHost().SetWindowTitle(w->text);
            return 1;
        case WM_GETTEXT: {
            // A size of zero must stop here, or the subtraction below would wrap around to a huge
            // count.
            if (wParam == 0 || lParam == 0) return 0;
            // wParam is the buffer size with its terminator: for a text of 5 bytes and a size of
            // 4, 3 bytes are copied and 3 is returned.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            char* out = reinterpret_cast<char*>(lParam);
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETFONT:
            // The font is borrowed and never freed here, so it must outlive the windows that use
            // it.
            w->font = reinterpret_cast<const kestu::HostFont*>(wParam);
            return 0;
        case WM_CLOSE:
            // The record is normally freed after this call, so nothing may read the window before
            // returning.
            DestroyWindow(w);
            return 0;
    }
    return 0;
}

WindowProcedure GetWindowProcedure(WindowHandle w) {
    return IsWindow(w) ? w->procedure : nullptr;
}

// The old procedure is not returned; a caller that wants to chain to it must fetch it first.
// Painting goes by class name, so a replaced procedure does not change the look.
void SetWindowProcedure(WindowHandle w, WindowProcedure procedure) {
    if (IsWindow(w)) w->procedure = procedure;
}

void* GetWindowObject(WindowHandle w) {
    return IsWindow(w) ? w->object : nullptr;
}

// The pointer is only stored: destroying the window does not free the object.
void SetWindowObject(WindowHandle w, void* object) {
    if (IsWindow(w)) w->object = object;
}

WindowHandle GetParent(WindowHandle w) {
    return IsWindow(w) ? w->parent : nullptr;
}

uint32_t GetWindowStyle(WindowHandle w) {
    if (!IsWindow(w)) return 0;
    // The stored bits are those given at creation. Visibility and enabling change later in their
    // own fields, so both bits are rebuilt from there.
    uint32_t style = w->style & ~(WS_VISIBLE | WS_DISABLED);
    if (w->visible) style |= WS_VISIBLE;
    if (!w->enabled) style |= WS_DISABLED;
    return style;
}

int GetWindowId(WindowHandle w) {
    return IsWindow(w) ? w->id : 0;
}

// Each ancestor must be visible too, unlike IsWindowEnabled, which looks at the window alone.
bool IsWindowVisible(WindowHandle w) {
    if (!IsWindow(w)) return false;
    for (; w != nullptr; w = w->parent) {
        if (!w->visible) return false;
    }
    return true;
}

bool IsWindowEnabled(WindowHandle w) {
    return IsWindow(w) && w->enabled;
}

// Answers whether the window was disabled before the call, as on Win32, not whether the call
// succeeded.
bool EnableWindow(WindowHandle w, bool enable) {
    if (!IsWindow(w)) return false;
    bool wasDisabled = !w->enabled;
    w->enabled = enable;
    // Keys must not reach a control in a disabled subtree; with no focus they go to the top
    // window.
    if (!enable && g_focus != nullptr && IsInside(g_focus, w)) g_focus = nullptr;
    return wasDisabled;
}

bool ShowWindow(WindowHandle w, bool show) {
    if (!IsWindow(w)) return false;
    bool was = w->visible;
    w->visible = show;
    if (!show && g_focus != nullptr && IsInside(g_focus, w)) g_focus = nullptr;
    return was;
}

WindowHandle SetFocus(WindowHandle w) {
    WindowHandle previous = g_focus;
    // Null clears the focus, while a dead handle leaves it where it was. No focus messages are
    // sent.
    if (w == nullptr || IsWindow(w)) g_focus = w;
    return previous;
}

WindowHandle GetFocus() {
    return IsWindow(g_focus) ? g_focus : nullptr;
}

bool SetWindowPos(WindowHandle w, int x, int y, int width, int height) {
    if (!IsWindow(w)) return false;
    w->x = x;
    w->y = y;
    // For a top-level window this is the client size; the frame is added around it.
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    return true;
}

// The reference is to the live text, so it holds only until the window is destroyed and shows
// later changes.
const std::string& GetWindowTextRef(WindowHandle w) {
    static const std::string none;
    return IsWindow(w) ? w->text : none;
}

// The title follows from the next WM_SETTEXT on; the window's present text is not sent to the host
// here.
void SetHostWindow(WindowHandle w) {
    g_hostWindow = w;
}

// ---- Host events ------------------------------------------------------------------------

std::vector<Message> TranslateHostEvent(WindowHandle top, const kestu::Host::Event& event) {
    using Kind = kestu::Host::Event::Kind;
    std::vector<Message> out;
    if (!IsWindow(top)) return out;
    WindowHandle focus = GetFocus();
    // A focus in another window tree does not count, so keys meant for this top window cannot leak
    // there.
    WindowHandle keyTarget = focus != nullptr && IsInside(focus, top) ? focus : top;
    Message m;
    m.window = keyTarget;
    m.shift = event.shift;
    switch (event.kind) {
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (event.key < 0 || event.key >= kestu::kVirtualKeyCount) break;
            // Alt selects the system variants, which the edit and button procedures do not handle,
            // so Alt with a key neither edits nor clicks.
            m.message = event.kind == Kind::KeyDown ? (event.alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                    : (event.alt ? WM_SYSKEYUP : WM_KEYUP);
            m.wParam = static_cast<WPARAM>(event.key);
            out.push_back(m);
            break;
        case Kind::Text:
            m.message = WM_CHAR;
            // The text becomes one WM_CHAR per character, two-byte ones packed the way EditProc
            // unpacks them.
            for (const char* p = event.text.c_str(); *p;) {
                const char* next = CharNext(p);
                uint32_t code = static_cast<unsigned char>(p[0]);
                if (next - p == 2) code = code << 8 | static_cast<unsigned char>(p[1]);
                m.wParam = code;
                out.push_back(m);
                p = next;
            }
            break;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            if (event.key != kestu::vk::kLeftButton) break;
            // The close box acts on release and is tested before the client area, because it lies
            // in the frame where no control is looked up.
            if (event.kind == Kind::MouseUp && IsTopLevel(top) &&
                InCloseBox(top, event.x, event.y)) {
                m.window = top;
                m.message = WM_CLOSE;
                out.push_back(m);
                break;
            }
            int cx, cy;
            ClientOrigin(top, cx, cy);
            NativeWindow* under = ChildAt(top, event.x - cx, event.y - cy);
            m.window = under != nullptr ? under : top;
            // A disabled control swallows the click; it does not fall through to its parent.
            if (!IsWindowEnabled(m.window)) break;
            m.message = event.kind == Kind::MouseDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            out.push_back(m);
            break;
        }
        case Kind::Close:
            // Closing is only a request: the window goes when its procedure passes WM_CLOSE on to
            // DefWindowProc, so a handler can keep it open.
            m.window = top;
            m.message = WM_CLOSE;
            out.push_back(m);
            break;
    }
    return out;
}

LRESULT DispatchMessage(const Message& message) {
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

void DispatchHostEvent(WindowHandle top, const kestu::Host::Event& event) {
    // All messages are made before the first is sent. If a handler destroys the target,
    // SendMessage drops the remaining ones.
    for (const Message& message : TranslateHostEvent(top, event)) DispatchMessage(message);
}

// ---- Painting -----------------------------------------------------------------------------

int WindowFrameWidth(WindowHandle top) {
    return IsWindow(top) ? top->width + 2 * kBorder : 0;
}

int WindowFrameHeight(WindowHandle top) {
    if (!IsWindow(top)) return 0;
    // A client area of 200 by 100 with a caption gives a frame of 202 by 122.
    return top->height + 2 * kBorder + (HasCaption(top) ? kCaptionHeight : 0);
}

// Draws the frame with its corner at the target's origin; the window's own position is not
// applied. The target therefore stands for the window, not the whole picture.
void PaintWindowTree(WindowHandle top, CBitmap& target) {
    if (!IsWindow(top)) return;
    int fw = WindowFrameWidth(top), fh = WindowFrameHeight(top);
    target.FillRect(0, 0, fw, fh, kFaceColour);
    target.DrawRect(0, 0, fw, fh, kBorderColour);
    int clientTop = kBorder;
    if (HasCaption(top)) {
        target.FillRect(kBorder, kBorder, fw - 2 * kBorder, kCaptionHeight, kCaptionColour);
        if (top->font != nullptr) {
            int ty = kBorder + (kCaptionHeight - top->font->Height()) / 2;
            target.DrawText(kBorder + kCaptionIndent, ty, top->text.c_str(), *top->font,
                            kCaptionInk, 256);
        }
        if (top->style & WS_SYSMENU) {
            // The close box: a cross in the caption's right end.
            int right = fw - kBorder - 3;
            int bx = right - kCloseBoxSize, by = kBorder + (kCaptionHeight - kCloseBoxSize) / 2;
            // Both strokes keep inside the 14-pixel box, running from offset 3 to offset 10.
            target.DrawLine(bx + 3, by + 3, bx + kCloseBoxSize - 4, by + kCloseBoxSize - 4,
                            kCaptionInk);
            target.DrawLine(bx + kCloseBoxSize - 4, by + 3, bx + 3, by + kCloseBoxSize - 4,
                            kCaptionInk);
        }
        clientTop += kCaptionHeight;
    }
    // Children come last, over the face colour, from client origin (1, 21) with a caption or (1,
    // 1) without.
    for (const NativeWindow* child : top->children) {
        if (child->visible) PaintControl(child, target, kBorder, clientTop);
    }
}
