// The item classes: stored forms, the kind factory, copies and the list-wide resolve.
#include "scenario/ItemData.h"

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ListIndex.h"
#include "scenario/OwnedList.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"

namespace {

// Reads, writes, copies and resolves the records of the item list. ReadItemRecord takes a kind
// word and creates the class for it; that record's Load then reads the base part first and the
// kind's own values after it, and Save writes the same order with the kind word in front. Load
// leaves references as bare ids, so Resolve has to run once the lists in g_scenarioData are
// loaded; ResolveList does this for a whole item list. Each record owns its sub-lists, which is
// why copies clone them and destructors delete them.
template <class T>
CRecord* RootList(T* CScenarioData::*list) {
    // Without scenario data the list is null. The conversion from T* to CRecord* needs T's full
    // definition, so a new list type used here needs its header included above.
    return g_scenarioData ? g_scenarioData->*list : nullptr;
}

}  // namespace

// ---- Effect entries and item counts ---------------------------------------------------------

bool CItemEffect::Load(CDataFile& file) {
    const bool ok =
        CRecord::Load(file) && type.Load(file) && value.Load(file) && reference.Load(file);
    // A record that failed part-way must not announce a successor, or a list reader would go on
    // from a wrong file position. The other Load methods here keep the same rule.
    if (!ok) follows = false;
    return ok;
}

bool CItemEffect::Save(CDataFile& file) {
    return CRecord::Save(file) && type.Save(file) && value.Save(file) && reference.Save(file);
}

// The type numbers are parameters because they differ by owner: weapons and armour pass 4 and 5,
// ammunition passes 0 and 1. Type 1 therefore names a disorder in ammunition but leaves the
// reference untouched in a weapon.
void CItemEffect::ResolveList(CItemEffect* first, int32_t attributeType, int32_t disorderType) {
    for (CRecord* r = first; r; r = r->next) {
        auto* effect = static_cast<CItemEffect*>(r);
        if (effect->type.value == attributeType)
            ResolveRef(effect->reference, RootList(&CScenarioData::attributeList));
        else if (effect->type.value == disorderType)
            ResolveRef(effect->reference, RootList(&CScenarioData::disorderList));
    }
}

