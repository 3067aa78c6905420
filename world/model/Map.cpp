// The map model: parts and their chains, the map's cells, queries and edits, the current map.
#include "world/model/Map.h"

#include <iterator>
#include <string>

#include "platform/Bitmap.h"
#include "scenario/MapKindData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/window/WorldMath.h"

// Holds the map as a grid of cells, each a stack of surfaces linked from the ground up; a surface
// carries a chain of objects, and both kinds of part carry a list of characters. A part knows just
// its gap to what lies under it and its own height, so queries walk up the cell adding both in 64
// bits and clamp the answer. Objects and the next surface are both measured from the top of the
// same surface. Edits must leave every slot of the grid with a surface, which ResetCell supplies.
CMap* g_currentMap = new CMap(0, 0);

namespace {

constexpr const char kDefaultMapPicture[] = "_Map.bmp";

// The head character of a part's list.
CChara* HeadChara(const CRecord* charas) {
    // The list must not be empty; the callers test it before they ask.
    return static_cast<const CCharaList*>(charas)->Chara();
}

// What the part adds to the height of its stack: gap 3 and height 5 raise it by 8. The gap is
// widened first, so two large values cannot overflow.
int64_t Rise(const CMapPart* part) {
    return int64_t{part->gap} + part->height;
}

}  // namespace

// ---- CMapPart -------------------------------------------------------------------------------

CMapPart::CMapPart(int32_t x, int32_t y, int32_t gap, int32_t height)
    : x(x), y(y), gap(gap), height(height) {}

CMapPart::CMapPart(const CMapPart& other)
    : CRecord(other),
      x(other.x),
      y(other.y),
      gap(other.gap),
      height(other.height),
      dir(other.dir),
      effect(other.effect) {}

CRecord* CMapPart::Clone() const {
    return new CMapPart(*this);
}

// A chain stays within one cell, so the next part takes over the position and leaves the rest for
// the reader to fill.
CRecord* CMapPart::CreateNext(CDataFile&) {
    return new CMapPart(x, y, 0, 0);
}

// ---- CMapSurface ----------------------------------------------------------------------------

CMapSurface::CMapSurface(int32_t x, int32_t y, int32_t gap, int32_t height, CSurfaceData* kind,
                         int32_t dir)
    : CMapPart(x, y, gap, height), kind(kind) {
    // A direction given for a kind that has none is dropped, so such a part is not turned with the
    // view.
    this->dir = kind != nullptr && kind->directional ? dir : kNoDirection;
}

// Copies this one surface with its whole object chain, but not the characters: a character stands
// in one place, so a copy starts without them.
CMapSurface::CMapSurface(const CMapSurface& other) : CMapPart(other), kind(other.kind) {
    if (other.objects != nullptr) objects = static_cast<CMapObject*>(other.objects->Clone());
}

CMapSurface::~CMapSurface() {
    // The objects go first, each taking the characters off itself, then the surface clears its own
    // list.
    delete objects;
    objects = nullptr;
    ClearCharas();
    // CRecord's destructor deletes the surfaces above, in a loop.
}

CMapSurface* CMapSurface::Top() {
    CMapSurface* top = this;
    while (top->next != nullptr) top = top->Next();
    return top;
}

CRecord* CMapSurface::Clone() const {
    auto* head = new CMapSurface(*this);
    // The copy constructor makes single surfaces, so the chain is rebuilt here link by link; a
    // loop keeps a tall stack from nesting calls. Surfaces below this one are not part of the
    // clone.
    CRecord** link = &head->next;
    for (const CMapSurface* s = Next(); s != nullptr; s = s->Next()) {
        auto* copy = new CMapSurface(*s);
        *link = copy;
        link = &copy->next;
    }
    return head;
}

CRecord* CMapSurface::CreateNext(CDataFile&) {
    return new CMapSurface(x, y, 0, 0, nullptr, kNoDirection);
}

