// Damaged and hostile record data: cut data, impossible text lengths, words that announce
// data that is not there, and very long lists.
#include <gtest/gtest.h>

#include "tests/scenario/RecordFixtures.h"

namespace kestu::test {
namespace {

class BadInputTest : public ScenarioTest {};

// Every proper prefix of every fixture fails to load (and leaks nothing under LSan).
TEST_F(BadInputTest, EveryCutFails) {
    for (const ChainFixture& f : AllChainFixtures()) {
        SCOPED_TRACE(f.name);
        for (size_t n = 0; n < f.bytes.size(); ++n) {
            Bytes cut(f.bytes.begin(), f.bytes.begin() + n);
            Loaded<CRecord> loaded = LoadChainInto<CRecord>(cut, f.make());
            EXPECT_FALSE(loaded.ok) << "cut at " << n;
        }
        EXPECT_TRUE(LoadChainInto<CRecord>(f.bytes, f.make()).ok);
    }
    const Bytes growth = GrowthBytes();
    for (size_t n = 0; n < growth.size(); ++n)
        EXPECT_FALSE(LoadValue<CGrowthParam>(Bytes(growth.begin(), growth.begin() + n)).ok);
}

// A text length of 0xFFFFFFFF, or one byte more than remains, in a name, a marker and a
// description: false. The sanitizers' allocator would abort on a 4 GiB allocation.
TEST_F(BadInputTest, ImpossibleTextLengthsFail) {
    for (uint32_t extra : {0u, 1u}) {
        const bool huge = extra == 0;
        SCOPED_TRACE(huge ? "length 0xFFFFFFFF" : "one byte more than remains");
        // The name: "abc" with its NUL remain after the length word.
        Bytes name =
            ByteBuilder().U32(0).I32(1).U32(huge ? 0xffffffff : 4).Raw({'a', 'b', 'c', 0}).Bytes();
        EXPECT_FALSE(LoadChain<CEquipPlaceData>(name).ok);
        // The marker of a disorder; the rest of the record would follow it.
        Bytes marker =
            ByteBuilder().Named(0, 1, "D").U32(huge ? 0xffffffff : 21).Raw(Bytes(20, 0)).Bytes();
        EXPECT_FALSE(LoadChain<CDisorderData>(marker).ok);
        // The description of a skill.
        Bytes description = ByteBuilder()
                                .Named(0, 1, "S")
                                .I32(1)
                                .I32(1)
                                .U32(huge ? 0xffffffff : 9)
                                .Raw(Bytes(8, 'x'))
                                .Bytes();
        EXPECT_FALSE(LoadChain<CSkillData>(description).ok);
    }
}

// A non-zero presence word or head word as the very last bytes announces data that is not
// there.
TEST_F(BadInputTest, WordsAtTheEndThatAnnounceMoreFail) {
    EXPECT_FALSE(
        LoadChain<CItemClassData>(ByteBuilder().Named(1, 1, "c").I32(0).I32(0).I32(0).Bytes()).ok);
    EXPECT_FALSE(LoadChain<CGroupData>(ByteBuilder().Named(0, 1, "g").U32(1).Bytes()).ok);
    EXPECT_FALSE(
        LoadChain<CAttributeData>(ByteBuilder().Named(0, 1, "a").U32(0).U32(2).Bytes()).ok);
    EXPECT_FALSE(
        LoadChain<CDisorderData>(
            ByteBuilder().Named(0, 1, "d").Str("").U32(0).U32(0).U32(0).U32(0).U32(1).Bytes())
            .ok);
    EXPECT_FALSE(LoadChain<CSkillRefList>(ByteBuilder().U32(1).I32(1).Bytes()).ok);
}

// A failure early in a list is not hidden by later reads that happen to succeed: the first
// name claims more than is there; read on from there, the bytes would parse as two records.
TEST_F(BadInputTest, EarlyFailureIsNotMaskedByLaterReads) {
    const Bytes bytes = ByteBuilder()
                            .U32(1)
                            .I32(1)
                            .U32(0x7fffffff)  // the name length that fails
                            .I32(2)
                            .Str("x")  // ...read on as a record
                            .Named(0, 3, "y")
                            .Bytes();
    EXPECT_FALSE(LoadChain<CEquipPlaceData>(bytes).ok);
}

// Long lists load, save, copy, resolve and delete in loops: no stack overflow.
TEST_F(BadInputTest, LongListsNeedNoDeepStack) {
    constexpr int kCount = 200000;
    {
        SCOPED_TRACE("200,000 relation entries in one group");
        ByteBuilder b;
        b.Named(0, 1, "big").U32(1);
        for (int i = 0; i < kCount; ++i) b.U32(i + 1 < kCount ? 1 : 0).I32(i + 1).I32(i % 3);
        Loaded<CGroupData> loaded = LoadChain<CGroupData>(b.Bytes());
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(CRecord::Count(loaded.record->relations), kCount);
        g_scenarioData->groupList = new CGroupData("target");
        g_scenarioData->groupList->id = 1;
        CGroupData::Resolve(loaded.record.get());
        EXPECT_EQ(loaded.record->relations->ref.record, g_scenarioData->groupList);
        std::unique_ptr<CGroupData> copy(static_cast<CGroupData*>(loaded.record->Clone()));
        loaded.record.reset();  // the copy's list is its own
        copy->id = 1;           // a named copy starts with id 0
        EXPECT_TRUE(SaveChain(copy.get()) == b.Bytes());
    }
    {
        SCOPED_TRACE("200,000 groups");
        ByteBuilder b;
        for (int i = 0; i < kCount; ++i) b.Named(i + 1 < kCount ? 1 : 0, i + 1, "g").U32(0);
        Loaded<CGroupData> loaded = LoadChain<CGroupData>(b.Bytes());
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(CRecord::Count(loaded.record.get()), kCount);
        CGroupData::Resolve(loaded.record.get());
        EXPECT_TRUE(SaveChain(loaded.record.get()) == b.Bytes());
    }
}

}  // namespace
}  // namespace kestu::test
