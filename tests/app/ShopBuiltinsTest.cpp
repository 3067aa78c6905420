// The shop and the inn built-ins on the row project, answered by keys scheduled on the windows'
// trace lines: the stock and its lines, the menus, a purchase and its refusals, the sale, the
// inn's stay with its fades and sound, and the costs that pass the int range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/builtins/ItemBuiltins.h"
#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/Music.h"
#include "platform/Sound.h"
#include "platform/Trace.h"
#include "scenario/Accessors.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ProjectFixture.h"
#include "world/model/Chara.h"
#include "world/model/ItemContainer.h"
#include "world/model/Map.h"
#include "world/model/Party.h"

namespace {

using kestu::pack::Json;

// The items of the shop rows, by id: 1 "薬草" 30 (weight 1, a small picture), 2 "銅の剣"
// 2147483647, 3 "石" -5 (a damaged price), 4 "羽" 15 (weightless), 5 "札" 10, 6 "岩" 1 of
// weight 100, more than the hero carries.
constexpr int32_t kHerb = 1;
constexpr int32_t kFeather = 4;
constexpr int32_t kCharm = 5;
constexpr int32_t kCapacity = 10;  // the hero's item capacity
constexpr int kSoundMs = 500;      // the inn's "Rest.wav"

constexpr const char* kItems = R"([
    {"kind": "plain", "name": "薬草", "price": 30, "size": 1, "description": "傷に効く草。",
     "pictureX": 0, "pictureY": 0, "pictureSize": 1},
    {"kind": "plain", "name": "銅の剣", "price": 2147483647, "size": 1},
    {"kind": "plain", "name": "石", "price": -5, "size": 1},
    {"kind": "plain", "name": "羽", "price": 15, "size": 0},
    {"kind": "plain", "name": "札", "price": 10, "size": 1},
    {"kind": "plain", "name": "岩", "price": 1, "size": 100}
])";

// ---- Schedules ----------------------------------------------------------------------------

// A loop's trace line as an "on" line waits for it: the kind and the beginning of the first
// visible line.
std::string On(const std::string& kind, const std::string& first) {
    return std::string("on \"window ")
        .append(kind)
        .append(" \\\"")
        .append(first)
        .append("\" up Z\n");
}
// In the selection whose first visible line is `first`: `downs` steps down, then decide. The
// first frame that takes input ignores a decide, hence the pumps after the line.
std::string Pick(const std::string& first, int downs = 0) {
    std::string s = On("select", first);
    for (int i = 0; i < downs; ++i) s += i == 0 ? "+2 tap DOWN\n" : "+3 tap DOWN\n";
    return s + (downs == 0 ? "+2 tap Z\n" : "+3 tap Z\n");
}
std::string Cancel(const std::string& first) {
    return On("select", first) + "+2 tap X\n";
}
std::string Read(const std::string& first) {
    return On("message", first) + "+2 tap Z\n";
}
// A number typed into the entry (digits and '-'), then return; "X" cancels it.
std::string Type(const std::string& keys) {
    std::string s = "on \"window number\" up Z\n";
    if (keys == "X") return s + "+2 tap X\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string key =
            keys[i] == '-' ? "OEM_MINUS" : std::string("0x3").append(1, keys[i]);
        s += (i == 0 ? "+2 tap " : "+3 tap ") + key + "\n";
    }
    return s + (keys.empty() ? "+2 tap RETURN\n" : "+3 tap RETURN\n");
}

const std::string kMenu = "どうしますか？";
const std::string kStock = "商品一覧";

std::string Colour(uint32_t colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", colour & 0xFFFFFFu);
    return hex;
}

class ShopRows : public apptest::ProjectRowTest {
public:
    std::vector<std::string> trace_;

