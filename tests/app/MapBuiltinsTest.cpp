// The map, view and animation built-ins through the real call path on a project the writer
// makes: each row a line or two of script over the 6 x 6 map of grass, stone and a wall.
#include <gtest/gtest.h>

#include <string>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "script/runtime/CallFrame.h"
#include "script/runtime/ScriptFault.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/ProjectFixture.h"
#include "world/model/Map.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace {

using namespace apptest::rowworld;

// A pixel of the chip of the cell the view is centred on (its face lies from (300, 230)).
constexpr int kCentreX = 320;
constexpr int kCentreY = 235;

class MapRows : public apptest::ProjectRowTest {
public:
    int Presents() const { return host_.PresentCount(); }
    // A pixel of the last frame the window showed.
    uint32_t ShownPixel(int x, int y) const {
        const std::vector<uint32_t>* frame = host_.KeptFrame(host_.PresentCount());
        EXPECT_NE(frame, nullptr);
        return frame != nullptr ? (*frame)[size_t(y) * 640 + size_t(x)] & 0xFFFFFF : ~0u;
    }
    // A line that sets the global to the handle it held after the last row: each row is a
    // module of its own, the characters stay.
    std::string Keep(const char* name) {
        return std::string(name) + " = (void*)(" + std::to_string(GlobalInt(name)) + ");\n";
    }
    uint32_t ScreenPixel(int x, int y) const {
        return g_screen->pixels[size_t(y) * size_t(g_screen->width) + size_t(x)] & 0xFFFFFF;
    }
};

// A row, what r and a to d hold after it (-99 where the row leaves a value alone, as they are
// set before it).
struct CellRow {
    const char* body;
    int r;
    int a;
    int b;
    int c;
};

// Reads of the cells: the kind's id with the bottom, gap and height through the pointers that
// are not null; nothing found answers 0 and writes nothing.
TEST_F(MapRows, GetSurfaceAndGetObjectAnswerTheKindAndWriteThePart) {
    const CellRow rows[] = {
        {"r = GetSurface(1, 1, -1, &a, &b, &c, 0);", kGrass, 0, 0, 0},
        {"r = GetSurface(2, 2, 0, &a, &b, &c, 0);", kStone, 0, 0, 0},
        // Nothing at or above height 5; outside the map nothing either.
        {"r = GetSurface(1, 1, 5, &a, &b, &c, 0);", 0, -99, -99, -99},
        {"r = GetSurface(6, 0, -1, &a, &b, &c, 0);", 0, -99, -99, -99},
        {"r = GetSurface(-1, 2, -1, &a, &b, &c, 0);", 0, -99, -99, -99},
        // A cell of one empty surface has no surface to find.
        {"SetSurface(3, 3, 0, 0, 0, 4, 1); r = GetSurface(3, 3, -1, &a, &b, &c, 0);", 0, -99, -99,
         -99},
        // The wall stands on the stone of (0, 5): height 3.
        {"r = GetObject(0, 5, -1, &a, &b, &c, 0);", kWall, 0, 0, 3},
        {"r = GetObject(1, 1, -1, &a, &b, &c, 0);", 0, -99, -99, -99},
        // Null pointers are skipped; the answer stays.
        {"r = GetSurface(2, 2, -1, 0, 0, 0, 0);", kStone, -99, -99, -99},
        {"r = GetObject(0, 5, -1, 0, &b, 0, 0);", kWall, -99, 0, -99},
    };
    for (const CellRow& row : rows) {
        SCOPED_TRACE(row.body);
        ResetWorld();
        ASSERT_TRUE(LoadMap());
        RunMain(std::string("a = -99; b = -99; c = -99;\n") + row.body);
        EXPECT_EQ(GlobalInt("r"), row.r);
        EXPECT_EQ(GlobalInt("a"), row.a);
        EXPECT_EQ(GlobalInt("b"), row.b);
        EXPECT_EQ(GlobalInt("c"), row.c);
    }
}

