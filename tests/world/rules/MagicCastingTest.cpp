// The casting frame by scripted keys on the play harness: no candidate, the confirmation and its
// cancel, the target list's marks and panning and the caster's own row, the AI's silent casts,
// a free cast, the default sounds, the ramped picture in buffer 1, the render origin that
// returns; and the plain magic's casting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ScreenBuffers.h"
#include "tests/world/MagicFixture.h"
#include "world/model/Map.h"

namespace {

using namespace worldtest;

class MagicCasting : public MagicTest {};

// The hero at (2, 4) facing +x; range 1-3 ahead.
TEST_F(MagicCasting, NoCandidateShowsItsTextAndPaysNothing) {
    CChara* hero = Hero(2, 4, 2);
    Foe(6, 4);  // out of reach
    auto m = Area(90, 1, 3);
    h.Render();
    const std::vector<uint32_t> before = ScreenPixels();
    Schedule("on \"window message\" tap Z\n");
    EXPECT_EQ(m->Execute(0, 0, hero, 1, hero->magicAttack, false), 0);
    EXPECT_EQ(WindowLines(),
              (std::vector<std::string>{"push #FFFFFF \"射程内に標的がありません。\"",
                                        "window message \"射程内に標的がありません。\" 0"}));
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(hero->life, 100);
    EXPECT_EQ(hero->magicGauge, 20);
    EXPECT_EQ(hero->actionGauge, 10);
    EXPECT_EQ(UseRecords(), 0);
    EXPECT_TRUE(MagicSounds().empty());

    // The heal kinds' text; nobody asked: nothing shown, no sound.
    auto heal = Magic<CSingleHealMagicData>("Mend");
    heal->single.minRange.value = 1;  // the caster itself is out of the band
    heal->single.maxRange.value = 1;
    trace_.clear();
    Schedule("on \"window message\" tap Z\n");
    EXPECT_EQ(heal->Execute(0, 0, hero, 1, 10, false), 0);
    EXPECT_EQ(WindowLines().front(), "push #FFFFFF \"射程内に対象がありません。\"");
    trace_.clear();
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 0);
    EXPECT_EQ(heal->Execute(-1, -1, hero, 1, 10, false), 0);
    EXPECT_TRUE(WindowLines().empty());
    EXPECT_TRUE(MagicSounds().empty());
    EXPECT_EQ(hero->magicGauge, 20);
}

TEST_F(MagicCasting, ACancelledConfirmationRestoresThePictureAndPaysNothing) {
    CChara* hero = Hero(2, 4, 2);
    CChara* foe = Foe(4, 4);
    auto m = Area(90, 1, 3);
    // The cancel action, and the cancel option chosen.
    for (const char* keys : {kCancel, "on \"window select\" tap DOWN\n+3 tap Z\n"}) {
        h.Render();
        const std::vector<uint32_t> before = ScreenPixels();
        const auto origin = Origin();
        trace_.clear();
        Schedule(keys);
        EXPECT_EQ(m->Execute(0, 0, hero, 1, hero->magicAttack, false), 0) << keys;
        EXPECT_EQ(WindowLines(),
                  (std::vector<std::string>{"push #FFFFFF \"Blaze\"", "option #FFFFFF \"唱える\"",
                                            "option #FFFFFF \"キャンセル\"",
                                            "window select \"Blaze\" 2"}));
        EXPECT_EQ(ScreenPixels(), before) << keys;
        EXPECT_EQ(Origin(), origin);
        EXPECT_EQ(hero->life, 100);
        EXPECT_EQ(hero->magicGauge, 20);
        EXPECT_EQ(hero->actionGauge, 10);
        EXPECT_EQ(foe->life, 100);
        EXPECT_EQ(UseRecords(), 0);
        EXPECT_TRUE(MagicSounds().empty());
    }
    // Confirmed: cast, paid once.
    Schedule(kChoose);
    EXPECT_EQ(m->Execute(0, 0, hero, 1, hero->magicAttack, false), 1);
    EXPECT_EQ(hero->life, 97);
    EXPECT_EQ(hero->magicGauge, 16);
    EXPECT_EQ(hero->actionGauge, 0);
    EXPECT_EQ(foe->life, 90);
    EXPECT_EQ(UseRecords(), 1);
    EXPECT_TRUE(g_useRecords->IsMagic(m.get()));
}

