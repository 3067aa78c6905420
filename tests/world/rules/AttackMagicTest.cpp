// The attack kinds on the play harness: who an area attack hits, where the views centre, the
// ring layout and every trail style's count and first trails, a miss, the absorptions, the
// marker of a fully absorbed hit, and bad ranges, angles, styles and places.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "scenario/AttributeData.h"
#include "tests/world/MagicFixture.h"
#include "world/rules/MagicCasting.h"
#include "world/view/Particles.h"

namespace {

using namespace worldtest;

constexpr float kRoot2 = 0.70710678f;

class AttackMagic : public MagicTest {
protected:
    // The trails of a casting without windows as its loop starts, oldest first.
    std::vector<CTrailEffect> TrailsOf(CMagicData& m, CChara* caster) {
        std::vector<CTrailEffect> made;
        AtTrailLoop([&] {
            for (CTrailEffect* t : Trails()) made.push_back(*t);
        });
        EXPECT_EQ(m.Execute(-1, -1, caster, 1, 10, false), 1);
        EXPECT_EQ(g_trails, nullptr);  // the loop ran them out
        return made;
    }
    static void ExpectAt(const CTrailEffect& t, float x, float y, float z) {
        const size_t head = size_t(t.numPoints - 1);
        EXPECT_NEAR(t.x[head], x, 1e-4f);
        EXPECT_NEAR(t.y[head], y, 1e-4f);
        EXPECT_NEAR(t.z[head], z, 1e-4f);
    }
    static float Speed(const CTrailEffect& t) {
        return std::sqrt(t.vx * t.vx + t.vy * t.vy + t.vz * t.vz);
    }
    static float ChestZ(const CChara* c) { return float(c->z) + float(c->height) / 2.0f; }
};

TEST_F(AttackMagic, TargetAllWithMinimumZeroHurtsTheCasterWithoutTheFlagNever) {
    CChara* hero = Hero(4, 4, 2);
    CChara* foe = Foe(5, 4);
    auto m = Area(360, 0, 2);
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(hero->life, 97);  // the cost alone
    EXPECT_EQ(foe->life, 90);
    m->area.target.value = 1;
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(hero->life, 84);  // the cost and the hit
    EXPECT_EQ(foe->life, 80);
}

TEST_F(AttackMagic, TheAreaViewCentresOnTheCasterAtThreeSixtyAndHalfwayOutAtNinety) {
    CChara* hero = Hero(2, 4, 2);
    Foe(4, 4);
    struct Case {
        int32_t degrees;
        float x;
    };
    // Range 1-3: outer 3.5; at 90 degrees the centre lies 1.75 ahead; at 270 less far.
    const Case cases[] = {{360, 2.0f}, {90, 3.75f}, {270, 2.0f + (3.5f - 3.5f * kRoot2) / 2}};
    for (const Case& c : cases) {
        auto m = Area(c.degrees, 1, 3);
        m->area.effectPattern.value = 99;
        std::pair<int32_t, int32_t> during;
        AtTrailLoop([&] { during = Origin(); });
        EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
        EXPECT_EQ(during, OriginFor(c.x, 4, 1)) << c.degrees;
    }
}

TEST_F(AttackMagic, TheRingsOfNinetyDegreesFromOneToThree) {
    const CMagicReach r = MagicReach(1, 3, 0, 10);
    EXPECT_EQ(r.inner, 0.5f);
    EXPECT_EQ(r.outer, 3.5f);
    std::vector<int> points(7, 0);
    int rings = 0;
    ForEachRingPoint(0, 0, 1, 0, 0, 1, r.inner, r.outer, 90, 2.0f, 90.0f, [&](const CRingPoint& p) {
        rings = p.n;
        ++points.at(size_t(p.i));
    });
    EXPECT_EQ(rings, 6);
    EXPECT_EQ(points.front(), 3);
    EXPECT_EQ(points.back(), 12);
    int total = 0;
    for (int n : points) total += n;
    EXPECT_EQ(total, 51);

    // Outer below inner + 0.25: no rings to step, the one ring at the inner radius.
    std::vector<float> radii;
    ForEachRingPoint(0, 0, 1, 0, 0, 1, 4.5f, 2.5f, 90, 2.0f, 90.0f,
                     [&](const CRingPoint& p) { radii.push_back(p.r); });
    ASSERT_FALSE(radii.empty());
    for (float radius : radii) EXPECT_EQ(radius, 4.5f);
    // Rings and steps stop at 100: range 9-60 all round makes the most, 101 x 101.
    int count = 0;
    ForEachRingPoint(0, 0, 1, 0, 0, 1, 8.5f, 60.5f, 360, 2.0f, 90.0f,
                     [&](const CRingPoint&) { ++count; });
    EXPECT_EQ(count, 101 * 101);
}

TEST_F(AttackMagic, AreaTrailStyles) {
    CChara* hero = Hero(2, 4, 2);
    Foe(4, 4);
    auto m = Area(90, 1, 3);
    m->area.effectColor1 = 0x112233;
    m->area.effectColor2 = 0x445566;

    // 0 rising rings: 51 sparks, a ring's delay its index.
    std::vector<CTrailEffect> t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 51u);
    ExpectAt(t.front(), 2 + 0.5f * kRoot2, 4 - 0.5f * kRoot2, 1);
    ExpectAt(t.back(), 2 + 3.5f * kRoot2, 4 + 3.5f * kRoot2, 1);
    EXPECT_EQ(t.front().delay, 0);
    EXPECT_EQ(t.back().delay, 6);
    EXPECT_EQ(t.front().numPoints, 1);
    EXPECT_EQ(t.front().vz, 1.5f);
    EXPECT_EQ(t.front().gravity, 0.2f);
    EXPECT_EQ(t.front().fadeDecay, 0.1f);
    for (const CTrailEffect& e : t) {
        EXPECT_TRUE(e.colour == 0x112233 || e.colour == 0x445566);
        EXPECT_TRUE(e.width >= 15 && e.width <= 25) << e.width;
    }

