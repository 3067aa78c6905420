// The character object: construction from a definition and a level, the status block with its
// recalculation and clamps, the script accessors by slot.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "scenario/DisorderData.h"
#include "tests/world/CharaFixture.h"
#include "world/model/CharaNodes.h"

namespace {

using worldtest::CharaTest;
using worldtest::MakeCharaData;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A disorder with these status effects (type, value).
std::unique_ptr<CDisorderData> DisorderWith(std::initializer_list<std::pair<int, float>> effects) {
    auto d = std::make_unique<CDisorderData>("d");
    // link is the address of the pointer the next entry goes into: first the head d->effects, then
    // the next of the entry just added. The effects thus keep the order of the braces, and the
    // first needs no case of its own. The cast lets one variable serve both the head and the
    // records' next.
    CRecord** link = reinterpret_cast<CRecord**>(&d->effects);
    for (const auto& [type, value] : effects) {
        auto* e = new CDisorderEffect;
        e->type.value = type;
        e->value.SetFloat(value);
        *link = e;
        link = &e->next;
    }
    return d;
}

// The passes over a crowd ask early for only some lines of each character: what each reads of
// it must lie on them, wherever the character was made. Each row: the field the lines start
// at, how many lines, and the fields that must lie there.
TEST_F(CharaTest, WhatEachPassReadsOfACharacterLiesOnTheLinesItAsksFor) {
    using Fields = std::vector<const void*>;
    // Holds addresses inside one particular character, so the rows are built anew for each one in
    // the loop below.
    struct Row {
        const char* pass;
        const void* first;
        uintptr_t lines;
        Fields fields;
    };
    // Dividing an address by the line size numbers the lines of memory, so two fields share a line
    // exactly when their quotients are equal.
    const auto lineOf = [](const void* field) {
        return reinterpret_cast<uintptr_t>(field) / kestu::kCacheLine;
    };
    // One character comes from the heap and one lies on the stack, because the alignment has to
    // hold for both ways of making one.
    auto made = std::make_unique<CChara>(data_.get(), 1);
    CChara onStack(data_.get(), 1);
    for (CChara* c : {made.get(), &onStack}) {
        // A character that starts on a line boundary has each field on the same line of the object
        // wherever it is made. Without this, the rows below could hold for one address and fail
        // for another.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % kestu::kCacheLine, 0u);
        const Row rows[] = {
            {"a search, of a candidate", &c->group, 1, {&c->party, &c->summoner, &c->life}},
            {"drawing, its place",
             &c->x,
             1,
             {&c->y, &c->gap, &c->height, &c->dir, &c->effect, &c->z, &c->stepStartZ}},
            {"drawing, the rest besides its life",
             &c->cell,
             2,
             {&c->leftCell, &c->data, &c->fade, &c->graphicSet, &c->idleFrame, &c->idleTimer,
              &c->stepFoot, &c->stepFrame, &c->stepLength, &c->speedMode, &c->actionFrame,
              &c->actionTimer, &c->drawnOnce, &c->facingOverride, &c->marks, &c->popupCount,
              &c->lifetime, &c->animQueue}},
            {"the animation pass", &c->cell, 1, {&c->animQueue, &c->stepFrame, &c->actionFrame}},
            {"the walk's setup, besides its place",
             &c->processed,
             1,
             {&c->mapKey, &c->gridBlock, &c->gridEntry}},
        };
        for (const Row& row : rows)
            for (const void* field : row.fields) {
                const uintptr_t line = lineOf(field);
                // The range is half open: with two lines from cell on line n, a field may start on
                // n or n + 1, but not on n + 2.
                EXPECT_TRUE(line >= lineOf(row.first) && line < lineOf(row.first) + row.lines)
                    << row.pass << ": field at +"
                    << (reinterpret_cast<uintptr_t>(field) - reinterpret_cast<uintptr_t>(c));
            }
    }
}

TEST_F(CharaTest, ConstructionFromADefinition) {
    // The definition is changed before the character is made, since the constructor already
    // computes experience and maxima from it.
    data_->halfTransparent.value = 1;
    data_->growth[CCharaData::kExperience] = CGrowthParam(0, 900, 1.0f);
    data_->growth[CCharaData::kLife] = CGrowthParam(50, 500, 1.0f);
    CChara c(data_.get(), 4);
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, -1);
    EXPECT_EQ(c.gap, 0);
    EXPECT_EQ(c.height, 2);
    EXPECT_EQ(c.dir, 0);
    EXPECT_EQ(c.effect, 16);
    EXPECT_STREQ(c.name.text, "hero");
    EXPECT_STREQ(c.messageName.text, "hero");
    EXPECT_EQ(c.level, 4);
    EXPECT_FLOAT_EQ(c.exp, 300.0f);  // 900 x 3 / 9
    // Level 4 is three of the nine steps from 1 to 10, and an exponent of 1 makes the curve a
    // straight line: 50 + (500 - 50) x 3 / 9 = 200.
    EXPECT_FLOAT_EQ(c.lifeMax, 200.0f);
    EXPECT_EQ(c.life, c.lifeMax);  // the three gauges start full
    EXPECT_EQ(c.actionGauge, c.actionGaugeMax);
    EXPECT_EQ(c.magicGauge, c.magicGaugeMax);
    EXPECT_EQ(c.fade, 1.0f);
    EXPECT_EQ(c.actionFrame, -1);
    EXPECT_EQ(c.facingOverride, -1);
    EXPECT_EQ(c.lifetime, -1);
    EXPECT_EQ(c.stepLength, 4);
    EXPECT_EQ(c.minRange, -1);
    EXPECT_EQ(c.maxRange, -1);
    EXPECT_EQ(c.cell, nullptr);
    EXPECT_EQ(c.disorders, nullptr);
    for (int32_t v : c.ScriptValues()) EXPECT_EQ(v, 0);
    ASSERT_NE(c.hotkeys, nullptr);
    for (int i = 0; i < kCharaHotkeyCount; ++i) {
        EXPECT_EQ(c.hotkeys[i].kind, CHotkeySlot::kEmpty);
        EXPECT_EQ(c.hotkeys[i].record, nullptr);
    }
    EXPECT_EQ(c.GetName(0), CString("hero"));
    // Up to here both names read "hero", so they have to differ before GetName can show which one
    // it picks. 0 gives the name; 1 and -7 both give the message name.
    c.messageName.Assign("the hero");
    EXPECT_EQ(c.GetName(1), CString("the hero"));
    EXPECT_EQ(c.GetName(-7), CString("the hero"));
}