// The direction goes through the fourth pointer: 4 for the kinds that have none.
TEST_F(MapRows, GetSurfaceWritesTheDirection) {
    RunMain("int dir; dir = -1; r = GetSurface(1, 1, -1, 0, 0, 0, &dir); a = dir;");
    EXPECT_EQ(GlobalInt("r"), kGrass);
    EXPECT_EQ(GlobalInt("a"), kNoDirection);
}

// Edits by id: id 0 or an unknown id gives no kind, so SetSurface and SetObject remove;
// ReplaceSurface and ReplaceObject do nothing without a known old id.
TEST_F(MapRows, EditsByIdRemoveOrReplaceAsTheIdsSay) {
    const CellRow rows[] = {
        // r: the edit's answer; a: the surface kind after it, b: the object kind.
        {"r = SetSurface(1, 1, 2, 0, 0, 4, 1);", 1, kStone, 0, 0},
        {"r = SetSurface(1, 1, 0, 0, 0, 4, 1);", 1, 0, 0, 0},
        {"r = SetSurface(1, 1, 99, 0, 0, 4, 1);", 1, 0, 0, 0},
        {"r = SetSurface(1, 1, -3, 0, 0, 4, 0);", 1, 0, 0, 0},
        {"r = SetSurface(6, 1, 2, 0, 0, 4, 1);", 0, kGrass, 0, 0},
        {"r = SetObject(1, 1, 1, 0, 4, 1);", 1, kGrass, kWall, 0},
        {"r = SetObject(0, 5, 0, 0, 4, 1);", 1, kStone, 0, 0},
        {"r = SetObject(0, 5, 42, 0, 4, 0);", 1, kStone, 0, 0},
        {"r = SetObject(1, -1, 1, 0, 4, 1);", 0, kGrass, 0, 0},
        {"ReplaceSurface(1, 1, 1, 2);", -99, kStone, 0, 0},
        {"ReplaceSurface(1, 1, 0, 2);", -99, kGrass, 0, 0},
        {"ReplaceSurface(1, 1, 77, 2);", -99, kGrass, 0, 0},
        {"ReplaceSurface(1, 1, 1, 0);", -99, 0, 0, 0},
        {"ReplaceSurface(1, 1, 1, 99);", -99, 0, 0, 0},
        {"ReplaceObject(0, 5, 1, 0);", -99, kStone, 0, 0},
        {"ReplaceObject(0, 5, 0, 0);", -99, kStone, kWall, 0},
        {"ReplaceObject(0, 5, 5, 0);", -99, kStone, kWall, 0},
    };
    for (const CellRow& row : rows) {
        SCOPED_TRACE(row.body);
        ResetWorld();
        ASSERT_TRUE(LoadMap());
        // The cell the row edits: (0, 5) for the wall's rows, else (1, 1).
        const std::string cell =
            std::string(row.body).find("(0, 5") != std::string::npos ? "0, 5" : "1, 1";
        RunMain(std::string("r = -99;\n") + row.body + "\na = GetSurface(" + cell +
                ", -1, 0, 0, 0, 0); b = GetObject(" + cell + ", -1, 0, 0, 0, 0);");
        EXPECT_EQ(GlobalInt("r"), row.r);
        EXPECT_EQ(GlobalInt("a"), row.a);
        EXPECT_EQ(GlobalInt("b"), row.b);
    }
}

// A character found is answered by its handle with the top of its place; none answers 0 and
// writes nothing.
TEST_F(MapRows, GetMapCharaAnswersTheHandleAndTheTop) {
    RunMain(
        "void* q; p = CreateChara(1, 1); PutChara(p, 3, 4, -1, 2);\n"
        "a = -99; q = GetMapChara(3, 4, -1, &a); r = q == p;\n"
        "b = -99; q = GetMapChara(1, 1, -1, &b); c = (int)q == 0;\n"
        "q = GetMapChara(3, 4, -1, 0); f = q == p;");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("b"), -99);
    EXPECT_EQ(GlobalInt("c"), 1);
    EXPECT_EQ(GlobalFloat("f"), 1.0f);
}

