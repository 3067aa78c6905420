// Data-level edge cases: list shapes, values outside the documented tables, and the order of
// skill level entries.
#include <gtest/gtest.h>

#include "tests/scenario/RecordFixtures.h"

namespace kestu::test {
namespace {

// Adds nothing to ScenarioTest; the derived name gives these tests a suite of their own, so
// RecordEdgeTest.* selects them in a gtest filter.
class RecordEdgeTest : public ScenarioTest {};

TEST_F(RecordEdgeTest, OnePlaceListIsOneRecordWithPresenceWordZero) {
    // The leading 0 is the presence word: no further record follows this one, so the chain ends
    // after "Hand".
    const Bytes bytes = ByteBuilder().Named(0, 3, "Hand").Bytes();
    Loaded<CEquipPlaceData> loaded = LoadChain<CEquipPlaceData>(bytes);
    EXPECT_TRUE(loaded.ok);
    // Consuming exactly the input size shows that the loader neither stopped early nor looked for
    // a second record.
    EXPECT_EQ(loaded.consumed, bytes.size());
    EXPECT_EQ(CRecord::Count(loaded.record.get()), 1);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
}

TEST_F(RecordEdgeTest, RelationWordZeroGivesNoEntries) {
    // The trailing U32(0) is the relation list's own presence word, separate from the one inside
    // Named. It still has to be read, which the consumed check below confirms, while the list
    // pointer stays null.
    const Bytes bytes = ByteBuilder().Named(0, 4, "Lone").U32(0).Bytes();
    Loaded<CGroupData> loaded = LoadChain<CGroupData>(bytes);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.record->relations, nullptr);
    EXPECT_EQ(loaded.consumed, bytes.size());
}

// Two duration entries stay two entries in stored order (their users add them up).
TEST_F(RecordEdgeTest, DurationsStayInStoredOrder) {
    // After the colour 0xff and the empty effect list, the first 1 says a condition exists and the
    // second 1, at the start of that entry, says another follows it. Each entry then holds three
    // ints with the value in the middle: 0, 3, 0 and 0, 2, 0. The second entry opens with 0, which
    // ends the list.
    const Bytes bytes = ByteBuilder()
                            .Named(0, 1, "Sleep")
                            .Str("Zz")
                            .U32(0xff)
                            .U32(0)  // no effects
                            .U32(1)
                            .U32(1)
                            .I32(0)
                            .I32(3)
                            .I32(0)  // duration 3
                            .U32(0)
                            .I32(0)
                            .I32(2)
                            .I32(0)  // duration 2
                            .U32(0)
                            .U32(0)  // mode 0, no attributes
                            .Bytes();
    Loaded<CDisorderData> loaded = LoadChain<CDisorderData>(bytes);
    ASSERT_TRUE(loaded.ok);
    // Must be an ASSERT: the checks below dereference the first entry and its next pointer, so a
    // shorter list has to end the test here.
    ASSERT_EQ(CRecord::Count(loaded.record->conditions), 2);
    EXPECT_EQ(loaded.record->conditions->value.value, 3);
    EXPECT_EQ(static_cast<CDisorderParam*>(loaded.record->conditions->next)->value.value, 2);
}

TEST_F(RecordEdgeTest, AttributeModeKeptWithAnEmptyAttributeList) {
    for (uint32_t mode : {0u, 1u, 5u}) {
        SCOPED_TRACE(mode);
        // The three zero words are the colour, no effects and no conditions. The mode comes before
        // the attribute list's presence word, so it is stored even when that list is empty and
        // must not be dropped on load or save.
        const Bytes bytes =
            ByteBuilder().Named(0, 1, "D").Str("m").U32(0).U32(0).U32(0).U32(mode).U32(0).Bytes();
        Loaded<CDisorderData> loaded = LoadChain<CDisorderData>(bytes);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.record->attributeMode, mode);
        EXPECT_EQ(loaded.record->attributes, nullptr);
        EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
    }
}

