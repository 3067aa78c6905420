// The "scenario" section: reads the description into scenario records and writes Main.ks2 in
// its envelope through the root's Save.
#include "tools/pack/ScenarioSection.h"

#include <climits>
#include <functional>
#include <set>
#include <vector>

#include "platform/DataFile.h"
#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/OwnedList.h"
#include "scenario/SkillData.h"
#include "tools/pack/Output.h"

namespace kestu::pack {

namespace {

// Built during static initialization. Nothing else here refers to it, so its whole use lies in
// what its constructor does for this section type.
const RegisterSection<ScenarioSection> registration;

// The lists that references point into.
enum Target {
    // These values index both kTargetNames and Reader::ids_, so a new list needs its enumerator
    // and its name at the same position.
    kAttributes,
    kDisorders,
    kMagic,
    kItemClasses,
    kPlaces,
    kItems,
    kSkills,
    kGroups,
    kCharas,
    kSurfaces,
    kObjects,
    // Besides sizing the arrays, this value serves in ReadEffects as the mark for "points into no
    // list".
    kTargetCount
};
// CheckReferences quotes these in its messages. They are spelled like the description's own
// fields, so the reader can find the list that lacks the record.
const char* const kTargetNames[kTargetCount] = {"attributes",  "disorders", "magic",  "itemClasses",
                                                "equipPlaces", "items",     "skills", "groups",
                                                "charas",      "surfaces",  "objects"};

// The position is the kind number that Kind returns and CreateByKind receives: "ammo" is 3.
// Reordering the names would silently build other classes, and a list shorter than kKindCount
// would compile but end in null names.
const char* const kItemKinds[CItemData::kKindCount] = {
    "plain", "weapon", "armor", "ammo", "medicine", "magicBook", "skillBook", "charm"};
// Positions are kind numbers here too, so "summon" is 5. "plain" has to stay in the table, because
// Kind falls back to that name when a record gives none.
const char* const kMagicKinds[CMagicData::kKindCount] = {"plain",    "areaAttack", "singleAttack",
                                                         "areaHeal", "singleHeal", "summon"};
// The position is the index into CCharaData::growth, so the order here decides which curve a named
// field fills.
const char* const kGrowthNames[CCharaData::kGrowthCount] = {
    "experience",   "actionGauge",      "life",         "magicGauge", "attack",
    "defense",      "magicAttack",      "magicDefense", "walkSpeed",  "hitRate",
    "magicHitRate", "experienceReward", "moneyReward"};
// Same order as CScenarioData::systemSounds and the default sounds that ApplyScenarioDefaults
// copies in.
const char* const kSoundNames[kSystemSoundCount] = {"decide", "cancel",  "menuOpen",
                                                    "cursor", "levelUp", "miss"};
// Indexes CScenarioData::regenRates: the three "ap" rates take 0 to 2, the three "mp" rates 3 to
// 5.
const char* const kRegenNames[CScenarioData::kRegenCount] = {"apStand", "apWalk", "apDash",
                                                             "mpStand", "mpWalk", "mpDash"};
// Indexes CScenarioData::settings, one whole number per name.
const char* const kSettingNames[CScenarioData::kSettingCount] = {
    "unarmedCritical", "criticalDamage", "frontDamage",
    "sideDamage",      "backDamage",     "partyItemRange"};

// Reads one description into records, collecting the references to check at the end.
class Reader {
public:
    // The checker is held by reference and has to outlive the reader. Two readers may share one
    // checker, as Parse does, while each keeps its own ids and pending references.
    explicit Reader(Checker& check) : check_(check) {}

    Checker& Check() { return check_; }

    // ---- Values of one object ----
    void Int(Fields& f, const char* name, CDataField& field) {
        // The bounds are the full 32-bit range, so this refuses what does not fit the field but
        // does not judge whether the value makes sense to the game.
        f.Int(name, field.value, INT32_MIN, INT32_MAX);
    }
    void Int(Fields& f, const char* name, int32_t& value) {
        f.Int(name, value, INT32_MIN, INT32_MAX);
    }
    void Word(Fields& f, const char* name, uint32_t& value) {
        // Read through a signed 32-bit value, so the upper limit is INT32_MAX even though the
        // target is unsigned. When the read fails, `value` keeps what it held.
        int32_t v = 0;
        if (f.Int(name, v, 0, INT32_MAX)) value = uint32_t(v);
    }
    void Byte(Fields& f, const char* name, uint8_t& value) {
        int32_t v = 0;
        // The range check makes the narrowing cast lossless; 256 is a fault and does not wrap to
        // 0.
        if (f.Int(name, v, 0, 255)) value = uint8_t(v);
    }
    void Float(Fields& f, const char* name, CDataValue& value) {
        double v = 0;
        // Read as a double and narrowed to float, so digits beyond float precision are lost in the
        // stored value.
        if (f.Number(name, v)) value.SetFloat(float(v));
    }
    void Text(Fields& f, const char* name, CString& text) {
        std::string cp932;
        if (!f.Text(name, cp932)) return;
        // Assign takes a C string and would cut the text at the first NUL, so such a text is
        // refused and the old one stays.
        if (cp932.find('\0') != std::string::npos) {
            check_.Error(f.At(name), "must not hold a NUL character");
            return;
        }
        text.Assign(cp932.c_str());
    }
    void Color(Fields& f, const char* name, uint32_t& color) {
        const Json* value = f.Take(name);
        if (value) ColorValue(*value, f.At(name), color);
    }
    void ColorValue(const Json& value, const JsonPath& at, uint32_t& color) {
        // A value that is not a string becomes an empty text, which fails the length test below
        // and ends in the same message as a badly written colour.
        const std::string text = value.is_string() ? value.get<std::string>() : "";
        uint32_t parsed = 0;
        bool good = text.size() == 7 && text[0] == '#';
        for (size_t i = 1; good && i < 7; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            good = digit >= 0;
            // Each digit shifts the earlier ones up by four bits, so red ends in the highest of
            // the three bytes: "#FF8000" becomes 0xFF8000. A bad digit adds 0 here, but `good` is
            // already false and ends the loop.
            parsed = parsed << 4 | uint32_t(digit < 0 ? 0 : digit);
        }
        if (!good) {
            check_.Error(at, "must be a colour \"#RRGGBB\"");
            return;
        }
        // Assigned after the whole text has passed, so a faulty colour leaves the default in place
        // and not a half-read number.
        color = parsed;
    }
    // A reference by id; 0 names nothing.
    void Ref(Fields& f, const char* name, CDataRef& ref, Target target) {
        int32_t id = 0;
        if (!f.Int(name, id, 0, INT32_MAX)) return;
        ref.value = id;
        // Only noted here, because the target may come later in the description or in a list not
        // read yet, such as an item that names a skill. Zero is stored but never looked up.
        if (id != 0) pending_.push_back({target, id, f.At(name)});
    }
    void NeedRef(int32_t id, Target target, const JsonPath& at) {
        pending_.push_back({target, id, at});
    }

