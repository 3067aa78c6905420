// Heal and summon magic cast on a small map: who is healed and by how much, where the view
// goes, how many trails each style makes, the summoned character's level, lifetime and place,
// and the casts that end before anything is shown.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "tests/world/GoldenSupport.h"
#include "tests/world/PlayHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/UseLog.h"
#include "world/view/Particles.h"
#include "world/view/Trails.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"

namespace {

using namespace worldtest;

// Casts heal and summon magic through Execute on a small harness map and checks both what lasts
// (life, gauges, group, summoned character) and what was on screen meanwhile. Execute returns
// after its view moves and trail loop are over, so hooks on the presents note the view origin, the
// trail count, one trail and one picture for the test to read afterwards. Healing depends on
// relations, so most tests lend the caster a local group and take it off before that group goes
// out of scope. A derived fixture reuses the builders to compare the texts of Describe.
constexpr uint32_t kRecovery = 0x40FF40;
constexpr int32_t kImp = 3;
// The render passes of the view's return after the summon: its 7 pictures.
constexpr int32_t kViewBackPasses = 7;  // the summoned character's definition: highest level 10

// The notes in frames_, newest_, trailFrames_ and picture_ are filled by the hooks of
// WatchPresents while a cast runs. A test that casts several times and judges each cast alone must
// call WatchPresents again before each one.
class HealSummon : public testing::Test {
protected:
    // Where the view stands and how many trails there are, after a present.
    struct Frame {
        int32_t originX, originY;
        int trails;
    };

    void SetUp() override {
        // A colour set for recovery alone, so AnyText can tell a recovery marker from other text
        // with the same digits.
        h_.Scenario().systemColors[9] = kRecovery;
        CharaSpec imp = WalkerSpec();
        imp.id = kImp;
        imp.name = "imp";
        // The upper bound that the saturated summon cases run into: their huge levels come out as
        // 10.
        imp.maxLevel = 10;
        h_.AddDef(imp);
        // Trail positions are random within limits; a fixed seed makes each run of a test repeat
        // the same ones.
        SeedRandom(11);
        // The schedule's "on" lines see the world's trace lines.
        SetTraceSink([this](const std::string& line) { h_.host.NoteTraceLine(line); });
        WatchPresents();
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        // The trail list is global, so a test that stops early could leave trails to the next one.
        // Deleting a null pointer is harmless, and the reset keeps the stale address from being
        // used.
        delete g_trails;
        g_trails = nullptr;
    }

    // Notes the view origin and the trail count after each of the next presents.
    void WatchPresents() {
        frames_.clear();
        newest_.reset();
        trailFrames_ = 0;
        // Hooks are set for absolute present numbers, so counting starts from the presents already
        // made. Presents beyond the 1000 that follow leave no note.
        const int from = h_.host.PresentCount() + 1;
        for (int n = from; n < from + 1000; ++n)
            h_.host.AtPresent(n, [this](kestu::HeadlessHost&) {
                frames_.push_back({g_renderOriginX, g_renderOriginY, CRecord::Count(g_trails)});
                // A copy, taken once: by the time Execute returns, the loop has run the trails out
                // and g_trails is null again. The null test on newest_ keeps later frames from
                // replacing it.
                if (g_trails != nullptr && newest_ == nullptr)
                    newest_ = std::make_unique<CTrailEffect>(*g_trails);
                // The count goes up only on presents that have trails, because the left side is
                // tested first. The picture therefore doesn't depend on how many presents the view
                // needs to reach its target.
                if (g_trails != nullptr && ++trailFrames_ == kPictureFrame) {
                    // The middle of the screen, where the view centres.
                    picture_.Create(kPictureWidth, kPictureHeight);
                    // Copies the 256 by 192 area whose top left corner is at 192, 144 on a screen
                    // 640 pixels wide (320 - 128 and 240 - 96).
                    for (int y = 0; y < kPictureHeight; ++y)
                        for (int x = 0; x < kPictureWidth; ++x)
                            picture_.pixels[size_t(y) * kPictureWidth + x] =
                                g_screen->pixels[size_t(y + 240 - kPictureHeight / 2) * 640 + x +
                                                 320 - kPictureWidth / 2];
                }
            });
    }
    // The peak stands for the number of trails made, since the list shrinks as they run out. It is
    // 0 when nothing was presented.
    int MostTrails() const {
        int most = 0;
        for (const Frame& f : frames_) most = std::max(most, f.trails);
        return most;
    }
    int FramesWithTrails() const {
        int n = 0;
        for (const Frame& f : frames_) n += f.trails > 0;
        return n;
    }

