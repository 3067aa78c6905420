// Heal and summon magic cast on a small map: who is healed and by how much, where the view
// goes, how many trails each style makes, the summoned character's level, lifetime and place,
// and the casts that end before anything is shown.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "tests/world/CharaFixture.h"
#include "world/map/Particles.h"
#include "world/map/Trails.h"
#include "world/map/View.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/rules/CharaNodes.h"
#include "world/rules/Group.h"
#include "world/rules/UseLog.h"

namespace {

using namespace worldtest;

// Casts heal and summon records from a character on a flat 8 by 8 map and checks what the cast
// changed. Each test starts from the world SetUp builds, places its characters, makes a record
// with one of the factories and compares the answer of Execute with 0 or 1. The cast draws its
// frames inside that one call, so the host samples the view and trails at each present and the
// test reads the samples afterwards. Characters, trails, particles and use records are global
// lists, which TearDown empties for the next test. Groups are locals of a test and must be
// detached from the caster before it ends.
constexpr uint32_t kRecovery = 0x40FF40;

// Notes, at every present, where the view stands and how many trails there are.
class RecordingHost : public kestu::HeadlessHost {
public:
    struct Frame {
        int32_t originX, originY;
        int trails;
    };
    // The sample is taken during the cast because the trails have run out by the time Execute
    // returns; reading g_trails afterwards would find nothing.
    void PresentFrame(const uint32_t* pixels) override {
        frames.push_back({g_renderOriginX, g_renderOriginY, CRecord::Count(g_trails)});
        HeadlessHost::PresentFrame(pixels);
    }
    // Takes the peak, since the count falls as trails expire. With no frames recorded it answers
    // 0.
    int MostTrails() const {
        int most = 0;
        for (const Frame& f : frames) most = std::max(most, f.trails);
        return most;
    }
    // The presents that showed trails (the trail loop's frames, after the first).
    int FramesWithTrails() const {
        int n = 0;
        // The comparison adds 1 or 0, so a frame with 47 trails counts once.
        for (const Frame& f : frames) n += f.trails > 0;
        return n;
    }
    std::vector<Frame> frames;
};

class HealSummon : public testing::Test {
protected:
    // The map has to be in place before Placed can put a character on it. Colour 9 is the one
    // AnyText looks for on recovery markers, and the fixed seed makes every run draw the same
    // random numbers.
    void SetUp() override {
        auto* map = new CMap(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                PutStack(*map, x, y, NewSurface(harness_, x, y, 0, 1, kGround));
        harness_.UseMap(map);
        harness_.Scenario().systemColors[9] = kRecovery;
        data_ = MakeCharaData("hero", 10, 10, 100);
        MakeShadeSprites();
        SeedRandom(11);
    }
    // Characters were built from data_ and summoned_, so they are cleared here, while those
    // members still exist; the fixture's members are destroyed only after TearDown.
    void TearDown() override {
        ClearMapCharas();
        ClearRegisteredCharas();
        ClearTargetCharas();
        g_currentChara = nullptr;
        g_targetOrigin = nullptr;
        ClearTextParticles();
        ClearSpriteParticles();
        ClearUseRecords();
        delete g_trails;
        g_trails = nullptr;
    }

    // A living character on the map at (x, y) facing dir, with life `life` of 10.
    CChara* Placed(int32_t x, int32_t y, float life, int32_t dir = 0) {
        auto* c = new CChara(data_.get(), 1);
        // EXPECT and not ASSERT, because the ASSERT macros work only in functions returning void.
        // A failed placement is reported, but the character is still returned.
        EXPECT_TRUE(c->PutOnMap(x, y, -1, dir, 0));
        c->life = life;
        // A full gauge lets a test tell a cast that was paid for, which leaves 0, from one that
        // was refused.
        c->actionGauge = c->actionGaugeMax;
        return c;
    }
    // The power rate is a percentage of the power given to Execute: at 100 a power of 4 heals 4,
    // at 50 it heals 2.
    static std::unique_ptr<CAreaHealMagicData> AreaHeal(int32_t percentage, int32_t minRange,
                                                        int32_t maxRange, int32_t degrees) {
        auto m = std::make_unique<CAreaHealMagicData>(CMagicData("Heal"));
        m->area.powerRate.value = percentage;
        m->area.minRange.value = minRange;
        m->area.maxRange.value = maxRange;
        m->area.rangeFactor.value = 0;
        m->area.spreadAngle.value = degrees;
        return m;
    }
    static std::unique_ptr<CSingleHealMagicData> SingleHeal(int32_t percentage, int32_t maxRange) {
        auto m = std::make_unique<CSingleHealMagicData>(CMagicData("Cure"));
        m->single.powerRate.value = percentage;
        m->single.minRange.value = 0;
        m->single.maxRange.value = maxRange;
        m->single.rangeFactor.value = 0;
        return m;
    }
    // Not static like the heal factories, because the record points at the definition held by
    // summoned_. The pointer is borrowed, so the magic must not be used after the fixture is gone.
    std::unique_ptr<CSummonMagicData> Summon(int32_t percentage, int32_t lifetime) {
        auto m = std::make_unique<CSummonMagicData>(CMagicData("Call"));
        m->character.record = summoned_.get();
        m->character.value = 1;
        m->levelFactor.value = percentage;
        m->lifetime.value = lifetime;
        return m;
    }
    // The view origin that centres (x, y, z), the current one left as it was.
    static std::pair<int32_t, int32_t> OriginFor(float x, float y, float z) {
        // SetRenderCenterPoint works on the globals, so they are saved and put back. Otherwise the
        // cast under test would begin with the view already centred, and its return to the start
        // could not be told apart.
        const int32_t ox = g_renderOriginX, oy = g_renderOriginY;
        SetRenderCenterPoint(x, y, z);
        const std::pair<int32_t, int32_t> origin{g_renderOriginX, g_renderOriginY};
        g_renderOriginX = ox;
        g_renderOriginY = oy;
        return origin;
    }
    static bool AnyText(const char* text, uint32_t colour) {
        // Text and colour must match in the same particle; one with the right text in another
        // colour does not count.
        for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next())
            if (p->text == CString(text) && p->colour == colour) return true;
        return false;
    }
    // The caster's gauges and the use records, to see that nothing was paid or recorded.
    struct Gauges {
        float action, life, magic;
        // Compares the floats exactly, so even a fraction of a point paid shows as a difference.
        bool operator==(const Gauges&) const = default;
    };
    static Gauges Of(const CChara* c) { return {c->actionGauge, c->life, c->magicGauge}; }