    // A list of plain references: an array of ids.
    template <class First, class Rest = First>
    void IdList(Fields& f, const char* name, First*& head, Target target) {
        const Json* value = f.Take(name);
        if (!value || !IsArray(*value, f.At(name), check_)) return;
        // `last` stays null until a good entry has been linked, so it also tells whether the next
        // node becomes the head.
        CRecordRef* last = nullptr;
        for (size_t i = 0; i < value->size(); ++i) {
            const JsonPath at = f.At(name).Index(i);
            const Json& v = (*value)[i];
            // The integer test has to come first, as get would convert other numbers and throw on
            // texts. Unlike Ref, a list does not accept 0: an entry that names nothing has no use
            // here.
            if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > INT32_MAX) {
                check_.Error(at, "must be the id of a record");
                continue;
            }
            // The head node and the later nodes may be of different classes, both built on
            // CRecordRef. For [0, 7, 9], the 0 is reported and skipped, 7 becomes the First node
            // at the head and 9 a Rest node behind it.
            CRecordRef* node = last ? static_cast<CRecordRef*>(new Rest) : new First;
            node->ref.value = int32_t(v.get<int64_t>());
            NeedRef(node->ref.value, target, at);
            if (last)
                last->next = node;
            else
                head = static_cast<First*>(node);
            last = node;
        }
    }

    // A list of entries that are objects: `read` fills one entry from its fields.
    template <class T>
    void Entries(Fields& f, const char* name, T*& head,
                 const std::function<void(Fields&, T&)>& read) {
        // A missing field arrives in EntriesOf as a null value, which leaves the list as it was.
        EntriesOf<T>(f.Take(name), f.At(name), head, read);
    }
    template <class T>
    void EntriesOf(const Json* value, const JsonPath& at, T*& head,
                   const std::function<void(Fields&, T&)>& read) {
        if (!value || !IsArray(*value, at, check_)) return;
        CRecord* last = nullptr;
        for (size_t i = 0; i < value->size(); ++i) {
            // The index goes into the path, so a fault inside an entry names its position in the
            // array. An entry that is not an object is left out and the loop goes on, so later
            // faults are found in the same run.
            Fields entryFields((*value)[i], at.Index(i), check_);
            if (!entryFields.IsObject()) continue;
            T* entry = new T;
            // The entry is filled before it is linked, so `read` must not count on its `next` or
            // on being reachable from the head.
            read(entryFields, *entry);
            if (last)
                last->next = entry;
            else
                head = entry;
            last = entry;
        }
    }

    // A reference entry: "id" of the target, then its values.
    template <class T>
    void RefEntries(Fields& f, const char* name, T*& head, Target target,
                    const std::function<void(Fields&, T&)>& values) {
        // T needs a `ref` member of its own. The id is handled here and the remaining fields by
        // the caller's function, on the same Fields object.
        Entries<T>(f, name, head, [&](Fields& e, T& entry) {
            int32_t id = 0;
            if (e.Int("id", id, 1, INT32_MAX, Need::Required)) {
                entry.ref.value = id;
                NeedRef(id, target, e.At("id"));
            }
            // Runs even when the id was missing or bad, so that faults in the other values are
            // reported too.
            values(e, entry);
        });
    }

