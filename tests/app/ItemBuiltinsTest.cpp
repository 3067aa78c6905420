// The item, money, learning and status built-ins through the real call path on the row project
// with items of every kind, two magics, two skills and a disorder: one table of rows per
// family, the overflows of money and stacks, and every character argument given what is no
// living character.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "platform/Trace.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"
#include "script/runtime/HandleTable.h"
#include "tests/app/ProjectFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/UseLog.h"
#include "world/view/Particles.h"

namespace {

using kestu::pack::Json;

// The items, ids from 1: every kind once, the medicine first, a weightless plain one last.
constexpr int32_t kHerb = 1;      // medicine, weight 1, price 30
constexpr int32_t kSword = 2;     // weapon for place 1, weight 5
constexpr int32_t kShield = 3;    // armor for place 2, weight 4
constexpr int32_t kArrow = 4;     // ammo
constexpr int32_t kFireBook = 5;  // magic book of magic 1
constexpr int32_t kBladeBook = 6;
constexpr int32_t kFireCharm = 7;
constexpr int32_t kFeather = 8;  // plain, weight 0
constexpr int32_t kHeroCapacity = 50;
// Magic 1 asks nothing; magic 2 asks level 5 and skill 1 at level 2. Skill 1 rises to 3;
// skill 2 (to 2) asks level 3 and skill 1.
constexpr int32_t kFire = 1;
constexpr int32_t kHeal = 2;
constexpr int32_t kPoison = 1;

constexpr const char* kItemWorld = R"({
    "equipPlaces": [{"name": "右手"}, {"name": "左手"}],
    "disorders": [{"name": "毒", "marker": "毒"}],
    "skills": [
        {"name": "剣術", "highestLevel": 3},
        {"name": "盾術", "highestLevel": 2, "requiredLevel": 3,
         "prerequisites": [{"id": 1, "requiredSkillLevel": 1}]}
    ],
    "magic": [
        {"kind": "singleAttack", "name": "火の玉", "magicCost": 5},
        {"kind": "singleHeal", "name": "癒し", "requiredLevel": 5,
         "prerequisites": [{"id": 1, "requiredSkillLevel": 2}]}
    ],
    "items": [
        {"kind": "medicine", "name": "薬草", "price": 30, "size": 1, "lifeAmount": 20,
         "consumed": 1},
        {"kind": "weapon", "name": "剣", "price": 100, "size": 5, "places": [1], "attack": 5},
        {"kind": "armor", "name": "盾", "price": 80, "size": 4, "places": [2], "defense": 3},
        {"kind": "ammo", "name": "矢", "price": 2, "size": 1},
        {"kind": "magicBook", "name": "火の書", "price": 50, "size": 1, "magic": 1},
        {"kind": "skillBook", "name": "剣の書", "price": 50, "size": 1, "skill": 1,
         "skillLevel": 1},
        {"kind": "charm", "name": "火の札", "price": 20, "size": 1, "magic": 1,
         "magicLevel": 1},
        {"kind": "plain", "name": "羽", "price": 1, "size": 0}
    ]
})";

class ItemRows : public apptest::ProjectRowTest {
protected:
    void SetUp() override {
        ProjectRowTest::SetUp();
        if (HasFatalFailure()) return;
        const Json world = Json::parse(kItemWorld);
        Json& scenario = project_["scenario"];
        for (const char* list : {"equipPlaces", "disorders", "skills", "magic", "items"})
            scenario[list] = world[list];
        // The hero wears both places and carries 50; a level costs 100 experience.
        Json& hero = scenario["charas"][0];
        hero["places"] = Json::array({1, 2});
        hero["itemCapacity"] = kHeroCapacity;
        hero["growth"]["experience"] =
            Json::object({{"start", 0}, {"end", 1900}, {"exponent", 1.0}});
        LoadProject();
    }

