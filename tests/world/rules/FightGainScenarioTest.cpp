// Walk, fight, gain: an armed hero of the player walks up to a foe of a hostile group and holds
// the attack key until the foe dies; the reward, the money, the kill, the drop and a level-up
// with its windows follow, all on the play harness with a fixed seed and every decide scheduled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/Trace.h"
#include "scenario/CharaData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/SkillData.h"
#include "tests/world/PlayHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/view/Particles.h"
#include "world/view/View.h"

namespace worldtest {
namespace {

constexpr int32_t kHeroDef = 3;
constexpr int32_t kFoeDef = 4;
constexpr int kMoveDownRight = 2;  // toward x + 1 in view direction 0
constexpr int kAttackAction = 6;
constexpr uint32_t kSeed = 7;

// The pieces of a run that the checks look at.
struct Outcome {
    uint64_t runHash = 0;
    std::vector<std::string> trace;
    std::vector<std::string> sounds;   // file names without ".wav", in order
    std::vector<int> attackFrames;     // frames in which the hero's gauge emptied
    int killFrame = -1;                // the frame the foe's life ran out
    int leaveFrame = -1;               // the frame it left the map
    bool deathTextRose = false;        // its death text was among the floating texts
    bool dropHeldAtItsWindow = false;  // the herb was in the inventory while its window waited
    int32_t viewCentreBefore = 0;      // the view centre's x before and after the walk
    int32_t viewCentreAfter = 0;
    int32_t heroX = 0;
    int32_t foeX = 0;  // after the walk: type 5 stood still
    int32_t level = 0, kills = 0, money = 0, herbs = 0, foeHerbs = 0;
    float exp = 0;
    bool learnedSlash = false;
};

int32_t CountOf(const CItemContainer* container, const CItemData* item) {
    if (container == nullptr) return -1;
    for (const CItemStack* s = container->stacks; s != nullptr; s = s->Next())
        if (s->Item() == item) return s->count;
    return 0;
}

Outcome WalkFightGain() {
    Outcome run;
    PlayHarness h;
    h.host.SetLimits(20000, 40000, 24.0 * 60 * 60 * 1000);
    CScenarioData& root = h.Scenario();
    root.terms[3].Assign("Skill");
    root.terms[9].Assign("Lv");
    root.systemColors[1] = 0xFFFFFF;
    root.systemSounds[0].Assign("decide.wav");
    root.systemSounds[1].Assign("cancel.wav");
    root.systemSounds[4].Assign("levelup.wav");
    root.systemSounds[5].Assign("miss.wav");
    // Unarmed criticals 5 %, criticals 150 %; front, side and back 100, 150 and 200 %.
    const int32_t settings[] = {5, 150, 100, 150, 200};
    for (int i = 0; i < 5; ++i) root.settings[i].value = settings[i];

    CSkillData slash("Slash");
    CEquipPlaceData hand("hand");
    const CItemData base;
    CWeaponData sword(base);
    sword.name.Assign("sword");
    sword.useSound.Assign("sword.wav");
    sword.places = new CItemEquipPlaceList;
    sword.places->ref.record = &hand;
    CItemData herb("herb");
    herb.size.value = 1;
    herb.pictureSize = 1;

    CharaSpec heroSpec = WalkerSpec();
    heroSpec.id = kHeroDef;
    heroSpec.name = "Hero";
    heroSpec.maxLevel = 5;
    CCharaData* heroDef = h.AddDef(heroSpec);
    heroDef->growth[CCharaData::kExperience] = CGrowthParam(0, 400, 1.0f);
    heroDef->growth[CCharaData::kHitRate] = CGrowthParam(60, 60, 1.0f);
    heroDef->places = new CCharaEquipPlaceList;
    heroDef->places->ref.record = &hand;
    auto* learn = new CSkillLevelNode;
    learn->ref.record = &slash;
    learn->learnLevel.value = 2;
    heroDef->skills = learn;

    CharaSpec foeSpec = WalkerSpec();
    foeSpec.id = kFoeDef;
    foeSpec.name = "Foe";
    foeSpec.lifeMax = 20;
    CCharaData* foeDef = h.AddDef(foeSpec);
    foeDef->behaviourType.value = 5;  // stands still until told otherwise
    foeDef->attackSound.Assign("punch.wav");
    foeDef->growth[CCharaData::kHitRate] = CGrowthParam(100, 100, 1.0f);
    foeDef->growth[CCharaData::kAttack] = CGrowthParam(2, 2, 1.0f);
    foeDef->growth[CCharaData::kExperienceReward] = CGrowthParam(120, 120, 1.0f);
    foeDef->growth[CCharaData::kMoneyReward] = CGrowthParam(30, 30, 1.0f);
    auto* drop = new CItemCount;  // also what it starts with
    drop->ref.record = &herb;
    drop->quantity.value = 1;
    drop->reserved.SetFloat(100.0f);
    foeDef->items = drop;

    CGroupData recordA("A"), recordB("B");
    recordA.id = 1;
    recordB.id = 2;
    auto* groupA = new CGroup(&recordA);
    auto* groupB = new CGroup(&recordB);
    groupA->SetRelation(groupB, 2);
    groupB->SetRelation(groupA, 2);
    AddGroup(1, groupA);
    AddGroup(2, groupB);
    auto* party = new CParty("P");
    AddParty(1, party);

    CChara* hero = h.Spawn(kHeroDef, 0, 4, 2);
    CChara* foe = h.Spawn(kFoeDef, 5, 4, 0);
    if (hero == nullptr || foe == nullptr) {
        ADD_FAILURE() << "the two could not be put on the map";
        return run;
    }
    hero->SetGroup(groupA);
    hero->SetParty(party, true);
    foe->SetGroup(groupB);
    EXPECT_EQ(hero->Equip(&sword, hero->inventory), 0);
    h.Operate(hero);
    SeedRandom(kSeed);

    SetTraceSink([&](const std::string& line) {
        run.trace.push_back(line);
        if (line.rfind("window ", 0) != 0) return;
        if (line.find("herb") != std::string::npos)
            run.dropHeldAtItsWindow = CountOf(hero->inventory, &herb) == 1;
        // The player lets go of the attack key (the decide key too) and presses decide.
        const int attackKey = g_actionKeys[kAttackAction];
        h.host.AtPump(h.host.PumpCount() + 1,
                      [attackKey](kestu::HeadlessHost& host) { host.KeyUp(attackKey); });
        h.host.AtPump(h.host.PumpCount() + 2, [](kestu::HeadlessHost& host) { host.Tap('Z'); });
    });

    // The walk: four cells, the view following once the hero is past the margin.
    run.viewCentreBefore = g_renderCenterX;
    h.Hold(kMoveDownRight);
    for (int f = 0; f < 120 && !(hero->x == 4 && hero->stepFrame == 0); ++f) h.Frame();
    h.Release(kMoveDownRight);
    h.Frames(2);
    run.heroX = hero->x;
    run.foeX = foe->x;
    run.viewCentreAfter = g_renderCenterX;

    // The fight: the foe comes to life and the hero holds the attack key.
    foeDef->behaviourType.value = 0;
    h.Hold(kAttackAction);
    for (int f = 0; f < 1500 && run.leaveFrame < 0; ++f) {
        const float gauge = hero->actionGauge;
        if (run.killFrame < 0) h.Hold(kAttackAction);  // again after a window
        h.Frame();
        if (hero->actionGauge < gauge) run.attackFrames.push_back(f);
        if (run.killFrame < 0 && !(foe->life > 0)) {
            run.killFrame = f;
            h.Release(kAttackAction);
        }
        for (const CTextParticle* t = g_textParticles; t != nullptr; t = t->Next())
            if (t->text.text != nullptr && std::string(t->text.text) == "down")
                run.deathTextRose = true;
        if (run.killFrame >= 0 && foe->cell == nullptr) run.leaveFrame = f;
    }
    SetTraceSink(nullptr);

    for (const std::string& line : h.host.AudioLines()) {
        const size_t open = line.find('"'), dot = line.find(".wav");
        if (line.rfind("sound ", 0) == 0 && open != std::string::npos && dot != std::string::npos)
            run.sounds.push_back(line.substr(open + 1, dot - open - 1));
    }
    run.level = hero->level;
    run.exp = hero->exp;
    run.kills = hero->kills;
    run.money = hero->inventory->money;
    run.herbs = CountOf(hero->inventory, &herb);
    run.foeHerbs = CountOf(foe->inventory, &herb);
    run.learnedSlash = hero->skills != nullptr && hero->skills->Skill() == &slash;
    run.runHash = h.RunHash();

    // The characters go before the records they point at.
    g_currentChara = nullptr;
    ClearMapCharas();
    ClearParties();
    ClearGroups();
    return run;
}

// True when `want` appears in `seen` in this order, other entries between.
bool InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& want) {
    auto at = seen.begin();
    for (const std::string& w : want) {
        at = std::find(at, seen.end(), w);
        if (at == seen.end()) return false;
        ++at;
    }
    return true;
}

TEST(FightGainScenario, WalkFightGain) {
    const Outcome run = WalkFightGain();

    // The walk.
    EXPECT_EQ(run.heroX, 4);
    EXPECT_EQ(run.foeX, 5);
    EXPECT_EQ(run.viewCentreBefore, 0);
    EXPECT_EQ(run.viewCentreAfter, 1);  // held at the margin of 3 behind the hero

    // The fight: an attack each time the gauge is full again (10 at 0.5 a frame standing).
    ASSERT_GE(run.attackFrames.size(), 2u);
    for (size_t i = 1; i < run.attackFrames.size(); ++i)
        EXPECT_EQ(run.attackFrames[i] - run.attackFrames[i - 1], 20) << "attack " << i;
    ASSERT_GE(run.killFrame, 0);
    EXPECT_EQ(run.killFrame, run.attackFrames.back());
    EXPECT_TRUE(run.deathTextRose);
    ASSERT_GE(run.leaveFrame, 0);
    // Faded out in 9 passes, the first in the frame of the kill.
    EXPECT_EQ(run.leaveFrame - run.killFrame + 1, 9);

    // The gains.
    EXPECT_EQ(run.kills, 1);
    EXPECT_EQ(run.money, 30);
    EXPECT_GE(run.exp, 120.0f);
    EXPECT_EQ(run.level, 2);
    EXPECT_TRUE(run.learnedSlash);
    EXPECT_EQ(run.herbs, 1);
    EXPECT_EQ(run.foeHerbs, 0);
    EXPECT_TRUE(run.dropHeldAtItsWindow);

    // What the player saw and heard.
    auto has = [&](const std::string& text) {
        return std::any_of(run.trace.begin(), run.trace.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("push #FFFFFF \"Heroのレベルが2になりました。\""));
    EXPECT_TRUE(has("window message \"Hero\""));  // the status sheet
    EXPECT_TRUE(has("push #FFFFFF \"HeroはSkill『Slash(1)』を習得しました。\""));
    EXPECT_TRUE(has("push #FFFFFF \"Heroは『herb』を獲得しました。\""));
    EXPECT_TRUE(InOrder(run.sounds, {"sword", "miss", "levelup"}));
    EXPECT_TRUE(InOrder(run.sounds, {"punch"}));  // with type 0 the foe fought back

    // The same seed, the same run.
    EXPECT_EQ(WalkFightGain().runHash, run.runHash);
}

}  // namespace
}  // namespace worldtest
