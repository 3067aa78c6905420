// Characters as scripts hold them: handles of the one table, read by built-ins through
// ArgChara and answered through SetResultChara; and a deleted character that nothing reaches
// any more (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <vector>

#include "app/builtins/BuiltinCall.h"
#include "script/compiler/SystemFunctions.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/ScriptObject.h"
#include "tests/app/BuiltinFixture.h"
#include "tests/world/CharaFixture.h"
#include "world/model/CharaNodes.h"
#include "world/model/GameState.h"
#include "world/model/Party.h"
#include "world/rules/CharaControl.h"

namespace {

using worldtest::CharaTest;
using worldtest::Resolve;

CChara* g_seen = nullptr;

// A built-in of one void* parameter that answers the character it was given.
void CharaProbe() {
    g_seen = ArgChara(0);
    SetResultChara(g_seen);
}

class CharaHandles : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        SetObjectRegistry(&g_systemObjects);
        AddSystemFunction("CharaProbe", TYPE_VOID + 1, CharaProbe);
        AddSystemParam(TYPE_VOID + 1);
        EndSystemFunction();
        SetObjectRegistry(&g_scriptObjects);
    }
    // What the probe makes of `value`: the character it resolved, and its answer.
    CChara* Probe(uint32_t value) {
        g_seen = reinterpret_cast<CChara*>(1);
        Ptr(ScriptAddr{value}).Call("CharaProbe");
        return g_seen;
    }
};

TEST_F(CharaHandles, OneTableThroughArgChara) {
    CChara* a = new CChara;
    ASSERT_NE(a->handle, 0u);
    EXPECT_TRUE(CHandleTable::IsHandleValue(a->handle));
    EXPECT_EQ(Probe(a->handle), a);
    EXPECT_EQ(ToOffset(PointerResult()), a->handle);
    EXPECT_EQ(Probe(0), nullptr);
    EXPECT_EQ(ToOffset(PointerResult()), 0u);
    // A script address is no character, nor is a handle of another type.
    const ScriptAddr block = g_scriptMemory.Allocate(64, BlockTag::MALLOC);
    EXPECT_EQ(Probe(ToOffset(block)), nullptr);
    const uint32_t foreign = g_handleTable.Register(a, kCharaHandleType + 1);
    EXPECT_EQ(Probe(foreign), nullptr);
    g_handleTable.Release(foreign);
    // Deleted: its handle is stale, and a new character does not get it.
    const uint32_t old = a->handle;
    delete a;
    EXPECT_EQ(Probe(old), nullptr);
    CChara* b = new CChara;
    EXPECT_NE(b->handle, old);
    EXPECT_EQ(Probe(old), nullptr);
    EXPECT_EQ(Probe(b->handle), b);
    delete b;
}

TEST_F(CharaHandles, AFullTableGivesNoHandle) {
    std::vector<uint32_t> taken;
    int dummy = 0;
    while (uint32_t h = g_handleTable.Register(&dummy, 99)) taken.push_back(h);
    CChara* c = new CChara;  // lives without a handle
    EXPECT_EQ(c->handle, 0u);
    EXPECT_EQ(Probe(0), nullptr);
    g_seen = c;
    SetResultChara(nullptr);
    Call("CharaProbe");  // 0 in, 0 out
    EXPECT_EQ(ToOffset(PointerResult()), 0u);
    delete c;  // releasing 0 changes nothing
    for (uint32_t h : taken) g_handleTable.Release(h);
    CChara* d = new CChara;
    EXPECT_NE(d->handle, 0u);
    delete d;
}

// After a character is deleted, nothing that pointed at it still does.
TEST_F(CharaTest, ADeletedCharacterLeavesNoReferenceBehind) {
    CParty party("party");
    CChara* gone = Placed(1, 1);
    CChara* other = Placed(2, 2);
    CChara* registered = NewChara();
    ASSERT_TRUE(RegisterChara(1, registered));
    CChara* summoned = Placed(3, 3);
    CChara* summoner = LooseChara();
    ASSERT_NE(gone, nullptr);
    gone->party = &party;
    party.AddMember(other);
    party.AddMember(gone);
    g_currentChara = gone;
    g_targetOrigin = gone;
    CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(other));
    CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(gone));
    other->SetAITarget(gone);
    registered->SetAITarget(gone);
    AddItemUseRecord(gone, nullptr);
    AddMagicUseRecord(other, nullptr);
    AddMagicUseRecord(gone, nullptr);
    gone->summoned = summoned;
    summoned->summoner = gone;
    gone->summoner = summoner;
    summoner->summoned = gone;
    CCharaWatch watch(gone);
    const uint32_t handle = gone->handle;

    RemoveMapChara(gone);

    EXPECT_EQ(Resolve(handle), nullptr);
    EXPECT_EQ(watch.chara, nullptr);
    EXPECT_EQ(g_currentChara, nullptr);
    EXPECT_EQ(g_targetOrigin, nullptr);
    ASSERT_EQ(CRecord::Count(g_targetCharas), 1);
    EXPECT_EQ(g_targetCharas->Chara(), other);
    EXPECT_EQ(other->AITarget(), nullptr);
    EXPECT_EQ(registered->AITarget(), nullptr);
    ASSERT_EQ(CRecord::Count(g_useRecords), 1);
    EXPECT_EQ(g_useRecords->user, other);
    EXPECT_EQ(summoned->summoner, nullptr);
    EXPECT_EQ(summoner->summoned, nullptr);
    ASSERT_EQ(party.MemberCount(), 1);
    EXPECT_EQ(party.members->Chara(), other);
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->charas, nullptr);
    // The lists walk without meeting it.
    UpdateMapCharas();
    RunAllAnimQueues();
    EXPECT_EQ(CRecord::Count(g_mapCharas), 2);
    other->party = nullptr;
}

// Deleted while stepping between two cells, or from the registry while on the map: both cells
// and both lists let it go.
TEST_F(CharaTest, ADeletedCharacterLeavesBothCellsAndBothLists) {
    CChara* c = Placed(1, 1);
    ASSERT_TRUE(RegisterChara(2, c));
    ASSERT_TRUE(g_currentMap->PlaceChara(1, 2, -1, c, 0));  // linked into two cells
    ASSERT_NE(c->leftCell, nullptr);
    CChara* neighbour = Placed(1, 3);
    neighbour->SetAITarget(c);
    ClearGameState();
    EXPECT_EQ(g_registeredCharas, nullptr);
    EXPECT_EQ(CRecord::Count(g_mapCharas), 1);
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->charas, nullptr);
    EXPECT_EQ(g_currentMap->GetCell(1, 2)->charas, nullptr);
    EXPECT_EQ(neighbour->AITarget(), nullptr);
}

}  // namespace
