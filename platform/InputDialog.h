// The input-string dialog: a prompt, one edit line, "キャンセル" and "決定", run modally.
#pragma once

#include "platform/CString.h"
#include "platform/Window.h"

class CInputDialog final : public CWindow {
public:
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t state = 0;  // 1 while the loop runs, 0 cancelled, 2 decided
    CWindow* owner = nullptr;
    CWindow frame;
    CWindow prompt;
    CEditWindow edit;
    CWindow cancelButton;
    CWindow decideButton;

    static constexpr int kClientWidth = 320;
    static constexpr int kClientHeight = 70;
    static constexpr int kTextLimit = 1024;  // characters; a double-byte one counts as one
    static constexpr int kCancelId = 100;
    static constexpr int kDecideId = 101;

    CInputDialog(void* instance, CWindow* owner, const char* caption, uint32_t editStyle);
    ~CInputDialog();

    // True when decided, the result then holding the edit text; false when cancelled, the
    // result untouched.
    bool DoModal(const char* promptText, CString* result);
    LRESULT WndProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowOverlay();
    std::string caption_;
};

int RegisterInputDialogClass(void* instance);
