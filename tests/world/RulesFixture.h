// The rules tests' shell: the character shell with scenario records of attributes, disorders,
// skills, magic and groups made in code and resolved by hand, and the groups and parties
// cleared after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/Random.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "tests/world/CharaFixture.h"
#include "world/model/Group.h"
#include "world/model/Party.h"

namespace worldtest {

template <class T>
T* NamedRecord(int32_t id, const char* name) {
    auto* record = new T;
    record->id = id;
    record->name.Assign(name);
    return record;
}

// A reference entry already resolved to `record` (null: an id no record has).
template <class T>
T* RefEntry(CNamedRecord* record, int32_t missingId = 99) {
    auto* entry = new T;
    entry->ref.value = record != nullptr ? record->id : missingId;
    entry->ref.record = record;
    return entry;
}

// Links the records in this order; answers the first.
template <class T>
T* Chained(std::initializer_list<CRecord*> records) {
    CRecord* first = nullptr;
    CRecord* last = nullptr;
    for (CRecord* r : records) {
        if (last != nullptr)
            last->next = r;
        else
            first = r;
        last = r;
    }
    return static_cast<T*>(first);
}

inline CDisorderParam* Condition(int32_t type, int32_t value) {
    auto* p = new CDisorderParam;
    p->type.value = type;
    p->value.value = value;
    return p;
}

inline CGroupRelationNode* RelationEntry(CGroupData* other, int32_t value, int32_t missingId = 99) {
    auto* entry = RefEntry<CGroupRelationNode>(other, missingId);
    entry->relation.value = value;
    return entry;
}

// The draws of the shared generator that `run` makes, counted from `seed` (-1: more than 16).
template <class Run>
int DrawsOf(uint32_t seed, Run run) {
    SeedRandom(seed);
    run();
    const uint32_t after = GetRandomState();
    SeedRandom(seed);
    for (int n = 0; n <= 16; ++n, NextRandom())
        if (GetRandomState() == after) return n;
    return -1;
}

// The first RandomFloat (100) after seeding with `seed`.
inline float FirstRoll(uint32_t seed) {
    SeedRandom(seed);
    return RandomFloat(100);
}

// The first seed from 1 on whose first roll is below `limit` (or, with `below` false, not).
inline uint32_t SeedRolling(bool below, float limit) {
    uint32_t seed = 1;
    while ((FirstRoll(seed) < limit) != below) ++seed;
    return seed;
}

class RulesTest : public CharaTest {
protected:
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        fire_ = NamedRecord<CAttributeData>(1, "fire");
        water_ = NamedRecord<CAttributeData>(2, "water");
        root.attributeList = Chained<CAttributeData>({fire_, water_});

        // Poison lasts 10 s; sleep is cured by a rest; holy takes only fire characters; curse
        // spares them; void has the only-flag and no attribute list.
        poison_ = NamedRecord<CDisorderData>(1, "poison");
        poison_->conditions = Condition(CDisorderParam::kDuration, 10);
        poison_->effects = new CDisorderEffect;  // attack + 5
        poison_->effects->type.value = 3;
        poison_->effects->value.SetFloat(5.0f);
        sleep_ = NamedRecord<CDisorderData>(2, "sleep");
        sleep_->conditions =
            Chained<CDisorderParam>({Condition(CDisorderParam::kDamage, 5), Condition(3, 0)});
        holy_ = NamedRecord<CDisorderData>(3, "holy");
        holy_->attributeMode = 1;
        holy_->attributes = RefEntry<CAttributeRefList>(fire_);
        curse_ = NamedRecord<CDisorderData>(4, "curse");
        curse_->attributes = Chained<CAttributeRefList>(
            {RefEntry<CAttributeRefList>(water_), RefEntry<CAttributeRefList>(fire_)});
        void_ = NamedRecord<CDisorderData>(5, "void");
        void_->attributeMode = 1;
        root.disorderList = Chained<CDisorderData>({poison_, sleep_, holy_, curse_, void_});

        groupA_ = NamedRecord<CGroupData>(1, "A");
        groupB_ = NamedRecord<CGroupData>(2, "B");
        groupC_ = NamedRecord<CGroupData>(3, "C");
        // A: hostile to B (a second entry for B is ignored), hostile to itself, an entry for a
        // group no record has. B: friendly to A. C: no entries.
        groupA_->relations =
            Chained<CGroupRelationNode>({RelationEntry(groupB_, CGroupRelationNode::kHostile),
                                         RelationEntry(groupB_, CGroupRelationNode::kFriendly),
                                         RelationEntry(groupA_, CGroupRelationNode::kHostile),
                                         RelationEntry(nullptr, CGroupRelationNode::kHostile)});
        groupB_->relations = RelationEntry(groupA_, CGroupRelationNode::kFriendly);
        root.groupList = Chained<CGroupData>({groupA_, groupB_, groupC_});
    }
    void TearDown() override {
        ClearParties();
        CharaTest::TearDown();
        ClearGroups();
    }

    // A living character of the test's definition with these attributes, owned by the test.
    CChara* CharaWith(std::initializer_list<CAttributeData*> attributes) {
        auto data = MakeCharaData("attributed");
        CRecord* last = nullptr;
        for (CAttributeData* a : attributes) {
            if (last == nullptr) {
                data->attributes = RefEntry<CCharaAttributeList>(a);
                last = data->attributes;
            } else {
                last->next = RefEntry<CAttributeRefList>(a);
                last = last->next;
            }
        }
        definitions_.push_back(std::move(data));
        loose_.push_back(new CChara(definitions_.back().get(), 1));
        return loose_.back();
    }

    CAttributeData* fire_ = nullptr;
    CAttributeData* water_ = nullptr;
    CDisorderData* poison_ = nullptr;
    CDisorderData* sleep_ = nullptr;
    CDisorderData* holy_ = nullptr;
    CDisorderData* curse_ = nullptr;
    CDisorderData* void_ = nullptr;
    CGroupData* groupA_ = nullptr;
    CGroupData* groupB_ = nullptr;
    CGroupData* groupC_ = nullptr;
    std::vector<std::unique_ptr<CCharaData>> definitions_;
};

}  // namespace worldtest