// Measures from under this surface's gap upward, so it gives the cell's full height only when
// called on the bottom surface. Just the topmost surface's objects count, since those further down
// stand inside the gap of the surface above them. Surfaces rising 2 and 5 with objects rising 3 on
// top give 7 without objects and 10 with them.
int64_t CMapSurface::StackHeight64(bool withObjects) const {
    int64_t sum = 0;
    const CMapSurface* top = this;
    for (const CMapSurface* s = this; s != nullptr; s = s->Next()) {
        sum += Rise(s);
        top = s;
    }
    if (withObjects && top->objects != nullptr) sum += top->objects->StackHeight64();
    return sum;
}

int32_t CMapSurface::GetStackHeight(bool withObjects) const {
    return ClampToInt(StackHeight64(withObjects));
}

// The room over the surface's top, with 0 meaning that nobody can stand there. The lowest object
// is asked before the next surface because it stands between the two, and its gap is exactly the
// free room.
int32_t CMapSurface::GetFreeSpace() const {
    if (kind == nullptr || kind->walkable.value == 0) return 0;
    if (objects != nullptr) return objects->gap;
    if (next != nullptr) return Next()->gap;
    return kUnboundedSpace;
}

void CMapSurface::ClearCharas() {
    ClearCharaList(charas);
}

// ---- CMapObject -----------------------------------------------------------------------------

CMapObject::CMapObject(int32_t x, int32_t y, int32_t gap, CObjectData* kind, int32_t dir)
    : CMapPart(x, y, gap, kind != nullptr ? kind->height : 0), kind(kind) {
    this->dir = kind != nullptr && kind->directional ? dir : kNoDirection;
}

CMapObject::CMapObject(const CMapObject& other) : CMapPart(other), kind(other.kind) {}

CMapObject::~CMapObject() {
    ClearCharas();
}

CMapObject* CMapObject::Top() {
    CMapObject* top = this;
    while (top->next != nullptr) top = top->Next();
    return top;
}

CRecord* CMapObject::Clone() const {
    auto* head = new CMapObject(*this);
    CRecord** link = &head->next;
    for (const CMapObject* o = Next(); o != nullptr; o = o->Next()) {
        auto* copy = new CMapObject(*o);
        *link = copy;
        link = &copy->next;
    }
    return head;
}

CRecord* CMapObject::CreateNext(CDataFile&) {
    return new CMapObject(x, y, 0, nullptr, kNoDirection);
}

int64_t CMapObject::StackHeight64() const {
    int64_t sum = 0;
    for (const CMapObject* o = this; o != nullptr; o = o->Next()) sum += Rise(o);
    return sum;
}

int32_t CMapObject::GetStackHeight() const {
    return ClampToInt(StackHeight64());
}

// An object needs its surface to answer, because the room over the last object ends at the next
// surface, whose gap is counted from the surface's top and not from the object's.
int32_t CMapObject::GetFreeSpace(const CMapSurface* surface) const {
    if (kind != nullptr && kind->standable.value == 0) return 0;
    if (surface == nullptr) return 0;
    // This object's top measured from the surface's top.
    int64_t top = 0;
    const CMapObject* o = surface->objects;
    for (; o != nullptr; o = o->Next()) {
        // With a next surface at gap 10 and objects rising 4 up to this one, 6 remain. Objects
        // that reach past the next surface make the result negative.
        top += Rise(o);
        if (o == this) break;
    }
    // The object is not in this surface's chain, so its height there is unknown and no room is
    // granted.
    if (o == nullptr) return 0;
    if (next != nullptr) return Next()->gap;
    if (surface->next != nullptr) return ClampToInt(surface->Next()->gap - top);
    return kUnboundedSpace;
}

void CMapObject::ClearCharas() {
    ClearCharaList(charas);
}

// ---- Editing aids ----------------------------------------------------------------------------

