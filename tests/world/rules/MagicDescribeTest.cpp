// The magic kinds' descriptions as the message window's trace shows them, with and without a
// character: the heading, the power and range lines, the area and special lines, the disorder
// effects, the costs, attribute and requirements; and the reach that casting computes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioDefaults.h"
#include "scenario/SkillData.h"
#include "tests/world/CharaFixture.h"
#include "world/model/CharaNodes.h"
#include "world/rules/MagicCasting.h"
#include "world/window/MessageWindow.h"
#include "world/window/TextLine.h"

namespace {

using worldtest::CharaTest;

// Runs Describe for area attack, single attack and plain magic into a real message window and
// compares what was pushed, colour and text, with exact expected lines. A trace sink set up by the
// fixture collects the pushes, and Take hands them over and empties the store, so each Describe is
// judged alone. The expected lists are joined from shared parts: the kind's own lines, the
// disorder line, and the base lines with or without a character. The last test needs no window and
// checks the numbers of MagicReach directly.
class MagicDescribe : public CharaTest {
protected:
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        root.systemColors[1] = 0xFFFFFF;  // text
        root.systemColors[3] = 0x00FF00;  // enabled
        root.systemColors[4] = 0x808080;  // disabled
        for (int t = 0; t < kTermCount; ++t) root.terms[t].Assign(kTermDefaults[t].text);
        // Must follow the loop over the defaults, which would otherwise put the default texts back
        // into these two slots; the expected cost and absorb lines are written with HP and MP.
        root.terms[12].Assign("HP");
        root.terms[13].Assign("MP");
        // Differs from the three system colours above, so a push in this colour can only come from
        // the attribute.
        fire_.color = 0xFF4000;
        poison_.id = 1;
        sleep_.id = 2;
        skill_.id = 1;
        window_.Init(0, 0, 20, 20, 0);
        // The sink sees every trace line; rfind with position 0 is a prefix test that keeps just
        // the window's pushes. It captures the fixture, so it must not outlive it.
        SetTraceSink([this](const std::string& line) {
            if (line.rfind("push ", 0) == 0) trace_.push_back(line);
        });
    }
    void TearDown() override {
        // Taken off before the base class tears down, so that no later trace line reaches a
        // fixture that is going away.
        SetTraceSink(nullptr);
        CharaTest::TearDown();
    }
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        // The swap leaves trace_ empty, so the next comparison starts with the pushes made after
        // this call.
        lines.swap(trace_);
        return lines;
    }
    // The base fields every example shares: costs, level 3, fire, the skill at 2, a text.
    void Base(CMagicData& m) {
        m.name.Assign("Blaze");
        m.magicCost.value = 5;
        m.requiredLevel.value = 3;
        m.attribute.record = &fire_;
        m.description.Assign("Burns.");
        auto* need = new CSkillRefNode;
        need->ref.record = &skill_;
        need->requiredSkillLevel.value = 2;
        m.prerequisites = need;
    }
    // The list order is the order of the names in the expected line, poison before sleep. The
    // negative chance is there to show that its sign is kept: "sleep(-20%)".
    CDisorderLink* Links() {
        auto* poison = new CDisorderLink;
        poison->ref.record = &poison_;
        poison->chance.value = 30;
        auto* sleep = new CDisorderLink;
        sleep->ref.record = &sleep_;
        sleep->chance.value = -20;
        poison->next = sleep;
        return poison;
    }
    // Level 2, life 50, a magic gauge of 3: the gauge cost and the level are out of reach.
    CChara* Caster() {
        CChara* c = LooseChara();
        c->level = 2;
        c->life = 50;
        c->magicGauge = 3;
        return c;
    }

    CAttributeData fire_{"fire"};
    CDisorderData poison_{"poison"}, sleep_{"sleep"};
    CSkillData skill_{"X"};
    CMessageWindow window_;
    std::vector<std::string> trace_;
};

// Grey marks what the character from Caster can't meet: gauge 3 against a cost of 5, level 2
// against 3, and skill X not learned. There is no HP line because Base sets no life cost.
const std::vector<std::string> kBaseWithChara = {
    "push #808080 \"消費MP: 5\\n\"", "push #FFFFFF \"属性: \"",
    "push #FF4000 \"fire\"",         "push #808080 \"\\n必要レベル: 3\\n\"",
    "push #808080 \"必要スキル: \"", "push #808080 \"X(2)\"",
    "push #FFFFFF \"\\n\\n\"",       "push #FFFFFF \"Burns.\"",
};
const std::vector<std::string> kBaseAlone = {
    "push #FFFFFF \"属性: \"",
    "push #FF4000 \"fire\"",
    "push #FFFFFF \"\\n\\n\"",
    "push #FFFFFF \"Burns.\"",
};
const std::vector<std::string> kDisorderLine = {
    "push #FFFFFF \"状態効果: \"",  "push #FFFFFF \"poison(30%)\"", "push #FFFFFF \", \"",
    "push #FFFFFF \"sleep(-20%)\"", "push #FFFFFF \"\\n\"",
};

