// Groups and parties: their rules, their registries and the save sections they are stored in,
// byte for byte, and those sections cut or damaged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "tests/scenario/ByteBuilder.h"
#include "tests/world/RulesFixture.h"
#include "tests/world/WindowTestSupport.h"
#include "tools/pack/TempFolder.h"
#include "world/model/GameState.h"

namespace {

using kestu::test::ByteBuilder;
using worldtest::Chained;
using worldtest::NamedRecord;
using worldtest::RelationEntry;
using worldtest::RulesTest;

// What `write` puts into a data file.
std::vector<uint8_t> Written(const std::function<bool(CDataFile&)>& write) {
    kestu::pack::TempFolder temp;
    GetPathResolver().SetProjectFolder(temp.Path().string() + "/");
    CDataFile out;
    EXPECT_TRUE(out.Open("section.dat", true));
    EXPECT_TRUE(write(out));
    EXPECT_TRUE(out.Close());
    CDataFile in;
    EXPECT_TRUE(in.Open("section.dat", false));
    std::vector<uint8_t> bytes(in.GetSize());
    EXPECT_TRUE(in.Read(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}

// The read of `bytes` by `read`; the file must be used up when it succeeds.
bool ReadAll(const std::vector<uint8_t>& bytes, bool (*read)(CDataFile&)) {
    CDataFile in;
    in.OpenMemory(bytes);
    const bool ok = read(in);
    if (ok) {
        EXPECT_EQ(in.Remaining(), 0u);
    }
    return ok;
}

std::vector<int32_t> Keys(const CObjectRefNode* head) {
    std::vector<int32_t> keys;
    for (const CRecord* p = head; p != nullptr; p = p->next)
        keys.push_back(static_cast<const CObjectRefNode*>(p)->key);
    return keys;
}

// A group's entries as (other record id, value) pairs.
std::vector<std::pair<int32_t, int32_t>> Entries(const CGroup* group) {
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (const CRecord* p = group->relations; p != nullptr; p = p->next) {
        const auto* e = static_cast<const CGroupRelationNode*>(p);
        entries.emplace_back(e->ref.record != nullptr ? e->ref.record->id : -1, e->relation.value);
    }
    return entries;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// ---- Groups -----------------------------------------------------------------------------------

TEST_F(RulesTest, AGroupIsMadeFromItsRecordInListOrderWithoutIdZero) {
    // A record of id 0 heads the list; it makes no group.
    auto* zero = NamedRecord<CGroupData>(0, "zero");
    zero->next = harness_.Scenario().groupList;
    harness_.Scenario().groupList = zero;
    InitGroups();
    EXPECT_EQ(Keys(g_groups), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(FindGroup(0), nullptr);
    EXPECT_EQ(FindGroup(1)->record, groupA_);
    EXPECT_EQ(FindGroup(3)->record, groupC_);
    // A's record: B hostile, B again (ignored), itself, and a group no record has (skipped).
    EXPECT_EQ(Entries(FindGroup(1)), (Pairs{{2, 2}, {1, 2}}));
    EXPECT_EQ(Entries(FindGroup(2)), (Pairs{{1, 0}}));
    EXPECT_EQ(FindGroup(3)->relations, nullptr);
    EXPECT_EQ(GetGroupKey(FindGroup(2)), 2);
    EXPECT_EQ(GetGroupKey(nullptr), 0);
    CGroup stranger(groupB_);
    EXPECT_EQ(GetGroupKey(&stranger), 0);
    // Relations, one-sided; a group to itself always 0.
    CGroup* a = FindGroup(1);
    CGroup* b = FindGroup(2);
    CGroup* c = FindGroup(3);
    EXPECT_EQ(a->RelationTo(a), 0);
    EXPECT_EQ(a->RelationTo(b), 2);
    EXPECT_EQ(b->RelationTo(a), 0);
    EXPECT_EQ(a->RelationTo(c), 1);
    EXPECT_EQ(c->RelationTo(a), 1);
    EXPECT_EQ(c->RelationTo(nullptr), 1);
    // The record's own list is untouched by play.
    EXPECT_EQ(CRecord::Count(groupA_->relations), 4);
    ClearGroups();
    EXPECT_EQ(g_groups, nullptr);
}

TEST_F(RulesTest, SetGroupRelation) {
    InitGroups();
    // A group whose record is gone (as a save of another scenario gives) under key 7.
    auto* orphan = new CGroup;
    ASSERT_TRUE(AddGroup(7, orphan));
    struct Case {
        const char* label;
        int32_t a, b, value, both;
        int32_t want;
    };
    const Case refused[] = {
        {"key a 0", 0, 2, 1, 0, 0},
        {"key b 0", 1, 0, 1, 0, 0},
        {"key a negative", -1, 2, 1, 0, 0},
        {"a missing group", 1, 9, 1, 0, 0},
        {"a missing first group", 9, 1, 1, 1, 0},
        {"value -1", 1, 3, -1, 0, 0},
        {"value 3", 1, 3, 3, 1, 0},
        {"towards a group without record", 1, 7, 2, 0, 0},
        {"both ways with a group without record", 7, 1, 2, 1, 0},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(SetGroupRelation(k.a, k.b, k.value, k.both), k.want);
        EXPECT_EQ(Entries(FindGroup(1)), (Pairs{{2, 2}, {1, 2}}));
        EXPECT_EQ(FindGroup(3)->relations, nullptr);
        EXPECT_EQ(orphan->relations, nullptr);
    }
    // A pair without entry gains one, one-sided; the next call changes its value.
    EXPECT_EQ(SetGroupRelation(1, 3, 2, 0), 1);
    EXPECT_EQ(Entries(FindGroup(1)), (Pairs{{2, 2}, {1, 2}, {3, 2}}));
    EXPECT_EQ(FindGroup(3)->relations, nullptr);
    EXPECT_EQ(SetGroupRelation(1, 3, 0, 0), 1);
    EXPECT_EQ(Entries(FindGroup(1)), (Pairs{{2, 2}, {1, 2}, {3, 0}}));
    // Both ways.
    EXPECT_EQ(SetGroupRelation(2, 3, 1, 5), 1);
    EXPECT_EQ(Entries(FindGroup(2)), (Pairs{{1, 0}, {3, 1}}));
    EXPECT_EQ(Entries(FindGroup(3)), (Pairs{{2, 1}}));
    // A group without record may regard others; itself whatever it lists.
    EXPECT_EQ(SetGroupRelation(7, 1, 2, 0), 1);
    EXPECT_EQ(orphan->RelationTo(FindGroup(1)), 2);
    EXPECT_EQ(SetGroupRelation(1, 1, 2, 1), 1);
    EXPECT_EQ(FindGroup(1)->RelationTo(FindGroup(1)), 0);
}

// The section InitGroups gives for the fixture's records.
std::vector<uint8_t> FixtureGroupSection() {
    return ByteBuilder()
        .U32(1)  // head flag
        .U32(1)  // group A: next flag
        .I32(1)  // key
        .U32(1)  // record id
        .U32(1)  // relation flag
        .U32(1)
        .U32(2)
        .I32(2)  // B hostile
        .U32(0)
        .U32(1)
        .I32(2)  // itself hostile
        .U32(1)
        .I32(2)
        .U32(2)  // group B
        .U32(1)  //
        .U32(0)
        .U32(1)
        .I32(0)  // A friendly
        .U32(0)
        .I32(3)
        .U32(3)  // group C, the last
        .U32(0)  // no relations
        .Bytes();
}

TEST_F(RulesTest, TheGroupSectionByteForByte) {
    InitGroups();
    const std::vector<uint8_t> want = FixtureGroupSection();
    EXPECT_EQ(Written(SaveGroups), want);
    // Read back into a registry that held other groups: replaced, the same bytes again.
    SetGroupRelation(1, 2, 1, 1);
    ASSERT_TRUE(ReadAll(want, LoadGroups));
    EXPECT_EQ(Keys(g_groups), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(FindGroup(2)->record, groupB_);
    EXPECT_EQ(Entries(FindGroup(1)), (Pairs{{2, 2}, {1, 2}}));
    EXPECT_EQ(Written(SaveGroups), want);
    // No groups: a zero flag, which reads back as no groups.
    ClearGroups();
    EXPECT_EQ(Written(SaveGroups), ByteBuilder().U32(0).Bytes());
    InitGroups();
    ASSERT_TRUE(ReadAll(ByteBuilder().U32(0).Bytes(), LoadGroups));
    EXPECT_EQ(g_groups, nullptr);
}

TEST_F(RulesTest, ALoadedRelationWhoseGroupIsGoneIsDropped) {
    // Groups 42 and 43 have no record any more; A's entries for 42 and for id 0 go, so the two
    // record-less groups do not take A's hostility towards each other.
    const std::vector<uint8_t> section = ByteBuilder()
                                             .U32(0xFFFFFFF9)  // any non-zero flag
                                             .U32(1)
                                             .I32(-7)
                                             .U32(1)
                                             .U32(0xFFFFFFF9)
                                             .U32(1)
                                             .U32(42)
                                             .I32(2)
                                             .U32(1)
                                             .U32(0)
                                             .I32(2)
                                             .U32(0)
                                             .U32(2)
                                             .I32(2)
                                             .U32(1)
                                             .I32(42)
                                             .U32(42)
                                             .U32(1)
                                             .U32(0)
                                             .U32(43)
                                             .I32(2)
                                             .U32(0)
                                             .I32(43)
                                             .U32(43)
                                             .U32(0)
                                             .Bytes();
    ASSERT_TRUE(ReadAll(section, LoadGroups));
    EXPECT_EQ(Keys(g_groups), (std::vector<int32_t>{-7, 42, 43}));
    CGroup* a = FindGroup(-7);
    CGroup* x = FindGroup(42);
    CGroup* y = FindGroup(43);
    EXPECT_EQ(a->record, groupA_);
    EXPECT_EQ(x->record, nullptr);
    EXPECT_EQ(Entries(a), (Pairs{{2, 2}}));
    EXPECT_EQ(x->relations, nullptr);
    EXPECT_EQ(x->RelationTo(y), 1);
    EXPECT_EQ(a->RelationTo(y), 1);
    // Saved again, the group without record writes id 0.
    const std::vector<uint8_t> again = Written(SaveGroups);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + 32, again.begin() + 44),
              ByteBuilder().U32(1).I32(42).U32(0).Bytes());
}

TEST_F(RulesTest, AGroupSectionCutAnywhereChangesNothing) {
    const std::vector<uint8_t> full = FixtureGroupSection();
    InitGroups();
    SetGroupRelation(3, 1, 2, 0);
    const std::vector<uint8_t> before = Written(SaveGroups);
    CGroupList* head = g_groups;
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        EXPECT_FALSE(ReadAll(cut, LoadGroups));
        EXPECT_EQ(g_groups, head);
    }
    EXPECT_EQ(Written(SaveGroups), before);
    // A flag that promises a node with nothing behind it, or a relation list without entries.
    EXPECT_FALSE(ReadAll(ByteBuilder().U32(1).Bytes(), LoadGroups));
    EXPECT_FALSE(ReadAll(ByteBuilder().U32(1).U32(0).I32(1).U32(1).U32(1).Bytes(), LoadGroups));
    EXPECT_EQ(g_groups, head);
}

TEST_F(RulesTest, LongChainsAreMadeReadSavedAndDeletedInLoops) {
    constexpr int kLong = 100000;
    // A record listing B that often gives one entry.
    CRecord* last = groupC_->relations = RelationEntry(groupB_, CGroupRelationNode::kHostile);
    for (int i = 1; i < kLong; ++i) last = last->next = RelationEntry(groupB_, 0);
    InitGroups();
    EXPECT_EQ(Entries(FindGroup(3)), (Pairs{{2, 2}}));
    // A saved group with that many entries reads, saves and goes.
    ByteBuilder section;
    section.U32(1).U32(0).I32(1).U32(1).U32(1);
    for (int i = 0; i < kLong; ++i) section.U32(i + 1 < kLong ? 1 : 0).U32(2).I32(i % 3);
    ASSERT_TRUE(ReadAll(section.Bytes(), LoadGroups));
    EXPECT_EQ(CRecord::Count(FindGroup(1)->relations), kLong);
    EXPECT_EQ(Written(SaveGroups), section.Bytes());
    ClearGroups();
    // A party of that many stored members of one character, and of none, keeps one node.
    CChara* ann = NewChara();
    ASSERT_TRUE(RegisterChara(5, ann));
    ann->partyId = 1;
    ByteBuilder parties;
    parties.U32(1).U32(0).I32(1).Str("P").U32(1);
    for (int i = 0; i < kLong; ++i)
        parties.U32(i + 1 < kLong ? 1 : 0).I32(i).U32(i % 2 != 0 ? 5 : 0);
    ASSERT_TRUE(ReadAll(parties.Bytes(), LoadParties));
    EXPECT_EQ(Keys(FindParty(1)->members), (std::vector<int32_t>{1}));
}

// ---- Parties ----------------------------------------------------------------------------------

class Parties : public RulesTest {
protected:
    // A registered character of that id named `name`.
    CChara* Registered(int32_t id, const char* name) {
        CChara* c = NewChara();
        c->SetName(name, nullptr);
        EXPECT_TRUE(RegisterChara(id, c));
        return c;
    }
    // A new party entered under key.
    CParty* Party(int32_t key, const char* name) {
        auto* party = new CParty(name);
        EXPECT_TRUE(AddParty(key, party));
        return party;
    }
    static std::vector<CChara*> Members(const CParty* party) {
        std::vector<CChara*> list;
        for (CCharaList* n = party->members; n != nullptr; n = n->Next())
            list.push_back(n->Chara());
        return list;
    }
};

TEST_F(Parties, TheLowestFreeKeyAndTheRegistry) {
    CParty* party = Party(1, "party");
    CChara* m[4];
    for (CChara*& c : m) c = LooseChara();
    for (int i = 0; i < 3; ++i) m[i]->SetParty(party, true);
    EXPECT_EQ(Keys(party->members), (std::vector<int32_t>{0, 1, 2}));
    m[1]->SetParty(nullptr, true);
    m[3]->SetParty(party, true);
    EXPECT_EQ(Keys(party->members), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Members(party), (std::vector<CChara*>{m[0], m[3], m[2]}));
    // The registry: keys by insertion, a taken key moves up.
    CParty* second = Party(1, "second");
    EXPECT_EQ(Keys(g_parties), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(FindParty(2), second);
    EXPECT_EQ(FindParty(3), nullptr);
    EXPECT_EQ(GetPartyKey(second), 2);
    EXPECT_EQ(GetPartyKey(nullptr), 0);
    CParty outside("outside");
    EXPECT_EQ(GetPartyKey(&outside), 0);
    // Clearing the parties leaves no member pointing at one.
    ClearParties();
    EXPECT_EQ(g_parties, nullptr);
    for (CChara* c : m) EXPECT_EQ(c->party, nullptr);
}

TEST_F(Parties, TheResetClearsCharactersThenPartiesThenGroups) {
    InitGroups();
    CParty* party = Party(1, "party");
    for (int32_t id : {1, 2}) {
        CChara* c = Registered(id, "member");
        c->SetParty(party, true);
        c->SetGroup(FindGroup(id));
    }
    CChara* walker = Placed(2, 2);  // on the map, in the party, not registered
    ASSERT_NE(walker, nullptr);
    walker->SetParty(party, true);
    ClearGameState();
    EXPECT_EQ(g_registeredCharas, nullptr);
    EXPECT_EQ(g_parties, nullptr);
    EXPECT_EQ(g_groups, nullptr);
    EXPECT_EQ(walker->party, nullptr);
}

// The party section of the save test: party 1 "P" with Ann (id 5) at key 0, a character that is
// not registered at key 1, Bob (id 9) at key 2; party 4 "Q" without members.
std::vector<uint8_t> PartySection() {
    return ByteBuilder()
        .U32(1)
        .U32(1)
        .I32(1)
        .Str("P")
        .U32(1)
        .U32(1)
        .I32(0)
        .U32(5)
        .U32(1)
        .I32(1)
        .U32(0)
        .U32(0)
        .I32(2)
        .U32(9)
        .U32(0)
        .I32(4)
        .Str("Q")
        .U32(0)
        .Bytes();
}

TEST_F(Parties, TheSectionKeepsEachMemberAtItsKeyAndReLinksTheRegistered) {
    CChara* ann = Registered(5, "Ann");
    CChara* bob = Registered(9, "Bob");
    CChara* cid = Registered(12, "Cid");
    CChara* stray = LooseChara();
    CParty* p = Party(1, "P");
    Party(4, "Q");
    for (CChara* c : {ann, stray, bob}) c->SetParty(p, true);
    const std::vector<uint8_t> want = PartySection();
    EXPECT_EQ(Written(SaveParties), want);

    // The ids wait in the characters until the parties are read: Cid is to join Q, and a
    // character naming a party that is not there joins none.
    ann->partyId = 1;
    bob->partyId = 1;
    cid->partyId = 4;
    stray->partyId = 4;  // not registered: left alone
    ClearParties();
    CChara* lost = Registered(13, "Lost");
    lost->partyId = 77;
    ASSERT_TRUE(ReadAll(want, LoadParties));
    EXPECT_EQ(Keys(g_parties), (std::vector<int32_t>{1, 4}));
    CParty* readP = FindParty(1);
    CParty* readQ = FindParty(4);
    EXPECT_STREQ(readP->name.text, "P");
    EXPECT_STREQ(readQ->name.text, "Q");
    // The member without registry id is dropped; the others keep their keys.
    EXPECT_EQ(Keys(readP->members), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Members(readP), (std::vector<CChara*>{ann, bob}));
    EXPECT_EQ(ann->party, readP);
    EXPECT_EQ(bob->party, readP);
    EXPECT_EQ(cid->party, readQ);  // the pointer only: Q lists no member
    EXPECT_EQ(readQ->members, nullptr);
    EXPECT_EQ(lost->party, nullptr);
    EXPECT_EQ(stray->party, nullptr);
    // Saved again: the same, less the stray member.
    const std::vector<uint8_t> again = ByteBuilder()
                                           .U32(1)
                                           .U32(1)
                                           .I32(1)
                                           .Str("P")
                                           .U32(1)
                                           .U32(1)
                                           .I32(0)
                                           .U32(5)
                                           .U32(0)
                                           .I32(2)
                                           .U32(9)
                                           .U32(0)
                                           .I32(4)
                                           .Str("Q")
                                           .U32(0)
                                           .Bytes();
    EXPECT_EQ(Written(SaveParties), again);
    // Clearing frees also the character that Q never listed.
    ClearParties();
    EXPECT_EQ(cid->party, nullptr);
    EXPECT_EQ(ann->party, nullptr);
}

TEST_F(Parties, MembersThatWouldOutliveTheirNodesAreDropped) {
    CChara* ann = Registered(5, "Ann");
    CChara* bob = Registered(9, "Bob");
    CChara* cid = Registered(12, "Cid");
    ann->partyId = 1;
    bob->partyId = 0;  // listed by party 1, but its own record names none
    cid->partyId = 2;  // listed by both parties, its record names party 2
    const std::vector<uint8_t> section = ByteBuilder()
                                             .U32(1)
                                             .U32(1)
                                             .I32(1)
                                             .Str("one")
                                             .U32(0xFFFFFFF9)
                                             .U32(1)
                                             .I32(-7)
                                             .U32(5)
                                             .U32(1)
                                             .I32(0)
                                             .U32(5)  // Ann again
                                             .U32(1)
                                             .I32(1)
                                             .U32(9)
                                             .U32(1)
                                             .I32(2)
                                             .U32(33)  // no such id
                                             .U32(0)
                                             .I32(3)
                                             .U32(12)
                                             .U32(0)
                                             .I32(2)
                                             .Str("two")
                                             .U32(1)
                                             .U32(0)
                                             .I32(0)
                                             .U32(12)
                                             .Bytes();
    ASSERT_TRUE(ReadAll(section, LoadParties));
    EXPECT_EQ(Members(FindParty(1)), (std::vector<CChara*>{ann}));
    EXPECT_EQ(Keys(FindParty(1)->members), (std::vector<int32_t>{-7}));
    EXPECT_EQ(Members(FindParty(2)), (std::vector<CChara*>{cid}));
    EXPECT_EQ(bob->party, nullptr);
    // Each deletion leaves no node behind (ASan), nor does the reset order.
    ClearRegisteredCharas();
    EXPECT_EQ(FindParty(1)->members, nullptr);
    EXPECT_EQ(FindParty(2)->members, nullptr);
}

TEST_F(Parties, APartySectionCutAnywhereChangesNothing) {
    CChara* ann = Registered(5, "Ann");
    Registered(9, "Bob");
    CParty* kept = Party(3, "kept");
    ann->SetParty(kept, true);
    ann->partyId = 1;
    const std::vector<uint8_t> full = PartySection();
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        EXPECT_FALSE(ReadAll(cut, LoadParties));
        EXPECT_EQ(Keys(g_parties), (std::vector<int32_t>{3}));
        EXPECT_EQ(ann->party, kept);
        EXPECT_EQ(Members(kept), (std::vector<CChara*>{ann}));
    }
    // A member flag with no member behind it.
    EXPECT_FALSE(ReadAll(ByteBuilder().U32(1).U32(0).I32(1).Str("P").U32(1).Bytes(), LoadParties));
    EXPECT_EQ(ann->party, kept);
}

// ---- The member choice ------------------------------------------------------------------------

class MemberChoice : public worldtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        scenario_.systemColors[2] = kHighlight;
        scenario_.terms[8].Assign("back");
        window_.Init(2, 2, 10, 6, 0);
        for (const char* name : {"Ann", "Ben", "Cid"}) {
            charas_.push_back(new CChara);
            charas_.back()->SetName("x", name);
            charas_.back()->SetParty(&party_, true);
        }
    }
    void TearDown() override {
        for (CChara* c : charas_) delete c;
        WindowTest::TearDown();
    }
    std::vector<std::string> Pushed() const {
        std::vector<std::string> lines;
        for (const std::string& line : WindowLines())
            if (line.rfind("window ", 0) != 0) lines.push_back(line);
        return lines;
    }

    static constexpr uint32_t kHighlight = 0xFFC000;
    CMessageWindow window_;
    CParty party_{"party"};
    std::vector<CChara*> charas_;
};

TEST_F(MemberChoice, HighlightsAndPreselectsTheCharacterWithCancelAfterTheMembers) {
    struct Case {
        const char* label;
        int given;  // the highlighted character; -1 one outside the party
        std::vector<int> keys;
        int wantRow;  // -1: cancelled
    };
    const Case cases[] = {
        {"decide at once takes the given member", 1, {0x5A}, 1},
        {"down from it", 1, {kestu::vk::kDown, 0x5A}, 2},
        {"cancel", 2, {0x58}, -1},
        {"the cancel row chosen", 2, {kestu::vk::kDown, 0x5A}, -1},
        {"outside the party the first row", -1, {0x5A}, 0},
    };
    CChara outsider;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        trace_.clear();
        window_.Clear();
        const CChara* given = k.given >= 0 ? charas_[size_t(k.given)] : &outsider;
        // The first key once every row is revealed, the next ones a few frames apart.
        int pump = host_.PumpCount() + 8;
        for (int key : k.keys) {
            TapAt(pump, key);
            pump += 4;
        }
        int row = 99;
        CChara* chosen = party_.SelectMember(&window_, given, &row);
        EXPECT_EQ(row, k.wantRow);
        EXPECT_EQ(chosen, k.wantRow >= 0 ? charas_[size_t(k.wantRow)] : nullptr);
        std::vector<std::string> want;
        for (int i = 0; i < 3; ++i) {
            const bool marked = charas_[size_t(i)] == given;
            want.push_back(std::string(marked ? "option #FFC000 \"" : "option #FFFFFF \"") +
                           charas_[size_t(i)]->messageName.text + "\"");
        }
        want.push_back("option #FFFFFF \"back\"");
        EXPECT_EQ(Pushed(), want);
        EXPECT_EQ(WindowLines().back(), "window select \"Ann\" 4");
    }
}

}  // namespace
