// The map file body: the map header and the cell records, read and written.
#include "platform/DataFile.h"
#include "scenario/ListIndex.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "world/model/Map.h"

namespace {

CRecord* SurfaceKinds() {
    return g_scenarioData != nullptr ? g_scenarioData->surfaceList : nullptr;
}

CRecord* ObjectKinds() {
    return g_scenarioData != nullptr ? g_scenarioData->objectList : nullptr;
}

// A stored kind id as the kind of that id; 0 and ids without a record give none.
template <class Kind>
bool LoadKind(CDataFile& file, CRecord* list, Kind*& kind) {
    int32_t id = 0;
    if (!file.Read32(id)) return false;
    kind = id != 0 ? static_cast<Kind*>(FindRecord(list, id)) : nullptr;
    return true;
}

template <class Kind>
bool SaveKind(CDataFile& file, const Kind* kind) {
    return file.Write32(kind != nullptr ? static_cast<uint32_t>(kind->id) : 0);
}

}  // namespace

bool CMapPart::Load(CDataFile& file) {
    const bool ok = CRecord::Load(file) && file.Read32(gap) && file.Read32(height) &&
                    file.Read32(dir) && file.Read32(effect);
    if (!ok) follows = false;
    return ok;
}

bool CMapPart::Save(CDataFile& file) {
    return CRecord::Save(file) && file.Write32(static_cast<uint32_t>(gap)) &&
           file.Write32(static_cast<uint32_t>(height)) &&
           file.Write32(static_cast<uint32_t>(dir)) && file.Write32(static_cast<uint32_t>(effect));
}

bool CMapSurface::Load(CDataFile& file) {
    // dir as stored, whatever the kind.
    bool ok = CMapPart::Load(file) && LoadKind(file, SurfaceKinds(), kind);
    uint32_t hasObjects = 0;
    ok = ok && file.Read32(hasObjects);
    if (ok && hasObjects != 0) {
        delete objects;
        objects = new CMapObject(x, y, 0, nullptr, kNoDirection);
        ok = CRecord::LoadList(objects, file);
    }
    // A failed read ends the surface list too: nothing follows a damaged record.
    if (!ok) follows = false;
    return ok;
}

bool CMapSurface::Save(CDataFile& file) {
    return CMapPart::Save(file) && SaveKind(file, kind) &&
           file.Write32(objects != nullptr ? CRecord::kLinkWord : 0) &&
           CRecord::SaveList(objects, file);
}

bool CMapObject::Load(CDataFile& file) {
    // The stored height stays; it is not taken from the kind.
    const bool ok = CMapPart::Load(file) && LoadKind(file, ObjectKinds(), kind);
    if (!ok) follows = false;
    return ok;
}

bool CMapObject::Save(CDataFile& file) {
    return CMapPart::Save(file) && SaveKind(file, kind);
}

bool CMap::Load(CDataFile& file) {
    Clear();
    uint32_t version = 0;
    if (!file.Read32(version)) return false;
    ReportDataVersion(version, kMapVersion);

    int32_t w = 0;
    int32_t h = 0;
    if (!name.Load(file) || !mapFunction.Load(file) || !picture.Load(file) || !markerX.Load(file) ||
        !markerY.Load(file) || !file.Read32(w) || !file.Read32(h))
        return false;
    // Every cell record takes 28 bytes at the least: a side the payload cannot fill is damage,
    // refused before anything is allocated for it.
    if (w < 0 || w > kMaxMapSide || h < 0 || h > kMaxMapSide) return false;
    if (uint64_t{kMinCellRecordSize} * uint64_t(w) * uint64_t(h) > file.Remaining()) return false;

    // Every cell gets its empty surface before any record is read, so a map cut anywhere still
    // has a stack in every cell.
    MakeEmptyCells(w, h);
    const CResolveIndexes indexes{SurfaceKinds(), ObjectKinds()};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!CRecord::LoadList(cells[w * y + x], file)) return false;
    return true;
}

bool CMap::Save(CDataFile& file, uint32_t version) {
    bool ok = file.Write32(version) && name.Save(file) && mapFunction.Save(file) &&
              picture.Save(file) && markerX.Save(file) && markerY.Save(file) &&
              file.Write32(static_cast<uint32_t>(width)) &&
              file.Write32(static_cast<uint32_t>(height));
    const int32_t count = width * height;
    for (int32_t i = 0; ok && i < count; ++i) ok = CRecord::SaveList(cells[i], file);
    return ok;
}
