// The character's rules: relations and the player's side, names and parties, the learning of
// skills and magic, and the disorders with the order of their rolls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/RulesFixture.h"
#include "world/model/CharaNodes.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/rules/CharaRules.h"

namespace {

using worldtest::Chained;
using worldtest::DrawsOf;
using worldtest::FirstRoll;
using worldtest::NamedRecord;
using worldtest::RefEntry;
using worldtest::RulesTest;
using worldtest::SeedRolling;

// ---- Relations --------------------------------------------------------------------------------

TEST_F(RulesTest, Relations) {
    // The expected relations rest on the entries InitGroups sets up: A holds B as hostile, B holds
    // A as friendly, and C has no entries. A relation is therefore directed, and each pair has to
    // be asked from both sides.
    InitGroups();
    CGroup* a = FindGroup(1);
    CGroup* b = FindGroup(2);
    CGroup* c = FindGroup(3);
    CParty party("party");
    CChara* a1 = LooseChara();  // A, in the party
    CChara* a2 = LooseChara();  // A
    CChara* b1 = LooseChara();  // B, in the party
    CChara* c1 = LooseChara();  // C
    CChara* n1 = LooseChara();  // no group
    CChara* s1 = LooseChara();  // C, summoned by b1
    CChara* s2 = LooseChara();  // no group, summoned by s1
    a1->SetGroup(a);
    a2->SetGroup(a);
    b1->SetGroup(b);
    c1->SetGroup(c);
    s1->SetGroup(c);
    a1->SetParty(&party, true);
    b1->SetParty(&party, true);
    // The summoning links are set by hand at both ends. s1 keeps its own group C on purpose: C has
    // no entries, so an answer taken from s1's own group would be neutral, and only following the
    // summoner to b1 yields the friendly and hostile results below.
    s1->summoner = b1;
    b1->summoned = s1;
    s2->summoner = s1;
    s1->summoned = s2;
    struct Case {
        const char* label;
        CChara* from;
        CChara* to;
        // 0 is friendly, 1 neutral and 2 hostile.
        int32_t want;
    };
    // The order of the checks shows in the values. A shared party comes before the groups, so a1
    // to b1 is 0 although A lists B as hostile. For s2 the chain runs s2, s1, b1: stopping at s1
    // would find group C and no party and give 1, while going on to b1 finds the party of a1 and
    // gives 0.
    const Case cases[] = {
        {"members are friends though their groups are hostile", a1, b1, 0},
        {"the other way round", b1, a1, 0},
        {"A lists B hostile (its second entry for B is ignored)", a2, b1, 2},
        {"while B lists A friendly", b1, a2, 0},
        {"a creature takes its summoner's party", s1, a1, 0},
        {"and is the party's friend", a1, s1, 0},
        {"a creature takes its summoner's group", s1, a2, 0},
        {"and its group's enemies", a2, s1, 2},
        {"the root summoner decides through a chain", s2, a1, 0},
        {"no group is neutral", a1, n1, 1},
        {"to a character without group", n1, a1, 1},
        {"a group to itself, whatever its entries", a1, a2, 0},
        {"a character to itself", a2, a2, 0},
        {"no entry is neutral", a2, c1, 1},
        {"a group without entries", c1, a2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(k.from->Relation(k.to), k.want);
    }
    EXPECT_EQ(a1->Relation(nullptr), RELATION_NEUTRAL);
    // The party is local to this test, so both members leave it while it still exists.
    a1->SetParty(nullptr, true);
    b1->SetParty(nullptr, true);
}

TEST_F(RulesTest, ThePlayerSideIsTheOperatedCharacterAndItsParty) {
    CParty party("party");
    CChara* leader = LooseChara();
    CChara* member = LooseChara();
    CChara* outsider = LooseChara();
    CChara* loner = LooseChara();
    leader->SetParty(&party, true);
    member->SetParty(&party, true);
    EXPECT_FALSE(leader->IsPlayerSide());  // nobody is operated
    // The side is worked out from g_currentChara at the time of the call. Nothing is stored in the
    // characters, so changing this pointer alone changes the answers.
    g_currentChara = leader;
    EXPECT_TRUE(leader->IsPlayerSide());
    EXPECT_TRUE(member->IsPlayerSide());
    EXPECT_FALSE(outsider->IsPlayerSide());
    g_currentChara = loner;  // operated without a party: alone on its side
    EXPECT_TRUE(loner->IsPlayerSide());
    // Neither the loner nor the outsider has a party. Two null party pointers must not count as a
    // common party, or every character without one would join the player's side.
    EXPECT_FALSE(outsider->IsPlayerSide());
    EXPECT_FALSE(leader->IsPlayerSide());
    leader->SetParty(nullptr, true);
    member->SetParty(nullptr, true);
}

// ---- Names and parties ------------------------------------------------------------------------

TEST_F(RulesTest, AnEmptyOrMissingMessageNameIsTheName) {
    CChara* c = LooseChara();
    // An empty string and a null pointer take the same path: the message name becomes a copy of
    // the plain name. Using both forms keeps either one from being dropped unnoticed.
    c->SetName("Alma", "");
    EXPECT_STREQ(c->name.text, "Alma");
    EXPECT_STREQ(c->messageName.text, "Alma");
    c->SetName("Bert", nullptr);
    EXPECT_STREQ(c->messageName.text, "Bert");
    c->SetName("Carl", "the smith");
    EXPECT_STREQ(c->name.text, "Carl");
    EXPECT_STREQ(c->messageName.text, "the smith");
    // GetName picks by its argument: 0 gives the plain name, 1 the message name.
    EXPECT_STREQ(c->GetName(0).text, "Carl");
    EXPECT_STREQ(c->GetName(1).text, "the smith");
    ASSERT_NE(c->inventory, nullptr);
    EXPECT_STREQ(c->inventory->name.text, "the smith");  // its load line names it so
    CChara bare;                                         // without definition, without inventory
    // With no inventory to rename, SetName must skip that step and still fill in both names.
    bare.SetName("Dora", nullptr);
    EXPECT_STREQ(bare.messageName.text, "Dora");
}

TEST_F(RulesTest, SetPartyMovesTheMemberNodeOrOnlyThePointer) {
    CParty first("first");
    CParty second("second");
    CChara* a = LooseChara();
    CChara* b = LooseChara();
    a->SetParty(&first, true);
    b->SetParty(&first, true);
    // The same party twice: still one node, at its place.
    b->SetParty(&first, true);
    ASSERT_EQ(first.MemberCount(), 2);
    EXPECT_EQ(first.members->Chara(), a);
    EXPECT_EQ(first.members->Next()->Chara(), b);
    // With updating on, one call does both halves of the move: the node leaves the first party and
    // a node appears in the second, so the counts go from 2 and 0 to 1 and 1.
    a->SetParty(&second, true);
    EXPECT_EQ(a->party, &second);
    EXPECT_EQ(first.MemberCount(), 1);
    EXPECT_EQ(second.MemberCount(), 1);
    // Without updating only the pointer moves: the re-link of a loaded save.
    b->SetParty(&second, false);
    EXPECT_EQ(b->party, &second);
    EXPECT_EQ(first.MemberCount(), 1);
    EXPECT_EQ(second.MemberCount(), 1);
    // The pointer goes back to the first party before the character leaves, because that is where
    // its node still stands. Pointer and node then agree again, and leaving with updating on takes
    // the count of the first party from 1 to 0.
    b->SetParty(&first, false);
    b->SetParty(nullptr, true);
    EXPECT_EQ(b->party, nullptr);
    EXPECT_EQ(first.MemberCount(), 0);
    a->SetParty(nullptr, true);
    EXPECT_EQ(second.MemberCount(), 0);
}

TEST_F(RulesTest, AMemberDeletedOrLeavingLastLeavesNothingBehind) {
    CParty party("party");
    CChara* leader = NewChara();
    CChara* member = NewChara();
    leader->SetParty(&party, true);
    member->SetParty(&party, true);
    // Deleting a character has to take its node out of the party. A node left behind would point
    // at freed memory, and the next walk over the members would read it.
    delete member;  // ASan: no node refers to it
    ASSERT_EQ(party.MemberCount(), 1);
    EXPECT_EQ(party.members->Chara(), leader);
    // The last member leaves; switching control then keeps the operated character.
    g_currentChara = leader;
    leader->SetParty(nullptr, true);
    EXPECT_EQ(party.members, nullptr);
    // The leader has no party at this point, so SwitchControl has no member list to step through
    // and must leave g_currentChara as it is.
    leader->SwitchControl(1);
    EXPECT_EQ(g_currentChara, leader);
    // Pointing at the empty party without being listed: each member is tried once, none is
    // there, and the living character keeps control.
    leader->SetParty(&party, false);
    leader->SwitchControl(-1);
    EXPECT_EQ(g_currentChara, leader);
    // No node of the leader is in the list, so clearing the pointer without updating is enough.
    leader->SetParty(nullptr, false);
    // Deleting the operated character must also clear g_currentChara, which would otherwise keep
    // pointing at freed memory.
    delete leader;
    EXPECT_EQ(g_currentChara, nullptr);
}

// ---- Learning ---------------------------------------------------------------------------------

class Learning : public RulesTest {
protected:
    void SetUp() override {
        // The base setup runs first, since the records made here are hung into the scenario of its
        // harness.
        RulesTest::SetUp();
        slash_ = NamedRecord<CSkillData>(1, "slash");
        slash_->highestLevel.value = 5;
        parry_ = NamedRecord<CSkillData>(2, "parry");
        parry_->highestLevel.value = 3;
        // Parry needs character level 3 and slash at level 2. The two conditions can fail
        // separately or together, which the requirement cases rely on.
        parry_->requiredLevel.value = 3;
        parry_->prerequisites = RefEntry<CSkillRefNode>(slash_);
        parry_->prerequisites->requiredSkillLevel.value = 2;
        harness_.Scenario().skillList = Chained<CSkillData>({slash_, parry_});
    }
    // The learned level of the skill, 0 when not learned.
    static int32_t LevelOf(const CChara* c, const CSkillData* skill) {
        for (const CLearnedSkillNode* n = c->skills; n != nullptr; n = n->Next())
            if (n->Skill() == skill) return n->level;
        return 0;
    }
    static std::vector<std::string> SkillNames(const CChara* c) {
        std::vector<std::string> names;
        for (const CLearnedSkillNode* n = c->skills; n != nullptr; n = n->Next())
            names.push_back(n->Skill()->name.text);
        return names;
    }
    static std::vector<std::string> MagicNames(const CChara* c) {
        std::vector<std::string> names;
        for (const CMagicEntry* e = c->magic; e != nullptr; e = e->Next())
            names.push_back(e->Magic()->name.text);
        return names;
    }

    CSkillData* slash_ = nullptr;
    CSkillData* parry_ = nullptr;
};

TEST_F(Learning, GainSkill) {
    struct Case {
        const char* label;
        int32_t before;  // the learned level; 0: not learned
        int32_t asked;
        // Forcing lifts only the limit of one level at a time. The maximum level and the
        // requirements still hold.
        bool forced;
        // The result is 0 when the skill was learned or raised, 4 when there is nothing to gain
        // and 5 when an unforced call asks for more than one level up.
        int32_t want;
        int32_t after;
    };
    // The asked level is first brought into the range from 1 to the maximum, here 5, and only then
    // compared with the learned one. From 4, asking for 9 becomes 5, a single step, so it succeeds
    // unforced. From 5, asking for 9 also becomes 5, which is no gain and returns 4 even when
    // forced. Asking for -5 becomes 1.
    const Case cases[] = {
        {"a new skill above level 1, unforced", 0, 3, false, 5, 0},
        {"a new skill above level 1, forced", 0, 3, true, 0, 3},
        {"a new skill at level 1", 0, 1, false, 0, 1},
        {"a new skill below level 1 learns level 1", 0, -5, false, 0, 1},
        {"one level up, unforced", 1, 2, false, 0, 2},
        {"two levels up, unforced", 1, 3, false, 5, 1},
        {"two levels up, forced", 1, 3, true, 0, 3},
        {"above the max level sets the max", 4, 9, false, 0, 5},
        {"above the max level, forced", 2, 99, true, 0, 5},
        {"the level it has", 5, 5, true, 4, 5},
        {"a level below it", 3, 2, false, 4, 3},
        {"the max when it has the max", 5, 9, true, 4, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CChara* c = LooseChara();
        if (k.before > 0) {
            // The starting level is forced because it may be above 1, which an unforced call would
            // refuse with 5.
            ASSERT_EQ(c->GainSkill(slash_, k.before, true), 0);
            ASSERT_EQ(LevelOf(c, slash_), k.before);
        }
        EXPECT_EQ(c->GainSkill(slash_, k.asked, k.forced), k.want);
        EXPECT_EQ(LevelOf(c, slash_), k.after);
        // Raising a skill changes the level in the existing node. A second node for the same skill
        // would make the count 2.
        EXPECT_EQ(CRecord::Count(c->skills), k.after > 0 ? 1 : 0);
    }
}

TEST_F(Learning, RequirementsAndTheNameOrder) {
    struct Case {
        const char* label;
        int32_t level;
        int32_t slash;  // learned level of the prerequisite, 0: none
        // The result adds up its reasons: 1 for a character level that is too low, 2 for an unmet
        // prerequisite. Both together give 3, and 0 means that all is met.
        int32_t want;
    };
    const Case cases[] = {
        {"level too low and the prerequisite missing", 1, 0, 3},
        {"the prerequisite missing", 3, 0, 2},
        {"the prerequisite too low", 3, 1, 2},
        {"level too low", 2, 2, 1},
        {"met", 3, 2, 0},
        {"met above", 9, 5, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CChara* c = LooseChara();
        c->level = k.level;
        if (k.slash > 0) c->GainSkill(slash_, k.slash, true);
        // GainSkill passes on the code of CheckRequirements, so the same expected value serves for
        // both calls, and a refused skill must leave no node behind.
        EXPECT_EQ(c->CheckRequirements(parry_->requiredLevel.value, parry_->prerequisites), k.want);
        EXPECT_EQ(c->GainSkill(parry_, 1, true), k.want);  // forcing skips no requirement
        EXPECT_EQ(LevelOf(c, parry_), k.want == 0 ? 1 : 0);
        // Learned "slash", then "parry": "parry" stands first.
        if (k.want == 0) {
            EXPECT_EQ(SkillNames(c), (std::vector<std::string>{"parry", "slash"}));
        }
    }
    // A prerequisite whose skill is missing asks for nothing; no list asks for nothing.
    CChara* c = LooseChara();
    auto* missing = RefEntry<CSkillRefNode>(nullptr);
    EXPECT_EQ(c->CheckRequirements(1, missing), 0);
    // Without a list only the level counts. The new character is below level 2, so the result is 1
    // and not 3.
    EXPECT_EQ(c->CheckRequirements(2, nullptr), 1);
    // This entry was never attached to a record, so the test deletes it itself.
    delete missing;
    // A null skill gives 4, the same code as a skill that brings no gain.
    EXPECT_EQ(c->GainSkill(nullptr, 1, true), 4);
}

TEST_F(Learning, GainMagic) {
    auto* b = NamedRecord<CMagicData>(1, "B");
    auto* a = NamedRecord<CMagicData>(2, "A");
    auto* ab = NamedRecord<CMagicData>(3, "AB");
    auto* gated = NamedRecord<CMagicData>(4, "gated");
    gated->requiredLevel.value = 5;
    // The prerequisite sets no skill level of its own, and slash at level 1 is enough to meet it
    // further down.
    gated->prerequisites = RefEntry<CSkillRefNode>(slash_);
    harness_.Scenario().magicList = Chained<CMagicData>({b, a, ab, gated});

    CChara* c = LooseChara();
    // The three are learned in the order B, A, AB, so neither order of learning nor its reverse
    // gives the expected list. A name that is the beginning of another comes before it, hence A
    // before AB.
    for (CMagicData* m : {b, a, ab}) EXPECT_EQ(c->GainMagic(m), 0);
    EXPECT_EQ(MagicNames(c), (std::vector<std::string>{"A", "AB", "B"}));
    EXPECT_EQ(c->GainMagic(a), 4);
    EXPECT_EQ(CRecord::Count(c->magic), 3);
    EXPECT_EQ(c->GainMagic(nullptr), 4);
    // The requirements of the magic: 3, then 2 (level reached), 1 (skill learned), 0.
    EXPECT_EQ(c->GainMagic(gated), 3);
    c->level = 5;
    EXPECT_EQ(c->GainMagic(gated), 2);
    // The level goes back to 1 so that the skill is met and the level is not, which isolates the
    // code 1.
    c->level = 1;
    c->GainSkill(slash_, 1, false);
    EXPECT_EQ(c->GainMagic(gated), 1);
    c->level = 5;
    EXPECT_EQ(c->GainMagic(gated), 0);
    // The comparison is by bytes and not by alphabet: the small g is 0x67 and the capital B 0x42,
    // so "gated" comes last.
    EXPECT_EQ(MagicNames(c), (std::vector<std::string>{"A", "AB", "B", "gated"}));
    // Entries compare by name bytes as unsigned: a high byte sorts after ASCII.
    CMagicData high("\x82\xa0");
    CMagicEntry first(a);
    CMagicEntry second(&high);
    EXPECT_EQ(first.Compare(&second), -1);
    EXPECT_EQ(second.Compare(&first), 1);
    EXPECT_EQ(first.Compare(&first), 0);
}

// ---- Disorders --------------------------------------------------------------------------------

std::vector<const CDisorderData*> DisordersOf(const CChara* c) {
    std::vector<const CDisorderData*> list;
    for (const CDisorderNode* n = c->disorders; n != nullptr; n = n->Next())
        list.push_back(n->Disorder());
    return list;
}

TEST_F(RulesTest, AddingRollsOnceAndRenewingRollsNot) {
    CChara* c = LooseChara();
    const float attack = c->attack;
    bool added = false;
    // DrawsOf seeds the generator and counts the numbers drawn by the call. The number of draws
    // matters as much as the result, since one draw more or less shifts every later roll.
    EXPECT_EQ(DrawsOf(7, [&] { added = c->AddDisorder(poison_); }), 1);
    EXPECT_TRUE(added);
    EXPECT_EQ(c->attack, attack + 5);  // recalculated with the disorder's effect
    ASSERT_EQ(DisordersOf(c), (std::vector<const CDisorderData*>{poison_}));
    // The remaining time is cut to 7 so that the renewal can be seen. It goes back to the full 300
    // frames, 30 for each of the 10 seconds, and is not added to what was left.
    c->disorders->framesLeft = 7;
    EXPECT_EQ(DrawsOf(7, [&] { added = c->AddDisorder(poison_); }), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(c->disorders->framesLeft, 300);  // 10 s renewed
    EXPECT_EQ(CRecord::Count(c->disorders), 1);
    // Without any block the roll never keeps a disorder off; the order of adding stays.
    for (uint32_t seed : {SeedRolling(true, 1), SeedRolling(false, 99)}) {
        SeedRandom(seed);
        EXPECT_TRUE(c->AddDisorder(sleep_));
        // The disorder is removed so that the next pass adds it anew. A renewal would not roll at
        // all.
        c->RemoveDisorder(sleep_);
    }
    EXPECT_TRUE(c->AddDisorder(sleep_));
    EXPECT_EQ(DisordersOf(c), (std::vector<const CDisorderData*>{poison_, sleep_}));
    EXPECT_FALSE(c->AddDisorder(nullptr));
}

TEST_F(RulesTest, TheAttributeRuleRefusesBeforeTheRoll) {
    CChara* fiery = CharaWith({water_, fire_});
    CChara* wet = CharaWith({water_});
    CChara* plain = CharaWith({});
    struct Case {
        const char* label;
        CChara* chara;
        CDisorderData* disorder;
        bool want;
    };
    const Case cases[] = {
        {"only fire: a fire character takes it", fiery, holy_, true},
        {"only fire: others never", wet, holy_, false},
        {"only fire: no attribute at all", plain, holy_, false},
        {"fire immune: a fire character never", fiery, curse_, false},
        {"every listed attribute makes immune: water too", wet, curse_, false},
        {"fire immune: no attribute takes it", plain, curse_, true},
        {"the only-flag with an empty list takes nobody", fiery, void_, false},
        {"the only-flag with an empty list, no attributes", plain, void_, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        for (uint32_t seed : {SeedRolling(true, 1), SeedRolling(false, 99)}) {
            // The flag starts as the opposite of what is expected, so the check can only pass if
            // the call has set it.
            bool added = !k.want;
            // A refusal by attribute comes before the roll and draws nothing, while an accepted
            // disorder draws once.
            EXPECT_EQ(DrawsOf(seed, [&] { added = k.chara->AddDisorder(k.disorder); }),
                      k.want ? 1 : 0);
            EXPECT_EQ(added, k.want);
            // Without this the second seed would meet an active disorder and renew it with no
            // draw, where the cases expect one.
            k.chara->RemoveAllDisorders();
        }
    }
}

TEST_F(RulesTest, TheDeadNeitherGainNorLoseButAllCanBeRemoved) {
    CChara* c = LooseChara();
    ASSERT_TRUE(c->AddDisorder(poison_));
    ASSERT_TRUE(c->AddDisorder(sleep_));
    // Life 0 is what makes the character dead here, so the disorders had to be added before this
    // line.
    c->life = 0;
    bool result = true;
    EXPECT_EQ(DrawsOf(3, [&] { result = c->AddDisorder(holy_); }), 0);
    EXPECT_FALSE(result);
    EXPECT_FALSE(c->AddDisorder(poison_));  // no renewal either
    EXPECT_FALSE(c->RemoveDisorder(poison_));
    EXPECT_EQ(CRecord::Count(c->disorders), 2);
    c->needsRecalc = 0;
    // Unlike RemoveDisorder, this call also works on the dead and recalculates at once: the 5
    // points of attack from the poison are gone with no call of RecalcStatus.
    c->RemoveAllDisorders();
    EXPECT_EQ(c->disorders, nullptr);
    EXPECT_EQ(c->attack, c->attackBase);
}

TEST_F(RulesTest, RemovingLeavesTheEffectsUntilTheRecalculation) {
    CChara* c = LooseChara();
    const float attack = c->attack;
    ASSERT_TRUE(c->AddDisorder(sleep_));
    ASSERT_TRUE(c->AddDisorder(poison_));
    // Adding may have set the flag, so it is cleared first. Then a failed removal can be seen to
    // leave it at 0 and a successful one to set it to 1.
    c->needsRecalc = 0;
    EXPECT_FALSE(c->RemoveDisorder(holy_));  // not in the list
    EXPECT_EQ(c->needsRecalc, 0);
    EXPECT_TRUE(c->RemoveDisorder(poison_));
    EXPECT_EQ(DisordersOf(c), (std::vector<const CDisorderData*>{sleep_}));
    EXPECT_EQ(c->needsRecalc, 1);
    // The node is gone, but its 5 points still count until RecalcStatus runs. Code that reads the
    // status right after a removal gets the old values.
    EXPECT_EQ(c->attack, attack + 5);
    c->RecalcStatus();
    EXPECT_EQ(c->attack, attack);
    EXPECT_TRUE(c->RemoveDisorder(sleep_));
    EXPECT_EQ(c->disorders, nullptr);
}

TEST_F(RulesTest, RollDisorderDrawsFirstWhateverThePercentage) {
    const uint32_t low = SeedRolling(true, 50);    // rolls below 50
    const uint32_t high = SeedRolling(false, 50);  // rolls 50 or more
    ASSERT_LT(FirstRoll(low), 50);
    ASSERT_GE(FirstRoll(high), 50);
    struct Case {
        const char* label;
        float percentage;
        uint32_t seed;
        bool hadIt;
        int draws;
        bool hasIt;
    };
    // The sign chooses between adding and curing, and the roll must be below the absolute value.
    // With a roll below 50, +50 adds and -50 cures; with 50 or more neither happens. At 0 no roll
    // can be below, yet the number is still drawn. A second draw occurs only when a disorder is
    // newly added, because AddDisorder makes its own.
    const Case cases[] = {
        {"0 % draws and does nothing", 0, low, false, 1, false},
        {"0 % leaves an active one", 0, low, true, 1, true},
        {"+50 below: added with its own resistance roll", 50, low, false, 2, true},
        {"+50 above: not added", 50, high, false, 1, false},
        {"+50 below on an active one: renewed without a second roll", 50, low, true, 1, true},
        {"-50 below: cured", -50, low, true, 1, false},
        {"-50 above: kept", -50, high, true, 1, true},
        {"-50 below without it: nothing to cure", -50, low, false, 1, false},
        {"+100 on anything below 100", 100, low, false, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        CChara* c = LooseChara();
        if (k.hadIt) {
            // This happens outside DrawsOf, so the roll for the starting disorder is not counted.
            ASSERT_TRUE(c->AddDisorder(poison_));
        }
        EXPECT_EQ(DrawsOf(k.seed, [&] { RollDisorder(poison_, c, k.percentage); }), k.draws);
        EXPECT_EQ(c->disorders != nullptr, k.hasIt);
    }
    CChara* c = LooseChara();
    // A missing disorder or character ends the call before the first draw, unlike a percentage of
    // 0.
    EXPECT_EQ(DrawsOf(low, [&] { RollDisorder(nullptr, c, 100); }), 0);
    EXPECT_EQ(DrawsOf(low, [&] { RollDisorder(poison_, nullptr, 100); }), 0);
}

TEST_F(RulesTest, RollDisorderListSkipsAnEntryWithoutDisorder) {
    auto* links =
        Chained<CDisorderLink>({RefEntry<CDisorderLink>(nullptr), RefEntry<CDisorderLink>(poison_),
                                RefEntry<CDisorderLink>(sleep_)});
    static_cast<CDisorderLink*>(links)->chance.value = 100;
    static_cast<CDisorderLink*>(links->next)->chance.value = 100;
    // A negative chance is an attempt to cure. The character does not have sleep, so the entry
    // changes nothing and still costs its one draw, which makes 0 + 2 + 1 = 3.
    static_cast<CDisorderLink*>(links->next->next)->chance.value = -100;
    CChara* c = LooseChara();
    const uint32_t low = SeedRolling(true, 50);
    // The missing entry: no roll; poison: its roll and the resistance roll; sleep: its roll.
    EXPECT_EQ(DrawsOf(low, [&] { RollDisorderList(links, c); }), 3);
    EXPECT_EQ(DisordersOf(c), (std::vector<const CDisorderData*>{poison_}));
    EXPECT_EQ(DrawsOf(low, [&] { RollDisorderList(nullptr, c); }), 0);
    // The list belongs to no record here, so the test deletes it.
    delete links;
}

// ---- The inn rest -----------------------------------------------------------------------------

TEST_F(RulesTest, RecoverFullyCuresWhatRestCuresAndFillsTheGauges) {
    CChara* c = LooseChara();
    ASSERT_TRUE(c->AddDisorder(poison_));
    ASSERT_TRUE(c->AddDisorder(sleep_));
    c->life = 1;
    c->actionGauge = 0;
    c->magicGauge = 0;
    // Without an operated character, and with one off the cells, nobody moves.
    for (CChara* leader : {static_cast<CChara*>(nullptr), LooseChara()}) {
        g_currentChara = leader;
        c->RecoverFully();
        EXPECT_EQ(DisordersOf(c), (std::vector<const CDisorderData*>{poison_}));
        EXPECT_EQ(c->life, c->lifeMax);
        EXPECT_EQ(c->actionGauge, c->actionGaugeMax);
        EXPECT_EQ(c->magicGauge, c->magicGaugeMax);
        // Poison is not cured by rest, so its 5 points must still be in the attack after the
        // recovery.
        EXPECT_EQ(c->attack, c->attackBase + 5);
        EXPECT_EQ(c->cell, nullptr);
        EXPECT_FALSE(IsMapChara(c));
    }
    g_currentChara = nullptr;
}

TEST_F(RulesTest, AnInnRestGathersThePartyInTheLeadersPlace) {
    CParty party("party");
    CChara* leader = Placed(1, 1);
    CChara* walker = Placed(4, 4);
    CChara* fallen = NewChara();  // registered, dead, nowhere on the map
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(walker, nullptr);
    // The fallen one is registered but not put on the map, so the rest has to place it and not
    // just move it.
    ASSERT_TRUE(RegisterChara(3, fallen));
    CChara* bystander = NewChara();  // shares the leader's cell, heading its list
    ASSERT_TRUE(bystander->PutOnMap(1, 1, -1, 0, 2));
    for (CChara* m : {leader, walker, fallen}) {
        m->SetParty(&party, true);
        ASSERT_TRUE(m->AddDisorder(sleep_));
        ASSERT_TRUE(m->AddDisorder(poison_));
        m->life = 1;
        m->magicGauge = 0;
    }
    // Life is set to 0 only after the loop, because a dead character would refuse both disorders.
    fallen->life = 0;
    fallen->fade = 0.25f;
    g_currentChara = leader;
    party.RecoverAll();
    // The fallen one is held to the same result as the others: its life is restored and sleep is
    // cured, although RemoveDisorder by itself refuses a character whose life is 0.
    for (CChara* m : {leader, walker, fallen}) {
        EXPECT_EQ(DisordersOf(m), (std::vector<const CDisorderData*>{poison_}));
        EXPECT_EQ(m->life, m->lifeMax);
        EXPECT_EQ(m->magicGauge, m->magicGaugeMax);
        EXPECT_EQ(m->actionGauge, m->actionGaugeMax);
        EXPECT_EQ(m->x, 1);
        EXPECT_EQ(m->y, 1);
        EXPECT_EQ(m->z, leader->z);
    }
    EXPECT_EQ(fallen->fade, 1.0f);
    // Each one rested stands right after the leader: the last one rested first.
    std::vector<CChara*> standing;
    ForEachLinkedChara(&g_currentMap->GetCell(1, 1)->charas,
                       [&](CChara* c) { standing.push_back(c); });
    // The members are rested in party order. The walker goes in after the leader, giving
    // bystander, leader, walker; the fallen one then goes in at the same place and pushes the
    // walker back. The leader does not move and stays behind the bystander.
    EXPECT_EQ(standing, (std::vector<CChara*>{bystander, leader, fallen, walker}));
    EXPECT_EQ(g_currentMap->GetCell(4, 4)->charas, nullptr);
    // The walker was put back into the map list, the fallen one came onto it: one node each.
    EXPECT_EQ(CRecord::Count(g_mapCharas), 4);
    EXPECT_TRUE(IsMapChara(walker));
    EXPECT_TRUE(IsMapChara(fallen));
    // The references follow the links: each one leaves cleanly.
    RemoveMapChara(fallen);
    EXPECT_EQ(fallen->cell, nullptr);
    standing.clear();
    ForEachLinkedChara(&g_currentMap->GetCell(1, 1)->charas,
                       [&](CChara* c) { standing.push_back(c); });
    // Taking out the fallen one, which stands between two others, shows that its neighbours are
    // joined again in both directions of the list's order.
    EXPECT_EQ(standing, (std::vector<CChara*>{bystander, leader, walker}));
    g_currentChara = nullptr;
}

}  // namespace