    // A walker (life 100) at (x, y) facing dir with that life and a full action gauge.
    CChara* Placed(int32_t x, int32_t y, float life, int32_t dir = 0) {
        CChara* c = h_.Spawn(kWalker, x, y, dir);
        EXPECT_NE(c, nullptr);
        c->life = life;
        // Filled so that a paid cast is visible: the tests expect it to be 0 afterwards.
        c->actionGauge = c->actionGaugeMax;
        return c;
    }
    static std::unique_ptr<CAreaHealMagicData> AreaHeal(int32_t percentage, int32_t minRange,
                                                        int32_t maxRange, int32_t degrees) {
        auto m = std::make_unique<CAreaHealMagicData>(CMagicData("Heal"));
        m->area.powerRate.value = percentage;
        m->area.minRange.value = minRange;
        m->area.maxRange.value = maxRange;
        // Keeps the range free of the caster's strength, so the reach in these tests is just
        // minRange to maxRange. The description test sets its own factor.
        m->area.rangeFactor.value = 0;
        m->area.spreadAngle.value = degrees;
        return m;
    }
    static std::unique_ptr<CSingleHealMagicData> SingleHeal(int32_t percentage, int32_t maxRange) {
        auto m = std::make_unique<CSingleHealMagicData>(CMagicData("Cure"));
        m->single.powerRate.value = percentage;
        // A minimum of 0 puts the caster itself within reach, which the tests with a lone caster
        // need.
        m->single.minRange.value = 0;
        m->single.maxRange.value = maxRange;
        m->single.rangeFactor.value = 0;
        return m;
    }
    // Not static like the heal builders, because the record comes from the harness's definitions.
    // Both the record pointer and its id are filled in.
    std::unique_ptr<CSummonMagicData> Summon(int32_t percentage, int32_t lifetime) {
        auto m = std::make_unique<CSummonMagicData>(CMagicData("Call"));
        m->character.record = h_.Def(kImp);
        m->character.value = kImp;
        m->levelFactor.value = percentage;
        m->lifetime.value = lifetime;
        return m;
    }
    // The view origin that centres (x, y, z), the current one left as it was.
    static std::pair<int32_t, int32_t> OriginFor(float x, float y, float z) {
        // SetRenderCenterPoint answers by writing the global origin, so that is saved and put
        // back. Without this, asking for the expected origin would itself move the view before the
        // cast.
        const int32_t ox = g_renderOriginX, oy = g_renderOriginY;
        SetRenderCenterPoint(x, y, z);
        const std::pair<int32_t, int32_t> origin{g_renderOriginX, g_renderOriginY};
        g_renderOriginX = ox;
        g_renderOriginY = oy;
        return origin;
    }
    static bool AnyText(const char* text, uint32_t colour) {
        for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next())
            if (std::string(p->text.text) == text && p->colour == colour) return true;
        return false;
    }
    // The decide action's key tapped every few pumps from now on: the confirmation's first
    // answer is the cast.
    void DecideSoon() {
        // To be called before Execute, which doesn't return until the cast is over; the taps have
        // to be queued by then. Twenty taps are set, on every third pump of the next 60.
        const int from = h_.host.PumpCount() + 1;
        for (int n = from; n < from + 60; n += 3)
            h_.host.AtPump(n, [](kestu::HeadlessHost& host) { host.Tap(g_actionKeys[6]); });
    }
    // The caster's gauges, to see that nothing was paid.
    struct Gauges {
        float action, life, magic;
        // Compares the three floats exactly, which suits a check that nothing was touched.
        bool operator==(const Gauges&) const = default;
    };
    static Gauges Of(const CChara* c) { return {c->actionGauge, c->life, c->magicGauge}; }

