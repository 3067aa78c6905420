// Stored forms of the records: each fixture's bytes load into the expected fields, consuming
// exactly all bytes, and the same records built in code save to exactly those bytes.
#include <gtest/gtest.h>

#include "tests/scenario/RecordFixtures.h"

namespace kestu::test {
namespace {

class RecordFormTest : public ScenarioTest {
protected:
    // bytes -> Load == built; built -> Save == bytes; bytes -> Load -> Save == bytes.
    template <class T>
    void ExpectStoredForm(const Bytes& bytes, T* builtRecord) {
        std::unique_ptr<T> built(builtRecord);
        Loaded<T> loaded = LoadChain<T>(bytes);
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.consumed, bytes.size());
        ExpectSame(*loaded.record, *built);
        EXPECT_EQ(SaveChain(built.get()), bytes);
        EXPECT_EQ(SaveChain(loaded.record.get()), bytes);
    }
};

TEST_F(RecordFormTest, RecordsWithOwnedLists) {
    for (bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "every list present" : "every head word 0");
        {
            SCOPED_TRACE("groups");
            ExpectStoredForm(GroupBytes(lists), GroupBuilt(lists));
        }
        {
            SCOPED_TRACE("skill");
            ExpectStoredForm(SkillBytes(lists), SkillBuilt(lists));
        }
        {
            SCOPED_TRACE("attribute");
            ExpectStoredForm(AttributeBytes(lists), AttributeBuilt(lists));
        }
        {
            SCOPED_TRACE("disorder");
            ExpectStoredForm(DisorderBytes(lists), DisorderBuilt(lists));
        }
    }
}

TEST_F(RecordFormTest, RecordsAndEntriesWithoutLists) {
    {
        SCOPED_TRACE("skill level entries");
        ExpectStoredForm(SkillLevelBytes(), SkillLevelBuilt());
    }
    {
        SCOPED_TRACE("item classes");
        ExpectStoredForm(ItemClassBytes(), ItemClassBuilt());
    }
    {
        SCOPED_TRACE("equipment places");
        ExpectStoredForm(EquipPlaceBytes(), EquipPlaceBuilt());
    }
    {
        SCOPED_TRACE("disorder links");
        ExpectStoredForm(DisorderLinkBytes(), DisorderLinkBuilt());
    }
    {
        SCOPED_TRACE("typed reference list");
        ExpectStoredForm(ItemClassListBytes(), ItemClassListBuilt());
    }
}

TEST_F(RecordFormTest, GrowthCurveIsTwelveBytesAndKeepsNanBits) {
    const Bytes bytes = GrowthBytes();
    ASSERT_EQ(bytes.size(), 12u);
    Loaded<CGrowthParam> loaded = LoadValue<CGrowthParam>(bytes);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, 12u);
    EXPECT_EQ(loaded.record->start.value, 101);
    EXPECT_EQ(loaded.record->end.value, -202);
    EXPECT_EQ(loaded.record->exponent.bits, kNanBits);

    CGrowthParam built(101, -202, 0.0f);
    built.exponent.bits = kNanBits;
    EXPECT_EQ(SaveValue(built), bytes);
    EXPECT_EQ(SaveValue(*loaded.record), bytes);
}

// A record built in code with a list but a stale head word of 0 still saves its list: the
// head word is written from the list.
TEST_F(RecordFormTest, HeadWordsAreWrittenFromTheLists) {
    CGroupData* groups = GroupBuilt(true);
    for (CRecord* g = groups; g; g = g->next) static_cast<CGroupData*>(g)->relationWord = 0;
    EXPECT_EQ(SaveChain(groups), GroupBytes(true));
    delete groups;

    CDisorderData* disorder = DisorderBuilt(true);
    disorder->effectWord = disorder->conditionWord = disorder->attributeWord = 0;
    EXPECT_EQ(SaveChain(disorder), DisorderBytes(true));
    delete disorder;

    // And a non-zero word without a list writes 0 and nothing else.
    CSkillData* skill = SkillBuilt(false);
    skill->prerequisiteWord = 5;
    EXPECT_EQ(SaveChain(skill), SkillBytes(false));
    delete skill;
}

}  // namespace
}  // namespace kestu::test
