// The item kinds in the game world: every kind's description as the detail window's trace shows
// it, with the special-effect lists, and the use command: the results, the medicine's target
// choice, checks and recovery, the books' teaching and the charms' casting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Trace.h"
#include "platform/host/TextCodec.h"
#include "scenario/ScenarioDefaults.h"
#include "tests/world/ItemFixture.h"
#include "tests/world/PlayHarness.h"
#include "world/rules/CharaNodes.h"
#include "world/rules/MagicEntry.h"
#include "world/rules/Party.h"
#include "world/rules/UseLog.h"
#include "world/ui/MessageWindow.h"

namespace {

using namespace worldtest;

// Makes item records in code, has them describe themselves into a small message window, and
// compares the text and colour pieces that reach the trace with written-out lists. The fixture's
// trace sink gathers the push lines, and its Describe empties both trace and window first, so a
// returned list belongs to one item. Expected lists are the kind's own head lines joined to a
// shared closing part, which is why tests can count on fixed positions in them. The sink must be
// gone before the fixture is, since it writes into the fixture's members.
constexpr uint32_t kText = 0xFFFFFF;
constexpr uint32_t kEnabled = 0x00FF00;
constexpr uint32_t kDisabled = 0x808080;

// Writes over terms set earlier, so it has to run after the base SetUp. The three colours must
// stay different from one another, because colour is what tells a met requirement from an unmet
// one in the expected lines.
void UseDefaultTerms(CScenarioData& root) {
    for (int i = 0; i < kTermCount; ++i) root.terms[i].Assign(kTermDefaults[i].text);
    root.systemColors[1] = kText;
    root.systemColors[3] = kEnabled;
    root.systemColors[4] = kDisabled;
}

// A magic that shows what it was asked: its description names the chara (or none), the level
// and the power; a cast is noted and answers what the test says.
class NotingMagic : public CMagicData {
public:
    // The arguments of one Execute call as they came in; the caster is a plain pointer that this
    // record does not own.
    struct Cast {
        int windowX, windowY;
        CChara* caster;
        int level;
        float power;
        bool free;
    };
    explicit NotingMagic(const char* name) : CMagicData(name) {}
    // The implicit copy takes along the answer and the casts noted so far, so a clone starts with
    // the history of its source.
    CRecord* Clone() const override { return new NotingMagic(*this); }
    // The text shows whose numbers were handed over. A hero of level 3 with magic attack 7.5 gives
    // "magic chara 3 7.5", while a charm passing nobody and its own 4 and 12 gives "magic none 4
    // 12.0".
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override {
        window->PushString(
            FormatString("magic %s %d %.1f", chara != nullptr ? "chara" : "none", level, power),
            kText, 0);
    }
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override {
        // Calls are kept in the order they arrive, and noting one has no effect on the answer
        // returned.
        casts.push_back({windowX, windowY, caster, level, power, free});
        return answer;
    }