namespace {

// The marker of a surface without kind, by draw mode; a mode the kinds do not draw in shows
// none either.
constexpr uint32_t kMarkerColours[] = {0x808080, 0xFF0000, 0x0000FF, 0x00FF00};
constexpr int kMarkerWidth = 40;
constexpr int kMarkerHeight = 21;

// A screen coordinate of the editing draws: a far-off part clamps to the int range and is
// clipped by the bitmap.
int ScreenInt(int64_t v) {
    return ClampToInt(v);
}

// Picking compares whole cells, not pixels: the part is hit when its anchor is exactly the cell
// asked for.
bool AnchoredAt(const CMapPart& part, int64_t top, int d, int px, int py) {
    int32_t ax = 0, ay = 0;
    part.GetAnchor(top, d, &ax, &ay);
    return ax == px && ay == py;
}

}  // namespace

// Shifts the part's cell diagonally by one cell for every two units of `top`, toward the corner
// that the view direction selects. A part at (10, 10) with top 5 has k = 2 and in case 0 is
// anchored at (8, 8). The sums are 64-bit and clamped at the end, and either output may be null.
void CMapPart::GetAnchor(int64_t top, int d, int32_t* ax, int32_t* ay) const {
    // Half the height, rounded toward the ground's far side (an arithmetic shift floors).
    const int64_t k = top >> 1;
    int64_t cx = x, cy = y;
    switch (DirIndex(d)) {
        case 0:
            cx -= k, cy -= k;
            break;
        case 1:
            cx -= k, cy += k;
            break;
        case 2:
            cx += k, cy += k;
            break;
        default:
            cx += k, cy -= k;
            break;
    }
    if (ax != nullptr) *ax = ClampToInt(cx);
    if (ay != nullptr) *ay = ClampToInt(cy);
}

// Walks the stack upward and lets later hits replace earlier ones, so of several parts anchored at
// the cell the highest in the walk wins. Null when none is.
CMapPart* CMapSurface::Pick(int px, int py, int d) {
    CMapPart* picked = nullptr;
    int64_t top = 0;
    for (CMapSurface* s = this; s != nullptr; s = s->Next()) {
        top += Rise(s);
        if (AnchoredAt(*s, top, d, px, py)) picked = s;
        if (s->objects == nullptr) continue;
        if (CMapObject* o = s->objects->PickAbove(top, px, py, d)) picked = o;
    }
    return picked;
}

// Paints from the ground up, each surface followed by its objects, so that higher parts cover
// lower ones. Screen y grows downward and a unit of height is 10 pixels: from sy 200, a surface
// with gap 0 and height 3 is drawn at 170.
void CMapSurface::Draw(CBitmap& dest, int sx, int sy, int d, int mode) {
    int64_t y = sy;
    for (CMapSurface* s = this; s != nullptr; s = s->Next()) {
        y -= Rise(s) * 10;  // the top of this surface
        if (s->kind != nullptr) {
            s->kind->Draw(dest, sx, ScreenInt(y), s->height, TurnDir(s->dir, d), mode, s->effect);
        } else if (mode >= 0 && mode < int(std::size(kMarkerColours))) {
            dest.FillRect(sx, ScreenInt(y), kMarkerWidth, kMarkerHeight, kMarkerColours[mode]);
        }
        // The objects get the unclamped y, so their own heights are still subtracted from the true
        // position.
        if (s->objects != nullptr) s->objects->DrawAbove(dest, sx, y, d, mode);
    }
}

// Called on an object directly, the chain is taken to stand at height 0; within a stack the
// surface's Pick passes its real top to PickAbove.
CMapPart* CMapObject::Pick(int px, int py, int d) {
    return PickAbove(0, px, py, d);
}

void CMapObject::Draw(CBitmap& dest, int sx, int sy, int d, int mode) {
    DrawAbove(dest, sx, sy, d, mode);
}

CMapObject* CMapObject::PickAbove(int64_t base, int px, int py, int d) {
    CMapObject* picked = nullptr;
    int64_t top = base;
    for (CMapObject* o = this; o != nullptr; o = o->Next()) {
        top += Rise(o);
        if (AnchoredAt(*o, top, d, px, py)) picked = o;
    }
    return picked;
}

void CMapObject::DrawAbove(CBitmap& dest, int64_t sx, int64_t sy, int d, int mode) {
    for (CMapObject* o = this; o != nullptr; o = o->Next()) {
        sy -= Rise(o) * 10;
        if (o->kind != nullptr)
            o->kind->Draw(dest, ScreenInt(sx), ScreenInt(sy), TurnDir(o->dir, d), mode, o->effect);
    }
}

