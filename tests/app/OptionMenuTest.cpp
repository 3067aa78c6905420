// The option menu from the built-in title: its entries and settings windows, the key and pad
// assignment, and the settings file the shutdown writes from what it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "tests/app/PlayFixture.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::PlayRun;
using apptest::RunResult;
using Lines = std::vector<std::string>;

// A window that has opened: its first frame that takes input chooses nothing yet, so the
// answers come from two pumps after its line on.
const std::string kOpened = "on \"window select\" up Z\n";

// The message that ends an assignment, answered once it takes input.
const std::string kAnswerTheMessage = "on \"window message\" up Z\n+2 tap Z\n";
// The title's menu opens on load; two steps down is the option entry.
const std::string kToTheOptions =
    "pump 3 tap Z\n"
    "on \"window select\" tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap Z\n";
// From the option menu's cancel back in the title's menu, on the option entry: down to quit.
const std::string kLeaveAndQuit = kOpened + "+2 tap X\n" + kOpened +
                                  "+2 tap DOWN\n"
                                  "+3 tap Z\n"
                                  "limit presents 20000\n";

constexpr int kWords = 78;  // version, five settings, 36 keys, 36 pad flags

struct Settings {
    uint32_t word[kWords];
    uint32_t Key(int action) const { return word[6 + action]; }
    int32_t Flag(int action) const { return static_cast<int32_t>(word[42 + action]); }
};

// The schedule's name of a default key.
std::string KeyName(uint32_t code) {
    switch (code) {
        case 0x11:
            return "CONTROL";
        case 0x21:
            return "PRIOR";
        case 0x22:
            return "NEXT";
        case 0x25:
            return "LEFT";
        case 0x26:
            return "UP";
        case 0x27:
            return "RIGHT";
        case 0x28:
            return "DOWN";
        default:
            break;
    }
    if (code >= 0x70 && code <= 0x79)
        return std::string("F").append(std::to_string(code - 0x70 + 1));
    return std::string(1, static_cast<char>(code));
}

class OptionMenu : public PlayRun {
public:
    // Config.dat as the last run left it; fails the test when it is not 312 bytes.
    Settings Written() {
        Settings s{};
        const std::string bytes = apptest::ReadFile(game_ / "Config.dat");
        EXPECT_EQ(bytes.size(), sizeof s.word);
        if (bytes.size() == sizeof s.word) std::memcpy(s.word, bytes.data(), sizeof s.word);
        return s;
    }

