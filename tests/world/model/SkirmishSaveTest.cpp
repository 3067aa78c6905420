// The skirmish, saved and loaded: two hostile groups of six fighters of the behaviour types 0,
// 1, 2 and 4, one of each side a healer and one a summoner, registered and in a party each, run
// on their own for 3000 frames with a relation changed and the fight soak's checks after every
// frame, under one pinned run hash; the world's sections are saved, the world cleared as a new
// game clears it and read back: every stored field, the relation, the parties and the operated
// character return, and a second save gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "scenario/MagicData.h"
#include "tests/world/AIFixture.h"
#include "tests/world/SoakChecks.h"
#include "tools/pack/TempFolder.h"
#include "world/menus/Hotkeys.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/UseLog.h"
#include "world/model/WorldSections.h"

namespace worldtest {
namespace {

// The hash of the skirmish's 3000 frames. A change here is a change of what the fighters,
// healers and summoners do frame by frame: it must be explained.
constexpr uint64_t kPinnedSkirmishHash = 0xcf0f8de8bdb7b5e4;

constexpr int32_t kImpDef = 90;
constexpr int kFrames = 3000;
constexpr int kPerSide = 6;
constexpr int kHealer = 5;    // the member of each side that heals (type 1: casts most)
constexpr int kSummoner = 4;  // and the one that summons
constexpr int32_t kWatcherId = 20;

class SkirmishSave : public AIFixture {
protected:
    void SetUp() override {
        AIFixture::SetUp();
        CharaSpec imp = WalkerSpec();
        imp.id = kImpDef;
        imp.name = "imp";
        imp.maxLevel = 10;
        h_.AddDef(imp);
        // The healer's and the summoner's magic, in the scenario's list so that the learned
        // entries are stored by id.
        heal_ = new CAreaHealMagicData(CMagicData("Heal"));
        heal_->id = 1;
        heal_->magicCost.value = 4;
        heal_->area.powerRate.value = 100;
        heal_->area.minRange.value = 0;
        heal_->area.maxRange.value = 2;
        heal_->area.spreadAngle.value = 360;
        summon_ = new CSummonMagicData(CMagicData("Call"));
        summon_->id = 2;
        summon_->magicCost.value = 6;
        summon_->character.value = kImpDef;
        summon_->character.record = h_.Def(kImpDef);
        summon_->lifetime.value = 8;
        CScenarioData& root = h_.Scenario();
        root.magicList = CRecord::Append(root.magicList, heal_);
        root.magicList = CRecord::Append(root.magicList, summon_);
    }
    void TearDown() override {
        g_currentChara = nullptr;
        ClearCommonHotkeys();
        ClearMapCharas();
        ClearRegisteredCharas();
        ClearParties();
        ClearItemBoxes();
        AIFixture::TearDown();
    }
    std::vector<uint8_t> Sections() {
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
        CDataFile out;
        EXPECT_TRUE(out.Open("slot.dat", true));
        EXPECT_TRUE(SaveWorldSections(out));
        EXPECT_TRUE(out.Close());
        std::ifstream in(temp_.Path() / "slot.dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    CAreaHealMagicData* heal_ = nullptr;  // the scenario's
    CSummonMagicData* summon_ = nullptr;
    kestu::pack::TempFolder temp_;
};

TEST_F(SkirmishSave, ThreeThousandFramesSavedAndLoadedComeBackTheSame) {
    const int32_t types[kPerSide] = {0, 1, 2, 4, 0, 1};
    CParty* parties[2] = {new CParty("west"), new CParty("east")};
    ASSERT_TRUE(AddParty(1, parties[0]));
    ASSERT_TRUE(AddParty(2, parties[1]));
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kPerSide; ++i) {
            CChara* c = Put(Def(types[i], 10, true), side == 0 ? 2 + i % 2 : 12 + i % 2, 4 + i,
                            side == 0 ? kGroupA : kGroupB, side == 0 ? 1 : 3);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(RegisterChara(1 + side * kPerSide + i, c));
            c->SetParty(parties[side], true);
            if (i == kHealer) {
                ASSERT_EQ(c->GainMagic(heal_), 0);
                c->life = c->lifeMax / 2;  // hurt before the fight: it heals from the start
            }
            if (i == kSummoner) {
                ASSERT_EQ(c->GainMagic(summon_), 0);
            }
        }
    }
    ASSERT_EQ(SetGroupRelation(kGroupFriend, kGroupB, CGroupRelationNode::kHostile, 0), 1);
    ASSERT_TRUE(InitItemBox(7, "chest", 40));
    // The operated character stands aside in the friendly group, which neither side attacks:
    // nobody's input moves it, and the world's sections store it by its registered id.
    CChara* watcher = Put(Def(0, 10, true), 8, 0, kGroupFriend);
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(RegisterChara(kWatcherId, watcher));
    g_currentChara = watcher;