// ---- CMapLayer ------------------------------------------------------------------------------

void CMapLayer::Free(CMapLayer* layer) {
    while (layer != nullptr) {
        // Read before the layer is deleted, as the link goes with it.
        CMapLayer* after = layer->next;
        if (layer->parts != nullptr) {
            const int64_t count = int64_t{layer->width} * layer->height;
            for (int64_t i = 0; i < count; ++i) delete layer->parts[i];
            delete[] layer->parts;
        }
        delete layer;
        layer = after;
    }
}

// ---- CMap: life -----------------------------------------------------------------------------

CMap::CMap() : CMap(32, 32) {}

// A side that is negative or above kMaxMapSide gives a map without cells instead of a failure; 0
// by 0 is accepted and has none either.
CMap::CMap(int32_t width, int32_t height) : name(kUndecidedMapName), picture(kDefaultMapPicture) {
    if (width >= 0 && width <= kMaxMapSide && height >= 0 && height <= kMaxMapSide)
        MakeEmptyCells(width, height);
}

CMap::~CMap() {
    Clear();
    for (CMapLayer*& layer : layers) {
        CMapLayer::Free(layer);
        layer = nullptr;
    }
}

// The sides must already be bounded, since the count is a plain int product, and the old cells
// must be gone, since the pointer is overwritten. Cells lie row by row: in a map 32 wide, (3, 2)
// is slot 32 * 2 + 3 = 67.
void CMap::MakeEmptyCells(int32_t w, int32_t h) {
    const int32_t count = w * h;
    cells = count > 0 ? new CMapSurface*[count] : nullptr;
    // Given before the loop below first writes to the array.
    if (cells != nullptr) kestu::AdviseHugePages(cells, size_t(count) * sizeof(*cells));
    width = w;
    height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            cells[w * y + x] = new CMapSurface(x, y, 0, 0, nullptr, kNoDirection);
}

// Deleting a cell's bottom surface takes the whole stack with it. The count comes from width and
// height, so they may be zeroed only after the loop; a second call then finds nothing to do.
void CMap::Clear() {
    if (cells != nullptr) {
        const int32_t count = width * height;
        for (int32_t i = 0; i < count; ++i) delete cells[i];
        delete[] cells;
        cells = nullptr;
    }
    // A map read in part (a newer version, a damaged file) must not claim cells it lacks.
    width = 0;
    height = 0;
}

// Overwrites the slot without deleting or checking the range: the caller has already freed the old
// stack and knows that the cell exists.
void CMap::ResetCell(int32_t x, int32_t y) {
    cells[width * y + x] = new CMapSurface(x, y, 0, 0, nullptr, kNoDirection);
}

// The null for a place outside the map makes the walks in the queries end at once, so they need no
// range test of their own.
CMapSurface* CMap::GetCell(int32_t x, int32_t y) const {
    return Contains(x, y) ? cells[width * y + x] : nullptr;
}

void CMap::PrefetchBeside(int32_t x, int32_t y, int stage) const {
    // Only a hint: a character on the edge goes without.
    if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1) return;
    // The test above keeps a margin of one cell, so the left, upper, right and lower neighbours
    // are all inside the array and need no check each.
    CMapSurface* const* slot = cells + (int64_t{width} * y + x);
    for (const int64_t step : {int64_t{-1}, -int64_t{width}, int64_t{1}, int64_t{width}})
        if (const CChara* c = PrefetchCellStage(slot + step, stage)) c->PrefetchAsOther();
}

// ---- CMap: queries --------------------------------------------------------------------------

