// The fixture records built in code beside their hand-written bytes, chain-wide field
// comparisons, and one table over every chain fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/GrowthParam.h"
#include "scenario/ItemClassData.h"
#include "scenario/RefLists.h"
#include "scenario/SkillData.h"
#include "tests/scenario/RecordFixtureBytes.h"
#include "tests/scenario/ScenarioTestSupport.h"

namespace kestu::test {

// ---- Chain comparison --------------------------------------------------------------------

// Walks two chains side by side: same length, same class at each position, then `same` on
// each pair.
template <class T>
void ExpectChain(const CRecord* a, const CRecord* b,
                 const std::function<void(const T&, const T&)>& same) {
    // A failed ASSERT leaves only this function, so the caller's later checks still run. The count
    // matters because the loop stops at the end of the shorter chain and would pass a chain that
    // is only the start of the other. Both heads are null for a list left out of a fixture, and
    // then `same` is not called.
    ASSERT_EQ(CRecord::Count(a), CRecord::Count(b));
    for (int i = 0; a && b; a = a->next, b = b->next, ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        // This shows that the two records share a class, not that the class is T. The casts below
        // hold only if the caller names a T that the records are or derive from.
        ASSERT_EQ(typeid(*a), typeid(*b));
        same(static_cast<const T&>(*a), static_cast<const T&>(*b));
    }
}

inline void ExpectNamed(const CNamedRecord& a, const CNamedRecord& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(Text(a.name), Text(b.name));
}

// Taking the entries as CRecordRef lets one helper serve lists of different entry classes. Only
// ids are compared, so a resolved and an unresolved chain with the same ids pass as equal.
inline void ExpectRefChain(const CRecord* a, const CRecord* b) {
    ExpectChain<CRecordRef>(a, b, [](const CRecordRef& x, const CRecordRef& y) {
        EXPECT_EQ(x.ref.value, y.ref.value);
    });
}

// A reference entry chain with one value, read through `value`.
template <class T>
void ExpectEntryChain(const CRecord* a, const CRecord* b, const CDataField T::*value) {
    // `value` is a pointer to member, applied to each entry with `.*`. T is deduced from it, as a
    // and b are plain CRecord pointers and give no hint of the entry class.
    ExpectChain<T>(a, b, [value](const T& x, const T& y) {
        EXPECT_EQ(x.ref.value, y.ref.value);
        EXPECT_EQ((x.*value).value, (y.*value).value);
    });
}

// Like its overloads, it starts at the given record and follows `next`, so passing a chain's first
// record compares the whole chain, and here each group's own relations with it.
inline void ExpectSame(const CGroupData& a, const CGroupData& b) {
    ExpectChain<CGroupData>(&a, &b, [](const CGroupData& x, const CGroupData& y) {
        ExpectNamed(x, y);
        // A head word counts only as zero or non-zero: 1 and 5 agree, 0 and 1 do not.
        EXPECT_EQ(x.relationWord != 0, y.relationWord != 0);
        ExpectEntryChain(x.relations, y.relations, &CGroupRelationNode::relation);
    });
}

inline void ExpectSame(const CSkillData& a, const CSkillData& b) {
    ExpectChain<CSkillData>(&a, &b, [](const CSkillData& x, const CSkillData& y) {
        ExpectNamed(x, y);
        EXPECT_EQ(x.requiredLevel.value, y.requiredLevel.value);
        EXPECT_EQ(x.highestLevel.value, y.highestLevel.value);
        EXPECT_EQ(Text(x.description), Text(y.description));
        EXPECT_EQ(x.prerequisiteWord != 0, y.prerequisiteWord != 0);
        ExpectEntryChain(x.prerequisites, y.prerequisites, &CSkillRefNode::requiredSkillLevel);
    });
}

inline void ExpectSame(const CSkillLevelNode& a, const CSkillLevelNode& b) {
    ExpectChain<CSkillLevelNode>(&a, &b, [](const CSkillLevelNode& x, const CSkillLevelNode& y) {
        EXPECT_EQ(x.ref.value, y.ref.value);
        EXPECT_EQ(x.skillLevel.value, y.skillLevel.value);
        EXPECT_EQ(x.learnLevel.value, y.learnLevel.value);
    });
}

inline void ExpectSame(const CItemClassData& a, const CItemClassData& b) {
    ExpectChain<CItemClassData>(&a, &b, [](const CItemClassData& x, const CItemClassData& y) {
        ExpectNamed(x, y);
        EXPECT_EQ(x.noDiscard.value, y.noDiscard.value);
        EXPECT_EQ(x.noSale.value, y.noSale.value);
        EXPECT_EQ(x.noTransfer.value, y.noTransfer.value);
    });
}

inline void ExpectSame(const CEquipPlaceData& a, const CEquipPlaceData& b) {
    // ExpectNamed takes the base class, which std::function accepts for pairs of the derived one,
    // so no lambda is needed.
    ExpectChain<CEquipPlaceData>(&a, &b, ExpectNamed);
}

inline void ExpectSame(const CAttributeData& a, const CAttributeData& b) {
    ExpectChain<CAttributeData>(&a, &b, [](const CAttributeData& x, const CAttributeData& y) {
        ExpectNamed(x, y);
        EXPECT_EQ(x.color, y.color);
        EXPECT_EQ(x.relationWord != 0, y.relationWord != 0);
        ExpectEntryChain(x.relations, y.relations, &CAttributeRelation::percent);
    });
}

inline void ExpectSame(const CDisorderData& a, const CDisorderData& b) {
    ExpectChain<CDisorderData>(&a, &b, [](const CDisorderData& x, const CDisorderData& y) {
        ExpectNamed(x, y);
        EXPECT_EQ(Text(x.marker), Text(y.marker));
        EXPECT_EQ(x.color, y.color);
        EXPECT_EQ(x.effectWord != 0, y.effectWord != 0);
        ExpectChain<CDisorderEffect>(x.effects, y.effects,
                                     [](const CDisorderEffect& e, const CDisorderEffect& f) {
                                         EXPECT_EQ(e.type.value, f.type.value);
                                         // Compared as floats, the second effect would fail even
                                         // with matching bytes, as a NaN is unequal to itself.
                                         EXPECT_EQ(e.value.bits, f.value.bits);  // NaN too
                                     });
        EXPECT_EQ(x.conditionWord != 0, y.conditionWord != 0);
        ExpectChain<CDisorderParam>(x.conditions, y.conditions,
                                    [](const CDisorderParam& c, const CDisorderParam& d) {
                                        EXPECT_EQ(c.type.value, d.type.value);
                                        EXPECT_EQ(c.value.value, d.value.value);
                                        EXPECT_EQ(c.reference.value, d.reference.value);
                                    });
        EXPECT_EQ(x.attributeMode, y.attributeMode);
        EXPECT_EQ(x.attributeWord != 0, y.attributeWord != 0);
        ExpectRefChain(x.attributes, y.attributes);
    });
}

inline void ExpectSame(const CDisorderLink& a, const CDisorderLink& b) {
    ExpectEntryChain(&a, &b, &CDisorderLink::chance);
}

inline void ExpectSame(const CItemClassList& a, const CItemClassList& b) {
    ExpectRefChain(&a, &b);
}

// ---- Building chains in code -----------------------------------------------------------

template <class T>
T* Link(std::vector<T*> records) {
    // Each pass hooks record i behind record i - 1, so {a, b, c} gives a->next = b and b->next =
    // c. The last record's `next` is left as it was. A null element before the last would be
    // dereferenced.
    for (size_t i = 1; i < records.size(); ++i) records[i - 1]->next = records[i];
    // An empty list gives null, which Group relies on to make a record without relations. Calls
    // with a braced list must name T, since it cannot be deduced from braces.
    return records.empty() ? nullptr : records[0];
}

template <class T>
T* Entry(int32_t id) {
    auto* node = new T;
    node->ref.value = id;
    return node;
}

inline CGroupRelationNode* Relation(int32_t group, int32_t relation) {
    auto* n = Entry<CGroupRelationNode>(group);
    n->relation.value = relation;
    return n;
}

inline CGroupData* Group(int32_t id, const std::string& name,
                         std::vector<CGroupRelationNode*> rel) {
    auto* g = new CGroupData(name.c_str());
    g->id = id;
    g->relations = Link(rel);
    // Derived from the list, so that it agrees with the head word in GroupBytes: relations 12 and
    // 13 give 1, an empty vector gives 0.
    g->relationWord = g->relations ? 1 : 0;
    return g;
}

// ---- The fixtures ---------------------------------------------------------------------------

inline CGroupData* GroupBuilt(bool lists) {
    // Ids and values repeat those in GroupBytes and must change together with them.
    if (!lists) return Link<CGroupData>({Group(11, "Alpha", {}), Group(14, kSjisFire, {})});
    return Link<CGroupData>({Group(11, "Alpha", {Relation(12, 2), Relation(13, 7)}),
                             Group(14, kSjisFire, {Relation(15, 0)})});
}

inline CSkillData* SkillBuilt(bool lists) {
    auto* s = new CSkillData(kSjisSword.c_str());
    s->id = 21;
    s->requiredLevel.value = 22;
    s->highestLevel.value = 23;
    s->description.Assign(("Cuts " + kSjisFire).c_str());
    if (lists) {
        auto* p1 = Entry<CSkillRefNode>(24);
        p1->requiredSkillLevel.value = 25;
        auto* p2 = Entry<CSkillRefNode>(26);
        p2->requiredSkillLevel.value = 27;
        s->prerequisites = Link<CSkillRefNode>({p1, p2});
        // Saving does not need this word, as it writes the head word from the list, but ExpectSame
        // compares it with the loaded one and would fail on 0.
        s->prerequisiteWord = 1;
    }
    return s;
}

inline CSkillLevelNode* LevelNode(int32_t skill, int32_t level, int32_t learnAt) {
    auto* n = Entry<CSkillLevelNode>(skill);
    n->skillLevel.value = level;
    n->learnLevel.value = learnAt;
    return n;
}
inline CSkillLevelNode* SkillLevelBuilt() {
    // Three entries make the leading words in SkillLevelBytes run 1, 1, 0, so a middle entry with
    // a neighbour on both sides is covered too.
    return Link<CSkillLevelNode>(
        {LevelNode(31, 32, 33), LevelNode(34, 35, 36), LevelNode(37, 38, 39)});
}

inline CItemClassData* ItemClassBuilt() {
    auto* a = new CItemClassData("Blade");
    a->id = 41;
    // These three fields hold 42 to 44 and not 0 or 1, so code that cut them down to a flag would
    // fail the comparison.
    a->noDiscard.value = 42;
    a->noSale.value = 43;
    a->noTransfer.value = 44;
    auto* b = new CItemClassData(kSjisFire.c_str());
    b->id = 45;
    b->noDiscard.value = 46;
    b->noSale.value = 47;
    b->noTransfer.value = 48;
    return Link<CItemClassData>({a, b});
}

inline CEquipPlaceData* EquipPlaceBuilt() {
    auto* a = new CEquipPlaceData("Hand");
    a->id = 51;
    auto* b = new CEquipPlaceData(("Head" + kSjisFire).c_str());
    b->id = 52;
    return Link<CEquipPlaceData>({a, b});
}

inline CAttributeData* AttributeBuilt(bool lists) {
    auto* a = new CAttributeData(kSjisFire.c_str());
    a->id = 61;
    a->color = 0x00123456;
    if (lists) {
        auto* r1 = Entry<CAttributeRelation>(62);
        // The two values, -50 and 150, lie on both sides of 0 to 100, so clamping to that range or
        // dropping the sign would show.
        r1->percent.value = -50;
        auto* r2 = Entry<CAttributeRelation>(63);
        r2->percent.value = 150;
        a->relations = Link<CAttributeRelation>({r1, r2});
        a->relationWord = 1;
    }
    return a;
}

inline CDisorderData* DisorderBuilt(bool lists) {
    auto* d = new CDisorderData("Poison");
    d->id = 71;
    d->marker.Assign(kSjisPoison.c_str());
    d->color = 0x00654321;
    // Set before the early return because DisorderBytes stores the mode with and without lists.
    d->attributeMode = 1;
    if (!lists) return d;
    auto* e1 = new CDisorderEffect;
    e1->type.value = 4;
    e1->value.SetFloat(2.5f);
    auto* e2 = new CDisorderEffect;
    e2->type.value = 9;
    // Writes the bits directly: on some platforms passing a signalling NaN through a float can
    // turn it into a quiet one, which changes the pattern.
    e2->value.bits = kNanBits;
    d->effects = Link<CDisorderEffect>({e1, e2});
    auto* c1 = new CDisorderParam;
    c1->type.value = 1;
    c1->value.value = 72;
    c1->reference.value = 73;
    auto* c2 = new CDisorderParam;
    c2->type.value = 2;
    c2->value.value = 74;
    c2->reference.value = 75;
    d->conditions = Link<CDisorderParam>({c1, c2});
    d->attributes =
        Link<CAttributeRefList>({Entry<CAttributeRefList>(76), Entry<CAttributeRefList>(77)});
    // Each word belongs to one of the three lists linked above; with `lists` false they keep what
    // the constructor gave them.
    d->effectWord = d->conditionWord = d->attributeWord = 1;
    return d;
}

inline CDisorderLink* DisorderLinkBuilt() {
    auto* a = Entry<CDisorderLink>(81);
    a->chance.value = 82;
    auto* b = Entry<CDisorderLink>(83);
    b->chance.value = -84;
    return Link<CDisorderLink>({a, b});
}

inline CItemClassList* ItemClassListBuilt() {
    return Link<CItemClassList>(
        {Entry<CItemClassList>(91), Entry<CItemClassList>(92), Entry<CItemClassList>(93)});
}

// ---- One table over every chain fixture -----------------------------------------------------

// A fixture as the bad-input tests see it: its bytes and the record class they load into.
struct ChainFixture {
    std::string name;
    Bytes bytes;
    std::function<CRecord*()> make;  // the empty first record that the bytes load into
};

// A plain function for each T, all with the same CRecord* result, so that its address can fill
// ChainFixture::make. The caller owns the new record.
template <class T>
CRecord* Make() {
    return new T;
}

inline std::vector<ChainFixture> AllChainFixtures() {
    std::vector<ChainFixture> all;
    // The four classes that own lists appear twice, the other five once: 13 rows in all. A new
    // chain class is covered by code that walks this table only if it gets a row here.
    for (bool lists : {false, true}) {
        const std::string suffix = lists ? " with lists" : " without lists";
        all.push_back({"group" + suffix, GroupBytes(lists), Make<CGroupData>});
        all.push_back({"skill" + suffix, SkillBytes(lists), Make<CSkillData>});
        all.push_back({"attribute" + suffix, AttributeBytes(lists), Make<CAttributeData>});
        all.push_back({"disorder" + suffix, DisorderBytes(lists), Make<CDisorderData>});
    }
    all.push_back({"skill levels", SkillLevelBytes(), Make<CSkillLevelNode>});
    all.push_back({"item classes", ItemClassBytes(), Make<CItemClassData>});
    all.push_back({"equipment places", EquipPlaceBytes(), Make<CEquipPlaceData>});
    all.push_back({"disorder links", DisorderLinkBytes(), Make<CDisorderLink>});
    all.push_back({"item class references", ItemClassListBytes(), Make<CItemClassList>});
    return all;
}

}  // namespace kestu::test