    PlayHarness h_;
    std::vector<Frame> frames_;
    // The newest trail as the first frame of the trail loop left it (the last one made, still
    // waiting out its delay).
    std::unique_ptr<CTrailEffect> newest_;
    // The middle of the screen at the 20th frame that showed trails.
    static constexpr int kPictureFrame = 20;
    static constexpr int kPictureWidth = 256, kPictureHeight = 192;
    int trailFrames_ = 0;
    CBitmap picture_;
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
    // Strength 4.0 at 100% heals 4: life goes from 2 to 6. lifeChange counts damage as positive,
    // so a recovery of 4 is stored as -4.
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    EXPECT_EQ(caster->life, 6.0f);
    EXPECT_EQ(caster->lifeChange, -4.0f);
    EXPECT_EQ(caster->actionGauge, 0.0f);
    EXPECT_TRUE(AnyText("4", kRecovery));
    // The group is a local of the test while the character belongs to the harness map and lives
    // on, so the link must be cut before the group is destroyed. The other tests with a group do
    // the same.
    caster->SetGroup(nullptr);
}

// The limit is strict: at 50 of 100 both heals refuse, at 45 the single heal is cast and gives 45
// + 3 = 48. The caster at full life is a friend in range too, so it must not draw the heal to
// itself.
TEST_F(HealSummon, TheAIHealsOnlyBelowHalfLife) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 100);
    CChara* friendly = Placed(2, 3, 50);  // ahead in facing 0, at exactly half
    caster->SetGroup(&ours);
    friendly->SetGroup(&ours);
    auto area = AreaHeal(100, 0, 2, 360);
    auto single = SingleHeal(100, 2);
    EXPECT_EQ(area->Execute(-1, -1, caster, 1, 3.0f, false), 0);
    EXPECT_EQ(single->Execute(-1, -1, caster, 1, 3.0f, false), 0);
    EXPECT_EQ(friendly->life, 50.0f);
    // The refused casts return without a single present, so the hooks have noted nothing.
    EXPECT_TRUE(frames_.empty());  // nothing shown
    friendly->life = 45;
    EXPECT_EQ(single->Execute(-1, -1, caster, 1, 3.0f, false), 1);
    EXPECT_EQ(friendly->life, 48.0f);
    EXPECT_EQ(caster->life, 100.0f);
    caster->SetGroup(nullptr);
    friendly->SetGroup(nullptr);
}

TEST_F(HealSummon, ASingleHealOnTheCasterCentresOnItAndSparklesAroundIt) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 1);
    caster->SetGroup(&ours);
    auto heal = SingleHeal(50, 3);
    const int32_t startX = g_renderOriginX, startY = g_renderOriginY;
    float wx = 0, wy = 0, wz = 0;
    caster->GetWorldPos(&wx, &wy, &wz);
    // Worked out before the cast, from the caster's own position, to have something to hold each
    // noted frame against.
    const auto centre = OriginFor(wx, wy, float(caster->z));
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    // Strength 4.0 at 50% gives 2, so life goes from 1 to 3.
    EXPECT_EQ(caster->life, 3.0f);
    int centred = 0;
    for (const Frame& f : frames_)
        if (f.trails > 0) {
            EXPECT_EQ(f.originX, centre.first);
            EXPECT_EQ(f.originY, centre.second);
            ++centred;
        }
    // Without this the loop above would also pass if no frame had shown a trail.
    EXPECT_GT(centred, 0);
    EXPECT_EQ(MostTrails(), 31);
    EXPECT_EQ(g_renderOriginX, startX);  // and back
    EXPECT_EQ(g_renderOriginY, startY);
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, AHealOnAFullLifeShowsItsRecoveryAndLeavesTheLifeAtItsMaximum) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 100);
    caster->SetGroup(&ours);
    auto heal = AreaHeal(100, 0, 1, 360);
    // A caster at full life would be turned down by the choice made for -1, -1, as the half-life
    // test shows. This cast is therefore given a cell offset of 0, 0 and its confirmation is
    // answered by the queued key.
    DecideSoon();
    EXPECT_EQ(heal->Execute(0, 0, caster, 1, 2.5f, false), 1);
    EXPECT_EQ(caster->life, 100.0f);
    // The recovery is recorded in full although life stays capped at 100. The marker's "3" also
    // pins the rounding: 2.5 goes away from zero, where rounding to even would give 2.
    EXPECT_EQ(caster->lifeChange, -2.5f);
    EXPECT_TRUE(AnyText("3", kRecovery));  // 2.5 rounded
    caster->SetGroup(nullptr);
}

