// The quarter-view map: the parts its cells are stacked of (surfaces and the objects on them),
// the map with its queries and edits, and the current map.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/HugePagePool.h"
#include "platform/Record.h"
#include "scenario/DataField.h"
#include "world/model/CharaList.h"

class CBitmap;
class CChara;
class CDataFile;
class CMap;
class CObjectData;
class CSurfaceData;

// The map file version this reader reads in full and our writer writes.
constexpr uint32_t kMapVersion = 203;
// Longest side a map file may give; the format has none, the reader needs one.
constexpr int32_t kMaxMapSide = 1024;
// Bytes a cell's record takes at the least: one surface without objects or successor.
constexpr uint32_t kMinCellRecordSize = 28;
// The direction of a part that has none.
constexpr int32_t kNoDirection = 4;
// What a standing place without anything above it offers.
constexpr int32_t kUnboundedSpace = 2147483647;

// The base of every part of a map and of the characters: a record in the chain of its stack.
// Heights are whole units (10 pixels each); gap is the empty space below the part.
class CMapPart : public CRecord {
public:
    int32_t x = 0;
    int32_t y = 0;
    int32_t gap = 0;
    int32_t height = 0;
    int32_t dir = kNoDirection;  // 0-3; for a surface or object the chip variant, 4 none
    int32_t effect = 0;          // chip effect bits: 0 darker, 1 lighter, 4 half-transparent

    CMapPart(int32_t x, int32_t y, int32_t gap, int32_t height);
    CMapPart(const CMapPart& other);  // the part fields; never the chain behind
    ~CMapPart() override = default;

    CRecord* Clone() const override;
    // The presence word of the part above, then gap, height, dir and effect.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile& file) override;
    // Editing aids of the authoring side; the player never calls them. Pick answers the part
    // of this chain that shows over the ground cell (px, py) in view direction d (null when
    // none); Draw draws the chain with its top face's screen position at height 0 being (sx,
    // sy), in draw mode `mode` (0 plain, 1 red, 2 blue, 3 green). The base does neither.
    virtual CMapPart* Pick(int px, int py, int d) { return nullptr; }
    virtual void Draw(CBitmap& dest, int sx, int sy, int d, int mode) {}
    // The ground cell over which this part's top shows when that top lies `top` units above
    // the ground: its cell moved back by half the height along both axes of view direction d
    // (one unit rises 10 pixels, one cell back along both axes 20).
    void GetAnchor(int64_t top, int d, int32_t* ax, int32_t* ay) const;
};

class CMapObject;

// A surface of a cell's stack; `next` is the surface above it.
class CMapSurface : public CMapPart {
public:
    int32_t countdown = 0;          // passes left before the kind turns into its next kind
    CSurfaceData* kind = nullptr;   // null: an empty surface
    CMapObject* objects = nullptr;  // owned: the objects on its top, lowest first
    CRecord* charas = nullptr;      // CCharaList nodes of the characters on its top

    // dir is kept only for a directional kind; any other surface has none (4).
    CMapSurface(int32_t x, int32_t y, int32_t gap, int32_t height, CSurfaceData* kind, int32_t dir);
    // This surface with copies of its objects, without characters or the surfaces above.
    CMapSurface(const CMapSurface& other);
    // Deletes its objects, takes its characters off, then the surfaces above go.
    ~CMapSurface() override;
    // From a pool of huge pages: a large map's cells are read all over in every frame.
    static void* operator new(size_t size) { return kestu::PooledNew<CMapSurface>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CMapSurface>(block, size);
    }

    CMapSurface* Next() const { return static_cast<CMapSurface*>(next); }
    CMapSurface* Top();

    // A copy of this surface and of every surface above it, with their objects.
    CRecord* Clone() const override;
    // The part fields, the kind id, then the object flag and the objects; the surface above
    // is the list loop's (CRecord::LoadList).
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile& file) override;

    // Gap plus height of this surface and all above it; with objects, plus the objects of the
    // top surface. Summed in 64 bits, saturated to int.
    int32_t GetStackHeight(bool withObjects) const;
    int64_t StackHeight64(bool withObjects) const;
    // Room for standing on its top: 0 without a walkable kind, else the gap of what lies above.
    int32_t GetFreeSpace() const;
    void ClearCharas();

    // The topmost part of this stack (surfaces and their objects) anchored at (px, py).
    CMapPart* Pick(int px, int py, int d) override;
    // The stack bottom up through the kinds' drawing; a surface without kind as a 40 x 21
    // marker in the mode's colour.
    void Draw(CBitmap& dest, int sx, int sy, int d, int mode) override;

    // Draws this stack of cell (x, y), bottom up, at the cell's screen position (sx, sy).
    void DrawCell(const CMap& map, int32_t cellX, int32_t cellY, int64_t z, int64_t sx, int64_t sy,
                  int d);
};

