// The message-window built-ins through the real call path: rows on the row project with keys
// scheduled on the window's trace lines, and the message, selection and number entry of a
// map function run by the headless player.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/Trace.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptFault.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/ProjectFixture.h"
#include "world/window/MessageWindow.h"

namespace {

using namespace apptest::rowworld;

// The script window of a new game: its frame covers cells (9, 23) to (30, 29) of the screen.
constexpr int kFrameLeft = 9 * 16;
constexpr int kFrameTop = 23 * 16;
constexpr int kFrameRight = kFrameLeft + 22 * 16;

// The three options of the rows, 10, 20 and 30.
const std::string kOptions =
    "PushOption(10); PushString(\"ten\\n\", 0xFFFFFF, 0);\n"
    "PushOption(20); PushString(\"twenty\\n\", 0xFFFFFF, 0);\n"
    "PushOption(30); PushString(\"thirty\\n\", 0xFFFFFF, 0);\n";

class WindowRows : public apptest::ProjectRowTest {
public:
    struct TraceLine {
        std::string text;
        int presents;  // the presents made before it
    };
    std::vector<TraceLine> trace_;
    // At each selection's start: whether the window held a line "Before".
    std::vector<bool> held_;

    void SetUp() override {
        ProjectRowTest::SetUp();
        host_.SetKeptFrames(64);
        // A loop that waits for a key the schedule never gives ends the row, not the run.
        host_.SetLimits(host_.PresentCount() + 3000, host_.PumpCount() + 20000, 1e12);
        host_.SetLimitHandler(
            [](const std::string& which) { throw std::runtime_error("limit " + which); });
        SetTraceSink([this](const std::string& line) {
            trace_.push_back({line, host_.PresentCount()});
            if (line.rfind("window select", 0) == 0) held_.push_back(WindowHolds("Before"));
            host_.NoteTraceLine(line);
        });
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const TraceLine& line : trace_)
                std::printf("%d %s\n", line.presents, line.text.c_str());
        }
        SetTraceSink(nullptr);
        ProjectRowTest::TearDown();
    }
    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(host_.LoadSchedule(text, error)) << error;
    }
    // The first trace line that begins with the prefix; null when none does.
    const TraceLine* Traced(const std::string& prefix) const {
        for (const TraceLine& line : trace_) {
            if (line.text.compare(0, prefix.size(), prefix) == 0) return &line;
        }
        return nullptr;
    }
    uint32_t FramePixel(int present, int x, int y) const {
        const std::vector<uint32_t>* frame = host_.KeptFrame(present);
        EXPECT_NE(frame, nullptr) << present;
        return frame != nullptr ? (*frame)[size_t(y) * 640 + size_t(x)] & 0xFFFFFF : ~0u;
    }
    static bool WindowHolds(const std::string& text) {
        for (const CTextLine* line = g_scriptWindow.lines; line != nullptr; line = line->Older()) {
            if (line->Text() == text) return true;
        }
        return false;
    }
    uint64_t FrameHash(int present) const {
        const kestu::HeadlessHost::Frame* frame = host_.FrameAt(present);
        EXPECT_NE(frame, nullptr) << present;
        return frame != nullptr ? frame->hash : 0;
    }
    uint32_t ScreenPixel(int x, int y) const {
        return g_screen->pixels[size_t(y) * size_t(g_screen->width) + size_t(x)] & 0xFFFFFF;
    }
};