    // The declaration order matters: members are built from top to bottom and destroyed in
    // reverse, so the host is installed before the harness starts and outlives it.
    RecordingHost host_;
    kestu::ScopedHost scoped_{host_};
    WorldHarness harness_;
    std::unique_ptr<CCharaData> data_;
    std::unique_ptr<CCharaData> summoned_ = MakeCharaData("imp", 10, 20, 200);
};

// ---- Heal -------------------------------------------------------------------------------

TEST_F(HealSummon, AnAreaHealReachingTheCasterHealsItWhenItIsItsOwnFriend) {
    auto heal = AreaHeal(100, 0, 1, 360);
    CChara* caster = Placed(3, 3, 2);
    // Without a group a character is neutral even to itself: nobody to heal.
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 0);
    EXPECT_EQ(caster->life, 2.0f);
    EXPECT_EQ(g_useRecords, nullptr);

    CGroupData record("Ours");
    CGroup ours(&record);
    caster->SetGroup(&ours);
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    EXPECT_EQ(caster->life, 6.0f);
    // A recovery is kept as a negative change: life goes from 2 to 6 and lifeChange is -4.
    EXPECT_EQ(caster->lifeChange, -4.0f);
    EXPECT_EQ(caster->actionGauge, 0.0f);
    EXPECT_TRUE(AnyText("4", kRecovery));
    // The group is a local of this test while the caster lives until TearDown, so the caster must
    // let go of it first.
    caster->SetGroup(nullptr);
}