    SmallScreen screen;
    std::map<const CChara*, std::pair<int32_t, int32_t>> posts;
    int heals = 0, summons = 0, attacks = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        // Summoned creatures come and go: a new one may take a gone one's address.
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            if (!(node->Chara()->life > 0) || node->Chara()->summoner != nullptr)
                posts.erase(node->Chara());
        h_.Update();
        for (CUseRecord* r = g_useRecords; r != nullptr; r = static_cast<CUseRecord*>(r->next)) {
            heals += r->IsMagic(heal_);
            summons += r->IsMagic(summon_);
        }
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
            attacks += node->Chara()->actionFrame == 0;
        h_.Render();
        h_.Particles();
        h_.Fold();
        CheckLinks();
        CheckCharas(posts);
        ASSERT_FALSE(HasFatalFailure());
    }
    // A fight with its heals and summons, the same in every build.
    EXPECT_GT(attacks, 100);
    EXPECT_GT(heals, 0);
    EXPECT_GT(summons, 0);
    EXPECT_EQ(h_.RunHash(), kPinnedSkirmishHash) << "run hash " << std::hex << h_.RunHash();
    std::printf("skirmish: %d attacks, %d heals, %d summons\n", attacks, heals, summons);
    ASSERT_EQ(g_currentChara, watcher);

    const std::vector<uint8_t> bytes = Sections();
    // A new game's clears, then its groups from the scenario.
    g_currentChara = nullptr;
    ClearMapCharas();
    ClearRegisteredCharas();
    ClearParties();
    ClearItemBoxes();
    ClearGroups();
    InitGroups();
    ClearCommonHotkeys();
    EXPECT_EQ(FindGroup(kGroupFriend)->RelationTo(FindGroup(kGroupB)),
              CGroupRelationNode::kNeutral);

    CDataFile in;
    in.OpenMemory(bytes);
    ASSERT_TRUE(LoadWorldSections(in));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Sections(), bytes);  // every stored field
    EXPECT_EQ(FindGroup(kGroupFriend)->RelationTo(FindGroup(kGroupB)),
              CGroupRelationNode::kHostile);
    EXPECT_EQ(CRecord::Count(g_groups), 3);
    EXPECT_EQ(CRecord::Count(g_registeredCharas), 2 * kPerSide + 1);
    for (int32_t key = 1; key <= 2; ++key) {
        CParty* party = FindParty(key);
        ASSERT_NE(party, nullptr);
        EXPECT_EQ(party->MemberCount(), kPerSide);
        int i = 0;
        for (CCharaList* m = party->members; m != nullptr; m = m->Next(), ++i) {
            EXPECT_EQ(m->Chara()->party, party);
            EXPECT_EQ(m->Chara()->registered, 1);
            // Each member at its key as it joined, its magic learned again.
            EXPECT_EQ(m->Chara(), GetRegisteredChara(1 + (key - 1) * kPerSide + i));
            const CMagicEntry* magic = m->Chara()->magic;
            if (i == kHealer || i == kSummoner) {
                ASSERT_NE(magic, nullptr);
                EXPECT_EQ(magic->Magic(), i == kHealer ? static_cast<CMagicData*>(heal_)
                                                       : static_cast<CMagicData*>(summon_));
            } else {
                EXPECT_EQ(magic, nullptr);
            }
        }
    }
    ASSERT_NE(g_currentChara, nullptr);
    EXPECT_EQ(GetRegisteredCharaId(g_currentChara), kWatcherId);
    EXPECT_NE(FindItemBox(7), nullptr);
}

}  // namespace
}  // namespace worldtest
