// The status sheet line by line, the attribute names, and the item pictures.
#include <memory>

#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/GroupData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "tests/world/RewardsFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/window/SystemResources.h"

namespace worldtest {
namespace {

// The red channel of a screen pixel.
int RedAt(int x, int y) {
    return int(g_screen->pixels[size_t(y) * g_screen->width + x] >> 16 & 0xFF);
}

// Calls StatusSheet or the picture functions and reads back what they did: texts from the log
// lines that start with "push ", which hold colour and text, and pictures from pixels. The sheet
// has gone from the screen by the time StatusSheet returns, so the experience bar is sampled from
// the onWindow_ callback while the sheet is still up.
class StatusSheet : public RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        fire_.color = 0xFF4000;
        water_.color = 0x0040FF;
        poison_.color = 0x00AA00;
        // The exp bar's last pixel (line 3 of a sheet at cell (0, 0)) while the sheet waits.
        onWindow_ = [this] { expBarEnd_ = RedAt(16 + 319, 16 + 3 * 16 + 8); };
    }
    std::vector<std::string> Pushes() const { return Lines("push "); }

    CAttributeData fire_{"fire"};
    CAttributeData water_{"water"};
    CDisorderData poison_{"Poison"};
    // Stays -1 if the callback never runs, which matches neither expected end of the bar.
    int expBarEnd_ = -1;
};

// Filled bars end in skin column 47 (32 + 15), empty ones in 95.
constexpr int kFullEnd = 47;
constexpr int kEmptyEnd = 95;

// Sets up a hero with something to show on every line of the sheet, then compares all pushes in
// order. Extra, missing or reordered pushes all fail the comparison.
TEST_F(StatusSheet, AMiddleLevelWithBonusesAWeaponAndEveryList) {
    CEquipPlaceData hand("hand");
    auto* place = new CCharaEquipPlaceList;
    // The hero's place list and the sword's list refer to the same hand record, which lets Equip
    // find a place for the sword and return 0.
    place->ref.record = &hand;
    hero_->places = place;
    const CItemData base;
    CWeaponData sword(base);
    sword.name.Assign("sword");
    sword.hitRate.value = 80;
    sword.places = new CItemEquipPlaceList;
    sword.places->ref.record = &hand;
    // fire, an attribute no record has, water.
    auto* attributes = new CCharaAttributeList;
    attributes->ref.record = &fire_;
    // The middle node's reference stays unset. The sheet skips it together with its comma, so only
    // one ", " stands between fire and water.
    attributes->next = new CCharaAttributeList;
    attributes->next->next = new CCharaAttributeList;
    // The next pointer has a more general type than the list head, so the cast is needed to reach
    // ref.
    static_cast<CRecordRef*>(attributes->next->next)->ref.record = &water_;
    hero_->attributes = attributes;
    CGroupData groupRecord("A");
    CGroup group(&groupRecord);
    CParty party("P");

    CChara* hero = Hero(3);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->Equip(&sword, hero->inventory), 0);
    hero->exp = 250;
    hero->lifeBonus = 5;
    hero->magicGaugeBonus = -4;
    hero->attackBonus = 3;
    // The bonuses are set before this call so that the recalculated figures include them: HP 120 +
    // 5 = 125, MP 20 - 4 = 16, attack 10 + 3 = 13.
    hero->RecalcStatus();
    hero->life = 60;
    hero->inventory->money = 42;
    hero->disorders = new CDisorderNode(&poison_);
    hero->group = &group;
    hero->SetParty(&party, true);
    hero->kills = 2;
    hero->deaths = 1;
    const std::vector<uint32_t> before(g_screen->pixels, g_screen->pixels + 640 * 480);

    hero->StatusSheet(0, 0);

    // A figure with a bonus is followed by its parts in brackets, the sign taken from the bonus;
    // one without, such as Def, stands alone. The hit rate multiplies the hero's 90% by the
    // sword's 80%: 0.9 x 0.8 = 72%. Attribute and disorder names take their record's colour,
    // everything else is white.
    const std::vector<std::string> want = {
        "push #FFFFFF \"Hero\\n\"",
        "push #FFFFFF \"Lv: 3\"",
        "push #FFFFFF \"\\nExp: 250.0/300.0\\n\"",
        "push #FFFFFF \"\\nAP: 10.0/10.0\\n\"",
        "push #FFFFFF \"\\nHP: 60.0/125.0 (120.0+5.0)\\n\"",
        "push #FFFFFF \"\\nMP: 16.0/16.0 (20.0-4.0)\\n\"",
        "push #FFFFFF \"\\nMoney: 42G\"",
        "push #FFFFFF \"\\nAtk: 13.0 (10.0+3.0)\"",
        "push #FFFFFF \"\\nDef: 5.0\"",
        "push #FFFFFF \"\\nMAtk: 8.0\"",
        "push #FFFFFF \"\\nMDef: 6.0\"",
        "push #FFFFFF \"\\nAttr: \"",
        "push #FF4000 \"fire\"",
        "push #FFFFFF \", \"",
        "push #0040FF \"water\"",
        "push #FFFFFF \"\\nState: \"",
        "push #00AA00 \"Poison\"",
        "push #FFFFFF \"\\nGroup: A\"",
        "push #FFFFFF \"\\nParty: P\"",
        "push #FFFFFF \"\\nSpeed: 7.0/秒\"",
        "push #FFFFFF \"\\nHit: 72.0% (90.0%*80.0%)\"",
        "push #FFFFFF \"\\nMHit: 80.0%\"",
        "push #FFFFFF \"\\nKills: 2\"",
        "push #FFFFFF \"\\nDeaths: 1\"",
    };
    EXPECT_EQ(Pushes(), want);
    EXPECT_EQ(Lines("window "), std::vector<std::string>{"window message \"Hero\" 0"});
    EXPECT_EQ(expBarEnd_, kEmptyEnd);  // half way from 200 to 300
    // The sheet went away and left the screen as it was.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_screen->pixels));

    delete hero;  // before its party, group and sword
}

