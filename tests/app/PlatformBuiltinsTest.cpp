// Dialogs, the cursor, waits and the timer, sound and music through compiled scripts on the
// headless host: its box queue, its fake clock and its sound log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinRows.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/FrameStep.h"
#include "platform/InputDialog.h"
#include "platform/MainWindow.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/Sound.h"
#include "platform/host/AudioMixer.h"
#include "platform/host/TextCodec.h"
#include "tools/pack/Project.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace {

// Base for every test here: a script body goes to RunMain, and what the script saw comes back
// through its globals (GlobalInt, GlobalDouble, GlobalString) to be compared with what host_
// recorded.
class PlatformBuiltins : public BuiltinRowTest {
protected:
    void SetUp() override {
        BuiltinRowTest::SetUp();
        // Whether the pointer showed while each box or dialog was open.
        host_.SetBoxSink(
            [this](const std::string&) { shownInBox_.push_back(host_.CursorShown()); });
        // A global outlives a single test, so it is set again here to agree with the hidden cursor
        // the next line leaves (show count -1).
        g_cursorShown = false;
        host_.ShowCursor(false);  // as the start-up leaves it once the main window is made
        RegisterInputDialogClass(nullptr);
    }
    void TearDown() override {
        // The scripts change the rate with SetFPS; putting 30 back keeps one test's rate out of
        // the next.
        SetFrameRate(30);
        BuiltinRowTest::TearDown();
    }
    // Empty while no box has opened, so a missing box fails the comparison instead of calling
    // back() on an empty list.
    std::string LastBoxLine() const {
        return host_.BoxLines().empty() ? "" : host_.BoxLines().back();
    }
    // Grows by one entry per call of the box sink and is not cleared between rows, so the tests
    // look at its last entry.
    std::vector<bool> shownInBox_;
};

TEST_F(PlatformBuiltins, DialogsShowTheTextWholeAndAnswer) {
    using kestu::BoxAnswer;
    const std::string caption = "\"Kestu II RPG ランタイム\" ";
    // With the "b" the rows append, the text is 5000 bytes long; the different last letter shows
    // that the very end arrived.
    const std::string longText(4999, 'a');
    struct Row {
        std::vector<BoxAnswer> queued;
        std::string body;
        int r;                // the answer the script got
        std::string boxLine;  // the last box line
    };
    // Percent signs must come back untouched, which shows the text is not used as a format string.
    // Where the expected answer is 0, r is set to 5 first if the script assigns it, so the 0 must
    // come from the dialog. The last row never assigns r, although the row before left 1: it
    // relies on RunMain starting with the globals at zero.
    const Row rows[] = {
        {{BoxAnswer::Ok},
         "SysDialog(\"%d %s %n\"); r = 7;",
         7,
         "box " + caption + "\"%d %s %n\" -> OK"},
        {{BoxAnswer::Yes}, "r = YesNoDialog(\"%d?\");", 1, "box " + caption + "\"%d?\" -> Yes"},
        {{BoxAnswer::No}, "r = YesNoDialog(\"q\");", 0, "box " + caption + "\"q\" -> No"},
        {{}, "r = 5; r = YesNoDialog(\"q\");", 0, "box " + caption + "\"q\" -> No (unanswered)"},
        // Far past the 1024 bytes of the Yes/No box's own buffer, the text arrives whole.
        {{BoxAnswer::Yes},
         "r = YesNoDialog(\"" + longText + "b\");",
         1,
         "box " + caption + "\"" + longText + "b\" -> Yes"},
        {{BoxAnswer::Ok},
         "SysDialog(\"" + longText + "b\");",
         0,
         "box " + caption + "\"" + longText + "b\" -> OK"},
    };
    for (const Row& row : rows) {
        for (BoxAnswer a : row.queued) host_.QueueBoxAnswer(a);
        // Taken before the script runs: a dialog that shows the pointer must hide it exactly as
        // often, or the count would drift from row to row.
        const int shown = host_.CursorShowCount();
        RunMain(row.body);
        EXPECT_EQ(GlobalInt("r"), row.r) << row.body.substr(0, 40);
        // Compared whole, reported short: a row's text may be thousands of bytes.
        const std::string line = LastBoxLine();
        // The size check keeps the unsigned subtraction from wrapping: for a line of 10 bytes,
        // size() - 40 would be a huge start position and substr would throw.
        EXPECT_TRUE(line == row.boxLine)
            << row.body.substr(0, 40) << ": " << line.size() << " bytes, ending "
            << line.substr(line.size() > 40 ? line.size() - 40 : 0);
        EXPECT_EQ(host_.CursorShowCount(), shown);
        // Shown while open, hidden again.
        ASSERT_FALSE(shownInBox_.empty());
        EXPECT_TRUE(shownInBox_.back());
        EXPECT_FALSE(host_.CursorShown());
    }
}