// An object on a surface; `next` is the object above it.
class CMapObject : public CMapPart {
public:
    int32_t countdown = 0;
    CObjectData* kind = nullptr;  // null: an object without kind
    CRecord* charas = nullptr;    // CCharaList nodes

    // The height is the kind's (0 without kind); dir is kept only for a directional kind.
    CMapObject(int32_t x, int32_t y, int32_t gap, CObjectData* kind, int32_t dir);
    CMapObject(const CMapObject& other);  // this object alone, without characters
    ~CMapObject() override;               // takes its characters off; the objects above go

    CMapObject* Next() const { return static_cast<CMapObject*>(next); }
    CMapObject* Top();

    CRecord* Clone() const override;  // this object and the objects above
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile& file) override;

    int32_t GetStackHeight() const;
    int64_t StackHeight64() const;
    // Room for standing on its top, on `surface` (0 when it is not in that surface's chain).
    int32_t GetFreeSpace(const CMapSurface* surface) const;
    void ClearCharas();

    // Of this object and those above it, heights counted from the bottom of the chain (the
    // surface's top as the ground); Draw takes (sx, sy) as that bottom's screen position.
    CMapPart* Pick(int px, int py, int d) override;
    void Draw(CBitmap& dest, int sx, int sy, int d, int mode) override;
    // Pick with the chain's bottom `base` units above the ground.
    CMapObject* PickAbove(int64_t base, int px, int py, int d);
    // Draw with the chain's bottom at screen y `sy` (64 bits: a tall stack runs far up).
    void DrawAbove(CBitmap& dest, int64_t sx, int64_t sy, int d, int mode);

    // Draws this object and the objects above it on the surface of cell (x, y) whose top is
    // z and lies at sy on the screen.
    void DrawStack(const CMap& map, int32_t cellX, int32_t cellY, int64_t z, int64_t sx, int64_t sy,
                   int d);
};

// A grid of part pointers that the authoring side keeps in two chains; always empty here.
struct CMapLayer {
    int32_t width = 0;
    int32_t height = 0;
    CMapPart** parts = nullptr;  // width * height, owned with the parts
    CMapLayer* next = nullptr;

    // Deletes every part, the array and the rest of the chain, in a loop.
    static void Free(CMapLayer* layer);
};

// The order in which the cells are drawn, back to front, for one view direction: the first
// cell, the step of the inner loop and the step from one row's first cell to the next's.
struct CDrawOrder {
    int32_t firstX = 0;
    int32_t firstY = 0;
    int32_t innerDX = 0;
    int32_t innerDY = 0;
    int32_t innerCount = 0;
    int32_t outerDX = 0;
    int32_t outerDY = 0;
    int32_t outerCount = 0;
};

class CMap {
public:
    CString name;         // "未定" in a new map
    CString mapFunction;  // the script map function that runs while the map is current
    CString picture;      // "_Map.bmp" in a new map
    CDataField markerX{128};
    CDataField markerY{128};
    int32_t width = 0;
    int32_t height = 0;
    CMapSurface** cells = nullptr;  // width * height bottom surfaces, index width * y + x
    CMapLayer* layers[2] = {};

    // A new map: 32 x 32 cells of empty surfaces.
    CMap();
    // width x height cells of empty surfaces (a side outside 0 to kMaxMapSide gives 0 x 0);
    // 0 x 0 is the stand-in of the current map.
    CMap(int32_t width, int32_t height);
    ~CMap();
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    bool Contains(int32_t x, int32_t y) const {
        return x >= 0 && x < width && y >= 0 && y < height;
    }
    // The bottom surface of a cell, null outside the grid.
    CMapSurface* GetCell(int32_t x, int32_t y) const;
    // Asks early for what a character at (x, y) reads of the four cells beside it when it
    // looks for someone to strike, one link deeper at each stage: 0 the cells' slots, 1 their
    // bottom surfaces, 2 the first character node there, 3 that node's character.
    void PrefetchBeside(int32_t x, int32_t y, int stage) const;

    // Queries; outside the grid each answers null, false or 0. The out pointers may be null.
    CMapSurface* GetSurfaceAt(int32_t x, int32_t y, int32_t h, int32_t* z) const;
    CMapObject* GetObjectAt(int32_t x, int32_t y, int32_t h, int32_t* z) const;
    CChara* GetCharaAt(int32_t x, int32_t y, int32_t h, int32_t* z) const;
    CChara* FindStandingChara(int32_t x, int32_t y, int32_t h) const;
    bool HasWallObject(int32_t x, int32_t y) const;
    int GetWallState(int32_t x, int32_t y) const;  // 2 outside or empty, else wall 1 / none 0
    void GetPictureMarker(int32_t* x, int32_t* y) const;

