// The handle table's worth of characters: 65,536 fighters placed on a 512 x 512 field and
// fighting; an area strike (the area query, then the damage of each one found, as an area
// spell's effect does) kills most of them in one frame, they fade and leave the map in one
// render pass, and their deletion in one frame empties the target list that still holds them.
// The map list, its index and grid, the cells' links and the pursuers stay consistent
// throughout, and the map's end takes the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scenario/GroupData.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/SoakChecks.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/rules/CharaFight.h"
#include "world/view/Particles.h"

namespace {

using namespace worldtest;

constexpr int32_t kSide = 512;
constexpr int kCrowd = 65536;

// Every listed character's AI target is listed too, or a registered one.
void CheckTargets() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* target = node->Chara()->AITarget();
        ASSERT_TRUE(target == nullptr || IsMapChara(target) || target->registered != 0);
    }
}

void Frame(PlayHarness& h) {
    h.Update();
    h.Render();
    h.Particles();
    CheckLinks();
    CheckTargets();
}

TEST(CrowdLimit, AHandleTablesWorthFightsIsMostlyKilledAtOnceAndLeavesTheListsConsistent) {
    PlayHarness h;
    CrowdRun run(h, kSide, 7);
    SmallScreen screen;
    const int32_t blood = g_showBlood;
    g_showBlood = 0;
    ASSERT_EQ(run.Populate(kCrowd, kCrowd), kCrowd);
    for (int i = 0; i < 2; ++i) {
        Frame(h);
        ASSERT_FALSE(HasFatalFailure());
    }
    int pursuing = 0;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        pursuing += node->Chara()->AITarget() != nullptr;
    EXPECT_GT(pursuing, kCrowd / 4);

    // A striker hostile to both sides in the middle; everyone within 300 cells dies.
    CGroupData record("Striker");
    CGroup striker(&record);
    striker.SetRelation(FindGroup(kFightGroupA), RELATION_HOSTILE);
    striker.SetRelation(FindGroup(kFightGroupB), RELATION_HOSTILE);
    auto* caster = new CChara(h.Def(kFightDefBase), 1);
    caster->SetGroup(&striker);
    ASSERT_TRUE(caster->PutOnMap(kSide / 2, kSide / 2, -1, 0, 3));
    CollectTargets(caster, kCollectFoes, 0, 300, 360, 0);
    std::vector<CChara*> struck;
    for (CCharaList* node = g_targetCharas; node != nullptr; node = node->Next())
        struck.push_back(node->Chara());
    ASSERT_GT(struck.size(), size_t(kCrowd) / 2);
    ASSERT_LT(struck.size(), size_t(kCrowd));
    for (CChara* c : struck) c->TakeDamage(1e9f, nullptr, caster, false);
    for (CChara* c : struck) ASSERT_FALSE(c->life > 0);
    CheckLinks();
    ASSERT_FALSE(HasFatalFailure());

    // The fades end in one pass: they all leave their cells, and nobody pursues them.
    for (int i = 0; i < 10; ++i) {
        Frame(h);
        ASSERT_FALSE(HasFatalFailure());
    }
    for (const CChara* c : struck) ASSERT_EQ(c->cell, nullptr);
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* target = node->Chara()->AITarget();
        ASSERT_TRUE(target == nullptr || target->cell != nullptr);
    }

    // They all go in one frame; the target list that named them goes with them.
    RemoveMapCharas(struck);
    EXPECT_EQ(g_targetCharas, nullptr);
    EXPECT_EQ(CRecord::Count(g_mapCharas), kCrowd + 1 - int(struck.size()));
    for (int i = 0; i < 2; ++i) {
        Frame(h);
        ASSERT_FALSE(HasFatalFailure());
    }
    // A new arrival takes the lowest key the dead left.
    CChara* late = run.Enter(h.Def(kWalker), nullptr);
    ASSERT_NE(late, nullptr);
    int32_t lowestFree = 0;
    for (CCharaList* node = g_mapCharas; node != nullptr && node->key == lowestFree;
         node = node->Next()) {
        if (node->Chara() != late) ++lowestFree;
    }
    EXPECT_EQ(late->mapKey, lowestFree);
    EXPECT_TRUE(MapCharasAreConsistent());
    caster->SetGroup(nullptr);
    g_showBlood = blood;
}

}  // namespace