// An out-pointer that is neither null nor the script's takes the checked path.
TEST_F(MapRows, AWildOutPointerFaultsAsTheScriptsOwnStore) {
    EXPECT_THROW(RunMain("r = GetSurface(1, 1, -1, (int*)16, 0, 0, 0);"), CScriptFaultHandler);
    DeleteCallFrames();  // what the main loop does after a fault
    EXPECT_THROW(RunMain("p = CreateChara(1, 1); PutChara(p, 3, 4, -1, 2);\n"
                         "p = GetMapChara(3, 4, -1, (int*)0x50000000);"),
                 CScriptFaultHandler);
    DeleteCallFrames();
}

TEST_F(MapRows, SetChipEffectSetsAndClearsTheBits) {
    RunMain("SetChipEffect(1, 1, 5, 0);");
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->effect, 5);
    RunMain("SetChipEffect(1, 1, 1, 1);");
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->effect, 4);
    RunMain("SetChipEffect(9, 9, 1, 0);");  // outside: nothing
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->effect, 4);
}

// The view's settings: the direction masked, the light mode clamped, the fix and the back
// colour as given.
TEST_F(MapRows, ViewSettingsAreMaskedAndClamped) {
    struct Row {
        const char* body;
        int32_t dir;
        int32_t light;
        bool fix;
    };
    const Row rows[] = {
        {"SetRenderDir(-1);", 3, 0, false},
        {"SetRenderDir(5);", 1, 0, false},
        {"SetRenderDir(-2147483647 - 1);", 0, 0, false},
        {"SetLightMode(7);", 0, 2, false},
        {"SetLightMode(-3);", 0, 0, false},
        {"SetLightMode(1);", 0, 1, false},
        {"FixRenderDir(-5);", 0, 0, true},
        {"FixRenderDir(1); FixRenderDir(0);", 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        g_renderDir = 0;
        g_lightMode = 0;
        g_fixRenderDir = false;
        RunMain(row.body);
        EXPECT_EQ(g_renderDir, row.dir);
        EXPECT_EQ(g_lightMode, row.light);
        EXPECT_EQ(g_fixRenderDir, row.fix);
    }
    RunMain("SetBackColor(0x123456);");
    EXPECT_EQ(g_backColor, 0x123456u);
    RunMain("SetBackColor(-1);");
    EXPECT_EQ(g_backColor, kNoBackColor);
}

// The centre cell truncated toward zero, as the script's own cast; the origin shows the
// point itself at the screen's centre.
TEST_F(MapRows, SetRenderCenterTruncatesTheCellAndCentresThePoint) {
    struct Row {
        const char* body;
        float x, y, h;
        int32_t cellX, cellY, cellZ;
    };
    const Row rows[] = {
        {"SetRenderCenter(3.7f, 2.2f, 0.9f);", 3.7f, 2.2f, 0.9f, 3, 2, 0},
        {"SetRenderCenter(-1.5f, 0.5f, -2.9f);", -1.5f, 0.5f, -2.9f, -1, 0, -2},
        // Far beyond the int range: the low 32 bits of the truncation, never a fault.
        {"SetRenderCenter(4294967301.0f, 0, 0);", 4294967301.0f, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        RunMain(row.body);
        const int32_t shownX = g_renderOriginX;
        const int32_t shownY = g_renderOriginY;
        EXPECT_EQ(g_renderCenterX, int32_t(int64_t(row.x)));
        EXPECT_EQ(g_renderCenterY, row.cellY);
        EXPECT_EQ(g_renderCenterZ, row.cellZ);
        SetRenderCenterPoint(row.x, row.y, row.h);
        EXPECT_EQ(shownX, g_renderOriginX);
        EXPECT_EQ(shownY, g_renderOriginY);
    }
}

// The view glides there over the frames (one at the least); the centre cell stays.
TEST_F(MapRows, MoveRenderCenterGlidesOverItsFramesAndKeepsTheCentreCell) {
    RunMain("SetRenderCenter(1, 1, 0);");
    SetRenderCenterPoint(4.5f, 3.5f, 0);
    const int32_t toX = g_renderOriginX;
    const int32_t toY = g_renderOriginY;
    for (const auto& [frames, presents] : {std::pair{0, 1}, {-7, 1}, {1, 1}, {5, 5}}) {
        SCOPED_TRACE(frames);
        RunMain("SetRenderCenter(1, 1, 0);");
        const int before = Presents();
        RunMain("MoveRenderCenter(4.5f, 3.5f, 0, " + std::to_string(frames) + ", 2);");
        EXPECT_EQ(Presents() - before, presents);
        EXPECT_EQ(g_renderOriginX, toX);
        EXPECT_EQ(g_renderOriginY, toY);
        EXPECT_EQ(g_renderCenterX, 1);
        EXPECT_EQ(g_renderCenterY, 1);
    }
    // Already there: one frame all the same.
    const int before = Presents();
    RunMain("MoveRenderCenter(4.5f, 3.5f, 0, 9, 0);");
    EXPECT_EQ(Presents() - before, 1);
}

// RenderMap draws into the screen only; its animate value reaches the particles and chips.
TEST_F(MapRows, RenderMapDrawsWithoutPresenting) {
    RunMain("SetRenderCenter(2, 2, 0); TransitMap(0, 2);");
    g_screen->FillRect(0, 0, 640, 480, 0x010203);
    const int before = Presents();
    RunMain("RenderMap(1);");
    EXPECT_EQ(Presents(), before);

    EXPECT_EQ(g_animateFlag, 1);
    EXPECT_EQ(ScreenPixel(kCentreX, kCentreY), kStoneColour);
    RunMain("RenderMap(0);");
    EXPECT_EQ(g_animateFlag, 0);
}

// The transition starts from the screen as it is and ends on the map rendered around the
// centre cell; any kind outside 0-12 is a random one, over two frames at the least.
TEST_F(MapRows, TransitMapEndsOnTheRenderedMap) {
    struct Row {
        int kind;
        int frames;
        int presents;
    };
    for (const Row& row : {Row{2, 6, 6}, Row{99, 0, 2}, Row{-1, 1, 2}, Row{0, -50, 2}}) {
        SCOPED_TRACE(testing::Message() << row.kind << ", " << row.frames);
        g_screen->FillRect(0, 0, 640, 480, 0x010203);
        const int before = Presents();
        RunMain("SetRenderCenter(2, 2, 0); TransitMap(" + std::to_string(row.kind) + ", " +
                std::to_string(row.frames) + ");");
        EXPECT_EQ(Presents() - before, row.presents);
        EXPECT_EQ(ShownPixel(kCentreX, kCentreY), kStoneColour);
        // The origin shows the centre cell's top face at the screen's centre.
        const int32_t x = g_renderOriginX;
        const int32_t y = g_renderOriginY;
        SetRenderCenterCell(2, 2, 0);
        EXPECT_EQ(x, g_renderOriginX);
        EXPECT_EQ(y, g_renderOriginY);
    }
    // No map: the empty map shows the back colour.
    ResetWorld();
    RunMain("SetBackColor(0x204060); TransitMap(1, 3);");
    EXPECT_EQ(ShownPixel(kCentreX, kCentreY), 0x204060u);
}

// Map frames: the compass by flag 2; the characters only move by their queues.
TEST_F(MapRows, PlayAnimationRunsItsFramesAndMovesOnlyTheQueues) {
    RunMain("p = CreateChara(1, 1); PutChara(p, 1, 1, -1, 2); SetRenderCenter(2, 2, 0);");
    const std::string hero = Keep("p");
    RunMain("p = CreateChara(2, 1); PutChara(p, 4, 4, -1, 2);");
    const std::string beast = Keep("p");
    int before = Presents();
    RunMain(hero + "PlayAnimation(30, 6); GetCharaPos(p, &a, &b, 0);");
    EXPECT_EQ(Presents() - before, 30);
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("b"), 1);
    // The compass window over the bottom left corner, its picture inside the frame.
    EXPECT_EQ(ShownPixel(20, 440), 0x808080u);
    RunMain("SetBackColor(0x204060); PlayAnimation(1, 0);");
    EXPECT_EQ(ShownPixel(20, 440), 0x204060u);
    before = Presents();
    RunMain("PlayAnimation(0, 6); PlayAnimation(-3, 6);");
    EXPECT_EQ(Presents(), before);
    // A queued step runs in the frames; the other character stays.
    RunMain(hero +
            "r = PushCharaAnim(p, 2, 1, 1); PlayAnimation(40, 0); GetCharaPos(p, &a, &b, 0);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(std::abs(GlobalInt("a") - 1) + std::abs(GlobalInt("b") - 1), 1);
    RunMain(beast + "GetCharaPos(p, &a, &b, 0);");
    EXPECT_EQ(GlobalInt("a"), 4);
    EXPECT_EQ(GlobalInt("b"), 4);
}

// Map frames until every queue is done; none when they are.
TEST_F(MapRows, WaitAllAnimRunsUntilTheQueuesAreDone) {
    RunMain("p = CreateChara(1, 1); PutChara(p, 2, 2, -1, 2); SetRenderCenter(2, 2, 0);");
    const std::string hero = Keep("p");
    int before = Presents();
    RunMain("WaitAllAnim(2);");
    EXPECT_EQ(Presents(), before);
    RunMain(hero +
            "PushCharaAnim(p, 1, 2, 1); PushCharaAnim(p, -1, 5, 1); WaitAllAnim(2);\n"
            "GetCharaPos(p, &a, &b, 0);");
    EXPECT_GT(Presents() - before, 5);
    EXPECT_EQ(std::abs(GlobalInt("a") - 2) + std::abs(GlobalInt("b") - 2), 2);
    EXPECT_EQ(ShownPixel(20, 440), 0x808080u);
    // Done at the end: one more wait shows nothing.
    before = Presents();
    RunMain("WaitAllAnim(0);");
    EXPECT_EQ(Presents(), before);
}

// ---- The headless player ------------------------------------------------------------------

// A map function's transition and animation frames, the view turned and glided, then the end
// of the player: every frame of them presented, in order.
class MapRun : public apptest::PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        apptest::AddRowWorld(project_, apptest::kPlayKey);
    }
};