    // What Execute returns until a test sets another value; it has to be set before the call it is
    // meant for.
    int answer = 1;
    std::vector<Cast> casts;
};

// Builds a line in the trace's own form, such as push #00FF00 "-". The colour is padded to six
// digits, so green keeps its leading zeros. The text is appended outside the format string because
// texts like "90%" hold percent signs. A line break is written by callers as a backslash and an n,
// the two characters the trace shows for it.
std::string Push(uint32_t colour, const std::string& text) {
    return std::string(FormatString("push #%06X ", colour)) + '"' + text + '"';
}

// ---- Descriptions ---------------------------------------------------------------------------

class ItemDescription : public ItemTest {
protected:
    // The base goes first because it fills the scenario whose terms and colours are then replaced.
    // The window needs its Init before the first Describe.
    void SetUp() override {
        ItemTest::SetUp();
        UseDefaultTerms(harness_.Scenario());
        hero_ = LooseChara();
        window_.Init(0, 0, 20, 20, 0);
        SetTraceSink([this](const std::string& line) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; other trace lines are dropped and cannot shift the positions the tests check.
            if (line.rfind("push ", 0) == 0) trace_.push_back(line);
        });
    }
    void TearDown() override {
        // Removed before the base tears down, so that nothing traced from there on reaches a
        // lambda holding this fixture.
        SetTraceSink(nullptr);
        ItemTest::TearDown();
    }
    // Returns a copy, so an earlier result survives the next call. The window is not emptied
    // afterwards: it keeps the lines of the item described last, and those are what IndentOf
    // searches.
    std::vector<std::string> Describe(CItemData* item, CChara* chara) {
        trace_.clear();
        window_.Clear();
        item->Describe(&window_, chara);
        return trace_;
    }
    // The closing lines of every kind for an item of weight 1, no class, level 1 met, no
    // prerequisites, no description.
    static std::vector<std::string> PlainTail() {
        // Six lines. Tests add this number to a kind's own lines to get totals and positions: two
        // head lines put the end at 8, eleven put it at 17. The enabled level line needs a chara
        // of level 1 or more.
        return {Push(kText, "アイテム容量: 1"),
                Push(kText, "\\n分類: "),
                Push(kText, "-"),
                Push(kEnabled, "\\n必要レベル: 1"),
                Push(kEnabled, "\\n必要スキル: "),
                Push(kEnabled, "-")};
    }
    // Takes the head by value and appends to that copy, so calls can be nested when a kind adds
    // further lines after the closing part, as books and charms do.
    static std::vector<std::string> Joined(std::vector<std::string> head,
                                           const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    // The indent of the window's line that holds exactly this text (UTF-8); -1 when none does.
    int IndentOf(const char* utf8) const {
        // The window's glyphs hold CP932 bytes, unlike the trace lines, which are compared with
        // the literals directly; without the conversion no Japanese text would match.
        const std::string wanted = kestu::Cp932Literal(utf8);
        // Goes from the newest line to older ones, so if a text stands in the window twice the
        // newer line's indent is returned. A line's glyphs are joined before comparing, since one
        // line may come from several pushes. The break that ended a push is not among the glyphs,
        // so callers leave it out of the wanted text.
        for (const CTextLine* line = window_.lines; line != nullptr; line = line->Older()) {
            std::string text;
            for (const CTextGlyph* g = line->glyphs; g != nullptr; g = g->Next()) text += g->bytes;
            if (text == wanted) return line->indent;
        }
        return -1;
    }

    CChara* hero_ = nullptr;
    CMessageWindow window_;
    std::vector<std::string> trace_;
};

TEST_F(ItemDescription, PlainItemColoursItsRequirements) {
    // Lives on the stack and outside the scenario's lists; the requirement reaches it through the
    // record pointer set by hand.
    CSkillData sword("Sword");
    auto* needs = new CSkillRefNode;
    needs->ref.record = &sword;
    needs->requiredSkillLevel.value = 2;
    CItemData* gem = Plain("Gem", 3);
    SetClasses(gem, {blade_, plate_});
    gem->requiredLevel.value = 5;
    gem->prerequisites = needs;
    gem->description.Assign("A stone.");
    // Ten lines: the level and the skill are both short, so their headings and the skill's name
    // are disabled, while size, classes and description stay in the text colour.
    EXPECT_EQ(Describe(gem, hero_),
              (std::vector<std::string>{
                  Push(kText, "アイテム容量: 3"), Push(kText, "\\n分類: "), Push(kText, "blade"),
                  Push(kText, ", "), Push(kText, "plate"), Push(kDisabled, "\\n必要レベル: 5"),
                  Push(kDisabled, "\\n必要スキル: "), Push(kDisabled, "Sword(2)"),
                  Push(kText, "\\n\\n"), Push(kText, "A stone.")}));
    // Met: the level and the skill in the enabled colour; no description, no blank lines.
    hero_->level = 5;
    auto* learned = new CLearnedSkillNode(&sword);
    // Exactly the level asked for, as is the hero's level of 5, so this also checks that reaching
    // a requirement is enough and exceeding it is not needed.
    learned->level = 2;
    hero_->skills = learned;
    gem->description.Assign("");
    const std::vector<std::string> met = Describe(gem, hero_);
    // The ten lines from before, less the blank-line push and the description.
    ASSERT_EQ(met.size(), 8u);
    EXPECT_EQ(met[5], Push(kEnabled, "\\n必要レベル: 5"));
    EXPECT_EQ(met[6], Push(kEnabled, "\\n必要スキル: "));
    EXPECT_EQ(met[7], Push(kEnabled, "Sword(2)"));
    // The gem stays in the scenario's item list after this test, so it must let go of the node
    // before the node is deleted.
    gem->prerequisites = nullptr;
    delete needs;
}

TEST_F(ItemDescription, WeaponListsItsPlacesValuesRangeAndEffects) {
    CAttributeData fire;
    fire.name.Assign("fire");
    CWeaponData* bow = Weapon("Bow", {right_, left_});
    // The three values shown with a sign cover the cases: +5, -2, and +0 for the AP capacity,
    // which is left unset here. The critical rate of 5% is likewise the record's default.
    bow->attack.value = 5;
    bow->magicAttack.value = -2;
    bow->hitRate.value = 90;
    bow->ranged.value = 1;
    bow->minRange.value = 2;
    bow->maxRange.value = 6;
    bow->ammoClass.record = arrowClass_;
    // A type without a text still takes its separator.
    bow->effects = Chained<CWeaponEffect>(
        {EffectEntry<CWeaponEffect>(0, 10), EffectEntry<CWeaponEffect>(9, 1),
         EffectEntry<CWeaponEffect>(4, 1.5f, &fire), EffectEntry<CWeaponEffect>(2, -3),
         EffectEntry<CWeaponEffect>(3, 0.25f), EffectEntry<CWeaponEffect>(5, 12.5f),
         EffectEntry<CWeaponEffect>(6, 50), EffectEntry<CWeaponEffect>(7, 5),
         EffectEntry<CWeaponEffect>(8, 30)});
    // Nine effects give eight separators but eight texts, since type 9 has none: two separators
    // stand side by side after the first text. The sign picks the wording of a gradual change, so
    // -3 reads as a decrease. 0.25 prints as 0.2 because it is an exact tie, which goes to the
    // even digit. An effect without its reference shows "-".
    EXPECT_EQ(Describe(bow, hero_), Joined({Push(kText, "用途: 武器\\n"),
                                            Push(kEnabled, "装備箇所: "),
                                            Push(kEnabled, "right hand"),
                                            Push(kText, "+"),
                                            Push(kEnabled, "left hand"),
                                            Push(kText, "\\n"),
                                            Push(kText, "通常攻撃力: +5\\n"),
                                            Push(kText, "魔法攻撃力: -2\\n"),
                                            Push(kText, "AP容量: +0\\n"),
                                            Push(kText, "攻撃命中率: 90%\\n"),
                                            Push(kText, "クリティカル: 5%\\n"),
                                            Push(kText, "飛び道具\\n"),
                                            Push(kText, "最小射程: 2\\n"),
                                            Push(kText, "最大射程: 6\\n"),
                                            Push(kText, "弾薬クラス: arrow\\n"),
                                            Push(kText, "特殊効果: "),
                                            Push(kText, "HP最大値補正(10.0)"),
                                            Push(kText, ", "),
                                            Push(kText, ", "),
                                            Push(kText, "魔法ダメージ(fire:1.5)"),
                                            Push(kText, ", "),
                                            Push(kText, "HP徐々に減少(-3.0/秒)"),
                                            Push(kText, ", "),
                                            Push(kText, "MP徐々に増加(0.2/秒)"),
                                            Push(kText, ", "),
                                            Push(kText, "状態効果(-:12.5%)"),
                                            Push(kText, ", "),
                                            Push(kText, "HP吸収(50.0%)"),
                                            Push(kText, ", "),
                                            Push(kText, "MP吸収(5.0%)"),
                                            Push(kText, ", "),
                                            Push(kText, "跳ね飛ばし(30.0%)"),
                                            Push(kText, "\\n")},
                                           PlainTail()));
    // The kind's lines are indented by 2 units, the ranged values by 4, the closing part not.
    EXPECT_EQ(IndentOf("用途: 武器"), 0);
    EXPECT_EQ(IndentOf("通常攻撃力: +5"), 2);
    EXPECT_EQ(IndentOf("飛び道具"), 2);
    EXPECT_EQ(IndentOf("最小射程: 2"), 4);
    EXPECT_EQ(IndentOf("弾薬クラス: arrow"), 4);
    EXPECT_EQ(IndentOf("アイテム容量: 1"), 0);

    // A melee weapon without effects and without ammunition class: no ranged or effect lines;
    // a place the hero has no slot for colours the line disabled.
    CWeaponData* club = Weapon("Club", {right_, back_});
    const std::vector<std::string> lines = Describe(club, hero_);
    // Eleven lines of its own, six of them up to the break after the places and five for the
    // values, then the closing six. The place heading is disabled although the right hand fits,
    // because this weapon needs both places at once.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1], Push(kDisabled, "装備箇所: "));
    EXPECT_EQ(lines[4], Push(kDisabled, "back"));
    EXPECT_EQ(lines[10], Push(kText, "クリティカル: 5%\\n"));
    EXPECT_EQ(lines[11], Push(kText, "アイテム容量: 1"));
    club->ranged.value = 1;
    // Being ranged inserts four lines after the critical rate at 10: the ranged mark, the two
    // ranges and the ammunition class, which lands at 14.
    EXPECT_EQ(Describe(club, hero_)[14], Push(kText, "弾薬クラス: -\\n"));
}

TEST_F(ItemDescription, ArmourRoundsItsCapacityAndSeparatesAnyOnePlaceByCommas) {
    CAttributeData water;
    water.name.Assign("water");
    CDisorderData poison;
    poison.name.Assign("poison");
    // The last argument makes one place out of the list enough. The heading is therefore enabled
    // by the left finger alone even though "back" is disabled, and the places are parted by commas
    // instead of a plus.
    CArmorData* ring = Armor("Ring", {leftFinger_, back_}, true);
    ring->defense.value = 1;
    ring->magicDefense.value = 4;
    ring->apCapacity.value = -1;
    // The type numbers belong to the kind: 7 is a capacity correction here but MP absorption on a
    // weapon. The two halves pin the rounding as away from zero, 2.5 to 3 and -2.5 to -3; rounding
    // to even would give 2 and -2.
    ring->effects = Chained<CArmorEffect>(
        {EffectEntry<CArmorEffect>(7, 2.5f), EffectEntry<CArmorEffect>(7, -2.5f),
         EffectEntry<CArmorEffect>(4, 25, &water), EffectEntry<CArmorEffect>(5, 50, &poison),
         EffectEntry<CArmorEffect>(6, 10), EffectEntry<CArmorEffect>(8, 0.5f),
         EffectEntry<CArmorEffect>(1, -4), EffectEntry<CArmorEffect>(2, 1)});
    EXPECT_EQ(Describe(ring, hero_), Joined({Push(kText, "用途: 防具\\n"),
                                             Push(kEnabled, "装備箇所: "),
                                             Push(kEnabled, "left finger"),
                                             Push(kText, ", "),
                                             Push(kDisabled, "back"),
                                             Push(kText, "\\n"),
                                             Push(kText, "通常防御力: +1\\n"),
                                             Push(kText, "魔法防御力: +4\\n"),
                                             Push(kText, "AP容量: -1\\n"),
                                             Push(kText, "特殊効果: "),
                                             Push(kText, "アイテム容量補正(3)"),
                                             Push(kText, ", "),
                                             Push(kText, "アイテム容量補正(-3)"),
                                             Push(kText, ", "),
                                             Push(kText, "魔法耐性(water:25.0)"),
                                             Push(kText, ", "),
                                             Push(kText, "状態阻止(poison:50.0%)"),
                                             Push(kText, ", "),
                                             Push(kText, "ダメージ反射(10.0%)"),
                                             Push(kText, ", "),
                                             Push(kText, "歩行速度補正(0.5)"),
                                             Push(kText, ", "),
                                             Push(kText, "MP最大値補正(-4.0)"),
                                             Push(kText, ", "),
                                             Push(kText, "HP徐々に増加(1.0/秒)"),
                                             Push(kText, "\\n")},
                                            PlainTail()));
    // Nobody to fit: the place line is disabled, every place too.
    const std::vector<std::string> nobody = Describe(ring, nullptr);
    EXPECT_EQ(nobody[1], Push(kDisabled, "装備箇所: "));
    EXPECT_EQ(nobody[2], Push(kDisabled, "left finger"));
}

TEST_F(ItemDescription, AmmunitionShowsItsCorrectionsAndEffects) {
    CAttributeData fire;
    fire.name.Assign("fire");
    CDisorderData poison;
    poison.name.Assign("poison");
    CAmmoData* arrow = Ammo("Arrow", arrowClass_);
    // The helper gave the arrow a class list of one node. It is removed so that the class line
    // reads "-", as the shared closing part expects, and the pointer is cleared so nothing follows
    // the freed node.
    delete arrow->classes;
    arrow->classes = nullptr;
    arrow->attack.value = 3;
    arrow->range.value = -1;
    arrow->effects = Chained<CAmmoEffect>(
        {EffectEntry<CAmmoEffect>(0, 2, &fire), EffectEntry<CAmmoEffect>(1, 12.5f, &poison),
         EffectEntry<CAmmoEffect>(2, 30), EffectEntry<CAmmoEffect>(3, 1)});
    // The last effect, type 3, has no text but still brings its separator, so a comma stands
    // directly before the line break.
    EXPECT_EQ(Describe(arrow, hero_),
              Joined({Push(kText, "用途: 弾薬\\n"), Push(kText, "通常攻撃力補正: +3\\n"),
                      Push(kText, "最大射程補正: -1\\n"), Push(kText, "特殊効果: "),
                      Push(kText, "魔法ダメージ(fire:2.0)"), Push(kText, ", "),
                      Push(kText, "状態効果(poison:12.5%)"), Push(kText, ", "),
                      Push(kText, "跳ね飛ばし(30.0%)"), Push(kText, ", "), Push(kText, "\\n")},
                     PlainTail()));
}

TEST_F(ItemDescription, MedicineShowsOnlyWhatItDoes) {
    CDisorderData poison;
    poison.name.Assign("poison");
    const CItemData base;
    auto* potion = Add(new CMedicineData(base), "Potion", 1);
    potion->lifeAmount.value = 30;
    // A negative amount keeps the recovery wording and just shows its sign, so any value other
    // than zero gets a line.
    potion->magicAmount.value = -5;
    potion->revive.value = 1;
    potion->percent.value = 1;  // changes no text
    potion->disorders = RefEntry<CDisorderLink>(&poison);
    potion->disorders->chance.value = -100;
    EXPECT_EQ(Describe(potion, hero_),
              Joined({Push(kText, "用途: 薬\\n"), Push(kText, "HP回復: +30\\n"),
                      Push(kText, "MP回復: -5\\n"), Push(kText, "行動不能を回復\\n"),
                      Push(kText, "状態効果: "), Push(kText, "poison(-100%)"), Push(kText, "\\n")},
                     PlainTail()));
    auto* water = Add(new CMedicineData(base), "Water", 1);
    // With the fields left at their defaults there is no line for life, magic, revival or
    // disorders, and only the kind's heading comes before the closing part.
    EXPECT_EQ(Describe(water, hero_), Joined({Push(kText, "用途: 薬\\n")}, PlainTail()));
}

TEST_F(ItemDescription, BooksAndCharmsAddWhatTheyTeachOrCast) {
    NotingMagic fireBall("Fire Ball");
    CSkillData sword("Sword");
    // The upper number in the manual's "3/5"; the 3 comes from the book's own skill level.
    sword.highestLevel.value = 5;
    const CItemData base;
    auto* book = Add(new CMagicBookData(base), "Tome", 1);
    book->magic.record = &fireBall;
    hero_->level = 3;
    // The magic's description comes after the closing part, not with the heading. Its level 3 is
    // the hero's, and 10.0 is the magic attack the hero starts with, as the change to 7.5 below
    // shows.
    EXPECT_EQ(Describe(book, hero_),
              Joined(Joined({Push(kText, "用途: 魔法書\\n"), Push(kText, "魔法: Fire Ball\\n")},
                            PlainTail()),
                     {Push(kText, "\\n\\n"), Push(kText, "magic chara 3 10.0")}));
    // The chara's own level and magic attack; the charm's level and power for nobody.
    hero_->magicAttack = 7.5f;
    EXPECT_EQ(Describe(book, hero_).back(), Push(kText, "magic chara 3 7.5"));
    auto* charm = Add(new CCharmData(base), "Charm", 1);
    charm->magic.record = &fireBall;
    charm->magicLevel.value = 4;
    charm->power.value = 12;
    // The hero is passed in, yet the magic is told "none": a charm casts with its own level and
    // power, so the reader's values must not show.
    EXPECT_EQ(Describe(charm, hero_),
              Joined(Joined({Push(kText, "用途: 呪符\\n"), Push(kText, "魔法: Fire Ball\\n")},
                            PlainTail()),
                     {Push(kText, "\\n\\n"), Push(kText, "magic none 4 12.0")}));

    auto* manual = Add(new CSkillBookData(base), "Manual", 1);
    manual->skill.record = &sword;
    manual->skillLevel.value = 3;
    const std::vector<std::string> lines = Describe(manual, hero_);
    // A lower bound, so further lines from the skill's own description do not break the test. Two
    // head lines and the closing six put the blank-line push at 8.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], Push(kText, "用途: 技術書\\n"));
    EXPECT_EQ(lines[1], Push(kText, "スキル: Sword(3)\\n"));
    EXPECT_EQ(lines[8], Push(kText, "\\n\\n"));
    EXPECT_EQ(lines[9], Push(kText, "Sword\\n"));  // the skill's own description at level 3
    EXPECT_EQ(lines[10], Push(kDisabled, "スキルレベル: 3/5"));

    // Unresolved references: "-" and nothing after the closing part.
    for (CItemData* item : std::initializer_list<CItemData*>{book, charm, manual}) {
        // Clears the one reference the current item uses. The manual keeps its skill level, so its
        // line still reads "-(3)", while the magic kinds show a bare "-".
        if (item == book) book->magic.record = nullptr;
        if (item == charm) charm->magic.record = nullptr;
        if (item == manual) manual->skill.record = nullptr;
        const std::vector<std::string> unresolved = Describe(item, hero_);
        ASSERT_EQ(unresolved.size(), 8u);
        EXPECT_EQ(unresolved[1], Push(kText, item == manual ? "スキル: -(3)\\n" : "魔法: -\\n"));
        EXPECT_EQ(unresolved.back(), Push(kEnabled, "-"));
    }
}

}  // namespace
