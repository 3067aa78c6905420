// The sample game's demo on fresh copies of the packed sample, as samples/play.sh plays it: the
// credits, the built-in title, the town, the fights, the hotkey, the switch, the inn's save, its
// load and the ending in order, no compile message and no soft fault, one trace for two runs, the
// files it leaves and what its screenshots show. And the sample as the writer packs it: the same
// bytes twice, both maps loaded by the player with every part of a kind the scenario has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/ProjectLoading.h"
#include "platform/Bitmap.h"
#include "platform/PathResolver.h"
#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"
#include "samples/art/SampleColours.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "tests/app/PlayFixture.h"
#include "tools/pack/Project.h"
#include "tools/pack/TempFolder.h"
#include "world/model/Map.h"

#ifndef KESTU_SAMPLE_FOLDER
#define KESTU_SAMPLE_FOLDER "build/test/sample"
#endif
#ifndef KESTU_SAMPLE_DEMO
#define KESTU_SAMPLE_DEMO "samples/demo.txt"
#endif
#ifndef KESTU_SAMPLE_DESCRIPTION
#define KESTU_SAMPLE_DESCRIPTION "build/test/sample-src/project.json"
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

// A translucent window lays its background pieces at 192/256 over the picture below.
uint32_t OverBlack(uint32_t colour) {
    uint32_t dimmed = 0;
    for (int shift : {16, 8, 0}) dimmed |= (((colour >> shift) & 0xFF) * 192 / 256) << shift;
    return dimmed;
}

bool AllBlack(const apptest::PngPicture& picture) {
    return !picture.pixels.empty() && std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                                  [](uint32_t pixel) { return pixel == 0; });
}

