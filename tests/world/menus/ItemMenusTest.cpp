// The item menus by scheduled keys: the item window's rows and its action window (equip, load,
// use, detail, register, discard, move), the exchange window with a box and with a member, the
// money transfer and the shop's sell menu, with the texts they push.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Trace.h"
#include "scenario/ScenarioDefaults.h"
#include "scenario/SkillData.h"
#include "tests/world/ItemFixture.h"
#include "world/menus/EquipMenu.h"
#include "world/menus/Hotkeys.h"
#include "world/menus/ItemMenus.h"
#include "world/menus/MainMenu.h"
#include "world/window/MessageWindow.h"

namespace worldtest {
namespace {

using Strings = std::vector<std::string>;

// Colours as the trace prints them, six hex digits after '#'. Plain window text is white; the sell
// rows use the green for a price and the grey for the refusal that stands in its place.
constexpr uint32_t kText = 0xFFFFFF;
constexpr uint32_t kEnabled = 0x00FF00;
constexpr uint32_t kDisabled = 0x808080;

// The fixture runs menus that return once their keys are played, so a test loads its schedule
// first, then calls the menu, then reads trace_. The same trace lines serve twice: they release
// the scheduled keys and they are what the expectations search.
class ItemMenus : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        // All terms get their default text first, then the ones the tests quote are replaced by
        // short English words. That is why an expected line can mix both, as in "Hotkeyに登録".
        for (int t = 0; t < kTermCount; ++t) root.terms[t].Assign(kTermDefaults[t].text);
        const std::pair<int, const char*> terms[] = {
            {0, "Item"},    {2, "Equip"}, {3, "Skill"},  {4, "Status"}, {8, "Cancel"},
            {9, "Lv"},      {21, "Cap"},  {22, "Bag"},   {23, "Money"}, {24, "G"},
            {27, "Weapon"}, {50, "Qty"},  {55, "Stock"}, {56, "Depot"}, {63, "Detail"},
            {64, "Use"},    {67, "Load"}, {75, "Hotkey"}};
        for (auto [t, text] : terms) root.terms[t].Assign(text);
        // The "on" steps of a schedule wait for a trace line, so the sink hands each line to the
        // host besides storing it. Without that call the scheduled keys would not be released.
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            host_.NoteTraceLine(line);
        });
        hero_ = LooseChara();
        hero_->SetName("hero", nullptr);
        g_currentChara = hero_;
        // The menus keep their cursors in globals that outlive a window, and Pick counts its steps
        // from wherever the cursor stands. Starting from 0 keeps one test's last row out of the
        // next test.
        g_itemActionCursor = 0;
        g_itemListCursor = 0;
        g_sellActionCursor = 0;
        ClearCommonHotkeys();
    }
    // The sink captures this fixture, so it is taken out before the base class tears down what the
    // lambda uses.
    void TearDown() override {
        SetTraceSink(nullptr);
        ClearCommonHotkeys();
        ItemTest::TearDown();
    }

    // Looked up through hero_ at each call, so it needs SetUp to have run.
    CItemContainer& Bag() const { return *hero_->inventory; }

    // An ASSERT inside a helper leaves the helper alone: a schedule that does not load marks the
    // test as failed, but the caller still goes on into its menu.
    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(host_.LoadSchedule(text, error)) << error;
    }
    // Keys for the selection whose first line begins with `select`: `downs` cursor steps (ups
    // when negative), then decide (or cancel).
    static std::string Pick(const std::string& select, int downs, bool cancel = false) {
        // The pattern's inner quotes are escaped because the pattern itself stands in quotes, and
        // its closing quote is left out of the match. "Gem" therefore matches the action window
        // titled Gem as well as a list that begins with Gem×3. Pick("Box", 2) gives the wait, two
        // DOWN taps and a final Z.
        std::string s =
            std::string("on \"window select \\\"").append(select).append("\" tap 0xFF\n");
        // At most one of the two loops runs: a positive count goes down, a negative one up, and 0
        // decides the row the cursor already stands on.
        for (int i = 0; i < downs; ++i) s += "+2 tap DOWN\n";
        for (int i = 0; i > downs; --i) s += "+2 tap UP\n";
        return s + (cancel ? "+2 tap X\n" : "+2 tap Z\n");
    }
    // Matches a message window whatever its text, so a test that cares about the wording has to
    // check it separately with HasLine.
    static std::string Dismiss() { return "on \"window message\" tap 0xFF\n+2 tap Z\n"; }
    // A number entry: the entry cleared, the digits typed, decided (or cancelled).
    static std::string Number(const std::string& digits, bool cancel = false) {
        std::string s = "on \"window number\" tap 0xFF\n+2 tap 0x2E\n";
        // The key code of a digit is 0x30 plus its value, so the character is appended to "0x3":
        // "15" becomes taps of 0x31 and 0x35. Characters other than 0 to 9 would name other keys
        // or none.
        for (char d : digits) s += std::string("+2 tap 0x3").append(1, d).append("\n");
        return s + (cancel ? "+2 tap X\n" : "+2 tap Z\n");
    }
    // Keeps the three kinds of line that describe windows, in the order they were traced, so
    // unrelated trace output cannot disturb an exact comparison.
    Strings WindowLines() const {
        Strings lines;
        for (const std::string& line : trace_)
            if (line.rfind("push ", 0) == 0 || line.rfind("option ", 0) == 0 ||
                line.rfind("window ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Compares whole lines: the colour, the text and, for a select line, the row count behind the
    // title must all agree.
    bool HasLine(const std::string& line) const {
        const Strings lines = WindowLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Each comparison adds 0 or 1. The number after a title is the window's count of options, so a
    // prefix ending in "\" 2" tells a two-row window from another with the same title, while a
    // prefix without it counts both.
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : WindowLines()) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    // The text is expected the way the trace spells it, on one line: a line break in a window is a
    // backslash and an n here, hence the doubled backslashes in the tests.
    static std::string Pushed(const std::string& text, uint32_t colour = kText) {
        return std::string(FormatString("push #%06X \"", colour)).append(text).append("\"");
    }
    static std::string Option(const std::string& text) {
        return std::string("option #FFFFFF \"").append(text).append("\"");
    }
    // The options of each showing of the window whose select line begins with `select`: the
    // option lines pushed before it, back to the previous window line.
    std::vector<Strings> OptionsOf(const std::string& select) const {
        const Strings lines = WindowLines();
        std::vector<Strings> showings;
        for (size_t i = 0; i < lines.size(); ++i) {
            // `select` may carry the closing quote and the row count: with Gem" 5 the action
            // window is found and the list titled Gem×3 is passed over.
            if (lines[i].rfind(std::string("window select \"").append(select), 0) != 0) continue;
            Strings options;
            // Walks back from the select line to the nearest earlier window line, skipping plain
            // pushes. The test on j comes before its decrement, so the unsigned index stops at the
            // first line, and inserting at the front restores the order the rows were pushed in.
            for (size_t j = i; j-- > 0 && lines[j].rfind("window ", 0) != 0;)
                if (lines[j].rfind("option ", 0) == 0) options.insert(options.begin(), lines[j]);
            showings.push_back(options);
        }
        return showings;
    }
    // The options of the last showing.
    Strings OptionsBefore(const std::string& select) const {
        const std::vector<Strings> showings = OptionsOf(select);
        // A window that was not shown gives an empty list, so the caller's comparison fails with a
        // readable difference instead of reading past the end.
        return showings.empty() ? Strings{} : showings.back();
    }
    // For titles that several windows share: it is enough that one of the showings had exactly
    // these options in this order, where OptionsBefore would look at the last one.
    bool Showed(const std::string& select, const Strings& options) const {
        const std::vector<Strings> showings = OptionsOf(select);
        return std::find(showings.begin(), showings.end(), options) != showings.end();
    }

    CChara* hero_ = nullptr;
    // Tests clear this between steps. A HasLine or CountPrefix after that speaks for the last step
    // alone.
    Strings trace_;
};

// ---- The rows and the item window -----------------------------------------------------------

TEST_F(ItemMenus, RowsByModeValuedByTheirPlaceInTheList) {
    CAmmoData* arrow = Ammo("Arrow", arrowClass_);
    CItemData* gem = Plain("Gem");
    CWeaponData* sword = Weapon("Sword", {right_});
    ASSERT_EQ(Bag().AddItem(arrow, 12), 0);
    ASSERT_EQ(Bag().AddItem(gem, 1), 0);
    ASSERT_EQ(Bag().AddItem(sword, 2), 0);
    // A row's value is the stack's position in the whole container, not its number in the window.
    // With Arrow, Gem, Sword in name order, the equipment mode lists one row but gives it value 2,
    // so the menu can find the stack again after filtering.
    struct Case {
        int32_t mode;
        Strings rows;
        std::vector<intptr_t> values;
    };
    for (const Case& c : {Case{kItemRowsAll, {"Arrow×12", "Gem", "Sword×2"}, {0, 1, 2}},
                          Case{kItemRowsEquipment, {"Sword×2"}, {2}},
                          Case{kItemRowsAmmunition, {"Arrow×12"}, {0}}}) {
        CMessageWindow window;
        window.Init(0, 0, 15, 20, 3);
        trace_.clear();
        EXPECT_EQ(ListItemRows(Bag().stacks, &window, c.mode), int(c.rows.size()));
        Strings rows;
        for (const std::string& text : c.rows) rows.push_back(Option(text));
        EXPECT_EQ(WindowLines(), rows) << c.mode;
        std::vector<intptr_t> values;
        // The window chains its lines from the newest to the oldest, so each value goes in at the
        // front to get the order on screen.
        for (const CTextLine* line = window.lines; line != nullptr; line = line->Older())
            values.insert(values.begin(), line->value);
        EXPECT_EQ(values, c.values) << c.mode;
    }
}

TEST_F(ItemMenus, TheItemWindowOverNoStacksAndCancelsThatChangeNothing) {
    // Nothing carried: the cancel row alone.
    Schedule(Pick("Cancel", 0));
    // With no stacks the cancel row is the window's first line and so becomes its title. That is
    // why the key step waits for "Cancel".
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_TRUE(HasLine(Pushed("Bag: 0/100\\n")));
    EXPECT_TRUE(HasLine("window select \"Cancel\" 1"));

    // Cancel at the action window, then at the list.
    CItemData* gem = Plain("Gem", 2);
    ASSERT_EQ(Bag().AddItem(gem, 3), 0);
    trace_.clear();
    // The list is titled by its first row, Gem×3, and the action window by its first line, Gem.
    // Two steps down before the cancel make sure that a moved cursor is not mistaken for a
    // decision.
    Schedule(Pick("Gem×3", 0) + Pick("Gem", 2, true) + Pick("Gem×3", 0, true));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_EQ(Stacks(Bag()), Strings{"Gem x3"});
    // Three pieces of weight 2, as before the menu opened.
    EXPECT_EQ(Bag().load, 6);
    // The cursor stood on row 2 when the action window was cancelled, yet the remembered row is
    // still 0: a cancel does not store it.
    EXPECT_EQ(g_itemActionCursor, 0);
    EXPECT_TRUE(HasLine(Pushed("Gem\\nQty: 3")));
    EXPECT_EQ(OptionsBefore("Gem\" 5"),
              (Strings{Option("Use"), Option("Detail"), Option("Hotkeyに登録"), Option("捨てる"),
                       Option("Cancel")}));
    EXPECT_EQ(CountPrefix("window select \"Gem×3\" 2"), 2);

    // Without a character there is no use; with another container a move.
    trace_.clear();
    CItemContainer box("Box", 50, true);
    Schedule(Pick("Gem×3", 0) + Pick("Gem", 0, true) + Pick("Gem×3", 0, true));
    // Two things change the rows here: the null character takes away the use, and the second
    // container adds the move, named after that container.
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, &box, nullptr, 0), 0);
    EXPECT_EQ(OptionsBefore("Gem\" 5"),
              (Strings{Option("Detail"), Option("Hotkeyに登録"), Option("捨てる"),
                       Option("Boxに入れる"), Option("Cancel")}));
    // The load lines: the inventory by its name beside another container, the box by its own.
    EXPECT_TRUE(HasLine(Pushed("hero: 6/100\\n")));
    EXPECT_TRUE(HasLine(Pushed("Box: 0/50\\n")));
}

