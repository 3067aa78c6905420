// CSurfaceData and CObjectData: stored forms, frame tables, drawing and the list-wide resolve.
#include "scenario/MapKindData.h"

#include "platform/Bitmap.h"
#include "platform/DataFile.h"
#include "scenario/ListIndex.h"
#include "scenario/ScenarioData.h"
#include "scenario/Sheets.h"

namespace {
// Reads, writes and draws the two map picture kinds, surfaces and objects, and links their
// references to other kinds. Load and Save of a kind go through the same fields in the same order,
// with the frame table in the middle, so a change to one needs the same change in the other. Draw
// turns height or direction into an index into that table and passes the sheet position found
// there to DrawKindPicture, which picks the stamp. Resolve runs over a whole list and looks
// references up in the lists of g_scenarioData, so those must be in place first.
constexpr uint32_t kPairSize = 8;  // sheet x and sheet y
}

bool CFrameTable::Load(CDataFile& file) {
    x.clear();
    y.clear();
    uint32_t n = 0;
    if (!file.Read32(n)) return false;
    // The product is taken in 64 bits because a count of 0x20000000 times 8 would wrap to 0 in 32
    // bits and pass the check, leaving resize to allocate for a damaged count.
    if (uint64_t{n} * kPairSize > file.Remaining()) return false;
    x.resize(n);
    y.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        if (!file.Read32(x[i]) || !file.Read32(y[i])) return false;
    return true;
}

bool CFrameTable::Save(CDataFile& file) const {
    // The count comes from x alone, so code that edits the table must keep y at the same length.
    if (!file.Write32(static_cast<uint32_t>(x.size()))) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!file.Write32(static_cast<uint32_t>(x[i])) ||
            !file.Write32(static_cast<uint32_t>(y[i])))
            return false;
    return true;
}

void DrawKindPicture(const CBitmap& sheet, CBitmap& dest, int x, int y, int sheetX, int sheetY,
                     int width, int height, int mode, int blend) {
    // Only the low four bits choose the mode, so 0x12 draws as 2. Blend matters in mode 0 alone.
    switch (mode & 0xF) {
        case 0:
            if (blend & 2) blend |= 3;  // 2 is light, as 3; 18 light half-transparent, as 19
            switch (blend) {
                case 0:
                    sheet.PlainStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                case 1:
                    sheet.DarkStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                case 3:
                    sheet.LightStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                case 16:
                    sheet.HalfStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                case 17:
                    sheet.DarkHalfStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                case 19:
                    sheet.LightHalfStamp(dest, x, y, sheetX, sheetY, width, height);
                    break;
                default:
                    break;
            }
            break;
        case 1:
            sheet.RedStamp(dest, x, y, sheetX, sheetY, width, height);
            break;
        case 2:
            sheet.BlueStamp(dest, x, y, sheetX, sheetY, width, height);
            break;
        case 3:
            sheet.GreenStamp(dest, x, y, sheetX, sheetY, width, height);
            break;
        default:
            break;
    }
}

// ---- Surface kinds ------------------------------------------------------------------------

bool CSurfaceData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file) && file.Read32(lowestHeight) &&
                    file.Read32(highestHeight) && file.Read32(heightCount) && frames.Load(file) &&
                    file.Read(&directional, 1) && period.Load(file) && nextKind.Load(file) &&
                    walkable.Load(file);
    // The base load may already have set follows, so it is cleared whichever later field failed.
    if (!ok) follows = false;
    return ok;
}

bool CSurfaceData::Save(CDataFile& file) {
    return CNamedRecord::Save(file) && file.Write32(static_cast<uint32_t>(lowestHeight)) &&
           file.Write32(static_cast<uint32_t>(highestHeight)) &&
           file.Write32(static_cast<uint32_t>(heightCount)) && frames.Save(file) &&
           file.Write(&directional, 1) && period.Save(file) && nextKind.Save(file) &&
           walkable.Save(file);
}

void CSurfaceData::Draw(CBitmap& dest, int x, int y, int height, int direction, int mode,
                        int blend) const {
    // This check keeps a height outside the range from landing on a picture of a neighbouring
    // direction.
    if (height < lowestHeight || height > highestHeight) return;
    // In 64 bits: a damaged height count times a direction must not wrap into the table.
    const int64_t index =
        (directional ? int64_t{heightCount} * direction : 0) + int64_t{height} - lowestHeight;
    // The table is laid out in blocks of heightCount pictures per direction. With lowestHeight 2,
    // heightCount 5, direction 3 and height 4 the index is 5 * 3 + 4 - 2 = 17. The negative test
    // must stay, as direction is not checked earlier.
    if (index < 0 || index >= static_cast<int64_t>(frames.Size())) return;
    DrawKindPicture(g_surfaceSheet, dest, x, y, frames.x[index], frames.y[index], kWidth,
                    KindPictureHeight(height, false), mode, blend);
}

void CSurfaceData::Resolve(CSurfaceData* first) {
    // References are looked up in the scenario's own list, not in the one starting at first, so
    // the two may differ.
    CRecord* list = g_scenarioData ? g_scenarioData->surfaceList : nullptr;
    for (CRecord* r = first; r; r = r->next)
        ResolveRef(static_cast<CSurfaceData*>(r)->nextKind, list);
}

// ---- Object kinds -------------------------------------------------------------------------

bool CObjectData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file) && file.Read32(height) && file.Read32(large) &&
                    frames.Load(file) && file.Read(&directional, 1) && period.Load(file) &&
                    nextKind.Load(file) && cutAwayKind.Load(file) && standable.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CObjectData::Save(CDataFile& file) {
    return CNamedRecord::Save(file) && file.Write32(static_cast<uint32_t>(height)) &&
           file.Write32(static_cast<uint32_t>(large)) && frames.Save(file) &&
           file.Write(&directional, 1) && period.Save(file) && nextKind.Save(file) &&
           cutAwayKind.Save(file) && standable.Save(file);
}

void CObjectData::Draw(CBitmap& dest, int x, int y, int direction, int mode, int blend) const {
    // A kind without directions uses entry 0 whatever direction is passed.
    const int64_t index = directional ? direction : 0;
    if (index < 0 || index >= static_cast<int64_t>(frames.Size())) return;
    const int width = large ? kLargeWidth : kWidth;
    // Moving 20 left keeps an 80 wide picture centred on the 40 wide cell: it spans x - 20 to x +
    // 60, with its middle still at x + 20.
    if (large) {
        x -= kLargeShiftX;
        y -= kLargeShiftY;
    }
    DrawKindPicture(g_objectSheet, dest, x, y, frames.x[index], frames.y[index], width,
                    KindPictureHeight(height, large != 0), mode, blend);
}

void CObjectData::Resolve(CObjectData* first) {
    CRecord* list = g_scenarioData ? g_scenarioData->objectList : nullptr;
    for (CRecord* r = first; r; r = r->next) {
        auto* kind = static_cast<CObjectData*>(r);
        ResolveRef(kind->nextKind, list);
        ResolveRef(kind->cutAwayKind, list);
    }
}