// A power of 0% changes no life, yet the cast still counts as done and its disorder takes hold.
// Whether anyone is worth healing is judged by life alone: 60 of 100 is refused, 10 is accepted.
TEST_F(HealSummon, AHealOfNothingStillRollsItsDisordersAndShowsNoMarker) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 60);
    caster->SetGroup(&ours);
    CDisorderData poison("Poison");
    auto* link = new CDisorderLink;
    link->ref.record = &poison;
    link->chance.value = 100;
    auto heal = AreaHeal(0, 0, 1, 360);
    heal->disorders = link;
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 0);  // the AI: below half only
    caster->life = 10;
    EXPECT_EQ(heal->Execute(-1, -1, caster, 1, 4.0f, false), 1);
    EXPECT_EQ(caster->life, 10.0f);
    EXPECT_EQ(caster->lifeChange, 0.0f);  // no -0.1 marker without a percentage
    ASSERT_NE(caster->disorders, nullptr);
    EXPECT_EQ(caster->disorders->Disorder(), &poison);
    // The active disorder points at the local record poison, so it has to go before that record
    // does.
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
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " style " << k.style);
        // A fresh caster for each case, at life 1 so that both heals find it below half.
        // ClearMapCharas at the end of the round removes it along with whatever was summoned.
        CChara* caster = Placed(3, 3, 1);
        caster->SetGroup(&ours);
        auto area = AreaHeal(100, 0, 1, 360);
        auto single = SingleHeal(100, 1);
        auto summon = Summon(100, 1);
        area->area.effectPattern.value = k.style;
        single->single.effectPattern.value = k.style;
        summon->effectPattern.value = k.style;
        // The casts bring the three branches to one type; pointers to the separate kinds have no
        // common type for the conditional operator to pick.
        CMagicData* magic = k.kind == 3   ? static_cast<CMagicData*>(area.get())
                            : k.kind == 4 ? static_cast<CMagicData*>(single.get())
                                          : static_cast<CMagicData*>(summon.get());
        // Starts the notes afresh, so the peak below belongs to this case and not to an earlier
        // one with more trails.
        WatchPresents();
        EXPECT_EQ(magic->Execute(-1, -1, caster, 1, 1.0f, false), 1);
        EXPECT_EQ(MostTrails(), k.trails);
        EXPECT_EQ(g_trails, nullptr);  // the loop ran them out
        if (k.trails == 0) {
            EXPECT_EQ(FramesWithTrails(), 0);
        }
        caster->SetGroup(nullptr);
        ClearMapCharas();
    }
}