// A decided input answers 1 and stores its text, even an empty one; a cancelled one answers 0 and
// leaves the variable alone. Starting from "old" tells an untouched string from one that was set
// to empty.
TEST_F(PlatformBuiltins, InputStringStoresTheEnteredText) {
    struct Row {
        const char* answer;  // UTF-8; null: cancelled
        std::string body;
        int r;
        std::string s;  // CP932
    };
    const Row rows[] = {
        {"名前", "s = \"old\"; r = InputString(\"p\", &s);", 1, kestu::Cp932Literal("名前")},
        {nullptr, "s = \"old\"; r = InputString(\"p\", &s);", 0, "old"},
        {"", "s = \"old\"; r = InputString(\"p\", &s);", 1, ""},
        // A null pointer: the dialog still runs and answers; the text goes nowhere.
        {"x", "s = \"old\"; r = InputString(\"p\", 0);", 1, "old"},
    };
    for (const Row& row : rows) {
        // Null stands for cancelling because the empty string is a valid answer of its own.
        if (row.answer != nullptr) {
            host_.QueueInputAnswer(row.answer);
        } else {
            host_.QueueCancelAnswer();
        }
        // Exactly one new line per row proves that each call opened one dialog, also when it is
        // cancelled or has nowhere to store the text.
        const size_t lines = host_.BoxLines().size();
        const int shown = host_.CursorShowCount();
        RunMain(row.body);
        EXPECT_EQ(GlobalInt("r"), row.r) << row.body;
        EXPECT_EQ(GlobalString("s"), row.s) << row.body;
        EXPECT_EQ(host_.BoxLines().size(), lines + 1) << row.body;
        EXPECT_EQ(host_.CursorShowCount(), shown);
        ASSERT_FALSE(shownInBox_.empty());
        EXPECT_TRUE(shownInBox_.back()) << row.body;
        EXPECT_FALSE(host_.CursorShown()) << row.body;
    }
    // This is the dialog of the last row: the entered "x" was decided as usual although the script
    // passed no place for it.
    EXPECT_EQ(LastBoxLine(), "input \"\" \"p\" -> decided \"x\"");
}

// The host keeps a count, so repeated calls must not add up: ShowCursor(1) raises it from -1 to 0,
// and ShowCursor(5) right after finds the cursor shown and leaves 0, not 1.
TEST_F(PlatformBuiltins, CursorShowsOncePerChangeAndReportsThePicturePosition) {
    struct Row {
        const char* body;
        int showCount;  // the host's count afterwards (-1, hidden, as the start-up leaves it)
    };
    const Row rows[] = {
        {"ShowCursor(1);", 0},
        {"ShowCursor(1); ShowCursor(5);", 0},
        {"ShowCursor(0);", -1},
        {"ShowCursor(0); ShowCursor(0);", -1},
        {"ShowCursor(1); ShowCursor(0); ShowCursor(1);", 0},
    };
    for (const Row& row : rows) {
        RunMain(row.body);
        EXPECT_EQ(host_.CursorShowCount(), row.showCount) << row.body;
        EXPECT_EQ(host_.CursorShown(), row.showCount >= 0) << row.body;
    }
    // The last row leaves the cursor shown; this takes the count back to -1 before the position
    // checks.
    RunMain("ShowCursor(0);");

    host_.Mouse(1, true, 123, 456);
    RunMain("a = -1; b = -1; GetCursorPos(&a, &b);");
    EXPECT_EQ(GlobalInt("a"), 123);
    EXPECT_EQ(GlobalInt("b"), 456);
    // Null pointers are skipped, each on its own.
    RunMain("a = -1; b = -1; GetCursorPos(0, &b); GetCursorPos(0, 0); GetCursorPos(&a, 0);");
    EXPECT_EQ(GlobalInt("a"), 123);
    EXPECT_EQ(GlobalInt("b"), 456);
}