TEST_F(StatusSheet, TheMaxLevelShowsAFullBarAndTheBareLines) {
    CChara* hero = Hero(kHeroLevels);
    ASSERT_NE(hero, nullptr);
    hero->face = 1;  // the face window stands beside the sheet
    const std::vector<uint32_t> before(g_screen->pixels, g_screen->pixels + 640 * 480);

    hero->StatusSheet(0, 0);

    // With no further level to reach, both experience figures are 400 and the bar is full. Empty
    // attribute and state lists show "-", while a missing group or party leaves nothing after its
    // label. Without a weapon the hit rate has no brackets.
    const std::vector<std::string> want = {
        "push #FFFFFF \"Hero\\n\"",
        "push #FFFFFF \"Lv: 5\"",
        "push #FFFFFF \"\\nExp: 400.0/400.0\\n\"",
        "push #FFFFFF \"\\nAP: 10.0/10.0\\n\"",
        "push #FFFFFF \"\\nHP: 140.0/140.0\\n\"",
        "push #FFFFFF \"\\nMP: 20.0/20.0\\n\"",
        "push #FFFFFF \"\\nMoney: 0G\"",
        "push #FFFFFF \"\\nAtk: 10.0\"",
        "push #FFFFFF \"\\nDef: 5.0\"",
        "push #FFFFFF \"\\nMAtk: 8.0\"",
        "push #FFFFFF \"\\nMDef: 6.0\"",
        "push #FFFFFF \"\\nAttr: \"",
        "push #FFFFFF \"-\"",
        "push #FFFFFF \"\\nState: \"",
        "push #FFFFFF \"-\"",
        "push #FFFFFF \"\\nGroup: \"",
        "push #FFFFFF \"\\nParty: \"",
        "push #FFFFFF \"\\nSpeed: 7.0/秒\"",
        "push #FFFFFF \"\\nHit: 90.0%\"",
        "push #FFFFFF \"\\nMHit: 80.0%\"",
        "push #FFFFFF \"\\nKills: 0\"",
        "push #FFFFFF \"\\nDeaths: 0\"",
    };
    EXPECT_EQ(Pushes(), want);
    EXPECT_EQ(expBarEnd_, kFullEnd);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_screen->pixels));
}

TEST_F(StatusSheet, TheDisorderLineOfTheDead) {
    // Dead and off the cells: incapacitated, whatever disorders are left; dead but still on a
    // cell (fading out): the disorders.
    auto loose = std::make_unique<CChara>(hero_, 1);
    loose->life = 0;
    loose->disorders = new CDisorderNode(&poison_);
    CChara* fading = Hero(1);
    ASSERT_NE(fading, nullptr);
    fading->life = 0;

    loose->StatusSheet(0, 0);
    fading->StatusSheet(0, 0);

    const std::vector<std::string> pushes = Pushes();
    std::vector<std::string> states;
    // The state is pushed separately, right after its label. Testing i + 1 against the size keeps
    // the look ahead in range, also when there are no pushes.
    for (size_t i = 0; i + 1 < pushes.size(); ++i)
        if (pushes[i] == "push #FFFFFF \"\\nState: \"") states.push_back(pushes[i + 1]);
    EXPECT_EQ(states, (std::vector<std::string>{"push #FFFFFF \"Down\"", "push #FFFFFF \"-\""}));
}