TEST_F(HealSummon, TheSparklesStartAroundTheChestAndTheStreamsHomeInOnTheRingPoints) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 1);
    caster->SetGroup(&ours);
    float qx = 0, qy = 0, qz = 0;
    caster->GetWorldPos(&qx, &qy, &qz);
    const float px = qx, py = qy, pz = qz;
    // From here q is the chest, half the height above the ground point, while p keeps the ground
    // point itself. The single heal is measured from q and the area heal from p.
    qz += float(caster->height) / 2;
    auto single = SingleHeal(100, 1);
    for (int32_t style = 0; style <= 3; ++style) {
        SCOPED_TRACE(style);
        single->single.effectPattern.value = style;
        WatchPresents();
        // The caster isn't reset between rounds: each heal adds 1, so its life climbs from 1 to 5
        // over the four styles and stays well below half of 100, where the heal would be refused.
        ASSERT_EQ(single->Execute(-1, -1, caster, 1, 1.0f, false), 1);
        ASSERT_NE(newest_, nullptr);
        const CTrailEffect& t = *newest_;
        // Trails are made with delays 0 to last, hence 31 of them, or 41 for style 3. The newest
        // carries the largest delay and has waited one frame when copied, so it shows 29 or 39.
        const int32_t last = style == 3 ? 40 : 30;
        EXPECT_EQ(t.delay, last - 1);  // made with delay i, one frame waited
        EXPECT_EQ(t.numPoints, style == 2 ? 1 : 3);
        EXPECT_EQ(t.drag, 1.0f);
        // The last point of the trail, index 2 with three points and 0 with one; offsets are taken
        // from there to the chest.
        const size_t head = size_t(t.numPoints - 1);
        const float dx = t.x[head] - qx, dy = t.y[head] - qy, dz = t.z[head] - qz;
        switch (style) {
            case 0:
            case 1:
                EXPECT_LE(std::fabs(dx), 1.2f);
                EXPECT_LE(std::fabs(dy), 1.2f);
                // Style 0 starts 5 above the chest and style 1 starts 4 below it, with gravity of
                // opposite sign.
                EXPECT_EQ(dz, style == 0 ? 5.0f : -4.0f);
                EXPECT_EQ(t.gravity, style == 0 ? 0.2f : -0.2f);
                EXPECT_GE(t.width, 5.0f);
                EXPECT_LE(t.width, 15.0f);
                EXPECT_EQ(t.fade, 1.2f);
                EXPECT_EQ(t.fadeDecay, 0.12f);
                break;
            case 2:
                EXPECT_LE(std::fabs(dz), 3.5f);
                EXPECT_EQ(t.widthDecay, -2.0f);
                EXPECT_LE(t.width, 10.0f);
                break;
            default: {
                // On a circle of radius 1 to 1.5 around the chest, along its tangent.
                const float radius = std::hypot(dx, dy);
                // The small margin allows for float rounding in the sine, cosine and hypot; the
                // radius itself is drawn from 1 to 1.5.
                EXPECT_GE(radius, 1.0f - 1e-5f);
                EXPECT_LE(radius, 1.5f + 1e-5f);
                EXPECT_GE(dz, -3.5f);
                EXPECT_LE(dz, -1.5f);
                // A dot product of 0 between velocity and radius means the trail sets off along
                // the tangent. Together with the speed of 0.5 and the homing on the chest, this
                // fixes its motion.
                EXPECT_NEAR(t.vx * dx + t.vy * dy, 0.0f, 1e-5f);
                EXPECT_NEAR(std::hypot(t.vx, t.vy), 0.5f, 1e-5f);
                EXPECT_EQ(t.homing, 0.2f);
                EXPECT_EQ(t.tx, qx);
                EXPECT_EQ(t.ty, qy);
                EXPECT_EQ(t.tz, qz);
                EXPECT_EQ(t.gravity, -0.12f);
                break;
            }
        }
    }
    // The area heal's streams leave the caster and home in on their ring points at its height.
    auto area = AreaHeal(100, 0, 1, 360);
    area->area.effectPattern.value = 3;
    // Drops the copy left by the last single heal; otherwise newest_ would stay set and the area
    // heal's trail would not be taken.
    WatchPresents();
    ASSERT_EQ(area->Execute(-1, -1, caster, 1, 1.0f, false), 1);
    ASSERT_NE(newest_, nullptr);
    const CTrailEffect& t = *newest_;
    EXPECT_LE(std::fabs(t.x[0] - px), 0.2f);
    EXPECT_LE(std::fabs(t.y[0] - py), 0.2f);
    EXPECT_GE(t.z[0], pz);
    EXPECT_LE(t.z[0], pz + float(caster->height));
    EXPECT_EQ(t.homing, 0.15f);
    EXPECT_EQ(t.tz, pz);
    // The last ring point made: the outer ring (radius 1.5) at the sector's last angle.
    EXPECT_NEAR(std::hypot(t.tx - px, t.ty - py), 1.5f, 1e-5f);
    // Fade grows with the ring's radius: 1 + 1.5 * 0.2 = 1.3 for the outer ring.
    EXPECT_NEAR(t.fade, 1.0f + 1.5f * 0.2f, 1e-6f);
    caster->SetGroup(nullptr);
}

