// The sample game's demo on fresh copies of the packed sample, as samples/play.sh plays it: the
// credits, the built-in title, the town, the first fight, the inn's save and its load in order, no
// compile message and no soft fault, one trace for two runs, the files and the screenshots it
// leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/TextCodec.h"
#include "tests/app/PlayFixture.h"
#include "tools/pack/TempFolder.h"

#ifndef KESTU_SAMPLE_FOLDER
#define KESTU_SAMPLE_FOLDER "build/test/sample"
#endif
#ifndef KESTU_SAMPLE_DEMO
#define KESTU_SAMPLE_DEMO "samples/demo.txt"
#endif

namespace {

using apptest::Find;
using apptest::RunResult;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

struct DemoRun {
    RunResult result;
    fs::path game;
    fs::path shots;
};

// Plays the demo on a fresh copy of the sample inside `temp`.
DemoRun PlayDemo(const fs::path& temp) {
    DemoRun run;
    run.game = temp / "demo";
    run.shots = temp / "shots";
    fs::create_directories(temp);
    fs::copy(KESTU_SAMPLE_FOLDER, run.game, fs::copy_options::recursive);
    // The game as packed: without the player, the settings and the saves a play in the window
    // may have left beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(run.game)) {
        const std::string name = entry.path().filename().string();
        const bool saved = name == "Config.dat" || name.rfind("Global.ks", 0) == 0 ||
                           (name.rfind("Local", 0) == 0 && name.size() > 3 &&
                            name.compare(name.size() - 3, 3, ".ks") == 0) ||
                           name.find(".kestu-write") != std::string::npos;
        if (name == "kestu2run" || saved) fs::remove(entry.path());
    }
    fs::create_directories(run.shots);
    run.result =
        apptest::RunHeadless(temp,
                             {"--exe-folder", run.game.string(), "--input", KESTU_SAMPLE_DEMO,
                              "--shots", run.shots.string(), "--compile-log"},
                             {});
    return run;
}

// The trace without the one line that measures real time.
Lines Deterministic(const Lines& lines) {
    Lines kept;
    for (const std::string& line : lines) {
        if (line.rfind("real-ms ", 0) != 0) kept.push_back(line);
    }
    return kept;
}

TEST(SampleDemo, PlaysTheTownTheFightTheSaveAndTheLoadInOrderTheSameTwice) {
    kestu::pack::TempFolder temp;
    const DemoRun run = PlayDemo(temp.Path() / "first");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const Lines lines = run.result.TraceLines();

    // The credits: 94 pictures before the title.
    const int title = Find(lines, "phase title");
    ASSERT_GE(title, 0);
    EXPECT_EQ(apptest::CountPrefix(lines, "present ", 0, size_t(title)), 94);
    size_t from = size_t(title);
    for (const char* step :
         {"flow CNewHandler", "map \"Town.map\" ok", "window message \"よく来なさった。",
          "window select \"商品一覧\"", "window message \"『薬草』を購入しました。\"",
          "window select \"宝箱\"", "map \"Field.map\" ok",
          "push #FFFFFF \"アキラのレベルが2になりました。\"", "window message \"火炎陣\"",
          "window select \"魔法\"", "sound \"Cast.wav\"", "map \"Town.map\" ok",
          "window message \"セーブ: データ0\"", "phase title", "flow CLoadHandler",
          "map \"Town.map\" ok",
          // The save brought the tale back: the elder remembers that he asked for the key.
          "window message \"星の鍵は草原の大スライム", "shutdown PostQuitMessage"}) {
        const int at = Find(lines, step, from);
        ASSERT_GE(at, 0) << "missing after line " << from << ": " << step;
        from = size_t(at) + 1;
    }
    // Two medicines for 20 of the 100 the hero starts with, the chest's 50 on top.
    EXPECT_GE(Find(lines, "option #FFFFFF \"所持金: 130ゴールド\""), 0);

    // Nothing the scripts did went wrong.
    EXPECT_EQ(run.result.err.find("Error"), std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.err.find("touches no live block"), std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.err.find("stand-in"), std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.out.find("box "), std::string::npos) << run.result.out;

    // The files it leaves: the settings, the global save and the inn's save in slot 0, listed
    // by the load menu with the fake clock's date and time.
    EXPECT_EQ(fs::file_size(run.game / "Config.dat"), 312u);
    EXPECT_TRUE(fs::is_regular_file(run.game / "Global.ks"));
    EXPECT_TRUE(fs::is_regular_file(run.game / "Local0000.ks"));
    EXPECT_GE(Find(lines, "push #FFFFFF \"01/02/03 04:05:06\\n\""), 0);
    // The inn's save: the fake clock, the town, the hero after his level-up.
    const std::string key = kestu::Cp932Literal("星影の旅路サンプル鍵");
    const apptest::Slot slot = apptest::ReadSlotFile(run.game / "Local0000.ks", key);
    ASSERT_TRUE(slot.read);
    EXPECT_EQ(slot.date, "01/02/03");
    EXPECT_EQ(slot.time, "04:05:06");
    EXPECT_EQ(slot.map, "星見の町");
    EXPECT_EQ(slot.name, "アキラ");
    EXPECT_GE(slot.level, 2u);
    // The reloaded town compared the game with the record made before the inn's save.
    const auto saved = apptest::SavedValues(run.game, key, {"g_loadCheck", "g_savedLevel"});
    EXPECT_EQ(saved.at("g_loadCheck"), 1);
    EXPECT_GE(saved.at("g_savedLevel"), 2);

    // The screenshots, each named on stdout; the elder's face stands beside his words.
    const Lines out = run.result.OutLines();
    const char* names[] = {"01-title.png",   "02-elder.png",       "03-shop.png",
                           "04-chest.png",   "05-level-up.png",    "06-learning.png",
                           "07-casting.png", "08-ring-of-fire.png"};
    for (const char* name : names) {
        const std::string path = (run.shots / name).string();
        EXPECT_NE(std::find(out.begin(), out.end(), "screenshot " + path), out.end()) << name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
    }
    EXPECT_EQ(apptest::PngPixel(run.shots / "02-elder.png", 80, 430), 0xE0B890u);

    // A second run on another fresh copy gives the same trace, hashes included.
    const DemoRun again = PlayDemo(temp.Path() / "second");
    ASSERT_EQ(again.result.status, 0) << again.result.err;
    EXPECT_EQ(Deterministic(again.result.TraceLines()), Deterministic(lines));
}

}  // namespace