TEST_F(ItemMenus, TheLoadLineShowsTheEquipmentsPartOfTheCapacity) {
    // The hero's own capacity is 100, so raising the inventory's figure to 120 makes the line
    // split it as 100+20. At exactly 100, as in the test before, no bracket is shown.
    Bag().capacity = 120;
    Schedule(Pick("Cancel", 0));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Pushed("Bag: 0/120 (100+20)\\n")));
}

// ---- Equip, load, use ------------------------------------------------------------------------

TEST_F(ItemMenus, EquipResultsAndTheirTexts) {
    // The hero has not learned this skill, so asking for level 1 of it fails. The prerequisites
    // below set both the id and the record pointer by hand, and as they point at this local it has
    // to outlast the menus run here.
    CSkillData fencing("Fencing");
    fencing.id = 1;
    struct Case {
        const char* what;
        std::string text;
    };
    // 1 and 3 the level, 2 a prerequisite, 4 no place, 5 not the chosen slot, 6 the room.
    CWeaponData* heavy = Weapon("Heavy", {right_});
    heavy->requiredLevel.value = 5;
    CWeaponData* skilled = Weapon("Skilled", {right_});
    skilled->prerequisites = new CSkillRefNode;
    skilled->prerequisites->ref.value = 1;
    skilled->prerequisites->ref.record = &fencing;
    skilled->prerequisites->requiredSkillLevel.value = 1;
    // Fails on the level and on the skill at once. The table expects the level's text, which fixes
    // which of the two is told.
    CWeaponData* both = Weapon("Both", {right_});
    both->requiredLevel.value = 5;
    both->prerequisites = new CSkillRefNode;
    both->prerequisites->ref.value = 1;
    both->prerequisites->ref.record = &fencing;
    both->prerequisites->requiredSkillLevel.value = 1;
    CArmorData* cape = Armor("Cape", {back_});
    CArmorData* mail = Armor("Mail", {body_});
    for (CItemData* item : std::initializer_list<CItemData*>{heavy, skilled, both, cape, mail})
        ASSERT_EQ(Bag().AddItem(item, 1), 0);
    const Case cases[] = {
        {"Heavy", "Heavy\\n必要Lvに達していません。"},
        {"Skilled", "Skilled\\n必要Skillが不足しています。"},
        {"Both", "Both\\n必要Lvに達していません。"},
        {"Cape", "Cape\\nこのItemはEquipできません。"},
        {"Mail", "Mail\\n指定された箇所にはEquipできません。"},
    };
    // The chosen slot separates the last two cases. The cape needs a place the hero has no slot
    // for; the mail has a body slot, but the right hand is the one chosen, so it gets the text
    // about the given place.
    hero_->chosenSlot = Slot(hero_, 0);  // the right hand: the mail refuses it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trace_.clear();
        // The rows in name order: Both, Cape, Heavy, Mail, Skilled.
        int row = 0;
        // Counts the stacks in front of the wanted one. There is no test for the end of the chain:
        // each name in the table has to be in the bag.
        for (const CItemStack* s = Bag().stacks; s->Item()->name.text != std::string(c.what);
             s = s->Next())
            ++row;
        Bag().listCursor = 0;
        // The list is titled Both for all five cases, since that is its first row; the row number
        // does the choosing. After the message the list comes back and is cancelled.
        Schedule(Pick("Both", row) + Pick(c.what, 0) + Dismiss() + Pick("Both", 0, true));
        EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
        EXPECT_TRUE(HasLine(Pushed(c.text)));
        EXPECT_EQ(Worn(hero_), (Strings{"-", "-", "-", "-", "-"}));
        EXPECT_EQ(Bag().CountItem(Bag().stacks->Item()), 1);
    }
    // Five pieces of weight 1 and five refusals later, nothing has left the bag or been counted
    // twice.
    EXPECT_EQ(Bag().load, 5);

    // 6: what comes off weighs more than the room the new piece leaves.
    hero_->chosenSlot = nullptr;
    CArmorData* heavyMail = Armor("Plate", {body_}, false, 2);
    ASSERT_EQ(Bag().AddItem(heavyMail, 1), 0);
    ASSERT_EQ(hero_->Equip(heavyMail, &Bag()), 0);
    // Equip called directly leaves the bag's piece where it is, so it is taken out by hand.
    // Through the menu a successful equip does this itself.
    ASSERT_EQ(Bag().TakeItem(heavyMail, 1), 0);
    CItemData* pebble = Plain("Pebble");
    // Five pieces of weight 1 are carried, so 95 pebbles fill the bag to 100. Putting on the mail
    // would free 1 and bring the plate's 2 back, 101 in all, so the change is refused and the
    // plate stays on.
    ASSERT_EQ(Bag().AddItem(pebble, 100 - Bag().load), 0);  // full
    trace_.clear();
    Bag().listCursor = 0;
    Schedule(Pick("Both", 3) + Pick("Mail", 0) + Dismiss() + Pick("Both", 0, true));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_TRUE(HasLine(Pushed("Mail\\nCapが不足しています。")));
    EXPECT_EQ(Worn(hero_)[4], "Plate");

    // A success takes the piece out; in mode 0 the list shows again.
    ASSERT_EQ(Bag().TakeItem(pebble, 1), 0);
    trace_.clear();
    // The list kept the row last decided, the mail's, although it was cancelled afterwards. It is
    // set back to 0 because the next schedule counts its three steps from the top.
    EXPECT_EQ(Bag().listCursor, 3);
    Bag().listCursor = 0;
    Schedule(Pick("Both", 3) + Pick("Mail", 0) + Pick("Both", 0, true));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_EQ(Worn(hero_)[4], "Mail");
    EXPECT_EQ(Bag().CountItem(mail), 0);
    EXPECT_EQ(Bag().CountItem(heavyMail), 1);
    // Once before the equip and once after it. The second showing is what tells mode 0 from mode
    // 1.
    EXPECT_EQ(CountPrefix("window select \"Both\""), 2);
}

