// Field types: constructor defaults of every record class, the growth formula, raw values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "tests/scenario/RecordFixtures.h"

namespace kestu::test {
namespace {

TEST(RecordDefaultsTest, ConstructorDefaults) {
    // One object of each class is made without setting any field, so whatever the table reads
    // comes from the constructors.
    CGroupRelationNode relation;
    CSkillData skill("s");
    CSkillRefNode prerequisite;
    CSkillLevelNode level;
    CItemClassData itemClass("c");
    CAttributeData attribute("a");
    CAttributeRelation attributeRelation;
    CDisorderData disorder("d");
    CDisorderEffect effect;
    CDisorderParam condition;
    CDisorderLink link;
    CDataField field;
    CDataRef ref;
    CGroupData group("g");

    // The values are widened to int64_t so that signed fields, unsigned colour words and raw bits
    // fit one table and compare without sign trouble.
    struct Row {
        const char* what;
        int64_t actual;
        int64_t expected;
    } rows[] = {
        {"relation", relation.relation.value, 1},
        {"skill required level", skill.requiredLevel.value, 1},
        {"skill highest level", skill.highestLevel.value, 1},
        {"skill prerequisite word", skill.prerequisiteWord, 0},
        {"prerequisite level", prerequisite.requiredSkillLevel.value, 1},
        {"skill level node: skill level", level.skillLevel.value, 1},
        {"skill level node: learn level", level.learnLevel.value, 1},
        {"item class no discard", itemClass.noDiscard.value, 0},
        {"item class no sale", itemClass.noSale.value, 0},
        {"item class no transfer", itemClass.noTransfer.value, 0},
        {"attribute colour", attribute.color, 0x00FFFFFF},
        {"attribute relation word", attribute.relationWord, 0},
        {"attribute percent", attributeRelation.percent.value, 100},
        {"disorder colour", disorder.color, 0x00FFFFFF},
        {"disorder mode", disorder.attributeMode, 0},
        {"disorder effect word", disorder.effectWord, 0},
        {"disorder condition word", disorder.conditionWord, 0},
        {"disorder attribute word", disorder.attributeWord, 0},
        {"effect type", effect.type.value, 0},
        {"effect value bits", effect.value.bits, 0},
        {"condition type", condition.type.value, 0},
        {"condition value", condition.value.value, 0},
        {"condition reference", condition.reference.value, 0},
        {"chance", link.chance.value, 100},
        {"data field", field.value, 0},
        {"data ref id", ref.value, 0},
        {"group relation word", group.relationWord, 0},
        {"group id", group.id, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;

    // Pointers and texts do not fit the number table. The empty lists matter because a null head
    // is what marks a list without entries.
    EXPECT_EQ(ref.record, nullptr);
    EXPECT_EQ(group.relations, nullptr);
    EXPECT_EQ(skill.prerequisites, nullptr);
    EXPECT_EQ(Text(skill.description), "");
    EXPECT_EQ(attribute.relations, nullptr);
    EXPECT_EQ(disorder.effects, nullptr);
    EXPECT_EQ(disorder.conditions, nullptr);
    EXPECT_EQ(disorder.attributes, nullptr);
    EXPECT_EQ(Text(disorder.marker), "\x96\xa2\x92\xe8");  // 未定
    EXPECT_EQ(Text(disorder.name), "d");
}

TEST(GrowthParamTest, ValueAtTable) {
    struct Row {
        int32_t start, end;
        float exponent;
        int32_t level, levels;
        double expected;
    } rows[] = {
        // Fewer than two levels: start at any level.
        {10, 100, 1.5f, 1, 0, 10},
        {10, 100, 1.5f, 50, 0, 10},
        {10, 100, 1.5f, -7, 1, 10},
        {10, 100, 1.5f, 1000, 1, 10},
        // The worked example.
        {10, 100, 1.5f, 1, 100, 10},
        {10, 100, 1.5f, 100, 100, 100},
        {10, 100, 1.5f, 50, 100, 10 + 90 * std::pow(49.0 / 99.0, 1.5)},
        // The falling default of the action gauge.
        {30, 15, 1.0f, 1, 99, 30},
        {30, 15, 1.0f, 99, 99, 15},
        {30, 15, 1.0f, 50, 99, 30 - 15 * (49.0 / 98.0)},
    };
    // The curve is start + (end - start) x ((level - 1) / (levels - 1)) ^ exponent. From 30 down
    // to 15 at level 50 of 99 the fraction is 49 / 98 = 0.5, giving 22.5. Fewer than two levels
    // would divide by zero or a negative number, hence the plain start there.
    for (const Row& r : rows) {
        CGrowthParam g(r.start, r.end, r.exponent);
        EXPECT_NEAR(g.ValueAt(r.level, r.levels), r.expected, 1e-9)
            << r.start << ".." << r.end << " level " << r.level << " of " << r.levels;
    }
    // A rounded literal as a second check, independent of the pow call in the table: 49 / 99 to
    // the power 1.5 is about 0.348, times 90 plus 10 gives 41.34.
    EXPECT_NEAR(CGrowthParam(10, 100, 1.5f).ValueAt(50, 100), 41.34, 0.01);
}

// Level 1 is the start and the highest level the end for every exponent, including those
// for which pow(0, e) is not 0.
TEST(GrowthParamTest, EndsHoldForEveryExponent) {
    // Exponent 0 makes pow(0, 0) = 1, which would give the end value 70 already at level 1.
    // Exponent -1 gives infinity there, and NaN stays NaN. The start therefore cannot be left to
    // the formula.
    const float exponents[] = {
        -1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 3.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float e : exponents) {
        for (int32_t levels : {2, 3, 100}) {
            CGrowthParam g(7, 70, e);
            // Compared exactly, without a tolerance: both ends must come out as the stored
            // integers.
            EXPECT_EQ(g.ValueAt(1, levels), 7.0) << "exponent " << e << " levels " << levels;
            EXPECT_EQ(g.ValueAt(levels, levels), 70.0) << "exponent " << e << " levels " << levels;
        }
    }
}

// Near the i32 limits the differences do not fit in 32 bits; UBSan would report them.
TEST(GrowthParamTest, LimitsDoNotOverflow) {
    // Both limits fit a double exactly, so the ends can be compared without a tolerance.
    const double lo = INT_MIN, hi = INT_MAX;
    CGrowthParam rising(INT_MIN, INT_MAX, 1.0f);
    EXPECT_EQ(rising.ValueAt(1, INT_MAX), lo);
    EXPECT_EQ(rising.ValueAt(INT_MAX, INT_MAX), hi);
    // Levels below 1 are not clamped but extended along the line. INT_MIN - 1 is -(hi + 2), so the
    // fraction is slightly below -1 and the result, about -6.44e9, lies far outside 32 bits. The
    // tolerance of 1 allows for rounding at that size.
    EXPECT_NEAR(rising.ValueAt(INT_MIN, INT_MAX), lo - (hi - lo) * (hi + 2) / (hi - 1), 1.0);
    CGrowthParam falling(INT_MAX, INT_MIN, 1.0f);
    EXPECT_EQ(falling.ValueAt(INT_MAX, INT_MAX), lo);
    EXPECT_EQ(falling.ValueAt(1, INT_MIN), hi);  // levels below 2
}

TEST(DataValueTest, KeepsBitsAndConverts) {
    CDataValue v;
    v.bits = 0xffc00001;  // a negative quiet NaN with payload
    EXPECT_TRUE(std::isnan(v.AsFloat()));
    // The copy is compared through its bits because a NaN is not equal to itself, and because a
    // copy made by way of a float might alter the payload.
    CDataValue copy = v;
    EXPECT_EQ(copy.bits, 0xffc00001u);
    v.SetFloat(-2.5f);
    // The sign bit, an exponent for 2 and a fraction of 1.25 make -2.5, so the stored word is the
    // plain IEEE single form.
    EXPECT_EQ(v.bits, 0xc0200000u);
    EXPECT_EQ(v.AsFloat(), -2.5f);
    v.SetInt(-3);
    EXPECT_EQ(v.AsInt(), -3);
    v.Clear();
    EXPECT_EQ(v.bits, 0u);
}

}  // namespace
}  // namespace kestu::test