    // The live character a global handle names; null for a stale or foreign one.
    CChara* Chara(const char* global) const {
        return g_handleTable.Resolve<CChara>(uint32_t(GlobalInt(global)), kCharaHandleType);
    }
    static CChara* Hero() { return GetRegisteredChara(1); }
    template <class T = CItemData>
    static T* Record(CRecord* list, int32_t id) {
        return static_cast<T*>(CRecord::FindById(list, id));
    }
    static CItemData* Item(int32_t id) { return Record(g_scenarioData->itemList, id); }
    static CMagicData* Magic(int32_t id) {
        return Record<CMagicData>(g_scenarioData->magicList, id);
    }
    // RunMain with the locals the rows share declared first.
    void Main(const std::string& body) { RunMain("void* q; void* w; int i;\n" + body); }
    // The hero registered under 1, named "Aki" / "Hero", operated, at (2, 2); p holds it.
    void MakeHero() {
        Main(
            "p = CreateChara(1, 1); RegisterChara(1, p); SetCurrentChara(p);"
            "SetCharaName(p, \"Aki\", \"Hero\"); PutChara(p, 2, 2, -1, 0);");
        ASSERT_NE(Hero(), nullptr);
    }

    struct Row {
        const char* call;  // an int expression over p, the hero
        int32_t answer;
    };
    // Each row in turn, answered into r.
    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.call);
            Main(std::string("p = GetRegistChara(1); r = ") + row.call + ";");
            EXPECT_EQ(GlobalInt("r"), row.answer);
        }
    }
};

// ---- Item boxes ----------------------------------------------------------------------------

TEST_F(ItemRows, BoxesAreMadeOnceAndFilledForTheOperatedCharacterOnly) {
    // Nobody operated: a box is made, but nothing goes in.
    Main("r = InitItemBox(1, \"chest\", 10); a = AddBoxItem(1, 1, 2); b = AddBoxMoney(1, 5);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("b"), 0);
    CItemContainer* box = FindItemBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->name.text, "chest");
    EXPECT_EQ(box->itemBox, 1);
    EXPECT_EQ(box->capacity, 10);
    EXPECT_EQ(box->stacks, nullptr);
    EXPECT_EQ(box->money, 0);

    MakeHero();
    RunRows({
        {"InitItemBox(1, \"again\", 99)", 0},
        {"InitItemBox(0, \"zero\", 5)", 0},
        {"InitItemBox(-1, \"minus\", 5)", 0},
        {"InitItemBox(3, \"three\", 0)", 1},
        {"InitItemBox(4, \"minus\", -1)", 1},
        {"AddBoxItem(4, 1, 1)", 0},  // no room at all
        {"AddBoxItem(1, 1, 3)", 1},
        {"AddBoxItem(1, 2, 2)", 0},  // 3 + 2 x 5 passes 10
        {"AddBoxItem(1, 2, 1)", 1},  // 3 + 5
        {"AddBoxItem(0, 1, 1)", 0},
        {"AddBoxItem(-1, 1, 1)", 0},
        {"AddBoxItem(2, 1, 1)", 0},  // no such box
        {"AddBoxItem(1, 0, 1)", 0},
        {"AddBoxItem(1, -1, 1)", 0},
        {"AddBoxItem(1, 99, 1)", 0},
        {"AddBoxItem(1, 1, 0)", 0},
        {"AddBoxItem(1, 1, -1)", 0},
        {"AddBoxMoney(1, 5)", 1},
        {"AddBoxMoney(0, 5)", 0},
        {"AddBoxMoney(-1, 5)", 0},
        {"AddBoxMoney(2, 5)", 0},
        {"AddBoxMoney(1, 0)", 0},
        {"AddBoxMoney(1, -1)", 0},
    });
    EXPECT_STREQ(box->name.text, "chest");
    EXPECT_EQ(box->capacity, 10);
    EXPECT_EQ(box->CountItem(Item(kHerb)), 3);
    EXPECT_EQ(box->CountItem(Item(kSword)), 1);
    EXPECT_EQ(box->load, 8);
    EXPECT_EQ(box->money, 5);
    ASSERT_NE(FindItemBox(3), nullptr);
    EXPECT_EQ(FindItemBox(3)->capacity, 0);
    EXPECT_EQ(FindItemBox(0), nullptr);
    EXPECT_EQ(FindItemBox(-1), nullptr);
    // The hero's own belongings are untouched.
    EXPECT_EQ(Hero()->inventory->stacks, nullptr);
    EXPECT_EQ(Hero()->inventory->money, 0);
}