    // ---- Record lists ----
    // Reads a list of named records; `make` builds one record from its fields (it may read
    // a kind first). Ids default to the previous plus 1 and must rise strictly from 1.
    template <class T>
    void Records(const Json* value, const JsonPath& at, T*& head, Target target,
                 const std::function<T*(Fields&)>& make) {
        if (!value || !IsArray(*value, at, check_)) return;
        CRecord* last = nullptr;
        // Starting from 0 gives the first record id 1 by default and makes the rising test below
        // refuse 0 and negative ids as well.
        int32_t previous = 0;
        for (size_t i = 0; i < value->size(); ++i) {
            Fields f((*value)[i], at.Index(i), check_);
            if (!f.IsObject()) continue;
            int32_t id = previous + 1;
            // The full range is accepted at this point so that a low id gets the clearer message
            // about order below, not a range fault.
            if (f.Has("id") && !f.Int("id", id, INT32_MIN, INT32_MAX)) continue;
            // Records without an id, with id 5 and without an id again get 1, 5 and 6; a following
            // 3 or 6 would be refused. As ids rise strictly, no two records of a list can share
            // one.
            if (id <= previous) {
                check_.Error(f.At("id"), previous == 0 ? "ids must begin at 1 or above"
                                                       : "ids must rise strictly");
                continue;
            }
            // Moved on before the record is built, so one with an unknown kind still uses up its
            // number and the default ids after it do not shift.
            previous = id;
            T* record = make(f);
            // A record that could not be built is not entered in `ids_` either, so references to
            // it are reported as well.
            if (!record) continue;
            record->id = id;
            // The name is read here for every list, so the `make` functions must not take that
            // field themselves.
            Text(f, "name", record->name);
            // From here on a reference to this id can be resolved. Which set it enters depends on
            // `target`, so the caller must pass the list's own one.
            ids_[target].insert(id);
            if (last)
                last->next = record;
            else
                head = record;
            last = record;
        }
    }

    // The kind of a record by name; -1 (fault recorded) when unknown.
    int32_t Kind(Fields& f, const char* const* names, int32_t count) {
        // A record without a "kind" field is looked up as "plain", which both kind tables hold at
        // position 0.
        std::string kind = "plain";
        if (f.Has("kind") && !f.Utf8("kind", kind)) return -1;
        // The answer is the position in `names`, and callers pass it on as the kind number.
        for (int32_t k = 0; k < count; ++k)
            if (kind == names[k]) return k;
        check_.Error(f.At("kind"), "names no kind: " + kind);
        return -1;
    }