TEST_F(MapRun, TransitionAndAnimationFramesInAMapFunction) {
    SetSource(
        "globalsave int dir = -1;\n"
        "mapfunc MapA()\n{\n"
        "    SetRenderCenter(2.5f, 2.5f, 0);\n"
        "    TransitMap(99, 0);\n"
        "    PlayAnimation(30, 6);\n"
        "    SetRenderDir(-1);\n"
        "    dir = 3;\n"
        "    MoveRenderCenter(1.5f, 1.5f, 0, 0, 0);\n"
        "    RenderMap(1);\n"
        "    ForceShutDown();\n}\n");
    Write();
    const apptest::RunResult r =
        Run("pump 3 tap Z\n"
            "on \"window select\" tap UP\n"
            "+3 tap Z\n"
            "limit presents 3000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto lines = r.TraceLines();
    const int start = apptest::Find(lines, "mapfunc \"MapA\"");
    const int end = apptest::Find(lines, "flow CShutDownHandler");
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    // Two frames of a random transition, 30 of animation, one of the glide, 15 of the fade.
    EXPECT_EQ(apptest::CountPrefix(lines, "present ", size_t(start), size_t(end)), 2 + 30 + 1 + 15);
    EXPECT_EQ(Saved({"dir"}).at("dir"), 3);
}

}  // namespace