CMapSurface* CMap::GetSurfaceAt(int32_t x, int32_t y, int32_t h, int32_t* z) const {
    // With h of 0 or more the lowest surface whose bottom is at or above h is found, with a
    // negative h the topmost one. For bottoms at 0 and 6, h = 3 gives the second. `z` is written
    // only when something is found.
    CMapSurface* found = nullptr;
    int64_t foundBottom = 0;
    int64_t top = 0;
    for (CMapSurface* s = GetCell(x, y); s != nullptr; s = s->Next()) {
        const int64_t bottom = top + s->gap;
        top = bottom + s->height;
        // A surface without kind is never the answer, but its gap and height have already been
        // added for those above it.
        if (s->kind == nullptr) continue;
        if (h < 0 || bottom >= h) {
            found = s;
            foundBottom = bottom;
            if (h >= 0) break;
        }
    }
    if (found != nullptr && z != nullptr) *z = ClampToInt(foundBottom);
    return found;
}

CMapObject* CMap::GetObjectAt(int32_t x, int32_t y, int32_t h, int32_t* z) const {
    CMapObject* found = nullptr;
    int64_t foundBottom = 0;
    int64_t surfaceTop = 0;
    // The break further down leaves just the object chain, so this condition has to end the walk
    // over the surfaces once a search with h of 0 or more has its object.
    for (CMapSurface* s = GetCell(x, y); s != nullptr && (found == nullptr || h < 0);
         s = s->Next()) {
        surfaceTop += Rise(s);
        // A separate sum, because the next surface is measured from this surface's top and not
        // from its highest object.
        int64_t top = surfaceTop;
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
            const int64_t bottom = top + o->gap;
            top = bottom + o->height;
            if (o->kind == nullptr) continue;
            if (h < 0 || bottom >= h) {
                found = o;
                foundBottom = bottom;
                if (h >= 0) break;
            }
        }
    }
    if (found != nullptr && z != nullptr) *z = ClampToInt(foundBottom);
    return found;
}

CChara* CMap::GetCharaAt(int32_t x, int32_t y, int32_t h, int32_t* z) const {
    const CRecord* found = nullptr;
    int64_t foundTop = 0;
    // Answers true when the walk is over.
    auto place = [&](const CRecord* charas, int64_t top) {
        if (charas == nullptr) return false;
        // Compared with the top of the part stood on, which is where the feet are, while the
        // surface and object queries compare bottoms. A negative h keeps replacing the find, and
        // so ends with the last occupied place.
        if (h < 0 || top >= h) {
            found = charas;
            foundTop = top;
            return h >= 0;
        }
        return false;
    };
    int64_t surfaceTop = 0;
    bool done = false;
    for (CMapSurface* s = GetCell(x, y); s != nullptr && !done; s = s->Next()) {
        surfaceTop += Rise(s);
        done = place(s->charas, surfaceTop);
        int64_t top = surfaceTop;
        for (CMapObject* o = s->objects; o != nullptr && !done; o = o->Next()) {
            top += Rise(o);
            done = place(o->charas, top);
        }
    }
    if (found == nullptr) return nullptr;
    if (z != nullptr) *z = ClampToInt(foundTop);
    return HeadChara(found);
}

// Accepts a standing height at most 1 away from h, taking the first occupied place from the ground
// up. For h = 10 the tops 9, 10 and 11 qualify, and a surface at 12 ends the search.
CChara* CMap::FindStandingChara(int32_t x, int32_t y, int32_t h) const {
    const int64_t above = int64_t{h} + 1;
    int64_t surfaceTop = 0;
    for (CMapSurface* s = GetCell(x, y); s != nullptr; s = s->Next()) {
        surfaceTop += Rise(s);
        if (surfaceTop > above) return nullptr;
        if (HeightDistance(surfaceTop, h) < 2 && s->charas != nullptr) return HeadChara(s->charas);
        int64_t top = surfaceTop;
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
            top += Rise(o);
            // Ends this object chain only: the next surface starts from the surface's top again
            // and may still lie low enough.
            if (top > above) break;
            if (HeightDistance(top, h) < 2 && o->charas != nullptr) return HeadChara(o->charas);
        }
    }
    return nullptr;
}

bool CMap::HasWallObject(int32_t x, int32_t y) const {
    for (CMapSurface* s = GetCell(x, y); s != nullptr; s = s->Next())
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next())
            if (o->kind != nullptr && o->kind->IsWall()) return true;
    return false;
}

