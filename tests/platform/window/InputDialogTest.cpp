// The input-string dialog and the boxes over the picture, run on scheduled input or the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/InputDialog.h"
#include "platform/MessageBox.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

// Where the dialog's parts are on the 640x480 picture (the dialog is centred).
constexpr int kCloseBoxX = 469, kCloseBoxY = 204;
constexpr int kCancelX = 300, kDecideX = 400, kButtonY = 270;

// DoModal pumps messages itself and returns only when the dialog is decided or cancelled, so a
// test schedules all its input with OnTurn first and then calls Run. The last scheduled action has
// to close the dialog. before_ holds the painted picture, to check that dialogs leave g_screen
// alone.
class InputDialog : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Makes the host run the dialog's controls on scheduled input; when this is off, the
        // answers come from the queue.
        host_.UseWidgets(true);
        Paint(0x336699);
        before_.assign(g_screen->pixels, g_screen->pixels + 640 * 480);
    }
    // Schedules input for the dialog's turns: turn 1 is the first pump after it opens.
    void OnTurn(int turn, HeadlessHost::Action action) {
        // Turns count from the pumps already done, so the same numbers work for a second dialog in
        // one test: after 7 pumps, turn 2 is pump 9.
        host_.AtPump(host_.PumpCount() + turn, std::move(action));
    }
    // Returns true when the dialog was decided and false when it was cancelled. Title and prompt
    // are handed over as CP932.
    bool Run(CString& result, uint32_t editStyle = 0) {
        CInputDialog dialog(nullptr, g_mainWindow, Cp932Literal("題名").c_str(), editStyle);
        return dialog.DoModal(Cp932Literal("名前を入力").c_str(), &result);
    }
    // The key is captured by value, as the action runs during a later pump, long after this call
    // has returned.
    static HeadlessHost::Action Tap(int key) {
        return [key](HeadlessHost& h) { h.Tap(key); };
    }
    // Press and release fall in the same turn and at the same point, which makes one whole click.
    static HeadlessHost::Action Click(int x, int y) {
        return [x, y](HeadlessHost& h) {
            h.Mouse(1, true, x, y);
            h.Mouse(1, false, x, y);
        };
    }
    std::vector<uint32_t> before_;
};

TEST_F(InputDialog, EnterDecidesWithTheTypedTextAsCp932) {
    OnTurn(1, [](HeadlessHost& h) { h.Text("あいう"); });
    OnTurn(2, Tap(vk::kReturn));
    CString result("old");
    EXPECT_TRUE(Run(result));
    EXPECT_STREQ(result.text, Cp932Literal("あいう").c_str());
    // The length counts bytes: three kana of two bytes each.
    EXPECT_EQ(result.length, 6);
    EXPECT_EQ(host_.BoxLines().back(), "input \"題名\" \"名前を入力\" -> decided \"あいう\"");
    EXPECT_FALSE(host_.TextInputOn());
}

// Left, Backspace and Delete work on whole characters: Left steps over あ in one go although it
// takes two bytes in CP932. Backspace removes what stands before the caret, Delete what stands
// after it.
TEST_F(InputDialog, EditingKeysMoveAndDelete) {
    OnTurn(1, [](HeadlessHost& h) { h.Text("abcあd"); });
    OnTurn(2, Tap(vk::kBack));  // abcあ
    OnTurn(3, Tap(vk::kLeft));  // caret before あ
    OnTurn(4, Tap(vk::kBack));  // abあ
    OnTurn(5, Tap(vk::kHome));
    OnTurn(6, Tap(vk::kDelete));  // bあ
    OnTurn(7, Tap(vk::kEnd));
    OnTurn(8, [](HeadlessHost& h) { h.Text("z"); });
    OnTurn(9, Tap(vk::kReturn));
    CString result;
    EXPECT_TRUE(Run(result));
    EXPECT_STREQ(result.text, Cp932Literal("bあz").c_str());
}

TEST_F(InputDialog, EscapeTheCloseBoxAndCancelLeaveTheResultUntouched) {
    struct Case {
        const char* name;
        HeadlessHost::Action action;
    } cases[] = {
        {"escape", Tap(vk::kEscape)},
        {"close box", Click(kCloseBoxX, kCloseBoxY)},
        {"cancel button", Click(kCancelX, kButtonY)},
        {"tab to cancel, space",
         [](HeadlessHost& h) {
             // The focus starts in the edit; one Tab moves it to the cancel button, which Space
             // presses.
             h.Tap(vk::kTab);
             h.Tap(vk::kSpace);
         }},
    };
    for (Case& c : cases) {
        // Text is typed first in each case, so a result that still reads "keep" shows that a
        // cancelled dialog does not hand over what was entered.
        OnTurn(1, [](HeadlessHost& h) { h.Text("abc"); });
        OnTurn(2, c.action);
        CString result("keep");
        EXPECT_FALSE(Run(result)) << c.name;
        EXPECT_STREQ(result.text, "keep") << c.name;
        EXPECT_EQ(host_.BoxLines().back(), "input \"題名\" \"名前を入力\" -> cancelled") << c.name;
    }
}

TEST_F(InputDialog, TheDecideButtonByClickOrSpaceDecides) {
    for (int way = 0; way < 2; ++way) {
        OnTurn(1, [](HeadlessHost& h) { h.Text("xy"); });
        if (way == 0) {
            OnTurn(2, Click(kDecideX, kButtonY));
        } else {
            // Two Tabs go from the edit past cancel to the decide button. Had Escape acted there,
            // the dialog would have been cancelled and Run would return false.
            OnTurn(2, [](HeadlessHost& h) {
                h.Tap(vk::kTab);
                h.Tap(vk::kTab);
                h.Tap(vk::kReturn);  // Enter acts only in the edit
                h.Tap(vk::kEscape);  // so does Escape
                h.Tap(vk::kSpace);
            });
        }
        CString result;
        EXPECT_TRUE(Run(result)) << way;
        EXPECT_STREQ(result.text, "xy") << way;
    }
}