// The message, the selection and the number entry in a row, as a map function talks.
TEST_F(WindowRows, MessageSelectAndNumberAnswerTheKeys) {
    Schedule(
        "on \"window message\" tap Z\n"
        "on \"window select\" tap DOWN\n"
        "+3 tap Z\n"
        "on \"window number\" tap 0x34\n"
        "+3 tap 0x32\n"
        "+3 tap RETURN\n");
    RunMain("PushString(\"Hello\\n\", 0xFFFFFF, 0); r = Message(); ClearWindow();\n" + kOptions +
            "a = Select(0, 2, &b); c = InputNumber(0, 5);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("b"), 20);
    EXPECT_EQ(GlobalInt("c"), 42);
    ASSERT_NE(Traced("window message \"Hello\" 0"), nullptr);
    ASSERT_NE(Traced("window select \"ten\" 3"), nullptr);
    ASSERT_NE(Traced("window number"), nullptr);
    EXPECT_NE(Traced("push #FFFFFF \"Hello\\n\""), nullptr);
    EXPECT_NE(Traced("option #FFFFFF \"twenty\\n\""), nullptr);
}

// With the message open the window's frame and back show the skin; once it is hidden the
// screen is what it was.
TEST_F(WindowRows, MessageShowsTheSkinAndHideGivesTheScreenBack) {
    // A skin whose frame pieces are a ring of kFrameColour round the colour key, so the back
    // pieces show through inside.
    for (auto& picture : project_["bitmaps"]) {
        if (picture["path"] != "DATA/_Frame.bmp") continue;
        picture["areas"] = kestu::pack::Json::parse(R"([
            {"x": 32, "y": 0, "w": 48, "h": 48, "color": 16711935},
            {"x": 32, "y": 0, "w": 48, "h": 4, "color": 14737632},
            {"x": 32, "y": 44, "w": 48, "h": 4, "color": 14737632},
            {"x": 32, "y": 0, "w": 4, "h": 48, "color": 14737632},
            {"x": 76, "y": 0, "w": 4, "h": 48, "color": 14737632},
            {"x": 80, "y": 0, "w": 48, "h": 48, "color": 2109536}
        ])");
    }
    LoadProject();
    Schedule("on \"window message\" tap Z\n");
    RunMain(
        "FillRect(-1, 0, 0, 640, 480, 0x000000); FlipScreen();\n"
        "PushString(\"Hello\\n\", 0xFFFFFF, 0); r = Message(); FlipScreen();");
    EXPECT_EQ(GlobalInt("r"), 1);
    const TraceLine* open = Traced("window message");
    ASSERT_NE(open, nullptr);
    const int before = open->presents;
    const int shown = open->presents + 1;
    const int after = host_.PresentCount();
    ASSERT_GT(before, 0);
    // The frame pieces at the frame's corners, the back pieces over black inside.
    EXPECT_EQ(FramePixel(shown, kFrameLeft + 2, kFrameTop + 2), kFrameColour);
    EXPECT_EQ(FramePixel(shown, kFrameRight - 3, kFrameTop + 2), kFrameColour);
    EXPECT_EQ(FramePixel(shown, kFrameRight - 3, 480 - 3), kFrameColour);
    // Inside, away from the text: the back pieces at alpha 192 over black, darker than the
    // skin's own colour in every channel.
    const uint32_t back = FramePixel(shown, kFrameRight - 40, 480 - 30);
    EXPECT_EQ(FramePixel(shown, kFrameLeft + 200, 480 - 30), back);
    for (const int shift : {0, 8, 16}) {
        SCOPED_TRACE(shift);
        EXPECT_GT((back >> shift) & 0xFF, 0u);
        EXPECT_LT((back >> shift) & 0xFF, (kBackColour >> shift) & 0xFF);
    }
    // Outside the window nothing changed.
    EXPECT_EQ(FramePixel(shown, kFrameLeft - 1, kFrameTop + 2), 0u);
    // Hidden again: the same picture as before the window.
    EXPECT_EQ(FrameHash(after), FrameHash(before));
}

// A selection takes its keys from the frame after the one it first accepts input in.
std::string OnSelect(const std::string& keys) {
    return "on \"window select\" up Z\n+1 " + keys + "\n";
}