bool CItemCount::Load(CDataFile& file) {
    // The chain stops at the first failing read, so the fields after it keep the values they had.
    const bool ok = CRecordRef::Load(file) && quantity.Load(file) && reserved.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CItemCount::Save(CDataFile& file) {
    return CRecordRef::Save(file) && quantity.Save(file) && reserved.Save(file);
}

// ---- The base ---------------------------------------------------------------------------

CItemData::CItemData(const char* name) : CNamedRecord(name) {}

// The owned lists are cloned, since a shared pointer would be deleted by both records. The kind is
// copied too, so a constructor that builds another kind from this one has to set its own
// afterwards. The restriction flags come along as they stand, without a new Resolve.
CItemData::CItemData(const CItemData& other)
    : CNamedRecord(other),
      pictureX(other.pictureX),
      pictureY(other.pictureY),
      pictureSize(other.pictureSize),
      price(other.price),
      size(other.size),
      requiredLevel(other.requiredLevel),
      useSound(other.useSound),
      description(other.description),
      classWord(other.classWord),
      classes(CloneOwned(other.classes)),
      prerequisiteWord(other.prerequisiteWord),
      prerequisites(CloneOwned(other.prerequisites)),
      kind(other.kind),
      noDiscard(other.noDiscard),
      noSale(other.noSale),
      noTransfer(other.noTransfer) {}

CItemData::~CItemData() {
    delete classes;
    delete prerequisites;
}

// The kind word is not read here: ReadItemRecord had to consume it to choose the class. Each owned
// list is preceded by a word that LoadOwned needs, so that word must be read directly before its
// list.
bool CItemData::Load(CDataFile& file) {
    const bool ok = CNamedRecord::Load(file) && file.Read32(pictureX) && file.Read32(pictureY) &&
                    file.Read32(pictureSize) && price.Load(file) && size.Load(file) &&
                    requiredLevel.Load(file) && useSound.Load(file) && description.Load(file) &&
                    file.Read32(classWord) && LoadOwned(classWord, classes, file) &&
                    file.Read32(prerequisiteWord) &&
                    LoadOwned(prerequisiteWord, prerequisites, file);
    if (!ok) follows = false;
    return ok;
}

bool CItemData::Save(CDataFile& file) {
    // The kind word goes out first because ReadItemRecord expects it in front of the record.
    // Derived classes start their Save with this one, so it is written exactly once. SaveOwned
    // gets the list but not classWord or prerequisiteWord, so changing those words alone does not
    // alter the file.
    return kind.Save(file) && CNamedRecord::Save(file) && file.Write32(pictureX) &&
           file.Write32(pictureY) && file.Write32(pictureSize) && price.Save(file) &&
           size.Save(file) && requiredLevel.Save(file) && useSound.Save(file) &&
           description.Save(file) && SaveOwned(classes, file) && SaveOwned(prerequisites, file);
}

// Kinds are mixed within one list, so the successor's class depends on its own kind word, not on
// the class of this record.
CRecord* CItemData::CreateNext(CDataFile& file) {
    return ReadItemRecord(file);
}

CItemData* CItemData::CreateByKind(int32_t newKind) const {
    switch (newKind) {
        case kPlain: {
            auto* item = new CItemData(*this);
            // The copy took over this record's kind; a weapon asked for a plain item would
            // otherwise yield a base record that still says 1 and is saved as a weapon.
            item->kind.value = kPlain;
            return item;
        }
        case kWeapon:
            // Here *this counts as a CItemData, so the constructor taking the base is chosen and
            // only the base fields are carried over.
            return new CWeaponData(*this);
        case kArmor:
            return new CArmorData(*this);
        case kAmmo:
            return new CAmmoData(*this);
        case kMedicine:
            return new CMedicineData(*this);
        case kMagicBook:
            return new CMagicBookData(*this);
        case kSkillBook:
            return new CSkillBookData(*this);
        case kCharm:
            return new CCharmData(*this);
        default:
            return nullptr;  // no class: the list cannot be read on
    }
}

void CItemData::Resolve() {
    // The class references must be resolved before the loop below, which reads the flags through
    // their record pointers.
    if (classes) classes->Resolve();
    if (prerequisites) prerequisites->Resolve();
    for (CRecord* r = classes; r; r = r->next) {
        const auto* itemClass =
            static_cast<const CItemClassData*>(static_cast<CRecordRef*>(r)->ref.record);
        // A class reference that found no record restricts nothing.
        if (!itemClass) continue;
        // Flags are only raised here, never cleared, so the item ends up with the union: one class
        // with noSale and another with noTransfer set both.
        if (itemClass->noDiscard.value) noDiscard = 1;
        if (itemClass->noSale.value) noSale = 1;
        if (itemClass->noTransfer.value) noTransfer = 1;
    }
}

// Resolve is virtual, so each record handles its own kind's references. The cast is unchecked: the
// list must hold item records only.
void CItemData::ResolveList(CRecord* first) {
    // One record after another: a long list never turns into call depth.
    for (CRecord* r = first; r; r = r->next) static_cast<CItemData*>(r)->Resolve();
}

// The new record has only its defaults; its Load must follow, with the file now placed behind the
// kind word. Word 3 gives a CAmmoData whose consumed is 1, while word 8 gives null.
CItemData* ReadItemRecord(CDataFile& file) {
    int32_t kind = 0;
    if (!file.Read32(kind)) return nullptr;
    const CItemData plain;
    return plain.CreateByKind(kind);
}

// ---- Weapons and armour -----------------------------------------------------------------

CEquipItemData::CEquipItemData(const CItemData& base) : CItemData(base) {}

CEquipItemData::CEquipItemData(const CEquipItemData& other)
    : CItemData(other),
      onePlace(other.onePlace),
      placeWord(other.placeWord),
      places(CloneOwned(other.places)) {}

CEquipItemData::~CEquipItemData() {
    delete places;
}

bool CEquipItemData::Load(CDataFile& file) {
    // The place settings lie between the base part and the values of the weapon or armour.
    const bool ok = CItemData::Load(file) && file.Read32(onePlace) && file.Read32(placeWord) &&
                    LoadOwned(placeWord, places, file);
    if (!ok) follows = false;
    return ok;
}

bool CEquipItemData::Save(CDataFile& file) {
    return CItemData::Save(file) && file.Write32(onePlace) && SaveOwned(places, file);
}

// Overridden so that *this is seen as equipment: the constructors chosen here keep onePlace and
// places, which the base version would drop. Values of the kind itself are not kept, even for the
// same kind: a weapon asked for kWeapon yields one with the default hit rate of 100, whereas Clone
// copies everything.
CItemData* CEquipItemData::CreateByKind(int32_t newKind) const {
    if (newKind == kWeapon) return new CWeaponData(*this);
    if (newKind == kArmor) return new CArmorData(*this);
    return CItemData::CreateByKind(newKind);
}

void CEquipItemData::Resolve() {
    if (places) places->Resolve();
    CItemData::Resolve();
}

CWeaponData::CWeaponData(const CItemData& base) : CEquipItemData(base) {
    // The base constructor copied the source's kind, for example 0 from a plain item, so it has to
    // be replaced here.
    kind.value = kWeapon;
}

CWeaponData::CWeaponData(const CEquipItemData& equipment) : CEquipItemData(equipment) {
    // The source may be armour, whose kind 2 was just copied.
    kind.value = kWeapon;
}

// Effects go through CloneEach because the copy constructor of an effect copies that entry alone;
// the entries behind it have to be cloned one by one.
CWeaponData::CWeaponData(const CWeaponData& other)
    : CEquipItemData(other),
      attack(other.attack),
      magicAttack(other.magicAttack),
      apCapacity(other.apCapacity),
      hitRate(other.hitRate),
      criticalRate(other.criticalRate),
      ranged(other.ranged),
      minRange(other.minRange),
      maxRange(other.maxRange),
      ammoClass(other.ammoClass),
      effectWord(other.effectWord),
      effects(CloneEach(other.effects)) {}

CWeaponData::~CWeaponData() {
    delete effects;
}

bool CWeaponData::Load(CDataFile& file) {
    // This order is the file format. A value added here has to be added at the same place in Save,
    // or everything behind it is read shifted.
    const bool ok = CEquipItemData::Load(file) && attack.Load(file) && magicAttack.Load(file) &&
                    apCapacity.Load(file) && hitRate.Load(file) && criticalRate.Load(file) &&
                    ranged.Load(file) && minRange.Load(file) && maxRange.Load(file) &&
                    ammoClass.Load(file) && file.Read32(effectWord) &&
                    LoadOwned(effectWord, effects, file);
    if (!ok) follows = false;
    return ok;
}

bool CWeaponData::Save(CDataFile& file) {
    return CEquipItemData::Save(file) && attack.Save(file) && magicAttack.Save(file) &&
           apCapacity.Save(file) && hitRate.Save(file) && criticalRate.Save(file) &&
           ranged.Save(file) && minRange.Save(file) && maxRange.Save(file) &&
           ammoClass.Save(file) && SaveOwned(effects, file);
}

void CWeaponData::Resolve() {
    // The ammunition is named by item class, so this id is looked up among the item classes and
    // not among the items.
    ResolveRef(ammoClass, RootList(&CScenarioData::itemClassList));
    CItemEffect::ResolveList(effects, CWeaponEffect::kAttribute, CWeaponEffect::kDisorder);
    CEquipItemData::Resolve();
}

CArmorData::CArmorData(const CItemData& base) : CEquipItemData(base) {
    kind.value = kArmor;
}

CArmorData::CArmorData(const CEquipItemData& equipment) : CEquipItemData(equipment) {
    // Replaces the kind copied from the source, which is 1 when a weapon is turned into armour.
    kind.value = kArmor;
}

CArmorData::CArmorData(const CArmorData& other)
    : CEquipItemData(other),
      defense(other.defense),
      magicDefense(other.magicDefense),
      apCapacity(other.apCapacity),
      effectWord(other.effectWord),
      effects(CloneEach(other.effects)) {}

CArmorData::~CArmorData() {
    delete effects;
}

bool CArmorData::Load(CDataFile& file) {
    // The armour's own values start only after the base and equipment parts have been read in
    // full.
    const bool ok = CEquipItemData::Load(file) && defense.Load(file) && magicDefense.Load(file) &&
                    apCapacity.Load(file) && file.Read32(effectWord) &&
                    LoadOwned(effectWord, effects, file);
    if (!ok) follows = false;
    return ok;
}

bool CArmorData::Save(CDataFile& file) {
    return CEquipItemData::Save(file) && defense.Save(file) && magicDefense.Save(file) &&
           apCapacity.Save(file) && SaveOwned(effects, file);
}

void CArmorData::Resolve() {
    // Entries of types other than 4 and 5 keep their reference unresolved.
    CItemEffect::ResolveList(effects, CArmorEffect::kAttribute, CArmorEffect::kDisorder);
    CEquipItemData::Resolve();
}

// ---- Ammunition, medicine, books, charms ------------------------------------------------

CAmmoData::CAmmoData(const CItemData& base) : CItemData(base) {
    kind.value = kAmmo;
}

CAmmoData::CAmmoData(const CAmmoData& other)
    : CItemData(other),
      attack(other.attack),
      range(other.range),
      consumed(other.consumed),
      effectWord(other.effectWord),
      effects(CloneEach(other.effects)) {}

CAmmoData::~CAmmoData() {
    delete effects;
}

bool CAmmoData::Load(CDataFile& file) {
    // Ammunition has no equipment part, so its values follow the base part directly.
    const bool ok = CItemData::Load(file) && attack.Load(file) && range.Load(file) &&
                    consumed.Load(file) && file.Read32(effectWord) &&
                    LoadOwned(effectWord, effects, file);
    if (!ok) follows = false;
    return ok;
}

bool CAmmoData::Save(CDataFile& file) {
    return CItemData::Save(file) && attack.Save(file) && range.Save(file) && consumed.Save(file) &&
           SaveOwned(effects, file);
}

void CAmmoData::Resolve() {
    // Ammunition numbers its effect types from 0, so type 4, an attribute in a weapon, is not
    // resolved here.
    CItemEffect::ResolveList(effects, CAmmoEffect::kAttribute, CAmmoEffect::kDisorder);
    CItemData::Resolve();
}

CMedicineData::CMedicineData(const CItemData& base) : CItemData(base) {
    kind.value = kMedicine;
}

// The copy gets its own disorder list, because both destructors delete theirs.
CMedicineData::CMedicineData(const CMedicineData& other)
    : CItemData(other),
      lifeAmount(other.lifeAmount),
      magicAmount(other.magicAmount),
      percent(other.percent),
      revive(other.revive),
      consumed(other.consumed),
      effectPattern(other.effectPattern),
      effectColor1(other.effectColor1),
      effectColor2(other.effectColor2),
      disorderWord(other.disorderWord),
      disorders(CloneOwned(other.disorders)) {}

CMedicineData::~CMedicineData() {
    delete disorders;
}

bool CMedicineData::Load(CDataFile& file) {
    // The two colours are raw 32-bit words, unlike the fields around them, and stand between the
    // pattern and the disorder list. A medicine that is created but not loaded has both set to
    // white.
    const bool ok = CItemData::Load(file) && lifeAmount.Load(file) && magicAmount.Load(file) &&
                    percent.Load(file) && revive.Load(file) && consumed.Load(file) &&
                    effectPattern.Load(file) && file.Read32(effectColor1) &&
                    file.Read32(effectColor2) && file.Read32(disorderWord) &&
                    LoadOwned(disorderWord, disorders, file);
    if (!ok) follows = false;
    return ok;
}

bool CMedicineData::Save(CDataFile& file) {
    return CItemData::Save(file) && lifeAmount.Save(file) && magicAmount.Save(file) &&
           percent.Save(file) && revive.Save(file) && consumed.Save(file) &&
           effectPattern.Save(file) && file.Write32(effectColor1) && file.Write32(effectColor2) &&
           SaveOwned(disorders, file);
}

void CMedicineData::Resolve() {
    // The list pointer is null for a medicine without disorders.
    if (disorders) disorders->Resolve();
    CItemData::Resolve();
}

CMagicBookData::CMagicBookData(const CItemData& base) : CItemData(base) {
    kind.value = kMagicBook;
}

bool CMagicBookData::Load(CDataFile& file) {
    // A new magic book starts with consumed at 0, unlike ammunition, medicine and charms, which
    // start at 1; the stored value replaces that default.
    const bool ok = CItemData::Load(file) && magic.Load(file) && consumed.Load(file);
    if (!ok) follows = false;
    return ok;
}

bool CMagicBookData::Save(CDataFile& file) {
    return CItemData::Save(file) && magic.Save(file) && consumed.Save(file);
}

void CMagicBookData::Resolve() {
    // An id of 0 makes the record pointer null, so code using the book has to expect a book
    // without a magic.
    ResolveRef(magic, RootList(&CScenarioData::magicList));
    CItemData::Resolve();
}

namespace {

// The shape that skill books and charms share: a reference and three values.
bool LoadReferenceAndThree(CDataFile& file, CDataRef& ref, CDataField& a, CDataField& b,
                           CDataField& c) {
    // The order of the arguments is the order in the file. The helper is no record and cannot
    // clear follows, so its callers do that.
    return ref.Load(file) && a.Load(file) && b.Load(file) && c.Load(file);
}

bool SaveReferenceAndThree(CDataFile& file, const CDataRef& ref, const CDataField& a,
                           const CDataField& b, const CDataField& c) {
    // Must write the order that LoadReferenceAndThree reads.
    return ref.Save(file) && a.Save(file) && b.Save(file) && c.Save(file);
}

}  // namespace

CSkillBookData::CSkillBookData(const CItemData& base) : CItemData(base) {
    kind.value = kSkillBook;
}

bool CSkillBookData::Load(CDataFile& file) {
    const bool ok = CItemData::Load(file) &&
                    LoadReferenceAndThree(file, skill, skillLevel, skipLower, consumed);
    if (!ok) follows = false;
    return ok;
}

bool CSkillBookData::Save(CDataFile& file) {
    return CItemData::Save(file) &&
           SaveReferenceAndThree(file, skill, skillLevel, skipLower, consumed);
}

void CSkillBookData::Resolve() {
    ResolveRef(skill, RootList(&CScenarioData::skillList));
    CItemData::Resolve();
}

CCharmData::CCharmData(const CItemData& base) : CItemData(base) {
    kind.value = kCharm;
}

bool CCharmData::Load(CDataFile& file) {
    const bool ok =
        CItemData::Load(file) && LoadReferenceAndThree(file, magic, magicLevel, power, consumed);
    if (!ok) follows = false;
    return ok;
}

bool CCharmData::Save(CDataFile& file) {
    return CItemData::Save(file) && SaveReferenceAndThree(file, magic, magicLevel, power, consumed);
}

void CCharmData::Resolve() {
    // Charms and magic books share the magic list, whereas skill books look in the skill list.
    ResolveRef(magic, RootList(&CScenarioData::magicList));
    CItemData::Resolve();
}
