// The item kinds in the game world: every kind's description as the detail window's trace shows
// it, with the special-effect lists, and the use command: the results, the medicine's target
// choice, checks and recovery, the books' teaching and the charms' casting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Trace.h"
#include "platform/host/TextCodec.h"
#include "scenario/ScenarioDefaults.h"
#include "tests/world/ItemFixture.h"
#include "tests/world/PlayHarness.h"
#include "world/model/CharaNodes.h"
#include "world/model/MagicEntry.h"
#include "world/model/Party.h"
#include "world/model/UseLog.h"
#include "world/window/MessageWindow.h"

namespace {

using namespace worldtest;

// The colours are distinct on purpose: a traced line shows the colour as a number, so an
// expectation can tell plain text, a met requirement and an unmet one apart only while these three
// differ.
constexpr uint32_t kText = 0xFFFFFF;
constexpr uint32_t kEnabled = 0x00FF00;
constexpr uint32_t kDisabled = 0x808080;

// Gives the scenario the default wording and the three colours. The Japanese literals in the
// expectations are these default terms with values filled in, so this has to run before an item is
// described or used; a changed default term changes the expected lines as well.
void UseDefaultTerms(CScenarioData& root) {
    for (int i = 0; i < kTermCount; ++i) root.terms[i].Assign(kTermDefaults[i].text);
    // The indexes are the scenario's system colour slots: 1 colours ordinary text, 3 a requirement
    // that is met and 4 one that is not. The use tests add slots 7, 9 and 10 for the floating
    // numbers.
    root.systemColors[1] = kText;
    root.systemColors[3] = kEnabled;
    root.systemColors[4] = kDisabled;
}

// A magic that shows what it was asked: its description names the chara (or none), the level
// and the power; a cast is noted and answers what the test says.
class NotingMagic : public CMagicData {
public:
    // The arguments of one Execute call, kept in call order in casts, so a test can check what a
    // charm passed on and not just that it cast.
    struct Cast {
        int windowX, windowY;
        CChara* caster;
        int level;
        float power;
        bool free;
    };
    explicit NotingMagic(const char* name) : CMagicData(name) {}
    // The copy takes over answer and the casts noted so far, because the implicit copy constructor
    // copies both. The new object belongs to the caller.
    CRecord* Clone() const override { return new NotingMagic(*this); }
    // Turns the arguments into text, so the trace alone proves what the item passed: level 3 and
    // power 7.5 for a chara give "magic chara 3 7.5", and a null chara gives "magic none ...". The
    // power is cut to one decimal, so finer differences do not show.
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override {
        window->PushString(
            FormatString("magic %s %d %.1f", chara != nullptr ? "chara" : "none", level, power),
            kText, 0);
    }
    // The call is noted before the answer is given, so a cast that reports failure still appears
    // in casts. The test of the charm that stays relies on this to check the arguments of a
    // refused cast.
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override {
        casts.push_back({windowX, windowY, caster, level, power, free});
        return answer;
    }