TEST_F(ItemRows, BoxMoneyStopsAtTheIntLimit) {
    MakeHero();
    Main(
        "InitItemBox(1, \"chest\", 10); r = AddBoxMoney(1, 2147483647); a = AddBoxMoney(1, "
        "2147483647);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(FindItemBox(1)->money, INT32_MAX);
}

// The exchange window runs frames on scheduled keys, read by the window's trace lines.
class ItemBoxWindow : public ItemRows {
protected:
    std::vector<std::string> trace_;

    void SetUp() override {
        ItemRows::SetUp();
        // A loop that waits for a key the schedule never gives ends the row, not the run.
        host_.SetLimits(host_.PresentCount() + 3000, host_.PumpCount() + 20000, 1e12);
        host_.SetLimitHandler(
            [](const std::string& which) { throw std::runtime_error("limit " + which); });
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            host_.NoteTraceLine(line);
        });
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : trace_) std::printf("%s\n", line.c_str());
        }
        SetTraceSink(nullptr);
        ItemRows::TearDown();
    }
    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(host_.LoadSchedule(text, error)) << error;
    }
    int Traced(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : trace_) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

TEST_F(ItemBoxWindow, OpenItemBoxShowsTheExchangeWindowAndAnswersOne) {
    // Nobody operated, or no such box: 0, and no frame runs.
    Main("r = InitItemBox(1, \"chest\", 20); a = OpenItemBox(1);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);
    MakeHero();
    const int presents = host_.PresentCount();
    Main("r = OpenItemBox(0) + OpenItemBox(-1) + OpenItemBox(2);");
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_EQ(host_.PresentCount(), presents);
    EXPECT_EQ(Traced("window "), 0);

    // The box's money taken out through the window, then cancelled.
    Main("AddBoxMoney(1, 40); AddBoxItem(1, 1, 3);");
    Schedule(
        "on \"window select \\\"chest\" tap DOWN\n"
        "+3 tap Z\n"
        "on \"window number\" up RETURN\n"
        "+2 tap RETURN\n"
        "on \"window select \\\"chest\" up X\n"
        "+2 tap X\n");
    Main("r = OpenItemBox(1);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_GT(host_.PresentCount(), presents);
    // The box's window: its stock and money, the hero's belongings and money, equipment,
    // status and cancel; selected twice, around the number of the money moved.
    EXPECT_EQ(Traced("window select \"chest"), 2);
    for (const std::string& line : trace_) {
        if (line.rfind("window select", 0) == 0) {
            EXPECT_EQ(line.substr(line.size() - 2), " 7");
        }
    }
    EXPECT_EQ(Traced("window number"), 1);
    EXPECT_EQ(FindItemBox(1)->money, 0);
    EXPECT_EQ(Hero()->inventory->money, 40);
    EXPECT_EQ(FindItemBox(1)->CountItem(Item(kHerb)), 3);
    EXPECT_EQ(Hero()->inventory->stacks, nullptr);
}

// ---- A character's items and money ---------------------------------------------------------

TEST_F(ItemRows, ItemsOfEveryKindAreCarried) {
    MakeHero();
    for (int32_t id :
         {kHerb, kSword, kShield, kArrow, kFireBook, kBladeBook, kFireCharm, kFeather}) {
        SCOPED_TRACE(id);
        const std::string item = std::to_string(id);
        Main("p = GetRegistChara(1); r = GiveCharaItem(p, " + item + ", 2); a = GetCharaItem(p, " +
             item + ");");
        EXPECT_EQ(GlobalInt("r"), 1);
        EXPECT_EQ(GlobalInt("a"), 2);
        EXPECT_EQ(Hero()->inventory->CountItem(Item(id)), 2);
    }
    // 2 x (1 + 5 + 4 + 1 + 1 + 1 + 1 + 0)
    EXPECT_EQ(Hero()->inventory->load, 28);
}

TEST_F(ItemRows, ItemsAreGivenCountedAndTakenByIdAndCount) {
    MakeHero();
    CItemContainer& inventory = *Hero()->inventory;
    EXPECT_EQ(inventory.capacity, kHeroCapacity);
    RunRows({
        {"GiveCharaItem(p, 1, 3)", 1},  {"GiveCharaItem(p, 0, 1)", 0},
        {"GiveCharaItem(p, -1, 1)", 0}, {"GiveCharaItem(p, 99, 1)", 0},
        {"GiveCharaItem(p, 1, 0)", 0},  {"GiveCharaItem(p, 1, -1)", 0},
        {"GiveCharaItem(p, 2, 10)", 0},  // 3 + 50 passes the capacity
        {"GiveCharaItem(p, 2, 9)", 1},   // 3 + 45
        {"GetCharaItem(p, 1)", 3},      {"GetCharaItem(p, 2)", 9},
        {"GetCharaItem(p, 3)", 0},      {"GetCharaItem(p, 0)", 0},
        {"GetCharaItem(p, -1)", 0},     {"GetCharaItem(p, 99)", 0},
        {"TakeCharaItem(p, 1, 4)", 0},  // more than held: nothing goes
        {"TakeCharaItem(p, 1, 0)", 0},  {"TakeCharaItem(p, 1, -1)", 0},
        {"TakeCharaItem(p, 0, 1)", 0},  {"TakeCharaItem(p, -1, 1)", 0},
        {"TakeCharaItem(p, 99, 1)", 0}, {"TakeCharaItem(p, 3, 1)", 0},  // not held
        {"GetCharaItem(p, 1)", 3},      {"TakeCharaItem(p, 1, 2)", 1},
        {"TakeCharaItem(p, 2, 9)", 1},  // the whole stack
        {"GetCharaItem(p, 1)", 1},      {"GetCharaItem(p, 2)", 0},
    });
    EXPECT_EQ(inventory.load, 1);
    ASSERT_NE(inventory.stacks, nullptr);
    EXPECT_EQ(inventory.stacks->next, nullptr);
}

TEST_F(ItemRows, MoneyIsGivenAndTakenWithoutAPopup) {
    MakeHero();
    const int texts = CRecord::Count(g_textParticles);
    RunRows({
        {"GiveCharaMoney(p, 100)", 1},
        {"GiveCharaMoney(p, 0)", 0},
        {"GiveCharaMoney(p, -1)", 0},
        {"GetCharaMoney(p)", 100},
        {"TakeCharaMoney(p, 101)", 0},  // more than held
        {"TakeCharaMoney(p, 0)", 0},
        {"TakeCharaMoney(p, -1)", 0},
        {"TakeCharaMoney(p, 40)", 1},
        {"GetCharaMoney(p)", 60},
        {"TakeCharaMoney(p, 60)", 1},
        {"GetCharaMoney(p)", 0},
    });
    // GainMoney's rising amount is a kill reward's, not the script's.
    EXPECT_EQ(CRecord::Count(g_textParticles), texts);
}

TEST_F(ItemRows, MoneyAndAWeightlessStackStopAtTheIntLimit) {
    MakeHero();
    RunRows({
        {"GiveCharaMoney(p, 2147483647)", 1},
        {"GiveCharaMoney(p, 2147483647)", 1},
        {"GetCharaMoney(p)", INT32_MAX},
        {"GiveCharaItem(p, 8, 2147483647)", 1},
        {"GiveCharaItem(p, 8, 2147483647)", 0},  // the stack would pass the int range
        {"GiveCharaItem(p, 8, 1)", 0},
        {"GetCharaItem(p, 8)", INT32_MAX},
    });
    EXPECT_EQ(Hero()->inventory->load, 0);
}

// ---- Equipment, magic and skills -----------------------------------------------------------

TEST_F(ItemRows, EquipmentIsCountedBySlot) {
    MakeHero();
    Main("p = GetRegistChara(1); GiveCharaItem(p, 2, 1); GiveCharaItem(p, 1, 1);");
    RunRows({{"CheckCharaEquip(p, 2)", 0}});
    ASSERT_EQ(Hero()->Equip(Item(kSword), Hero()->inventory), 0);
    RunRows({
        {"CheckCharaEquip(p, 2)", 1},
        {"CheckCharaEquip(p, 3)", 0},
        {"CheckCharaEquip(p, 1)", 0},  // no equipment
        {"CheckCharaEquip(p, 0)", 0},
        {"CheckCharaEquip(p, -1)", 0},
        {"CheckCharaEquip(p, 99)", 0},
    });
}

TEST_F(ItemRows, MagicIsLearnedAndAskedForByRecord) {
    MakeHero();
    // q: level 5 without skills; w: level 1.
    Main("q = CreateChara(1, 5); RegisterChara(2, q); w = CreateChara(1, 1); RegisterChara(3, w);");
    RunRows({
        {"CheckCharaMagic(p, 1)", 0},
        {"GainCharaMagic(p, 1)", 0},
        {"CheckCharaMagic(p, 1)", 1},
        {"GainCharaMagic(p, 1)", 4},                  // known
        {"GainCharaMagic(p, 2)", 3},                  // level 1 and no skill
        {"GainCharaMagic(GetRegistChara(2), 2)", 2},  // the skill missing
        {"GainCharaSkill(p, 1, 1, 0) * 10 + GainCharaSkill(p, 1, 2, 0)", 0},
        {"GainCharaMagic(p, 2)", 1},  // only the level now
        {"GainCharaMagic(p, 0)", -1},
        {"GainCharaMagic(p, -1)", -1},
        {"GainCharaMagic(p, 99)", -1},
        {"CheckCharaMagic(p, 2)", 0},
        {"CheckCharaMagic(p, 0)", 0},
        {"CheckCharaMagic(p, -1)", 0},
        {"CheckCharaMagic(p, 99)", 0},
    });
    const CMagicEntry* learned = Hero()->magic;
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(learned->Magic(), Magic(kFire));
    EXPECT_EQ(learned->next, nullptr);
}

TEST_F(ItemRows, SkillsAreLearnedByLevel) {
    MakeHero();
    Main("q = CreateChara(1, 5); RegisterChara(2, q); w = CreateChara(1, 1); RegisterChara(3, w);");
    RunRows({
        {"CheckCharaSkill(p, 1)", 0},
        {"GainCharaSkill(p, 1, 2, 0)", 5},  // two levels at once, not forced
        {"GainCharaSkill(p, 1, 1, 0)", 0},
        {"CheckCharaSkill(p, 1)", 1},
        {"GainCharaSkill(p, 1, 1, 0)", 4},  // at that level already
        {"GainCharaSkill(p, 1, 3, 0)", 5},
        {"GainCharaSkill(p, 1, 2, 0)", 0},
        {"CheckCharaSkill(p, 1)", 2},
        {"GainCharaSkill(p, 2, 1, 0)", 1},                  // level 3 asked
        {"GainCharaSkill(GetRegistChara(2), 2, 1, 0)", 2},  // skill 1 missing
        {"GainCharaSkill(GetRegistChara(3), 2, 1, 0)", 3},  // both
        {"GainCharaSkill(GetRegistChara(2), 1, 3, 1)", 0},  // forced past the steps
        {"CheckCharaSkill(GetRegistChara(2), 1)", 3},
        {"GainCharaSkill(GetRegistChara(2), 1, 9, 1)", 4},  // clamped to the highest, held
        {"GainCharaSkill(p, 1, 0, 1)", -1},
        {"GainCharaSkill(p, 1, -1, 1)", -1},
        {"GainCharaSkill(p, 0, 1, 0)", -1},
        {"GainCharaSkill(p, -1, 1, 0)", -1},
        {"GainCharaSkill(p, 99, 1, 0)", -1},
        {"CheckCharaSkill(p, 2)", 0},
        {"CheckCharaSkill(p, 0)", 0},
        {"CheckCharaSkill(p, -1)", 0},
        {"CheckCharaSkill(p, 99)", 0},
    });
}

// ---- Use detection -------------------------------------------------------------------------

TEST_F(ItemRows, EachUseIsAnsweredOnceTheEarlierFirst) {
    MakeHero();
    Main("q = CreateChara(2, 1); RegisterChara(2, q);");
    CChara* hero = Hero();
    CChara* beast = GetRegisteredChara(2);
    AddItemUseRecord(hero, Item(kHerb));
    AddMagicUseRecord(beast, Magic(kFire));
    AddItemUseRecord(beast, Item(kHerb));
    AddItemUseRecord(beast, Item(kShield));
    Main(
        "a = DetectItemUse(1) == GetRegistChara(1); b = DetectItemUse(1) == GetRegistChara(2);"
        "c = (int)DetectItemUse(1);"
        "r = (int)DetectMagicUse(3) + (int)DetectMagicUse(0) + (int)DetectMagicUse(-1) +"
        "    (int)DetectItemUse(0) + (int)DetectItemUse(-1) + (int)DetectItemUse(99);"
        "d = DetectItemUse(3) == GetRegistChara(2);"
        "e = DetectMagicUse(1) == GetRegistChara(2); i = (int)DetectMagicUse(1);"
        "r = r + i;");
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("b"), 1);
    EXPECT_EQ(GlobalInt("c"), 0);
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_EQ(GlobalDouble("d"), 1.0);
    EXPECT_EQ(GlobalDouble("e"), 1.0);
    EXPECT_EQ(g_useRecords, nullptr);  // each taken and deleted (LeakSanitizer sees the rest)

    // An item use is no magic use of the same id, and the other way round.
    AddItemUseRecord(hero, Item(kHerb));
    AddMagicUseRecord(hero, Magic(kHeal));
    Main("r = (int)DetectMagicUse(1) + (int)DetectItemUse(2);");
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_EQ(CRecord::Count(g_useRecords), 2);
    // The next frame of play clears what nobody asked for.
    Main("PeekAllMessage(); NormalProcess(0); r = (int)DetectItemUse(1) + (int)DetectMagicUse(2);");
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_EQ(g_useRecords, nullptr);
}

// ---- Status, script values, experience, names and disorders -----------------------------

TEST_F(ItemRows, FixCharaStatusKillsAtALifeOfZeroAlsoTheDead) {
    MakeHero();
    CChara* hero = Hero();
    Main(
        "p = GetRegistChara(1); f = GetCharaStatus(p, 5); FixCharaStatus(p, 1, 40.f);"
        "d = GetCharaStatus(p, 5); e = GetCharaStatus(p, 32) + GetCharaStatus(p, -1);"
        "FixCharaStatus(p, 11, 1.f); FixCharaStatus(p, -1, 1.f);");
    EXPECT_EQ(GlobalFloat("f"), 100.0f);
    EXPECT_EQ(GlobalDouble("d"), 40.f);
    EXPECT_EQ(GlobalDouble("e"), 0.0);
    EXPECT_EQ(hero->life, 40.0f);
    EXPECT_EQ(hero->deaths, 0);
    RunRows({{"GetCharaStatusEx(p, 1)", 0}});
    Main("p = GetRegistChara(1); FixCharaStatus(p, 1, 0.f); r = GetCharaStatusEx(p, 1);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(hero->life, 0.0f);
    EXPECT_LT(hero->fade, 1.0f);  // the death fade started
    // Dead already: any fix kills again.
    Main("p = GetRegistChara(1); FixCharaStatus(p, 1, 0.f); FixCharaStatus(p, 6, 3.f);");
    EXPECT_EQ(hero->deaths, 3);
    hero->kills = 7;
    RunRows({
        {"GetCharaStatusEx(p, 0)", 7},
        {"GetCharaStatusEx(p, 1)", 3},
        {"GetCharaStatusEx(p, 2)", 0},
        {"GetCharaStatusEx(p, -1)", 0},
    });
}

TEST_F(ItemRows, ScriptValuesShareOneCellAsIntAndFloat) {
    MakeHero();
    Main(
        "p = GetRegistChara(1); SetUniqueParam(p, 3, 0x3F800000); f = GetUniqueParamF(p, 3);"
        "SetUniqueParamF(p, 4, 2.5f); a = GetUniqueParam(p, 4);"
        "SetUniqueParam(p, 255, -9); b = GetUniqueParam(p, 255);"
        "SetUniqueParam(p, 256, 5); SetUniqueParam(p, -1, 5);"
        "SetUniqueParamF(p, 256, 1.f); SetUniqueParamF(p, -1, 1.f);"
        "c = GetUniqueParam(p, 256) + GetUniqueParam(p, -1);"
        "d = GetUniqueParamF(p, 256) + GetUniqueParamF(p, -1);");
    EXPECT_EQ(GlobalFloat("f"), 1.0f);
    EXPECT_EQ(GlobalInt("a"), int32_t(0x40200000));
    EXPECT_EQ(GlobalInt("b"), -9);
    EXPECT_EQ(GlobalInt("c"), 0);
    EXPECT_EQ(GlobalDouble("d"), 0.0);
    const int32_t* cells = Hero()->ScriptValues().data();
    int64_t others = 0;
    for (int i = 0; i < kCharaScriptValueCount; ++i)
        if (i != 3 && i != 4 && i != 255) others += cells[i] != 0 ? 1 : 0;
    EXPECT_EQ(others, 0);
}

// A NaN in a script value and in a status fix: stored and read as bits, no conversion that
// UBSan would see.
TEST_F(ItemRows, NotANumberPassesThroughCleanly) {
    MakeHero();
    Main(
        "p = GetRegistChara(1); SetUniqueParam(p, 0, 0x7FC00000);"
        "SetUniqueParamF(p, 0, GetUniqueParamF(p, 0)); r = GetUniqueParam(p, 0);"
        "FixCharaStatus(p, 1, GetUniqueParamF(p, 0)); f = GetCharaStatus(p, 5);"
        "a = GetCharaStatusEx(p, 1);");
    EXPECT_EQ(GlobalInt("r"), int32_t(0x7FC00000));
    // The recalculation clamps a NaN life to the lower bound: a death.
    EXPECT_EQ(GlobalFloat("f"), 0.0f);
    EXPECT_EQ(GlobalInt("a"), 1);
    Main(
        "q = CreateChara(1, 1); GainCharaExp(q, GetUniqueParamF(GetRegistChara(1), 0));"
        "r = GetCharaLevel(q); f = GetCharaStatus(q, 0);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalFloat("f"), 0.0f);
}

TEST_F(ItemRows, LevelsExperienceAndNames) {
    MakeHero();
    // q: a level 4 character nobody operates, so its level-ups show nothing.
    Main(
        "p = GetRegistChara(1); q = CreateChara(1, 4); a = GetCharaLevel(q); f = GetCharaStatus(q, "
        "0);"
        "GainCharaExp(q, 150.f); b = GetCharaLevel(q); d = GetCharaStatus(q, 0);"
        "GainCharaExp(q, -50.f); c = GetCharaLevel(q); e = GetCharaStatus(q, 0);"
        "s = GetCharaName(p, 0); t = GetCharaName(p, 1); i = GetCharaLevel(p);");
    EXPECT_EQ(GlobalInt("a"), 4);
    EXPECT_EQ(GlobalFloat("f"), 300.0f);
    EXPECT_EQ(GlobalInt("b"), 5);
    EXPECT_EQ(GlobalDouble("d"), 450.0);
    EXPECT_EQ(GlobalInt("c"), 5);  // a negative amount does nothing
    EXPECT_EQ(GlobalDouble("e"), 450.0);
    EXPECT_EQ(GlobalString("s"), "Aki");
    EXPECT_EQ(GlobalString("t"), "Hero");
    for (const char* which : {"7", "-1"}) {
        SCOPED_TRACE(which);
        Main(std::string("s = GetCharaName(GetRegistChara(1), ") + which + ");");
        EXPECT_EQ(GlobalString("s"), "Hero");
    }
}

TEST_F(ItemRows, DisordersComeAndGoById) {
    MakeHero();
    CChara* hero = Hero();
    RunRows({
        {"AddCharaDisorder(p, 1)", 1},
        {"AddCharaDisorder(p, 1)", 1},  // renewed
        {"AddCharaDisorder(p, 0)", 0},
        {"AddCharaDisorder(p, -1)", 0},
        {"AddCharaDisorder(p, 99)", 0},
        {"RemoveCharaDisorder(p, 0)", 0},
        {"RemoveCharaDisorder(p, 99)", 0},
        {"RemoveCharaDisorder(p, 1)", 1},
        {"RemoveCharaDisorder(p, 1)", 0},  // gone
        {"AddCharaDisorder(p, 1)", 1},
    });
    ASSERT_NE(hero->disorders, nullptr);
    EXPECT_EQ(hero->disorders->next, nullptr);
    EXPECT_EQ(hero->disorders->Disorder()->id, kPoison);
    RunRows({{"RemoveCharaDisorder(p, -1)", 1}});
    EXPECT_EQ(hero->disorders, nullptr);
    RunRows({
        {"RemoveCharaDisorder(p, -5)", 1},  // none to clear: still 1
        {"AddCharaDisorder(p, 1) * 10 + RemoveCharaDisorder(p, -1)", 11},
    });
    hero->Kill();
    RunRows({{"AddCharaDisorder(p, 1)", 0}});
}

// ---- Handles -------------------------------------------------------------------------------

// Every built-in that takes a character, given 0, a handle a map load staled, a value of the
// handle range that names nothing, or the address of a variable: nothing changes and the answer
// is the failure one.
TEST_F(ItemRows, EveryCharacterArgumentRefusesWhatIsNoLivingCharacter) {
    MakeHero();
    Main(
        "p = GetRegistChara(1); GiveCharaItem(p, 1, 2); GiveCharaMoney(p, 50);"
        "GainCharaMagic(p, 1); GainCharaSkill(p, 1, 1, 0); AddCharaDisorder(p, 1);"
        "SetUniqueParam(p, 0, 5);");
    Main("p = CreateChara(2, 1); PutChara(p, 4, 4, -1, 0);");
    const uint32_t stale = uint32_t(GlobalInt("p"));
    ASSERT_TRUE(LoadMap());
    ASSERT_EQ(g_handleTable.Resolve(stale, kCharaHandleType), nullptr);
    CChara* hero = Hero();
    auto snapshot = [&] {
        const int32_t* cells = hero->ScriptValues().data();
        return std::vector<std::string>{
            std::to_string(hero->inventory->money),
            std::to_string(hero->inventory->CountItem(Item(kHerb))),
            std::to_string(hero->inventory->load),
            std::to_string(CRecord::Count(hero->magic)),
            std::to_string(CRecord::Count(hero->skills)),
            std::to_string(CRecord::Count(hero->disorders)),
            std::to_string(hero->life),
            std::to_string(hero->deaths),
            std::to_string(hero->level),
            std::to_string(hero->exp),
            std::to_string(std::accumulate(cells, cells + kCharaScriptValueCount, int64_t{0})),
            hero->name.text,
        };
    };
    const std::vector<std::string> before = snapshot();
    const std::string bad[] = {"(void*)0", "(void*)" + std::to_string(stale), "(void*)2147483647",
                               "(void*)&r"};
    struct Call {
        const char* call;
        const char* answer;  // into r (int), f (float) or s (string); null for none
    };
    const Call calls[] = {
        {"r = GiveCharaItem(h, 1, 1);", "0"},      {"r = GiveCharaMoney(h, 10);", "0"},
        {"r = GetCharaItem(h, 1);", "0"},          {"r = GetCharaMoney(h);", "0"},
        {"r = TakeCharaItem(h, 1, 1);", "0"},      {"r = TakeCharaMoney(h, 1);", "0"},
        {"r = CheckCharaEquip(h, 2);", "0"},       {"r = CheckCharaMagic(h, 1);", "0"},
        {"r = CheckCharaSkill(h, 1);", "0"},       {"r = GainCharaMagic(h, 2);", "-1"},
        {"r = GainCharaSkill(h, 1, 2, 1);", "-1"}, {"f = GetCharaStatus(h, 5);", "0"},
        {"FixCharaStatus(h, 1, 0.f);", nullptr},   {"r = GetUniqueParam(h, 0);", "0"},
        {"SetUniqueParam(h, 0, 9);", nullptr},     {"f = GetUniqueParamF(h, 0);", "0"},
        {"SetUniqueParamF(h, 0, 9.f);", nullptr},  {"r = GetCharaLevel(h);", "0"},
        {"r = GetCharaStatusEx(h, 1);", "0"},      {"GainCharaExp(h, 500.f);", nullptr},
        {"s = GetCharaName(h, 0);", ""},           {"r = AddCharaDisorder(h, 1);", "0"},
        {"r = RemoveCharaDisorder(h, -1);", "0"},
    };
    for (const std::string& handle : bad) {
        for (const Call& call : calls) {
            SCOPED_TRACE(handle + " " + call.call);
            Main("void* h = " + handle + "; r = -7; f = -7.f; s = \"x\"; " + call.call);
            const std::string text = call.call;
            EXPECT_EQ(GlobalInt("r"), text.rfind("r =", 0) == 0 ? std::stoi(call.answer) : -7);
            EXPECT_EQ(GlobalFloat("f"), text.rfind("f =", 0) == 0 ? 0.0f : -7.0f);
            EXPECT_EQ(GlobalString("s"), text.rfind("s =", 0) == 0 ? "" : "x");
            EXPECT_EQ(snapshot(), before);
        }
    }
}

}  // namespace