    // Every reference names a record of its list.
    void CheckReferences() {
        // Meant to run once, after all the lists are read; earlier, references to records further
        // on would be reported as missing. The fault is placed at the reference, since that is
        // where the wrong id was written.
        for (const Pending& p : pending_)
            if (!ids_[p.target].count(p.id))
                check_.Error(p.at, "names no record of \"" + std::string(kTargetNames[p.target]) +
                                       "\": " + std::to_string(p.id));
    }

private:
    struct Pending {
        Target target;
        int32_t id;
        // A copy of the path, because the Fields object it came from is gone by the time the
        // references are checked.
        JsonPath at;
    };
    Checker& check_;
    std::vector<Pending> pending_;
    // One set per target, so id 3 among the items does not satisfy a reference to skill 3.
    std::set<int32_t> ids_[kTargetCount];
};

// ---- Records ------------------------------------------------------------------------------

void ReadGrowth(Reader& r, Fields& f, CGrowthParam& curve) {
    // Fields that are not given leave the curve's own starting values to the record class; nothing
    // here compares `start` with `end`.
    r.Int(f, "start", curve.start);
    r.Int(f, "end", curve.end);
    r.Float(f, "exponent", curve.exponent);
}

// Shared by weapons, armor and ammo, whose effect classes each bring their own kAttribute and
// kDisorder numbers.
template <class Effect>
void ReadEffects(Reader& r, Fields& f, Effect*& head) {
    r.Entries<Effect>(f, "effects", head, [&](Fields& e, Effect& effect) {
        // The type has to be read before the reference, because it decides which list the
        // reference points into.
        r.Int(e, "type", effect.type);
        r.Float(e, "value", effect.value);
        // With type kDisorder a reference of 3 needs a disorder with id 3; with kAttribute it
        // needs an attribute. Other types select no list.
        const Target target = effect.type.value == Effect::kAttribute  ? kAttributes
                              : effect.type.value == Effect::kDisorder ? kDisorders
                                                                       : kTargetCount;
        if (target == kTargetCount) {
            r.Int(e, "reference", effect.reference.value);  // kept as given, never resolved
        } else {
            r.Ref(e, "reference", effect.reference, target);
        }
    });
}

void ReadDisorderLinks(Reader& r, Fields& f, CDisorderLink*& head) {
    // Used for medicines and for attack and heal magic alike. `chance` is stored as given, without
    // a percentage range being enforced.
    r.RefEntries<CDisorderLink>(
        f, "disorders", head, kDisorders,
        [&](Fields& e, CDisorderLink& link) { r.Int(e, "chance", link.chance); });
}

void ReadItemBase(Reader& r, Fields& f, CItemData& item) {
    // These fields are read for all item kinds, before the ones of the particular kind, so a
    // kind's own branch must not take the same names again.
    r.Word(f, "pictureX", item.pictureX);
    r.Word(f, "pictureY", item.pictureY);
    r.Word(f, "pictureSize", item.pictureSize);
    r.Int(f, "price", item.price);
    r.Int(f, "size", item.size);
    r.Int(f, "requiredLevel", item.requiredLevel);
    r.Text(f, "useSound", item.useSound);
    r.Text(f, "description", item.description);
    r.IdList(f, "classes", item.classes, kItemClasses);
    // Each prerequisite pairs a skill's id with the level needed in it. The skills are read after
    // the items, so the ids stay pending until the end.
    r.RefEntries<CSkillRefNode>(
        f, "prerequisites", item.prerequisites, kSkills,
        [&](Fields& e, CSkillRefNode& n) { r.Int(e, "requiredSkillLevel", n.requiredSkillLevel); });
}

void ReadEquipment(Reader& r, Fields& f, CEquipItemData& item) {
    r.Word(f, "onePlace", item.onePlace);
    // The head of this list and its later nodes are different classes. Both have to be spelled
    // out, because the second one cannot be deduced from the arguments.
    r.IdList<CItemEquipPlaceList, CCharaEquipPlaceList>(f, "places", item.places, kPlaces);
}

CItemData* ReadItem(Reader& r, Fields& f) {
    // The kind comes first, since it decides which class is made and so which of the fields below
    // are read at all.
    const int32_t kind = r.Kind(f, kItemKinds, CItemData::kKindCount);
    if (kind < 0) return nullptr;
    // The temporary CItemData serves just as the object to call CreateByKind on; the new item is a
    // separate heap object, which passes through Records into the scenario's list.
    CItemData* item = CItemData().CreateByKind(kind);
    ReadItemBase(r, f, *item);
    // One branch at most applies. An item that matches none of these classes keeps the base fields
    // alone.
    if (auto* w = dynamic_cast<CWeaponData*>(item)) {
        ReadEquipment(r, f, *w);
        r.Int(f, "attack", w->attack);
        r.Int(f, "magicAttack", w->magicAttack);
        r.Int(f, "apCapacity", w->apCapacity);
        r.Int(f, "hitRate", w->hitRate);
        r.Int(f, "criticalRate", w->criticalRate);
        r.Int(f, "ranged", w->ranged);
        r.Int(f, "minRange", w->minRange);
        r.Int(f, "maxRange", w->maxRange);
        // Names an item class and not a single ammo item, so it is checked against "itemClasses".
        r.Ref(f, "ammoClass", w->ammoClass, kItemClasses);
        ReadEffects(r, f, w->effects);
    } else if (auto* a = dynamic_cast<CArmorData*>(item)) {
        ReadEquipment(r, f, *a);
        r.Int(f, "defense", a->defense);
        r.Int(f, "magicDefense", a->magicDefense);
        r.Int(f, "apCapacity", a->apCapacity);
        ReadEffects(r, f, a->effects);
    } else if (auto* m = dynamic_cast<CAmmoData*>(item)) {
        r.Int(f, "attack", m->attack);
        r.Int(f, "range", m->range);
        r.Int(f, "consumed", m->consumed);
        ReadEffects(r, f, m->effects);
    } else if (auto* d = dynamic_cast<CMedicineData*>(item)) {
        r.Int(f, "lifeAmount", d->lifeAmount);
        r.Int(f, "magicAmount", d->magicAmount);
        r.Int(f, "percent", d->percent);
        r.Int(f, "revive", d->revive);
        r.Int(f, "consumed", d->consumed);
        r.Int(f, "effectPattern", d->effectPattern);
        r.Color(f, "effectColor1", d->effectColor1);
        r.Color(f, "effectColor2", d->effectColor2);
        // A medicine's links use the same form as those of magic: a disorder id and a chance.
        ReadDisorderLinks(r, f, d->disorders);
    } else if (auto* b = dynamic_cast<CMagicBookData*>(item)) {
        r.Ref(f, "magic", b->magic, kMagic);
        r.Int(f, "consumed", b->consumed);
    } else if (auto* s = dynamic_cast<CSkillBookData*>(item)) {
        // Skills are read after the items, so this too relies on the check at the end of Parse.
        r.Ref(f, "skill", s->skill, kSkills);
        r.Int(f, "skillLevel", s->skillLevel);
        r.Int(f, "skipLower", s->skipLower);
        r.Int(f, "consumed", s->consumed);
    } else if (auto* c = dynamic_cast<CCharmData*>(item)) {
        r.Ref(f, "magic", c->magic, kMagic);
        r.Int(f, "magicLevel", c->magicLevel);
        r.Int(f, "power", c->power);
        r.Int(f, "consumed", c->consumed);
    }
    return item;
}

// A template, so that the area and the single-target part can share these fields whatever their
// classes have in common. It asks only that Part has members of these names and types.
template <class Part>
void ReadAreaPart(Reader& r, Fields& f, Part& p) {
    r.Int(f, "powerRate", p.powerRate);
    r.Int(f, "minRange", p.minRange);
    r.Int(f, "maxRange", p.maxRange);
    r.Int(f, "rangeFactor", p.rangeFactor);
    r.Int(f, "effectPattern", p.effectPattern);
    r.Color(f, "effectColor1", p.effectColor1);
    r.Color(f, "effectColor2", p.effectColor2);
}

void ReadArea(Reader& r, Fields& f, CAreaMagicPart& p) {
    ReadAreaPart(r, f, p);
    // Read from the same object as the shared fields: in the description a spell is flat, with no
    // nested object for its area part.
    r.Int(f, "spreadAngle", p.spreadAngle);
    r.Int(f, "target", p.target);
}

void ReadSingle(Reader& r, Fields& f, CSingleMagicPart& p) {
    ReadAreaPart(r, f, p);
    // The two fields that set the single-target part apart; like the area's, they sit directly in
    // the spell's object.
    r.Int(f, "special", p.special);
    r.Float(f, "specialRate", p.specialRate);
}

CMagicData* ReadMagic(Reader& r, Fields& f) {
    // As with items, an unknown kind ends here with its fault recorded, and Records leaves the
    // spell out of the list.
    const int32_t kind = r.Kind(f, kMagicKinds, CMagicData::kKindCount);
    if (kind < 0) return nullptr;
    CMagicData* magic = CMagicData().CreateByKind(kind);
    r.Int(f, "lifeCost", magic->lifeCost);
    r.Int(f, "magicCost", magic->magicCost);
    r.Int(f, "requiredLevel", magic->requiredLevel);
    r.Ref(f, "attribute", magic->attribute, kAttributes);
    r.Text(f, "castSound", magic->castSound);
    r.Text(f, "effectSound", magic->effectSound);
    r.Int(f, "screenEffect", magic->screenEffect);
    r.Int(f, "trailBlend", magic->trailBlend);
    r.Text(f, "description", magic->description);
    r.RefEntries<CSkillRefNode>(
        f, "prerequisites", magic->prerequisites, kSkills,
        [&](Fields& e, CSkillRefNode& n) { r.Int(e, "requiredSkillLevel", n.requiredSkillLevel); });
    // These are separate tests and not an else-chain as in ReadItem, because one spell can match
    // more than one class: disorder links come from the attack or heal class, the area or single
    // part from the more exact one.
    if (auto* a = dynamic_cast<CAttackMagicData*>(magic)) ReadDisorderLinks(r, f, a->disorders);
    if (auto* h = dynamic_cast<CHealMagicData*>(magic)) ReadDisorderLinks(r, f, h->disorders);
    if (auto* m = dynamic_cast<CAreaAttackMagicData*>(magic)) ReadArea(r, f, m->area);
    if (auto* m = dynamic_cast<CAreaHealMagicData*>(magic)) ReadArea(r, f, m->area);
    if (auto* m = dynamic_cast<CSingleAttackMagicData*>(magic)) ReadSingle(r, f, m->single);
    if (auto* m = dynamic_cast<CSingleHealMagicData*>(magic)) ReadSingle(r, f, m->single);
    if (auto* s = dynamic_cast<CSummonMagicData*>(magic)) {
        // The character list is read after the magic, and characters in turn name magic. Such a
        // circle works because both ids wait in the pending list.
        r.Ref(f, "character", s->character, kCharas);
        r.Int(f, "levelFactor", s->levelFactor);
        r.Int(f, "lifetime", s->lifetime);
        r.Int(f, "effectPattern", s->effectPattern);
        r.Color(f, "effectColor1", s->effectColor1);
        r.Color(f, "effectColor2", s->effectColor2);
    }
    return magic;
}

// Four sheet positions, one per view direction.
void ReadDirections(Reader& r, Fields& f, const char* name,
                    uint32_t (&out)[CCharaGraphic::kDirections]) {
    const Json* value = f.Take(name);
    // A missing table is no fault; the frame keeps the positions it was made with.
    if (!value) return;
    // The length is tested before the indexing below, so each direction has an entry to read.
    // Three or five positions refuse the table as a whole.
    if (!value->is_array() || value->size() != CCharaGraphic::kDirections) {
        r.Check().Error(f.At(name), "must be a frame table of 4 positions");
        return;
    }
    for (int d = 0; d < CCharaGraphic::kDirections; ++d) {
        const Json& v = (*value)[d];
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX) {
            r.Check().Error(f.At(name).Index(d), "must be a sheet position");
            // A single bad position is reported and leaves its direction unchanged, while the
            // others are still read.
            continue;
        }
        out[d] = uint32_t(v.get<int64_t>());
    }
}