    // What Execute reports: with 1 the charm counts as used and may be consumed, with 0 the use
    // has no result and leaves no record.
    int answer = 1;
    std::vector<Cast> casts;
};

// Builds the trace line expected for one pushed string: kEnabled and "-" give push #00FF00 "-",
// the colour padded to six digits. The trace shows a line break as a backslash and an n, which is
// why the expected texts are written with "\\n" rather than a real newline.
std::string Push(uint32_t colour, const std::string& text) {
    return std::string(FormatString("push #%06X ", colour)) + '"' + text + '"';
}

// ---- Descriptions ---------------------------------------------------------------------------

class ItemDescription : public ItemTest {
protected:
    // The base fixture is set up first, then the terms and colours, so that descriptions made in
    // the test bodies find them in place. The sink comes last and keeps just the lines that begin
    // with "push ", so window and other trace lines never shift the indexes the tests use.
    void SetUp() override {
        ItemTest::SetUp();
        UseDefaultTerms(harness_.Scenario());
        hero_ = LooseChara();
        window_.Init(0, 0, 20, 20, 0);
        SetTraceSink([this](const std::string& line) {
            if (line.rfind("push ", 0) == 0) trace_.push_back(line);
        });
    }
    // The sink's lambda holds a pointer to this fixture, so it has to be removed before the
    // fixture is destroyed; a later trace line would otherwise write into a dead object.
    void TearDown() override {
        SetTraceSink(nullptr);
        ItemTest::TearDown();
    }
    // Describes the item into an emptied window and returns a copy of the pushes, so an earlier
    // result stays valid after the next call. The window keeps the last description afterwards,
    // and IndentOf reads it from there.
    std::vector<std::string> Describe(CItemData* item, CChara* chara) {
        trace_.clear();
        window_.Clear();
        item->Describe(&window_, chara);
        return trace_;
    }
    // The closing lines of every kind for an item of weight 1, no class, level 1 met, no
    // prerequisites, no description.
    static std::vector<std::string> PlainTail() {
        // Six pushes, a number the size checks and indexes below build on: an item kind that adds
        // two lines of its own ends at eight, and whatever follows the closing part starts at
        // index 8.
        return {Push(kText, "アイテム容量: 1"),
                Push(kText, "\\n分類: "),
                Push(kText, "-"),
                Push(kEnabled, "\\n必要レベル: 1"),
                Push(kEnabled, "\\n必要スキル: "),
                Push(kEnabled, "-")};
    }
    // The head is taken by value, so the caller's list stays unchanged and calls can be nested:
    // kind lines, then the closing part, then the lines a book or charm adds after it.
    static std::vector<std::string> Joined(std::vector<std::string> head,
                                           const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    // The indent of the window's line that holds exactly this text (UTF-8); -1 when none does.
    int IndentOf(const char* utf8) const {
        // The window stores its glyphs as CP932 bytes while the literals here are UTF-8, so the
        // wanted text is converted before comparing. The glyphs of a line are joined and must
        // match as a whole; a line made of several pushes is found only by its full text. With
        // equal lines the first one met on the walk through Older counts.
        const std::string wanted = kestu::Cp932Literal(utf8);
        for (const CTextLine* line = window_.lines; line != nullptr; line = line->Older()) {
            std::string text;
            for (const CTextGlyph* g = line->glyphs; g != nullptr; g = g->Next()) text += g->bytes;
            if (text == wanted) return line->indent;
        }
        return -1;
    }

    CChara* hero_ = nullptr;
    // Shared by Describe, which refills it, and IndentOf, which searches it; an indent check
    // therefore always speaks of the item described last.
    CMessageWindow window_;
    std::vector<std::string> trace_;
};

// One item is described twice, first with both requirements unmet and then met. The second half
// checks by index: 0 is the capacity, 1 to 4 the classes with their separator, 5 the level, 6 the
// skill label and 7 the skill.
TEST_F(ItemDescription, PlainItemColoursItsRequirements) {
    CSkillData sword("Sword");
    auto* needs = new CSkillRefNode;
    needs->ref.record = &sword;
    needs->requiredSkillLevel.value = 2;
    CItemData* gem = Plain("Gem", 3);
    SetClasses(gem, {blade_, plate_});
    gem->requiredLevel.value = 5;
    gem->prerequisites = needs;
    gem->description.Assign("A stone.");
    EXPECT_EQ(Describe(gem, hero_),
              (std::vector<std::string>{
                  Push(kText, "アイテム容量: 3"), Push(kText, "\\n分類: "), Push(kText, "blade"),
                  Push(kText, ", "), Push(kText, "plate"), Push(kDisabled, "\\n必要レベル: 5"),
                  Push(kDisabled, "\\n必要スキル: "), Push(kDisabled, "Sword(2)"),
                  Push(kText, "\\n\\n"), Push(kText, "A stone.")}));
    // Met: the level and the skill in the enabled colour; no description, no blank lines.
    hero_->level = 5;
    // Both requirements are met exactly, level 5 for 5 and skill level 2 for 2, so these checks
    // pin the comparison as "at least"; a strict "greater than" would leave the lines in the
    // disabled colour.
    auto* learned = new CLearnedSkillNode(&sword);
    learned->level = 2;
    hero_->skills = learned;
    gem->description.Assign("");
    const std::vector<std::string> met = Describe(gem, hero_);
    ASSERT_EQ(met.size(), 8u);
    EXPECT_EQ(met[5], Push(kEnabled, "\\n必要レベル: 5"));
    EXPECT_EQ(met[6], Push(kEnabled, "\\n必要スキル: "));
    EXPECT_EQ(met[7], Push(kEnabled, "Sword(2)"));
    // The requirement list refers to the local skill, so it is taken off the item and freed while
    // that skill still exists. Clearing the pointer before the delete keeps the item from pointing
    // at a freed node.
    gem->prerequisites = nullptr;
    delete needs;
}

// Covers the longest description: a weapon with every optional part filled, then a bare one that
// shows which lines drop out. Signed values carry their sign even at zero, as in "+5", "-2" and
// "+0", while the hit rate is a plain percentage.
TEST_F(ItemDescription, WeaponListsItsPlacesValuesRangeAndEffects) {
    CAttributeData fire;
    fire.name.Assign("fire");
    CWeaponData* bow = Weapon("Bow", {right_, left_});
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
    // The effects appear in chain order with a separator before each but the first, so type 9,
    // which has no text, leaves two separators in a row. The sign picks the wording of a gradual
    // change: -3 reads as a decrease. Values have one decimal, and 0.25, an exact tie, is expected
    // as 0.2. The disorder effect has no record and shows "-" for its name.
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
    // These look into the window still holding the bow, so they have to come before the club is
    // described. The texts leave out the closing "\\n" of the pushes, because the break ends the
    // line and is not one of its glyphs.
    EXPECT_EQ(IndentOf("通常攻撃力: +5"), 2);
    EXPECT_EQ(IndentOf("飛び道具"), 2);
    EXPECT_EQ(IndentOf("最小射程: 2"), 4);
    EXPECT_EQ(IndentOf("弾薬クラス: arrow"), 4);
    EXPECT_EQ(IndentOf("アイテム容量: 1"), 0);

    // A melee weapon without effects and without ammunition class: no ranged or effect lines;
    // a place the hero has no slot for colours the line disabled.
    CWeaponData* club = Weapon("Club", {right_, back_});
    // Eleven pushes of the weapon's own and the six closing ones make 17. Index 10 is the last of
    // the weapon's values and 11 already the capacity, which proves that nothing was pushed in
    // between for range or effects.
    const std::vector<std::string> lines = Describe(club, hero_);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1], Push(kDisabled, "装備箇所: "));
    EXPECT_EQ(lines[4], Push(kDisabled, "back"));
    EXPECT_EQ(lines[10], Push(kText, "クリティカル: 5%\\n"));
    EXPECT_EQ(lines[11], Push(kText, "アイテム容量: 1"));
    // Turning the same club into a ranged weapon inserts four pushes at index 11: the ranged mark,
    // the two ranges and the ammunition class, which lands at 14 and shows "-" because none is
    // set.
    club->ranged.value = 1;
    EXPECT_EQ(Describe(club, hero_)[14], Push(kText, "弾薬クラス: -\\n"));
}