// A list in which no node has a record gives "-", just as a null list does. Once a second node has
// one, only its name appears and the unresolved node before it leaves no trace.
TEST_F(StatusSheet, AttributeNames) {
    CMessageWindow window;
    window.Init(0, 0, 20, 4, 0);
    auto* unresolved = new CCharaAttributeList;
    ListAttributeNames(unresolved, &window);
    ListAttributeNames(nullptr, &window);
    unresolved->next = new CCharaAttributeList;
    static_cast<CRecordRef*>(unresolved->next)->ref.record = &water_;
    ListAttributeNames(unresolved, &window);
    delete unresolved;
    EXPECT_EQ(Pushes(), (std::vector<std::string>{"push #FFFFFF \"-\"", "push #FFFFFF \"-\"",
                                                  "push #0040FF \"water\""}));
}

// ---- Item pictures ------------------------------------------------------------------------------

uint32_t SheetPixel(int x, int y) {
    // Packs the position into the colour, so a pixel found elsewhere tells which sheet pixel it
    // came from: (64, 127) becomes 0x4007F. Coordinates below 256 stay distinct and fit in 24
    // bits.
    return uint32_t(x) << 12 | uint32_t(y);
}

TEST_F(StatusSheet, ItemPictures) {
    g_itemBitmap.Create(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) g_itemBitmap.pixels[y * 256 + x] = SheetPixel(x, y);
    struct Case {
        const char* what;
        uint32_t size, x, y;
        int offset, side;  // where the picture lies in the window's frame, its side
    };
    // Both sizes are centred on the same point of the frame. The large picture covers 16 to 143;
    // the small one starts at 16 + (128 - 64) / 2 = 48 and ends at 111.
    const Case cases[] = {
        {"large", 2, 64, 0, 16, 128},
        {"small", 1, 128, 128, 48, 64},
        {"any other size is small", 7, 0, 192, 48, 64},
    };
    for (const Case& c : cases) {
        CItemData item("gem");
        item.pictureSize = c.size;
        item.pictureX = c.x;
        item.pictureY = c.y;
        CMessageWindow window;
        ASSERT_TRUE(item.DrawPicture(window, 2, 3)) << c.what;
        EXPECT_EQ(window.x, 2);
        EXPECT_EQ(window.w, 8);
        EXPECT_EQ(window.h, 8);
        EXPECT_EQ(window.translucent, 1);
        // Its corners in the frame image and on the screen (the frame starts at pixel (32, 48)).
        for (int d : {0, c.side - 1}) {
            const uint32_t want = SheetPixel(int(c.x) + d, int(c.y) + d);
            EXPECT_EQ(window.frameImage
                          .pixels[size_t(c.offset + d) * window.frameImage.width + c.offset + d],
                      want)
                << c.what;
            EXPECT_EQ(g_screen->pixels[size_t(48 + c.offset + d) * 640 + 32 + c.offset + d], want)
                << c.what;
        }
        // Nothing of the sheet outside the picture.
        EXPECT_NE(
            window.frameImage.pixels[size_t(c.offset - 1) * window.frameImage.width + c.offset - 1],
            SheetPixel(int(c.x) - 1, int(c.y) - 1))
            << c.what;
    }

    // No picture fields are set on this item, so DrawPicture returns false and must leave the
    // window uninitialised, with width 0.
    CItemData none("nothing");
    CMessageWindow untouched;
    EXPECT_FALSE(none.DrawPicture(untouched, 2, 3));
    EXPECT_EQ(untouched.w, 0);
    // Edges beyond the int range lie off the sheet: the window, and nothing of the sheet.
    CItemData far("far");
    far.pictureSize = 2;
    // In 32 bits, 0xFFFFFFFF + 128 wraps round to 127, an edge that would seem to lie on the
    // sheet.
    far.pictureX = 0xFFFFFFFFu;
    CMessageWindow window;
    EXPECT_TRUE(far.DrawPicture(window, 0, 0));

    CItemData gem("gem");
    gem.pictureSize = 2;
    // A stack draws the picture of the item it holds and passes on the success; a stack without an
    // item returns false.
    CItemStack stack(&gem, 3);
    CItemStack empty;
    CMessageWindow stackWindow;
    EXPECT_TRUE(stack.DrawPicture(stackWindow, 1, 1));
    // The picture starts 16 pixels into the frame, and this item's picture is taken from the
    // sheet's top left corner.
    EXPECT_EQ(stackWindow.frameImage.pixels[16 * stackWindow.frameImage.width + 16],
              SheetPixel(0, 0));
    EXPECT_FALSE(empty.DrawPicture(stackWindow, 1, 1));
    // The item sheet is a global, so the test pattern is replaced by a single pixel before other
    // tests run.
    g_itemBitmap.Create(1, 1);
}

}  // namespace
}  // namespace worldtest
