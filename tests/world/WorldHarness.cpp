// The world test harness: kinds, synthetic sheets, screen and scenario set-up, generated maps.
#include "tests/world/WorldHarness.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/MainWindow.h"
#include "scenario/Sheets.h"
#include "world/view/MapRender.h"
#include "world/view/View.h"

namespace worldtest {

namespace {

// Sets up a world that tests can render: surface and object kinds come from two tables, each of
// their chips is painted on a sheet as a coloured block, and maps are built from those kinds. The
// harness's constructor makes the scenario, points the global scenario and screen at its own,
// paints the sheets and installs an empty map; its destructor puts both pointers back. The kinds
// must exist before the sheets, because painting walks them and stores their frame positions. Map
// parts hold pointers to kinds looked up through the harness, so they belong to its lifetime.
constexpr int kSlotWidth = 80;  // every chip has a slot of its own on its sheet
// A block takes its face height plus 10 pixels a height step, and DrawBlock checks no bounds. The
// tallest here is the large object of height 4: 41 + 40 = 81 rows.
constexpr int kSheetHeight = 100;

// The range lowest to highest is inclusive and gives one chip per height. A next of 0 means no
// following kind.
struct SurfaceSpec {
    int32_t id;
    int32_t lowest, highest;
    bool directional;
    int32_t period, next;
    int32_t walkable;
};
// Row order is the order of the record list and so of the sheet's slots. kWaterA and kWaterB name
// each other, which makes a loop; kLost names an id that no row has.
const SurfaceSpec kSurfaces[] = {
    {kGround, 0, 3, false, 0, 0, 1},       {kFloor, 0, 3, true, 0, 0, 1},
    {kWaterA, 0, 3, false, 2, kWaterB, 1}, {kWaterB, 0, 3, false, 2, kWaterA, 1},
    {kNarrow, 2, 4, false, 0, 0, 1},       {kLost, 0, 3, false, 1, kMissingKind, 1},
    {kBlocked, 0, 3, false, 0, 0, 0},
};

// In next and cutAway, 0 means no reference; other values are object ids, resolved once the whole
// list exists.
struct ObjectSpec {
    int32_t id;
    int32_t height;
    bool large, directional;
    int32_t period, next, cutAway;
    int32_t standable;
};
// The two flags alternate between heights 1 and 5, so a step to the next kind also changes the
// height. kLostWall and kLostObject carry a reference that no row answers, one in each reference
// field.
const ObjectSpec kObjects[] = {
    {kWall, 3, false, true, 0, 0, kCutWall, 0},
    {kCutWall, 1, false, true, 0, 0, 0, 0},
    {kBox, 2, false, false, 0, 0, 0, 1},
    {kTree, 4, true, false, 0, 0, 0, 0},
    {kFlagA, 1, false, false, 1, kFlagB, 0, 1},
    {kFlagB, 5, false, false, 1, kFlagA, 0, 1},
    {kLostWall, 3, false, false, 0, 0, kMissingKind, 0},
    {kFlat, 0, false, false, 0, 0, 0, 1},
    {kLostObject, 2, false, false, 1, kMissingKind, 0, 1},
};

// Multiplies before dividing, so integer division costs less than one step a channel: 0xFF at 60
// percent gives 153.
uint32_t Shade(uint32_t color, int percent) {
    const uint32_t r = ((color >> 16) & 0xFF) * percent / 100;
    const uint32_t g = ((color >> 8) & 0xFF) * percent / 100;
    const uint32_t b = (color & 0xFF) * percent / 100;
    return r << 16 | g << 8 | b;
}

// A block as the quarter view shows it: a diamond top face `faceH` high over the full width,
// sides `body` pixels tall below it, and a mark on the top face's edge toward `variant` (none
// for -1): 0 up-left, 1 up-right, 2 down-right, 3 down-left.
void DrawBlock(CBitmap& sheet, int x0, int y0, int w, int faceH, int body, uint32_t top,
               int variant) {
    // Pixels are tested at their centres, hence the 0.5 below, which keeps the shape symmetric:
    // with w = 40, cx runs from -19.5 to 19.5.
    const double halfW = w / 2.0;
    const double halfH = faceH / 2.0;
    const uint32_t left = Shade(top, 60);
    const uint32_t right = Shade(top, 80);
    for (int py = 0; py < faceH + body; ++py) {
        for (int px = 0; px < w; ++px) {
            const double cx = px + 0.5 - halfW;
            const double cy = py + 0.5;
            uint32_t color = kSheetKey;
            // A diamond is the set of points whose distances from the centre, each as a share of
            // the half axis, sum to at most 1.
            if (std::abs(cx) / halfW + std::abs(cy - halfH) / halfH <= 1.0) {
                color = top;
            } else if (cy >= halfH && (cy <= halfH + body ||
                                       std::abs(cx) / halfW + (cy - halfH - body) / halfH <= 1.0)) {
                color = px < w / 2 ? left : right;
            }
            // Pixels outside the block are written too, with the key colour, so the whole w by
            // faceH + body rectangle is overwritten and must lie within the sheet.
            sheet.pixels[size_t(y0 + py) * sheet.width + x0 + px] = color;
        }
    }
    if (variant < 0) return;
    // The mark sits at the quarter points, where the diamond's edge passes. For w = 40 and faceH =
    // 21, variant 0 is centred on (10, 5) and variant 2 on (30, 15).
    const int mx = (variant == 0 || variant == 3) ? w / 4 : 3 * w / 4;
    const int my = (variant == 0 || variant == 1) ? faceH / 4 : 3 * faceH / 4;
    for (int py = my - 1; py <= my + 1; ++py)
        for (int px = mx - 2; px < mx + 2; ++px)
            sheet.pixels[size_t(y0 + py) * sheet.width + x0 + px] = kMarkColor;
}

template <class Kind>
Kind* FindKind(CRecord* list, int32_t id) {
    // The cast is unchecked, so the list must hold records of type Kind.
    return static_cast<Kind*>(CRecord::FindById(list, id));
}

}  // namespace

// Variant adds 6 a step to red and height 10 a step to blue. Surface kind 1, variant 2, height 3
// turns 0x40A040 into 0x4CA05E. The caps at 255 keep a sum from spilling into the next channel,
// and a negative height counts as 0.
uint32_t ChipColor(bool object, int32_t kind, int variant, int32_t height) {
    // Surfaces in greens and browns, objects in blues and reds; every (kind, variant,
    // height) its own colour.
    static const uint32_t kSurfaceBase[] = {0x000000, 0x40A040, 0xB08040, 0x3060D0,
                                            0x3080F0, 0xC0C040, 0xA040A0, 0x808080};
    static const uint32_t kObjectBase[] = {0x000000, 0xD06030, 0xE0A070, 0x806040, 0x208020,
                                           0xE04040, 0x40E0E0, 0x9090D0, 0xD0D0D0, 0x60A0A0};
    const uint32_t base =
        object ? kObjectBase[std::clamp(kind, 0, 9)] : kSurfaceBase[std::clamp(kind, 0, 7)];
    // The base is picked with the id clamped to its table, so ids past the end share the last
    // entry.
    const uint32_t r = std::min<uint32_t>(255, ((base >> 16) & 0xFF) + 6 * uint32_t(variant));
    const uint32_t g = (base >> 8) & 0xFF;
    const uint32_t b = std::min<uint32_t>(255, (base & 0xFF) + 10 * uint32_t(std::max(0, height)));
    return r << 16 | g << 8 | b;
}

std::unique_ptr<CScenarioData> MakeKindScenario() {
    auto root = std::make_unique<CScenarioData>();
    root->scenarioKey.Assign("world harness");
    // Points at the field that receives the next record, first the list head and then each
    // record's next, so appending keeps table order without a special case for the first.
    CRecord** link = &root->surfaceList;
    for (const SurfaceSpec& s : kSurfaces) {
        auto* kind = new CSurfaceData("surface");
        kind->id = s.id;
        kind->lowestHeight = s.lowest;
        kind->highestHeight = s.highest;
        // Both ends count: 2 to 4 gives 3 heights. BuildSheets reserves its slots by this number,
        // so it must match the range.
        kind->heightCount = s.highest - s.lowest + 1;
        kind->directional = s.directional;
        kind->period.value = s.period;
        kind->nextKind.value = s.next;
        kind->walkable.value = s.walkable;
        *link = kind;
        link = &kind->next;
    }
    link = &root->objectList;
    for (const ObjectSpec& o : kObjects) {
        auto* kind = new CObjectData("object");
        kind->id = o.id;
        kind->height = o.height;
        kind->large = o.large;
        kind->directional = o.directional;
        kind->period.value = o.period;
        kind->nextKind.value = o.next;
        kind->cutAwayKind.value = o.cutAway;
        kind->standable.value = o.standable;
        *link = kind;
        link = &kind->next;
    }
    // References are resolved in a second pass because a row may name a later one, as kWaterA does
    // kWaterB. The value stays set even when the lookup finds no record.
    for (CRecord* r = root->surfaceList; r; r = r->next) {
        auto* kind = static_cast<CSurfaceData*>(r);
        kind->nextKind.record = kind->nextKind.value != 0
                                    ? CRecord::FindById(root->surfaceList, kind->nextKind.value)
                                    : nullptr;
    }
    for (CRecord* r = root->objectList; r; r = r->next) {
        auto* kind = static_cast<CObjectData*>(r);
        for (CDataRef* ref : {&kind->nextKind, &kind->cutAwayKind})
            ref->record =
                ref->value != 0 ? CRecord::FindById(root->objectList, ref->value) : nullptr;
    }
    return root;
}

void BuildSheets(CScenarioData& root) {
    // Slots are counted first because the sheet is created once at its full width. These surfaces
    // need 39, the directional one taking 4 x 4 = 16, so the sheet is 3120 pixels wide.
    int slots = 0;
    for (CRecord* r = root.surfaceList; r; r = r->next) {
        auto* kind = static_cast<CSurfaceData*>(r);
        slots += (kind->directional ? 4 : 1) * kind->heightCount;
    }
    // At least one slot is made, so an empty list still gives a sheet with a width.
    g_surfaceSheet.Create(kSlotWidth * std::max(slots, 1), kSheetHeight);
    std::fill(g_surfaceSheet.pixels,
              g_surfaceSheet.pixels + size_t(g_surfaceSheet.width) * g_surfaceSheet.height,
              kSheetKey);
    g_surfaceSheet.colorKey = kSheetKey;
    int slot = 0;
    for (CRecord* r = root.surfaceList; r; r = r->next) {
        auto* kind = static_cast<CSurfaceData*>(r);
        const int variants = kind->directional ? 4 : 1;
        // Emptied first, so painting the same scenario again replaces the positions instead of
        // adding to them.
        kind->frames.x.clear();
        kind->frames.y.clear();
        for (int v = 0; v < variants; ++v) {
            // Heights run fastest within a variant, so a chip's frame index is v * heightCount +
            // (h - lowestHeight): variant 2, height 1 of kFloor is 2 * 4 + 1 = 9.
            for (int32_t h = kind->lowestHeight; h <= kind->highestHeight; ++h, ++slot) {
                kind->frames.x.push_back(slot * kSlotWidth);
                kind->frames.y.push_back(0);
                DrawBlock(g_surfaceSheet, slot * kSlotWidth, 0, 40, 21, 10 * h,
                          ChipColor(false, kind->id, v, h), kind->directional ? v : -1);
            }
        }
    }

    slots = 0;
    for (CRecord* r = root.objectList; r; r = r->next)
        slots += static_cast<CObjectData*>(r)->directional ? 4 : 1;
    g_objectSheet.Create(kSlotWidth * std::max(slots, 1), kSheetHeight);
    std::fill(g_objectSheet.pixels,
              g_objectSheet.pixels + size_t(g_objectSheet.width) * g_objectSheet.height, kSheetKey);
    g_objectSheet.colorKey = kSheetKey;
    slot = 0;
    for (CRecord* r = root.objectList; r; r = r->next) {
        auto* kind = static_cast<CObjectData*>(r);
        const int variants = kind->directional ? 4 : 1;
        kind->frames.x.clear();
        kind->frames.y.clear();
        // An object has a single height, so its frame index is the variant alone.
        for (int v = 0; v < variants; ++v, ++slot) {
            kind->frames.x.push_back(slot * kSlotWidth);
            kind->frames.y.push_back(0);
            // A large object fills its 80-pixel slot exactly; a wider block would paint over the
            // next slot.
            const int w = kind->large ? 80 : 40;
            DrawBlock(g_objectSheet, slot * kSlotWidth, 0, w, kind->large ? 41 : 21,
                      10 * kind->height, ChipColor(true, kind->id, v, kind->height),
                      kind->directional ? v : -1);
        }
    }
}

// ---- WorldHarness ---------------------------------------------------------------------------

WorldHarness::WorldHarness()
    : root_(MakeKindScenario()), savedScreen_(g_screen), savedScenario_(g_scenarioData) {
    g_scenarioData = root_.get();
    g_screen = &screen;
    BuildSheets(*root_);
    g_renderDir = 0;
    g_renderOriginX = g_renderOriginY = 0;
    g_animateFlag = g_highlightMode = g_lightMode = 0;
    g_backColor = 0;
    // Deletes whatever map was current and leaves an empty one, so the global map pointer is not
    // null before a test installs its own.
    UseMap(new CMap(0, 0));
}

WorldHarness::~WorldHarness() {
    // The test's map is deleted while root_ still holds the kinds its parts point to. The empty
    // map stays current afterwards, until another UseMap replaces it.
    UseMap(new CMap(0, 0));
    g_surfaceSheet.Free();
    g_objectSheet.Free();
    g_screen = savedScreen_;
    g_scenarioData = savedScenario_;
    g_renderDir = 0;
    g_lightMode = 0;
    g_highlightMode = 0;
    g_backColor = 0;
}

CSurfaceData* WorldHarness::Surface(int32_t id) const {
    return FindKind<CSurfaceData>(root_->surfaceList, id);
}

CObjectData* WorldHarness::Object(int32_t id) const {
    return FindKind<CObjectData>(root_->objectList, id);
}

// Takes ownership of map, which must not be null, and deletes the previous one, so references to
// that are dead afterwards. Passing the current map again leaves it alone.
CMap& WorldHarness::UseMap(CMap* map) {
    if (map != g_currentMap) delete g_currentMap;
    g_currentMap = map;
    return *map;
}

void WorldHarness::RenderCentered(int d, int32_t cx, int32_t cy, int32_t h, int32_t animate) {
    g_renderDir = d;
    // The origin passed to Render is read from the globals, so the centre has to be set before
    // that call.
    SetRenderCenterCell(cx, cy, h);
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, d, animate);
}