// Contrasts with the weapon, where all the places are needed and joined by "+". Here one fitting
// place is enough: the label is enabled through the left finger although the back is disabled, and
// the places are separated by commas.
TEST_F(ItemDescription, ArmourRoundsItsCapacityAndSeparatesAnyOnePlaceByCommas) {
    CAttributeData water;
    water.name.Assign("water");
    CDisorderData poison;
    poison.name.Assign("poison");
    // The last argument makes the places alternatives instead of a set that must all be free to
    // use.
    CArmorData* ring = Armor("Ring", {leftFinger_, back_}, true);
    ring->defense.value = 1;
    ring->magicDefense.value = 4;
    ring->apCapacity.value = -1;
    // The two capacity effects sit on exact halves: 2.5 must show as 3 and -2.5 as -3, so halves
    // go away from zero on both sides. Rounding by adding 0.5 and cutting down would give -2 for
    // the second. The other effects keep one decimal.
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

// Ammunition shows corrections to the weapon's values rather than values of its own, each with its
// sign. The effect numbers have their own meaning here: 0 is magic damage, where a weapon's 0
// changes the life maximum.
TEST_F(ItemDescription, AmmunitionShowsItsCorrectionsAndEffects) {
    CAttributeData fire;
    fire.name.Assign("fire");
    CDisorderData poison;
    poison.name.Assign("poison");
    CAmmoData* arrow = Ammo("Arrow", arrowClass_);
    // The helper gives the arrow a class list. It is removed so that the closing part shows "-"
    // for the class and PlainTail fits; the pointer is cleared so that the item keeps no freed
    // list.
    delete arrow->classes;
    arrow->classes = nullptr;
    arrow->attack.value = 3;
    arrow->range.value = -1;
    // Type 3 has no text and stands last, so its separator is followed directly by the line break.
    // This is the same rule as in the weapon test, checked at the end of the list.
    arrow->effects = Chained<CAmmoEffect>(
        {EffectEntry<CAmmoEffect>(0, 2, &fire), EffectEntry<CAmmoEffect>(1, 12.5f, &poison),
         EffectEntry<CAmmoEffect>(2, 30), EffectEntry<CAmmoEffect>(3, 1)});
    EXPECT_EQ(Describe(arrow, hero_),
              Joined({Push(kText, "用途: 弾薬\\n"), Push(kText, "通常攻撃力補正: +3\\n"),
                      Push(kText, "最大射程補正: -1\\n"), Push(kText, "特殊効果: "),
                      Push(kText, "魔法ダメージ(fire:2.0)"), Push(kText, ", "),
                      Push(kText, "状態効果(poison:12.5%)"), Push(kText, ", "),
                      Push(kText, "跳ね飛ばし(30.0%)"), Push(kText, ", "), Push(kText, "\\n")},
                     PlainTail()));
}

// The potion sets each part that can be shown; the water, a medicine with nothing set, then proves
// that zero amounts and an empty disorder list leave no line at all, not a "+0".
TEST_F(ItemDescription, MedicineShowsOnlyWhatItDoes) {
    CDisorderData poison;
    poison.name.Assign("poison");
    const CItemData base;
    auto* potion = Add(new CMedicineData(base), "Potion", 1);
    potion->lifeAmount.value = 30;
    potion->magicAmount.value = -5;
    potion->revive.value = 1;
    potion->percent.value = 1;  // changes no text
    potion->disorders = RefEntry<CDisorderLink>(&poison);
    // A negative chance is shown as it is, with its minus sign: "poison(-100%)".
    potion->disorders->chance.value = -100;
    EXPECT_EQ(Describe(potion, hero_),
              Joined({Push(kText, "用途: 薬\\n"), Push(kText, "HP回復: +30\\n"),
                      Push(kText, "MP回復: -5\\n"), Push(kText, "行動不能を回復\\n"),
                      Push(kText, "状態効果: "), Push(kText, "poison(-100%)"), Push(kText, "\\n")},
                     PlainTail()));
    auto* water = Add(new CMedicineData(base), "Water", 1);
    EXPECT_EQ(Describe(water, hero_), Joined({Push(kText, "用途: 薬\\n")}, PlainTail()));
}

// A book describes its magic as the reader would cast it, with the reader's level and magic
// attack; a charm uses its own level and power and passes no chara, even though the hero is the
// one looking. NotingMagic makes that difference visible as text.
TEST_F(ItemDescription, BooksAndCharmsAddWhatTheyTeachOrCast) {
    NotingMagic fireBall("Fire Ball");
    CSkillData sword("Sword");
    sword.highestLevel.value = 5;
    const CItemData base;
    auto* book = Add(new CMagicBookData(base), "Tome", 1);
    book->magic.record = &fireBall;
    hero_->level = 3;
    EXPECT_EQ(Describe(book, hero_),
              Joined(Joined({Push(kText, "用途: 魔法書\\n"), Push(kText, "魔法: Fire Ball\\n")},
                            PlainTail()),
                     {Push(kText, "\\n\\n"), Push(kText, "magic chara 3 10.0")}));
    // The chara's own level and magic attack; the charm's level and power for nobody.
    hero_->magicAttack = 7.5f;
    // Only the hero's magic attack changed between the two descriptions, so the step from 10.0 to
    // 7.5 shows that the power is read from the chara each time and not stored in the book.
    EXPECT_EQ(Describe(book, hero_).back(), Push(kText, "magic chara 3 7.5"));
    auto* charm = Add(new CCharmData(base), "Charm", 1);
    charm->magic.record = &fireBall;
    charm->magicLevel.value = 4;
    charm->power.value = 12;
    EXPECT_EQ(Describe(charm, hero_),
              Joined(Joined({Push(kText, "用途: 呪符\\n"), Push(kText, "魔法: Fire Ball\\n")},
                            PlainTail()),
                     {Push(kText, "\\n\\n"), Push(kText, "magic none 4 12.0")}));

    auto* manual = Add(new CSkillBookData(base), "Manual", 1);
    manual->skill.record = &sword;
    manual->skillLevel.value = 3;
    const std::vector<std::string> lines = Describe(manual, hero_);
    // Two kind lines and six closing ones come first, so the skill's part starts at index 8. The
    // check asks for at least 11 lines because only the first three of that part are examined.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], Push(kText, "用途: 技術書\\n"));
    EXPECT_EQ(lines[1], Push(kText, "スキル: Sword(3)\\n"));
    EXPECT_EQ(lines[8], Push(kText, "\\n\\n"));
    EXPECT_EQ(lines[9], Push(kText, "Sword\\n"));  // the skill's own description at level 3
    EXPECT_EQ(lines[10], Push(kDisabled, "スキルレベル: 3/5"));

    // Unresolved references: "-" and nothing after the closing part.
    for (CItemData* item : std::initializer_list<CItemData*>{book, charm, manual}) {
        // Each pass clears the reference of the item it is about to describe. The manual still
        // shows its level, "-(3)", since the level is stored in the book and not in the missing
        // skill. Eight lines ending with the closing part's "-" prove that no blank line or
        // description follows.
        if (item == book) book->magic.record = nullptr;
        if (item == charm) charm->magic.record = nullptr;
        if (item == manual) manual->skill.record = nullptr;
        const std::vector<std::string> unresolved = Describe(item, hero_);
        ASSERT_EQ(unresolved.size(), 8u);
        EXPECT_EQ(unresolved[1], Push(kText, item == manual ? "スキル: -(3)\\n" : "魔法: -\\n"));
        EXPECT_EQ(unresolved.back(), Push(kEnabled, "-"));
    }
}

// ---- Uses -------------------------------------------------------------------------------------

constexpr uint32_t kRecovery = 0x00FFFF;
// The floating numbers are told apart by colour alone: life lost, life regained and magic
// regained. They must differ from each other for the Popups comparisons to mean anything.
constexpr uint32_t kDamage = 0xFF0000;
constexpr uint32_t kMagicRecovery = 0x8080FF;

// Runs Use for real in a small world. Use returns only after its windows are closed, so a test
// first queues the keys with Keys, then calls Use, and afterwards reads results from the chara,
// the collected trace, the floating texts and the use records. All of these add up over a test
// unless it clears the trace itself.
class ItemUse : public ::testing::Test {
protected:
    void SetUp() override {
        CScenarioData& root = h.Scenario();
        UseDefaultTerms(root);
        root.systemColors[7] = kDamage;
        root.systemColors[9] = kRecovery;
        root.systemColors[10] = kMagicRecovery;
        root.settings[5].value = 3;  // the party item range
        // Each trace line goes two ways: into trace_ for the checks, and to the host, whose key
        // schedule waits for lines such as "window message". Without the second step those keys
        // would never be released and a modal window would stay open.
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            h.host.NoteTraceLine(line);
        });
        user_ = h.Spawn(kWalker, 1, 1);
        ASSERT_NE(user_, nullptr);
        user_->SetName("User", "User");
    }
    // The sink captures this fixture and must be gone before the members it writes to are
    // destroyed.
    void TearDown() override { SetTraceSink(nullptr); }

    // A new record of the kind, owned by the test.
    template <class T>
    T* Make(const char* name) {
        // Each kind is built on an otherwise untouched item record, so a field a test does not set
        // keeps the kind's default. The returned pointer stays valid until the fixture goes,
        // because items_ owns the object.
        const CItemData base;
        auto* item = new T(base);
        item->name.Assign(name);
        items_.emplace_back(item);
        return item;
    }
    // Returns null when the chara could not be placed, so callers have to check it. The order of
    // the calls matters: members appear in the target window in the order they joined, and the key
    // schedules count DOWN and UP taps on that basis.
    CChara* Member(const char* name, int32_t x, int32_t y) {
        CChara* c = h.Spawn(kWalker, x, y);
        if (c != nullptr) {
            c->SetName(name, name);
            c->SetParty(&party_, true);
        }
        return c;
    }
    // Called before the first Member where the user is to head the target list. Without it the
    // user has no party and a healing medicine takes effect on the user with no window.
    void JoinParty() { user_->SetParty(&party_, true); }
    // Keys as the windows come: each line of the schedule text waits for the one before.
    void Keys(const std::string& schedule) {
        // Has to be called before the Use it serves, since Use blocks on its windows. A failed
        // assertion here leaves only this helper; the test body itself goes on.
        std::string error;
        ASSERT_TRUE(h.host.LoadSchedule(schedule, error)) << error;
    }
    // The first visible line of each modal window, in order ("message" / "select" windows).
    std::vector<std::string> Windows() const {
        std::vector<std::string> windows;
        for (const std::string& line : trace_)
            if (line.rfind("window ", 0) == 0) windows.push_back(line);
        return windows;
    }
    bool Pushed(const std::string& text) const {
        // Looks for a push with exactly this text in the ordinary colour, anywhere since the trace
        // was last cleared. It serves for texts that Windows does not show, as that gives only a
        // window's first line.
        return std::find(trace_.begin(), trace_.end(), Push(kText, text)) != trace_.end();
    }
    // The floating texts, oldest first, with their colours.
    static std::vector<std::string> Popups() {
        // The particle list has its newest entry at the head, so each one is inserted at the front
        // of the result to restore the order in which they appeared.
        std::vector<std::string> texts;
        for (const CTextParticle* t = g_textParticles; t != nullptr; t = t->Next())
            texts.insert(texts.begin(),
                         std::string(FormatString("#%06X ", t->colour)) + t->text.text);
        return texts;
    }
    // Counts a record only when both the item and the user match. The list is not emptied between
    // uses, so the number is a running total: an unchanged count after a second attempt means that
    // attempt was not recorded.
    int UseRecords(const CItemData* item) const {
        int n = 0;
        for (const CRecord* r = g_useRecords; r != nullptr; r = r->next) {
            const auto* record = static_cast<const CUseRecord*>(r);
            if (record->IsItem(item) && record->user == user_) ++n;
        }
        return n;
    }

    // Members are destroyed in reverse order of declaration, so standing before the harness makes
    // the party go after the world and its characters. Moving it below h would leave them a dead
    // party to sign off from.
    CParty party_{"party"};  // outlives the characters, which leave it as they go
    PlayHarness h;
    CChara* user_ = nullptr;
    std::vector<std::unique_ptr<CItemData>> items_;
    std::vector<std::string> trace_;
};