TEST(SampleDemo, PlaysTheWholeTaleInOrderTheSameTwice) {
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
          "window select \"魔法\"", "sound \"Cast.wav\"",
          // The medicine on common hotkey 1, as the hotkey page lists it; F1 uses it: its
          // target window, with no menu open.
          "push #FFFFFF \"薬草\\nホットキーに登録しました。\"", "push #FFFFFF \"アイテム(薬草)\"",
          "window select \"使用対象\"",
          // D hands control to the companion, the mini status marks her; D again gives it back.
          "push #FF8080 \"ミオ\\n\"", "push #FF8080 \"アキラ\\n\"",
          "window message \"アキラは『星の鍵』を獲得しました。\"", "map \"Town.map\" ok",
          "sound \"Inn.wav\"", "window message \"セーブ: データ0\"", "phase title",
          "flow CLoadHandler", "map \"Town.map\" ok",
          // The save brought the tale back: the elder asked for the key, so the key ends it.
          "window message \"おお、それは星の鍵！", "window message \"これで町に星の光が戻る。",
          "flow CInitHandler", "phase title",
          // The title's quit.
          "flow CShutDownHandler", "shutdown PostQuitMessage"}) {
        const int at = Find(lines, step, from);
        ASSERT_GE(at, 0) << "missing after line " << from << ": " << step;
        from = size_t(at) + 1;
    }
    // The medicine's window came from the hotkey in play: the last window before it is the
    // main menu, closed by its cancel.
    {
        const int used = Find(lines, "window select \"使用対象\"");
        ASSERT_GT(used, 0);
        int before = used - 1;
        while (before > 0 && lines[size_t(before)].rfind("window select ", 0) != 0) --before;
        EXPECT_EQ(lines[size_t(before)].rfind("window select \"アキラ\"", 0), 0u);
        const int cancel = Find(lines, "sound \"Cancel.wav\"", size_t(before));
        EXPECT_TRUE(cancel > before && cancel < used) << cancel;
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
    // The reloaded town compared the game with the record made before the inn's save: one
    // medicine of the hero's, two bought and two from the chest, less the one F1 used; the
    // hero leading again after the two switches. The ending counted one clear.
    const auto saved = apptest::SavedValues(
        run.game, key,
        {"g_loadCheck", "g_savedLevel", "g_savedMedicine", "g_savedLeader", "g_clearCount"});
    EXPECT_EQ(saved.at("g_loadCheck"), 1);
    EXPECT_GE(saved.at("g_savedLevel"), 2);
    EXPECT_EQ(saved.at("g_savedMedicine"), 4);
    EXPECT_EQ(saved.at("g_savedLeader"), 1);
    EXPECT_EQ(saved.at("g_clearCount"), 1);

    // The screenshots, each named on stdout.
    const Lines out = run.result.OutLines();
    const char* names[] = {
        "01-title.png",   "02-elder.png",         "03-shop.png",       "04-shop-medicine.png",
        "05-chest.png",   "05-chest-emptied.png", "06-level-up.png",   "07-learning.png",
        "08-casting.png", "09-ring-of-fire.png",  "09-menu.png",       "09-menu-after-items.png",
        "10-hotkeys.png", "11-medicine.png",      "12-switched.png",   "13-fight.png",
        "14-key.png",     "15-night.png",         "16-saved.png",      "17-reloaded.png",
        "18-thanks.png",  "19-ending.png",        "20-title-again.png"};
    for (const char* name : names) {
        const std::string path = (run.shots / name).string();
        EXPECT_NE(std::find(out.begin(), out.end(), "screenshot " + path), out.end()) << name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
    }
    // What they show, in the sample's own colours. Windows stand on a grid of 16-pixel cells,
    // their frame one cell around their content.
    using namespace sampleart;
    {
        // The elder's words: the script's window at cell (10, 23), its frame's left line two
        // pixels in, its background below the black beyond the town; his face in the face
        // window at cell (0, 20), inside the screen right beside it: the face window's right
        // and bottom frame lines two pixels in from its edges at x = 160 and y = 480.
        const apptest::PngPicture elder = apptest::ReadPng(run.shots / "02-elder.png");
        EXPECT_EQ(elder.At(162, 424), kFrameLine);
        EXPECT_EQ(elder.At(166, 370), kFrameLine);
        EXPECT_EQ(elder.At(300, 456), OverBlack(kFrameBackground));
        EXPECT_EQ(elder.At(157, 400), kFrameLine);
        EXPECT_EQ(elder.At(80, 477), kFrameLine);
        EXPECT_EQ(elder.At(80, 400), kLooks[kElderLook].skin);
    }
    {
        // The shop's purchase window shows the medicine in a picture window at cell (19, 7):
        // the 64-pixel picture in the middle of its 160, the flask on the item ground.
        const apptest::PngPicture shop = apptest::ReadPng(run.shots / "04-shop-medicine.png");
        EXPECT_EQ(shop.At(384, 198), kMedicineFlask);
        EXPECT_EQ(shop.At(356, 220), kItemGround);
        // The leader's drop: the star key in the picture window at cell (26, 1).
        const apptest::PngPicture key = apptest::ReadPng(run.shots / "14-key.png");
        EXPECT_EQ(key.At(476, 95), kKeyGold);
        EXPECT_EQ(key.At(485, 95), kItemGround);
    }
    {
        // The chest after its 50 gold were taken: "預金額: 0ゴールド" on row 3 of the window at
        // cell (0, 0), its text from x = 32, one half-width cell shorter than the "50ゴールド"
        // it replaced. Where the old text's last cell stood there is only the window's back
        // over the black beyond the town, laid once.
        const apptest::PngPicture chest = apptest::ReadPng(run.shots / "05-chest-emptied.png");
        for (int y = 64; y < 80; ++y)
            for (int x = 168; x < 176; ++x)
                ASSERT_EQ(chest.At(x, y), OverBlack(kFrameBackground)) << x << "," << y;
    }
    {
        // The main menu after the item page is the main menu as it was before the page, but
        // for the hand on the chosen row: nothing of the item windows (their frame lines right
        // of the menu) and no second picture of the menu under its own.
        const apptest::PngPicture before = apptest::ReadPng(run.shots / "09-menu.png");
        const apptest::PngPicture after = apptest::ReadPng(run.shots / "09-menu-after-items.png");
        ASSERT_EQ(before.width, 640);
        ASSERT_EQ(after.width, 640);
        const auto hand = [](int x, int y) { return x >= 16 && x < 32 && y >= 32 && y < 64; };
        int differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (!hand(x, y) && before.At(x, y) != after.At(x, y)) ++differ;
        EXPECT_EQ(differ, 0);
        for (int y = 16; y < 80; ++y)
            for (int x = 272; x < 288; ++x) ASSERT_NE(after.At(x, y), kFrameLine) << x << "," << y;
    }
    {
        // The compass in its window at cell (0, 26), its picture from (16, 432), the view in its
        // first direction: the north half of the needle towards the upper right, the south
        // half the other way (CompassNeedlePointsToTheMapsNorth checks every direction).
        const apptest::PngPicture town = apptest::ReadPng(run.shots / "17-reloaded.png");
        EXPECT_EQ(town.At(56, 444), kCompassNorth);
        EXPECT_EQ(town.At(40, 452), kCompassSouth);
    }
    // The operated character stands in the middle of the view: the hero while he casts, the
    // companion after the switch.
    EXPECT_EQ(apptest::PngPixel(run.shots / "08-casting.png", 322, 226), kLooks[kHeroLook].body);
    EXPECT_EQ(apptest::PngPixel(run.shots / "12-switched.png", 322, 226),
              kLooks[kCompanionLook].body);
    // The fades to black: the night at the inn and the ending's way back to the title.
    EXPECT_TRUE(AllBlack(apptest::ReadPng(run.shots / "15-night.png")));
    EXPECT_TRUE(AllBlack(apptest::ReadPng(run.shots / "19-ending.png")));

    // A second run on another fresh copy gives the same trace, hashes included.
    const DemoRun again = PlayDemo(temp.Path() / "second");
    ASSERT_EQ(again.result.status, 0) << again.result.err;
    EXPECT_EQ(Deterministic(again.result.TraceLines()), Deterministic(lines));
}