// Pins the boundary. The friend at 5 of 10 is refused by both magics, and at 4.5 it is healed by 3
// to 7.5. The caster at full life never qualifies, so it cannot be the one that makes a cast
// answer 1.
TEST_F(HealSummon, TheAIHealsOnlyBelowHalfLife) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 10);
    CChara* friendly = Placed(2, 3, 5);  // ahead in facing 0, at exactly half
    caster->SetGroup(&ours);
    friendly->SetGroup(&ours);
    auto area = AreaHeal(100, 0, 2, 360);
    auto single = SingleHeal(100, 2);
    EXPECT_EQ(area->Execute(-1, -1, caster, 1, 3.0f, false), 0);
    EXPECT_EQ(single->Execute(-1, -1, caster, 1, 3.0f, false), 0);
    EXPECT_EQ(friendly->life, 5.0f);
    EXPECT_TRUE(host_.frames.empty());  // nothing shown
    friendly->life = 4.5f;
    EXPECT_EQ(single->Execute(-1, -1, caster, 1, 3.0f, false), 1);
    EXPECT_EQ(friendly->life, 7.5f);
    EXPECT_EQ(caster->life, 10.0f);
    caster->SetGroup(nullptr);
    friendly->SetGroup(nullptr);
}

TEST_F(HealSummon, ASingleHealOnTheCasterCentresOnItAndSparklesAroundIt) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 1);
    caster->SetGroup(&ours);
    auto heal = SingleHeal(50, 3);
    // Read before anything moves the view, to check at the end that the cast put it back.
    const int32_t startX = g_renderOriginX, startY = g_renderOriginY;
    float wx = 0, wy = 0, wz = 0;
    caster->GetWorldPos(&wx, &wy, &wz);
    const auto centre = OriginFor(wx, wy, float(caster->z));
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    // 50 % of a power of 4 is 2, added to a life of 1.
    EXPECT_EQ(caster->life, 3.0f);
    int centred = 0;
    // Only the frames with trails are held to the centre, since the view has returned to its start
    // when the cast is over.
    for (const RecordingHost::Frame& f : host_.frames)
        if (f.trails > 0) {
            EXPECT_EQ(f.originX, centre.first);
            EXPECT_EQ(f.originY, centre.second);
            ++centred;
        }
    // Without this the loop above would pass when no frame showed a trail.
    EXPECT_GT(centred, 0);
    EXPECT_EQ(host_.MostTrails(), 31);
    EXPECT_EQ(g_renderOriginX, startX);  // and back
    EXPECT_EQ(g_renderOriginY, startY);
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, AHealOnAFullLifeShowsItsRecoveryAndLeavesTheLifeAtItsMaximum) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 10);
    caster->SetGroup(&ours);
    auto heal = AreaHeal(100, 0, 1, 360);
    std::string error;
    // Cast with 0, 0 the heal asks for its target in a selection window, and the scheduled Z
    // decides there. The AI's half-life rule does not apply on this path, so a full life can be
    // healed.
    ASSERT_TRUE(host_.LoadSchedule("on \"window select\" tap Z\n", error)) << error;
    EXPECT_EQ(heal->Execute(0, 0, caster, 1, 2.5f, false), 1);
    // 10 + 2.5 is held at the maximum of 10, while lifeChange keeps the whole -2.5.
    EXPECT_EQ(caster->life, 10.0f);
    EXPECT_EQ(caster->lifeChange, -2.5f);
    // Either text passes, so the test does not fix how a fraction is printed.
    EXPECT_TRUE(AnyText("2.5", kRecovery) || AnyText("3", kRecovery));
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, AHealOfNothingStillRollsItsDisordersAndShowsNoMarker) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 2);
    caster->SetGroup(&ours);
    CDisorderData poison("Poison");
    auto* link = new CDisorderLink;
    link->ref.record = &poison;
    // A chance of 100 keeps the result from depending on the seed.
    link->chance.value = 100;
    auto heal = AreaHeal(0, 0, 1, 360);
    heal->disorders = link;
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 0);  // the AI: below half only
    caster->life = 1;
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    EXPECT_EQ(caster->life, 1.0f);
    EXPECT_EQ(caster->lifeChange, 0.0f);  // no -0.1 marker without a percentage
    ASSERT_NE(caster->disorders, nullptr);
    EXPECT_EQ(caster->disorders->Disorder(), &poison);
    // The disorder on the caster refers to poison, a local, so it has to go before the test ends.
    caster->RemoveAllDisorders();
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, EachTrailStyleMakesItsTrails) {
    CGroupData record("Ours");
    CGroup ours(&record);
    struct Case {
        int32_t kind;  // 3 area heal, 4 single heal, 5 summon
        int32_t style;
        int trails;
    };
    // The area heal of range 0-1 in 360 degrees has rings of radius -1 to 1.5 in steps of 0.5,
    // of 2, 2, 2, 7, 14 and 20 points.
    const Case cases[] = {
        {3, 0, 47}, {3, 1, 47}, {3, 2, 47}, {3, 3, 47}, {3, 4, 0},  {3, -1, 0},
        {4, 0, 31}, {4, 1, 31}, {4, 2, 31}, {4, 3, 41}, {4, 99, 0}, {5, 0, 31},
        {5, 1, 31}, {5, 2, 31}, {5, 3, 41}, {5, 4, 0},  {5, -1, 0},
    };
    // Each case gets a new caster, since a cast spends the gauge and changes the life. A life of 1
    // of 10 is low enough for the AI to heal.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " style " << k.style);
        CChara* caster = Placed(3, 3, 1);
        caster->SetGroup(&ours);
        auto area = AreaHeal(100, 0, 1, 360);
        auto single = SingleHeal(100, 1);
        auto summon = Summon(100, 1);
        area->area.effectPattern.value = k.style;
        single->single.effectPattern.value = k.style;
        summon->effectPattern.value = k.style;
        CMagicData* magic = k.kind == 3   ? static_cast<CMagicData*>(area.get())
                            : k.kind == 4 ? static_cast<CMagicData*>(single.get())
                                          : static_cast<CMagicData*>(summon.get());
        // The peak of an earlier case, such as 47, would otherwise hide a smaller count in this
        // one.
        host_.frames.clear();
        // A style that makes no trails must still answer 1: the style changes only what is shown.
        EXPECT_EQ(magic->Execute(-1, -1, caster, 1, 1.0f, false), 1);
        EXPECT_EQ(host_.MostTrails(), k.trails);
        EXPECT_EQ(g_trails, nullptr);  // the loop ran them out
        if (k.trails == 0) {
            EXPECT_EQ(host_.FramesWithTrails(), 0);
        }
        caster->SetGroup(nullptr);
        ClearMapCharas();
    }
}

