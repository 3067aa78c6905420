// The shell of the AI and fight tests: the play harness on a 16 x 16 field of ground, groups
// of the fight run (A and B hostile to each other, F friendly towards A), definitions of
// the fighter with a behaviour type and sight of the test's choosing, and a party to join.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

#include "platform/Random.h"
#include "scenario/GroupData.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/RulesFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/Party.h"

namespace worldtest {

constexpr int32_t kGroupA = kFightGroupA;
constexpr int32_t kGroupB = kFightGroupB;
constexpr int32_t kGroupFriend = kFightGroupF;

// The first seed from `from` on after which `holds` is true of the generator (tried on a
// fresh seeding each time); the generator is left seeded with it.
inline uint32_t SeedWhere(const std::function<bool()>& holds, uint32_t from = 1) {
    uint32_t seed = from;
    for (;; ++seed) {
        SeedRandom(seed);
        if (holds()) break;
    }
    SeedRandom(seed);
    return seed;
}

class AIFixture : public testing::Test {
protected:
    void SetUp() override {
        h_.UseFlatMap(16, 16, 1);
        MakeFightScenario(h_.Scenario());
    }
    void TearDown() override {
        g_currentChara = nullptr;
        ClearMapCharas();
        ClearGroups();
    }

    // A definition of that behaviour type and sight (made once per test): the walker's at the
    // fighter's speed, drawn with the walker's pictures or, as the character sheet has room
    // for a few sets only, with none.
    int32_t Def(int32_t type, int32_t sight, bool drawn = false) {
        const auto key = std::make_tuple(type, sight, drawn);
        if (auto known = defs_.find(key); known != defs_.end()) return known->second;
        CharaSpec spec = WalkerSpec();
        spec.id = nextDef_++;
        spec.name = "ai";
        spec.speed = FighterSpec().speed;
        if (!drawn) spec.sets.clear();
        CCharaData* def = h_.AddDef(spec);
        def->behaviourType.value = type;
        def->sightRange.value = sight;
        defs_[key] = spec.id;
        return spec.id;
    }
    // A character of the definition at (x, y) facing dir in group `group` (0: none); placement
    // mode 0 unless given (2 shares a place).
    CChara* Put(int32_t def, int32_t x, int32_t y, int32_t group, int32_t dir = 3, int mode = 0) {
        CChara* c = h_.Spawn(def, x, y, dir, 1, mode);
        if (c != nullptr && group != 0) c->SetGroup(FindGroup(group));
        return c;
    }

    CParty party_{"party"};  // outlives the characters: the harness goes first
    PlayHarness h_;

private:
    int32_t nextDef_ = 100;
    std::map<std::tuple<int32_t, int32_t, bool>, int32_t> defs_;
};

}  // namespace worldtest