TEST_F(MagicCasting, TheTargetListPansToTheHighlightedCandidate) {
    CChara* hero = Hero(1, 4, 2);
    CChara* far = Foe(5, 4);  // first on the map, second in the list
    CChara* near = Foe(3, 4);
    auto m = Single(1, 5);
    const auto origin = Origin();
    std::pair<int32_t, int32_t> panned;
    // The view pans to the first candidate, then to the second after the cursor moves.
    Schedule("on \"window select\" tap DOWN\n+6 tap Z\n");
    SetTraceSink([&](const std::string& line) {
        trace_.push_back(line);
        h.host.NoteTraceLine(line);
        if (line.rfind("window select", 0) == 0)
            h.host.AtPump(h.host.PumpCount() + 6, [&](kestu::HeadlessHost&) { panned = Origin(); });
    });
    EXPECT_EQ(m->Execute(0, 0, hero, 1, hero->magicAttack, false), 1);
    SetRenderCenterCell(far->x, far->y, far->z);
    const std::pair<int32_t, int32_t> atFar{g_renderOriginX + 120, g_renderOriginY};
    g_renderOriginX = origin.first;
    g_renderOriginY = origin.second;
    EXPECT_EQ(panned, atFar);
    const std::vector<std::string> lines = WindowLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "push #FFFFFF \"攻撃対象\"");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("option ", 0) == 0; }),
              3);
    EXPECT_EQ(lines.back(), "window select \"攻撃対象\" 3");
    EXPECT_EQ(far->life, 90);
    EXPECT_EQ(near->life, 100);
    EXPECT_EQ(Origin(), origin);  // the render origin returns
}

TEST_F(MagicCasting, ACancelledTargetListRestoresTheOriginAndTheCastersRowSaysSelf) {
    CChara* hero = Hero(1, 4, 2);
    Member(a_.get(), 3, 4, 0);  // a friend
    auto heal = Magic<CSingleHealMagicData>("Mend");
    heal->single.maxRange.value = 5;
    h.Render();
    const std::vector<uint32_t> before = ScreenPixels();
    const auto origin = Origin();
    Schedule(kCancel);
    EXPECT_EQ(heal->Execute(0, 0, hero, 1, 10, false), 0);
    EXPECT_EQ(Origin(), origin);
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(hero->magicGauge, 20);
    EXPECT_EQ(UseRecords(), 0);
    const std::vector<std::string> lines = WindowLines();
    EXPECT_EQ(lines.front(), "push #FFFFFF \"回復対象\"");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "push #FFFFFF \"A (自分)\""), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "push #FFFFFF \"A (友好)\""), 1);
    EXPECT_EQ(lines.back(), "window select \"回復対象\" 3");
}

TEST_F(MagicCasting, TheAIIsAskedNothingAndShownNothing) {
    CChara* hero = Hero(2, 4, 2);
    CChara* foe = Foe(4, 4);
    auto area = Area(90, 1, 3);
    auto single = Single(1, 3);
    EXPECT_EQ(area->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(single->Execute(-1, -1, hero, 1, 10, false), 1);
    // The single kind's list is made but never shown.
    for (const std::string& line : WindowLines()) EXPECT_NE(line.rfind("window ", 0), 0u) << line;
    EXPECT_EQ(foe->life, 80);
    EXPECT_EQ(hero->magicGauge, 12);
    EXPECT_EQ(UseRecords(), 2);
}

TEST_F(MagicCasting, AFreeCastPaysAndRollsNothingButEmptiesTheGaugeAndRecordsTheUse) {
    CChara* hero = Hero(2, 4, 2);
    CChara* foe = Foe(4, 4);
    hero->magicHitRate = 0;  // every roll would miss
    auto m = Area(90, 1, 3);
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, true), 1);
    EXPECT_EQ(foe->life, 90);
    EXPECT_EQ(hero->life, 100);
    EXPECT_EQ(hero->magicGauge, 20);
    EXPECT_EQ(hero->actionGauge, 0);
    EXPECT_EQ(UseRecords(), 1);
    // Not free: the roll misses, the costs are paid all the same.
    hero->actionGauge = 10;
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(foe->life, 90);
    EXPECT_EQ(hero->magicGauge, 16);
    EXPECT_EQ(hero->actionGauge, 0);
    EXPECT_EQ(UseRecords(), 2);
}