TEST_F(PlatformBuiltins, WaitsAndFrameRateRunOnTheClock) {
    struct Row {
        const char* body;  // d and e: Timer() around the part measured
        double elapsed;    // e - d
    };
    // Each row calls SyncFrame before the measured part, so that it starts from a fresh frame. In
    // the last row 20 frames of 50 ms make 1000 ms; at 30 per second they would take only about
    // 667 ms.
    const Row rows[] = {
        {"SyncFrame(); d = Timer(); AWait(1000); e = Timer();", 1000.0},
        {"SyncFrame(); d = Timer(); Wait(500); e = Timer();", 500.0},
        {"SyncFrame(); d = Timer(); Wait(0); e = Timer();", 0.0},
        {"SyncFrame(); d = Timer(); AWait(-1); e = Timer();", 0.0},
        // AWait counts from the last frame: 300 ms of it are gone after Wait(300).
        {"SyncFrame(); Wait(300); d = Timer(); AWait(200); e = Timer();", 200.0},
        // Below 1 the rate is ignored: 20 frames at 20 per second stay one second.
        {"int i = 0; SetFPS(20); SetFPS(0); SetFPS(-30); SyncFrame(); d = Timer();\n"
         "while (i < 20) { SyncFrame(); i = i + 1; } e = Timer();",
         1000.0},
    };
    for (const Row& row : rows) {
        const double before = host_.NowMs();
        RunMain(row.body);
        // The clock is simulated, so the tolerance only has to cover floating-point rounding.
        EXPECT_NEAR(GlobalDouble("e") - GlobalDouble("d"), row.elapsed, 1e-6) << row.body;
        EXPECT_GE(GlobalDouble("d"), before) << row.body;  // Timer is the host clock
    }

    // Called late, AWait does not wait: the frame lies two seconds back.
    Rebuild(
        "double d; double e;\nvoid frame() { SyncFrame(); }\n"
        "void late() { d = Timer(); AWait(1000); e = Timer(); }\n");
    // The script is split into two functions so that the host clock can move between them. The
    // frame noted by the first call must still be known in the second, where a wait of 1000 ms
    // after it has been over for 1000 ms.
    Run("frame");
    host_.AdvanceMs(2000);
    Run("late");
    EXPECT_EQ(GlobalDouble("e"), GlobalDouble("d"));
}

TEST_F(PlatformBuiltins, SetFPSPacesThePresents) {
    ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
    g_mainWindow = new CMainWindow(nullptr);
    // Presents are counted relative to this: one before the script's loop and 60 inside it make
    // 61.
    const int before = host_.PresentCount();
    RunMain(
        "int i = 0; SetFPS(60); SyncFrame(); FlipScreen();\n"
        "while (i < 60) { SetFPS(0); SyncFrame(); FlipScreen(); i = i + 1; }");
    const std::vector<kestu::HeadlessHost::Frame>& frames = host_.Frames();
    ASSERT_EQ(host_.PresentCount(), before + 61);
    // 60 frames after the first present, one second later: SetFPS(0) changed nothing.
    EXPECT_NEAR(frames.back().ms - frames[frames.size() - 61].ms, 1000.0, 1e-6);
    // The handle is copied first because the object holding it is deleted next. The global is
    // cleared before DestroyWindow, so code that runs while the window goes away finds null and
    // not a freed object.
    const WindowHandle window = g_mainWindow->hwnd;
    delete g_mainWindow;
    g_mainWindow = nullptr;
    DestroyWindow(window);
}

TEST_F(PlatformBuiltins, GetFPSMeasuresThePacedFrames) {
    // The first SyncFrame gives the starting point; the 20 that follow lie 33.3 ms apart, which
    // GetFPS must report as 30.
    RunMain(
        "int i = 0; SetFPS(30); SyncFrame(); while (i < 20) { SyncFrame(); i = i + 1; }\n"
        "d = GetFPS();");
    EXPECT_NEAR(GlobalDouble("d"), 30.0, 1e-9);
}

// Adds a small project on disk with one sound and two pieces of music, so that names in the
// scripts lead to real files.
class SoundBuiltins : public PlatformBuiltins {
protected:
    void SetUp() override {
        PlatformBuiltins::SetUp();
        auto& sounds = project_.Get<kestu::pack::SoundsSection>();
        kestu::pack::ToneSpec tone;
        // The length that the test of PlaySound with waiting measures.
        tone.ms = 250;
        sounds.AddTone("SOUND/Beep.wav", tone);
        kestu::pack::MidiSpec midi;
        midi.notes.push_back({60, 960, 100});
        sounds.AddMidi("SOUND/Field.mid", midi);
        // Both pieces have the same notes, so a restart when changing from one to the other can
        // only come from the name.
        sounds.AddMidi("SOUND/Town.mid", midi);
        std::vector<std::string> errors;
        // A failed write ends SetUp here, and GoogleTest then skips the test body.
        ASSERT_TRUE(project_.Write(folder_.Path() / "game", errors));
        GetPathResolver().SetProjectFolder((folder_.Path() / "game").string());
        InitSound();
        InitMusic();
    }
    // Undoes SetUp in reverse: music, then sound, then the base fixture.
    void TearDown() override {
        ShutDownMusic();
        ShutDownSound();
        PlatformBuiltins::TearDown();
    }
    kestu::pack::TempFolder folder_;
    kestu::pack::Project project_;
};