CCharaData* ReadChara(Reader& r, Fields& f) {
    auto* c = new CCharaData;
    r.Entries<CCharaGraphicSet>(
        f, "graphicSets", c->graphicSets, [&](Fields& s, CCharaGraphicSet& set) {
            const Json* slots = s.Take("slots");
            if (!slots) return;
            // The limit protects the fixed arrays `frames` and `frameCount`, which are indexed by
            // slot below. Fewer slots are fine, and the rest stay as the set was made.
            if (!slots->is_array() || slots->size() > CCharaGraphicSet::kSlotCount) {
                r.Check().Error(s.At("slots"), "must be an array of at most 7 motion slots");
                return;
            }
            for (size_t slot = 0; slot < slots->size(); ++slot) {
                // EntriesOf is called directly because a slot has a position in an array and no
                // field name. Each slot is itself an array of frame objects.
                r.EntriesOf<CCharaGraphic>(&(*slots)[slot], s.At("slots").Index(slot),
                                           set.frames[slot], [&](Fields& g, CCharaGraphic& frame) {
                                               r.Word(g, "duration", frame.duration);
                                               r.Word(g, "height", frame.height);
                                               r.Word(g, "large", frame.large);
                                               ReadDirections(r, g, "sheetX", frame.sheetX);
                                               ReadDirections(r, g, "sheetY", frame.sheetY);
                                           });
                // Counted from the finished list and not from the JSON array, so entries that were
                // skipped as faulty do not leave the count too high.
                set.frameCount[slot] = uint32_t(CRecord::Count(set.frames[slot]));
            }
        });
    // Follows the list in the same way; a description cannot set this count itself.
    c->graphicSetCount = uint32_t(CRecord::Count(c->graphicSets));
    r.Int(f, "highestLevel", c->highestLevel);
    r.Int(f, "itemCapacity", c->itemCapacity);
    r.Int(f, "sightRange", c->sightRange);
    r.Int(f, "behaviourType", c->behaviourType);
    r.Int(f, "dashSpeed", c->dashSpeed);
    r.Text(f, "attackSound", c->attackSound);
    r.Text(f, "deathText", c->deathText);
    r.Color(f, "particleColor", c->particleColor);
    r.Int(f, "halfTransparent", c->halfTransparent);
    if (const Json* growth = f.Take("growth")) {
        Fields g(*growth, f.At("growth"), r.Check());
        // The object test sits in the loop condition, so a "growth" value of another type runs no
        // pass. Curves that are not given are passed over and keep their starting values.
        for (int i = 0; g.IsObject() && i < CCharaData::kGrowthCount; ++i) {
            if (const Json* curve = g.Take(kGrowthNames[i])) {
                Fields cf(*curve, g.At(kGrowthNames[i]), r.Check());
                if (cf.IsObject()) ReadGrowth(r, cf, c->growth[i]);
            }
        }
    }
    // Head and later nodes differ in class here too, as with an item's places.
    r.IdList<CCharaAttributeList, CAttributeRefList>(f, "attributes", c->attributes, kAttributes);
    r.IdList(f, "places", c->places, kPlaces);
    r.RefEntries<CItemCount>(f, "items", c->items, kItems, [&](Fields& e, CItemCount& n) {
        r.Int(e, "quantity", n.quantity);
        // The description's "dropChance" is stored in the member called `reserved`, as a float.
        r.Float(e, "dropChance", n.reserved);
    });
    r.RefEntries<CSkillLevelNode>(f, "skills", c->skills, kSkills,
                                  [&](Fields& e, CSkillLevelNode& n) {
                                      r.Int(e, "skillLevel", n.skillLevel);
                                      r.Int(e, "learnLevel", n.learnLevel);
                                  });
    // Lists the spells a character has with the level for each; unlike the skills above, an entry
    // carries no level of the spell itself.
    r.RefEntries<CMagicLevel>(f, "magic", c->magic, kMagic, [&](Fields& e, CMagicLevel& n) {
        r.Int(e, "learnLevel", n.learnLevel);
    });
    r.Entries<CItemClassEntry>(f, "looks", c->looks, [&](Fields& e, CItemClassEntry& look) {
        // A plain number that is not checked against the character's graphic sets; just the
        // classes beside it are resolved as references.
        r.Int(e, "graphicSet", look.graphicSet);
        r.IdList(e, "classes", look.classes, kItemClasses);
    });
    return c;
}