    // The settings a run without Config.dat writes.
    static Settings Defaults() {
        Settings s{};
        const uint32_t head[6] = {203, 3, 1, 1, 0, 1};
        std::copy(std::begin(head), std::end(head), s.word);
        for (int i = 0; i < ACTION_COUNT; ++i) {
            s.word[6 + i] = static_cast<uint32_t>(kDefaultActionKeys[i]);
            s.word[42 + i] = static_cast<uint32_t>(-1);
        }
        return s;
    }
    void WriteSettings(const Settings& s) {
        std::ofstream(game_ / "Config.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(s.word), sizeof s.word);
    }

    // Steps the option menu's cursor from entry `from` to entry `to` and chooses it.
    static std::string ChooseEntry(int from, int to) {
        if (to == from) return kOpened + "+2 tap Z\n";
        const std::string dir = to > from ? "DOWN" : "UP";
        std::string s = kOpened + "+2 tap " + dir + "\n";
        for (int i = 1; i < std::abs(to - from); ++i) s += "+3 tap " + dir + "\n";
        return s + "+3 tap Z\n";
    }
    // In a settings window: `steps` downwards from where it opened, then decide.
    static std::string ChooseDown(int steps) {
        if (steps == 0) return kOpened + "+2 tap Z\n";
        std::string s = kOpened + "+2 tap DOWN\n";
        for (int i = 1; i < steps; ++i) s += "+3 tap DOWN\n";
        return s + "+3 tap Z\n";
    }
};

TEST_F(OptionMenu, EverySettingThroughItsWindowIsWrittenAndReadBackTheSame) {
    Write();
    // Each window opens on the current value: margin 3, speed 1, FPS on, a window, blood on.
    const std::string schedule = kToTheOptions + ChooseEntry(0, 0) + ChooseDown(2) +  // margin 5
                                 ChooseEntry(0, 1) + ChooseDown(1) +                  // 45 fps
                                 ChooseEntry(1, 2) + ChooseDown(1) +                  // FPS off
                                 ChooseEntry(2, 3) + ChooseDown(1) +                  // full screen
                                 ChooseEntry(3, 4) + ChooseDown(1) +                  // no blood
                                 kLeaveAndQuit;
    const RunResult r = Run(schedule);
    ASSERT_EQ(r.status, 0) << r.err << [&] {
        std::string o;
        auto ls = r.TraceLines();
        int at = Find(ls, "window select \"オプション\"");
        for (int i = std::max(0, at - 20); i < at + 30 && i < (int)ls.size(); ++i)
            o += ls[i] + "\n";
        return apptest::Utf8(o);
    }();
    const Lines lines = r.TraceLines();
    // The menu: the option term, its seven entries and the cancel term, shown again after each
    // window; the windows with their texts and options.
    EXPECT_EQ(CountPrefix(lines, "window select \"オプション\" 8"), 6);
    for (const char* text :
         {"option #FFFFFF \"移動設定\"",
          "option #FFFFFF \"ゲーム速度\"",
          "option #FFFFFF \"FPS表示\"",
          "option #FFFFFF \"画面設定\"",
          "option #FFFFFF \"残虐な表現の抑制\"",
          "option #FFFFFF \"キーボード\"",
          "option #FFFFFF \"ゲームパッド\"",
          "option #FFFFFF \"キャンセル\"",
          "option #FFFFFF \"狭い\"",
          "option #FFFFFF \" ：\"",
          "option #FFFFFF \"広い\"",
          "option #FFFFFF \"低速 (20FPS)\"",
          "option #FFFFFF \"標準 (30FPS)\"",
          "option #FFFFFF \"高速 (45FPS)\"",
          "option #FFFFFF \"あり\"",
          "option #FFFFFF \"なし\"",
          "option #FFFFFF \"ウィンドウ\"",
          "option #FFFFFF \"フルスクリーン\"",
          "push #FFFFFF \"画面設定\\n(Alt+Enter)\"",
          "push #FFFFFF \"攻撃時に血しぶきの表現を行うかどうか設定します。\"",
          "push #FFFFFF "
          "\"キャラクターが移動しても画面をスクロールさせない「あそび」の範囲を設定します。\""}) {
        EXPECT_GE(Find(lines, text), 0) << text;
    }
    EXPECT_EQ(CountPrefix(lines, "window select \"ゲーム速度\" 4"), 1);
    EXPECT_EQ(CountPrefix(lines, "window select \"FPS表示\" 3"), 1);
    // 45 frames a second from the choice on.
    const int chosen = Find(lines, "window select \"ゲーム速度\"");
    const int next = Find(lines, "window select \"オプション\"", static_cast<size_t>(chosen));
    ASSERT_GT(next, chosen);
    const int a = Find(lines, "present ", static_cast<size_t>(next));
    const int b = Find(lines, "present ", static_cast<size_t>(a) + 1);
    EXPECT_NEAR(apptest::PresentMsAt(lines, b) - apptest::PresentMsAt(lines, a), 1000.0 / 45, 1e-3);

    const Settings first = Written();
    EXPECT_EQ(first.word[0], 203u);
    EXPECT_EQ(first.word[1], 5u);  // margin
    EXPECT_EQ(first.word[2], 2u);  // speed
    EXPECT_EQ(first.word[3], 0u);  // FPS display
    EXPECT_EQ(first.word[4], 1u);  // full screen
    EXPECT_EQ(first.word[5], 0u);  // blood
    for (int i = 0; i < ACTION_COUNT; ++i) {
        EXPECT_EQ(first.Key(i), static_cast<uint32_t>(kDefaultActionKeys[i]));
        EXPECT_EQ(first.Flag(i), -1);
    }
    const std::string bytes = apptest::ReadFile(game_ / "Config.dat");

    // A second start reads it, each window opens on the stored value (decide at once keeps
    // it, cancel keeps it), and the end writes the same bytes.
    const RunResult again =
        Run(kToTheOptions + ChooseEntry(0, 0) + ChooseDown(0) + ChooseEntry(0, 1) + kOpened +
            "+2 tap X\n" + ChooseEntry(1, 4) + ChooseDown(0) + kLeaveAndQuit);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), bytes);
}

