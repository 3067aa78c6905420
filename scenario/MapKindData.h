// CSurfaceData and CObjectData: the map surface and object kinds, their frame tables and drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Record.h"
#include "scenario/DataField.h"

class CBitmap;

// The frame table of a kind: the sheet position of each picture, x and y as two arrays.
struct CFrameTable {
    std::vector<int32_t> x;
    std::vector<int32_t> y;

    bool Empty() const { return x.empty(); }
    size_t Size() const { return x.size(); }
    // Frame count n, then n interleaved pairs; fails before allocating when the pairs
    // cannot fit in the bytes left.
    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;  // the entries held
};

// Stamps one picture of a sheet by a draw mode and blend value; nothing for other values.
void DrawKindPicture(const CBitmap& sheet, CBitmap& dest, int x, int y, int sheetX, int sheetY,
                     int width, int height, int mode, int blend);

class CSurfaceData : public CNamedRecord {
public:
    static constexpr int kWidth = 40;

    int32_t lowestHeight = 0;
    int32_t highestHeight = 0;
    int32_t heightCount = 0;  // pictures per direction
    CFrameTable frames;
    uint8_t directional = 0;
    CDataField period;  // drawing passes before a cell turns into the next kind; 0 never
    CDataRef nextKind;
    CDataField walkable{1};

    explicit CSurfaceData(const char* name = "") : CNamedRecord(name) {}
    CSurfaceData(const CSurfaceData&) = default;

    CRecord* Clone() const override { return new CSurfaceData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CSurfaceData; }

    // The picture for a height and direction, when the height lies in the kind's range and
    // the entry lies in the table.
    void Draw(CBitmap& dest, int x, int y, int height, int direction, int mode, int blend) const;

    static void Resolve(CSurfaceData* first);  // next kinds, against surface list 11
};

class CObjectData : public CNamedRecord {
public:
    static constexpr int kWidth = 40;
    static constexpr int kLargeWidth = 80;
    static constexpr int kLargeShiftX = 20;  // a large picture stands further left
    static constexpr int kLargeShiftY = 10;  // and higher

    int32_t height = 0;
    int32_t large = 0;
    CFrameTable frames;
    uint8_t directional = 0;
    CDataField period;
    CDataRef nextKind;
    CDataRef cutAwayKind;  // a non-zero id makes the kind a wall
    CDataField standable;

    explicit CObjectData(const char* name = "") : CNamedRecord(name) {}
    CObjectData(const CObjectData&) = default;

    CRecord* Clone() const override { return new CObjectData(*this); }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CObjectData; }

    bool IsWall() const { return cutAwayKind.value != 0; }
    void Draw(CBitmap& dest, int x, int y, int direction, int mode, int blend) const;

    static void Resolve(CObjectData* first);  // next and cut-away kinds, against list 13
};

// Picture height in pixels for a height in units: 10 per unit and a base of 21 (41 large).
constexpr int KindPictureHeight(int64_t units, bool large) {
    return static_cast<int>(units * 10 + (large ? 41 : 21));
}