TEST_F(HealSummon, OneTrailStylePerKindAsPictures) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(4, 4, 1, 1);
    caster->SetGroup(&ours);
    auto area = AreaHeal(100, 0, 3, 120);
    area->area.effectPattern.value = 3;
    area->area.effectColor1 = 0x40FF80;
    area->area.effectColor2 = 0x80C0FF;
    auto single = SingleHeal(100, 1);
    single->single.effectPattern.value = 0;
    single->single.effectColor1 = 0xFFE060;
    single->single.effectColor2 = 0xFFFFFF;
    single->trailBlend.value = 1;  // additive
    auto summon = Summon(100, 5);
    summon->effectPattern.value = 3;
    summon->effectColor1 = 0xC060FF;
    summon->effectColor2 = 0x6020A0;
    summon->trailBlend.value = 2;  // subtractive
    const std::pair<const char*, CMagicData*> kinds[] = {
        {"heal-area-style3", area.get()},
        {"heal-single-style0", single.get()},
        {"summon-style3", summon.get()},
    };
    for (const auto& [name, magic] : kinds) {
        SCOPED_TRACE(name);
        // Seeded for each kind, so a picture doesn't depend on how many random numbers the casts
        // before it used.
        SeedRandom(5);
        WatchPresents();
        // Put back to 1 each time, since the heals before have raised it.
        caster->life = 1;
        ASSERT_EQ(magic->Execute(-1, -1, caster, 1, 1.0f, false), 1);
        ASSERT_EQ(picture_.width, kPictureWidth);
        ExpectGolden(name, picture_);
    }
    // The group goes before the characters: the creature took it too.
    caster->summoned->SetGroup(nullptr);
    caster->SetGroup(nullptr);
}

// ---- Summon -----------------------------------------------------------------------------

TEST_F(HealSummon, TheSummonedLevelAndLifetimeAreRoundedSaturatedAndClamped) {
    // The level is percentage times level over 100, rounded, then held between 1 and 10: 50% of 7
    // is 3.5 and gives 4, 150% of 5 is 7.5 and gives 8, and -50% of 9 ends at 1. The lifetime
    // counts 30 frames to a second, with at least one frame: 2 seconds give 60, while 0 and -1
    // give 1.
    struct Case {
        int32_t percentage, level, lifetime;
        int32_t wantLevel, wantFrames;
    };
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
        // A height other than 0 lets the check on imp->z show that it was taken from the caster.
        caster->z = 1;
        auto summon = Summon(k.percentage, k.lifetime);
        EXPECT_EQ(summon->Execute(-1, -1, caster, k.level, 1.0f, false), 1);
        // Looked up by definition in the map's list, because caster->summoned is already null in
        // the cases that last one frame. The clearing at the end of each round leaves one imp at
        // most to find.
        CChara* imp = nullptr;
        for (CCharaList* n = g_mapCharas; n != nullptr; n = n->Next())
            if (n->Chara()->data == h_.Def(kImp)) imp = n->Chara();
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->level, k.wantLevel);
        EXPECT_EQ(imp->x, caster->x);
        EXPECT_EQ(imp->y, caster->y);
        EXPECT_EQ(imp->z, caster->z);
        EXPECT_EQ(imp->group, caster->group);
        EXPECT_EQ(imp->actionGauge, 0.0f);
        // A lifetime of 30 has 30 - 7 = 23 frames left when Execute returns. The one-frame
        // lifetimes end within those passes and take the other branch, where both links are cut
        // and life is 0 or less, though the character is still in the map's list.
        if (k.wantFrames > kViewBackPasses) {
            // Its lifetime has run down by the render passes of the view's return.
            EXPECT_EQ(caster->summoned, imp);
            EXPECT_EQ(imp->summoner, caster);
            EXPECT_EQ(imp->lifetime, k.wantFrames - kViewBackPasses);
            EXPECT_EQ(imp->life, imp->lifeMax);
            EXPECT_EQ(imp->fade, 1.0f);
            EXPECT_NE(imp->cell, nullptr);
        } else {
            // Gone at the end of the first pass that drew it.
            EXPECT_EQ(caster->summoned, nullptr);
            EXPECT_EQ(imp->summoner, nullptr);
            EXPECT_LE(imp->life, 0.0f);
        }
        ClearMapCharas();
    }
}

