// CCharaData, CCharaGraphicSet, CCharaGraphic and CItemClassEntry: stored forms, copies,
// heights, the look choice and the list-wide resolve.
#include "scenario/CharaData.h"

#include "platform/DataFile.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/OwnedList.h"
#include "scenario/SkillData.h"

// ---- Frames and sets --------------------------------------------------------------------

bool CCharaGraphic::Load(CDataFile& file) {
    bool ok =
        CRecord::Load(file) && file.Read32(duration) && file.Read32(height) && file.Read32(large);
    // All four x positions are stored before the four y positions, not as pairs. Testing ok in the
    // loop condition stops the reading at the first failure.
    for (int d = 0; ok && d < kDirections; ++d) ok = file.Read32(sheetX[d]);
    for (int d = 0; ok && d < kDirections; ++d) ok = file.Read32(sheetY[d]);
    // Done after the last field, so a failure anywhere in the frame leaves follows false, whatever
    // the base load left in it.
    if (!ok) follows = false;
    return ok;
}

bool CCharaGraphic::Save(CDataFile& file) {
    bool ok = CRecord::Save(file) && file.Write32(duration) && file.Write32(height) &&
              file.Write32(large);
    for (int d = 0; ok && d < kDirections; ++d) ok = file.Write32(sheetX[d]);
    for (int d = 0; ok && d < kDirections; ++d) ok = file.Write32(sheetY[d]);
    return ok;
}

// Each slot gets its own frames, since both sets delete their chains in the end. frameCount is
// copied as read and may differ from the length of the copied chain.
CCharaGraphicSet::CCharaGraphicSet(const CCharaGraphicSet& other) : CRecord(other) {
    for (int s = 0; s < kSlotCount; ++s) {
        frameCount[s] = other.frameCount[s];
        frames[s] = CloneEach(other.frames[s]);
    }
}

CCharaGraphicSet::~CCharaGraphicSet() {
    for (CCharaGraphic* chain : frames) delete chain;
}

bool CCharaGraphicSet::Load(CDataFile& file) {
    bool ok = CRecord::Load(file);
    // Slots are stored one after another, each count directly before its frames. A failure ends
    // the loop, and the slots read before it keep their frames until the destructor runs.
    for (int s = 0; ok && s < kSlotCount; ++s)
        ok = file.Read32(frameCount[s]) && LoadOwned(frameCount[s], frames[s], file);
    if (!ok) follows = false;
    return ok;
}

bool CCharaGraphicSet::Save(CDataFile& file) {
    bool ok = CRecord::Save(file);
    for (int s = 0; ok && s < kSlotCount; ++s) {
        // The count as the chain holds it, so a record built in code stores what it has.
        const uint32_t count = static_cast<uint32_t>(CRecord::Count(frames[s]));
        // An empty slot is stored as its zero count alone; SaveList is not called with a null
        // chain. A slot with frameCount 3 but two frames in its chain writes 2.
        ok = file.Write32(count) && (count == 0 || CRecord::SaveList(frames[s], file));
    }
    return ok;
}

// ---- Equipment looks ----------------------------------------------------------------------

CItemClassEntry::CItemClassEntry(const CItemClassEntry& other)
    : CRecord(other),
      graphicSet(other.graphicSet),
      classWord(other.classWord),
      classes(CloneOwned(other.classes)) {}

CItemClassEntry::~CItemClassEntry() {
    delete classes;
}

// The stored order is graphic set, class head word, class list. Save must keep it, although it
// passes only the list and not classWord.
bool CItemClassEntry::Load(CDataFile& file) {
    const bool ok = CRecord::Load(file) && graphicSet.Load(file) && file.Read32(classWord) &&
                    LoadOwned(classWord, classes, file);
    if (!ok) follows = false;
    return ok;
}

bool CItemClassEntry::Save(CDataFile& file) {
    return CRecord::Save(file) && graphicSet.Save(file) && SaveOwned(classes, file);
}

// ---- The definition -----------------------------------------------------------------------

namespace {

// Default growth curves in stored order: start, end, exponent.
constexpr float kGrowthExponent = 1.5f;
constexpr int32_t kGrowthDefaults[CCharaData::kGrowthCount][2] = {
    {1000, 100000}, {30, 15}, {50, 500}, {10, 100}, {10, 100},  {10, 100},  {10, 100},
    {10, 100},      {5, 10},  {80, 120}, {80, 120}, {10, 1000}, {10, 1000},
};

}  // namespace

CCharaData::CCharaData(const char* name) : CNamedRecord(name) {
    // A new definition starts with usable curves; Load then overwrites all of them in the same
    // order.
    for (int g = 0; g < kGrowthCount; ++g)
        growth[g] = CGrowthParam(kGrowthDefaults[g][0], kGrowthDefaults[g][1], kGrowthExponent);
}

CCharaData::CCharaData(const CCharaData& other)
    : CNamedRecord(other),
      graphicSetCount(other.graphicSetCount),
      graphicSets(CloneEach(other.graphicSets)),
      highestLevel(other.highestLevel),
      itemCapacity(other.itemCapacity),
      sightRange(other.sightRange),
      behaviourType(other.behaviourType),
      dashSpeed(other.dashSpeed),
      attackSound(other.attackSound),
      deathText(other.deathText),
      particleColor(other.particleColor),
      halfTransparent(other.halfTransparent),
      attributeWord(other.attributeWord),
      attributes(CloneOwned(other.attributes)),
      placeWord(other.placeWord),
      places(CloneOwned(other.places)),
      itemWord(other.itemWord),
      items(CloneOwned(other.items)),
      skillWord(other.skillWord),
      skills(CloneOwned(other.skills)),
      magicWord(other.magicWord),
      magic(CloneOwned(other.magic)),
      lookWord(other.lookWord),
      looks(CloneEach(other.looks)) {
    // An array member cannot be initialised from another array in the initialiser list, so the
    // curves are assigned here.
    for (int g = 0; g < kGrowthCount; ++g) growth[g] = other.growth[g];
}