// The answers of the three loops for the keys given; the out-pointer gets the value of the
// option chosen, the cancel option's on cancel; a cancel index beyond the options makes the
// cancel key do nothing.
TEST_F(WindowRows, SelectAndNumberEntryAnswerByTheirKeys) {
    struct Row {
        const char* name;
        std::string schedule;
        std::string body;
        int r;
        int b;
    };
    const Row rows[] = {
        {"message cancelled", "on \"window message\" tap X\n",
         "PushString(\"Hi\\n\", 0xFFFFFF, 0); r = Message();", 0, -99},
        {"select cancelled", OnSelect("tap X"), kOptions + "r = Select(0, 2, &b);", 2, 30},
        {"select without cancel ignores X", OnSelect("tap X") + "+3 tap Z\n",
         kOptions + "r = Select(0, 3, &b);", 0, 10},
        {"select from an initial beyond the options", OnSelect("tap Z"),
         kOptions + "r = Select(9, 2, &b);", 2, 30},
        {"select with a null pointer", OnSelect("tap DOWN") + "+3 tap Z\n",
         kOptions + "r = Select(0, 0, 0);", 1, -99},
        {"select over no options shows a message", "on \"window message\" tap Z\n",
         "PushString(\"Hi\\n\", 0xFFFFFF, 0); r = Select(0, 0, &b);", -1, -99},
        {"number: minus then return", "on \"window number\" tap OEM_MINUS\n+3 tap RETURN\n",
         "r = InputNumber(0, 5);", 5, -99},
        {"number: return at once", "on \"window number\" tap RETURN\n", "r = InputNumber(0, 5);", 5,
         -99},
        {"number: the initial value", "on \"window number\" tap Z\n", "r = InputNumber(7, 5);", 7,
         -99},
        {"number cancelled", "on \"window number\" tap 0x33\n+3 tap X\n", "r = InputNumber(0, 5);",
         5, -99},
        {"number: negative typed", "on \"window number\" tap SUBTRACT\n+3 tap 0x38\n+3 tap Z\n",
         "r = InputNumber(0, 5);", -8, -99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Schedule(row.schedule);
        RunMain("b = -99;\n" + row.body);
        EXPECT_EQ(GlobalInt("r"), row.r);
        EXPECT_EQ(GlobalInt("b"), row.b);
        RunMain("ClearWindow();");
    }
}

// A wild out-pointer is stored to as the script's own store: the fault comes after the loop.
TEST_F(WindowRows, SelectThroughAWildPointerFaults) {
    Schedule(OnSelect("tap Z"));
    EXPECT_THROW(RunMain(kOptions + "r = Select(0, 0, (int*)16);"), CScriptFaultHandler);
    DeleteCallFrames();  // what the main loop does after a fault
    EXPECT_NE(Traced("window select"), nullptr);
}

// The window's content lasts from one showing to the next until it is cleared.
TEST_F(WindowRows, TextStaysForTheNextShowingUnlessCleared) {
    Schedule("on \"window message\" tap Z\n" + OnSelect("tap Z") + OnSelect("tap Z"));
    RunMain("PushString(\"Before\\n\", 0xFFFFFF, 0); r = Message();\n" + kOptions +
            "a = Select(0, 0, &b); ClearWindow();\n" + kOptions + "c = Select(0, 0, &b);");
    // The first Select's window still held the message: the text before the options.
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("c"), 0);
    ASSERT_EQ(held_.size(), 2u);
    EXPECT_TRUE(held_[0]);
    EXPECT_FALSE(held_[1]);
}

