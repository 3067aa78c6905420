// The fight soak: two hostile groups of six fighters of the types 0, 1, 2 and 4 on their own
// decisions for 3000 frames, the fallen replaced, every frame checked for the walk's and the
// links' invariants, gauges in range and no reference to a character that is gone. The run
// hash is the same twice and in every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "tests/world/PlayHarness.h"
#include "world/map/Map.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"

namespace {

using namespace worldtest;

// The hash of the soak. A change here is a change of what fighters do frame by frame (their
// decisions, the rolls of attacks and damage, experience, kills and levels, all in the
// digest): it must be explained.
constexpr uint64_t kPinnedSoakHash = 0xb29644ccb0ddd739;

struct SoakTotals {
    uint64_t hash = 0;
    int attacks = 0;
    int replaced = 0;
    int64_t kills = 0;
    int levelUps = 0;
};

bool Listed(const CChara* c) {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        if (node->Chara() == c) return true;
    return false;
}

// How many nodes of the map parts' lists name each character, and that every character's own
// links lead to its nodes.
void CheckLinks() {
    std::map<const CChara*, int> nodes;
    for (int32_t y = 0; y < g_currentMap->height; ++y) {
        for (int32_t x = 0; x < g_currentMap->width; ++x) {
            for (CMapSurface* s = g_currentMap->GetCell(x, y); s != nullptr; s = s->Next()) {
                for (CRecord* n = s->charas; n != nullptr; n = n->next)
                    ++nodes[static_cast<CCharaList*>(n)->Chara()];
                for (CMapObject* o = s->objects; o != nullptr; o = o->Next())
                    for (CRecord* n = o->charas; n != nullptr; n = n->next)
                        ++nodes[static_cast<CCharaList*>(n)->Chara()];
            }
        }
    }
    for (const auto& [chara, count] : nodes) {
        ASSERT_TRUE(Listed(chara)) << "a node of a character that is not on the map's list";
        ASSERT_LE(count, 2);
        ASSERT_EQ(count, int(chara->cell != nullptr) + int(chara->leftCell != nullptr));
    }
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        for (CRecord** link : {c->cell, c->leftCell}) {
            if (link == nullptr) continue;
            ASSERT_NE(*link, nullptr);
            ASSERT_EQ(static_cast<CCharaList*>(*link)->Chara(), c);
        }
        if (c->cell == nullptr) {
            ASSERT_EQ(nodes.count(c), 0u);
        }
    }
}

void CheckCharas(std::map<const CChara*, std::pair<int32_t, int32_t>>& posts) {
    ASSERT_TRUE(g_currentChara == nullptr || Listed(g_currentChara));
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        // Each character on a cell was visited by this frame's walk.
        if (c->cell != nullptr) {
            ASSERT_EQ(c->processed, 1);
        }
        ASSERT_GE(c->life, 0);
        ASSERT_LE(c->life, c->lifeMax);
        ASSERT_GE(c->magicGauge, 0);
        ASSERT_LE(c->magicGauge, c->magicGaugeMax);
        ASSERT_GE(c->actionGauge, 0);
        ASSERT_LE(c->actionGauge, c->actionGaugeMax);
        for (const CChara* other : {c->aiTarget, c->summoner, c->summoned})
            ASSERT_TRUE(other == nullptr || Listed(other));
        // A type 4 never leaves the cell it came to (no weapon, so no knock-back).
        if (c->data->behaviourType.value == 4 && c->life > 0) {
            auto [it, fresh] = posts.try_emplace(c, c->x, c->y);
            ASSERT_EQ(it->second, std::make_pair(c->x, c->y));
        }
    }
}

// The render pass advances every character's motion wherever it stands, on the screen or not;
// what it draws is not looked at here. A small screen keeps the pass cheap (the sanitized build
// spends most of a frame filling and stamping the whole screen).
class SmallScreen {
public:
    SmallScreen() : saved_(g_screen) {
        surface_.Create(64, 48);
        g_screen = &surface_;
    }
    ~SmallScreen() { g_screen = saved_; }
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;

private:
    CBitmap surface_;
    CBitmap* saved_;
};

SoakTotals RunSoak() {
    PlayHarness h;
    FightRun run(h, kFightRunSide, kFightRunPerGroup);
    SmallScreen screen;
    SoakTotals totals;
    std::map<const CChara*, std::pair<int32_t, int32_t>> posts;
    for (int frame = 0; frame < kFightRunFrames; ++frame) {
        SCOPED_TRACE(frame);
        // The fallen are forgotten long before they go: a new character may take the address.
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            if (!(node->Chara()->life > 0)) posts.erase(node->Chara());
        totals.replaced += run.ReplaceFallen();
        h.Update();
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            totals.attacks += node->Chara()->actionFrame == 0;
        h.Render();
        h.Particles();
        h.Fold();
        CheckLinks();
        CheckCharas(posts);
        if (testing::Test::HasFatalFailure()) return totals;
    }
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        totals.kills += node->Chara()->kills;
        totals.levelUps += node->Chara()->level - 1;
    }
    totals.hash = h.RunHash();
    return totals;
}

TEST(FightSoak, TwoHostileGroupsFightForThreeThousandFramesWithTheSameRunHashTwice) {
    const SoakTotals first = RunSoak();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // A fight, not a stand-off: many attacks, the fallen replaced, kills and levels gained.
    EXPECT_GT(first.attacks, 500);
    EXPECT_GT(first.replaced, 10);
    EXPECT_GT(first.kills, 0);
    EXPECT_GT(first.levelUps, 0);
    const SoakTotals second = RunSoak();
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(second.attacks, first.attacks);
    EXPECT_EQ(first.hash, kPinnedSoakHash) << "run hash " << std::hex << first.hash;
    std::printf("soak: %d attacks, %d replaced, %lld kills of the living, %d level-ups\n",
                first.attacks, first.replaced, static_cast<long long>(first.kills), first.levelUps);
}

}  // namespace
