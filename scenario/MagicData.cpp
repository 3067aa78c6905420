// The magic classes: stored forms (with the old summon layout), the kind factory, copies and
// the list-wide resolve.
#include "scenario/MagicData.h"

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/ListIndex.h"
#include "scenario/OwnedList.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"

// Reads, writes, copies and resolves the magic records. ReadMagicRecord takes a kind word and
// creates the class for it, whose Load reads the base part and then its own values. Save is
// shared: it writes the kind word and the base part and leaves the rest to the virtual
// SaveOwnPart. Resolve later turns the stored ids into record pointers, using the lists in
// g_scenarioData. This variable selects the layout of summon records, so it must be set before a
// magic list is loaded.
uint32_t g_dataVersion = 0;

namespace {

template <class T>
CRecord* RootList(T* CScenarioData::*list) {
    // Null when there is no scenario data; a type T used here must be fully defined for the
    // conversion to CRecord*.
    return g_scenarioData ? g_scenarioData->*list : nullptr;
}

// How many old-layout summon loads are running inside one another.
int g_oldLayoutDepth = 0;

}  // namespace

// ---- CMagicLevel --------------------------------------------------------------------------

int32_t CMagicLevel::Compare(const CRecord* other) const {
    // Never answers 0: level 5 against 3 gives 1, but 5 against 5 gives -1, the same as for a
    // lower level.
    return learnLevel.value > static_cast<const CMagicLevel*>(other)->learnLevel.value ? 1 : -1;
}

// ---- The base -----------------------------------------------------------------------------

CMagicData::CMagicData(const char* name) : CNamedRecord(name) {}

// The prerequisites are cloned because each record deletes its own list. The kind is copied as
// well, and constructors of other kinds replace it.
CMagicData::CMagicData(const CMagicData& other)
    : CNamedRecord(other),
      lifeCost(other.lifeCost),
      magicCost(other.magicCost),
      requiredLevel(other.requiredLevel),
      attribute(other.attribute),
      castSound(other.castSound),
      effectSound(other.effectSound),
      screenEffect(other.screenEffect),
      trailBlend(other.trailBlend),
      description(other.description),
      prerequisiteWord(other.prerequisiteWord),
      prerequisites(CloneOwned(other.prerequisites)),
      kind(other.kind) {}

CMagicData::~CMagicData() {
    delete prerequisites;
}

bool CMagicData::LoadBasePart(CDataFile& file) {
    // The kind word was already consumed by ReadMagicRecord. The order must match SaveBasePart,
    // including the word that stands directly before the prerequisites.
    const bool ok = CNamedRecord::Load(file) && lifeCost.Load(file) && magicCost.Load(file) &&
                    requiredLevel.Load(file) && attribute.Load(file) && castSound.Load(file) &&
                    effectSound.Load(file) && screenEffect.Load(file) && trailBlend.Load(file) &&
                    description.Load(file) && file.Read32(prerequisiteWord) &&
                    LoadOwned(prerequisiteWord, prerequisites, file);
    // Without this a list reader would look for a successor at a wrong file position.
    if (!ok) follows = false;
    return ok;
}

bool CMagicData::Load(CDataFile& file) {
    return LoadBasePart(file);
}

bool CMagicData::SaveBasePart(CDataFile& file) {
    return CNamedRecord::Save(file) && lifeCost.Save(file) && magicCost.Save(file) &&
           requiredLevel.Save(file) && attribute.Save(file) && castSound.Save(file) &&
           effectSound.Save(file) && screenEffect.Save(file) && trailBlend.Save(file) &&
           description.Save(file) && SaveOwned(prerequisites, file);
}

bool CMagicData::SaveOwnPart(CDataFile&) {
    return true;  // a plain magic has none
}

bool CMagicData::Save(CDataFile& file) {
    // The three parts must stay in this order, since the kind word chooses the class that reads
    // the rest. A kind with more to store overrides SaveOwnPart, not Save.
    return kind.Save(file) && SaveBasePart(file) && SaveOwnPart(file);
}