// ---- Building maps --------------------------------------------------------------------------

CMapSurface* NewSurface(const WorldHarness& h, int32_t x, int32_t y, int32_t gap, int32_t height,
                        int32_t kind, int32_t dir) {
    // The constructor gets kNoDirection and the field is set afterwards, so dir reaches the part
    // unchanged.
    auto* s = new CMapSurface(x, y, gap, height, h.Surface(kind), kNoDirection);
    s->dir = dir;  // as a file stores it, whatever the kind
    return s;
}

CMapObject* NewObject(const WorldHarness& h, int32_t x, int32_t y, int32_t gap, int32_t kind,
                      int32_t dir) {
    auto* o = new CMapObject(x, y, gap, h.Object(kind), kNoDirection);
    o->dir = dir;
    return o;
}

// Puts the stack in the cell at width * y + x, so x and y must be inside the map. The old bottom
// surface is deleted first; bottom must therefore not be the stack already there.
void PutStack(CMap& map, int32_t x, int32_t y, CMapSurface* bottom) {
    CMapSurface*& slot = map.cells[map.width * y + x];
    delete slot;
    slot = bottom;
}

// The same side and seed give the same map, since every choice comes from one generator in a fixed
// order. Adding, dropping or moving a draw changes the cells after it. The caller owns the result
// and can hand it to UseMap.
CMap* GenerateBenchMap(const WorldHarness& h, int32_t side, uint32_t seed) {
    auto* map = new CMap(side, side);
    std::mt19937 random(seed);
    auto percent = [&] { return int(random() % 100); };
    auto effect = [&] {
        // One draw decides among four outcomes: 70 percent 0, 20 percent 16, and 5 percent each 1
        // and 2.
        const int p = percent();
        if (p < 70) return 0;
        if (p < 90) return 16;
        return p < 95 ? 1 : 2;
    };
    constexpr int kRoom = 8;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const bool animated = percent() < 10;
            // The second draw happens just for cells that are not animated, so ground and floor
            // get about 45 percent of all cells each.
            const int32_t groundKind = animated ? kWaterA : (percent() < 50 ? kGround : kFloor);
            // One draw a statement: the order of a call's arguments is the compiler's.
            const int32_t groundHeight = 1 + int32_t(random() % 3);
            const int32_t groundDir = int32_t(random() % 4);
            CMapSurface* bottom = NewSurface(h, x, y, 0, groundHeight, groundKind, groundDir);
            bottom->effect = effect();
            // Follows the uppermost surface, so an object stands on the upper floor where there is
            // one and otherwise on the ground.
            CMapSurface* top = bottom;
            if (percent() < 25) {
                const int32_t gap = 2 + int32_t(random() % 3);
                const int32_t floorDir = int32_t(random() % 4);
                top = NewSurface(h, x, y, gap, 1, kFloor, floorDir);
                top->effect = effect();
                bottom->next = top;
            }
            // Rooms: walls along two sides of every 8 x 8 block, an opening in the middle.
            const bool wallRow = y % kRoom == 0 && x % kRoom != kRoom / 2;
            const bool wallColumn = x % kRoom == 0 && y % kRoom != kRoom / 2;
            CMapObject* object = nullptr;
            // A corner such as (0, 0) is on both walls and takes the row's direction, 1. An
            // opening such as (4, 0) is on neither and can still get a random object below.
            if (wallRow || wallColumn) {
                object = NewObject(h, x, y, 0, kWall, wallRow ? 1 : 0);
            } else if (percent() < 20) {
                // kBox is listed twice to be drawn half the time. Animated cells take kFlagA
                // without using a draw.
                static const int32_t kinds[] = {kBox, kTree, kFlagA, kBox};
                const int32_t kind = animated ? kFlagA : kinds[random() % 4];
                object = NewObject(h, x, y, 0, kind);
            }
            if (object != nullptr) {
                object->effect = effect();
                top->objects = object;
            }
            PutStack(*map, x, y, bottom);
        }
    }
    return map;
}

}  // namespace worldtest