TEST_F(ItemMenus, ModeOneShowsEquipmentAndEndsAfterAnEquip) {
    CWeaponData* sword = Weapon("Sword", {right_});
    CItemData* gem = Plain("Gem");
    ASSERT_EQ(Bag().AddItem(sword, 2), 0);
    ASSERT_EQ(Bag().AddItem(gem, 1), 0);
    hero_->chosenSlot = Slot(hero_, 0);
    // No key is scheduled for a second list: in mode 1 the menu has to return by itself after the
    // equip.
    Schedule(Pick("Sword×2", 0) + Pick("Sword", 0));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 1, nullptr, hero_, kItemRowsEquipment), 0);
    EXPECT_EQ(Worn(hero_)[0], "Sword");
    // Two swords were held; the menu took one piece from the stack for the slot.
    EXPECT_EQ(Bag().CountItem(sword), 1);
    EXPECT_EQ(CountPrefix("window select \"Sword×2\" 2"), 1);  // the sword and cancel: no gem
}

// What the stacks of a container weigh, counted here.
int64_t Weighed(const CItemContainer& c) {
    // Adds up in 64 bits from the stacks themselves and does not look at the container's load, so
    // it can serve as an independent check of that running figure.
    int64_t sum = 0;
    for (const CItemStack* s = c.stacks; s != nullptr; s = s->Next())
        sum += int64_t{s->Item()->size.value} * s->count;
    return sum;
}