// A frame table: pairs [x, y], exactly `expected` of them.
void ReadFrames(Reader& r, Fields& f, CFrameTable& table, int64_t expected) {
    const Json* value = f.Take("frames");
    const JsonPath at = f.At("frames");
    if (!value) {
        // Leaving the table out is accepted only when no frames are expected, which happens for a
        // surface with a height count of 0.
        if (expected != 0)
            r.Check().Error(at,
                            "must be a frame table of " + std::to_string(expected) + " positions");
        return;
    }
    // An exact match is required, because the number of frames follows from the record's other
    // fields. A negative `expected` can match no array, so it ends in this fault.
    if (!value->is_array() || int64_t(value->size()) != expected) {
        r.Check().Error(at, "must be a frame table of " + std::to_string(expected) + " positions");
        return;
    }
    for (size_t i = 0; i < value->size(); ++i) {
        const Json& pair = (*value)[i];
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
            !pair[1].is_number_integer()) {
            r.Check().Error(at.Index(i), "must be a sheet position [x, y]");
            continue;
        }
        // Both halves of a pair are pushed together, after both have been tested, so `x` and `y`
        // keep equal lengths and the same index means the same frame.
        table.x.push_back(int32_t(pair[0].get<int64_t>()));
        table.y.push_back(int32_t(pair[1].get<int64_t>()));
    }
}

CSurfaceData* ReadSurface(Reader& r, Fields& f) {
    auto* s = new CSurfaceData;
    // Both heights are read first, because the default for the height count is worked out from
    // them.
    r.Int(f, "lowestHeight", s->lowestHeight);
    r.Int(f, "highestHeight", s->highestHeight);
    // Both ends count: heights 2 to 5 give 4 levels, and equal heights give 1. A highest height
    // below the lowest gives 0.
    s->heightCount =
        s->highestHeight >= s->lowestHeight ? s->highestHeight - s->lowestHeight + 1 : 0;
    // Read over the derived value, so a description may state its own count; the frame table is
    // then measured against that one.
    r.Int(f, "heightCount", s->heightCount);
    r.Byte(f, "directional", s->directional);
    // One frame per height, or four when the surface is directional: with 4 heights that is 4 or
    // 16 frames. `directional` and the height count must therefore be read before this line. The
    // product is formed in 64 bits so that a large count cannot overflow it.
    ReadFrames(r, f, s->frames, int64_t(s->directional ? 4 : 1) * s->heightCount);
    r.Int(f, "period", s->period);
    // Points into the surfaces' own list, possibly at a record further down or at this one.
    r.Ref(f, "nextKind", s->nextKind, kSurfaces);
    r.Int(f, "walkable", s->walkable);
    return s;
}

CObjectData* ReadObject(Reader& r, Fields& f) {
    auto* o = new CObjectData;
    r.Int(f, "height", o->height);
    r.Int(f, "large", o->large);
    r.Byte(f, "directional", o->directional);
    // Objects have no height levels in their table, so it holds 4 frames when directional and
    // otherwise 1. As neither number is 0, an object without "frames" is a fault.
    ReadFrames(r, f, o->frames, o->directional ? 4 : 1);
    r.Int(f, "period", o->period);
    r.Ref(f, "nextKind", o->nextKind, kObjects);
    // Both links of an object stay within the object list, and 0 means that there is none.
    r.Ref(f, "cutAwayKind", o->cutAwayKind, kObjects);
    r.Int(f, "standable", o->standable);
    return o;
}

