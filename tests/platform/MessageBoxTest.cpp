// The system's message boxes: caption, formatted text, cursor shown while open, bounds.
#include <gtest/gtest.h>

#include <string>

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"

namespace {

using kestu::BoxAnswer;
using kestu::BoxButtons;

// Records what each box saw while it was open.
class WatchingHost : public kestu::HeadlessHost {
public:
    BoxAnswer ShowBox(std::string_view caption, std::string_view text,
                      BoxButtons buttons) override {
        cursorCountInBox = CursorShowCount();
        lastCaption = caption;
        lastText = text;
        lastButtons = buttons;
        return HeadlessHost::ShowBox(caption, text, buttons);
    }
    int cursorCountInBox = -99;
    std::string lastCaption, lastText;
    BoxButtons lastButtons = BoxButtons::Ok;
};

class MessageBoxTest : public testing::Test {
protected:
    MessageBoxTest() : scope_(host_) {
        host_.SetBoxSink([this](const std::string& line) { lines_.push_back(line); });
    }
    WatchingHost host_;
    kestu::ScopedHost scope_;
    std::vector<std::string> lines_;
};

TEST_F(MessageBoxTest, OkBoxFormatsUnderTheSystemCaption) {
    host_.QueueBoxAnswer(BoxAnswer::Ok);
    MessageBoxF("%s: %d", "line", 42);
    EXPECT_EQ(host_.lastCaption, kestu::Cp932Literal("Kestu II RPG ランタイム"));
    EXPECT_EQ(host_.lastText, "line: 42");
    EXPECT_EQ(host_.lastButtons, BoxButtons::Ok);
    EXPECT_STREQ(GetFormatBuffer(), "line: 42");  // the shared buffer, as FormatString uses
    EXPECT_EQ(lines_,
              std::vector<std::string>{R"(box "Kestu II RPG ランタイム" "line: 42" -> OK)"});
}

TEST_F(MessageBoxTest, YesNoBoxAnswersTrueOnlyOnYes) {
    host_.QueueBoxAnswer(BoxAnswer::Yes);
    host_.QueueBoxAnswer(BoxAnswer::No);
    EXPECT_TRUE(YesNoBoxF("Save %s?", "now"));
    EXPECT_EQ(host_.lastButtons, BoxButtons::YesNo);
    EXPECT_FALSE(YesNoBoxF("Again?"));
    EXPECT_FALSE(YesNoBoxF("Unanswered?"));
    EXPECT_EQ(host_.UnansweredBoxes(), 1);
}

// The game hides the cursor (count -1, or lower after repeated hides); a box shows it while
// open and puts the count back.
TEST_F(MessageBoxTest, CursorShownWhileOpenAndRestored) {
    for (int start : {-1, -3, 0}) {
        while (host_.CursorShowCount() > start) host_.ShowCursor(false);
        while (host_.CursorShowCount() < start) host_.ShowCursor(true);
        MessageBoxF("x");
        EXPECT_EQ(host_.cursorCountInBox, start + 1);
        EXPECT_EQ(host_.CursorShowCount(), start);
        YesNoBoxF("y");
        EXPECT_EQ(host_.cursorCountInBox, start + 1);
        EXPECT_EQ(host_.CursorShowCount(), start);
    }
    ShowSystemBox(kestu::Cp932Literal("エラー"), "z", BoxButtons::Ok);
    EXPECT_EQ(host_.cursorCountInBox, 1);
    EXPECT_EQ(host_.lastCaption, "\x83\x47\x83\x89\x81\x5B");
}

// Scripts pass texts of any length: the OK box holds 65535 bytes, the Yes/No box 1023, and
// a cut never leaves half a double-byte character.
TEST_F(MessageBoxTest, LongTextsAreCutAtACharacterBoundary) {
    std::string longOk(65534, 'a');
    longOk += "\x95\x5C";  // "表" would straddle the end
    MessageBoxF("%s", longOk.c_str());
    EXPECT_EQ(host_.lastText, std::string(65534, 'a'));

    std::string longYesNo(1022, 'b');
    longYesNo += "\x82\xA0tail";
    YesNoBoxF("%s", longYesNo.c_str());
    EXPECT_EQ(host_.lastText, std::string(1022, 'b'));

    std::string fits(1021, 'c');
    fits += "\x82\xA0";
    YesNoBoxF("%s", fits.c_str());
    EXPECT_EQ(host_.lastText, fits);
}

}  // namespace
