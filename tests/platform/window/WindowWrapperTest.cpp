// The window wrapper: linking and subclassing, the Tab focus ring and its skip rules, the edit.
#include <gtest/gtest.h>

#include "platform/InputDialog.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

// Checks how window objects are tied to their windows and to each other, using a real input dialog
// over the headless main window. Each test starts with the dialog shown and follows the parent,
// sibling and focus links between its frame, prompt, edit and two buttons. Tab presses go through
// HandleTabKey as a message loop would pass them, and the resulting focus is read back from the
// host. The edit tests send text and key messages and read the contents as CP932 bytes.
class WindowWrapper : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        dialog_ = std::make_unique<CInputDialog>(nullptr, g_mainWindow, "t", 0);
        dialog_->Show(true);
    }
    void TearDown() override {
        // The dialog was created over g_mainWindow, so it goes while that object still exists; the
        // base class deletes it.
        dialog_.reset();
        WindowFixture::TearDown();
    }
    // Tab (or Shift+Tab) as a message loop fetches it for the focused window.
    bool Tab(bool shift = false) {
        Message message;
        // Read anew on each call, so repeated calls walk along the ring.
        message.window = GetFocus();
        message.message = WM_KEYDOWN;
        message.wParam = vk::kTab;
        message.shift = shift;
        return HandleTabKey(message);
    }
    std::unique_ptr<CInputDialog> dialog_;
};

TEST_F(WindowWrapper, OwnClassesAreLinkedOnCreationAndControlsAreSubclassed) {
    EXPECT_EQ(GetWindowObject(dialog_->hwnd), dialog_.get());
    EXPECT_EQ(dialog_->oldWindowProc, nullptr);  // its class uses the shared procedure already
    EXPECT_EQ(GetWindowProcedure(dialog_->edit.hwnd), &CWindow::SharedWindowProc);
    WindowProcedure former = dialog_->edit.oldWindowProc;
    ASSERT_NE(former, nullptr);
    // Kept apart so that the window can still be asked about after its object has let go of it.
    // Detach must restore the former procedure, cut the link to the object and take the control
    // out of the focus ring.
    WindowHandle edit = dialog_->edit.hwnd;
    dialog_->edit.Detach();
    EXPECT_EQ(GetWindowProcedure(edit), former);
    EXPECT_EQ(GetWindowObject(edit), nullptr);
    EXPECT_EQ(dialog_->edit.focusNext, nullptr);
}

TEST_F(WindowWrapper, TabGoesEditCancelDecideAndRoundAgain) {
    dialog_->edit.SetFocus();
    // The dialog itself is a link of the ring between the decide button and the edit, and Tab must
    // pass over it. The fourth entry proves the ring goes on after a full round.
    const CWindow* order[] = {&dialog_->cancelButton, &dialog_->decideButton, &dialog_->edit,
                              &dialog_->cancelButton};
    for (const CWindow* next : order) {
        EXPECT_TRUE(Tab());
        EXPECT_EQ(GetFocus(), next->hwnd);
    }
    // Shift+Tab from the first control lands on the last.
    dialog_->edit.SetFocus();
    EXPECT_TRUE(Tab(true));
    EXPECT_EQ(GetFocus(), dialog_->decideButton.hwnd);
}

TEST_F(WindowWrapper, HiddenOrDisabledControlsAreSkipped) {
    dialog_->cancelButton.Show(false);
    dialog_->edit.SetFocus();
    Tab();
    EXPECT_EQ(GetFocus(), dialog_->decideButton.hwnd);
    dialog_->cancelButton.Show(true);
    dialog_->cancelButton.Enable(false);
    dialog_->edit.SetFocus();
    Tab();
    EXPECT_EQ(GetFocus(), dialog_->decideButton.hwnd);
    // A disabled parent object disables what lies under it: nothing qualifies, focus stays.
    dialog_->cancelButton.Enable(true);
    dialog_->edit.SetFocus();
    EnableWindow(dialog_->frame.hwnd, false);
    ::SetFocus(dialog_->edit.hwnd);
    // The key counts as handled even when no control can take the focus.
    EXPECT_TRUE(Tab());
    EXPECT_EQ(GetFocus(), dialog_->edit.hwnd);
}