CRecord* CMagicData::CreateNext(CDataFile& file) {
    return ReadMagicRecord(file);
}

// Carries over the base fields only, because *this counts as a CMagicData here; the attack and
// heal classes override this to keep their disorders as well.
CMagicData* CMagicData::CreateByKind(int32_t newKind) const {
    switch (newKind) {
        case kPlain: {
            auto* magic = new CMagicData(*this);
            // The copy still has the source's kind, which would make Save write the wrong kind
            // word.
            magic->kind.value = kPlain;
            return magic;
        }
        case kAreaAttack:
            return new CAreaAttackMagicData(*this);
        case kSingleAttack:
            return new CSingleAttackMagicData(*this);
        case kAreaHeal:
            return new CAreaHealMagicData(*this);
        case kSingleHeal:
            return new CSingleHealMagicData(*this);
        case kSummon:
            return new CSummonMagicData(*this);
        default:
            return nullptr;  // no class: the list cannot be read on
    }
}

void CMagicData::Resolve() {
    ResolveRef(attribute, RootList(&CScenarioData::attributeList));
    if (prerequisites) prerequisites->Resolve();
}

void CMagicData::ResolveList(CRecord* first) {
    for (CRecord* r = first; r; r = r->next) static_cast<CMagicData*>(r)->Resolve();
}

// Answers null for an unreadable word or an unknown kind. Otherwise the record holds defaults and
// its Load must come next, as the file is now placed behind the kind word.
CMagicData* ReadMagicRecord(CDataFile& file) {
    int32_t kind = 0;
    if (!file.Read32(kind)) return nullptr;
    const CMagicData plain;
    return plain.CreateByKind(kind);
}

// ---- Attack and heal bases --------------------------------------------------------------

CAttackMagicData::CAttackMagicData(const CAttackMagicData& other)
    : CMagicData(other), disorderWord(other.disorderWord), disorders(CloneOwned(other.disorders)) {}

CAttackMagicData::~CAttackMagicData() {
    delete disorders;
}

bool CAttackMagicData::Load(CDataFile& file) {
    // The disorder list comes right after the base part, before the values of the area or single
    // kind.
    const bool ok = CMagicData::Load(file) && file.Read32(disorderWord) &&
                    LoadOwned(disorderWord, disorders, file);
    if (!ok) follows = false;
    return ok;
}

bool CAttackMagicData::SaveOwnPart(CDataFile& file) {
    return SaveOwned(disorders, file);
}

// Switching between area and single attack keeps the disorders. Any other kind, a heal included,
// goes to the base version and loses them.
CMagicData* CAttackMagicData::CreateByKind(int32_t newKind) const {
    if (newKind == kAreaAttack) return new CAreaAttackMagicData(*this);
    if (newKind == kSingleAttack) return new CSingleAttackMagicData(*this);
    return CMagicData::CreateByKind(newKind);
}

void CAttackMagicData::Resolve() {
    // Disorders are resolved here for both attack kinds, which add no references of their own.
    if (disorders) disorders->Resolve();
    CMagicData::Resolve();
}

CHealMagicData::CHealMagicData(const CHealMagicData& other)
    : CMagicData(other), disorderWord(other.disorderWord), disorders(CloneOwned(other.disorders)) {}

CHealMagicData::~CHealMagicData() {
    delete disorders;
}

bool CHealMagicData::Load(CDataFile& file) {
    const bool ok = CMagicData::Load(file) && file.Read32(disorderWord) &&
                    LoadOwned(disorderWord, disorders, file);
    if (!ok) follows = false;
    return ok;
}

bool CHealMagicData::SaveOwnPart(CDataFile& file) {
    return SaveOwned(disorders, file);
}

