// Experience and the level-up: the levels one call reaches, the gauges' growth, what is learned,
// and what the player's side sees of it.
#include <cmath>
#include <limits>
#include <memory>

#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "tests/world/RewardsFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/MagicEntry.h"

namespace worldtest {
namespace {

class LevelUp : public RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        slash_.highestLevel.value = 3;
        guard_.highestLevel.value = 3;
        // Slash at level 2; Guard at 2 from level 3; Fire at level 3; an entry without skill.
        auto* first = SkillEntry(&slash_, 1, 2);
        first->next = SkillEntry(&guard_, 2, 3);
        first->next->next = SkillEntry(nullptr, 1, 1);
        hero_->skills = first;
        auto* fire = new CMagicLevel;
        fire->ref.record = &fire_;
        fire->learnLevel.value = 3;
        hero_->magic = fire;
    }

    static CSkillLevelNode* SkillEntry(CSkillData* skill, int32_t skillLevel, int32_t at) {
        auto* entry = new CSkillLevelNode;
        entry->ref.record = skill;
        entry->skillLevel.value = skillLevel;
        entry->learnLevel.value = at;
        return entry;
    }
    // The level and learning news and the windows, in order.
    std::vector<std::string> News() const {
        std::vector<std::string> news;
        for (const std::string& line : trace_)
            if (line.rfind("window ", 0) == 0 || line.find("になりました") != std::string::npos ||
                line.find("を習得しました") != std::string::npos)
                news.push_back(line);
        return news;
    }
    std::vector<std::string> LevelSounds() const {
        std::vector<std::string> sounds;
        for (const std::string& s : Sounds())
            if (s == "levelup") sounds.push_back(s);
        return sounds;
    }

    CSkillData slash_{"Slash"};
    CSkillData guard_{"Guard"};
    CMagicData fire_{"Fire"};
};

TEST_F(LevelUp, SeveralLevelsInOneCallRenderOnceThenShowEachLevel) {
    CChara* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    h_.Operate(hero);
    hero->life = 50;
    const int presents = h_.host.PresentCount();

    hero->GainExp(250);  // levels 2 (100) and 3 (200); 4 needs 300

    EXPECT_EQ(hero->level, 3);
    EXPECT_FLOAT_EQ(hero->exp, 250);
    EXPECT_FLOAT_EQ(hero->life, 70);  // 10 a level, within the new max of 120
    EXPECT_FLOAT_EQ(hero->lifeMax, 120);
    const std::vector<std::string> want = {
        "push #FFFFFF \"Heroのレベルが2になりました。\"",
        "window message \"Hero\" 0",  // the status sheet
        "push #FFFFFF \"HeroはSkill『Slash(1)』を習得しました。\"",
        "window message \"Slash\" 0",  // the skill's description
        "push #FFFFFF \"Heroのレベルが3になりました。\"", "window message \"Hero\" 0",
        // Slash is known already: no news of it again.
        "push #FFFFFF \"HeroはSkill『Guard(2)』を習得しました。\"", "window message \"Guard\" 0",
        "push #FFFFFF \"HeroはMagic『Fire』を習得しました。\"",
        "window message \"Fire\" 0",  // the magic's description
    };
    EXPECT_EQ(News(), want);
    EXPECT_EQ(LevelSounds().size(), 2u);
    ASSERT_NE(hero->skills, nullptr);
    EXPECT_EQ(hero->skills->Skill(), &guard_);  // name order: Guard, Slash
    EXPECT_EQ(hero->skills->level, 2);
    ASSERT_NE(hero->magic, nullptr);
    EXPECT_EQ(hero->magic->Magic(), &fire_);

    // One picture before the first news; after that only the windows' own frames: the gap
    // before level 3's news is the gap before a skill's news, each one window loop long.
    ASSERT_FALSE(trace_.empty());
    EXPECT_EQ(presentsAt_[0], presents + 1);
    auto presentsAtLine = [&](const std::string& line) {
        for (size_t i = 0; i < trace_.size(); ++i)
            if (trace_[i] == line) return presentsAt_[i];
        return -1;
    };
    auto presentsAtWindow = [&](int n) {
        int seen = 0;
        for (size_t i = 0; i < trace_.size(); ++i)
            if (trace_[i].rfind("window ", 0) == 0 && seen++ == n) return presentsAt_[i];
        return -1;
    };
    const int toSkill = presentsAtLine(want[2]) - presentsAtWindow(0);
    const int toLevel = presentsAtLine(want[4]) - presentsAtWindow(1);
    EXPECT_GT(toSkill, 0);
    EXPECT_EQ(toLevel, toSkill);
}