// ResetWindow puts the window back where a new game has it; InitWindow and the layout
// settings reach the window through its own clamps.
TEST_F(WindowRows, WindowGeometryAndSettings) {
    ResetWorld();
    const CMessageWindow& w = g_scriptWindow;
    const int32_t start[] = {w.x, w.y, w.w, w.h, w.translucent, w.scrollMarks};
    RunMain("InitWindow(1, 2, 3, 4, 0); PushString(\"x\", 0, 0); ResetWindow();");
    EXPECT_EQ((std::vector<int32_t>{w.x, w.y, w.w, w.h, w.translucent, w.scrollMarks}),
              std::vector<int32_t>(std::begin(start), std::end(start)));
    EXPECT_EQ(start[0], 9);
    EXPECT_EQ(start[1], 23);
    EXPECT_EQ(start[2], 20);
    EXPECT_EQ(start[3], 5);
    EXPECT_EQ(w.lines, nullptr);

    struct Row {
        const char* body;
        int32_t x, y, w, h;
    };
    const Row rows[] = {
        {"InitWindow(0, 0, -5, 3, 1);", 0, 0, 1, 3},
        {"InitWindow(0, 0, 10, 100000, 1);", 0, 0, 10, kMaxWindowCells},
        {"InitWindow(-2147483647 - 1, 2147483647, 0, 0, -1);", -kMaxWindowCellPosition,
         kMaxWindowCellPosition, 1, 0},
        {"InitWindow(5, 5, 10, 0, 0);", 5, 5, 10, 0},
        {"InitWindow(5, 5, 10, -3, 0);", 5, 5, 10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        RunMain(row.body);
        EXPECT_EQ(w.x, row.x);
        EXPECT_EQ(w.y, row.y);
        EXPECT_EQ(w.w, row.w);
        EXPECT_EQ(w.h, row.h);
    }
    RunMain("ResetWindow(); SetWindowWrap(5);");
    EXPECT_EQ(w.wrap, 1);
    RunMain("SetWindowWrap(0);");
    EXPECT_EQ(w.wrap, 0);
    // The settings as the window's own setters leave them, at both ends of the int range.
    for (const int32_t v : {INT_MIN, -1, 2, INT_MAX}) {
        SCOPED_TRACE(v);
        CMessageWindow own;
        own.Init(9, 23, 20, 5, 3);
        own.SetAlign(v);
        own.SetIndent(v);
        const std::string n = v == INT_MIN ? "(-2147483647 - 1)" : std::to_string(v);
        RunMain("SetWindowAlign(" + n + "); SetWindowIndent(" + n + ");");
        EXPECT_EQ(w.align, own.align);
        EXPECT_EQ(w.indent, own.indent);
    }
    // Gauges of any values show in a message without a fault.
    Schedule("on \"window message\" tap Z\n");
    RunMain(
        "ClearWindow(); SetWindowGraph(-2147483647 - 1, 2147483647, -1, 2147483647, 0);\n"
        "SetWindowGraph(2147483647, -5, 99, -2147483647 - 1, -1);\n"
        "SetWindowGraph(100, 0, 0, 50, 100); r = Message();");
    EXPECT_EQ(GlobalInt("r"), 1);
}

// A window of height 0 is its frame alone: two cells high, no row of text, and its message
// still answers the decide key.
TEST_F(WindowRows, WindowOfHeightZeroIsItsFrameAlone) {
    Schedule("on \"window message\" tap Z\n");
    RunMain(
        "FillRect(-1, 0, 0, 640, 480, 0x000000); FlipScreen(); InitWindow(5, 5, 10, 0, 0);\n"
        "PushString(\"first\\n\", 0xFFFFFF, 0); PushString(\"last\", 0xFFFFFF, 0);\n"
        "r = Message();");
    EXPECT_EQ(GlobalInt("r"), 1);
    const TraceLine* open = Traced("window message");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text, "window message \"\" 0");
    // Cells 5 to 16 across, 5 and 6 down: the frame's top and bottom rows; the wait mark stands
    // in the bottom row's last inner cell (15, 6). Below them the picture as it was.
    const int shown = open->presents + 1;
    for (int x = 5 * 16; x < 17 * 16; x += 8) {
        SCOPED_TRACE(x);
        EXPECT_EQ(FramePixel(shown, x + 4, 5 * 16 + 8), kFrameColour);
        if (x < 15 * 16 || x >= 16 * 16) {
            EXPECT_EQ(FramePixel(shown, x + 4, 6 * 16 + 8), kFrameColour);
        }
        EXPECT_EQ(FramePixel(shown, x + 4, 7 * 16 + 8), 0u);
        EXPECT_EQ(FramePixel(shown, x + 4, 5 * 16 - 8), 0u);
    }
    EXPECT_EQ(FramePixel(shown, 15 * 16 + 8, 6 * 16 + 8), kMarkColour);
    RunMain("ResetWindow();");
}