// Of the 5000 characters typed the first 1024 stay, all of them あ, so the result is 2048 bytes
// long. The limit counts characters, not bytes.
TEST_F(InputDialog, TheEditKeepsAtMost1024CharactersAndDropsWhatCp932Lacks) {
    std::string typed;
    for (int i = 0; i < 3000; ++i) typed += "あ";
    typed += std::string(2000, 'a');
    OnTurn(1, [typed](HeadlessHost& h) { h.Text(typed); });
    OnTurn(2, Tap(vk::kReturn));
    CString result;
    EXPECT_TRUE(Run(result));
    EXPECT_EQ(result.length, 2 * CInputDialog::kTextLimit);  // 1024 double-byte characters

    OnTurn(1, [](HeadlessHost& h) {
        // The literal is split because b and c are hex digits: written in one piece, they would be
        // read as part of the escape before them.
        h.Text(
            "a\xF0\x9F\x98\x80"
            "b\xE2\x82\xAC"
            "c");
    });
    OnTurn(2, Tap(vk::kReturn));
    EXPECT_TRUE(Run(result));
    EXPECT_STREQ(result.text, "abc");  // the emoji and the euro sign are no CP932 characters
}

TEST_F(InputDialog, TheGamePictureStaysAsItWasWhileThePresentsShowTheDialog) {
    // Enter comes only on the third turn, which leaves the dialog turns in which to be presented.
    OnTurn(3, Tap(vk::kReturn));
    // Presents are numbered from 1 while the frames vector starts at 0, hence the index
    // firstPresent - 1 below and the plain number for KeptFrame.
    int firstPresent = host_.PresentCount() + 1;
    CString result;
    Run(result);
    EXPECT_EQ(std::memcmp(before_.data(), g_screen->pixels, before_.size() * 4), 0);
    uint64_t picture = HeadlessHost::HashPixels(before_.data());
    const auto& frames = host_.Frames();
    // At least two presents are needed: one with the dialog and one after it has gone.
    ASSERT_GE(static_cast<int>(frames.size()), firstPresent + 1);
    EXPECT_NE(frames[firstPresent - 1].hash, picture);  // the dialog over the picture
    EXPECT_EQ(frames.back().hash, picture);             // and gone again
    const std::vector<uint32_t>* shown = host_.KeptFrame(firstPresent);
    ASSERT_NE(shown, nullptr);
    // Pixels are indexed as y * 640 + x: this is the point (5, 5), the next one the centre (320,
    // 240).
    EXPECT_EQ((*shown)[5 * 640 + 5], 0x336699u);      // outside the dialog
    EXPECT_NE((*shown)[240 * 640 + 320], 0x336699u);  // inside it
}

// The close request arrives in turn 1 while the dialog is open, yet Enter in turn 2 still decides
// it. The request is kept and takes effect in the first pump after the dialog.
TEST_F(InputDialog, ACloseRequestWaitsUntilTheDialogHasClosed) {
    OnTurn(1, [](HeadlessHost& h) { h.Close(); });
    OnTurn(2, Tap(vk::kReturn));
    CString result;
    EXPECT_TRUE(Run(result));
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
}

TEST_F(InputDialog, TheQueueAnswersWhenTheControlsDoNotRun) {
    host_.UseWidgets(false);
    // Answers are used up in the order they were queued, one for each dialog.
    host_.QueueInputAnswer("名前");
    host_.QueueCancelAnswer();
    CString result("keep");
    EXPECT_TRUE(Run(result));
    EXPECT_STREQ(result.text, Cp932Literal("名前").c_str());
    EXPECT_FALSE(Run(result));
    EXPECT_FALSE(Run(result));  // nothing queued: cancelled
    // Both cancelled runs left the text of the first one in place.
    EXPECT_STREQ(result.text, Cp932Literal("名前").c_str());
    ASSERT_GE(host_.BoxLines().size(), 3u);
    EXPECT_EQ(host_.BoxLines()[0], "input \"題名\" \"名前を入力\" -> decided \"名前\"");
    EXPECT_EQ(host_.BoxLines()[1], "input \"題名\" \"名前を入力\" -> cancelled");
}

TEST_F(InputDialog, BoxesOverThePictureRunOnScheduledKeys) {
    FlipScreen();  // a box is drawn over what the window shows
    OnTurn(1, Tap(vk::kReturn));
    MessageBoxF("%s", "hello");
    // Right moves the focus from Yes to No, and Enter presses the focused button. The Y key
    // further down answers at once, wherever the focus is.
    OnTurn(1, Tap(vk::kRight));
    OnTurn(2, Tap(vk::kReturn));
    EXPECT_FALSE(YesNoBoxF("%s", "sure?"));
    OnTurn(1, Tap('Y'));
    EXPECT_TRUE(YesNoBoxF("%s", "sure?"));
    ASSERT_EQ(host_.BoxLines().size(), 3u);
    EXPECT_EQ(host_.BoxLines()[0], "box \"Kestu II RPG ランタイム\" \"hello\" -> OK");
    EXPECT_EQ(host_.BoxLines()[1], "box \"Kestu II RPG ランタイム\" \"sure?\" -> No");
    EXPECT_EQ(std::memcmp(before_.data(), g_screen->pixels, before_.size() * 4), 0);
    // The last present shows the bare picture again, with no trace of the box.
    EXPECT_EQ(host_.Frames().back().hash, HeadlessHost::HashPixels(before_.data()));
}

}  // namespace
}  // namespace kestu
