// The map renderer: every cell back to front, each stack bottom up, chips with their blends and
// animations, walls cut away where they would hide open floor, the characters on each part.
#include "world/view/MapRender.h"

#include <cmath>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "scenario/MapKindData.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/window/WorldMath.h"

int32_t g_animateFlag = 0;
int32_t g_highlightMode = 0;
int32_t g_lightMode = 0;
uint32_t g_backColor = 0;

namespace {

// The kinds' drawing mode for the highlight: 1 red, 2 blue, anything else the effect's blend.
int HighlightDrawMode() {
    return g_highlightMode == 1 || g_highlightMode == 2 ? g_highlightMode : 0;
}

// One pass of a part's animation: the countdown restarts from the kind's period when it has
// run out; when it runs out now, the kind turns into its next kind (none when that does not
// resolve) and the answer is true.
template <class Kind>
bool Animate(Kind*& kind, int32_t& countdown) {
    const int32_t period = kind->period.value;
    if (period == 0) return false;
    if (countdown < 1) countdown = period;
    countdown = ClampToInt(int64_t{countdown} - 1);
    if (countdown >= 1) return false;
    kind = static_cast<Kind*>(kind->nextKind.record);
    return true;
}

// Whether a picture of w x h pixels at (x, y) reaches the screen's clip rectangle. One that
// does not is not handed to the stamps at all: they would draw nothing of it, and most chips of
// a large map lie off the screen.
bool Reaches(int64_t x, int64_t y, int64_t w, int64_t h) {
    const CClipRect& clip = g_screen->clipRect;
    return x < clip.x1 && y < clip.y1 && x + w > clip.x0 && y + h > clip.y0;
}

bool ObjectChipReaches(const CObjectData& kind, int64_t sx, int64_t sy) {
    if (kind.large) return Reaches(sx - 20, sy - 10, 80, int64_t{kind.height} * 10 + 41);
    return Reaches(sx, sy, 40, int64_t{kind.height} * 10 + 21);
}

// Drawing a crowded map waits on memory: the cells come in draw order, not in the order they
// lie in, and each character's link node and the character itself lie anywhere. So the pass
// keeps the cells it will draw next in a ring and asks early for what drawing them will read:
// the cell's slot, its bottom surface, the first character node there, what is drawn of that
// character.
// Each stage follows the links as they stand at that moment (the drawing before may move
// or take off characters) and only prefetches, so a hint that comes to nothing costs little.
template <class Visit>
void ForEachCellLookingAhead(const CMap& map, int32_t d, int64_t originX, int64_t originY,
                             Visit visit) {
    struct Ahead {
        CMapSurface* const* slot;
        int32_t x, y;
        int64_t sx, sy;
    };
    constexpr uint32_t kRing = 64;        // cells entered and not yet drawn, at most
    constexpr uint32_t kSurfaceLag = 16;  // after the slot: the surface,
    constexpr uint32_t kNodeLag = 32;     // its first character node,
    constexpr uint32_t kCharaLag = 48;    // and that node's character
    Ahead ring[kRing];
    uint32_t entered = 0;
    const auto at = [&](uint32_t n) -> Ahead& { return ring[n % kRing]; };
    map.ForEachCellInDrawOrder(
        d, originX, originY, [&](int32_t x, int32_t y, int64_t sx, int64_t sy) {
            const uint32_t n = entered++;
            Ahead& cell = at(n);
            cell = {map.cells + (int64_t{map.width} * y + x), x, y, sx, sy};
            PrefetchCellStage(cell.slot, 0);
            if (n >= kCharaLag) {
                PrefetchCellStage(at(n - kSurfaceLag).slot, 1);
                PrefetchCellStage(at(n - kNodeLag).slot, 2);
                if (const CChara* c = PrefetchCellStage(at(n - kCharaLag).slot, 3))
                    c->PrefetchForDrawing();
            }
            if (n + 1 >= kRing) {
                const Ahead& due = at(n + 1 - kRing);
                visit(due.x, due.y, due.sx, due.sy);
            }
        });
    for (uint32_t n = entered >= kRing ? entered + 1 - kRing : 0; n < entered; ++n)
        visit(at(n).x, at(n).y, at(n).sx, at(n).sy);
}

// The cells in draw order; on a map whose cells or characters do not stay in the caches from
// one pass to the next, looking ahead.
template <class Visit>
void ForEachCellToDraw(const CMap& map, int32_t d, int64_t originX, int64_t originY, Visit visit) {
    constexpr int64_t kCachedCells = 256 * 256;
    if (int64_t{map.width} * map.height > kCachedCells || MapCharaNodeCount() >= kPrefetchingCrowd)
        ForEachCellLookingAhead(map, d, originX, originY, visit);
    else
        map.ForEachCellInDrawOrder(d, originX, originY, visit);
}

void FillScreen(uint32_t color) {
    g_screen->FillRect(0, 0, g_screen->width, g_screen->height, color);
}

}  // namespace

int32_t ChipBlend(int32_t effect) {
    if (g_lightMode != 0) return (effect & 0xF0) | g_lightMode;
    return effect;
}

void DrawSurfaceChip(const CSurfaceData& kind, int64_t sx, int64_t sy, int32_t h, int variant,
                     int32_t effect) {
    if (!Reaches(sx, sy, 40, int64_t{h} * 10 + 21)) return;
    kind.Draw(*g_screen, ScreenCoord(sx), ScreenCoord(sy), h, variant, HighlightDrawMode(),
              ChipBlend(effect));
}

void DrawObjectChip(const CObjectData& kind, int64_t sx, int64_t sy, int variant, int32_t effect) {
    if (!ObjectChipReaches(kind, sx, sy)) return;
    kind.Draw(*g_screen, ScreenCoord(sx), ScreenCoord(sy), variant, HighlightDrawMode(),
              ChipBlend(effect));
}