// The pictures of DrawFace and DrawItem stay on the screen after the call.
TEST_F(WindowRows, FaceAndItemPicturesStayOnTheScreen) {
    project_["scenario"]["items"] = kestu::pack::Json::parse(R"([
        {"kind": "plain", "name": "鍵", "pictureX": 128, "pictureY": 0, "pictureSize": 2},
        {"kind": "plain", "name": "石", "pictureSize": 0},
        {"kind": "plain", "name": "札", "pictureX": 0, "pictureY": 0, "pictureSize": 1}
    ])");
    LoadProject();
    g_screen->FillRect(0, 0, 640, 480, 0);
    const int presents = host_.PresentCount();
    struct Row {
        const char* body;
        int r;
    };
    for (const Row& row : {Row{"r = DrawFace(0, 0, 0);", 0}, Row{"r = DrawFace(0, 0, -3);", 0},
                           Row{"r = DrawItem(0, 0, 0);", 0}, Row{"r = DrawItem(0, 0, -1);", 0},
                           Row{"r = DrawItem(0, 0, 99);", 0}, Row{"r = DrawItem(0, 0, 2);", 0}}) {
        SCOPED_TRACE(row.body);
        RunMain(row.body);
        EXPECT_EQ(GlobalInt("r"), row.r);
        EXPECT_EQ(ScreenPixel(40, 40), 0u);  // nothing drawn
    }
    // Face 6: the first picture of the second row, inside the window's frame at cell (1, 1).
    RunMain("r = DrawFace(1, 1, 6);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(ScreenPixel(16 + 16 + 8, 16 + 16 + 8), FaceColour(6));
    // A large item picture fills the content; a small one stands in its middle.
    RunMain("r = DrawItem(20, 1, 1);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(ScreenPixel(320 + 16 + 8, 16 + 16 + 8), kItemColourB);
    RunMain("a = DrawItem(20, 14, 3);");
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(ScreenPixel(320 + 48 + 8, 224 + 48 + 8), kItemColourA);
    // The face is still there; no call presented a frame.
    EXPECT_EQ(ScreenPixel(16 + 16 + 8, 16 + 16 + 8), FaceColour(6));
    EXPECT_EQ(host_.PresentCount(), presents);
}

// Every built-in that opens a window takes any int for a position or a size: the windows stand
// where the window's own clamps put them, the menus' sub-windows one cell further, and nothing
// overflows on the way (the test build stops at any signed overflow).
TEST_F(WindowRows, WindowsOpenAtEveryPositionAScriptCanGive) {
    project_["scenario"]["saveSlotCount"] = 1;
    project_["scenario"]["items"] = kestu::pack::Json::parse(
        R"([{"kind": "plain", "name": "札", "pictureX": 0, "pictureY": 0, "pictureSize": 1}])");
    LoadProject();
    const std::string decide = "+2 tap Z\n";
    const std::string cancel = "+2 tap X\n";
    struct Row {
        const char* name;
        std::string body;  // $ stands for the value
        std::string schedule;
        const char* reached;  // the trace line of the innermost window the row opens
    };
    const Row rows[] = {
        // The list, the empty slot's message one cell in, the list again.
        {"LoadMenu", "LoadMenu($, $);",
         "on \"window select\" up Z\n" + decide + "on \"window message\" up Z\n" + decide +
             "on \"window select\" up Z\n" + cancel,
         "window message"},
        // The menu, the first setting's window one cell in, the menu again.
        {"OptionMenu", "OptionMenu($, $);",
         "on \"window select\" up Z\n" + decide + "on \"window select\" up Z\n" + cancel +
             "on \"window select\" up Z\n" + cancel,
         "window select \"キャラクター"},
        {"InitWindow and its three loops",
         "InitWindow($, $, $, $, $); PushString(\"w\", 0xFFFFFF, 0); SetWindowGraph($, $, $, $, "
         "$);\nr = Message(); PushOption(1); PushString(\"o\", 0xFFFFFF, 0);\n"
         "r = Select($, $, &b); r = InputNumber($, $); ResetWindow();",
         "on \"window message\" up Z\n" + decide + "on \"window select\" up Z\n" + decide +
             "on \"window number\" up Z\n" + cancel,
         "window number"},
        {"DrawItem", "r = DrawItem($, $, 1);", "", nullptr},
        {"DrawFace", "r = DrawFace($, $, 1); r = DrawFace(0, 0, $);", "", nullptr},
    };
    for (const Row& row : rows) {
        for (const int32_t v : {INT_MIN, -1, 0, INT_MAX}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(v));
            const std::string n = v == INT_MIN ? "(-2147483647 - 1)" : std::to_string(v);
            std::string body = row.body;
            for (size_t at = body.find('$'); at != std::string::npos; at = body.find('$', at))
                body.replace(at, 1, n);
            trace_.clear();
            if (!row.schedule.empty()) Schedule(row.schedule);
            RunMain(body);
            if (row.reached != nullptr) {
                EXPECT_NE(Traced(row.reached), nullptr);
            }
        }
    }
}