TEST_F(LevelUp, OffThePlayersSideTheLevelsComeUnseen) {
    CChara* hero = Hero(1);
    CChara* other = Hero(1, 5, 5);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(other, nullptr);
    h_.Operate(other);
    const int presents = h_.host.PresentCount();

    hero->GainExp(300);

    EXPECT_EQ(hero->level, 4);
    EXPECT_EQ(News(), std::vector<std::string>{});
    EXPECT_TRUE(Lines("push ").empty());
    EXPECT_EQ(h_.host.PresentCount(), presents + 1);  // the one picture, for three levels
    EXPECT_EQ(LevelSounds().size(), 3u);
    // Learned all the same.
    ASSERT_NE(hero->skills, nullptr);
    EXPECT_EQ(CRecord::Count(hero->skills), 2);
    ASSERT_NE(hero->magic, nullptr);

    // Nobody operated: nobody's side.
    g_currentChara = nullptr;
    other->GainExp(100);
    EXPECT_EQ(other->level, 2);
    EXPECT_TRUE(Lines("push ").empty());
    EXPECT_EQ(h_.host.PresentCount(), presents + 2);
}

TEST_F(LevelUp, NoLevelAtTheMaxAndNothingForNegativeOrNaN) {
    CChara* top = Hero(kHeroLevels);
    CChara* low = Hero(2, 4, 4);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(low, nullptr);
    h_.Operate(top);
    const int presents = h_.host.PresentCount();

    top->GainExp(1000);
    EXPECT_EQ(top->level, kHeroLevels);
    EXPECT_FLOAT_EQ(top->exp, 1400);  // experience still grows

    struct Case {
        const char* what;
        float amount;
        float exp;  // after
        int32_t level;
    };
    const Case cases[] = {
        {"negative", -50, 100, 2},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 100, 2},
        {"short of the next level", 99.5f, 199.5f, 2},
        {"zero", 0, 199.5f, 2},
    };
    for (const Case& c : cases) {
        low->GainExp(c.amount);
        EXPECT_FLOAT_EQ(low->exp, c.exp) << c.what;
        EXPECT_EQ(low->level, c.level) << c.what;
    }
    EXPECT_EQ(h_.host.PresentCount(), presents);
    EXPECT_TRUE(LevelSounds().empty());
    EXPECT_TRUE(trace_.empty());
}

TEST_F(LevelUp, TheGaugesGrowOnlyByWhatTheirCurvesGain) {
    // Life falls with the level, the magic gauge rises by 5 a level.
    hero_->growth[CCharaData::kLife] = CGrowthParam(140, 100, 1.0f);
    hero_->growth[CCharaData::kMagicGauge] = CGrowthParam(20, 40, 1.0f);
    CChara* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    hero->life = 60;
    hero->magicGauge = 3;

    hero->GainExp(200);

    EXPECT_EQ(hero->level, 3);
    EXPECT_FLOAT_EQ(hero->lifeMax, 120);
    EXPECT_FLOAT_EQ(hero->life, 60);  // a loss of max takes nothing
    EXPECT_FLOAT_EQ(hero->magicGaugeMax, 30);
    EXPECT_FLOAT_EQ(hero->magicGauge, 13);
}

TEST_F(LevelUp, ADeadCharacterRisesInLevelButNotFromTheDead) {
    hero_->growth[CCharaData::kLife] = CGrowthParam(100, 200, 1.0f);
    hero_->growth[CCharaData::kMagicGauge] = CGrowthParam(20, 40, 1.0f);
    CChara* hero = Hero(1);
    CChara* other = Hero(1, 5, 5);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(other, nullptr);
    h_.Operate(other);
    hero->magicGauge = 3;
    hero->Kill();
    hero->GainExp(200);
    EXPECT_EQ(hero->level, 3);
    EXPECT_EQ(hero->life, 0);
    EXPECT_FLOAT_EQ(hero->magicGauge, 3);
    EXPECT_FLOAT_EQ(hero->fade, 0.9f);
    EXPECT_EQ(hero->deaths, 1);
}

}  // namespace
}  // namespace worldtest