// The item, skill and magic list types are only forward declared in the class header. The deletes
// belong here, after the includes, because deleting through an incomplete type would not run its
// destructor. A list that was never filled is null, which delete accepts.
CCharaData::~CCharaData() {
    delete graphicSets;
    delete attributes;
    delete places;
    delete items;
    delete skills;
    delete magic;
    delete looks;
}

// Reads in three stages: the graphic sets and single fields, the growth curves, then six lists
// that each follow their own head word. The format has no field names, so a change of order here
// must be made in Save too.
bool CCharaData::Load(CDataFile& file) {
    bool ok = CNamedRecord::Load(file) && file.Read32(graphicSetCount) &&
              LoadOwned(graphicSetCount, graphicSets, file) && highestLevel.Load(file) &&
              itemCapacity.Load(file) && sightRange.Load(file) && behaviourType.Load(file) &&
              dashSpeed.Load(file) && attackSound.Load(file) && deathText.Load(file) &&
              file.Read32(particleColor) && halfTransparent.Load(file);
    for (int g = 0; ok && g < kGrowthCount; ++g) ok = growth[g].Load(file);
    // The leading ok keeps the lists from being read out of place after a curve has failed.
    ok = ok && file.Read32(attributeWord) && LoadOwned(attributeWord, attributes, file) &&
         file.Read32(placeWord) && LoadOwned(placeWord, places, file) && file.Read32(itemWord) &&
         LoadOwned(itemWord, items, file) && file.Read32(skillWord) &&
         LoadOwned(skillWord, skills, file) && file.Read32(magicWord) &&
         LoadOwned(magicWord, magic, file) && file.Read32(lookWord) &&
         LoadOwned(lookWord, looks, file);
    if (!ok) follows = false;
    return ok;
}

bool CCharaData::Save(CDataFile& file) {
    // The number of sets comes from the chain, and graphicSetCount is neither used nor updated.
    // GetHeight does test that member, so code that adds sets by hand must raise it as well, or
    // the new sets are saved but report height 0.
    const uint32_t setCount = static_cast<uint32_t>(CRecord::Count(graphicSets));
    bool ok = CNamedRecord::Save(file) && file.Write32(setCount) &&
              (setCount == 0 || CRecord::SaveList(graphicSets, file)) && highestLevel.Save(file) &&
              itemCapacity.Save(file) && sightRange.Save(file) && behaviourType.Save(file) &&
              dashSpeed.Save(file) && attackSound.Save(file) && deathText.Save(file) &&
              file.Write32(particleColor) && halfTransparent.Save(file);
    for (int g = 0; ok && g < kGrowthCount; ++g) ok = growth[g].Save(file);
    return ok && SaveOwned(attributes, file) && SaveOwned(places, file) && SaveOwned(items, file) &&
           SaveOwned(skills, file) && SaveOwned(magic, file) && SaveOwned(looks, file);
}

int32_t CCharaData::GetHeight(int32_t set) const {
    // With a count of 2 only sets 0 and 1 pass. The sign is tested before the cast, which would
    // turn -1 into 4294967295; comparing unsigned keeps a very large stored count from becoming
    // negative.
    if (set < 0 || static_cast<uint32_t>(set) >= graphicSetCount) return 0;
    const CRecord* found = CRecord::GetAt(graphicSets, set);
    if (!found) return 0;  // the count promised more sets than the file held
    const CCharaGraphic* first = static_cast<const CCharaGraphicSet*>(found)->frames[0];
    return first ? static_cast<int32_t>(first->height) : 0;
}

// List order decides between looks that both match. If the first look needs classes A and B and
// gives set 1, and the second needs A alone and gives set 2, wearing both gives 1 and wearing only
// A gives 2. In the reverse order set 1 could not be reached.
int32_t CCharaData::ChooseGraphicSet(
    const std::function<bool(const CItemClassData*)>& isWorn) const {
    for (const CRecord* r = looks; r; r = r->next) {
        const auto* look = static_cast<const CItemClassEntry*>(r);
        bool anyResolved = false;
        bool allWorn = true;
        // Stops at the first class that is not worn, so isWorn may not be asked about the rest.
        for (const CRecord* c = look->classes; c && allWorn; c = c->next) {
            const auto* itemClass =
                static_cast<const CItemClassData*>(static_cast<const CRecordRef*>(c)->ref.record);
            if (!itemClass) continue;  // an unresolved class asks for nothing
            anyResolved = true;
            allWorn = isWorn(itemClass);
        }
        // allWorn is still true after an empty or wholly unresolved class list. Without
        // anyResolved such a look would match every character and hide the looks after it.
        if (anyResolved && allWorn) return look->graphicSet.value;
    }
    return 0;
}

// Run this before ChooseGraphicSet, which reads the item class records behind the references.
// Graphic sets hold no references and are passed over.
void CCharaData::Resolve(CCharaData* first) {
    for (CRecord* r = first; r; r = r->next) {
        auto* chara = static_cast<CCharaData*>(r);
        if (chara->attributes) chara->attributes->Resolve();
        if (chara->places) chara->places->Resolve();
        if (chara->items) chara->items->Resolve();
        if (chara->skills) chara->skills->Resolve();
        if (chara->magic) chara->magic->Resolve();
        // Class lists hang one level deeper, one per look, so the looks need a walk of their own.
        for (CRecord* l = chara->looks; l; l = l->next) {
            auto* look = static_cast<CItemClassEntry*>(l);
            if (look->classes) look->classes->Resolve();
        }
    }
}