TEST_F(HealSummon, ASecondSummonReplacesTheFirstAndTheSummonedStandWithTheCaster) {
    CGroupData record("Ours");
    CGroup ours(&record);
    CChara* caster = Placed(3, 3, 10, 1);
    caster->SetGroup(&ours);
    auto summon = Summon(100, 5);
    ASSERT_EQ(summon->Execute(-1, -1, caster, 2, 1.0f, false), 1);
    // Kept to look at after the second cast. The test relies on the replaced character staying
    // readable: it is dead and unlinked from its summoner by then, but not freed.
    CChara* first = caster->summoned;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->group, &ours);
    EXPECT_EQ(caster->Relation(first), RELATION_FRIEND);
    EXPECT_GT(first->life, 0.0f);
    // It stands in the caster's cell, in front of the caster in the cell's list.
    ASSERT_NE(first->cell, nullptr);
    // cell leads to the character's own node in the cell's list, so *cell is that node. The three
    // checks together say that the creature's node comes directly before the caster's.
    EXPECT_EQ(static_cast<CCharaList*>(*first->cell)->Chara(), first);
    EXPECT_EQ((*first->cell)->next, *caster->cell);
    EXPECT_EQ(static_cast<CCharaList*>(*caster->cell)->Chara(), caster);
    ASSERT_EQ(summon->Execute(-1, -1, caster, 2, 1.0f, false), 1);
    EXPECT_NE(caster->summoned, first);
    EXPECT_NE(caster->summoned, nullptr);
    EXPECT_LE(first->life, 0.0f);  // killed before the new one came
    EXPECT_EQ(first->summoner, nullptr);
    // The group goes before the characters: the creatures took it too.
    for (CChara* c : {first, caster->summoned, caster}) c->SetGroup(nullptr);
}

TEST_F(HealSummon, ASummonWithoutItsCharacterAnswers0BeforeAnythingIsShownOrPaid) {
    CChara* caster = Placed(3, 3, 10);
    auto summon = Summon(100, 5);
    summon->character.record = nullptr;
    // Costs the caster could pay, so a payment made too early would show in the gauges.
    summon->lifeCost.value = 3;
    summon->magicCost.value = 2;
    caster->magicGauge = 5;
    // Snapshots of gauges and audio taken before the call; the refusal must leave both as they
    // were, along with the use log, the presents and the text markers.
    const Gauges before = Of(caster);
    const size_t audio = h_.host.AudioLines().size();
    EXPECT_EQ(summon->Execute(0, 0, caster, 1, 1.0f, false), 0);
    EXPECT_EQ(Of(caster), before);
    EXPECT_EQ(caster->summoned, nullptr);
    EXPECT_EQ(g_useRecords, nullptr);
    EXPECT_TRUE(frames_.empty());
    EXPECT_EQ(h_.host.AudioLines().size(), audio);
    EXPECT_EQ(g_textParticles, nullptr);
    // With its character the same casting pays.
    summon->character.record = h_.Def(kImp);
    EXPECT_EQ(summon->Execute(0, 0, caster, 1, 1.0f, false), 1);
    // Action gauge emptied, life 10 - 3 = 7, magic gauge 5 - 2 = 3.
    EXPECT_EQ(Of(caster), (Gauges{0, 7, 3}));
    EXPECT_NE(g_useRecords, nullptr);
}

}  // namespace

// ---- Descriptions -------------------------------------------------------------------------