// A copy of a map-kind list with its ids (a record's own copy drops the id).
template <class T>
CRecord* CopyKinds(const CRecord* head) {
    CRecord* copy = CloneEach(static_cast<const T*>(head));
    // Walks both lists in step, which relies on CloneEach making one node per source node in the
    // same order. The const_cast is there just to share one loop header; the source is read and
    // not changed.
    for (CRecord *a = copy, *b = const_cast<CRecord*>(head); a; a = a->next, b = b->next)
        static_cast<T*>(a)->id = static_cast<T*>(b)->id;
    return copy;
}

}  // namespace

void ApplyScenarioDefaults(CScenarioData& root) {
    // Run from the section's constructor, before any description is read, so values parsed later
    // replace these defaults one by one and fields left out keep them.
    for (int t = 0; t < kTermCount; ++t) root.terms[t].Assign(kTermDefaults[t].text);
    root.titleMusic.Assign(kDefaultTitleMusic);
    root.gameOverMusic.Assign(kDefaultGameOverMusic);
    for (int s = 0; s < kSystemSoundCount; ++s)
        root.systemSounds[s].Assign(kDefaultSystemSounds[s]);
    for (int c = 0; c < kSystemColorCount; ++c) root.systemColors[c] = kDefaultSystemColors[c];
}

ScenarioSection::ScenarioSection() : root(std::make_unique<CScenarioData>()) {
    // Sections built from code get the same defaults as parsed ones, as both start here.
    ApplyScenarioDefaults(*root);
}