// Every file under `folder` by its path inside it, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] =
                apptest::ReadFile(entry.path());
    }
    return files;
}

// The parts of a map's cells whose kind the scenario does not have.
int PartsWithoutKind(const CMap& map) {
    int missing = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            for (const CMapSurface* s = map.GetCell(x, y); s != nullptr; s = s->Next()) {
                if (s->kind == nullptr) ++missing;
                for (const CMapObject* o = s->objects; o != nullptr; o = o->Next())
                    if (o->kind == nullptr) ++missing;
            }
    return missing;
}

TEST(SampleProject, PacksTheSameTwiceAndLoadsEveryMapWithItsKinds) {
    kestu::pack::TempFolder temp;
    std::vector<std::string> errors;
    ASSERT_TRUE(kestu::pack::PackDescription(KESTU_SAMPLE_DESCRIPTION, temp.Path() / "a", errors))
        << (errors.empty() ? "" : errors.front());
    ASSERT_TRUE(kestu::pack::PackDescription(KESTU_SAMPLE_DESCRIPTION, temp.Path() / "b", errors));
    const auto first = FilesUnder(temp.Path() / "a");
    EXPECT_EQ(first.size(), FilesUnder(temp.Path() / "b").size());
    EXPECT_TRUE(first == FilesUnder(temp.Path() / "b"));
    EXPECT_EQ(first.count("MAP/Town.map") + first.count("MAP/Field.map"), 2u);

    // As the player loads it: the scenario, then each map, every surface and object of every
    // cell of a kind the scenario has.
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    GetPathResolver().SetProjectFolder((temp.Path() / "a").string() + "/");
    ASSERT_TRUE(LoadScenarioData("Main.ks2"));
    for (const auto& [name, width] : {std::pair{"Town.map", 16}, std::pair{"Field.map", 24}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(LoadMapFile(name));
        EXPECT_EQ(g_currentMap->width, width);
        EXPECT_EQ(g_currentMap->height, width);
        EXPECT_EQ(PartsWithoutKind(*g_currentMap), 0);
    }
    delete g_currentMap;
    g_currentMap = new CMap(0, 0);
    delete g_scenarioData;
    g_scenarioData = nullptr;
}

// The compass against the view's own projection: in each of the four view directions the red
// half of the needle points where the view draws the map's north. North is the map page's up:
// the page shows the field below the town, and the town's gate posts, between which the way to
// the field leaves it, stand in its last row.
TEST(SampleProject, CompassNeedlePointsToTheMapsNorthInEveryViewDirection) {
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    PathResolver& resolver = GetPathResolver();
    resolver.SetProjectFolder(std::string(KESTU_SAMPLE_FOLDER) + "/");
    ASSERT_TRUE(LoadScenarioData("Main.ks2"));
    ASSERT_TRUE(LoadMapFile("Field.map"));
    const int32_t fieldMarkerY = g_currentMap->markerY.value;
    ASSERT_TRUE(LoadMapFile("Town.map"));
    const CMap& town = *g_currentMap;
    EXPECT_GT(fieldMarkerY, town.markerY.value);

    const std::string gatePost = kestu::Cp932Literal("門柱");
    std::vector<std::pair<int32_t, int32_t>> posts;
    for (int32_t y = 0; y < town.height; ++y)
        for (int32_t x = 0; x < town.width; ++x)
            for (const CMapSurface* s = town.GetCell(x, y); s != nullptr; s = s->Next())
                for (const CMapObject* o = s->objects; o != nullptr; o = o->Next())
                    if (o->kind != nullptr && gatePost == o->kind->name.text)
                        posts.push_back({x, y});
    ASSERT_FALSE(posts.empty());
    for (const auto& [x, y] : posts) EXPECT_EQ(y, town.height - 1) << x;

    resolver.EnterProjectFolder();
    ASSERT_TRUE(resolver.ChangeDirectory("DATA"));
    CBitmap compass;
    ASSERT_TRUE(compass.LoadFile("_Compass.bmp"));
    compass.Unscramble(g_scenarioData->scenarioKey.text);
    ASSERT_EQ(compass.width, 64);
    ASSERT_EQ(compass.height, 128);

    const int32_t middle = town.width / 2;
    for (int32_t d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        // On the screen: one cell's step north, and the way from the middle to the gate posts.
        int32_t mx = 0, my = 0, nx = 0, ny = 0;
        town.ProjectCell(&mx, &my, middle, middle, 0, 0, d);
        town.ProjectCell(&nx, &ny, middle, middle - 1, 0, 0, d);
        const double northX = nx - mx, northY = ny - my;
        double gateX = 0, gateY = 0;
        for (const auto& [x, y] : posts) {
            int32_t px = 0, py = 0;
            town.ProjectCell(&px, &py, x, y, 0, 0, d);
            gateX += double(px - mx) / double(posts.size());
            gateY += double(py - my) / double(posts.size());
        }
        EXPECT_LT(northX * gateX + northY * gateY, 0.0);
        // The needle's red half: the mean of its pixels, from the middle of picture d.
        double redX = 0, redY = 0;
        int red = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                if ((compass.pixels[size_t(32 * d + y) * 64 + size_t(x)] & 0xFFFFFF) ==
                    sampleart::kCompassNorth) {
                    redX += x - 32;
                    redY += y - 16;
                    ++red;
                }
        ASSERT_GT(red, 0);
        const double cosine =
            (redX * northX + redY * northY) / (std::hypot(redX, redY) * std::hypot(northX, northY));
        EXPECT_GT(cosine, 0.99) << "red (" << redX / red << ", " << redY / red << "), north ("
                                << northX << ", " << northY << ")";
    }
    delete g_currentMap;
    g_currentMap = new CMap(0, 0);
    delete g_scenarioData;
    g_scenarioData = nullptr;
}

}  // namespace