// Keys count when they are let go: Z held from the menu assigns nothing, LCONTROL is stored
// as its generic code 0x11 (the lowest released), a left click steps back one; the end text.
TEST_F(OptionMenu, KeyAssignmentTakesReleasedKeys) {
    Write();
    std::string s = kToTheOptions + ChooseEntry(0, 5);
    // The Z that chose the entry is held on for a while, then let go.
    s += "+1 down Z\n+20 up Z\n";
    s += "+4 tap LCONTROL\n";                             // action 0: Ctrl
    s += "+4 tap Q\n";                                    // action 1
    s += "+4 mouse down 1 10 10\n+1 mouse up 1 10 10\n";  // back to action 1
    s += "+4 tap W\n";                                    // action 1 again
    // Actions 2 to 35 get their default keys (so the menus still answer to them), but for
    // the view turns.
    std::vector<std::pair<std::string, uint32_t>> rest;
    for (int i = 2; i < ACTION_COUNT; ++i) {
        const auto code = static_cast<uint32_t>(kDefaultActionKeys[i]);
        rest.emplace_back(KeyName(code), code);
    }
    rest[8 - 2] = {"Q", 'Q'};
    rest[9 - 2] = {"E", 'E'};
    for (const auto& [name, code] : rest) s += "+4 tap " + name + "\n";
    const RunResult r = Run(s + kAnswerTheMessage + kLeaveAndQuit);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    EXPECT_GE(Find(lines, "push #FFFFFF \"キーボード設定 (1/36)\\n\""), 0);
    EXPECT_GE(
        Find(lines,
             "push #FFFFFF \"「フィールド移動 (左上)」に割り当てるキーを押してください。\\n\""),
        0);
    EXPECT_GE(Find(lines, "push #FFFFFF \"デフォルト: ←\\n\\n\""), 0);
    EXPECT_GE(Find(lines, "push #FFFFFF \"デフォルト: PageDown\\n\\n\""), 0);
    EXPECT_GE(Find(lines, "push #FFFFFF \"キーボード設定 (36/36)\\n\""), 0);
    EXPECT_GE(Find(lines, "window message \"キーボードの設定が完了しました。\""), 0);
    EXPECT_EQ(CountPrefix(lines, "push #FFFFFF \"キーボード設定 (2/36)\\n\""), 2);
    const Settings written = Written();
    EXPECT_EQ(written.Key(0), 0x11u);
    EXPECT_EQ(written.Key(1), static_cast<uint32_t>('W'));
    for (int i = 2; i < ACTION_COUNT; ++i) {
        EXPECT_EQ(written.Key(i), rest[static_cast<size_t>(i - 2)].second) << "action " << i;
    }
}