TEST_F(WindowWrapper, TheRingHoldsOnlyTabStops) {
    EXPECT_EQ(dialog_->prompt.focusNext, nullptr);  // a STATIC without WS_TABSTOP
    EXPECT_EQ(dialog_->frame.focusNext, nullptr);
    EXPECT_EQ(dialog_->focusNext, &dialog_->edit);
    EXPECT_EQ(dialog_->focusPrev, &dialog_->decideButton);
    // A top-level window alone in its ring: Tab leaves the focus where it is.
    ::SetFocus(g_mainWindow->hwnd);
    EXPECT_TRUE(Tab());
    EXPECT_EQ(GetFocus(), g_mainWindow->hwnd);
    // Only a Tab key-down is consumed.
    Message other;
    other.window = dialog_->edit.hwnd;
    other.message = WM_KEYUP;
    other.wParam = vk::kTab;
    EXPECT_FALSE(HandleTabKey(other));
    other.message = WM_KEYDOWN;
    other.wParam = vk::kReturn;
    EXPECT_FALSE(HandleTabKey(other));
}

TEST_F(WindowWrapper, ChildListsAreFrontInserted) {
    // Siblings run from the newest to the oldest, the opposite of the focus ring, which follows
    // the order of creation.
    EXPECT_EQ(dialog_->frame.firstChild, &dialog_->decideButton);
    EXPECT_EQ(dialog_->decideButton.nextSibling, &dialog_->cancelButton);
    EXPECT_EQ(dialog_->cancelButton.nextSibling, &dialog_->edit);
    EXPECT_EQ(dialog_->edit.nextSibling, &dialog_->prompt);
    EXPECT_EQ(dialog_->prompt.nextSibling, nullptr);
    // Taking out a middle control has to join its neighbours in both lists, the siblings and the
    // ring.
    dialog_->cancelButton.Detach();
    EXPECT_EQ(dialog_->decideButton.nextSibling, &dialog_->edit);
    EXPECT_EQ(dialog_->edit.focusNext, &dialog_->decideButton);
}

TEST_F(WindowWrapper, EditTextTakenOverByTheString) {
    int length = -1;
    // Even an empty edit returns an allocated, terminated buffer, which the caller frees with
    // delete[].
    char* empty = dialog_->edit.GetText(&length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(empty[0], '\0');
    delete[] empty;

    dialog_->edit.SetText(Cp932Literal("表示").c_str());
    EXPECT_EQ(dialog_->edit.inSetText, 0);
    CString result("old");
    result.AssignFromEdit(dialog_->edit);
    EXPECT_STREQ(result.text, Cp932Literal("表示").c_str());
    // The length counts bytes: two characters of two bytes each. The second byte of the first one
    // is 0x5C, the code of a backslash, so text handled byte by byte could trip over it.
    EXPECT_EQ(result.length, 4);
}

TEST_F(WindowWrapper, EditStylesForOneAndManyLines) {
    CWindow parent;
    parent.CreateChild(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, &dialog_->frame,
                       0, nullptr, nullptr);
    CEditWindow single, multi;
    // The argument 10 before the parent is the text limit tested at the end.
    single.Create(0, 0, 0, 50, 20, 10, &parent, nullptr);
    multi.Create(ES_MULTILINE, 0, 30, 50, 40, 10, &parent, nullptr);
    uint32_t s = GetWindowStyle(single.hwnd), m = GetWindowStyle(multi.hwnd);
    EXPECT_TRUE(s & ES_AUTOHSCROLL);
    EXPECT_FALSE(s & WS_VSCROLL);
    EXPECT_EQ(m & (WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN),
              WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN);
    // Enter is text in the multi-line edit and nothing in the single line.
    for (CEditWindow* edit : {&single, &multi}) {
        edit->SendMessage(WM_CHAR, 'a', 0);
        edit->SendMessage(WM_KEYDOWN, vk::kReturn, 0);
        edit->SendMessage(WM_CHAR, 'b', 0);
    }
    CString text;
    text.AssignFromEdit(single);
    EXPECT_STREQ(text.text, "ab");
    text.AssignFromEdit(multi);
    EXPECT_STREQ(text.text, "a\r\nb");
    // The limit counts characters.
    for (int i = 0; i < 20; ++i) single.SendMessage(WM_CHAR, 0x82A0, 0);  // "あ"
    text.AssignFromEdit(single);
    // "ab" uses two of the ten characters, so eight of the twenty double-byte ones fit and the
    // rest are dropped: 18 bytes.
    EXPECT_EQ(text.length, 2 + 8 * 2);
    // The reverse of creation, so the children leave while their parent is still linked.
    multi.Detach();
    single.Detach();
    parent.Detach();
}

}  // namespace
}  // namespace kestu