// Puts the return value and the use record side by side, since they are separate things: the kept
// skill book returns 0 and is still recorded. Books never report kUseTookPlace, only whether they
// are consumed, while medicine and charms report both.
TEST_F(ItemUse, ResultsByKind) {
    NotingMagic learnt("Learnt");
    NotingMagic fresh("Fresh");
    NotingMagic spell("Spell");
    CSkillData sword("Sword");
    sword.highestLevel.value = 3;
    // Taught beforehand so that the book "Known" has nothing to teach and is refused.
    user_->GainMagic(&learnt);
    struct Case {
        const char* what;
        CItemData* item;
        int result;
        int records;
    };
    auto* weapon = Make<CWeaponData>("Sword");
    auto* potion = Make<CMedicineData>("Potion");
    auto* water = Make<CMedicineData>("Water");
    // The potion and the first charm leave the flag alone and are consumed, so these two kinds are
    // used up by default and the kept variants have to clear it. The skill book leaves it alone
    // too and is kept.
    water->consumed.value = 0;
    auto* known = Make<CMagicBookData>("Known");
    known->magic.record = &learnt;
    // Set although the book will be refused: the expected result 0 then shows that a refusal
    // overrides the flag and the book is not lost.
    known->consumed.value = 1;
    auto* tome = Make<CMagicBookData>("Tome");
    tome->magic.record = &fresh;
    tome->consumed.value = 1;
    auto* manual = Make<CSkillBookData>("Manual");
    manual->skill.record = &sword;
    auto* charm = Make<CCharmData>("Charm");
    charm->magic.record = &spell;
    auto* paper = Make<CCharmData>("Paper");
    paper->magic.record = &spell;
    paper->consumed.value = 0;
    // The order is tied to the key schedule: three of the items open a message window, namely the
    // known book, the tome and the manual, and each takes one of the three taps. Every item is
    // used once, so records is an exact count.
    const Case cases[] = {
        {"plain", Make<CItemData>("Gem"), kUseTookPlace, 1},
        {"weapon", weapon, 0, 0},
        {"armour", Make<CArmorData>("Mail"), 0, 0},
        {"ammunition", Make<CAmmoData>("Arrow"), 0, 0},
        {"medicine, consumed", potion, kUseTookPlace | kUseConsumed, 1},
        {"medicine, kept", water, kUseTookPlace, 1},
        {"magic book, refused", known, 0, 0},
        {"magic book, consumed", tome, kUseConsumed, 1},
        {"skill book, kept", manual, 0, 1},
        {"charm, consumed", charm, kUseTookPlace | kUseConsumed, 1},
        {"charm, kept", paper, kUseTookPlace, 1},
    };
    // The refusal of the known magic, then what the new magic and the skill are.
    Keys("on \"window message\" tap Z\non \"window message\" tap Z\non \"window message\" tap Z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.item->Use(0, 0, user_), c.result);
        EXPECT_EQ(UseRecords(c.item), c.records);
    }
    EXPECT_NE(FindListNodeByValue(user_->magic, &fresh), nullptr);
    EXPECT_NE(FindListNodeByValue(user_->skills, &sword), nullptr);
    // The charm casts free with its level and power, the windows at the top left.
    ASSERT_EQ(spell.casts.size(), 2u);
    // Both charms share the spell, and entry 0 comes from the consumed one. Its level 1 and power
    // 0 are the charm's untouched defaults, not values of the user.
    EXPECT_EQ(spell.casts[0].windowX, 0);
    EXPECT_EQ(spell.casts[0].windowY, 0);
    EXPECT_EQ(spell.casts[0].caster, user_);
    EXPECT_EQ(spell.casts[0].level, 1);
    EXPECT_EQ(spell.casts[0].power, 0.0f);
    EXPECT_TRUE(spell.casts[0].free);
}