// Appends the parts in the order given. An empty part adds nothing, which the single attack cases
// rely on when no special line is expected.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(MagicDescribe, AreaAttackWithAndWithoutAChara) {
    CMagicData base;
    Base(base);
    CAreaAttackMagicData m(base);
    m.disorders = Links();
    // With the strength 3.0 passed below, the power is 3.0 * 150% = 4.5, and the range factor adds
    // 3.0 * 50% = 1.5 to the maximum of 4, giving 5.5. The minimum is not stretched.
    m.area.powerRate.value = 150;
    m.area.minRange.value = 1;
    m.area.maxRange.value = 4;
    m.area.rangeFactor.value = 50;
    m.area.spreadAngle.value = 90;
    m.Describe(&window_, Caster(), 2, 3.0f);
    EXPECT_EQ(Take(), Joined({{"push #FFFFFF \"Blaze\\n\"", "push #FFFFFF \"種別: 範囲攻撃\\n\"",
                               "push #FFFFFF \"魔法攻撃力: 4.5 (3.0*150%)\\n\"",
                               "push #FFFFFF \"最小射程: 1.0\\n\"",
                               "push #FFFFFF \"最大射程: 5.5 (4.0+1.5)\\n\"",
                               "push #FFFFFF \"射程延長係数: 50%\\n\"",
                               "push #FFFFFF \"射角: 90°\\n\"", "push #FFFFFF \"対象: 敵\\n\""},
                              kDisorderLine,
                              kBaseWithChara}));
    // Describe has to leave the window's indent and alignment as it found them, or the next text
    // pushed would inherit them.
    EXPECT_EQ(window_.indent, 0);
    EXPECT_EQ(window_.align, 0);

    // For a charm: the results alone, no costs or requirements; everyone as the target.
    m.area.target.value = 7;
    // The same strength gives the same 4.5 and 5.5, but the sums in brackets and the range factor
    // line are dropped when no character is passed.
    m.Describe(&window_, nullptr, 5, 3.0f);
    EXPECT_EQ(Take(),
              Joined({{"push #FFFFFF \"Blaze\\n\"", "push #FFFFFF \"種別: 範囲攻撃\\n\"",
                       "push #FFFFFF \"魔法攻撃力: 4.5\\n\"", "push #FFFFFF \"最小射程: 1.0\\n\"",
                       "push #FFFFFF \"最大射程: 5.5\\n\"", "push #FFFFFF \"射角: 90°\\n\"",
                       "push #FFFFFF \"対象: 全員\\n\""},
                      kDisorderLine,
                      kBaseAlone}));
}

TEST_F(MagicDescribe, TheIndentOfTheKindsOwnLines) {
    CMagicData base("Bolt");
    CSingleAttackMagicData m(base);
    std::vector<int> indents;
    // Replaces the fixture's sink, so Take has nothing to give in this test. A push line doesn't
    // carry the indent, so it is read from the window at the moment of each push.
    SetTraceSink([&](const std::string& line) {
        if (line.rfind("push ", 0) == 0) indents.push_back(window_.indent);
    });
    m.Describe(&window_, nullptr, 1, 1.0f);
    // Heading, kind line; three lines at 2; the attribute line back at 0.
    EXPECT_EQ(indents, (std::vector<int>{0, 0, 2, 2, 2, 0, 0}));
}

TEST_F(MagicDescribe, SingleAttackByItsSpecialEffect) {
    struct Case {
        int32_t special;
        float rate;
        std::vector<std::string> line;
    };
    // Effects 1 to 3 each have a line; 0 and the values just outside, 4 and -1, must add none even
    // though a rate is set. The 12.5 shows that the rate keeps its decimal.
    const Case cases[] = {
        {0, 50.0f, {}},
        {1, 50.0f, {"push #FFFFFF \"HP吸収: 50.0%\\n\""}},
        {2, 12.5f, {"push #FFFFFF \"MP吸収: 12.5%\\n\""}},
        {3, 12.5f, {"push #FFFFFF \"即死: 12.5%\\n\""}},
        {4, 50.0f, {}},
        {-1, 50.0f, {}},
    };
    for (const Case& c : cases) {
        CMagicData base("Bolt");
        CSingleAttackMagicData m(base);
        m.single.powerRate.value = 100;
        m.single.minRange.value = 0;
        m.single.maxRange.value = 6;
        m.single.rangeFactor.value = -100;
        m.single.special.value = c.special;
        m.single.specialRate.SetFloat(c.rate);
        // At strength 2.0 the factor of -100% takes 2.0 off the maximum: 6.0 - 2.0 = 4.0. The
        // requirements come out enabled, since level 2 covers the required 1 and no skill is asked
        // for.
        m.Describe(&window_, Caster(), 1, 2.0f);
        // A negative factor shows its sign; no disorder line without links; no costs.
        EXPECT_EQ(Take(), Joined({{"push #FFFFFF \"Bolt\\n\"", "push #FFFFFF \"種別: 単体攻撃\\n\"",
                                   "push #FFFFFF \"魔法攻撃力: 2.0 (2.0*100%)\\n\"",
                                   "push #FFFFFF \"最小射程: 0.0\\n\"",
                                   "push #FFFFFF \"最大射程: 4.0 (6.0-2.0)\\n\"",
                                   "push #FFFFFF \"射程延長係数: -100%\\n\""},
                                  c.line,
                                  {"push #FFFFFF \"属性: \"", "push #FFFFFF \"-\"",
                                   "push #00FF00 \"\\n必要レベル: 1\\n\"",
                                   "push #00FF00 \"必要スキル: \"", "push #00FF00 \"-\""}}))
            << c.special;
    }
}