    // 1 sweep: the delays run across each ring.
    m->area.effectPattern.value = 1;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 51u);
    EXPECT_LE(t.front().delay, 2);
    EXPECT_GE(t.back().delay, 10);  // 11 x 90 / 9 / 11
    EXPECT_LE(t.back().delay, 12);
    EXPECT_EQ(t.front().vz, 2.0f);
    EXPECT_EQ(t.front().gravity, 0.3f);

    // 2 fan of rays: round(3.5 x 90 x pi / 360) = 3: four rays from the inner radius.
    m->area.effectPattern.value = 2;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 4u);
    ExpectAt(t.front(), 2 + 0.5f * kRoot2, 4 - 0.5f * kRoot2, 1);
    EXPECT_NEAR(t.front().vx, 0.5f * kRoot2, 1e-6f);
    EXPECT_NEAR(t.front().vy, -0.5f * kRoot2, 1e-6f);
    EXPECT_EQ(t.front().numPoints, 10);
    EXPECT_EQ(t.front().width, 30.0f);
    EXPECT_EQ(t.front().fadeDecay, 1.0f / 3.0f);

    // 3 falling rain: rings 0-3 of 2, 3, 5 and 6 drops, 20 up and 2 back.
    m->area.effectPattern.value = 3;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 16u);
    ExpectAt(t.front(), 2 + 0.5f * kRoot2 - 2, 4 - 0.5f * kRoot2, 21);
    EXPECT_EQ(t.front().vx, 0.1f);
    EXPECT_EQ(t.front().vz, -1.0f);
    EXPECT_EQ(t.front().fade, 5.0f);
    for (const CTrailEffect& e : t) EXPECT_TRUE(e.delay >= 0 && e.delay < 60);
}

