// The "maps" section: map files built as the player's map records and saved through their Save.
#include "tools/pack/MapsSection.h"

#include <functional>
#include <limits>
#include <memory>

#include "app/ProjectLoading.h"
#include "platform/DataFile.h"
#include "scenario/MapKindData.h"
#include "tools/pack/Output.h"
#include "tools/pack/Project.h"
#include "tools/pack/ScenarioSection.h"
#include "world/model/Map.h"

namespace kestu::pack {

namespace {

const RegisterSection<MapsSection> registration;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

using Fault = std::function<void(const JsonPath&, const std::string&)>;

// Used for the claim in Parse and for the output name in Write, so both mean the same file: "town"
// becomes "MAP/town".
std::string MapPath(const std::string& file) {
    return std::string(MapsSection::kFolder) + "/" + file;
}

// ---- Reading the JSON -----------------------------------------------------------------------

// An unsigned 32-bit word: "version".
void ReadWord(Fields& fields, const char* name, uint32_t& out, Checker& check) {
    const Json* value = fields.Take(name);
    if (value == nullptr) return;
    // Fields::Int stops at the int32_t maximum, so the word has its own test. 203.0 is refused,
    // being a float to the JSON library. An unsigned value above the int64_t range turns negative
    // in the conversion and fails the < 0 test.
    if (!value->is_number_integer() || value->get<int64_t>() < 0 ||
        value->get<int64_t>() > int64_t{std::numeric_limits<uint32_t>::max()}) {
        check.Error(fields.At(name), "must be a whole number from 0 to 4294967295");
        return;
    }
    out = uint32_t(value->get<int64_t>());
}

// A read that fails or finds nothing leaves the member at its default, so no result is returned:
// faults are in check, and a value that is no object yields a default object.
void ReadObject(const Json& value, const JsonPath& at, Checker& check,
                MapsSection::Object& object) {
    Fields f(value, at, check);
    f.Int("gap", object.gap, kIntMin, kIntMax);
    int32_t height = 0;
    // Goes through a local so that object.height stays empty unless a height was given; BuildStack
    // then keeps the height the constructor set.
    if (f.Int("height", height, kIntMin, kIntMax)) object.height = height;
    f.Int("dir", object.dir, kIntMin, kIntMax);
    f.Int("effect", object.effect, kIntMin, kIntMax);
    f.Int("kind", object.kind, 0, kIntMax);
}

void ReadSurface(const Json& value, const JsonPath& at, Checker& check,
                 MapsSection::Surface& surface) {
    Fields f(value, at, check);
    f.Int("gap", surface.gap, kIntMin, kIntMax);
    f.Int("height", surface.height, kIntMin, kIntMax);
    f.Int("dir", surface.dir, kIntMin, kIntMax);
    f.Int("effect", surface.effect, kIntMin, kIntMax);
    f.Int("kind", surface.kind, 0, kIntMax);
    if (const Json* objects = f.Take("objects")) {
        const JsonPath path = f.At("objects");
        if (!IsArray(*objects, path, check)) return;
        // Sized before reading, so each element keeps its JSON index even if it is faulty, and
        // later faults name the right place.
        surface.objects.resize(objects->size());
        for (size_t i = 0; i < objects->size(); ++i)
            ReadObject((*objects)[i], path.Index(i), check, surface.objects[i]);
    }
}

void ReadStack(const Json& value, const JsonPath& at, Checker& check, MapsSection::Stack& stack) {
    // Drops what the stack held, such as the fill's default surface, so the surfaces read start
    // from the member defaults. An empty list leaves the stack empty, for CheckStack to report.
    stack.clear();
    if (!IsArray(value, at, check)) return;
    stack.resize(value.size());
    for (size_t i = 0; i < value.size(); ++i) ReadSurface(value[i], at.Index(i), check, stack[i]);
}

// ---- Checks shared by descriptions and entries made in code ---------------------------------

template <class Kind>
Kind* FindKind(CRecord* list, int32_t id) {
    // The cast is unchecked: the list must hold records of type Kind, so pair surfaceList with
    // CSurfaceData and objectList with CObjectData. Callers take a null result as an unknown id.
    return static_cast<Kind*>(CRecord::FindById(list, id));
}

// Faults of one stack. With a scenario, its kinds must name records of it; without one (while
// the description is read) they are not looked at.
void CheckStack(const MapsSection::Stack& stack, const JsonPath& at, const CScenarioData* kinds,
                bool haveScenario, const Fault& fault) {
    if (stack.empty()) {
        fault(at, "is an empty stack: every cell holds at least one surface");
        return;
    }
    // haveScenario and a null kinds are different cases. Parse passes false, as it has no scenario
    // at hand. Write passes true, and a null kinds then means that the project has no scenario
    // section, so a kind other than 0 is a fault.
    if (!haveScenario) return;
    for (size_t i = 0; i < stack.size(); ++i) {
        const MapsSection::Surface& s = stack[i];
        const JsonPath surfaceAt = at.Index(i);
        if (s.kind != 0 &&
            (kinds == nullptr || !FindKind<CSurfaceData>(kinds->surfaceList, s.kind)))
            fault(surfaceAt.Field("kind"),
                  kinds == nullptr ? "names a surface kind, but the project has no \"scenario\" "
                                     "section"
                                   : "names no surface kind of the \"scenario\" section: " +
                                         std::to_string(s.kind));
        for (size_t k = 0; k < s.objects.size(); ++k) {
            const int32_t kind = s.objects[k].kind;
            if (kind != 0 && (kinds == nullptr || !FindKind<CObjectData>(kinds->objectList, kind)))
                fault(surfaceAt.Field("objects").Index(k).Field("kind"),
                      kinds == nullptr ? "names an object kind, but the project has no "
                                         "\"scenario\" section"
                                       : "names no object kind of the \"scenario\" section: " +
                                             std::to_string(kind));
        }
    }
}

void CheckEntry(const MapsSection::Entry& e, const JsonPath& at, const CScenarioData* kinds,
                bool haveScenario, const Fault& fault) {
    // Parse has already bounded the sides through Int, but entries added in code have not been
    // through it, so the sides are tested here too.
    const std::string side = "must be from 0 to " + std::to_string(MapsSection::kMaxSide);
    if (e.width < 0 || e.width > MapsSection::kMaxSide) fault(at.Field("width"), side);
    if (e.height < 0 || e.height > MapsSection::kMaxSide) fault(at.Field("height"), side);
    CheckStack(e.fill, at.Field("fill"), kinds, haveScenario, fault);
    for (size_t i = 0; i < e.cells.size(); ++i) {
        const MapsSection::Cell& c = e.cells[i];
        const JsonPath cellAt = at.Field("cells").Index(i);
        // Keeps the index width * y + x in BuildMap on the right cell. In a 3 x 2 grid, (3, 0)
        // would give index 3, which belongs to (0, 1), so testing the index alone would not do. A
        // grid with a side of 0 accepts no cells at all.
        if (c.x < 0 || c.x >= e.width || c.y < 0 || c.y >= e.height)
            fault(cellAt, "lies outside the " + std::to_string(e.width) + " x " +
                              std::to_string(e.height) + " grid: (" + std::to_string(c.x) + ", " +
                              std::to_string(c.y) + ")");
        CheckStack(c.stack, cellAt.Field("stack"), kinds, haveScenario, fault);
    }
}

// ---- Building the map -----------------------------------------------------------------------

// The stack as the player's records, on the scenario's kinds (the ids are what is saved).
CMapSurface* BuildStack(const MapsSection::Stack& stack, int32_t x, int32_t y,
                        const CScenarioData* kinds) {
    // Null lists work here because CheckEntry has run with the same kinds: without a scenario each
    // kind is 0 and nothing is looked up.
    CRecord* surfaceList = kinds != nullptr ? kinds->surfaceList : nullptr;
    CRecord* objectList = kinds != nullptr ? kinds->objectList : nullptr;
    CMapSurface* bottom = nullptr;
    CMapSurface* last = nullptr;
    for (const MapsSection::Surface& s : stack) {
        CSurfaceData* kind = s.kind != 0 ? FindKind<CSurfaceData>(surfaceList, s.kind) : nullptr;
        auto* surface = new CMapSurface(x, y, s.gap, s.height, kind, kNoDirection);
        surface->dir = s.dir;  // stored as given, whatever the kind
        surface->effect = s.effect;
        CMapObject* lastObject = nullptr;
        for (const MapsSection::Object& o : s.objects) {
            CObjectData* objectKind =
                o.kind != 0 ? FindKind<CObjectData>(objectList, o.kind) : nullptr;
            auto* object = new CMapObject(x, y, o.gap, objectKind, kNoDirection);
            if (o.height) object->height = *o.height;
            object->dir = o.dir;
            object->effect = o.effect;
            if (lastObject != nullptr)
                lastObject->next = object;
            else
                surface->objects = object;
            lastObject = object;
        }
        if (last != nullptr)
            last->next = surface;
        else
            bottom = surface;
        last = surface;
    }
    return bottom;
}

std::unique_ptr<CMap> BuildMap(const MapsSection::Entry& e, const CScenarioData* kinds) {
    auto map = std::make_unique<CMap>(e.width, e.height);
    if (e.name) map->name.Assign(e.name->c_str());
    map->mapFunction.Assign(e.mapFunction.c_str());
    map->picture.Assign(e.picture.c_str());
    map->markerX.value = e.markerX;
    map->markerY.value = e.markerY;
    for (int32_t y = 0; y < e.height; ++y) {
        // Cells lie row by row: with width 3, cell (1, 1) has index 3 * 1 + 1 = 4. The largest map
        // has 1024 * 1024 = 1048576 cells, well within int32_t.
        for (int32_t x = 0; x < e.width; ++x) {
            delete map->cells[e.width * y + x];
            // Each cell gets a chain of its own, since the records carry their x and y and a slot
            // is deleted separately from the others.
            map->cells[e.width * y + x] = BuildStack(e.fill, x, y, kinds);
        }
    }
    // Comes after the fill, so a listed cell replaces it. When two entries name the same cell, the
    // later one wins and the earlier chain is deleted.
    for (const MapsSection::Cell& c : e.cells) {
        CMapSurface*& slot = map->cells[e.width * c.y + c.x];
        delete slot;
        slot = BuildStack(c.stack, c.x, c.y, kinds);
    }
    return map;
}

}  // namespace

void MapsSection::Parse(const Json& value, const JsonPath& path, Checker& check) {
    if (!IsArray(value, path, check)) return;
    for (size_t i = 0; i < value.size(); ++i) {
        const JsonPath at = path.Index(i);
        Fields f(value[i], at, check);
        if (!f.IsObject()) continue;
        Entry e;
        bool good = f.Path("file", e.file, Need::Required) &&
                    check.ClaimFile(MapPath(e.file), f.At("file"));
        std::string text;
        if (f.Text("name", text)) e.name = text;
        f.Text("mapFunction", e.mapFunction);
        f.Text("picture", e.picture);
        f.Int("markerX", e.markerX, kIntMin, kIntMax);
        f.Int("markerY", e.markerY, kIntMin, kIntMax);
        // The read must stand before "&& good": the other way round, a bad file name would skip
        // it, and the destructor of f would report a present width as an unknown field.
        good = f.Int("width", e.width, 0, kMaxSide, Need::Required) && good;
        good = f.Int("height", e.height, 0, kMaxSide, Need::Required) && good;
        ReadWord(f, "version", e.version, check);
        if (const Json* fill = f.Take("fill")) ReadStack(*fill, f.At("fill"), check, e.fill);
        if (const Json* cells = f.Take("cells")) {
            const JsonPath cellsAt = f.At("cells");
            if (IsArray(*cells, cellsAt, check)) {
                e.cells.resize(cells->size());
                for (size_t k = 0; k < cells->size(); ++k) {
                    Fields cf((*cells)[k], cellsAt.Index(k), check);
                    cf.Int("x", e.cells[k].x, kIntMin, kIntMax, Need::Required);
                    cf.Int("y", e.cells[k].y, kIntMin, kIntMax, Need::Required);
                    if (const Json* stack = cf.Take("stack", Need::Required))
                        ReadStack(*stack, cf.At("stack"), check, e.cells[k].stack);
                }
            }
        }
        // The sides were reported by their fields; the rest of the entry's faults here.
        if (good)
            CheckEntry(e, at, nullptr, false,
                       [&](const JsonPath& p, const std::string& m) { check.Error(p, m); });
        // Kept even when faulty, unlike in the files section; Write checks each entry again before
        // it builds the map.
        entries.push_back(std::move(e));
    }
}

void MapsSection::Write(Output& out) const {
    const ScenarioSection* scenario = out.GetProject().Find<ScenarioSection>();
    const CScenarioData* kinds = scenario != nullptr ? scenario->root.get() : nullptr;
    // Write is given no path, so the section's is rebuilt from its name to give faults the same
    // form as in Parse, such as maps[0].width.
    const JsonPath section{std::string(kName)};
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        bool faulty = false;
        // CheckEntry returns nothing, so the callback also notes that a fault came up. The entry's
        // faults are all passed on, then it is skipped and the loop goes on with the next map.
        CheckEntry(e, section.Index(i), kinds, true, [&](const JsonPath& p, const std::string& m) {
            out.Fail(p.Text() + ": " + m);
            faulty = true;
        });
        if (faulty) continue;
        // Built by appending: g++ 12 sees a false overlap in "literal" + string here.
        std::string where = "\"";
        where += MapPath(e.file);
        where += "\": ";
        const std::optional<std::string> name = out.Place(MapPath(e.file));
        if (!name) continue;
        // Built only after the checks passed, since BuildMap indexes cells without testing them.
        // The unique_ptr frees the map at the end of each round.
        const std::unique_ptr<CMap> map = BuildMap(e, kinds);
        CDataFile file;
        CString leading;  // the text the loader reads and drops
        // The order matters: leading text first, then the map, with Scramble after both and before
        // Close. The || chain stops at the first step that fails, so one message covers them all.
        if (!file.Open(name->c_str(), true) || !leading.Save(file) || !map->Save(file, e.version) ||
            !file.Scramble(kMapFileKey) || !file.Close())
            out.Fail(where + "cannot be written");
    }
}

}  // namespace kestu::pack