TEST_F(MagicDescribe, PlainMagicWithAndWithoutAChara) {
    CMagicData m;
    Base(m);
    m.lifeCost.value = 50;  // life 50 pays it exactly: enabled
    CChara* c = Caster();
    // Learned level 2 against the required 2, and level 3 against 3 below: equality is enough for
    // the enabled colour. The magic gauge stays at 3, so the MP line remains grey.
    auto* learned = new CLearnedSkillNode(&skill_);
    learned->level = 2;
    c->skills = learned;
    c->level = 3;
    m.Describe(&window_, c, 3, 1.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "push #FFFFFF \"Blaze\\n\"", "push #00FF00 \"消費HP: 50\\n\"",
                          "push #808080 \"消費MP: 5\\n\"", "push #FFFFFF \"属性: \"",
                          "push #FF4000 \"fire\"", "push #00FF00 \"\\n必要レベル: 3\\n\"",
                          "push #00FF00 \"必要スキル: \"", "push #00FF00 \"X(2)\"",
                          "push #FFFFFF \"\\n\\n\"", "push #FFFFFF \"Burns.\""}));
    EXPECT_EQ(window_.lines->align, 0);

    // Without a chara: the centred name, the attribute line and the description only.
    m.Describe(&window_, nullptr, 1, 1.0f);
    EXPECT_EQ(Take(), Joined({{"push #FFFFFF \"Blaze\\n\""}, kBaseAlone}));
    // No attribute and no text.
    m.attribute.record = nullptr;
    // An empty description also drops the blank line pushed before it, so the output ends with the
    // "-" of the missing attribute.
    m.description.Assign("");
    m.Describe(&window_, nullptr, 1, 1.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"push #FFFFFF \"Blaze\\n\"",
                                                "push #FFFFFF \"属性: \"", "push #FFFFFF \"-\""}));
}

TEST_F(MagicDescribe, TheReach) {
    struct Case {
        int32_t min, max, factor;
        float attack;
        float inner, outer, shown;
    };
    // In these rows inner is the minimum less half a cell, or -1 for a minimum of 0 or below.
    // Outer is the whole part of the shown range plus 0.5, and 0 once the shown range is 0 or
    // less. First row: 4 + 3.0 * 50% = 5.5 is shown, and its whole part 5 gives outer 5.5.
    const Case cases[] = {
        {0, 4, 50, 3.0f, -1.0f, 5.5f, 5.5f},  // the caster's cell is inside
        {3, 4, 0, 3.0f, 2.5f, 4.5f, 4.0f},     {-2, 1, 0, 0.0f, -1.0f, 1.5f, 1.0f},
        {1, 0, 0, 0.0f, 0.5f, 0.0f, 0.0f},      // nothing to reach
        {1, 2, -100, 5.0f, 0.5f, 0.0f, -3.0f},  // a bonus below the maximum
        {5, 2, 0, 0.0f, 4.5f, 2.5f, 2.0f},      // minimum above maximum: an empty band
    };
    for (const Case& c : cases) {
        // Exact comparison is fine here because all the expected values are multiples of a half,
        // which a float holds exactly.
        const CMagicReach r = MagicReach(c.min, c.max, c.factor, c.attack);
        EXPECT_EQ(r.inner, c.inner) << c.min;
        EXPECT_EQ(r.outer, c.outer) << c.max;
        EXPECT_EQ(r.maxRange, c.shown) << c.max;
    }
    // The largest maximum with a large factor stays a finite float.
    const CMagicReach far = MagicReach(1, INT_MAX, INT_MAX, 1e6f);
    EXPECT_GT(far.outer, 1e9f);
    EXPECT_TRUE(std::isfinite(far.outer));
}

}  // namespace