TEST_F(AttackMagic, SingleTrailStyles) {
    CChara* hero = Hero(1, 4, 2);
    CChara* foe = Foe(4, 4);
    const float cz = ChestZ(hero), tz = ChestZ(foe);
    auto m = Single(1, 5);

    // 0 beam: a quarter unit apart over 3 units, 13 trails flying along the line.
    std::vector<CTrailEffect> t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 13u);
    ExpectAt(t.front(), 1, 4, cz);
    ExpectAt(t.back(), 4, 4, tz);
    EXPECT_EQ(t.front().vx, 1.0f);
    EXPECT_EQ(t.front().numPoints, 5);
    EXPECT_EQ(t.front().fade, 2.0f);
    EXPECT_EQ(t.front().homing, 0.0f);

    // 1 homing darts: 11 from the caster's chest, delays 0-10, homing on the target.
    m->single.effectPattern.value = 1;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 11u);
    for (size_t i = 0; i < t.size(); ++i) {
        ExpectAt(t[i], 1, 4, cz);
        EXPECT_EQ(t[i].delay, int32_t(i));
        EXPECT_NEAR(Speed(t[i]), 1.0f, 1e-5f);
        EXPECT_EQ(t[i].homing, 0.3f);
        EXPECT_EQ(t[i].tx, 4.0f);
        EXPECT_EQ(t[i].fade, 4.75f);
    }

    // 2 burst: 31 from 3 units around the target toward it.
    m->single.effectPattern.value = 2;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 31u);
    for (const CTrailEffect& e : t) {
        const size_t head = size_t(e.numPoints - 1);
        const float dx = e.x[head] - 4, dy = e.y[head] - 4, dz = e.z[head] - tz;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 3.0f, 1e-4f);
        EXPECT_NEAR(Speed(e), 1.0f, 1e-5f);
    }
    EXPECT_EQ(t.back().delay, 30);

    // 3 gather and release: 21 above the caster, then 21 more at frame 48 to the target.
    m->single.effectPattern.value = 3;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 42u);
    const float h = float(hero->z) + float(hero->height) + 3;
    EXPECT_EQ(t[20].delay, 20);
    EXPECT_EQ(t[0].homing, 0.4f);
    EXPECT_EQ(t[0].tz, h);
    EXPECT_EQ(t[0].fade, 8.0f);
    const float length = std::sqrt(3.0f * 3.0f + (tz - cz - 3) * (tz - cz - 3));
    EXPECT_EQ(t[21].delay, 48);
    EXPECT_EQ(t[41].homing, 0.1f);
    EXPECT_NEAR(t[21].fade, 1.0f + length / 4, 1e-5f);
    EXPECT_NEAR(Speed(t[21]), 1.0f, 1e-5f);
}

TEST_F(AttackMagic, StylesOutsideTheTablesMakeNoTrailsAndTheLoopRunsOneFrame) {
    CChara* hero = Hero(2, 4, 2);
    CChara* foe = Foe(4, 4);
    auto area = Area(90, 1, 3);
    auto single = Single(1, 3);
    for (int32_t style : {-1, 4, 99}) {
        area->area.effectPattern.value = style;
        single->single.effectPattern.value = style;
        area->trailBlend.value = style;  // blend modes outside 0-2 too
        for (CMagicData* m :
             {static_cast<CMagicData*>(area.get()), static_cast<CMagicData*>(single.get())}) {
            const int presents = h.host.PresentCount();
            EXPECT_TRUE(TrailsOf(*m, hero).empty()) << style;
            EXPECT_EQ(h.host.PresentCount() - presents, 2 * kViewPumps + 1) << style;
        }
    }
    EXPECT_LT(foe->life, 100);
}

TEST_F(AttackMagic, TheSingleViewCentresEightBeforeAFarTargetAndHalfwayToANearOne) {
    h.UseFlatMap(24, 3);
    CChara* hero = Hero(1, 1, 2);
    struct Case {
        int32_t at;
        float x;
    };
    const Case cases[] = {{21, 13.0f}, {11, 6.0f}};
    for (const Case& c : cases) {
        CChara* foe = Foe(c.at, 1);
        auto m = Single(1, 30);
        m->single.effectPattern.value = 99;
        std::pair<int32_t, int32_t> during;
        AtTrailLoop([&] { during = Origin(); });
        EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
        EXPECT_EQ(during, OriginFor(c.x, 1, 1)) << c.at;
        RemoveMapChara(foe);
    }
}

TEST_F(AttackMagic, AMissPaysEmptiesAndRecordsButShowsNothing) {
    CChara* hero = Hero(1, 4, 2);
    CChara* foe = Foe(3, 4);
    hero->magicHitRate = 0;
    auto m = Single(1, 3);
    m->single.special.value = 1;
    m->single.specialRate.SetFloat(50);
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(foe->life, 100);
    EXPECT_EQ(hero->life, 97);
    EXPECT_EQ(hero->magicGauge, 16);
    EXPECT_EQ(hero->actionGauge, 0);
    EXPECT_EQ(UseRecords(), 1);
    // No number over anybody: the name popup alone.
    int texts = 0;
    for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next()) {
        EXPECT_STREQ(p->text.text, "Bolt");
        ++texts;
    }
    EXPECT_EQ(texts, 1);
}