// Leaving halfway keeps every old key: a right click, a left click on the first action, or
// Escape, which ends the player in order.
TEST_F(OptionMenu, LeavingTheKeyAssignmentKeepsTheOldKeys) {
    const std::string rows[] = {
        "+4 tap Q\n+4 tap W\n+4 mouse down 2 5 5\n+1 mouse up 2 5 5\n" + kLeaveAndQuit,
        "+4 mouse down 1 5 5\n+1 mouse up 1 5 5\n" + kLeaveAndQuit,
        "+4 tap Q\n+4 tap ESCAPE\nlimit presents 20000\n",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        SetUp();
        Write();
        const RunResult r = Run(kToTheOptions + ChooseEntry(0, 5) + row);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Find(r.TraceLines(), "window message"), -1);
        const Settings written = Written();
        for (int i = 0; i < ACTION_COUNT; ++i) {
            EXPECT_EQ(written.Key(i), static_cast<uint32_t>(kDefaultActionKeys[i]));
        }
    }
}

// The natural way through without a mouse, one key for all 36 actions, would leave the menus
// with one key for up, down, decide and cancel: the menu says so and keeps the old table, and
// the next start still reaches the option menu.
TEST_F(OptionMenu, KeyAssignmentWithoutMenuKeysKeepsTheOldTable) {
    Write();
    Settings old = Defaults();
    old.word[6 + 8] = 'Q';  // a table of the player's own before
    WriteSettings(old);
    std::string s = kToTheOptions + ChooseEntry(0, 5);
    for (int i = 0; i < ACTION_COUNT; ++i) s += "+4 tap Z\n";
    const RunResult r = Run(s + kAnswerTheMessage + kLeaveAndQuit);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    EXPECT_GE(Find(lines, "push #FFFFFF \"キーボード設定 (36/36)\\n\""), 0);
    EXPECT_GE(Find(lines,
                   "push #FFFFFF \"「項目選択 (上)」「項目選択 (下)」\\n「コマンド・攻撃」\\n"
                   "「キャンセル・メニュー」には、\\nそれぞれ別のキーを割り当ててください。"
                   "\\n設定は変更されませんでした。\""),
              0);
    EXPECT_GE(Find(lines, "window message \"「項目選択 (上)」「項目選択 (下)」\" 0"), 0);
    EXPECT_EQ(CountPrefix(lines, "window message"), 1);
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"),
              std::string(reinterpret_cast<const char*>(old.word), sizeof old.word));

    const RunResult again = Run(kToTheOptions + kLeaveAndQuit);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(CountPrefix(again.TraceLines(), "window select \"オプション\" 8"), 1);
}