TEST_F(CharaTest, TheLevelIsClampedIntoTheDefinitionsRange) {
    struct Case {
        int32_t highest;
        int32_t level;
        int32_t want;
    };
    // The last two rows have a highest level below 1. The lower bound wins there: level 5 with a
    // highest of 0 becomes 1, not 0.
    const Case cases[] = {{10, 0, 1},        {10, -5, 1}, {10, INT_MIN, 1}, {10, 11, 10},
                          {10, INT_MAX, 10}, {10, 7, 7},  {0, 5, 1},        {-3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.highest << " " << c.level);
        auto data = MakeCharaData("x", c.highest);
        CChara chara(data.get(), c.level);
        EXPECT_EQ(chara.level, c.want);
        // MaxLevel hands out the definition's number as it stands, even 0 or -3, so a character's
        // level of 1 can lie above it.
        EXPECT_EQ(chara.MaxLevel(), c.highest);
    }
}

TEST_F(CharaTest, WithoutDefinitionNothingIsDrawnAndTheBasesStay) {
    CChara c;
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.level, 1);
    EXPECT_EQ(c.MaxLevel(), 1);
    EXPECT_EQ(c.name, CString(""));
    // With no definition there are no curves to refill the bases from, so values set by hand
    // survive the recalculation. The max becomes 40 + 2 = 42 and pulls the life of 100 down to it,
    // while the action gauge, with neither base nor bonus, ends at its floor of 0.1.
    c.lifeBase = 40;
    c.lifeBonus = 2;
    c.speedBase = 5;
    c.life = 100;
    c.RecalcStatus();
    EXPECT_EQ(c.lifeBase, 40);
    EXPECT_EQ(c.lifeMax, 42);
    EXPECT_EQ(c.life, 42);
    EXPECT_EQ(c.speed, 5);
    EXPECT_FLOAT_EQ(c.actionGaugeMax, 0.1f);
}