TEST_F(AttackMagic, AbsorptionOfLifeAndMagicGaugeIsClamped) {
    struct Case {
        int32_t special;
        float life, magic;  // the caster's before
        float wantLife, wantMagic, wantLifeChange, wantMagicChange;
    };
    const Case cases[] = {
        {1, 50, 10, 70, 10, -20, 0},   // half of a 40 loss
        {1, 90, 10, 100, 10, -20, 0},  // clamped to the maximum, the change as gained
        {2, 50, 10, 50, 20, 0, -20},   // clamped to the maximum gauge of 20
        {2, 50, 0, 50, 20, 0, -20},   {3, 50, 10, 50, 10, 0, 0},  // instant death: no effect
        {0, 50, 10, 50, 10, 0, 0},
    };
    for (const Case& c : cases) {
        CChara* hero = Hero(1, 4, 2);
        CChara* foe = Foe(3, 4);
        auto m = Single(1, 3);
        m->lifeCost.value = 0;
        m->magicCost.value = 0;
        m->single.special.value = c.special;
        m->single.specialRate.SetFloat(50);
        hero->life = c.life;
        hero->magicGauge = c.magic;
        EXPECT_EQ(m->Execute(-1, -1, hero, 1, 40, false), 1);
        EXPECT_EQ(foe->life, 60) << c.special;
        EXPECT_EQ(foe->lifeChange, 40);
        EXPECT_EQ(hero->life, c.wantLife) << c.special;
        EXPECT_EQ(hero->magicGauge, c.wantMagic) << c.special;
        EXPECT_EQ(hero->lifeChange, c.wantLifeChange) << c.special;
        EXPECT_EQ(hero->magicChange, c.wantMagicChange) << c.special;
        RemoveMapChara(hero);
        RemoveMapChara(foe);
    }
}

TEST_F(AttackMagic, ACasterThatPaidItsLastLifeAbsorbsNothing) {
    for (int32_t special : {1, 2}) {
        SCOPED_TRACE(special);
        CChara* hero = Hero(1, 4, 2);
        CChara* foe = Foe(3, 4);
        auto m = Single(1, 3);
        m->lifeCost.value = 50;
        m->magicCost.value = 0;
        m->single.special.value = special;
        m->single.specialRate.SetFloat(50);
        hero->life = 50;
        hero->magicGauge = 10;
        EXPECT_EQ(m->Execute(-1, -1, hero, 1, 40, false), 1);
        EXPECT_EQ(foe->lifeChange, 40);
        EXPECT_EQ(hero->life, 0);
        EXPECT_EQ(hero->magicGauge, 10);
        EXPECT_EQ(hero->lifeChange, 0);
        EXPECT_EQ(hero->magicChange, 0);
        // Its next frame finds it dead.
        hero->UpdateCommon();
        EXPECT_EQ(hero->deaths, 1);
        EXPECT_EQ(hero->life, 0);
        RemoveMapChara(hero);
        RemoveMapChara(foe);
    }
}

TEST_F(AttackMagic, AFullyAbsorbedHitShowsTheMarkerAndAbsorbsNothing) {
    CScenarioData& root = h.Scenario();
    auto* fire = NamedRecord<CAttributeData>(1, "fire");
    auto* water = NamedRecord<CAttributeData>(2, "water");
    auto* nothing = RefEntry<CAttributeRelation>(water);
    nothing->percent.value = 0;
    fire->relations = nothing;
    root.attributeList = Chained<CAttributeData>({fire, water});
    CharaSpec spec = WalkerSpec();
    spec.id = 7;
    spec.name = "puddle";
    CCharaData* def = h.AddDef(spec);
    def->attributes = RefEntry<CCharaAttributeList>(water);
    CChara* hero = Hero(1, 4, 2);
    CChara* foe = h.Spawn(7, 3, 4, 0);
    ASSERT_NE(foe, nullptr);
    foe->SetGroup(b_.get());
    auto m = Single(1, 3);
    m->attribute.record = fire;
    m->single.special.value = 1;
    m->single.specialRate.SetFloat(50);
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 40, false), 1);
    EXPECT_EQ(foe->life, 100);
    EXPECT_EQ(foe->lifeChange, 0.1f);
    EXPECT_EQ(hero->lifeChange, 0);
    EXPECT_EQ(hero->life, 97);
    // Percentage 0: no marker.
    m->single.powerRate.value = 0;
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 40, false), 1);
    EXPECT_EQ(foe->lifeChange, 0);
}

TEST_F(AttackMagic, EveryTargetHitRollsTheLinksIsRecalculatedAndClamped) {
    CScenarioData& root = h.Scenario();
    auto* poison = NamedRecord<CDisorderData>(1, "poison");
    poison->effects = new CDisorderEffect;  // attack + 5
    poison->effects->type.value = 3;
    poison->effects->value.SetFloat(5.0f);
    root.disorderList = poison;
    CChara* hero = Hero(2, 4, 2);
    CChara* weak = Foe(4, 4);
    CChara* strong = Foe(4, 5);
    ASSERT_TRUE(strong->AddDisorder(poison));
    EXPECT_EQ(strong->attack, 15);
    strong->defense = 0;  // the recalculation brought it back
    weak->life = 30;
    auto m = Area(90, 1, 3);
    auto* cure = new CDisorderLink;
    cure->ref.record = poison;
    cure->chance.value = -100;
    m->disorders = cure;
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 40, false), 1);
    EXPECT_EQ(weak->life, 0);  // 40 of 30: clamped, dead
    EXPECT_EQ(strong->life, 60);
    EXPECT_EQ(strong->disorders, nullptr);
    EXPECT_EQ(strong->attack, 10);  // recalculated without the poison
}