// The answer 2 stands for a place outside the map or one whose bottom surface has neither kind nor
// objects, and it is settled before walls are looked for. Otherwise 1 means a wall object at any
// height, 0 none.
int CMap::GetWallState(int32_t x, int32_t y) const {
    const CMapSurface* bottom = GetCell(x, y);
    if (bottom == nullptr || (bottom->kind == nullptr && bottom->objects == nullptr)) return 2;
    return HasWallObject(x, y) ? 1 : 0;
}

void CMap::GetPictureMarker(int32_t* x, int32_t* y) const {
    if (x != nullptr) *x = markerX.value;
    if (y != nullptr) *y = markerY.value;
}

// ---- CMap: edits ----------------------------------------------------------------------------

bool CMap::PlaceChara(int32_t x, int32_t y, int32_t h, CChara* chara, int mode) {
    // The mode says how much company is accepted: 0 an empty place only, 1 also a single occupant
    // of the same party or summoned by this character, 2 anybody, and 3 or more places the
    // character even where there is no room.
    CMapSurface* cell = GetCell(x, y);
    if (cell == nullptr || chara == nullptr) return false;

    // Remembers the address of a part's list head, so that the character can be linked there
    // later, and the height it would stand at.
    struct Place {
        CRecord** list = nullptr;
        int64_t top = 0;
    };
    Place target;
    Place fallback;
    auto consider = [&](CRecord** list, int64_t top, int32_t space) {
        // 0 means no standing at all, so it is refused even for a character of height 0.
        const bool room = space != 0 && space >= chara->height;
        if (!room) return;
        // Later places replace earlier ones, so the highest within 1 of h is kept, or with a
        // negative h the highest that has room.
        if (h < 0 || HeightDistance(top, h) <= 1) target = {list, top};
        // Once a place at or below h is found, each higher one with room replaces it: for tops 2,
        // 8 and 15 and h = 5 the result is 15. If the lowest is already above h, it stays empty.
        if (top <= h || fallback.list != nullptr) fallback = {list, top};
    };
    int64_t surfaceTop = 0;
    for (CMapSurface* s = cell; s != nullptr; s = s->Next()) {
        surfaceTop += Rise(s);
        consider(&s->charas, surfaceTop, s->GetFreeSpace());
        int64_t top = surfaceTop;
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next()) {
            top += Rise(o);
            consider(&o->charas, top, o->GetFreeSpace(s));
        }
    }

    auto standOn = [&](const Place& place) {
        chara->LinkToCell(place.list);
        chara->x = x;
        chara->y = y;
        chara->z = ClampToInt(place.top);
        // Told last, when the character is linked and its coordinates are the new ones.
        MapCharaMoved(chara);
    };
    if (target.list != nullptr) {
        const CRecord* occupants = *target.list;
        bool free = occupants == nullptr || mode >= 2;
        // Exactly one occupant may be joined, so this mode never puts a third character on a part.
        if (!free && mode == 1 && occupants->next == nullptr) {
            const CChara* other = HeadChara(occupants);
            free = (other->party != nullptr && other->party == chara->party) ||
                   other->summoner == chara;
        }
        if (free) {
            standOn(target);
            return true;
        }
    }
    // Reached in a forced mode only when no place near h had room, since mode 2 and up accept any
    // occupants.
    if (mode < 3) return false;
    // Forced: the highest place with room at or above a place at or below h, else the top of
    // the cell's topmost part.
    chara->x = x;
    chara->y = y;
    if (fallback.list != nullptr) {
        standOn(fallback);
        return true;
    }
    // No place qualified, so neither room nor walkability is asked any more; the character goes on
    // top of everything in the cell.
    CMapSurface* top = cell->Top();
    CRecord** list = top->objects != nullptr ? &top->objects->Top()->charas : &top->charas;
    chara->LinkToCell(list);
    chara->z = cell->GetStackHeight(true);
    MapCharaMoved(chara);
    return true;
}