TEST_F(ItemMenus, EveryEquipThroughEveryMenuLeavesTheLoadTheStacksWeigh) {
    // Three ways to the same equip: the item window, the slot menu opened directly, and the
    // exchange window of a box, where the pieces come from the box and what is taken off goes back
    // into it.
    enum class Route { kItemWindow, kSlotMenu, kBoxExchange };
    // A piece without places is made as a plain item; any other becomes an armor piece, whatever
    // its name says. With onePlace set, the places are alternatives and one of them is enough.
    struct Piece {
        const char* name;
        int32_t weight;
        std::vector<int> places;  // indices into the hero's slots
        bool onePlace = false;
    };
    // One row of expectations serves all the routes, so a route that keeps its own idea of the
    // load shows up as a difference. The weights of the worn pieces are not part of the
    // container's load until they come off.
    struct Case {
        const char* what;
        std::vector<Piece> worn;  // equipped in this order
        std::vector<Piece> held;  // one piece each, in the container
        int32_t pebbles;          // pieces of weight 1 beside them
        int32_t capacity;         // the box's; the bag's is the wearer's 100
        const char* chosen;       // the piece equipped; null: the chosen slot is emptied
        int slot;                 // the slot the slot menus work on
        Strings worn_after;
        Strings stacks_after;
        int32_t load_after;
        bool refused;
    };
    // The loads follow from what is left: the swap gives Apple 1 plus Sword 5, the two-handed
    // piece Buckler 4 plus Dagger 2, the ring RingB's 2. The refused mail would turn 100 into 100
    // - 1 + 8 = 107, so the load stays at 100. Taking off adds the sword's 5 to the apple's 1.
    const Case cases[] = {
        {"a swap",
         {{"Sword", 5, {0}}},
         {{"Apple", 1, {}}, {"Axe", 3, {0}}},
         0,
         100,
         "Axe",
         0,
         {"Axe", "-", "-", "-", "-"},
         {"Apple x1", "Sword x1"},
         6,
         false},
        {"a two-handed piece over two one-handed",
         {{"Dagger", 2, {0}}, {"Buckler", 4, {1}}},
         {{"Great", 7, {0, 1}}},
         0,
         100,
         "Great",
         0,
         {"Great", "+0", "-", "-", "-"},
         {"Buckler x1", "Dagger x1"},
         6,
         false},
        {"a ring over two rings",
         {{"RingA", 1, {2}}, {"RingB", 2, {3}}},
         {{"RingC", 4, {2, 3}, true}},
         0,
         100,
         "RingC",
         3,
         {"-", "-", "RingA", "RingC", "-"},
         {"RingB x1"},
         2,
         false},
        {"a piece refused for room",
         {{"Plate", 8, {4}}},
         {{"Mail", 1, {4}}},
         99,
         100,
         "Mail",
         4,
         {"-", "-", "-", "-", "Plate"},
         {"Mail x1", "Pebble x99"},
         100,
         true},
        {"taking off",
         {{"Sword", 5, {0}}},
         {{"Apple", 1, {}}},
         0,
         100,
         nullptr,
         0,
         {"-", "-", "-", "-", "-"},
         {"Apple x1", "Sword x1"},
         6,
         false},
    };
    // In the order of the hero's slots, so an index in Piece::places is also the slot number used
    // by Case::slot and by the linked "+0" entry.
    CEquipPlaceData* const places[] = {right_, left_, leftFinger_, rightFinger_, body_};
    // Makes new records at each call, so no route works with an item that an earlier one has
    // already equipped or moved.
    const auto make = [&](const Piece& p) -> CItemData* {
        if (p.places.empty()) return Plain(p.name, p.weight);
        CArmorData* item = Armor(p.name, {}, p.onePlace, p.weight);
        std::vector<CEquipPlaceData*> list;
        for (int i : p.places) list.push_back(places[i]);
        // The item's list starts with one entry type and goes on with another, so it is built link
        // by link through their common base. The first entry hangs on the item, each later one on
        // the entry before it.
        CRecord* last = nullptr;
        for (CEquipPlaceData* place : list) {
            CRecordRef* entry =
                last == nullptr ? static_cast<CRecordRef*>(RefEntry<CItemEquipPlaceList>(place))
                                : static_cast<CRecordRef*>(RefEntry<CCharaEquipPlaceList>(place));
            if (last == nullptr)
                item->places = static_cast<CItemEquipPlaceList*>(entry);
            else
                last->next = entry;
            last = entry;
        }
        return item;
    };
    for (const Case& c : cases) {
        for (Route route : {Route::kItemWindow, Route::kSlotMenu, Route::kBoxExchange}) {
            // The item window can put a piece on but has no row to take one off, so the last case
            // runs through the two slot menu routes.
            if (c.chosen == nullptr && route == Route::kItemWindow) continue;  // no taking off
            SCOPED_TRACE(testing::Message() << c.what << ", route " << int(route));
            // A new wearer and a new box for each round, so slots, loads and chosen slots start
            // clean. The global current character has to follow the new wearer.
            CChara* wearer = LooseChara();
            wearer->SetName("wearer", nullptr);
            g_currentChara = wearer;
            CItemContainer box("Box", c.capacity, true);
            const bool inBox = route == Route::kBoxExchange;
            // From here on the code does not care which route it prepares: the worn, the held and
            // the checks go through this one reference.
            CItemContainer& container = inBox ? box : *wearer->inventory;
            for (const Piece& p : c.worn) {
                // A slot left chosen would force the next piece into it, and the second ring or
                // the buckler could be refused. With none chosen, each piece finds its own place.
                wearer->chosenSlot = nullptr;
                ASSERT_EQ(wearer->Equip(make(p), &container), 0) << p.name;
            }
            CItemData* chosen = nullptr;
            for (const Piece& p : c.held) {
                CItemData* item = make(p);
                ASSERT_EQ(container.AddItem(item, 1), 0) << p.name;
                if (c.chosen != nullptr && std::string(p.name) == c.chosen) chosen = item;
            }
            if (c.pebbles > 0) {
                ASSERT_EQ(container.AddItem(Plain("Pebble"), c.pebbles), 0);
            }
            // The chosen piece's row among all rows and among the equipment's.
            int rowAll = 0, rowEquip = 0;
            // When nothing is to be equipped, chosen is null and the loop simply runs to the end;
            // the counts are then not used. In the swap, Apple stands before Axe, so the axe is
            // row 1 among all rows but row 0 among the equipment.
            for (const CItemStack* s = container.stacks; s != nullptr && s->Item() != chosen;
                 s = s->Next()) {
                ++rowAll;
                rowEquip += s->Item()->IsEquipment() ? 1 : 0;
            }
            // A std::string cannot be built from a null pointer, and the taking-off case has one
            // here.
            const std::string name = c.chosen != nullptr ? c.chosen : "";
            // From the slot menu on: set or change (or take off), the list, the action window.
            const std::string slotMenu =
                c.chosen == nullptr
                    ? Pick("", 1)
                    : Pick("", 0) + Pick("", rowEquip) + Pick(name, 0) +
                          (c.refused ? Dismiss() + Pick("", 0, true) + Pick("", 0, true) : "");
            trace_.clear();
            // The cursors survive from one round to the next, in globals, in the container and in
            // the wearer. The row numbers worked out above are right only from 0.
            container.listCursor = 0;
            g_itemActionCursor = 0;
            g_itemListCursor = 0;
            g_slotMenuCursor = 0;
            wearer->equipCursor = 0;
            wearer->chosenSlot = nullptr;
            switch (route) {
                case Route::kItemWindow:
                    // This route runs in mode 0, so the list shows again after a success as well
                    // as after a refusal and needs a cancel in both cases.
                    Schedule(Pick("", rowAll) + Pick(name, 0) + (c.refused ? Dismiss() : "") +
                             Pick("", 0, true));
                    ItemActionMenu(&container, 0, 0, nullptr, wearer, 0);
                    break;
                case Route::kSlotMenu:
                    Schedule(slotMenu);
                    // Opening a slot's menu directly skips the equipment window that would have
                    // chosen the slot, so the test does it first.
                    wearer->chosenSlot = Slot(wearer, c.slot);
                    Slot(wearer, c.slot)->SlotMenu(0, 0, wearer, &container);
                    break;
                case Route::kBoxExchange:
                    // Row 4 of the box's window is the equipment. No slot is linked yet, so the
                    // rows there match the slot numbers. The two cancels at the end close the
                    // equipment window and then the exchange window.
                    Schedule(Pick("", 4) + Pick("", c.slot) + slotMenu + Pick("", 0, true) +
                             Pick("", 0, true));
                    box.ItemListMenu(0, 0, wearer);
                    break;
            }
            EXPECT_EQ(Worn(wearer), c.worn_after);
            EXPECT_EQ(Stacks(container), c.stacks_after);
            EXPECT_EQ(container.load, c.load_after);
            // The line before compares with a number worked out by hand, this one with the stacks.
            // Together they catch a wrong load as well as a wrong set of stacks.
            EXPECT_EQ(container.load, Weighed(container));
            // The load the save keeps reads back the same.
            const std::vector<uint8_t> bytes =
                Saved([&](CDataFile& f) { return container.Save(f); });
            // Starts without a name, room or stacks, so whatever it holds after the load came from
            // the saved bytes.
            CItemContainer read("", 0, false);
            CDataFile in;
            in.OpenMemory(bytes);
            ASSERT_TRUE(read.Load(in));
            EXPECT_EQ(read.load, c.load_after);
            EXPECT_EQ(Stacks(read), c.stacks_after);
        }
    }
}