// With no party there is no target to choose, so no window opens and no keys are queued. The
// change fields hold old minus new: life going from 40 to 70 gives -30, magic from 10 to 15 gives
// -5.
TEST_F(ItemUse, MedicineWithoutPartyHealsTheUserAtOnce) {
    auto* potion = Make<CMedicineData>("Potion");
    potion->lifeAmount.value = 30;
    potion->magicAmount.value = 5;
    user_->life = 40;
    user_->magicGauge = 10;
    user_->actionGauge = 5;
    // Taken just before the use, because the host counts presented frames from its start and only
    // the difference belongs to the medicine.
    const int presents = h.host.PresentCount();
    EXPECT_EQ(potion->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(user_->life, 70.0f);
    EXPECT_EQ(user_->magicGauge, 15.0f);
    EXPECT_EQ(user_->lifeChange, -30.0f);
    EXPECT_EQ(user_->magicChange, -5.0f);
    EXPECT_EQ(user_->actionGauge, 0.0f);
    EXPECT_TRUE(Windows().empty());
    EXPECT_EQ(h.host.PresentCount() - presents, 6 + 30);  // the still frames, then style 0
    EXPECT_EQ(Popups(), (std::vector<std::string>{"#00FFFF 30", "#8080FF 5"}));
    // The gauges are clamped to their maxima.
    user_->life = 90;
    // Life would reach 90 + 30 = 120 and stops at 100. Magic goes on from the first use, 15 + 5 =
    // 20.
    potion->Use(0, 0, user_);
    EXPECT_EQ(user_->life, 100.0f);
    EXPECT_EQ(user_->magicGauge, 20.0f);
}

// The amount is read as a share of the maximum and not of the present life: 50 percent of 80 is
// 40, so 10 becomes 50. The floating text shows the 40 points gained, not the 50 of the item.
TEST_F(ItemUse, APercentageOfTheMaximum) {
    auto* potion = Make<CMedicineData>("Potion");
    potion->lifeAmount.value = 50;
    potion->percent.value = 1;
    user_->lifeMax = 80;
    user_->life = 10;
    EXPECT_EQ(potion->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(user_->life, 50.0f);
    EXPECT_EQ(user_->lifeChange, -40.0f);
    EXPECT_EQ(Popups(), (std::vector<std::string>{"#00FFFF 40"}));
}

// The limit itself is allowed: with a range of 3, the member 3 cells away is healed and the one 4
// cells away is refused. The choice is made first and the distance checked after it, so a member
// out of reach can still be selected and then gets the message.
TEST_F(ItemUse, PartyMembersWithinTheItemRange) {
    JoinParty();
    CChara* near = Member("Near", 4, 1);  // 3 cells away
    CChara* far = Member("Far", 5, 1);    // 4 cells away
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    auto* potion = Make<CMedicineData>("Potion");
    potion->lifeAmount.value = 10;
    near->life = far->life = 50;
    // The members: User, Near, Far; the user preselected.
    Keys("on \"window select\" tap DOWN\n+3 tap Z");
    EXPECT_EQ(potion->Use(2, 3, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(near->life, 60.0f);
    // Cleared so that the window list compared below holds the second use alone.
    trace_.clear();
    Keys("on \"window select\" tap DOWN\n+3 tap DOWN\n+3 tap Z\non \"window message\" tap Z");
    EXPECT_EQ(potion->Use(2, 3, user_), 0);
    EXPECT_EQ(far->life, 50.0f);
    EXPECT_EQ(Windows(), (std::vector<std::string>{"window select \"使用対象\" 4",
                                                   "window message \"距離が遠すぎます。\" 0"}));
    // Still the one record of the successful use; the refusal added none. The same count is
    // checked again after the cancelled use.
    EXPECT_EQ(UseRecords(potion), 1);
    // Range 0: nobody but the user.
    h.Scenario().settings[5].value = 0;
    Keys("on \"window select\" tap DOWN\n+3 tap Z\non \"window message\" tap Z");
    EXPECT_EQ(potion->Use(2, 3, user_), 0);
    // Cancelled: nothing shown or used.
    trace_.clear();
    // (The cancel action counts once the cursor's option has been drawn, a pump later.)
    Keys("on \"window select\" up X\n+1 tap X");
    // Cancelling ends the use at once: the select window is the only one, with no message after
    // it, and the result is 0 as for a refusal.
    EXPECT_EQ(potion->Use(2, 3, user_), 0);
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_EQ(UseRecords(potion), 1);
}

// Goes through the states of a revival target in turn: alive, dead with the body still on the map,
// dead with the body gone, and finally no party to choose from. Only the third succeeds.
TEST_F(ItemUse, ARevivalWaitsUntilTheBodyHasLeft) {
    JoinParty();
    CChara* fallen = Member("Fallen", 3, 3);
    ASSERT_NE(fallen, nullptr);
    auto* potion = Make<CMedicineData>("Phoenix");
    potion->revive.value = 1;
    potion->lifeAmount.value = 20;
    // On a living member: not down.
    Keys("on \"window select\" tap DOWN\n+3 tap Z\non \"window message\" tap Z");
    EXPECT_EQ(potion->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows().back(), "window message \"Fallenは行動不能ではありません。\" 0");
    // Life drops to 0 at once, but the body keeps its cell until the death fade has finished.
    // During that time the revival is refused, as the next use shows.
    fallen->Kill();
    trace_.clear();
    Keys("on \"window select\" tap DOWN\n+3 tap Z\non \"window message\" tap Z");
    EXPECT_EQ(potion->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows().back(),
              "window message \"Phoenixを使用するためには、しばらく待つ\" 0");  // its first line
    EXPECT_EQ(fallen->life, 0.0f);
    // The fade runs out over the world's frames; then the body is off the map.
    for (int i = 0; i < 20 && fallen->cell != nullptr; ++i) h.WorldFrame();
    ASSERT_EQ(fallen->cell, nullptr);
    Keys("on \"window select\" tap DOWN\n+3 tap Z");
    EXPECT_EQ(potion->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    // A revival starts from 1 life and then adds the item's amount: 1 + 20 = 21. The chara comes
    // back fully visible at the user's position, not where it fell at (3, 3).
    EXPECT_EQ(fallen->life, 21.0f);
    EXPECT_EQ(fallen->fade, 1.0f);
    EXPECT_EQ(fallen->x, user_->x);
    EXPECT_EQ(fallen->y, user_->y);
    EXPECT_EQ(fallen->z, user_->z);
    EXPECT_NE(fallen->cell, nullptr);
    EXPECT_TRUE(IsMapChara(fallen));
    // Putting the chara back on the map must add it to the list exactly once; a second node would
    // make one chara count as two in walks over the list.
    int nodes = 0;
    for (CCharaList* n = g_mapCharas; n != nullptr; n = n->Next()) nodes += n->Chara() == fallen;
    EXPECT_EQ(nodes, 1);
    // Without a party a revival is refused.
    user_->SetParty(nullptr, true);
    // An ordinary medicine without a party heals the user, but a revival has no such fallback,
    // since the user cannot be the fallen one. It gives one message and stops before a target
    // window.
    trace_.clear();
    Keys("on \"window message\" tap Z");
    EXPECT_EQ(potion->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows(),
              (std::vector<std::string>{"window message \"パーティーは編成されていません。\" 0"}));
}

// Follows both books through teaching and refusal. A refusal opens a window that starts with the
// name of what is already known or not yet reachable, returns 0 and leaves no record.
TEST_F(ItemUse, BooksTeachOrSayWhy) {
    NotingMagic fire("Fire");
    auto* tome = Make<CMagicBookData>("Tome");
    tome->magic.record = &fire;
    tome->consumed.value = 0;
    // Taught, the book stays: result 0, but the use is recorded. The new magic is described
    // until a key.
    Keys("on \"window message\" tap Z");
    EXPECT_EQ(tome->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows().back(), "window message \"magic chara 1 10.0\" 0");
    EXPECT_NE(FindListNodeByValue(user_->magic, &fire), nullptr);
    EXPECT_EQ(UseRecords(tome), 1);
    Keys("on \"window message\" tap Z");
    EXPECT_EQ(tome->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows().back(), "window message \"Fire\" 0");
    // Both texts are looked up in one trace, which is not cleared between the two uses: the first
    // comes from the teaching, the second from the refusal.
    EXPECT_TRUE(Pushed("Userは魔法『Fire』を習得しました。"));
    EXPECT_TRUE(Pushed("Fire\\n既に習得しています。"));
    EXPECT_EQ(UseRecords(tome), 1);

    // A skill at level 1, a book of level 3.
    CSkillData sword("Sword");
    sword.highestLevel.value = 5;
    // The user knows the skill at level 1 and the book teaches level 3, so level 2 is missing in
    // between. That gap is the reason for the refusal, and skipLower then lifts it.
    auto* learned = new CLearnedSkillNode(&sword);
    user_->skills = learned;
    auto* manual = Make<CSkillBookData>("Manual");
    manual->skill.record = &sword;
    manual->skillLevel.value = 3;
    trace_.clear();
    // The refusal, then the skill learned.
    Keys("on \"window message\" tap Z\non \"window message\" tap Z");
    EXPECT_EQ(manual->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows().back(), "window message \"Sword(3)\" 0");
    EXPECT_TRUE(Pushed("Sword(3)\\n下位スキルレベルの習得が必要です。"));
    EXPECT_EQ(learned->level, 1);
    manual->skipLower.value = 1;
    manual->consumed.value = 1;
    EXPECT_EQ(manual->Use(0, 0, user_), kUseConsumed);
    // Read through the node made above: the known skill is raised in place from 1 to 3. The book
    // is now also consumed, so the result is kUseConsumed instead of 0.
    EXPECT_EQ(learned->level, 3);
    EXPECT_TRUE(Pushed("Userはスキル『Sword(3)』を習得しました。"));
}

// ---- Bad input --------------------------------------------------------------------------------

TEST_F(ItemUse, MedicineStylesOutsideTheTableShowTheStillFramesOnly) {
    auto* potion = Make<CMedicineData>("Potion");
    struct Case {
        int32_t style;
        int frames;
    };
    // The six still frames come with every style; style 0 adds 30 and style 3 adds 40. An index
    // below or above the table adds none, yet the medicine takes effect and is consumed as usual.
    for (const Case c : {Case{-1, 6}, Case{0, 36}, Case{3, 46}, Case{4, 6}, Case{99, 6}}) {
        SCOPED_TRACE(c.style);
        potion->effectPattern.value = c.style;
        const int presents = h.host.PresentCount();
        EXPECT_EQ(potion->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
        EXPECT_EQ(h.host.PresentCount() - presents, c.frames);
    }
}

// The sign of the amount decides between healing and harm: the first dose takes life from 40 to 10
// and shows 30 in the damage colour, the second would reach -20 and stops at 0, which counts as
// one death.
TEST_F(ItemUse, NegativeRecoveriesHarmAndCanKill) {
    auto* poison = Make<CMedicineData>("Poison");
    poison->lifeAmount.value = -30;
    poison->magicAmount.value = -50;
    user_->life = 40;
    EXPECT_EQ(poison->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(user_->life, 10.0f);
    EXPECT_EQ(user_->magicGauge, 0.0f);  // clamped; a gauge loss shows no number
    EXPECT_EQ(Popups(), (std::vector<std::string>{"#FF0000 30"}));
    EXPECT_EQ(poison->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(user_->life, 0.0f);
    EXPECT_EQ(user_->deaths, 1);  // killed at the end of the use: the death fade runs
    EXPECT_LT(user_->fade, 1.0f);

    // A harmful revival still leaves 1 life.
    JoinParty();
    CChara* fallen = Member("Fallen", 3, 3);
    ASSERT_NE(fallen, nullptr);
    fallen->Kill();
    for (int i = 0; i < 20 && fallen->cell != nullptr; ++i) h.WorldFrame();
    // Joins only after the frames have run, so the list is User, Fallen, Healer. The healer acts
    // because the user is dead by now, and one tap UP from its own entry reaches Fallen.
    CChara* healer = Member("Healer", 1, 2);
    ASSERT_NE(healer, nullptr);
    auto* bitter = Make<CMedicineData>("Bitter");
    bitter->revive.value = 1;
    bitter->lifeAmount.value = -30;
    // The members: User (dead, its body gone too), Fallen, Healer; Healer preselected.
    Keys("on \"window select\" tap UP\n+3 tap Z");
    EXPECT_EQ(bitter->Use(0, 0, healer), kUseTookPlace | kUseConsumed);
    // 1 - 30 would be far below zero, but the result is held at 1, so a revival cannot kill its
    // own target. The death count stays at the one from Kill.
    EXPECT_EQ(fallen->life, 1.0f);
    EXPECT_EQ(fallen->deaths, 1);
}

// The counterpart of the revival of a living member: without the revive flag a dead target is
// turned down. The member stands next to the user, so the distance cannot be the reason for the
// refusal.
TEST_F(ItemUse, AMedicineForTheDeadIsRefused) {
    JoinParty();
    CChara* fallen = Member("Fallen", 2, 1);
    ASSERT_NE(fallen, nullptr);
    fallen->Kill();
    auto* potion = Make<CMedicineData>("Potion");
    potion->lifeAmount.value = 10;
    Keys("on \"window select\" tap DOWN\n+3 tap Z\non \"window message\" tap Z");
    EXPECT_EQ(potion->Use(0, 0, user_), 0);
    EXPECT_TRUE(Pushed("Fallenは行動不能です。"));
    EXPECT_EQ(fallen->life, 0.0f);
    EXPECT_EQ(UseRecords(potion), 0);
}

// A book or charm whose record was never set ends silently: result 0, no record, no window and no
// text. No keys are queued, so a window opened by mistake would have nothing to close it.
TEST_F(ItemUse, UnresolvedReferencesDoNothing) {
    auto* tome = Make<CMagicBookData>("Tome");
    auto* manual = Make<CSkillBookData>("Manual");
    auto* charm = Make<CCharmData>("Charm");
    for (CItemData* item : std::initializer_list<CItemData*>{tome, manual, charm}) {
        SCOPED_TRACE(item->name.text);
        EXPECT_EQ(item->Use(0, 0, user_), 0);
        EXPECT_EQ(UseRecords(item), 0);
    }
    // The trace has collected since set-up and is never cleared here, so this covers all three
    // uses together.
    EXPECT_TRUE(trace_.empty());
    EXPECT_EQ(user_->magic, nullptr);
    EXPECT_EQ(user_->skills, nullptr);
}

// The charm's own outcome follows the answer of the magic: it was asked once, said no, and the
// charm is neither consumed nor recorded.
TEST_F(ItemUse, ACharmWhoseMagicIsNotCastStays) {
    NotingMagic spell("Spell");
    spell.answer = 0;
    auto* charm = Make<CCharmData>("Charm");
    charm->magic.record = &spell;
    charm->magicLevel.value = 3;
    // A negative power is handed to the magic unchanged, with no clamping to zero.
    charm->power.value = -7;
    EXPECT_EQ(charm->Use(4, 5, user_), 0);
    EXPECT_EQ(UseRecords(charm), 0);
    ASSERT_EQ(spell.casts.size(), 1u);
    EXPECT_EQ(spell.casts[0].level, 3);
    EXPECT_EQ(spell.casts[0].power, -7.0f);
    // Use was given the position (4, 5), but the charm casts with its windows at 0, so the
    // caller's position is not passed on.
    EXPECT_EQ(spell.casts[0].windowX, 0);
}

// The real magic kinds behind a charm: an area attack that finds nobody in reach says so and is
// not cast, so the charm stays; a plain magic is cast free and leaves both use records.
TEST_F(ItemUse, ACharmCastsItsMagicFree) {
    const CMagicData base("Blast");
    CAreaAttackMagicData blast(base);
    auto* charm = Make<CCharmData>("Charm");
    charm->magic.record = &blast;
    Keys("on \"window message\" tap Z");
    EXPECT_EQ(charm->Use(0, 0, user_), 0);
    EXPECT_EQ(Windows(),
              (std::vector<std::string>{"window message \"射程内に標的がありません。\" 0"}));
    EXPECT_EQ(UseRecords(charm), 0);

    // Both costs are set so that an ordinary cast would lower the gauges; unchanged life and magic
    // then prove that the charm casts free. The action gauge is not part of that: it drops from 4
    // to 0 as after any other use here.
    CMagicData glow("Glow");
    glow.lifeCost.value = 5;
    glow.magicCost.value = 5;
    charm->magic.record = &glow;
    user_->actionGauge = 4;
    const float life = user_->life, magic = user_->magicGauge;
    EXPECT_EQ(charm->Use(0, 0, user_), kUseTookPlace | kUseConsumed);
    EXPECT_EQ(UseRecords(charm), 1);
    EXPECT_EQ(user_->life, life);  // nothing paid
    EXPECT_EQ(user_->magicGauge, magic);
    EXPECT_EQ(user_->actionGauge, 0.0f);
    // One use leaves two entries in the same list, one for the charm and one for the magic it
    // cast. The sum counts the magic's entries whoever the user is, and must be exactly one.
    int magicRecords = 0;
    for (const CRecord* r = g_useRecords; r != nullptr; r = r->next)
        magicRecords += static_cast<const CUseRecord*>(r)->IsMagic(&glow);
    EXPECT_EQ(magicRecords, 1);
}

}  // namespace