bool CMap::SetSurface(int32_t x, int32_t y, CSurfaceData* kind, int32_t z, int32_t height,
                      int32_t dir, int mode) {
    // Bit 1 of the mode replaces the whole stack, otherwise the edit works on its top surface. Bit
    // 0x10 makes z relative to the present height with objects, otherwise it counts from the
    // ground. A null kind removes.
    CMapSurface* cell = GetCell(x, y);
    if (cell == nullptr) return false;
    // A reference to the grid's own pointer, because the bottom surface itself may be replaced.
    CMapSurface*& slot = cells[width * y + x];
    if (mode & 1) {
        // Replace the whole stack.
        const int64_t base = kind != nullptr && (mode & 0x10) ? cell->StackHeight64(true) : 0;
        // The old height had to be measured before this. With 0x10, a stack of height 7 and z = 2
        // give the new surface a gap of 9 above the ground.
        delete cell;
        if (kind != nullptr)
            slot = new CMapSurface(x, y, ClampToInt(base + z), height, kind, dir);
        else
            ResetCell(x, y);
        return true;
    }
    CMapSurface* below = nullptr;
    CMapSurface* top = cell;
    while (top->next != nullptr) {
        below = top;
        top = top->Next();
    }
    if (kind == nullptr) {
        // Take the top surface away.
        if (below != nullptr) {
            below->next = nullptr;
            delete top;
        } else {
            // The last surface of the cell: an empty ground takes its place, so the slot is never
            // left null.
            delete top;
            ResetCell(x, y);
        }
        return true;
    }
    const int64_t top0 = cell->StackHeight64(false);
    const int64_t top1 = cell->StackHeight64(true);
    int64_t newGap = 0;
    if (mode & 0x10) {
        // A surface's gap starts at the surface below and not at its objects, so their height is
        // added. With 5 without objects, 8 with them and z = 2, the gap is 5 and the new bottom
        // lies at 10.
        newGap = z + (top1 - top0);
    } else {
        // Would cut into what already stands there; refused before anything is changed.
        if (z < top1) return false;
        newGap = z - top0;
    }
    // An empty ground of height 0 (or a flat part the new one would sit on without gap) gives
    // way to the new surface instead of carrying it.
    if (top->height == 0 && (newGap == 0 || (top->kind == nullptr && top->objects == nullptr))) {
        // The removed surface's gap passes to the new one, which now hangs from the surface below.
        // A flat surface at gap 1 replaced with newGap 0 gives 1, the same height as before.
        newGap += top->gap;
        if (below != nullptr)
            below->next = nullptr;
        else
            slot = nullptr;
        delete top;
        // Null when the bottom surface gave way; the new one then goes into the grid's slot.
        top = below;
    }
    auto* surface = new CMapSurface(x, y, ClampToInt(newGap), height, kind, dir);
    if (top != nullptr)
        top->next = surface;
    else
        slot = surface;
    return true;
}

bool CMap::SetObject(int32_t x, int32_t y, CObjectData* kind, int32_t z, int32_t dir, int mode) {
    CMapSurface* cell = GetCell(x, y);
    if (cell == nullptr) return false;
    // Objects are edited on the topmost surface only; chains further down are left alone.
    CMapSurface* surface = cell->Top();
    const int64_t top0 = cell->StackHeight64(false);
    const int64_t top1 = cell->StackHeight64(true);
    if (mode & 1) {
        // Replace the whole chain.
        if (kind == nullptr) {
            delete surface->objects;
            surface->objects = nullptr;
            return true;
        }
        int64_t newGap = 0;
        if (mode & 0x10) {
            // Relative to the top of the old chain even though it is about to go: objects rising 3
            // and z = 1 put the new one at gap 4.
            newGap = (top1 - top0) + z;
        } else {
            // Only the surface limits z here, as the old objects make way; when adding on top, the
            // limit is the top of the chain.
            if (z < top0) return false;
            newGap = z - top0;
        }
        delete surface->objects;
        surface->objects = new CMapObject(x, y, ClampToInt(newGap), kind, dir);
        return true;
    }
    CMapObject* below = nullptr;
    CMapObject* top = surface->objects;
    while (top != nullptr && top->next != nullptr) {
        below = top;
        top = top->Next();
    }
    // Taking away from an empty chain counts as done, not as a failure.
    if (kind == nullptr) {
        // Take the topmost object away.
        if (top == nullptr) return true;
        if (below != nullptr)
            below->next = nullptr;
        else
            surface->objects = nullptr;
        delete top;
        return true;
    }
    int64_t newGap = 0;
    if (mode & 0x10) {
        if (z < 0) return false;
        // Unlike a surface's, this gap starts at the top of the last object, so z needs no
        // correction for the chain's height.
        newGap = z;
    } else {
        if (z < top1) return false;
        newGap = z - top1;
    }
    // A flat object laid directly on a flat one replaces it instead of piling up at the same
    // height, and takes over its gap.
    if (top != nullptr && top->height == 0 && newGap == 0 && kind->height == 0) {
        newGap += top->gap;
        if (below != nullptr)
            below->next = nullptr;
        else
            surface->objects = nullptr;
        delete top;
        top = below;
    }
    auto* object = new CMapObject(x, y, ClampToInt(newGap), kind, dir);
    if (top != nullptr)
        top->next = object;
    else
        surface->objects = object;
    return true;
}