void CMap::Render(int32_t originX, int32_t originY, int32_t d, int32_t animate) {
    g_animateFlag = animate;
    g_highlightMode = 0;
    if (g_backColor != kNoBackColor) FillScreen(g_backColor);
    if (animate) RunAllAnimQueues();  // before any cell is drawn
    ForEachCellToDraw(*this, d, originX, originY,
                      [&](int32_t x, int32_t y, int64_t sx, int64_t sy) {
                          cells[width * y + x]->DrawCell(*this, x, y, 0, sx, sy, d);
                      });
}

void CMap::RenderRange(int32_t originX, int32_t originY, int32_t d, int32_t cx, int32_t cy,
                       int32_t facing, float min, float max, float degrees, int32_t mode) {
    g_animateFlag = 0;
    g_highlightMode = 0;
    const float half = degrees * 3.1415927f * 0.0027777778f;
    FillScreen(g_backColor);  // in this pass also when it is ~0
    ForEachCellToDraw(
        *this, d, originX, originY, [&](int32_t x, int32_t y, int64_t sx, int64_t sy) {
            // Forward and side offsets of the cell from the centre, by the facing.
            int64_t forward = 0;
            int64_t side = 0;
            switch (DirIndex(facing)) {
                case 0:
                    forward = int64_t{cx} - x;
                    side = int64_t{cy} - y;
                    break;
                case 1:
                    forward = int64_t{cy} - y;
                    side = int64_t{x} - cx;
                    break;
                case 2:
                    forward = int64_t{x} - cx;
                    side = int64_t{y} - cy;
                    break;
                default:
                    forward = int64_t{y} - cy;
                    side = int64_t{cx} - x;
                    break;
            }
            const double dist =
                std::sqrt(double(forward) * double(forward) + double(side) * double(side));
            const double angle = dist == 0 ? 0.0 : std::acos(double(forward) / dist);
            g_highlightMode = min <= dist && dist <= max && angle <= half ? mode : 0;
            cells[width * y + x]->DrawCell(*this, x, y, 0, sx, sy, d);
        });
}

void CMapSurface::DrawCell(const CMap& map, int32_t cellX, int32_t cellY, int64_t z, int64_t sx,
                           int64_t sy, int d) {
    for (CMapSurface* s = this; s != nullptr; s = s->Next()) {
        const int64_t rise = int64_t{s->gap} + s->height;
        z += rise;
        sy -= rise * 10;  // the top of this surface
        if (s->kind != nullptr) {
            DrawSurfaceChip(*s->kind, sx, sy, s->height, TurnDir(s->dir, d), s->effect);
            if (g_animateFlag) Animate(s->kind, s->countdown);
        }
        const int32_t effectLow = s->effect & 15;
        ForEachLinkedChara(&s->charas, [&](CChara* chara) {
            chara->DrawInCell(cellX, cellY, ClampToInt(z), ClampToInt(sx), ClampToInt(sy), d,
                              effectLow);
        });
        if (s->objects != nullptr) s->objects->DrawStack(map, cellX, cellY, z, sx, sy, d);
    }
}

void CMapObject::DrawStack(const CMap& map, int32_t cellX, int32_t cellY, int64_t z, int64_t sx,
                           int64_t sy, int d) {
    // The three cells behind an object and the two in front, by view direction.
    static constexpr int kBehind[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    const int view = DirIndex(d);
    const int dx = kBehind[view][0];
    const int dy = kBehind[view][1];
    for (CMapObject* o = this; o != nullptr; o = o->Next()) {
        const int64_t rise = int64_t{o->gap} + o->height;
        z += rise;
        sy -= rise * 10;
        if (o->kind != nullptr) {
            const CObjectData* drawn = o->kind;
            int variant = TurnDir(o->dir, d);
            int32_t effect = o->effect;
            const auto* cutAway = static_cast<const CObjectData*>(o->kind->cutAwayKind.record);
            // The cells around a wall are looked at only when one of its pictures can show.
            if (o->kind->IsWall() && cutAway != nullptr &&
                (ObjectChipReaches(*o->kind, sx, sy) || ObjectChipReaches(*cutAway, sx, sy))) {
                const int a = map.GetWallState(cellX - dx, cellY - dy);
                const int b = map.GetWallState(cellX - dx, cellY);
                const int c = map.GetWallState(cellX, cellY - dy);
                // Open floor behind (and no edge of the map): the cut-away kind, half-
                // transparent, its variant from the walls in front.
                if (a != 2 && b != 2 && c != 2 && (a == 0 || b == 0 || c == 0)) {
                    const bool even = (view & 1) == 0;
                    const bool f1 = even ? map.HasWallObject(cellX + dx, cellY)
                                         : map.HasWallObject(cellX, cellY + dy);
                    const bool f2 = even ? map.HasWallObject(cellX, cellY + dy)
                                         : map.HasWallObject(cellX + dx, cellY);
                    variant = f1 ? (f2 ? 0 : 3) : (f2 ? 1 : 2);
                    drawn = cutAway;
                    effect |= 16;
                }
            }
            DrawObjectChip(*drawn, sx, sy, variant, effect);
            // An object takes the height of the kind it turns into.
            if (g_animateFlag && Animate(o->kind, o->countdown) && o->kind != nullptr)
                o->height = o->kind->height;
        }
        const int32_t effectLow = o->effect & 15;
        ForEachLinkedChara(&o->charas, [&](CChara* chara) {
            chara->DrawInCell(cellX, cellY, ClampToInt(z), ClampToInt(sx), ClampToInt(sy), d,
                              effectLow);
        });
    }
}