void ScenarioSection::Parse(const Json& value, const JsonPath& at, Checker& check) {
    Fields f(value, at, check);
    if (!f.IsObject()) return;
    Reader r(check);
    // Values go straight into the section's own root while they are read, so after a fault it can
    // be partly filled. The caller learns of that through `check`.
    CScenarioData& s = *root;
    f.Path("path", path);
    // Comes after the path has been read, so the name claimed is the one Write will use, whether
    // given or default.
    check.ClaimFile(path, f.At("path"));
    r.Text(f, "scenarioKey", s.scenarioKey);
    // The key is demanded only when neither the description nor earlier code has set one. The
    // field is known to be absent here, so the call is made for the fault it records and its
    // result is not needed.
    if (!f.Has("scenarioKey") && s.scenarioKey.length == 0) f.Take("scenarioKey", Need::Required);
    // Pairs each field name with the text it fills, so a further plain text needs one more row and
    // no other change.
    const std::pair<const char*, CString*> texts[] = {
        {"sourceName", &s.sourceName},
        {"title", &s.title},
        {"creditLine1", &s.creditLine1},
        {"creditLine2", &s.creditLine2},
        {"startMap", &s.startMap},
        {"titleFunction", &s.titleFunction},
        {"gameOverFunction", &s.gameOverFunction},
        {"extraCommandLabel", &s.extraCommandLabel},
        {"extraCommandFunction", &s.extraCommandFunction},
        {"titleMusic", &s.titleMusic},
        {"gameOverMusic", &s.gameOverMusic},
        {"fontName", &s.fontName}};
    for (const auto& [name, text] : texts) r.Text(f, name, *text);
    r.Int(f, "saveSlotCount", s.saveSlotCount);
    if (const Json* terms = f.Take("terms")) {
        Fields t(*terms, f.At("terms"), check);
        // Terms are given as an object keyed by number, such as {"0": ..., "12": ...}, so a
        // description can replace a few of them without listing the rest.
        for (int i = 0; t.IsObject() && i < kTermCount; ++i)
            r.Text(t, std::to_string(i).c_str(), s.terms[i]);
    }
    if (const Json* sounds = f.Take("systemSounds")) {
        Fields t(*sounds, f.At("systemSounds"), check);
        for (int i = 0; t.IsObject() && i < kSystemSoundCount; ++i)
            r.Text(t, kSoundNames[i], s.systemSounds[i]);
    }
    if (const Json* colors = f.Take("systemColors")) {
        Fields t(*colors, f.At("systemColors"), check);
        // Keyed by number like the terms; colours that are not given stay at their defaults.
        for (int i = 0; t.IsObject() && i < kSystemColorCount; ++i)
            r.Color(t, std::to_string(i).c_str(), s.systemColors[i]);
    }
    if (const Json* rates = f.Take("regenRates")) {
        Fields t(*rates, f.At("regenRates"), check);
        for (int i = 0; t.IsObject() && i < CScenarioData::kRegenCount; ++i)
            r.Float(t, kRegenNames[i], s.regenRates[i]);
    }
    if (const Json* settings = f.Take("settings")) {
        Fields t(*settings, f.At("settings"), check);
        for (int i = 0; t.IsObject() && i < CScenarioData::kSettingCount; ++i)
            r.Int(t, kSettingNames[i], s.settings[i]);
    }

    r.Records<CAttributeData>(
        f.Take("attributes"), f.At("attributes"), s.attributeList, kAttributes, [&](Fields& e) {
            // The `make` functions return a bare new record; Records then gives it its id and name
            // and links it in.
            auto* a = new CAttributeData;
            r.Color(e, "color", a->color);
            r.RefEntries<CAttributeRelation>(
                e, "relations", a->relations, kAttributes,
                [&](Fields& x, CAttributeRelation& n) { r.Int(x, "percent", n.percent); });
            return a;
        });
    r.Records<CDisorderData>(
        f.Take("disorders"), f.At("disorders"), s.disorderList, kDisorders, [&](Fields& e) {
            auto* d = new CDisorderData;
            r.Text(e, "marker", d->marker);
            r.Color(e, "color", d->color);
            r.Entries<CDisorderEffect>(e, "effects", d->effects,
                                       [&](Fields& x, CDisorderEffect& n) {
                                           r.Int(x, "type", n.type);
                                           r.Float(x, "value", n.value);
                                       });
            r.Entries<CDisorderParam>(e, "conditions", d->conditions,
                                      [&](Fields& x, CDisorderParam& n) {
                                          r.Int(x, "type", n.type);
                                          r.Int(x, "value", n.value);
                                          // Conditions can point at an attribute, whatever their
                                          // type. A reference of 0 is accepted and not looked up.
                                          r.Ref(x, "reference", n.reference, kAttributes);
                                      });
            r.Word(e, "attributeMode", d->attributeMode);
            r.IdList(e, "attributes", d->attributes, kAttributes);
            return d;
        });
    // Records needs a head pointer of exactly the record's type, so the list is built in a local
    // one and handed to the root afterwards. Items, characters, surfaces and objects are treated
    // the same way.
    CMagicData* magic = nullptr;
    r.Records<CMagicData>(f.Take("magic"), f.At("magic"), magic, kMagic,
                          [&](Fields& e) { return ReadMagic(r, e); });
    s.magicList = magic;
    r.Records<CItemClassData>(f.Take("itemClasses"), f.At("itemClasses"), s.itemClassList,
                              kItemClasses, [&](Fields& e) {
                                  auto* c = new CItemClassData;
                                  r.Int(e, "noDiscard", c->noDiscard);
                                  r.Int(e, "noSale", c->noSale);
                                  r.Int(e, "noTransfer", c->noTransfer);
                                  return c;
                              });
    r.Records<CEquipPlaceData>(f.Take("equipPlaces"), f.At("equipPlaces"), s.equipPlaceList,
                               kPlaces, [&](Fields&) { return new CEquipPlaceData; });
    CItemData* items = nullptr;
    r.Records<CItemData>(f.Take("items"), f.At("items"), items, kItems,
                         [&](Fields& e) { return ReadItem(r, e); });
    s.itemList = items;
    r.Records<CSkillData>(f.Take("skills"), f.At("skills"), s.skillList, kSkills, [&](Fields& e) {
        auto* k = new CSkillData;
        r.Int(e, "requiredLevel", k->requiredLevel);
        r.Int(e, "highestLevel", k->highestLevel);
        r.Text(e, "description", k->description);
        r.RefEntries<CSkillRefNode>(e, "prerequisites", k->prerequisites, kSkills,
                                    [&](Fields& x, CSkillRefNode& n) {
                                        r.Int(x, "requiredSkillLevel", n.requiredSkillLevel);
                                    });
        return k;
    });
    r.Records<CGroupData>(f.Take("groups"), f.At("groups"), s.groupList, kGroups, [&](Fields& e) {
        auto* g = new CGroupData;
        r.RefEntries<CGroupRelationNode>(
            e, "relations", g->relations, kGroups,
            [&](Fields& x, CGroupRelationNode& n) { r.Int(x, "relation", n.relation); });
        return g;
    });
    CCharaData* charas = nullptr;
    r.Records<CCharaData>(f.Take("charas"), f.At("charas"), charas, kCharas,
                          [&](Fields& e) { return ReadChara(r, e); });
    s.charaList = charas;

    // The copies first, read with their own checks but not counted as reference targets.
    Reader copies(check);
    // `copies` keeps its own id sets, so a surface 7 that exists in "surfacesCopy" alone does not
    // satisfy a reference to surface 7. It shares the checker, so faults in the values still
    // count.
    CSurfaceData* surfaceCopy = nullptr;
    copies.Records<CSurfaceData>(f.Take("surfacesCopy"), f.At("surfacesCopy"), surfaceCopy,
                                 kSurfaces, [&](Fields& e) { return ReadSurface(copies, e); });
    CObjectData* objectCopy = nullptr;
    copies.Records<CObjectData>(f.Take("objectsCopy"), f.At("objectsCopy"), objectCopy, kObjects,
                                [&](Fields& e) { return ReadObject(copies, e); });
    CSurfaceData* surfaces = nullptr;
    r.Records<CSurfaceData>(f.Take("surfaces"), f.At("surfaces"), surfaces, kSurfaces,
                            [&](Fields& e) { return ReadSurface(r, e); });
    CObjectData* objects = nullptr;
    r.Records<CObjectData>(f.Take("objects"), f.At("objects"), objects, kObjects,
                           [&](Fields& e) { return ReadObject(r, e); });
    s.surfaceList = surfaces;
    s.objectList = objects;
    // A list that is missing or ends up empty leaves the pointer null, and the copy is then cloned
    // from the main list. The two are separate objects in either case, so the main lists must be
    // complete before this line.
    s.surfaceListCopy = surfaceCopy ? surfaceCopy : CopyKinds<CSurfaceData>(surfaces);
    s.objectListCopy = objectCopy ? objectCopy : CopyKinds<CObjectData>(objects);

    // Has to stay last: by now each list has entered its ids, so references between lists and to
    // later records can be judged.
    r.CheckReferences();
}

void ScenarioSection::Write(Output& out) const {
    // Place makes the folders and lists the file for the final move. When it answers none it has
    // already recorded the fault, so nothing is added here.
    const std::optional<std::string> name = out.Place(path);
    if (!name) return;
    CDataFile file;
    // The order matters: the records are saved first, then the written content is scrambled, then
    // the file is closed. The first step that fails skips the rest. The CP932 `name` opens the
    // file, while the message uses the UTF-8 `path`.
    if (!file.Open(name->c_str(), true) || !root->Save(file) || !file.Scramble(kScenarioFileKey) ||
        !file.Close())
        out.Fail(path + ": cannot be written");
}

}  // namespace kestu::pack