// The counterpart for heals: disorders survive a change between area and single heal only.
CMagicData* CHealMagicData::CreateByKind(int32_t newKind) const {
    if (newKind == kAreaHeal) return new CAreaHealMagicData(*this);
    if (newKind == kSingleHeal) return new CSingleHealMagicData(*this);
    return CMagicData::CreateByKind(newKind);
}

void CHealMagicData::Resolve() {
    if (disorders) disorders->Resolve();
    CMagicData::Resolve();
}

// ---- Shared value shapes ----------------------------------------------------------------

bool CAreaMagicPart::Load(CDataFile& file) {
    // This part is not a record and has no follows flag, so a failure is only reported and the
    // owning record clears its flag.
    return powerRate.Load(file) && minRange.Load(file) && maxRange.Load(file) &&
           rangeFactor.Load(file) && spreadAngle.Load(file) && target.Load(file) &&
           effectPattern.Load(file) && file.Read32(effectColor1) && file.Read32(effectColor2);
}

bool CAreaMagicPart::Save(CDataFile& file) const {
    return powerRate.Save(file) && minRange.Save(file) && maxRange.Save(file) &&
           rangeFactor.Save(file) && spreadAngle.Save(file) && target.Save(file) &&
           effectPattern.Save(file) && file.Write32(effectColor1) && file.Write32(effectColor2);
}

bool CSingleMagicPart::Load(CDataFile& file) {
    // Same layout as the area part except for the fifth and sixth values, which are special and
    // specialRate here. The two shapes can therefore not be read in place of each other.
    return powerRate.Load(file) && minRange.Load(file) && maxRange.Load(file) &&
           rangeFactor.Load(file) && special.Load(file) && specialRate.Load(file) &&
           effectPattern.Load(file) && file.Read32(effectColor1) && file.Read32(effectColor2);
}

bool CSingleMagicPart::Save(CDataFile& file) const {
    return powerRate.Save(file) && minRange.Save(file) && maxRange.Save(file) &&
           rangeFactor.Save(file) && special.Save(file) && specialRate.Save(file) &&
           effectPattern.Save(file) && file.Write32(effectColor1) && file.Write32(effectColor2);
}

// ---- Kinds 1 to 4 -----------------------------------------------------------------------

namespace {
constexpr int32_t kAttackMinRange = 1;  // an attack never reaches its own caster by default
}

CAreaAttackMagicData::CAreaAttackMagicData(const CMagicData& base) : CAttackMagicData(base) {
    kind.value = kAreaAttack;
    // Must be set in the constructor body, after the part got its own default; a later Load
    // replaces it with the stored value. The heal kinds leave the part's default alone.
    area.minRange.value = kAttackMinRange;
}

CAreaAttackMagicData::CAreaAttackMagicData(const CAttackMagicData& attack)
    : CAttackMagicData(attack) {
    kind.value = kAreaAttack;
    // Only the disorders and base fields come from the source; the area values start fresh, so the
    // range default is needed here too.
    area.minRange.value = kAttackMinRange;
}