TEST_F(ItemMenus, AmmunitionIsLoadedOrRefusedAndStaysInTheBag) {
    CAmmoData* arrow = Ammo("Arrow", arrowClass_);
    ASSERT_EQ(Bag().AddItem(arrow, 10), 0);
    // Loading is the first action of ammunition, where other items have the use or the equip. The
    // same keys serve for all four attempts.
    const std::string pick = Pick("Arrow×10", 0) + Pick("Arrow", 0);
    // No weapon, then a melee weapon.
    Schedule(pick + Dismiss() + Pick("Arrow×10", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Option("Load")));
    EXPECT_TRUE(HasLine(Pushed("Arrow\\nWeaponをEquipしていません。")));
    CWeaponData* club = Weapon("Club", {right_});
    ASSERT_EQ(hero_->Equip(club, &Bag()), 0);
    trace_.clear();
    Schedule(pick + Dismiss() + Pick("Arrow×10", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Pushed("Arrow\\n現在のWeaponにはLoadできません。")));
    // A bow of the arrow's class: loaded, the arrows stay; mode 2 ends there.
    CWeaponData* bow = Weapon("Bow", {right_});
    bow->ranged.value = 1;
    bow->ammoClass.value = arrowClass_->id;
    bow->ammoClass.record = arrowClass_;
    // The club comes off into the bag, which now holds two stacks. Arrow sorts before Club, so the
    // list keeps the title the keys wait for.
    ASSERT_EQ(hero_->Equip(bow, &Bag()), 0);
    trace_.clear();
    Schedule(pick);
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 1, nullptr, hero_, kItemRowsAmmunition), 0);
    CEquipSlot* slot = nullptr;
    ASSERT_EQ(hero_->EquippedWeapon(&slot), bow);
    EXPECT_EQ(slot->ammunition, arrow);
    // Loading notes the kind of ammunition in the slot and takes no piece from the stack.
    EXPECT_EQ(Bag().CountItem(arrow), 10);
    // Below the required level the load is refused before it is tried.
    arrow->requiredLevel.value = 3;
    // Emptied first, so that the check at the end shows the refused load did not write to the
    // slot.
    slot->ammunition = nullptr;
    trace_.clear();
    Schedule(pick + Dismiss() + Pick("Arrow×10", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Pushed("Arrow\\n必要Lvに達していません。")));
    EXPECT_EQ(slot->ammunition, nullptr);
}

TEST_F(ItemMenus, AUseEndsTheMenusOnItsFirstBitAndTakesAPieceOnItsSecond) {
    // A plain item: the use took place (1), nothing consumed; the menus end with 1.
    CItemData* gem = Plain("Gem");
    ASSERT_EQ(Bag().AddItem(gem, 2), 0);
    // No cancel follows: the use's result of 1 closes both windows and is handed back to the
    // caller.
    Schedule(Pick("Gem×2", 0) + Pick("Gem", 0));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 1);
    EXPECT_EQ(Bag().CountItem(gem), 2);

    // A book consumed on learning (2): one piece goes, the last one; the list shows again.
    CMagicData spell("Spark");
    const CItemData base;
    auto* book = Add(new CMagicBookData(base), "Book", 1);
    book->magic.record = &spell;
    book->consumed.value = 1;
    ASSERT_EQ(Bag().AddItem(book, 1), 0);
    trace_.clear();
    // Using up the last book removes its stack, so the list that comes back is titled by the next
    // one, Gem×2. The result is 0 here, as consuming a piece does not by itself end the menus.
    Schedule(Pick("Book", 0) + Pick("Book", 0) + Dismiss() + Pick("Gem×2", 0, true));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_EQ(Bag().CountItem(book), 0);
    EXPECT_EQ(Stacks(Bag()), Strings{"Gem x2"});
    EXPECT_TRUE(HasLine("window select \"Gem×2\" 2"));

    // A requirement not met: said, nothing used.
    gem->requiredLevel.value = 4;
    trace_.clear();
    Schedule(Pick("Gem×2", 0) + Pick("Gem", 0) + Dismiss() + Pick("Gem×2", 0, true));
    EXPECT_EQ(ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0), 0);
    EXPECT_TRUE(HasLine(Pushed("Gem\\n必要Lvに達していません。")));
    EXPECT_EQ(Bag().CountItem(gem), 2);
}

// ---- Detail and register ---------------------------------------------------------------------