class HealSummonText : public HealSummon {
protected:
    void SetUp() override {
        HealSummon::SetUp();
        CScenarioData& root = h_.Scenario();
        root.systemColors[1] = 0xFFFFFF;
        // Short words in the slots that these descriptions read, so the expected lines don't hang
        // on the default texts. The target names are not among them and appear as they are.
        const std::pair<int, const char*> terms[] = {
            {9, "Lv"},        {19, "Attr"},    {37, "Min"},    {38, "Max"},    {42, "Kind"},
            {45, "AreaHeal"}, {46, "OneHeal"}, {47, "Summon"}, {48, "Spread"}, {49, "Target"},
            {51, "Heal"},     {52, "Factor"},  {54, "Life"},
        };
        for (const auto& [slot, text] : terms) root.terms[slot].Assign(text);
        window_.Init(0, 0, 20, 20, 0);
        // Set after the base SetUp, whose own sink it replaces. The cut at 13 removes "push
        // #FFFFFF ", which is 5 + 7 + 1 characters, and leaves the quoted text.
        SetTraceSink([this](const std::string& line) {
            if (line.rfind("push ", 0) == 0) pushed_.push_back(line.substr(13));
        });
    }
    // The first n texts pushed (without their colour: all are the text colour's).
    std::vector<std::string> First(size_t n) {
        // The min keeps the range valid if fewer than n texts were pushed. What came after the
        // first n is thrown away by the clear, so the next call begins with the next Describe.
        std::vector<std::string> first(pushed_.begin(),
                                       pushed_.begin() + std::min(n, pushed_.size()));
        pushed_.clear();
        return first;
    }

    CMessageWindow window_;
    std::vector<std::string> pushed_;
};

TEST_F(HealSummonText, TheKindsLinesWithAndWithoutAChara) {
    CChara* reader = Placed(3, 3, 100);
    auto area = AreaHeal(150, 0, 4, 90);
    area->area.rangeFactor.value = 50;
    // Power is 3.0 * 150% = 4.5 and the maximum 4.0 + 3.0 * 50% = 5.5. The ninth text is the start
    // of the attribute line, which shows that the kind's own lines end there.
    area->Describe(&window_, reader, 5, 3.0f);
    EXPECT_EQ(First(9), (std::vector<std::string>{
                            "\"Heal\\n\"", "\"Kind: AreaHeal\\n\"", "\"Heal: 4.5 (3.0*150%)\\n\"",
                            "\"Min: 0.0\\n\"", "\"Max: 5.5 (4.0+1.5)\\n\"", "\"Factor: 50%\\n\"",
                            "\"Spread: 90°\\n\"", "\"Target: 味方\\n\"", "\"Attr: \""}));
    area->area.target.value = 1;
    // At strength 2.0 the results are 3.0 and 4.0 + 1.0 = 5.0, given without their sums and
    // without the factor line.
    area->Describe(&window_, nullptr, 5, 2.0f);
    EXPECT_EQ(First(8),
              (std::vector<std::string>{"\"Heal\\n\"", "\"Kind: AreaHeal\\n\"", "\"Heal: 3.0\\n\"",
                                        "\"Min: 0.0\\n\"", "\"Max: 5.0\\n\"", "\"Spread: 90°\\n\"",
                                        "\"Target: 全員\\n\"", "\"Attr: \""}));

    auto single = SingleHeal(100, 3);
    // A single heal has neither a spread nor a target line, so the attribute follows the maximum
    // directly.
    single->Describe(&window_, nullptr, 1, 2.0f);
    EXPECT_EQ(First(6),
              (std::vector<std::string>{"\"Cure\\n\"", "\"Kind: OneHeal\\n\"", "\"Heal: 2.0\\n\"",
                                        "\"Min: 0.0\\n\"", "\"Max: 3.0\\n\"", "\"Attr: \""}));

    auto summon = Summon(50, 12);
    // 7 * 50% = 3.5 is shown as 4, rounded the same way as when the character is summoned.
    summon->Describe(&window_, reader, 7, 1.0f);
    EXPECT_EQ(First(5),
              (std::vector<std::string>{"\"Call\\n\"", "\"Kind: Summon\\n\"", "\"Summon: imp\\n\"",
                                        "\"Lv: 4 (7*50%)\\n\"", "\"Life: 12[秒]\\n\""}));
    summon->character.record = nullptr;
    summon->levelFactor.value = 40;
    // 40% of 1 is 0.4 and shows as level 0: the text isn't raised to 1 as the cast's level is. A
    // missing character shows as "-" instead of a name.
    summon->Describe(&window_, nullptr, 1, 1.0f);
    EXPECT_EQ(First(5),
              (std::vector<std::string>{"\"Call\\n\"", "\"Kind: Summon\\n\"", "\"Summon: -\\n\"",
                                        "\"Lv: 0\\n\"", "\"Life: 12[秒]\\n\""}));
}