// ---- The headless player ------------------------------------------------------------------

// From the built-in title to a new game, as the main-loop tests go.
const std::string kNewGame =
    "pump 3 tap Z\n"
    "on \"window select\" tap UP\n"
    "+3 tap Z\n";

class WindowRun : public apptest::PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        apptest::AddRowWorld(project_, apptest::kPlayKey);
    }
    // MapA talks through the window: a message, three options, a number; the answers kept in
    // the global save, then the end of the player.
    void WriteTalk(const std::string& select) {
        SetSource(
            "globalsave int r1 = -1;\nglobalsave int r2 = -1;\nglobalsave int v = -1;\n"
            "globalsave int n = -1;\n"
            "mapfunc MapA()\n{\n"
            "    PushString(\"こんにちは\\n\", 0xFFFFFF, 0);\n"
            "    r1 = Message();\n"
            "    ClearWindow();\n"
            "    PushOption(10); PushString(\"十\\n\", 0xFFFFFF, 0);\n"
            "    PushOption(20); PushString(\"二十\\n\", 0xFFFFFF, 0);\n"
            "    PushOption(30); PushString(\"三十\\n\", 0xFFFFFF, 0);\n"
            "    r2 = " +
            select +
            ";\n"
            "    n = InputNumber(0, 5);\n"
            "    ForceShutDown();\n}\n");
        Write();
    }
};

TEST_F(WindowRun, MessageSelectAndNumberInAMapFunction) {
    struct Row {
        const char* name;
        std::string select;
        std::string keys;
        double r2, v, n;
    };
    const Row rows[] = {
        {"down, decide, 4 2 return", "Select(0, 2, &v)",
         "on \"window select\" tap DOWN\n+3 tap Z\n"
         "on \"window number\" tap 0x34\n+3 tap 0x32\n+3 tap RETURN\n",
         1, 20, 42},
        {"cancel, minus return", "Select(0, 2, &v)",
         OnSelect("tap X") + "on \"window number\" tap OEM_MINUS\n+3 tap RETURN\n", 2, 30, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteTalk(row.select);
        const apptest::RunResult r =
            Run(kNewGame + "on \"window message\" tap Z\n" + row.keys + "limit presents 3000\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const auto lines = r.TraceLines();
        EXPECT_GE(apptest::Find(lines, "window message \"こんにちは\" 0"), 0);
        EXPECT_GE(apptest::Find(lines, "window select \"十\" 3"), 0);
        const auto saved = Saved({"r1", "r2", "v", "n"});
        EXPECT_EQ(saved.at("r1"), 1);
        EXPECT_EQ(saved.at("r2"), row.r2);
        EXPECT_EQ(saved.at("v"), row.v);
        EXPECT_EQ(saved.at("n"), row.n);
    }
}

}  // namespace
