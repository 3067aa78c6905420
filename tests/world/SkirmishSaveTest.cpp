// The skirmish, saved and loaded: two hostile groups of six fighters of the behaviour types 0, 1,
// 2 and 4, registered and in a party each, run on their own for 1000 frames with a relation
// changed; the world's sections are saved, the world cleared as a new game clears it and read
// back: every stored field, the relation, the parties and the operated character return, and a
// second save gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "tests/world/AIFixture.h"
#include "tools/pack/TempFolder.h"
#include "world/rules/ItemContainer.h"
#include "world/rules/WorldSections.h"
#include "world/ui/Hotkeys.h"

namespace worldtest {
namespace {

class SkirmishSave : public AIFixture {
protected:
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

    kestu::pack::TempFolder temp_;
};

TEST_F(SkirmishSave, AThousandFramesSavedAndLoadedComeBackTheSame) {
    const int32_t types[6] = {0, 1, 2, 4, 0, 1};
    CParty* parties[2] = {new CParty("west"), new CParty("east")};
    ASSERT_TRUE(AddParty(1, parties[0]));
    ASSERT_TRUE(AddParty(2, parties[1]));
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 6; ++i) {
            CChara* c = Put(Def(types[i], 10), side == 0 ? 2 + i % 2 : 12 + i % 2, 4 + i,
                            side == 0 ? kGroupA : kGroupB, side == 0 ? 1 : 3);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(RegisterChara(1 + side * 6 + i, c));
            c->SetParty(parties[side], true);
        }
    }
    ASSERT_EQ(SetGroupRelation(kGroupFriend, kGroupB, CGroupRelationNode::kHostile, 0), 1);
    ASSERT_TRUE(InitItemBox(7, "chest", 40));
    g_currentChara = GetRegisteredChara(3);
    h_.WorldFrames(1000);
    const int32_t operated = GetRegisteredCharaId(g_currentChara);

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
    EXPECT_EQ(CRecord::Count(g_registeredCharas), 12);
    for (int32_t key = 1; key <= 2; ++key) {
        CParty* party = FindParty(key);
        ASSERT_NE(party, nullptr);
        EXPECT_EQ(party->MemberCount(), 6);
        for (CCharaList* m = party->members; m != nullptr; m = m->Next()) {
            EXPECT_EQ(m->Chara()->party, party);
            EXPECT_EQ(m->Chara()->registered, 1);
        }
    }
    EXPECT_EQ(GetRegisteredCharaId(g_currentChara), operated);
    EXPECT_NE(FindItemBox(7), nullptr);
}

}  // namespace
}  // namespace worldtest