TEST_F(SoundBuiltins, MusicAndSoundAnswerAsTheLogShows) {
    struct Row {
        const char* body;
        int r;
        const char* logLine;  // the last line of the sound log
        bool restarted;       // the music stream (re)started
    };
    // The order of the rows matters, as each starts with the music the earlier ones left. The same
    // name in other letter case with the same loop flag plays on; a changed flag or name restarts.
    // Failed calls answer 0 and start nothing. "..\\SOUND\\Beep.wav" leaves the sound folder but
    // ends inside the project and plays, while "..\\..\\x.mid" climbs out of it and is refused.
    const Row rows[] = {
        {"r = PlayMusic(\"Field.mid\", 1);", 1, "music \"Field.mid\" loop=1 -> 1", true},
        {"r = PlayMusic(\"field.MID\", 1);", 1, "music \"field.MID\" loop=1 -> 1", false},
        {"r = PlayMusic(\"Field.mid\", 0);", 1, "music \"Field.mid\" loop=0 -> 1", true},
        {"r = PlayMusic(\"Town.mid\", 1);", 1, "music \"Town.mid\" loop=1 -> 1", true},
        {"r = PlayMusic(\"Town.wav\", 1);", 0, "music \"Town.wav\" loop=1 -> 0", false},
        {"r = PlayMusic(\"Gone.mid\", 1);", 0, "music \"Gone.mid\" loop=1 -> 0", false},
        {"r = PlayMusic(\"..\\\\..\\\\x.mid\", 1);", 0, "music \"..\\\\..\\\\x.mid\" loop=1 -> 0",
         false},
        {"r = PlayMusic(\"/etc/x.mid\", 1);", 0, "music \"/etc/x.mid\" loop=1 -> 0", false},
        {"r = 5; r = PlayMusic(\"\", 0);", 0, "music \"\" loop=0 -> 0", false},
        {"r = PlaySound(\"Beep.wav\", 0);", 1, "sound \"Beep.wav\" wait=0 -> 1", false},
        {"r = PlaySound(\"x.wav\", 0);", 0, "sound \"x.wav\" wait=0 -> 0", false},
        {"r = 5; r = PlaySound(\".wav\", 0);", 0, "sound \".wav\" wait=0 -> 0", false},
        {"r = PlaySound(\"..\\\\SOUND\\\\Beep.wav\", 0);", 1,
         "sound \"..\\\\SOUND\\\\Beep.wav\" wait=0 -> 1", false},
    };
    for (const Row& row : rows) {
        const uint64_t starts = kestu::GetMixer().MusicStarts();
        RunMain(row.body);
        EXPECT_EQ(GlobalInt("r"), row.r) << row.body;
        ASSERT_FALSE(host_.AudioLines().empty());
        EXPECT_EQ(host_.AudioLines().back(), row.logLine) << row.body;
        // Compares the mixer's running total before and after, since a piece that plays on also
        // answers 1 and the answer alone cannot show a restart.
        EXPECT_EQ(kestu::GetMixer().MusicStarts() > starts, row.restarted) << row.body;
    }
    // An empty name stops the music that plays.
    RunMain("a = PlayMusic(\"Town.mid\", 1); r = PlayMusic(\"\", 0);");
    // Shows that music really was playing, so the empty name had something to stop.
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_STREQ(g_currentMusic.text, "");
}

TEST_F(SoundBuiltins, PlaySoundWithWaitReturnsAfterTheSound) {
    RunMain("d = Timer(); r = PlaySound(\"Beep.wav\", 1); e = Timer();");
    EXPECT_EQ(GlobalInt("r"), 1);
    // The waiting call must take the tone's 250 ms on the script's own timer, give or take 15; the
    // call without waiting below must return in under one.
    EXPECT_NEAR(GlobalDouble("e") - GlobalDouble("d"), 250.0, 15.0);
    RunMain("d = Timer(); r = PlaySound(\"Beep.wav\", 0); e = Timer();");
    EXPECT_LT(GlobalDouble("e") - GlobalDouble("d"), 1.0);
}

}  // namespace