// ---- Summon -----------------------------------------------------------------------------

TEST_F(HealSummon, TheSummonedLevelAndLifetimeAreRoundedSaturatedAndClamped) {
    struct Case {
        int32_t percentage, level, lifetime;
        int32_t wantLevel, wantFrames;
    };
    // The level is the percentage of the cast level, rounded and then held between 1 and 10: -50 %
    // of 9 is negative and becomes 1. The lifetime is seconds times 30 frames, never below 1, so 3
    // seconds give 90.
    const Case cases[] = {
        {50, 7, 2, 4, 60},  // 3.5 away from zero
        {40, 1, 0, 1, 1},   // level 0 clamped to 1; lifetime 0 lasts a frame
        {100, 3, -1, 3, 1},
        {0, 9, 1, 1, 30},
        {-50, 9, 1, 1, 30},
        {INT_MAX, 7, INT_MAX, 10, INT_MAX},  // the products in 64 bits, saturated
        {INT_MAX, INT_MAX, INT_MIN, 10, 1},
        {150, 5, 3, 8, 90},  // 7.5 away from zero
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.percentage << " % of " << k.level << ", " << k.lifetime << " s");
        CChara* caster = Placed(3, 3, 10, 2);
        caster->z = 1;
        auto summon = Summon(k.percentage, k.lifetime);
        EXPECT_EQ(summon->Execute(-1, -1, caster, k.level, 1.0f, false), 1);
        CChara* imp = caster->summoned;
        // The checks below read through imp, so the test has to stop here when there is none.
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->level, k.wantLevel);
        EXPECT_EQ(imp->lifetime, k.wantFrames);
        EXPECT_EQ(imp->summoner, caster);
        EXPECT_EQ(imp->actionGauge, 0.0f);
        EXPECT_EQ(imp->life, imp->lifeMax);
        EXPECT_EQ(imp->fade, 1.0f);
        EXPECT_EQ(imp->x, caster->x);
        EXPECT_EQ(imp->y, caster->y);
        EXPECT_EQ(imp->z, caster->z);
        EXPECT_EQ(imp->group, caster->group);
        EXPECT_NE(imp->cell, nullptr);
        bool onMap = false;
        for (CCharaList* n = g_mapCharas; n != nullptr; n = n->Next()) onMap |= n->Chara() == imp;
        EXPECT_TRUE(onMap);
        ClearMapCharas();
    }
}