// Values outside the tables are loaded, kept and saved back as they were: what they mean
// belongs to their users.
TEST_F(RecordEdgeTest, UnusualValuesSurviveLoadAndSave) {
    const Bytes groups = ByteBuilder().Named(0, 1, "G").U32(1).U32(0).I32(2).I32(7).Bytes();
    const Bytes attribute =
        ByteBuilder().Named(0, 1, "A").U32(0).U32(1).U32(0).I32(1).I32(-50).Bytes();
    // Read in order: colour with all bits set, one effect (type 99, float -1.0), one condition
    // (type 3, value -4), then mode 5 with no attributes. The 0 after each list's 1 marks that
    // entry as the last.
    const Bytes disorder = ByteBuilder()
                               .Named(0, 1, "D")
                               .Str("")
                               .U32(0xffffffff)
                               .U32(1)
                               .U32(0)
                               .I32(99)
                               .F32(-1.0f)
                               .U32(1)
                               .U32(0)
                               .I32(3)
                               .I32(-4)
                               .I32(0)
                               .U32(5)
                               .U32(0)
                               .Bytes();
    const Bytes links = ByteBuilder().U32(0).I32(1).I32(-100).Bytes();

    Loaded<CGroupData> g = LoadChain<CGroupData>(groups);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.record->relations->relation.value, 7);
    // The byte comparison also covers fields that have no check of their own, such as the effect's
    // -1.0 and the condition's -4 in the disorder below.
    EXPECT_EQ(SaveChain(g.record.get()), groups);

    Loaded<CAttributeData> a = LoadChain<CAttributeData>(attribute);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.record->relations->percent.value, -50);
    EXPECT_EQ(SaveChain(a.record.get()), attribute);

    Loaded<CDisorderData> d = LoadChain<CDisorderData>(disorder);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.record->effects->type.value, 99);
    EXPECT_EQ(d.record->conditions->type.value, 3);
    EXPECT_EQ(d.record->attributeMode, 5u);
    EXPECT_EQ(d.record->color, 0xffffffffu);
    EXPECT_EQ(SaveChain(d.record.get()), disorder);

    Loaded<CDisorderLink> l = LoadChain<CDisorderLink>(links);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.record->chance.value, -100);
    EXPECT_EQ(SaveChain(l.record.get()), links);
}

// Ascending learn level; equal levels keep their stored order, unlike the default Compare,
// under which a sort reverses equal records.
TEST_F(RecordEdgeTest, SkillLevelEntriesSortByLearnLevelStably) {
    // In the third case, levels 4, 2, 4, 2, 1 give skill 5 first, then 2 and 4 (level 2), then 1
    // and 3 (level 4), with ties in stored order. The all-equal case would come out as 3, 2, 1
    // under a reversing sort.
    struct Case {
        std::vector<int32_t> learnLevels;  // skill id i+1 at position i
        std::vector<int32_t> sortedSkills;
    } cases[] = {
        {{5, 1, 3}, {2, 3, 1}},
        {{2, 2, 2}, {1, 2, 3}},
        {{4, 2, 4, 2, 1}, {5, 2, 4, 1, 3}},
        {{7}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<CSkillLevelNode*> nodes;
        for (size_t i = 0; i < c.learnLevels.size(); ++i)
            nodes.push_back(LevelNode(int32_t(i + 1), 1, c.learnLevels[i]));
        CRecord* head = Link(nodes);
        // Sort takes the address of head because another node may become the first; the walk and
        // the delete below both need the updated pointer.
        CRecord::Sort(&head);
        std::vector<int32_t> order;
        for (CRecord* r = head; r; r = r->next)
            order.push_back(static_cast<CSkillLevelNode*>(r)->ref.value);
        // EXPECT rather than ASSERT, so a mismatch still reaches the delete and the remaining
        // cases run.
        EXPECT_EQ(order, c.sortedSkills);
        delete head;
    }
}

}  // namespace
}  // namespace kestu::test