TEST_F(MagicCasting, DefaultSoundsPlayNothingWhileTheFramesRun) {
    CChara* hero = Hero(2, 4, 2);
    Foe(4, 4);
    CMagicData base("Quiet");
    CAreaAttackMagicData m(base);  // ".wav" twice
    m.area.spreadAngle.value = 90;
    m.area.minRange.value = 1;
    m.area.maxRange.value = 3;
    const int presents = h.host.PresentCount();
    EXPECT_EQ(m.Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(SoundLines(), (std::vector<std::string>{"sound \".wav\" wait=0 -> 0",
                                                      "sound \".wav\" wait=0 -> 0"}));
    // Two view moves of 7 frames and the trail loop between.
    EXPECT_GT(h.host.PresentCount() - presents, 2 * kViewPumps);
    // Named sounds are asked for in order: the cast, then the effect.
    auto named = Area(90, 1, 3);
    EXPECT_EQ(named->Execute(-1, -1, hero, 1, 10, false), 1);
    const std::vector<std::string> sounds = SoundLines();
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[2].rfind("sound \"cast.wav\"", 0), 0u) << sounds[2];
    EXPECT_EQ(sounds[3].rfind("sound \"effect.wav\"", 0), 0u) << sounds[3];
}

TEST_F(MagicCasting, BufferOneHoldsTheRampedPictureAndTheOriginReturns) {
    CChara* hero = Hero(4, 4, 2);
    Foe(5, 4);
    auto m = Area(360, 1, 2);  // centred on the caster
    m->screenEffect.value = 1;
    m->area.effectPattern.value = 99;  // no trails
    const auto origin = Origin();
    std::vector<uint32_t> kept;
    std::pair<int32_t, int32_t> during;
    AtTrailLoop([&] {
        const CBitmap& b = g_screenBuffers[1];
        kept.assign(b.pixels, b.pixels + size_t(b.width) * b.height);
        during = Origin();
    });
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(Origin(), origin);
    const auto there = OriginFor(4, 4, 1);
    EXPECT_EQ(during, there);
    g_currentMap->Render(there.first, there.second, g_renderDir, 0);
    g_screen->EffectDarkness(128);  // darkened to half at the end of the ramp
    EXPECT_EQ(kept, ScreenPixels());
}

TEST_F(MagicCasting, ThePlainMagicPaysUnclampedAndRecordsItsUse) {
    CChara* hero = Hero(2, 4, 2);
    auto m = Magic<CMagicData>("Glow");
    m->lifeCost.value = 105;
    const auto origin = Origin();
    const int presents = h.host.PresentCount();
    EXPECT_EQ(m->Execute(-1, -1, hero, 1, 10, false), 1);
    EXPECT_EQ(hero->life, -5);  // it dies in its next map frame
    EXPECT_EQ(hero->magicGauge, 16);
    EXPECT_EQ(hero->actionGauge, 0);
    EXPECT_EQ(UseRecords(), 1);
    EXPECT_EQ(Origin(), origin);
    EXPECT_EQ(h.host.PresentCount() - presents, 2 * kViewPumps);
    EXPECT_EQ(SoundLines().size(), 2u);
    // Free: nothing paid; without a caster nothing happens.
    hero->life = 50;
    EXPECT_EQ(m->Execute(0, 0, hero, 1, 10, true), 1);
    EXPECT_EQ(hero->life, 50);
    EXPECT_EQ(hero->magicGauge, 16);
    EXPECT_EQ(m->Execute(0, 0, nullptr, 1, 10, false), 0);
    EXPECT_EQ(UseRecords(), 2);
}

}  // namespace