// The first summoned character is read again after the second cast, so the test relies on a
// replaced one being killed but not deleted by that cast.
TEST_F(HealSummon, ASecondSummonReplacesTheFirstAndTheSummonedStandWithTheCaster) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 10, 1);
    caster->SetGroup(&ours);
    auto summon = Summon(100, 5);
    ASSERT_EQ(summon->Execute(-1, -1, caster, 2, 1.0f, false), 1);
    CChara* first = caster->summoned;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->group, &ours);
    EXPECT_EQ(caster->Relation(first), RELATION_FRIEND);
    EXPECT_GT(first->life, 0.0f);
    // Both stand in the caster's cell.
    int inCell = 0;
    ForEachLinkedChara(caster->cell, [&](CChara* c) { inCell += c == caster || c == first; });
    EXPECT_EQ(inCell, 2);
    // The gauge is not refilled between the casts, and the second must answer 1 all the same.
    ASSERT_EQ(summon->Execute(-1, -1, caster, 2, 1.0f, false), 1);
    EXPECT_NE(caster->summoned, first);
    EXPECT_NE(caster->summoned, nullptr);
    EXPECT_LE(first->life, 0.0f);  // killed before the new one came
    EXPECT_EQ(first->summoner, nullptr);
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, ASummonWithoutItsCharacterAnswers0BeforeAnythingIsShownOrPaid) {
    CChara* caster = Placed(3, 3, 10);
    auto summon = Summon(100, 5);
    summon->character.record = nullptr;
    // With costs of 3 and 2 a payment made too early would show in the gauges.
    summon->lifeCost.value = 3;
    summon->magicCost.value = 2;
    caster->magicGauge = 5;
    const Gauges before = Of(caster);
    const size_t audio = host_.AudioLines().size();
    EXPECT_EQ(summon->Execute(0, 0, caster, 1, 1.0f, false), 0);
    EXPECT_EQ(Of(caster), before);
    EXPECT_EQ(caster->summoned, nullptr);
    EXPECT_EQ(g_useRecords, nullptr);
    EXPECT_TRUE(host_.frames.empty());
    EXPECT_EQ(host_.AudioLines().size(), audio);
    EXPECT_EQ(g_textParticles, nullptr);
    // With its character the same casting pays.
    summon->character.record = summoned_.get();
    // The counterpart that proves the refusal came from the absent character: the same cast now
    // takes life from 10 to 7, magic from 5 to 3 and the whole action gauge.
    EXPECT_EQ(summon->Execute(0, 0, caster, 1, 1.0f, false), 1);
    EXPECT_EQ(Of(caster), (Gauges{0, 7, 3}));
    EXPECT_NE(g_useRecords, nullptr);
}

}  // namespace