void CMap::ReplaceSurfaceKind(int32_t x, int32_t y, CSurfaceData* oldKind, CSurfaceData* newKind) {
    if (!Contains(x, y)) return;
    CMapSurface*& slot = cells[width * y + x];
    CMapSurface* before = nullptr;
    CMapSurface* s = slot;
    while (s != nullptr) {
        CMapSurface* after = s->Next();
        // A null oldKind matches the surfaces without kind.
        if (s->kind == oldKind) {
            if (newKind != nullptr) {
                s->kind = newKind;
            } else {
                // Out of the stack: the parts above keep their gaps and so move down. Its
                // destructor takes the characters off it and its objects.
                if (before != nullptr)
                    before->next = after;
                else
                    slot = after;
                // Without this cut the destructor would delete the surfaces above as well.
                s->next = nullptr;
                delete s;
                s = after;
                // `before` stays as it is, so that several matching surfaces in a row are all
                // unlinked from the last one kept.
                continue;
            }
        }
        before = s;
        s = after;
    }
    // Every surface was removed, and the cell needs its empty ground back.
    if (slot == nullptr) ResetCell(x, y);
}

// Works through the chains of all surfaces in the cell. A chain may end up empty, so nothing has
// to be put in its place.
void CMap::ReplaceObjectKind(int32_t x, int32_t y, CObjectData* oldKind, CObjectData* newKind) {
    for (CMapSurface* s = GetCell(x, y); s != nullptr; s = s->Next()) {
        CMapObject* before = nullptr;
        CMapObject* o = s->objects;
        while (o != nullptr) {
            CMapObject* after = o->Next();
            if (o->kind == oldKind) {
                if (newKind != nullptr) {
                    o->kind = newKind;
                } else {
                    if (before != nullptr)
                        before->next = after;
                    else
                        s->objects = after;
                    // Detached so that only this object is deleted and not those above it.
                    o->next = nullptr;
                    delete o;
                    o = after;
                    continue;
                }
            }
            before = o;
            o = after;
        }
    }
}

void CMap::SetChipEffect(int32_t x, int32_t y, int32_t bits, int mode) {
    CMapSurface* cell = GetCell(x, y);
    if (cell == nullptr) return;
    // Bit 1 of the mode clears the given bits and leaves the others: effect 5 with bits 4 becomes
    // 1. Without it they are added.
    auto apply = [&](CMapPart* part) {
        if (mode & 1)
            part->effect &= ~bits;
        else
            part->effect |= bits;
    };
    // Bit 2 limits the change to the cell's topmost part, the last object of the top surface or,
    // without objects, that surface itself.
    if (mode & 2) {
        CMapSurface* top = cell->Top();
        if (top->objects != nullptr)
            apply(top->objects->Top());
        else
            apply(top);
        return;
    }
    for (CMapSurface* s = cell; s != nullptr; s = s->Next()) {
        apply(s);
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next()) apply(o);
    }
}