// Stored tables that lock the menus: the title's menu and the option menu answer to the default
// menu keys, and the end writes the mended table (every other key and flag as stored) back.
TEST_F(OptionMenu, StoredTablesWithoutMenuKeysAreMendedWithTheDefaults) {
    struct Row {
        const char* name;
        uint32_t every;  // every key; or, with `menuOnly`, decide and cancel only
        bool menuOnly;
    };
    const Row rows[] = {
        {"every key Z", 'Z', false},
        {"every key 0", 0, false},
        {"every key Escape", 0x1B, false},
        {"decide and cancel 0", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Write();
        Settings stored = Defaults();
        for (int i = 0; i < ACTION_COUNT; ++i) {
            if (!row.menuOnly || i == 6 || i == 7) stored.word[6 + i] = row.every;
            stored.word[42 + i] = static_cast<uint32_t>(i);
        }
        WriteSettings(stored);
        const RunResult r = Run(kToTheOptions + kLeaveAndQuit);
        ASSERT_EQ(r.status, 0) << r.err;
        const Lines lines = r.TraceLines();
        EXPECT_EQ(CountPrefix(lines, "window select \"オプション\" 8"), 1);
        Settings mended = stored;
        for (int i = 4; i <= 7; ++i) {
            mended.word[6 + i] = static_cast<uint32_t>(kDefaultActionKeys[i]);
        }
        const Settings written = Written();
        EXPECT_TRUE(
            std::equal(std::begin(written.word), std::end(written.word), std::begin(mended.word)));
    }
}

// The pad: a released flag (a button, or an axis direction) is stored, Space stores none,
// Backspace steps back; Delete leaves with the old flags.
TEST_F(OptionMenu, PadAssignment) {
    Write();
    std::string s = "pump 1 joy attach 2 8\n" + kToTheOptions + ChooseEntry(0, 6);
    s += "+4 joy button 0 down\n+1 joy button 0 up\n";  // action 0: flag 12
    s += "+4 tap SPACE\n";                              // action 1: none
    s += "+4 tap BACK\n";                               // back to action 1
    s += "+4 joy button 3 down\n+1 joy button 3 up\n";  // action 1: flag 15
    for (int action = 2; action < ACTION_COUNT; ++action) {
        s += "+4 joy button " + std::to_string(action % 8) + " down\n+1 joy button " +
             std::to_string(action % 8) + " up\n";
    }
    const RunResult r = Run(s + kAnswerTheMessage + kLeaveAndQuit);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    EXPECT_GE(Find(lines, "push #FFFFFF \"ゲームパッド設定 (1/36)\\n\""), 0);
    EXPECT_GE(Find(lines,
                   "push #FFFFFF \"「コマンド・攻撃」に割り当てるボタンを押してください。\\n\\n\""),
              0);
    EXPECT_GE(Find(lines, "window message \"ゲームパッドの設定が完了しました。\""), 0);
    Settings written = Written();
    EXPECT_EQ(written.Flag(0), JOY_BUTTON_FLAG);
    EXPECT_EQ(written.Flag(1), JOY_BUTTON_FLAG + 3);
    for (int action = 2; action < ACTION_COUNT; ++action) {
        EXPECT_EQ(written.Flag(action), JOY_BUTTON_FLAG + action % 8) << "action " << action;
    }
    for (int i = 0; i < ACTION_COUNT; ++i) {
        EXPECT_EQ(written.Key(i), static_cast<uint32_t>(kDefaultActionKeys[i]));
    }

    // Delete on the third page: the flags of the run before stay.
    const RunResult left = Run("pump 1 joy attach 2 8\n" + kToTheOptions + ChooseEntry(0, 6) +
                               "+4 tap SPACE\n+4 tap SPACE\n+4 tap DELETE\n" + kLeaveAndQuit);
    ASSERT_EQ(left.status, 0) << left.err;
    written = Written();
    EXPECT_EQ(written.Flag(0), JOY_BUTTON_FLAG);
    EXPECT_EQ(written.Flag(1), JOY_BUTTON_FLAG + 3);
}

// A pad whose triggers rest at one end (axes 4 and 5, as a pad's triggers read): one pull of a
// trigger, let go, assigns one flag (the axis's "above" flag) to one action; nothing at rest
// assigns anything.
TEST_F(OptionMenu, PadAssignmentByTriggersThatRestAtOneEnd) {
    Write();
    std::string s =
        "pump 1 joy attach 6 8 32768 32768 32768 32768 0 0\n" + kToTheOptions + ChooseEntry(0, 6);
    s += "+4 joy axis 4 65535\n+2 joy axis 4 0\n";  // action 0: axis 4 above, flag 8
    s += "+4 joy axis 5 40000\n+1 joy axis 5 65535\n+1 joy axis 5 20000\n+1 joy axis 5 0\n";
    for (int action = 2; action < ACTION_COUNT; ++action) s += "+4 tap SPACE\n";
    const RunResult r = Run(s + kAnswerTheMessage + kLeaveAndQuit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(Find(r.TraceLines(), "window message \"ゲームパッドの設定が完了しました。\""), 0);
    const Settings written = Written();
    EXPECT_EQ(written.Flag(0), 8);
    EXPECT_EQ(written.Flag(1), 10);  // axis 5 above, once however the pull went
    for (int action = 2; action < ACTION_COUNT; ++action) {
        EXPECT_EQ(written.Flag(action), -1) << "action " << action;
    }
}

// ---- A kill during a write ---------------------------------------------------------------

// The player runs under a shell that waits for its "holding write" line and kills it then
// (or lets it end when no write holds).
const std::vector<std::string> kKillWhenHeld = {
    "sh", "-c",
    "f=$(mktemp); \"$@\" 2>\"$f\" & p=$!; "
    "while ! grep -q 'holding write' \"$f\"; do kill -0 $p 2>/dev/null || break; sleep 0.05; "
    "done; kill -9 $p 2>/dev/null; wait $p; s=$?; cat \"$f\" >&2; rm -f \"$f\"; exit $s",
    "sh"};

class KilledWrite : public OptionMenu {
public:
    RunResult RunKilled(const std::string& schedule, const std::string& hold) {
        const apptest::fs::path file = temp_.Path() / "schedule.txt";
        std::ofstream(file) << schedule;
        return apptest::RunHeadless(elsewhere_, {"--input", file.string(), "--hold-write", hold},
                                    {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()},
                                    kKillWhenHeld);
    }
    // Whether the project folder holds a file of that name.
    bool Holds(const std::string& name) const {
        const std::vector<std::string> names = Files();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : apptest::fs::directory_iterator(game_))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Back to the title writes Global.ks: killed before its rename, the old file stands byte for
// byte and the next run reads it; killed after it, the new one is whole.
TEST_F(KilledWrite, GlobalSaveAtBackToTitle) {
    SetSource(R"(globalsave int g_count = 0;
mapfunc MapA()
{
    g_count = g_count + 1;
    BackToTitle();
}
)");
    Write();
    const std::string schedule =
        "pump 3 tap Z\n" + kOpened + "+2 tap UP\n+3 tap Z\n" +  // new game
        "on \"phase title\" up Z\n+5 tap Z\n" + kOpened +       // the title again
        "+2 tap DOWN\n+3 tap DOWN\n+3 tap DOWN\n+3 tap Z\nlimit presents 5000\n";
    const RunResult first = Run(schedule);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(Saved({"g_count"}).at("g_count"), 1);
    const std::string old = GlobalSaveBytes();

    const RunResult held = RunKilled(schedule, "Global.ks:synced");
    EXPECT_EQ(held.status, 128 + 9) << held.err;
    EXPECT_NE(held.err.find("headless: holding write \"Global.ks\" synced"), std::string::npos);
    EXPECT_GE(Find(held.TraceLines(), "mapfunc \"MapA\""), 0);
    EXPECT_EQ(GlobalSaveBytes(), old);
    EXPECT_TRUE(Holds(".Global.ks.kestu-write"));  // what the kill left
    EXPECT_EQ(Saved({"g_count"}).at("g_count"), 1);

    // The next run reads the old file, and its write replaces what the kill left.
    const RunResult next = Run(schedule);
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Saved({"g_count"}).at("g_count"), 2);
    EXPECT_FALSE(Holds(".Global.ks.kestu-write"));

    const RunResult after = RunKilled(schedule, "Global.ks:renamed");
    EXPECT_EQ(after.status, 128 + 9) << after.err;
    EXPECT_EQ(Saved({"g_count"}).at("g_count"), 3);
}

// The end writes Config.dat: killed before the rename, the old settings stay; after it, the
// new ones are whole.
TEST_F(KilledWrite, SettingsAtTheEnd) {
    Write();
    const std::string schedule = kToTheOptions + ChooseEntry(0, 0) + ChooseDown(2) + kLeaveAndQuit;
    const RunResult plain = Run(kToTheOptions + kLeaveAndQuit);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string old = apptest::ReadFile(game_ / "Config.dat");
    ASSERT_EQ(Written().word[1], 3u);

    const RunResult held = RunKilled(schedule, "Config.dat:written");
    EXPECT_EQ(held.status, 128 + 9) << held.err;
    EXPECT_NE(held.err.find("headless: holding write \"Config.dat\" written"), std::string::npos);
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), old);

    const RunResult after = RunKilled(schedule, "Config.dat:renamed");
    EXPECT_EQ(after.status, 128 + 9) << after.err;
    EXPECT_EQ(Written().word[1], 5u);
    EXPECT_FALSE(Holds(".Config.dat.kestu-write"));
}

}  // namespace