bool CAreaAttackMagicData::Load(CDataFile& file) {
    const bool ok = CAttackMagicData::Load(file) && area.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CAreaAttackMagicData::SaveOwnPart(CDataFile& file) {
    // The attack class writes the disorders first, because Load reads them before the area values.
    return CAttackMagicData::SaveOwnPart(file) && area.Save(file);
}

CSingleAttackMagicData::CSingleAttackMagicData(const CMagicData& base) : CAttackMagicData(base) {
    kind.value = kSingleAttack;
    single.minRange.value = kAttackMinRange;
}

CSingleAttackMagicData::CSingleAttackMagicData(const CAttackMagicData& attack)
    : CAttackMagicData(attack) {
    kind.value = kSingleAttack;
    single.minRange.value = kAttackMinRange;
}

bool CSingleAttackMagicData::Load(CDataFile& file) {
    const bool ok = CAttackMagicData::Load(file) && single.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CSingleAttackMagicData::SaveOwnPart(CDataFile& file) {
    return CAttackMagicData::SaveOwnPart(file) && single.Save(file);
}

CAreaHealMagicData::CAreaHealMagicData(const CMagicData& base) : CHealMagicData(base) {
    kind.value = kAreaHeal;
}

CAreaHealMagicData::CAreaHealMagicData(const CHealMagicData& heal) : CHealMagicData(heal) {
    kind.value = kAreaHeal;
}

bool CAreaHealMagicData::Load(CDataFile& file) {
    // Heals share the area shape with attacks, behind their own disorder list.
    const bool ok = CHealMagicData::Load(file) && area.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CAreaHealMagicData::SaveOwnPart(CDataFile& file) {
    return CHealMagicData::SaveOwnPart(file) && area.Save(file);
}

CSingleHealMagicData::CSingleHealMagicData(const CMagicData& base) : CHealMagicData(base) {
    kind.value = kSingleHeal;
}

CSingleHealMagicData::CSingleHealMagicData(const CHealMagicData& heal) : CHealMagicData(heal) {
    kind.value = kSingleHeal;
}

bool CSingleHealMagicData::Load(CDataFile& file) {
    const bool ok = CHealMagicData::Load(file) && single.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CSingleHealMagicData::SaveOwnPart(CDataFile& file) {
    // Leaving out the inherited call would drop the disorder list and shift all that follows on
    // reading.
    return CHealMagicData::SaveOwnPart(file) && single.Save(file);
}

// ---- Summon -------------------------------------------------------------------------------

CSummonMagicData::CSummonMagicData(const CMagicData& base) : CMagicData(base) {
    kind.value = kSummon;
}

bool CSummonMagicData::Load(CDataFile& file) {
    bool ok = CMagicData::Load(file);
    // When no successor follows, the old layout has no copy either, so both layouts read alike.
    if (ok && follows && g_dataVersion <= kLastOldSummonVersion) {
        // The old layout stores the rest of the list here as well; it is read and thrown
        // away, and the copy behind the own fields becomes the successor.
        if (g_oldLayoutDepth >= kMaxOldLayoutDepth) {
            // Every summon inside a copy starts a copy of its own, so nesting grows with the
            // number of summons; beyond the limit the load fails instead of recursing further.
            ok = false;
        } else {
            // Counts up before the nested read and down after it on success and failure alike, so
            // no return may be placed in between.
            ++g_oldLayoutDepth;
            // The copy begins with a kind word like any list record. With three summons in a row,
            // the second is read twice and the third four times, since each copy contains the
            // copies of the summons in it.
            CMagicData* copy = ReadMagicRecord(file);
            ok = copy != nullptr && CRecord::LoadList(copy, file);
            delete copy;
            --g_oldLayoutDepth;
        }
    }
    // The own values stand behind the copy, so it has to be read to its end to reach them, and
    // they are skipped if it failed.
    ok = ok && character.Load(file) && levelFactor.Load(file) && lifetime.Load(file) &&
         effectPattern.Load(file) && file.Read32(effectColor1) && file.Read32(effectColor2);
    // After success follows stays set, and the real successor is read from behind these values.
    if (!ok) follows = false;
    return ok;
}

bool CSummonMagicData::SaveOwnPart(CDataFile& file) {
    // Writes the new layout only, without a copy of the rest of the list; a summon with a
    // successor reads back correctly only under a g_dataVersion above kLastOldSummonVersion.
    return character.Save(file) && levelFactor.Save(file) && lifetime.Save(file) &&
           effectPattern.Save(file) && file.Write32(effectColor1) && file.Write32(effectColor2);
}

void CSummonMagicData::Resolve() {
    // The summoned character is looked up in the character list, so that list must be loaded
    // before this runs.
    ResolveRef(character, RootList(&CScenarioData::charaList));
    CMagicData::Resolve();
}