TEST_F(CharaTest, RecalculationFromCurvesBonusesAndDisorders) {
    data_->growth[CCharaData::kAttack] = CGrowthParam(10, 100, 1.0f);
    data_->growth[CCharaData::kWalkSpeed] = CGrowthParam(5, 5, 1.0f);
    data_->growth[CCharaData::kHitRate] = CGrowthParam(80, 90, 1.0f);
    CChara c(data_.get(), 1);
    c.attackBonus = 3;
    // Type 2 adds to the action gauge's max, 3 to attack and 7 to speed; 8 and 11 raise the
    // noAttack and confused flags. Attack is therefore 10 + 3 + 1.5 = 14.5 and the gauge's max 10
    // + 4 = 14. The bases keep the curve's values, so effects do not pile up from one
    // recalculation to the next.
    auto slow = DisorderWith({{7, -20.0f}, {3, 1.5f}, {8, 1}, {11, 1}, {2, 4.0f}});
    c.disorders = new CDisorderNode(slow.get());
    c.stepCarry = 0.5f;
    c.RecalcStatus();
    EXPECT_FLOAT_EQ(c.attack, 14.5f);
    EXPECT_EQ(c.attackBase, 10);
    EXPECT_EQ(c.speed, 0);  // 5 - 20, clamped
    EXPECT_EQ(c.speedBase, 5);
    EXPECT_FLOAT_EQ(c.actionGaugeMax, 14.0f);
    EXPECT_EQ(c.hitRate, 80);
    EXPECT_EQ(c.noAttack, 1);
    EXPECT_EQ(c.confused, 1);
    EXPECT_EQ(c.noMagic, 0);
    EXPECT_EQ(c.stepCarry, 0);
    // Each of the status effects, one disorder after the other in list order.
    auto all = DisorderWith({{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {9, 1}, {10, 1}});
    // Only the list node goes; the disorder itself still belongs to its unique_ptr. The node has
    // to be deleted before the pointer is overwritten, or it would leak.
    delete c.disorders;
    c.disorders = new CDisorderNode(all.get());
    c.attackBonus = 0;
    c.RecalcStatus();
    EXPECT_EQ(c.actionGaugeMax, 11);
    EXPECT_EQ(c.attack, 12);
    EXPECT_EQ(c.defense, 13);
    EXPECT_EQ(c.magicAttack, 14);
    EXPECT_EQ(c.magicDefense, 15);
    EXPECT_EQ(c.speed, 11);
    EXPECT_EQ(c.noAttack, 0);  // the flags start afresh
    EXPECT_EQ(c.confused, 0);
    EXPECT_EQ(c.noMagic, 1);
    EXPECT_EQ(c.noItems, 1);
    // Bonuses above the speed limit give 30.
    c.speedBonus = 100;
    // 5 from the curve, 100 of bonus and 6 from the disorder make 111, which the upper limit cuts
    // to 30.
    c.RecalcStatus();
    EXPECT_EQ(c.speed, 30.0f);
}

TEST_F(CharaTest, TheClampsFloors) {
    // Both ends of each curve are -50, so every sum falls below its bound. The maxima of life and
    // action gauge stop at 0.1, the other values at 0.
    auto data = MakeCharaData("low", 10, -50, -50);
    CChara c(data.get(), 1);
    EXPECT_FLOAT_EQ(c.actionGaugeMax, 0.1f);
    EXPECT_FLOAT_EQ(c.lifeMax, 0.1f);
    EXPECT_EQ(c.magicGaugeMax, 0);  // may be 0
    EXPECT_EQ(c.magicGauge, 0);
    EXPECT_EQ(c.attack, 0);
    EXPECT_EQ(c.defense, 0);
    EXPECT_EQ(c.magicAttack, 0);
    EXPECT_EQ(c.magicDefense, 0);
    EXPECT_EQ(c.speed, 0);
    EXPECT_EQ(c.hitRate, 0);
    EXPECT_EQ(c.magicHitRate, 0);
    EXPECT_EQ(c.attackBase, -50);  // bases and bonuses are not clamped
    // A curve of a NaN exponent gives NaN values: each takes its lower bound.
    auto odd = MakeCharaData("odd", 10, 0, 100);
    // Comparisons with NaN are false, so a clamp that only asks whether a value is too small or
    // too large would let it through. The expectations below hold the clamp to the lower bound
    // instead.
    for (CGrowthParam& g : odd->growth) g.exponent.SetFloat(kNaN);
    CChara n(odd.get(), 5);
    EXPECT_FLOAT_EQ(n.lifeMax, 0.1f);
    EXPECT_FLOAT_EQ(n.life, 0.1f);  // full, as every new character
    EXPECT_EQ(n.magicGaugeMax, 0);
    EXPECT_EQ(n.speed, 0);
    EXPECT_EQ(n.attack, 0);
}

TEST_F(CharaTest, GetStatusReadsTheBlockInSlotOrder) {
    CChara c(data_.get(), 1);
    float* fields[] = {&c.exp,
                       &c.actionGauge,
                       &c.actionGaugeMax,
                       &c.actionGaugeBase,
                       &c.actionGaugeBonus,
                       &c.life,
                       &c.lifeMax,
                       &c.lifeBase,
                       &c.lifeBonus,
                       &c.magicGauge,
                       &c.magicGaugeMax,
                       &c.magicGaugeBase,
                       &c.magicGaugeBonus,
                       &c.attack,
                       &c.defense,
                       &c.attackBase,
                       &c.defenseBase,
                       &c.attackBonus,
                       &c.defenseBonus,
                       &c.magicAttack,
                       &c.magicDefense,
                       &c.magicAttackBase,
                       &c.magicDefenseBase,
                       &c.magicAttackBonus,
                       &c.magicDefenseBonus,
                       &c.speed,
                       &c.speedBase,
                       &c.speedBonus,
                       &c.hitRate,
                       &c.hitRateBase,
                       &c.magicHitRate,
                       &c.magicHitRateBase};
    // Both loops below index the table by slot number, so a slot added to the block without a row
    // here must stop the test first.
    ASSERT_EQ(std::size(fields), size_t(kStatusSlotCount));
    // All slots are written before any is read, each with its own number (life, slot 5, holds
    // 1005). Two slots that share a field or have changed places therefore show up.
    for (int i = 0; i < kStatusSlotCount; ++i) *fields[i] = 1000.0f + float(i);
    for (int i = 0; i < kStatusSlotCount; ++i) EXPECT_EQ(c.GetStatus(i), 1000.0f + float(i)) << i;
    for (int32_t slot : {-1, 32, INT_MIN, INT_MAX}) EXPECT_EQ(c.GetStatus(slot), 0.0f) << slot;
    c.kills = 4;
    c.deaths = 9;
    EXPECT_EQ(c.GetStatusEx(0), 4);
    EXPECT_EQ(c.GetStatusEx(1), 9);
    EXPECT_EQ(c.GetStatusEx(2), 0);
    EXPECT_EQ(c.GetStatusEx(-1), 0);
}

TEST_F(CharaTest, FixStatusWritesElevenSlotsAndRecalculates) {
    struct Slot {
        float CChara::*field;
        float CChara::*derived;  // what the recalculation makes of it
    };
    // The row number is the slot FixStatus takes, and this numbering is not that of GetStatus:
    // life is slot 1 here but slot 5 there. Slots 0 to 2 are the current gauges, 3 to 5 the
    // bonuses of their maxima, 6 to 10 the remaining bonuses.
    const Slot slots[] = {
        {&CChara::actionGauge, &CChara::actionGauge},
        {&CChara::life, &CChara::life},
        {&CChara::magicGauge, &CChara::magicGauge},
        {&CChara::actionGaugeBonus, &CChara::actionGaugeMax},
        {&CChara::lifeBonus, &CChara::lifeMax},
        {&CChara::magicGaugeBonus, &CChara::magicGaugeMax},
        {&CChara::attackBonus, &CChara::attack},
        {&CChara::defenseBonus, &CChara::defense},
        {&CChara::magicAttackBonus, &CChara::magicAttack},
        {&CChara::magicDefenseBonus, &CChara::magicDefense},
        {&CChara::speedBonus, &CChara::speed},
    };
    for (int slot = 0; slot < 11; ++slot) {
        SCOPED_TRACE(slot);
        CChara c(data_.get(), 1);  // every curve 10 at level 1
        // A new character's gauges are full at 10, so they are emptied first to leave room for the
        // 3 below the max. The bonuses need no such step: 10 from the curve and 3 of bonus give
        // 13.
        if (slot < 3) c.*slots[slot].field = 0;
        // RecalcStatus sets stepCarry to 0, so a non-zero value planted here tells whether
        // FixStatus went through it.
        c.stepCarry = 0.5f;
        c.FixStatus(slot, 3.0f);
        EXPECT_EQ(c.*slots[slot].field, 3.0f);
        EXPECT_EQ(c.*slots[slot].derived, slot < 3 ? 3.0f : 13.0f);
        EXPECT_EQ(c.stepCarry, 0);  // recalculated
    }
    // A current gauge above its max stays at the max; other slots change nothing.
    CChara c(data_.get(), 1);
    c.FixStatus(1, 500);
    EXPECT_EQ(c.life, 10);
    for (int32_t slot : {11, 12, -1, 32, INT_MIN, INT_MAX}) {
        // Here the planted 0.5 must survive: a slot outside 0 to 10 returns without even a
        // recalculation.
        c.stepCarry = 0.5f;
        c.FixStatus(slot, 1.0f);
        EXPECT_EQ(c.stepCarry, 0.5f) << slot;
        EXPECT_EQ(c.life, 10) << slot;
    }
}

TEST_F(CharaTest, FixStatusWithValuesOutsideTheNumbers) {
    struct Case {
        int32_t slot;
        float value;
        float CChara::*field;
        float want;
    };
    // NaN and minus infinity end at the lower bound of the value they reach. Plus infinity ends at
    // the upper one: the max of 10 for a current gauge, 30 for speed, and FLT_MAX where there is
    // no smaller limit, so that later arithmetic starts from a finite number.
    const Case cases[] = {
        {1, kNaN, &CChara::life, 0},   // a NaN life: dead at the next update
        {1, kInf, &CChara::life, 10},  // full
        {1, -kInf, &CChara::life, 0},
        {0, kNaN, &CChara::actionGauge, 0},
        {2, kNaN, &CChara::magicGauge, 0},
        {4, kNaN, &CChara::lifeMax, 0.1f},  // a NaN bonus: the max at its floor
        {4, kInf, &CChara::lifeMax, FLT_MAX},
        {4, -kInf, &CChara::lifeMax, 0.1f},
        {5, kNaN, &CChara::magicGaugeMax, 0},
        {3, kInf, &CChara::actionGaugeMax, FLT_MAX},
        {6, kNaN, &CChara::attack, 0},
        {6, kInf, &CChara::attack, FLT_MAX},
        {9, -kInf, &CChara::magicDefense, 0},
        {10, kInf, &CChara::speed, 30},
        {10, kNaN, &CChara::speed, 0},
        {10, -kInf, &CChara::speed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " " << c.value);
        CChara chara(data_.get(), 1);
        chara.FixStatus(c.slot, c.value);
        EXPECT_EQ(chara.*c.field, c.want);
        // Every derived value stays a number within its bounds.
        for (float v : {chara.actionGauge, chara.life, chara.magicGauge, chara.actionGaugeMax,
                        chara.lifeMax, chara.magicGaugeMax, chara.attack, chara.speed})
            EXPECT_FALSE(std::isnan(v));
    }
}

}  // namespace
