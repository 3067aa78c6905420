// The feedback of a hit: the spray's blobs (their draws in order, their lean back toward the
// attacker, the spray setting), the floating numbers of the gauge changes and floating texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "tests/world/CharaFixture.h"
#include "world/view/Particles.h"

namespace {

using namespace worldtest;

constexpr uint32_t kDamage = 0xFF4040, kRecovery = 0x40FF40, kMagicRecovery = 0x4040FF;
constexpr uint32_t kHitColour = 0x12AB34;

class HitParticles : public CharaTest {
protected:
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        root.systemColors[7] = kDamage;
        root.systemColors[9] = kRecovery;
        root.systemColors[10] = kMagicRecovery;
        data_->particleColor = kHitColour;
        g_showBlood = 1;
    }
    void TearDown() override {
        g_showBlood = 1;
        ClearSpriteParticles();
        CharaTest::TearDown();
    }

    static std::vector<CSpriteParticle*> Blobs() {
        std::vector<CSpriteParticle*> blobs;
        for (CSpriteParticle* p = g_spriteParticles; p != nullptr; p = p->Next())
            blobs.push_back(p);
        return blobs;
    }
    struct Text {
        std::string text;
        uint32_t colour;
        float z;
    };
    // Oldest first.
    static std::vector<Text> Texts() {
        std::vector<Text> texts;
        for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next())
            texts.insert(texts.begin(), {p->text.text, p->colour, p->z});
        return texts;
    }
};

TEST_F(HitParticles, EachBlobDrawsSevenValuesInOrderAndLeansBackTowardTheAttacker) {
    CChara* victim = Placed(2, 2);  // height 1, figure 2
    ASSERT_NE(victim, nullptr);
    SeedRandom(7);
    victim->SprayHitParticles(5, 2, 1, 3);  // the attacker three cells along +x
    const std::vector<CSpriteParticle*> blobs = Blobs();
    ASSERT_EQ(blobs.size(), 3u);
    // The same draws again, blob by blob; the newest heads the list.
    SeedRandom(7);
    for (int i = 2; i >= 0; --i) {
        float r[6];
        for (float& v : r) v = RandomFloatRange(-0.5f, 0.5f);
        const float radius = RandomFloatRange(5.0f, 10.0f);
        const CSpriteParticle* b = blobs[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(b->colour, kHitColour);
        EXPECT_FLOAT_EQ(b->x, 2 + r[0]);
        EXPECT_FLOAT_EQ(b->y, 2 + r[1]);
        EXPECT_FLOAT_EQ(b->z, 1 + 2 * 0.5f + r[2]);
        // u = d / (-2 |d|) = (0.5, 0, 0): back toward the attacker.
        EXPECT_FLOAT_EQ(b->vx, (r[3] + 0.5f) * 0.3f);
        EXPECT_FLOAT_EQ(b->vy, r[4] * 0.3f);
        EXPECT_FLOAT_EQ(b->vz, r[5] * 0.3f);
        EXPECT_FLOAT_EQ(b->radius, radius);
        EXPECT_FLOAT_EQ(b->shrink, 0.5f);
    }
}

TEST_F(HitParticles, AnAttackerOnTheSamePointStillSprays) {
    CChara* victim = Placed(2, 2);
    SeedRandom(3);
    victim->SprayHitParticles(2, 2, 1, 5);
    const std::vector<CSpriteParticle*> blobs = Blobs();
    ASSERT_EQ(blobs.size(), 5u);
    for (const CSpriteParticle* b : blobs) {
        EXPECT_TRUE(std::isfinite(b->vx) && std::isfinite(b->vy) && std::isfinite(b->vz));
        EXPECT_LE(std::fabs(b->vx), 0.5f * 0.3f);  // no lean: only the spread
    }
}

TEST_F(HitParticles, WithTheSprayOffNothingIsDrawnNorMade) {
    CChara* victim = Placed(2, 2);
    g_showBlood = 0;
    SeedRandom(5);
    victim->SprayHitParticles(0, 0, 0, 100);
    EXPECT_EQ(g_spriteParticles, nullptr);
    const uint32_t after = GetRandomState();
    SeedRandom(5);
    EXPECT_EQ(after, GetRandomState());
    // The numbers still float up.
    victim->lifeChange = 3;
    victim->ShowGaugeChanges();
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(HitParticles, TheGaugeNumbers) {
    struct Case {
        float lifeChange, magicChange;
        std::vector<std::string> texts;
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {12.4f, 0, {"12"}, {kDamage}},
        {-12.5f, 0, {"13"}, {kRecovery}},
        {0.1f, 0, {"0"}, {kDamage}},  // the marker of a weapon hit that took nothing
        {0, 0, {}, {}},               // an unarmed hit of 0 shows nothing
        {0, 4, {}, {}},               // a magic loss shows nothing
        {0, -3.5f, {"4"}, {kMagicRecovery}},
        {7, -2, {"7", "2"}, {kDamage, kMagicRecovery}},
        {3e30f, 0, {"2147483647"}, {kDamage}},  // saturated, never undefined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifeChange);
        CChara* chara = Placed(1, 1);
        chara->lifeChange = c.lifeChange;
        chara->magicChange = c.magicChange;
        chara->ShowGaugeChanges();
        const std::vector<Text> texts = Texts();
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.texts[i]);
            EXPECT_EQ(texts[i].colour, c.colours[i]);
            // Each popup one count higher: z + count x 1.6 + the figure's height.
            EXPECT_FLOAT_EQ(texts[i].z, float(1 + (i + 1) * 1.6 + 2));
        }
        EXPECT_EQ(chara->popupCount, int(c.texts.size()));
        // The changes belong to the attack that gathered them.
        EXPECT_EQ(chara->lifeChange, c.lifeChange);
        RemoveMapChara(chara);
        ClearTextParticles();
    }
}

TEST_F(HitParticles, TwoPopupsOfOneFrameStand16Apart) {
    CChara* chara = Placed(3, 3);
    chara->lifeChange = 5;
    chara->magicChange = -5;
    chara->ShowGaugeChanges();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts[1].z - texts[0].z, 1.6f, 1e-5f);
    for (CTextParticle* p = g_textParticles; p != nullptr; p = p->Next()) {
        EXPECT_EQ(p->vz, 0.1f);
        EXPECT_EQ(p->life, 2.0f);
        EXPECT_EQ(p->decay, 0.1f);
        EXPECT_EQ(p->x, 3.0f);
        EXPECT_EQ(p->y, 3.0f);
    }
}

TEST_F(HitParticles, APopupTextStandsAboveTheFigureWithTheLifeGiven) {
    CChara* chara = Placed(4, 1);
    chara->popupCount = 5;  // not used by these texts
    chara->PopupText("Fire", 0x123456, 3.0f);
    chara->PopupText(nullptr, 0x654321, 1.0f);
    ASSERT_NE(g_textParticles, nullptr);
    const CTextParticle* fire = g_textParticles->Next();
    EXPECT_STREQ(fire->text.text, "Fire");
    EXPECT_EQ(fire->colour, 0x123456u);
    EXPECT_EQ(fire->x, 4.0f);
    EXPECT_EQ(fire->y, 1.0f);
    EXPECT_FLOAT_EQ(fire->z, float(1 + 2 + 1.6));
    EXPECT_EQ(fire->vz, 0.1f);
    EXPECT_EQ(fire->life, 3.0f);
    EXPECT_EQ(fire->decay, 0.1f);
    EXPECT_STREQ(g_textParticles->text.text, "");
    EXPECT_EQ(chara->popupCount, 5);
}

}  // namespace