TEST_F(AttackMagic, ATargetOnTheCastersPointOrHighAbove) {
    CChara* hero = Hero(2, 4, 2);
    CChara* foe = h.Spawn(kWalker, 2, 4, 0, 1, 3);  // stacked on the caster's place
    ASSERT_NE(foe, nullptr);
    foe->SetGroup(b_.get());
    foe->defense = 0;
    auto m = Single(0, 3);
    // The beam runs ahead of the caster; the view centres on it at its height.
    std::pair<int32_t, int32_t> during;
    std::vector<CTrailEffect> t;
    AtTrailLoop([&] {
        during = Origin();
        for (CTrailEffect* e : Trails()) t.push_back(*e);
    });
    ASSERT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(during, OriginFor(2, 4, 1));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].vx, 1.0f);
    EXPECT_EQ(t[0].vy, 0.0f);
    EXPECT_EQ(foe->life, 90);
    for (int32_t style = 1; style <= 3; ++style) {
        m->single.effectPattern.value = style;
        EXPECT_FALSE(TrailsOf(*m, hero).empty());
    }
    // High above (the reach is flat): the beam stops at the areas' most, 10,201 trails.
    RemoveMapChara(foe);
    PutStack(*g_currentMap, 4, 4, NewSurface(h.World(), 4, 4, 0, 5000, kGround));
    CChara* high = Foe(4, 4);
    ASSERT_EQ(high->z, 5000);
    m->single.effectPattern.value = 0;
    t = TrailsOf(*m, hero);
    EXPECT_EQ(t.size(), 10201u);
    EXPECT_LT(high->life, 100);
    // A million up: the darts fade as if the target stood at the farthest beam's end, so the
    // casting still ends.
    RemoveMapChara(high);
    PutStack(*g_currentMap, 4, 4, NewSurface(h.World(), 4, 4, 0, 1000000, kGround));
    high = Foe(4, 4);
    m->single.effectPattern.value = 1;
    const int presents = h.host.PresentCount();
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0].fade, 4.0f + 2550.0f / 4);
    EXPECT_LT(h.host.PresentCount() - presents, 2 * kViewPumps + 2600);
    m->single.effectPattern.value = 3;
    t = TrailsOf(*m, hero);
    ASSERT_EQ(t.size(), 42u);
    EXPECT_EQ(t[21].fade, 1.0f + 2550.0f / 4);
}

TEST_F(AttackMagic, BadRangesAndAngles) {
    CChara* hero = Hero(4, 4, 2);
    CChara* foe = Foe(5, 4);
    struct Case {
        int32_t degrees, min, max, factor;
        int cast;
        size_t most;
    };
    const Case cases[] = {
        {90, 5, 2, 0, 0, 0},     // minimum above maximum: nobody in the band
        {0, 1, 3, 0, 1, 7 * 2},  // no opening: every ring's points at one angle
        {-90, 1, 3, 0, 0, 0},    // a negative opening takes nobody
        {720, 1, 3, 0, 1, 7 * 101}, {360, 1, INT_MAX, INT_MAX, 1, 101 * 101},
    };
    for (const Case& c : cases) {
        auto m = Area(c.degrees, c.min, c.max);
        m->area.rangeFactor.value = c.factor;
        m->area.effectPattern.value = 1;  // the sweep's delays multiply by the angle
        std::vector<CTrailEffect> t;
        if (c.cast == 1) {
            AtTrailLoop([&] {
                for (CTrailEffect* e : Trails()) t.push_back(*e);
            });
        }
        EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), c.cast);
        EXPECT_LE(t.size(), c.most) << c.degrees << " " << c.max;
        EXPECT_EQ(t.empty(), c.cast == 0);
        for (const CTrailEffect& e : t) {
            EXPECT_TRUE(std::isfinite(e.x.back()) && std::isfinite(e.y.back())) << c.degrees;
            EXPECT_GE(e.delay, 0);
        }
    }
    EXPECT_LT(foe->life, 100);
}

}  // namespace