    void SetUp() override {
        ProjectRowTest::SetUp();
        project_["scenario"]["items"] = Json::parse(kItems);
        for (Json& chara : project_["scenario"]["charas"]) chara["itemCapacity"] = kCapacity;
        project_["scenario"]["disorders"] = Json::parse(
            R"([{"name": "眠り", "conditions": [{"type": 3, "value": 0}]},
                {"name": "呪い", "conditions": [{"type": 1, "value": 0}]}])");
        project_["sounds"] = Json::parse(R"([
            {"path": "SOUND/Rest.wav", "tone": {"ms": 500}},
            {"path": "SOUND/Town.mid", "midi": {"notes": [{"key": 60, "ticks": 960}]}}])");
        LoadProject();
        InitSound();
        InitMusic();
        g_shopMenuCursor = g_innMenuCursor = 0;
        host_.SetKeptFrames(4);
        // A loop that waits for a key the schedule never gives ends the row, not the run.
        host_.SetLimits(host_.PresentCount() + 5000, host_.PumpCount() + 50000, 1e12);
        host_.SetLimitHandler(
            [](const std::string& which) { throw std::runtime_error("limit " + which); });
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            if (line.rfind("window select", 0) == 0)
                facePixels_.push_back(g_screen->pixels[kFacePixelY * 640 + kFacePixelX] & 0xFFFFFF);
            host_.NoteTraceLine(line);
        });
    }
    // A pixel inside the face window's content (the window at cell (0, 22)), taken as each
    // selection starts.
    static constexpr int kFacePixelX = 16 + 8;
    static constexpr int kFacePixelY = 22 * 16 + 16 + 8;
    std::vector<uint32_t> facePixels_;
    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : trace_) std::printf("%s\n", line.c_str());
        }
        SetTraceSink(nullptr);
        InitShopHandler();  // the stock names items of this project only
        ShutDownMusic();
        ShutDownSound();
        ProjectRowTest::TearDown();
    }

    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(host_.LoadSchedule(text, error)) << error;
    }
    // The hero, registered under 1, operated and put at (1, 1), with that money.
    void Operate(int32_t money) {
        ResetWorld();
        ASSERT_TRUE(LoadMap());
        RunMain(
            "p = CreateChara(1, 1); RegisterChara(1, p); SetCurrentChara(p);"
            "PutChara(p, 1, 1, -1, 0);");
        ASSERT_NE(g_currentChara, nullptr);
        Inv().money = money;
    }
    static CItemContainer& Inv() { return *g_currentChara->inventory; }
    static CItemData* Item(int32_t id) {
        return static_cast<CItemData*>(CRecord::FindById(g_scenarioData->itemList, id));
    }
    static int32_t Held(int32_t id) { return Inv().CountItem(Item(id)); }
    // The body runs on the keys; the trace of the run alone is kept.
    void RunOnKeys(const std::string& keys, const std::string& body) {
        trace_.clear();
        Schedule(keys);
        RunMain(body);
    }
    int Index(const std::string& prefix, size_t from = 0) const {
        for (size_t i = from; i < trace_.size(); ++i)
            if (trace_[i].compare(0, prefix.size(), prefix) == 0) return int(i);
        return -1;
    }
    bool Has(const std::string& prefix) const { return Index(prefix) >= 0; }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : trace_) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The options and texts pushed between two trace lines, as "option <text>" and
    // "push <text>" without their colours.
    std::vector<std::string> Pushed(int from, int to) const {
        std::vector<std::string> texts;
        for (int i = from + 1; i < to && i < int(trace_.size()); ++i) {
            const std::string& line = trace_[size_t(i)];
            if (line.rfind("option #", 0) == 0 || line.rfind("push #", 0) == 0) {
                const size_t space = line.find(' ', line.find('#'));
                texts.push_back(line.substr(0, line.find(' ')) + line.substr(space));
            }
        }
        return texts;
    }
    // The pushes of the menu the n-th selection of this kind showed: back from its loop's line
    // to the push of its first line.
    std::vector<std::string> MenuOf(const std::string& first, int n = 0) const {
        int at = -1;
        for (int k = 0; k <= n; ++k) at = Index("window select \"" + first + "\"", size_t(at + 1));
        int start = at;
        while (start > 0) {
            const std::string& line = trace_[size_t(--start)];
            if (line.rfind("push #", 0) == 0 &&
                line.compare(line.find('"'), first.size() + 1, "\"" + first) == 0)
                break;
        }
        return Pushed(start - 1, at);
    }
};