    // Edits.
    bool PlaceChara(int32_t x, int32_t y, int32_t h, CChara* chara, int mode);
    bool SetSurface(int32_t x, int32_t y, CSurfaceData* kind, int32_t z, int32_t height,
                    int32_t dir, int mode);
    bool SetObject(int32_t x, int32_t y, CObjectData* kind, int32_t z, int32_t dir, int mode);
    void ReplaceSurfaceKind(int32_t x, int32_t y, CSurfaceData* oldKind, CSurfaceData* newKind);
    void ReplaceObjectKind(int32_t x, int32_t y, CObjectData* oldKind, CObjectData* newKind);
    void SetChipEffect(int32_t x, int32_t y, int32_t bits, int mode);

    // Deletes every cell stack and the cell array; the map is then 0 x 0.
    void Clear();
    // The rest of an opened map file after its leading text. A newer version shows its
    // message and throws CVersionErrorHandler having read nothing more; an older one shows its
    // message and loads the same layout. False when the payload is damaged or cut; the map
    // then holds what was read, every cell with at least one surface.
    bool Load(CDataFile& file);
    // What Load reads, under the given version word.
    bool Save(CDataFile& file, uint32_t version = kMapVersion);

    // The view (View.cpp).
    void ProjectCell(int32_t* sx, int32_t* sy, int32_t x, int32_t y, int32_t originX,
                     int32_t originY, int32_t d) const;
    void ProjectPoint(int32_t* sx, int32_t* sy, float fx, float fy, float fz, int32_t originX,
                      int32_t originY, int32_t d) const;
    CDrawOrder GetDrawOrder(int32_t d) const;
    // Calls visit(x, y, sx, sy) for every cell in draw order, with the screen position of
    // the cell's top face at height 0 (sx, sy as ProjectCell gives them, in 64 bits).
    template <class Visit>
    void ForEachCellInDrawOrder(int32_t d, int64_t originX, int64_t originY, Visit visit) const;

    // Rendering into the screen surface (MapRender.cpp).
    void Render(int32_t originX, int32_t originY, int32_t d, int32_t animate);
    void RenderRange(int32_t originX, int32_t originY, int32_t d, int32_t cx, int32_t cy,
                     int32_t facing, float min, float max, float degrees, int32_t mode);

private:
    // width * height empty surfaces; the sides must already be checked.
    void MakeEmptyCells(int32_t width, int32_t height);
    // Puts an empty surface into a cell whose stack is gone.
    void ResetCell(int32_t x, int32_t y);
};

template <class Visit>
void CMap::ForEachCellInDrawOrder(int32_t d, int64_t originX, int64_t originY, Visit visit) const {
    const CDrawOrder order = GetDrawOrder(d);
    int32_t rowX = order.firstX;
    int32_t rowY = order.firstY;
    int64_t rowSx = originX - 20;
    int64_t rowSy = originY;
    for (int32_t outer = 0; outer < order.outerCount; ++outer) {
        int32_t x = rowX;
        int32_t y = rowY;
        int64_t sx = rowSx;
        int64_t sy = rowSy;
        for (int32_t inner = 0; inner < order.innerCount; ++inner) {
            visit(x, y, sx, sy);
            x += order.innerDX;
            y += order.innerDY;
            sx += 20;
            sy += 10;
        }
        rowX += order.outerDX;
        rowY += order.outerDY;
        rowSx -= 20;
        rowSy += 10;
    }
}

// One stage of asking early for a cell's memory, a link deeper at each: 0 the cell's slot, 1 its
// bottom surface, 2 the first character node there; 3 answers that node's character (null when
// there is none), for the caller to ask for what it will read of it. Each stage reads the links
// as they stand at that moment, so it follows no pointer that went stale since the last.
inline const CChara* PrefetchCellStage(CMapSurface* const* slot, int stage) {
    if (stage == 0) {
        __builtin_prefetch(slot);
        return nullptr;
    }
    const CMapSurface* s = *slot;
    if (s == nullptr) return nullptr;
    if (stage == 1) {
        // Its links and sizes, and its character list a line further on.
        __builtin_prefetch(s);
        __builtin_prefetch(&s->charas);
        return nullptr;
    }
    if (s->charas == nullptr) return nullptr;
    if (stage == 2) {
        __builtin_prefetch(s->charas);
        return nullptr;
    }
    return static_cast<const CCharaList*>(s->charas)->Chara();
}

// The current map; never null while the player runs: a 0 x 0 map stands in from start-up and
// after every reset, until shutdown deletes it.
extern CMap* g_currentMap;