TEST_F(ItemMenus, TheDetailAndTheRegistration) {
    CItemData* gem = Plain("Gem", 3);
    ASSERT_EQ(Bag().AddItem(gem, 1), 0);
    Schedule(Pick("Gem", 0) + Pick("Gem", 1) + Dismiss() + Pick("Gem", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Pushed("Gem\\n")));
    EXPECT_TRUE(HasLine(Pushed("Cap: 3")));
    EXPECT_TRUE(HasLine("window message \"Gem\" 0"));
    // Unlike a cancel, a decided action is remembered. The next schedule relies on it.
    EXPECT_EQ(g_itemActionCursor, 1);

    trace_.clear();
    // The action cursor already stands on row 1, so one step down reaches row 2, the registration.
    // Next come the kind of hotkey, row 0, and the third place in the common list.
    Schedule(Pick("Gem", 0) + Pick("Gem", 1) + Pick("Hotkey", 0) + Pick("共通Hotkey", 2) +
             Dismiss() + Pick("Gem", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_EQ(g_commonHotkeys[2].kind, CHotkeySlot::kItem);
    EXPECT_EQ(g_commonHotkeys[2].record, gem);
    EXPECT_TRUE(HasLine(Pushed("Gem\\nHotkeyに登録しました。")));
    // The hotkey points at the item's record; the piece itself stays in the bag.
    EXPECT_EQ(Bag().CountItem(gem), 1);
}

// ---- Discard -------------------------------------------------------------------------------

TEST_F(ItemMenus, DiscardByNumberCutToTheCount) {
    CItemData* gem = Plain("Gem");
    struct Case {
        const char* typed;
        bool cancel;
        int32_t left;
    };
    // Five are held each time: typing 2 leaves 3, typing 9 is cut to 5 and leaves none, and both a
    // 0 and a cancelled 3 leave all five without the closing message.
    for (const Case& c :
         {Case{"2", false, 3}, Case{"9", false, 0}, Case{"0", false, 5}, Case{"3", true, 5}}) {
        SCOPED_TRACE(c.typed);
        // INT_MAX empties whatever the last round left. The result is not checked because on the
        // first round there is nothing to take.
        Bag().TakeItem(gem, INT_MAX);
        ASSERT_EQ(Bag().AddItem(gem, 5), 0);
        trace_.clear();
        // Row 3 is the discard, behind the use, the detail and the registration.
        g_itemActionCursor = 3;
        const bool discarded = c.left != 5;
        // What is shown last depends on what is left: a list that begins with Gem, or after the
        // last piece one that holds nothing but the cancel row.
        Schedule(Pick("Gem×5", 0) + Pick("Gem", 0) + Number(c.typed, c.cancel) +
                 (discarded ? Dismiss() : "") + Pick(c.left > 0 ? "Gem" : "Cancel", 0, true));
        ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
        EXPECT_EQ(Bag().CountItem(gem), c.left);
        EXPECT_TRUE(HasLine(Pushed("Gem\\nQty: 5\\n捨てるQtyを入力してください。\\n")));
        EXPECT_EQ(HasLine(Pushed("『Gem』を捨てました。")), discarded);
    }
}

TEST_F(ItemMenus, ASinglePieceAsksYesOrNoWithNoPreselected) {
    CItemData* gem = Plain("Gem");
    struct Case {
        const char* what;
        int ups;
        bool cancel;
        bool gone;
    };
    for (const Case& c : {Case{"no preselected", 0, false, false},
                          Case{"cancel is no", 0, true, false}, Case{"yes", 1, false, true}}) {
        SCOPED_TRACE(c.what);
        // Only the "yes" case uses the gem up, so the rounds before it find the same piece still
        // there.
        if (Bag().CountItem(gem) == 0) {
            ASSERT_EQ(Bag().AddItem(gem, 1), 0);
        }
        trace_.clear();
        g_itemActionCursor = 3;
        // The question preselects its second row, so "yes" lies one step up, and the negative
        // count turns into an UP tap. A refusal brings back the list with the gem, a discard the
        // one without it.
        Schedule(Pick("Gem", 0) + Pick("Gem", 0) + Pick("Gem", -c.ups, c.cancel) +
                 (c.gone ? Dismiss() + Pick("Cancel", 0) : Pick("Gem", 0, true)));
        ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
        EXPECT_EQ(Bag().CountItem(gem), c.gone ? 0 : 1);
        // The item list, Gem and the cancel, has the same title and row count as the question. The
        // last showing may be that list, so any matching showing is accepted.
        EXPECT_TRUE(Showed("Gem\" 2", {Option("はい"), Option("いいえ")}));
    }
    // An item that cannot be discarded says so.
    gem->noDiscard = 1;
    ASSERT_EQ(Bag().AddItem(gem, 1), 0);
    trace_.clear();
    // The refusal comes straight after the action, without the yes or no question in between.
    Schedule(Pick("Gem", 0) + Pick("Gem", 0) + Dismiss() + Pick("Gem", 0, true));
    ItemActionMenu(&Bag(), 0, 0, nullptr, hero_, 0);
    EXPECT_TRUE(HasLine(Pushed("Gem\\nこのItemは捨てられません。")));
    EXPECT_EQ(Bag().CountItem(gem), 1);
}

// ---- Move ----------------------------------------------------------------------------------

TEST_F(ItemMenus, MovesBetweenTheBagAndABox) {
    CItemContainer box("Box", 9, true);
    CItemData* gem = Plain("Gem", 2);
    ASSERT_EQ(Bag().AddItem(gem, 5), 0);
    CItemData* stone = Plain("Stone", 1);
    ASSERT_EQ(box.AddItem(stone, 1), 0);  // 8 free
    // 5 pieces of weight 2 into 8 free: refused, nothing moves.
    g_itemActionCursor = 4;
    Schedule(Pick("Gem×5", 0) + Pick("Gem", 0) + Number("5") + Dismiss() + Pick("Gem", 0, true));
    ItemActionMenu(&Bag(), 0, 0, &box, hero_, 0);
    EXPECT_TRUE(HasLine(Option("Boxに入れる")));
    EXPECT_TRUE(HasLine(Pushed("Gem\\nQty: 5\\n移動するQtyを入力してください。\\n")));
    EXPECT_TRUE(HasLine(Pushed("移動先のCapが不足しています。")));
    // Five pieces weigh 10 and 8 is free. The move is refused as a whole; the four that would fit
    // do not go over either.
    EXPECT_EQ(Bag().CountItem(gem), 5);
    EXPECT_EQ(box.CountItem(gem), 0);
    EXPECT_EQ(box.load, 1);
    // 4 fit.
    trace_.clear();
    Schedule(Pick("Gem×5", 0) + Pick("Gem", 0) + Number("4") + Pick("Gem", 0, true));
    ItemActionMenu(&Bag(), 0, 0, &box, hero_, 0);
    EXPECT_EQ(Bag().CountItem(gem), 1);
    EXPECT_EQ(box.CountItem(gem), 4);
    // Four pieces of weight 2 on top of the stone's 1 fill the box to its last unit.
    EXPECT_EQ(box.load, 9);
    // Out of the box: "取り出す"; a single piece moves without a question.
    trace_.clear();
    // The containers change roles, and the list is the box's: Gem×4 first, the stone on row 1.
    Schedule(Pick("Gem×4", 1) + Pick("Stone", 0) + Pick("Gem×4", 0, true));
    ItemActionMenu(&box, 0, 0, &Bag(), hero_, 0);
    EXPECT_TRUE(HasLine(Option("取り出す")));
    EXPECT_EQ(box.CountItem(stone), 0);
    EXPECT_EQ(Bag().CountItem(stone), 1);
    EXPECT_EQ(CountPrefix("window number"), 0);
}

TEST_F(ItemMenus, ItemsThatCannotBeHandedOver) {
    CItemContainer box("Box", 10, true);
    CItemData* seal = Plain("Seal");
    // One flag bars both directions. The text depends on which side the item lies: it cannot be
    // given away from the bag, nor taken out of the box.
    seal->noTransfer = 1;
    ASSERT_EQ(Bag().AddItem(seal, 1), 0);
    ASSERT_EQ(box.AddItem(seal, 1), 0);
    g_itemActionCursor = 4;
    for (auto [from, to, text] : {std::tuple{&Bag(), &box, "『Seal』は手放せません。"},
                                  std::tuple{&box, &Bag(), "『Seal』は取り出せません。"}}) {
        trace_.clear();
        Schedule(Pick("Seal", 0) + Pick("Seal", 0) + Dismiss() + Pick("Seal", 0, true));
        ItemActionMenu(from, 0, 0, to, hero_, 0);
        EXPECT_TRUE(HasLine(Pushed(text))) << text;
        EXPECT_EQ(from->CountItem(seal), 1);
        EXPECT_EQ(to->CountItem(seal), 1);
    }
}

// ---- The exchange window and the money ---------------------------------------------------------

TEST_F(ItemMenus, TheExchangeWindowWithABox) {
    CItemContainer box("Box", 10, true);
    box.money = 40;
    Bag().money = 7;
    CItemData* gem = Plain("Gem");
    ASSERT_EQ(box.AddItem(gem, 2), 0);
    // Row 0 of the box's window opens its items, and row 4 of the action window is the move out.
    // With two gems the number is asked first; the two cancels close the list and then the window.
    Schedule(Pick("Box", 0) + Pick("Gem×2", 0) + Pick("Gem", 4) + Number("1") +
             Pick("Gem", 0, true) + Pick("Box", 0, true));
    box.ItemListMenu(0, 0, hero_);
    EXPECT_EQ(WindowLines()[0], Pushed("Box"));
    // The last showing is read, so the figures are those after the move: one gem of weight 1 on
    // each side. The first two rows belong to the box, the next two to the hero.
    EXPECT_EQ(
        OptionsBefore("Box"),
        (Strings{Option("Stock: 1/10\\n"), Option("Depot: 40G\\n\\n"), Option("Bag: 1/100\\n"),
                 Option("Money: 7G"), Option("Equip"), Option("Status\\n"), Option("Cancel")}));
    EXPECT_TRUE(HasLine(Pushed("hero")));
    EXPECT_TRUE(HasLine("window select \"Box\" 7"));
    // The box's items with the hero using them: the use first, the move "取り出す".
    EXPECT_EQ(OptionsBefore("Gem\" 6"),
              (Strings{Option("Use"), Option("Detail"), Option("Hotkeyに登録"), Option("捨てる"),
                       Option("取り出す"), Option("Cancel")}));
    EXPECT_EQ(box.CountItem(gem), 1);
    EXPECT_EQ(Bag().CountItem(gem), 1);

    // The equipment window of the hero over the box.
    trace_.clear();
    g_itemListCursor = 0;
    Schedule(Pick("Box", 4) + Pick("Equip", 0, true) + Pick("Box", 0, true));
    box.ItemListMenu(0, 0, hero_);
    EXPECT_EQ(CountPrefix("window select \"Equip\""), 1);

    // Under the no-items disorder the items and the equipment stay shut.
    hero_->noItems = 1;
    g_itemListCursor = 0;
    trace_.clear();
    // Each refused row brings the window back with the cursor where it was, so the steps add up:
    // row 0, then row 2, then row 4. That makes four showings with the final cancel, and 4 as the
    // remembered row.
    Schedule(Pick("Box", 0) + Pick("Box", 2) + Pick("Box", 2) + Pick("Box", 0, true));
    box.ItemListMenu(0, 0, hero_);
    EXPECT_EQ(CountPrefix("window select \"Box\""), 4);
    EXPECT_EQ(CountPrefix("window select \"Gem"), 0);
    EXPECT_EQ(CountPrefix("window select \"Equip\""), 0);
    EXPECT_EQ(g_itemListCursor, 4);
}

TEST_F(ItemMenus, TheExchangeWindowWithAMember) {
    CChara* member = LooseChara();
    member->SetName("Ann", nullptr);
    CItemData* gem = Plain("Gem");
    ASSERT_EQ(member->inventory->AddItem(gem, 1), 0);
    g_itemListCursor = 0;
    // The member's items: no use for the hero's hand, "heroに渡す".
    Schedule(Pick("Ann", 0) + Pick("Gem", 0) + Pick("Gem", 3) + Pick("Cancel", 0) +
             Pick("Ann", 0, true));
    member->inventory->ItemListMenu(0, 0, hero_);
    // A member's window has five rows, without the equipment and the status that a box's window
    // offers. The first pair is the member's, already empty after the handover; the second is the
    // hero's, with the gem.
    EXPECT_EQ(OptionsBefore("Ann"),
              (Strings{Option("Bag: 0/100\\n"), Option("Money: 0G\\n\\n"), Option("Bag: 1/100\\n"),
                       Option("Money: 0G"), Option("Cancel")}));
    EXPECT_EQ(OptionsBefore("Gem\" 5"),
              (Strings{Option("Detail"), Option("Hotkeyに登録"), Option("捨てる"),
                       Option("heroに渡す"), Option("Cancel")}));
    EXPECT_EQ(member->inventory->CountItem(gem), 0);
    EXPECT_EQ(Bag().CountItem(gem), 1);
    EXPECT_TRUE(HasLine("window select \"Ann\" 5"));
}

TEST_F(ItemMenus, MoneyMovesAllAtMostAndNothingOnZeroOrCancel) {
    CItemContainer box("Box", 10, true);
    struct Case {
        const char* what;
        std::string keys;
        int32_t boxMoney;
        int32_t bagMoney;
    };
    // The box starts each case with 100 and the bag with 0, so the two results add up to 100. The
    // last case decides the entry untouched and shows that it begins with all the money held.
    const Case cases[] = {
        {"part", Number("30"), 70, 30},
        {"more than held", Number("500"), 0, 100},
        {"zero", Number("0"), 100, 0},
        {"cancel", Number("5", true), 100, 0},
        {"the initial, all", "on \"window number\" tap 0xFF\n+2 tap Z\n", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.money = 100;
        Bag().money = 0;
        trace_.clear();
        Schedule(c.keys);
        box.MoveMoney(1, 1, &Bag());
        EXPECT_EQ(box.money, c.boxMoney);
        EXPECT_EQ(Bag().money, c.bagMoney);
    }
    EXPECT_TRUE(HasLine(Pushed("Box: 100G\\n→hero: 0G\\n移動する金額を入力してください。\\n")));
    // Nothing held: said for a box as its deposit, for an inventory as money.
    box.money = 0;
    trace_.clear();
    // With nothing to move there is no number entry, just one message for each of the two calls.
    Schedule(Dismiss() + Dismiss());
    box.MoveMoney(1, 1, &Bag());
    Bag().money = 0;
    Bag().MoveMoney(1, 1, &box);
    EXPECT_TRUE(HasLine(Pushed("Depotは0Gです。")));
    EXPECT_TRUE(HasLine(Pushed("Moneyは0Gです。")));
    // The target near the limit takes what it can still hold; the rest stays.
    box.money = 100;
    // The bag has room for 10 more before the largest int32_t. Of the 100 entered, 10 go over and
    // 90 stay in the box, so no money is lost or wrapped round.
    Bag().money = INT_MAX - 10;
    Schedule("on \"window number\" tap 0xFF\n+2 tap Z\n");
    box.MoveMoney(1, 1, &Bag());
    EXPECT_EQ(Bag().money, INT_MAX);
    EXPECT_EQ(box.money, 90);
}

TEST_F(ItemMenus, TheExchangeWindowMovesMoneyBothWays) {
    CItemContainer box("Box", 10, true);
    box.money = 40;
    Bag().money = 7;
    Schedule(Pick("Box", 1) + Number("15") + Pick("Box", 2) + Number("5") + Pick("Box", 0, true));
    g_itemListCursor = 0;
    box.ItemListMenu(0, 0, hero_);
    // 15 out of the box makes 25 and 22, then 5 back from the bag makes 30 and 17.
    EXPECT_EQ(box.money, 30);
    EXPECT_EQ(Bag().money, 17);
    // The second step counted from the remembered row 1: two down reach row 3, the hero's money.
    EXPECT_EQ(g_itemListCursor, 3);
    EXPECT_TRUE(HasLine(Option("Depot: 25G\\n\\n")));
    EXPECT_TRUE(HasLine(Pushed("hero: 22G\\n→Box: 25G\\n移動する金額を入力してください。\\n")));
}

// ---- Selling -------------------------------------------------------------------------------

TEST_F(ItemMenus, SellRowsShowOnePiecesPrice) {
    CItemData* herb = Plain("Herb");
    herb->price.value = 15;
    CItemData* sword = Plain("Sword");
    sword->price.value = 200;
    CItemData* relic = Plain("Relic");
    relic->noSale = 1;
    ASSERT_EQ(Bag().AddItem(herb, 3), 0);
    ASSERT_EQ(Bag().AddItem(sword, 1), 0);
    ASSERT_EQ(Bag().AddItem(relic, 1), 0);
    struct Case {
        int32_t percent;
        Strings lines;
    };
    // The price is for one piece although three herbs are held: half of 15 is 7.5 and keeps its
    // decimal, half of 200 is a whole 100. At 0 % the rows still count as sellable and show 0.0G.
    const Case cases[] = {
        {50,
         {Option("Herb×3\\n"), Pushed("7.5G", kEnabled), Option("Relic\\n"),
          Pushed("売却不可", kDisabled), Option("Sword\\n"), Pushed("100G", kEnabled)}},
        {0,
         {Option("Herb×3\\n"), Pushed("0.0G", kEnabled), Option("Relic\\n"),
          Pushed("売却不可", kDisabled), Option("Sword\\n"), Pushed("0.0G", kEnabled)}},
    };
    for (const Case& c : cases) {
        CMessageWindow window;
        window.Init(0, 5, 15, 20, 3);
        trace_.clear();
        // Counts stacks, not lines: each of the three adds a name line and a price line.
        EXPECT_EQ(ListSellRows(Bag().stacks, &window, c.percent), 3);
        EXPECT_EQ(WindowLines(), c.lines) << c.percent;
        // The price stands right of the name.
        EXPECT_EQ(window.lines->align, 2);
        EXPECT_EQ(window.lines->Older()->align, 0);
    }
}

TEST_F(ItemMenus, SellingPaysThePriceCutTowardZero) {
    CItemData* herb = Plain("Herb");
    herb->price.value = 15;
    ASSERT_EQ(Bag().AddItem(herb, 5), 0);
    Bag().money = 10;
    // The list and the action window share the title Herb×5. After a part of the stack is sold the
    // action window comes back as Herb×2, so two cancels are needed, one for it and one for the
    // list.
    Schedule(Pick("Herb×5", 0) + Pick("Herb×5", 0) + Number("3") + Dismiss() +
             Pick("Herb×2", 0, true) + Pick("Herb×2", 0, true));
    EXPECT_EQ(ShopSellMenu(&Bag(), 1, 1, 50), 0);
    // The cut is made once on the whole sale. Cutting each piece's 7.5 to 7 first would pay 21.
    EXPECT_EQ(Bag().money, 32);  // 45 x 50 / 100 = 22.5, cut to 22
    EXPECT_EQ(Bag().CountItem(herb), 2);
    EXPECT_TRUE(HasLine(Pushed("Qty: 5\\n売却するQtyを入力してください。\\n")));
    EXPECT_TRUE(HasLine(Pushed("『Herb』を売却しました。\\n+22G")));
    EXPECT_EQ(OptionsBefore("Herb×5\" 3"),
              (Strings{Option("売却"), Option("Detail"), Option("Cancel")}));
    // The load window: the load line, and the money as it is after the sale.
    EXPECT_TRUE(HasLine(Pushed("\\nMoney: 32G")));

    // At 0 % nothing is paid.
    trace_.clear();
    // Selling the rest removes the stack, and with it the action window. The list is left with its
    // cancel row.
    Schedule(Pick("Herb×2", 0) + Pick("Herb×2", 0) + Number("2") + Dismiss() + Pick("Cancel", 0));
    ShopSellMenu(&Bag(), 1, 1, 0);
    EXPECT_EQ(Bag().money, 32);
    EXPECT_EQ(Bag().CountItem(herb), 0);
    EXPECT_TRUE(HasLine(Pushed("『Herb』を売却しました。\\n+0G")));
}

TEST_F(ItemMenus, SellingOnePieceAsksAndWhatCannotBeSoldIsRefused) {
    CItemData* herb = Plain("Herb");
    herb->price.value = 40;
    CItemData* relic = Plain("Relic");
    relic->price.value = 40;
    relic->noSale = 1;
    ASSERT_EQ(Bag().AddItem(herb, 1), 0);
    ASSERT_EQ(Bag().AddItem(relic, 1), 0);
    // The question with "いいえ" preselected: decided as it stands, nothing sold; then yes.
    Schedule(Pick("Herb", 0) + Pick("Herb", 0) + Pick("Herb", 0) + Pick("Herb", 0, true) +
             Pick("Herb", 0) + Pick("Herb", 0) + Pick("Herb", -1) + Dismiss() + Pick("Relic", 0) +
             Pick("Relic", 0) + Dismiss() + Pick("Relic", 0, true) + Pick("Relic", 0, true));
    ShopSellMenu(&Bag(), 1, 1, 100);
    EXPECT_TRUE(HasLine(Pushed("このItemを売却しますか？")));
    // Looked for among all showings, as the action window and the list are also titled Herb and
    // may come later.
    EXPECT_TRUE(Showed("Herb\" 2", {Option("はい"), Option("いいえ")}));
    EXPECT_EQ(Bag().CountItem(herb), 0);
    EXPECT_EQ(Bag().money, 40);
    EXPECT_TRUE(HasLine(Pushed("Relic\\nこのItemは売却できません。")));
    // The relic has a price of 40, like the herb; the flag alone keeps it in the bag.
    EXPECT_EQ(Bag().CountItem(relic), 1);
}

TEST_F(ItemMenus, ASaleAtTheMoneyLimitSaturates) {
    CItemData* crown = Plain("Crown");
    crown->price.value = INT_MAX;
    ASSERT_EQ(Bag().AddItem(crown, 3), 0);
    EXPECT_EQ(SellPrice(INT_MAX, 3, 100), int64_t{INT_MAX} * 3);
    // The product of two such numbers still fits into 64 bits, the third factor goes far beyond,
    // so the result stops at the largest value instead of wrapping.
    EXPECT_EQ(SellPrice(INT_MAX, INT_MAX, INT_MAX), INT64_MAX);
    EXPECT_EQ(SellPrice(15, 3, 50), 22);
    // -22.5 becomes -22, toward zero; rounding down would give -23.
    EXPECT_EQ(SellPrice(-15, 3, 50), -22);
    Bag().money = 5;
    Schedule(Pick("Crown×3", 0) + Pick("Crown×3", 0) + Number("3") + Dismiss() + Pick("Cancel", 0));
    ShopSellMenu(&Bag(), 1, 1, 100);
    // Three crowns are worth more than the purse can hold, so it stops at the limit. The message
    // below names the sale's price cut to the same limit, not the smaller amount the purse still
    // had room for.
    EXPECT_EQ(Bag().money, INT_MAX);
    EXPECT_EQ(Bag().CountItem(crown), 0);
    EXPECT_TRUE(HasLine(Pushed("『Crown』を売却しました。\\n+2147483647G")));
}

TEST_F(ItemMenus, TheSellMenuOverNoStacks) {
    Schedule(Pick("Cancel", 0));
    // An empty bag still opens the window, with the cancel as its one row, and the menu ends with
    // 0.
    EXPECT_EQ(ShopSellMenu(&Bag(), 1, 1, 50), 0);
    EXPECT_TRUE(HasLine("window select \"Cancel\" 1"));
    EXPECT_EQ(Bag().money, 0);
}

}  // namespace
}  // namespace worldtest