using Lines = std::vector<std::string>;

// ---- The stock --------------------------------------------------------------------------

TEST_F(ShopRows, AddShopItemChecksItsItemAndCountAndKeepsThePriceInRange) {
    struct Row {
        const char* call;
        int r;
        int32_t price;  // of the node appended
        int32_t count;
    };
    const Row rows[] = {
        {"AddShopItem(0, 5, 1)", 0, 0, 0},
        {"AddShopItem(-1, 5, 1)", 0, 0, 0},
        {"AddShopItem(99, 5, 1)", 0, 0, 0},
        {"AddShopItem(5, 5, 0)", 0, 0, 0},
        {"AddShopItem(5, 5, -1)", 0, 0, 0},
        {"AddShopItem(5, 7, 2)", 1, 7, 2},
        {"AddShopItem(5, 0, 1)", 1, 0, 1},
        {"AddShopItem(5, -1, 3)", 1, 30, 3},
        {"AddShopItem(5, -9, 1)", 1, 10, 1},
        // count x the item's price in 64 bits, kept to the int range; a negative one gives 0.
        {"AddShopItem(2, -1, 1000000)", 1, 2147483647, 1000000},
        {"AddShopItem(3, -1, 1)", 1, 0, 1},
        {"AddShopItem(3, -1, 1000000)", 1, 0, 1000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        RunMain("InitShop(); r = " + std::string(row.call) + ";");
        EXPECT_EQ(GlobalInt("r"), row.r);
        ASSERT_EQ(g_shopItems != nullptr, row.r == 1);
        if (g_shopItems != nullptr) {
            EXPECT_EQ(g_shopItems->price, row.price);
            EXPECT_EQ(g_shopItems->count, row.count);
            EXPECT_EQ(g_shopItems->next, nullptr);
        }
    }
    // In the order added; kept by a new game and a map load, gone by InitShop alone.
    RunMain("InitShop(); AddShopItem(5, 1, 1); AddShopItem(1, 2, 1); AddShopItem(5, 3, 1);");
    ResetWorld();
    ASSERT_TRUE(LoadMap());
    std::vector<int32_t> prices;
    for (const CShopItemNode* node = g_shopItems; node != nullptr; node = node->Next())
        prices.push_back(node->price);
    EXPECT_EQ(prices, (std::vector<int32_t>{1, 2, 3}));
    RunMain("InitShop();");
    EXPECT_EQ(g_shopItems, nullptr);
}

// ---- The shop's menus ---------------------------------------------------------------------

TEST_F(ShopRows, TheMenuOffersWhatTheShopHas) {
    Operate(100);
    struct Row {
        const char* stock;
        int sellRate;
        Lines menu;
    };
    const std::string cancel = apptest::Utf8(GetTermCancel());
    const Row rows[] = {
        {"AddShopItem(1, 30, 1);",
         50,
         {"push \"どうしますか？\"", "option \"購入\"", "option \"売却\"",
          "option \"" + cancel + "\""}},
        {"AddShopItem(1, 30, 1);",
         0,
         {"push \"どうしますか？\"", "option \"購入\"", "option \"" + cancel + "\""}},
        {"", 100, {"push \"どうしますか？\"", "option \"売却\"", "option \"" + cancel + "\""}},
        {"", 0, {"push \"どうしますか？\"", "option \"" + cancel + "\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stock) + " " + std::to_string(row.sellRate));
        facePixels_.clear();
        const uint64_t before = kestu::HeadlessHost::HashPixels(g_screen->pixels);
        RunOnKeys(Cancel(kMenu), std::string("InitShop();") + row.stock +
                                     "r = ExecuteShop(\"Welcome\", " +
                                     std::to_string(row.sellRate) + ", 3);");
        EXPECT_EQ(GlobalInt("r"), 1);
        EXPECT_EQ(MenuOf(kMenu), row.menu);
        EXPECT_TRUE(Has("push " + Colour(GetTextColor()) + " \"Welcome\""));
        EXPECT_TRUE(Has("window select \"どうしますか？\" " + std::to_string(row.menu.size() - 1)));
        // The face beside the menu; once left, the screen is what it was.
        ASSERT_FALSE(facePixels_.empty());
        EXPECT_EQ(facePixels_.front(), apptest::rowworld::FaceColour(3));
        EXPECT_EQ(kestu::HeadlessHost::HashPixels(g_screen->pixels), before);
    }
}

TEST_F(ShopRows, WithoutAnOperatedCharacterNothingShows) {
    const int presents = host_.PresentCount();
    RunOnKeys("",
              "AddShopItem(1, 30, 1); r = ExecuteShop(\"x\", 50, 1);"
              "a = ExecuteInn(\"x\", \"Rest.wav\", 10, 1, 1);");
    EXPECT_EQ(GlobalInt("r"), 0);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_TRUE(trace_.empty());
    EXPECT_EQ(host_.PresentCount(), presents);
}

TEST_F(ShopRows, StockLinesShowCountsAndPricesInTheColourOfTheMoney) {
    Operate(100);
    RunOnKeys(Pick(kMenu) + Cancel(kStock) + Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); AddShopItem(5, -1, 3); AddShopItem(2, 101, 1);"
              "AddShopItem(4, 100, 1); r = ExecuteShop(\"\", 0, 0);");
    const std::string on = Colour(GetEnabledColor()), off = Colour(GetDisabledColor());
    const int at = Index("window select \"商品一覧\" 5");
    ASSERT_GE(at, 0);
    int from = at;
    while (trace_[size_t(from)] != "push " + Colour(GetTextColor()) + " \"商品一覧\"") --from;
    const std::string text = Colour(GetTextColor());
    const Lines expected = {
        "push " + text + " \"商品一覧\"",
        "option " + text + " \"薬草\\n\"",
        "push " + on + " \"30ゴールド\"",
        "option " + text + " \"札×3\\n\"",
        "push " + on + " \"30ゴールド\"",
        "option " + text + " \"銅の剣\\n\"",
        "push " + off + " \"101ゴールド\"",
        "option " + text + " \"羽\\n\"",
        "push " + on + " \"100ゴールド\"",
        "option " + text + " \"" + apptest::Utf8(GetTermCancel()) + "\"",
    };
    EXPECT_EQ(Lines(trace_.begin() + from, trace_.begin() + at), expected);
    // The load window above the stock: the load line, the gauge, the money.
    EXPECT_TRUE(Has("push " + text + " \"\\n所持金: 100ゴールド\""));
}

TEST_F(ShopRows, TheActionWindowBuysShowsTheDetailAndCancels) {
    Operate(100);
    RunOnKeys(Pick(kMenu) + Pick(kStock) + Pick("薬草", 1) + Read("アイテム容量") + Cancel("薬草") +
                  Cancel(kStock) + Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); r = ExecuteShop(\"\", 0, 0);");
    EXPECT_EQ(MenuOf("薬草"), (Lines{"push \"薬草\\n\"", "push \"30ゴールド\"", "option \"購入\"",
                                     "option \"" + apptest::Utf8(GetTermDetail()) + "\"",
                                     "option \"" + apptest::Utf8(GetTermCancel()) + "\""}));
    // The detail is the item's own description; the action window opens again where it was.
    const int detail = Index("window message \"アイテム容量");
    ASSERT_GE(detail, 0);
    EXPECT_GE(Index("push #", size_t(Index("window select \"薬草\""))), 0);
    bool described = false;
    for (int i = Index("window select \"薬草\""); i < detail; ++i)
        described = described || trace_[size_t(i)].find("傷に効く草。") != std::string::npos;
    EXPECT_TRUE(described);
    EXPECT_EQ(Count("window select \"薬草\""), 2);
    EXPECT_EQ(Inv().money, 100);
    EXPECT_EQ(Held(kHerb), 0);
}

// ---- A purchase -------------------------------------------------------------------------

TEST_F(ShopRows, APurchaseMovesTheMoneyAndTheItemsAndRebuildsTheStock) {
    Operate(100);
    RunOnKeys(Pick(kMenu) + Pick(kStock) + Pick("薬草") + Type("1") +
                  Read("『薬草』を購入しました。") + Cancel(kStock) + Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); AddShopItem(4, 80, 1);"
              "r = ExecuteShop(\"\", 0, 0);");
    EXPECT_TRUE(
        Has("push " + Colour(GetTextColor()) + " \"『薬草』を購入しました。\\n-30ゴールド\""));
    EXPECT_TRUE(Has("push " + Colour(GetTextColor()) + " \"購入する数量を入力してください。\\n\""));
    EXPECT_EQ(Inv().money, 70);
    EXPECT_EQ(Held(kHerb), 1);
    // The stock again, in the new money's colours: 80 is now above it.
    EXPECT_EQ(MenuOf(kStock, 1)[4], "push \"80ゴールド\"");
    const int second =
        Index("window select \"商品一覧\"", size_t(Index("window select \"商品一覧\"") + 1));
    ASSERT_GE(second, 0);
    EXPECT_EQ(trace_[size_t(second - 2)], "push " + Colour(GetDisabledColor()) + " \"80ゴールド\"");
    // Only the one action window: after a purchase it closes.
    EXPECT_EQ(Count("window select \"薬草\""), 1);
}

TEST_F(ShopRows, AnEntryOfThreePiecesBoughtTwiceGivesSixForTwiceItsPrice) {
    Operate(1000);
    RunOnKeys(Pick(kMenu) + Pick(kStock) + Pick("札×3") + Type("2") +
                  Read("『札』を購入しました。") + Cancel(kStock) + Cancel(kMenu),
              "InitShop(); AddShopItem(5, -1, 3); r = ExecuteShop(\"\", 0, 0);");
    EXPECT_TRUE(
        Has("push " + Colour(GetTextColor()) + " \"『札』を購入しました。\\n-60ゴールド\""));
    EXPECT_EQ(Held(kCharm), 6);
    EXPECT_EQ(Inv().money, 1000 - 2 * 3 * 10);
}

// Each refusal shows its message and moves nothing; the action window comes back.
TEST_F(ShopRows, RefusedPurchasesMoveNothing) {
    struct Row {
        const char* name;
        int32_t money;
        std::string stock;
        std::string item;      // the action window's first line
        std::string quantity;  // empty: no entry (the price alone is too much)
        std::string message;
    };
    const std::string money = "所持金が不足しています。", room = "アイテム容量が不足しています。";
    const Row rows[] = {
        {"price above the money", 20, "AddShopItem(1, 30, 1);", "薬草", "", "薬草\\n" + money},
        {"price x quantity above the money", 50, "AddShopItem(1, 30, 1);", "薬草", "2",
         "薬草\\n" + money},
        {"ten digits saturate", 1000, "AddShopItem(4, 2, 1);", "羽", "9999999999", "羽\\n" + money},
        {"the largest price twice", 2147483647, "AddShopItem(2, 2147483647, 1);", "銅の剣", "2",
         "銅の剣\\n" + money},
        {"heavier than the room", 100, "AddShopItem(6, 1, 1);", "岩", "1", "岩\\n" + room},
        {"more than the room", 1000, "AddShopItem(1, 1, 1);", "薬草", "11", "薬草\\n" + room},
        // count x quantity passes the int range: no stack could hold it.
        // Wrapped at 32 bits, 3 x 2147483647 would be 2147483645 pieces that fit.
        {"pieces past the int range", 1000, "AddShopItem(4, 0, 2147483647);", "羽×2147483647", "3",
         "羽\\n" + room},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Operate(row.money);
        const std::string entry = row.quantity.empty() ? "" : Type(row.quantity);
        RunOnKeys(Pick(kMenu) + Pick(kStock) + Pick(row.item) + entry +
                      Read(row.message.substr(0, row.message.find('\\'))) + Cancel(row.item) +
                      Cancel(kStock) + Cancel(kMenu),
                  "InitShop();" + row.stock + "r = ExecuteShop(\"\", 0, 0);");
        EXPECT_TRUE(Has("push " + Colour(GetTextColor()) + " \"" + row.message + "\""));
        EXPECT_EQ(Has("window number"), !row.quantity.empty());
        EXPECT_EQ(Count("window select \"" + row.item + "\""), 2);
        EXPECT_FALSE(Has("push " + Colour(GetTextColor()) + " \"『"));
        EXPECT_EQ(Inv().money, row.money);
        EXPECT_EQ(Inv().stacks, nullptr);
    }
}

TEST_F(ShopRows, AQuantityBelowOneGoesBackToTheActionWindow) {
    for (const char* keys : {"-", "0", "", "X"}) {
        SCOPED_TRACE(keys);
        Operate(100);
        RunOnKeys(Pick(kMenu) + Pick(kStock) + Pick("薬草") + Type(keys) + Cancel("薬草") +
                      Cancel(kStock) + Cancel(kMenu),
                  "InitShop(); AddShopItem(1, 30, 1); r = ExecuteShop(\"\", 0, 0);");
        EXPECT_EQ(Count("window select \"薬草\""), 2);
        EXPECT_FALSE(Has("window message"));
        EXPECT_EQ(Inv().money, 100);
        EXPECT_EQ(Held(kHerb), 0);
    }
}

TEST_F(ShopRows, TheMenuCursorIsKeptForTheNextVisit) {
    Operate(100);
    // Down to the sale and in, then out; the next visit opens on the sale: decide at once.
    RunOnKeys(Pick(kMenu, 1) + "on \"window select\" up Z\n+2 tap X\n" + Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); r = ExecuteShop(\"\", 50, 0);");
    EXPECT_EQ(g_shopMenuCursor, 1);
    RunOnKeys(Pick(kMenu) + "on \"window select\" up Z\n+2 tap X\n" + Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); r = ExecuteShop(\"\", 50, 0);");
    EXPECT_EQ(g_shopMenuCursor, 1);
    EXPECT_FALSE(Has("window select \"商品一覧\""));
}

TEST_F(ShopRows, TheSalePaysItsRateOfThePriceAndTheMenuCursorStaysOnIt) {
    Operate(0);
    ASSERT_EQ(Inv().AddItem(Item(kFeather), 3), 0);
    RunOnKeys(Pick(kMenu, 1) + Pick("羽×3") + Pick("羽×3") + Type("3") +
                  Read("『羽』を売却しました。") + "on \"window select\" up Z\n+2 tap X\n" +
                  Cancel(kMenu),
              "InitShop(); AddShopItem(1, 30, 1); r = ExecuteShop(\"\", 50, 0);");
    EXPECT_EQ(GlobalInt("r"), 1);
    // 3 x 15 at 50 %: 22.5, toward zero.
    EXPECT_TRUE(
        Has("push " + Colour(GetTextColor()) + " \"『羽』を売却しました。\\n+22ゴールド\""));
    EXPECT_EQ(Inv().money, 22);
    EXPECT_EQ(Held(kFeather), 0);
    EXPECT_EQ(g_shopMenuCursor, 1);
}

// ---- The inn ----------------------------------------------------------------------------

class InnRows : public ShopRows {
public:
    // The hero operated with that money, in a party of `members` (the others beasts, the last
    // one dead, put at (4, 4)); none without members.
    void OperateInParty(int32_t money, int members) {
        Operate(money);
        if (members == 0) return;
        std::string body = "RegisterParty(1, \"guests\"); SetCharaParty(GetRegistChara(1), 1);";
        for (int i = 2; i <= members; ++i) {
            const std::string id = std::to_string(i);
            body += "p = CreateChara(2, 1); RegisterChara(" + id +
                    ", p); SetCharaParty(p, 1);"
                    "PutChara(p, 4, 4, -1, 0);";
        }
        RunMain(body);
        if (members >= 2) Member(members)->life = 0;
    }
    static CChara* Member(int n) {
        int i = 1;
        for (CCharaList* node = g_currentChara->party->members; node != nullptr;
             node = node->Next(), ++i)
            if (i == n) return node->Chara();
        return nullptr;
    }
    // Fifteen presents to black, the sound's length (or nothing) on the clock, fifteen to the
    // picture on the screen now: the map drawn afresh.
    void ExpectFades(int presentsBefore, bool waited) const {
        const auto& frames = host_.Frames();
        ASSERT_GE(frames.size(), size_t(presentsBefore) + 31);
        CBitmap black(640, 480);
        black.FillRect(0, 0, 640, 480, 0);
        const uint64_t blackHash = kestu::HeadlessHost::HashPixels(black.pixels);
        const size_t fadeIn = frames.size() - 15;
        EXPECT_EQ(frames[fadeIn - 1].hash, blackHash);
        EXPECT_NE(frames[fadeIn - 16].hash, blackHash);
        const double gap = frames[fadeIn].ms - frames[fadeIn - 1].ms;
        if (waited) {
            EXPECT_GE(gap, kSoundMs);
        } else {
            EXPECT_LT(gap, 100);
        }
        EXPECT_EQ(frames.back().hash, kestu::HeadlessHost::HashPixels(g_screen->pixels));
    }
    std::string Inn(int32_t price, int allowSave, const char* sound = "Rest.wav") const {
        return "r = ExecuteInn(\"Rest here\", \"" + std::string(sound) + "\", " +
               std::to_string(price) + ", " + std::to_string(allowSave) + ", 2);";
    }
};

TEST_F(InnRows, TheMenuShowsTheCostOfEveryMemberAndTheSaveWhenAllowed) {
    struct Row {
        int32_t price;
        int allowSave;
        int members;
        int32_t money;
        Lines menu;
        bool enabled;
    };
    const std::string cancel = "option \"" + apptest::Utf8(GetTermCancel()) + "\"";
    const Row rows[] = {
        {10,
         1,
         3,
         100,
         {"push \"どうしますか？\"", "option \"宿泊\\n\"", "push \"30ゴールド\"",
          "option \"セーブ\"", cancel},
         true},
        {10,
         0,
         0,
         100,
         {"push \"どうしますか？\"", "option \"宿泊\\n\"", "push \"10ゴールド\"", cancel},
         true},
        {0,
         0,
         2,
         0,
         {"push \"どうしますか？\"", "option \"宿泊\\n\"", "push \"0ゴールド\"", cancel},
         true},
        {60,
         1,
         2,
         100,
         {"push \"どうしますか？\"", "option \"宿泊\\n\"", "push \"120ゴールド\"",
          "option \"セーブ\"", cancel},
         false},
        {-1, 1, 2, 100, {"push \"どうしますか？\"", "option \"セーブ\"", cancel}, true},
        {-1, 0, 0, 100, {"push \"どうしますか？\"", cancel}, true},
        // price x members in 64 bits: the true cost, out of reach.
        {1500000000,
         0,
         2,
         2147483647,
         {"push \"どうしますか？\"", "option \"宿泊\\n\"", "push \"3000000000ゴールド\"", cancel},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.price);
        OperateInParty(row.money, row.members);
        RunOnKeys(Cancel(kMenu), "InitShop();" + Inn(row.price, row.allowSave));
        EXPECT_EQ(GlobalInt("r"), 1);
        EXPECT_EQ(MenuOf(kMenu), row.menu);
        if (row.price >= 0) {
            const int at = Index("option " + Colour(GetTextColor()) + " \"宿泊\\n\"");
            ASSERT_GE(at, 0);
            EXPECT_EQ(trace_[size_t(at + 1)].substr(5, 7),
                      Colour(row.enabled ? GetEnabledColor() : GetDisabledColor()));
        }
        EXPECT_EQ(Inv().money, row.money);
    }
}

TEST_F(InnRows, ShortOfMoneyTheStayIsRefusedAndTheMenuComesBack) {
    for (const int32_t price : {60, 1500000000}) {
        SCOPED_TRACE(price);
        OperateInParty(100, 2);
        RunOnKeys(Pick(kMenu) + Read("所持金が不足しています。") + Cancel(kMenu), Inn(price, 0));
        EXPECT_TRUE(Has("push " + Colour(GetTextColor()) + " \"所持金が不足しています。\""));
        EXPECT_EQ(Count("window select \"どうしますか？\""), 2);
        EXPECT_EQ(Inv().money, 100);
        EXPECT_EQ(Member(2)->life, 0);
    }
}

TEST_F(InnRows, AStayRestsThePartyFadesWithTheSoundAndEndsTheDialogue) {
    OperateInParty(100, 2);
    RunMain("PlayMusic(\"Town.mid\", 1);");
    CChara* hero = g_currentChara;
    CChara* dead = Member(2);
    hero->life = 1;
    hero->AddDisorder(static_cast<CDisorderData*>(
        CRecord::FindById(g_scenarioData->disorderList, 1)));  // cured by a rest
    hero->AddDisorder(
        static_cast<CDisorderData*>(CRecord::FindById(g_scenarioData->disorderList, 2)));  // not
    const size_t audio = host_.AudioLines().size();
    const int presents = host_.PresentCount();
    RunOnKeys(Pick(kMenu), Inn(30, 1));
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(Inv().money, 40);
    EXPECT_EQ(hero->life, hero->lifeMax);
    EXPECT_EQ(dead->life, dead->lifeMax);
    ASSERT_NE(hero->disorders, nullptr);
    EXPECT_EQ(hero->disorders->next, nullptr);
    EXPECT_EQ(hero->disorders->Disorder()->id, 2);
    // The party stands in the player's place.
    EXPECT_EQ(dead->x, hero->x);
    EXPECT_EQ(dead->y, hero->y);
    // Only the one menu: a stay ends the dialogue.
    EXPECT_EQ(Count("window select"), 1);
    EXPECT_EQ(g_innMenuCursor, 0);
    // The music set aside and back, the sound waited for between the fades.
    const std::vector<std::string> log(host_.AudioLines().begin() + long(audio),
                                       host_.AudioLines().end());
    ASSERT_FALSE(log.empty()) << host_.AudioLines().size();
    EXPECT_NE(std::find(log.begin(), log.end(), "sound \"Rest.wav\" wait=1 -> 1"), log.end());
    EXPECT_EQ(log.back(), "music \"Town.mid\" loop=1 -> 1");
    ExpectFades(presents, true);
}

// A sound that names no file plays nothing and is not waited for; without a map the stay
// fades in to the empty map's cleared screen.
TEST_F(InnRows, AStayWithoutItsSoundOrWithoutAMapStillFades) {
    struct Row {
        const char* sound;  // as the script writes it
        const char* log;    // the sound log's line
    };
    for (const Row& row : {Row{"..\\\\..\\\\x.wav", "sound \"..\\\\..\\\\x.wav\" wait=1 -> 0"},
                           Row{".wav", "sound \".wav\" wait=1 -> 0"}}) {
        SCOPED_TRACE(row.sound);
        OperateInParty(100, 0);
        const size_t audio = host_.AudioLines().size();
        const int presents = host_.PresentCount();
        RunOnKeys(Pick(kMenu), Inn(30, 0, row.sound));
        EXPECT_EQ(Inv().money, 70);
        const std::vector<std::string> log(host_.AudioLines().begin() + long(audio),
                                           host_.AudioLines().end());
        EXPECT_NE(std::find(log.begin(), log.end(), row.log), log.end());
        ExpectFades(presents, false);
    }
    OperateInParty(100, 0);
    delete g_currentMap;
    g_currentMap = new CMap(0, 0);
    const int presents = host_.PresentCount();
    RunOnKeys(Pick(kMenu), Inn(30, 0));
    EXPECT_EQ(Inv().money, 70);
    ExpectFades(presents, true);
    const uint32_t corner = g_screen->pixels[0];
    for (size_t i = 0; i < size_t(640 * 480); i += 997) ASSERT_EQ(g_screen->pixels[i], corner);
}

}  // namespace
