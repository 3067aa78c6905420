// The input-string dialog: its controls, its modal loop on host events, its overlay picture.
#include "platform/InputDialog.h"

#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/PlatformTexts.h"
#include "platform/host/Host.h"
#include "platform/host/VirtualKeys.h"

namespace {

// How long one turn of the modal loop waits for an event before it looks again.
constexpr int kTurnWaitMs = 50;

}  // namespace

// Must run before a CInputDialog is constructed, as the constructor creates its window by this
// class name.
int RegisterInputDialogClass(void* instance) {
    return RegisterWindowClass(kInputDialogClass, CWindow::SharedWindowProc);
}

// Builds the whole dialog once and leaves it hidden; DoModal shows and hides it, so one object can
// ask several times.
CInputDialog::CInputDialog(void* instance, CWindow* ownerWindow, const char* caption,
                           uint32_t editStyle)
    : owner(ownerWindow), caption_(caption != nullptr ? caption : "") {
    state = 0;
    // Created hidden, as a top-level window: the host shows it over the game picture.
    CreateWindowEx(0, kInputDialogClass, caption_.c_str(), WS_CAPTION | WS_SYSMENU, 0, 0,
                   kClientWidth, kClientHeight, nullptr, 0, this);
    if (g_uiFont) SetFont(g_uiFont.get(), 0);
    // What the border and caption add around the client area; the centring below needs it. With a
    // frame width of 0 the left edge is (640 - 320) / 2 = 160.
    frameWidth = WindowFrameWidth(hwnd) - kClientWidth;
    frameHeight = WindowFrameHeight(hwnd) - kClientHeight;
    // Centred on the picture.
    SetWindowPos((kestu::Host::kScreenWidth - kClientWidth - frameWidth) / 2,
                 (kestu::Host::kScreenHeight - kClientHeight - frameHeight) / 2, kClientWidth,
                 kClientHeight);

    // The frame fills the client area and is the parent of the controls, so the buttons'
    // WM_COMMAND arrives at the frame.
    frame.CreateChild(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                      kClientWidth, kClientHeight, this, 0, instance, nullptr);
    prompt.CreateChild(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 5, 5, 310, 15, &frame, 0,
                       instance, nullptr);
    edit.Create(editStyle, 5, 20, 310, 20, kTextLimit, &frame, instance);
    cancelButton.CreateChild(0, "BUTTON", kInputCancelButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             110, 45, 100, 20, &frame, kCancelId, instance, nullptr);
    decideButton.CreateChild(0, "BUTTON", kInputDecideButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             215, 45, 100, 20, &frame, kDecideId, instance, nullptr);
    // Routes the messages of the frame and the edit line to this object's WndProc, where button
    // presses, Return and Escape set the state that ends the loop.
    frame.SetMessageTarget(this);
    edit.SetMessageTarget(this);
}

CInputDialog::~CInputDialog() {
    DestroyWindow(hwnd);
}

// Paints the dialog and its children into a bitmap and hands it to the host, centred by the same
// sum as the constructor's, so picture and window position agree.
void CInputDialog::ShowOverlay() {
    kestu::Host& host = kestu::GetHost();
    int width = WindowFrameWidth(hwnd), height = WindowFrameHeight(hwnd);
    CBitmap picture(width, height);
    PaintWindowTree(hwnd, picture);
    host.SetOverlay(picture.pixels, width, height, (kestu::Host::kScreenWidth - width) / 2,
                    (kestu::Host::kScreenHeight - height) / 2);
    // The game picture stays as it is; only what the window shows gets the dialog over it.
    if (g_screen != nullptr) host.PresentFrame(g_screen->pixels);
}

bool CInputDialog::DoModal(const char* promptText, CString* result) {
    kestu::Host& host = kestu::GetHost();
    bool decided = false;
    std::string answer;
    // The host may supply the answer itself; then nothing is shown and no loop runs.
    if (host.AnswerInputDialog(caption_, promptText != nullptr ? promptText : "", decided,
                               answer)) {
        if (decided && result != nullptr) {
            // The answer goes through the edit line, so the result is read the same way as typed
            // text.
            edit.SetText(answer.c_str());
            result->AssignFromEdit(edit);
        }
        return decided;
    }

    if (owner != nullptr) owner->Enable(false);
    prompt.SetWindowText(promptText);
    edit.SetText("");
    Show(true);
    edit.SetFocus();
    // Set before the loop, which runs until WndProc changes it to 0 or 2. If the window vanishes
    // first, the state stays 1 and counts as not accepted.
    state = 1;
    host.SetTextInput(true);
    while (state == 1 && IsWindow(hwnd)) {
        ShowOverlay();
        host.BeginPump();
        host.WaitForEvent(kTurnWaitMs);
        kestu::Host::Event event;
        // The state is tested before each poll, so events behind the deciding one stay with the
        // host.
        while (state == 1 && host.PollEvent(event)) {
            // A request to close the player waits until the dialog has gone.
            if (event.kind == kestu::Host::Event::Kind::Close) {
                DeferCloseRequest();
                continue;
            }
            for (const Message& message : TranslateHostEvent(hwnd, event)) {
                // A message that HandleTabKey takes is not dispatched to the control as well.
                if (!HandleTabKey(message)) DispatchMessage(message);
            }
        }
    }
    host.SetTextInput(false);
    Show(false);
    host.SetOverlay(nullptr, 0, 0, 0, 0);
    // Presents the game picture again without the overlay, so the dialog disappears before the
    // game draws its next frame.
    if (g_screen != nullptr) host.PresentFrame(g_screen->pixels);
    bool accepted = state == 2;
    if (accepted && result != nullptr) result->AssignFromEdit(edit);
    // An accepted dialog without a result is noted with an empty text.
    host.NoteInputDialog(caption_, promptText != nullptr ? promptText : "", accepted,
                         accepted && result != nullptr ? result->text : "");
    if (owner != nullptr) {
        owner->Enable(true);
        owner->SetFocus();
    }
    return accepted;
}

// Serves three windows, told apart by handle: the dialog, its frame and the edit line.
LRESULT CInputDialog::WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (window == hwnd) {
        if (message == WM_CLOSE) {
            // Only ends the loop; the window itself lives until the destructor.
            state = 0;
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
    if (window == frame.hwnd) {
        if (message == WM_COMMAND) {
            // The control's id is in the low 16 bits; other ids leave the state as it is.
            int id = static_cast<int>(wParam & 0xFFFF);
            if (id == kCancelId) state = 0;
            if (id == kDecideId) state = 2;
            return 0;
        }
        return frame.CallOldWindowProc(message, wParam, lParam);
    }
    if (window == edit.hwnd) {
        if (message == WM_KEYDOWN && wParam == static_cast<WPARAM>(kestu::vk::kReturn)) {
            // Return and Escape act like the two buttons and never reach the edit line's own
            // procedure.
            state = 2;
            return 0;
        }
        if (message == WM_KEYDOWN && wParam == static_cast<WPARAM>(kestu::vk::kEscape)) {
            state = 0;
            return 0;
        }
        return edit.CallOldWindowProc(message, wParam, lParam);
    }
    return 0;
}
