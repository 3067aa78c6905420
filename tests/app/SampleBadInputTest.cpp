// Bad input on the sample game, each run on a fresh copy of the sample as its description packs
// it and played headless from its credits on, through its own demo where a run needs to get
// somewhere: a copy without the field's map, a save slot of random bytes and one whose game is
// damaged, the scripts repacked with a source renamed, a read-only copy played by an
// unprivileged user, Escape at seeded points of the demo, title music of every shape, and
// bursts of quit signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/app/BadInputChecks.h"
#include "tests/app/e2e/WorldRun.h"
#include "tests/platform/MidiShapes.h"
#include "tools/pack/Project.h"
#include "tools/pack/TempFolder.h"

namespace {

using apptest::Boxes;
using apptest::CountPrefix;
using apptest::Find;
using apptest::RunResult;
using e2e::WorldRun;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const fs::path kSource = KESTU_SAMPLE_SOURCE;  // the description and the sources, with the art
const fs::path kDemo = KESTU_SAMPLE_DEMO;
const fs::path kSchedules = KESTU_SAMPLE_BAD;

// Where the demo is cut: its walk out of the town's gate, and the box its inn's save shows.
const char* const kToTheField = "on \"music \\\"Field.mid\\\"\"";
const char* const kSaveDone = "on \"window message \\\"セーブ: データ0\\\"\"";

// Each of `steps` begins a trace line of the run, in this order.
void ExpectInOrder(const RunResult& r, const std::vector<std::string>& steps) {
    const Lines lines = r.TraceLines();
    size_t from = 0;
    for (const std::string& step : steps) {
        const int at = Find(lines, step, from);
        if (at < 0) {
            ADD_FAILURE() << "missing after line " << from << ": " << step << "\n"
                          << WorldRun::Story(r);
            return;
        }
        from = size_t(at) + 1;
    }
}

class SampleBadInput : public ::testing::Test {
public:
    kestu::pack::TempFolder temp_;
    fs::path packed_ = temp_.Path() / "packed";
    fs::path game_ = temp_.Path() / "game";
    const std::string key_ = kestu::Cp932Literal("星影の旅路サンプル鍵");

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Pack(kSource, packed_));
        FreshCopy();
    }

    // Packs the description in `source` into `game`.
    static void Pack(const fs::path& source, const fs::path& game) {
        std::vector<std::string> errors;
        ASSERT_TRUE(kestu::pack::PackDescription(source / "project.json", game, errors))
            << errors.front();
    }
    // The game folder as packed, without anything an earlier run left.
    void FreshCopy() {
        fs::remove_all(game_);
        fs::copy(packed_, game_, fs::copy_options::recursive);
    }

    static std::string Schedule(const std::string& name) {
        const std::string text = apptest::ReadFile(kSchedules / name);
        EXPECT_FALSE(text.empty()) << name;
        return text;
    }
    // The demo's lines before the first that begins with `line` (all of them for an empty one).
    static std::string DemoBefore(const std::string& line = "") {
        std::istringstream demo(apptest::ReadFile(kDemo));
        std::string kept;
        for (std::string each; std::getline(demo, each);) {
            if (!line.empty() && each.rfind(line, 0) == 0) return kept;
            kept += each + "\n";
        }
        EXPECT_TRUE(line.empty()) << "the demo has no line " << line;
        return kept;
    }

    // Plays the game folder from its start with the schedule; `prefix` runs the player.
    RunResult Run(const std::string& schedule, const std::vector<std::string>& prefix = {}) {
        const fs::path file = temp_.Path() / "schedule.txt";
        std::ofstream(file) << schedule;
        RunResult r = apptest::RunHeadless(
            temp_.Path(),
            {"--exe-folder", game_.string(), "--input", file.string(), "--compile-log"}, {},
            prefix);
        EXPECT_EQ(r.err.find("Line: "), std::string::npos) << r.err;
        return r;
    }
    // The demo up to its inn's save, then a close: Global.ks and slot 0 in the game folder.
    void PlayToTheSave() {
        const RunResult r = Run(DemoBefore(kSaveDone) + Schedule("saved.txt"));
        ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
        ASSERT_TRUE(apptest::ReadSlotFile(game_ / "Local0000.ks", key_).read) << WorldRun::Story(r);
        ASSERT_TRUE(fs::is_regular_file(game_ / "Global.ks"));
    }
};

TEST_F(SampleBadInput, ACopyWithoutTheFieldMapStopsAtTheTownsGate) {
    fs::remove(game_ / "MAP" / "Field.map");
    const RunResult r = Run(DemoBefore(kToTheField) + Schedule("nomap.txt"));
    ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
    const Lines lines = r.TraceLines();
    const int town = Find(lines, "mapfunc \"Town\"");
    ASSERT_GE(town, 0) << WorldRun::Story(r);
    apptest::ExpectGateWithoutItsMap(lines, town, WorldRun::Story(r));
    EXPECT_EQ(Boxes(r).size(), 1u) << WorldRun::Story(r);
    EXPECT_EQ(Find(lines, "mapfunc \"Field\""), -1);
    EXPECT_GT(Find(lines, "shutdown PostQuitMessage", size_t(town)), town);
}

// Random bytes do not unscramble: the slot lists as empty, choosing it says there is no file;
// the load menu stays, and cancelled, the title quits. The file is left as it was.
TEST_F(SampleBadInput, ASlotOfRandomBytesListsAsEmptyAndTheLoadMenuStays) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheSave());
    const std::string bytes = apptest::RandomBytes(35, fs::file_size(game_ / "Local0000.ks"));
    std::ofstream(game_ / "Local0000.ks", std::ios::binary) << bytes;
    const RunResult r = Run(Schedule("load.txt"));
    ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
    apptest::ExpectSlotRefusedAsNoData(r, WorldRun::Story(r));
    EXPECT_TRUE(Boxes(r).empty()) << WorldRun::Story(r);
    EXPECT_GE(Find(r.TraceLines(), "shutdown PostQuitMessage"), 0);
    EXPECT_EQ(apptest::ReadFile(game_ / "Local0000.ks"), bytes);
}

// A slot whose envelope and header are whole but whose game is random bytes lists with its
// header; loaded, it gives the damaged-file box and the title again, nothing of it played.
TEST_F(SampleBadInput, ASlotWithADamagedGameGoesBackToTheTitle) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheSave());
    ASSERT_NO_FATAL_FAILURE(apptest::DamageSlotGame(game_ / "Local0000.ks", key_, 350));
    const RunResult r = Run(Schedule("damaged.txt"));
    ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
    apptest::ExpectDamagedSlotBackToTheTitle(r, WorldRun::Story(r));
    EXPECT_EQ(Boxes(r).size(), 1u) << WorldRun::Story(r);
    EXPECT_EQ(Find(r.TraceLines(), "mapfunc "), -1);
    EXPECT_GE(Find(r.TraceLines(), "shutdown PostQuitMessage"), 0);
}

// The scripts of a source renamed no longer fit the global save a play left: its damaged-file
// box at the start, the old file kept as the backup, and the new save of the renamed scripts'
// first values.
TEST_F(SampleBadInput, ARenamedSourceKeepsTheOldGlobalSaveAsItsBackup) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheSave());
    const std::string saved = apptest::ReadFile(game_ / "Global.ks");
    ASSERT_GE(apptest::SavedValues(game_, key_, {"g_savedLevel"}).at("g_savedLevel"), 2);

    const fs::path source = temp_.Path() / "source";
    fs::copy(kSource, source, fs::copy_options::recursive);
    kestu::pack::Json description =
        kestu::pack::Json::parse(apptest::ReadFile(source / "project.json"));
    bool renamed = false;
    for (kestu::pack::Json& entry : description["scripts"]["sources"]) {
        if (entry["name"] != "Field.ks") continue;
        fs::rename(source / entry["file"].get<std::string>(), source / "Meadow.ks");
        entry["name"] = "Meadow.ks";
        entry["file"] = "Meadow.ks";
        renamed = true;
    }
    ASSERT_TRUE(renamed);
    std::ofstream(source / "project.json") << description.dump(1);
    fs::remove_all(game_);
    ASSERT_NO_FATAL_FAILURE(Pack(source, game_));
    std::ofstream(game_ / "Global.ks", std::ios::binary) << saved;

    const RunResult r = Run(Schedule("title.txt") + "answer ok\n");
    ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
    apptest::ExpectGlobalSaveRefusedAndKept(r, game_, saved, WorldRun::Story(r));
    EXPECT_TRUE(apptest::WholeSaveFile(game_ / "Global.ks", key_));
    EXPECT_EQ(apptest::SavedValues(game_, key_, {"g_savedLevel"}).at("g_savedLevel"), 0);
}

// Played by a user who cannot write the copy, the game plays on: the town, the field, the inn;
// every write of Global.ks and the inn's save end in their box, and no file changes.
TEST_F(SampleBadInput, AReadOnlyCopyPlaysAndWritesNothing) {
    const auto before = apptest::Snapshot(game_);
    const apptest::ReadOnlyPlay readOnly(game_, {temp_.Path()}, {});
    if (!readOnly.Prefix()) GTEST_SKIP() << "no setpriv to play as an unprivileged user";
    const RunResult r = Run(DemoBefore(kSaveDone) + Schedule("readonly.txt"), *readOnly.Prefix());
    ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
    ExpectInOrder(r, {"map \"Town.map\" ok", "map \"Field.map\" ok", "map \"Town.map\" ok",
                      "sound \"Inn.wav\"", "window select \"セーブ\"", "box ",
                      "window select \"セーブ\"", "shutdown PostQuitMessage"});
    const auto writes = apptest::ReadOnlyPlay::Count(r);
    EXPECT_EQ(writes.global, 2) << WorldRun::Story(r);  // the save menu's and the end's
    EXPECT_EQ(writes.slot, 1) << WorldRun::Story(r);
    EXPECT_EQ(apptest::Snapshot(game_), before);
}

// Escape at 10 seeded points of the demo: each run ends in order within the end's fade, leaves
// only whole files, and the next start shows no box. The points are played in two halves, each
// a test of its own, so that each stays well within a test's time under the sanitizers.
class SampleEscape : public SampleBadInput, public ::testing::WithParamInterface<int> {};

TEST_P(SampleEscape, AtSeededPointsOfTheDemoTheGameEndsInOrder) {
    const std::string demo = DemoBefore();
    const RunResult whole = Run(demo);
    ASSERT_EQ(whole.status, 0) << WorldRun::Story(whole);
    const int presents = CountPrefix(whole.TraceLines(), "present ");
    ASSERT_GT(presents, 94);
    const std::vector<int> points = apptest::SeededPresents(3500, 10, presents);
    const auto half = points.begin() + 5 * GetParam();
    for (const int at : std::vector<int>(half, half + 5)) {
        SCOPED_TRACE("Escape at present " + std::to_string(at));
        FreshCopy();
        const RunResult r = Run(demo + "present " + std::to_string(at) + " tap ESCAPE\n");
        ASSERT_EQ(r.status, 0) << WorldRun::Story(r);
        EXPECT_LE(CountPrefix(r.TraceLines(), "present "), at + 16);  // at most the end's fade
        const Lines steps = apptest::Steps(r.TraceLines());
        EXPECT_EQ(steps.empty() ? "" : steps.back(), "shutdown PostQuitMessage");
        EXPECT_TRUE(Boxes(r).empty()) << WorldRun::Story(r);
        apptest::ExpectWholeFilesLeft(game_, key_);
        const RunResult next = Run(Schedule("title.txt"));
        EXPECT_EQ(next.status, 0) << WorldRun::Story(next);
        EXPECT_TRUE(Boxes(next).empty()) << WorldRun::Story(next);
    }
}

INSTANTIATE_TEST_SUITE_P(Halves, SampleEscape, ::testing::Values(0, 1));

// The title music replaced by a MIDI file of each shape, the ones that play and the ones our
// reading refuses: the title comes, its cursor moves with its sound, and the run ends by its
// frame limit; asked again and sent SIGTERM after the cursor's sound, it ends in order.
class SampleTitleMusic : public SampleBadInput,
                         public ::testing::WithParamInterface<kestu::testing::MidiShape> {
public:
    // A player held for good ignores its limit and the signal alike: killed after two minutes,
    // the run fails instead of hanging.
    static std::vector<std::string> Watched() { return {"timeout", "-s", "KILL", "120"}; }
};

TEST_P(SampleTitleMusic, TheTitlePlaysAndEndsByItsLimitAndBySigterm) {
    const kestu::testing::MidiShape& shape = GetParam();
    std::ofstream(game_ / "SOUND" / "Title.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(shape.bytes.data()),
               std::streamsize(shape.bytes.size()));
    const std::string title =
        "on \"phase title\" tap Z\non \"window select\" tap DOWN\n+3 tap DOWN\n";
    const std::string music =
        std::string("music \"Title.mid\" loop=1 -> ") + (shape.accepted ? "1" : "0");
    const char* const cursor = "sound \"Select.wav\"";

    const RunResult limited = Run(title + "limit presents 150\n", Watched());
    EXPECT_EQ(limited.status, kestu::HeadlessHost::kLimitExitStatus) << WorldRun::Story(limited);
    EXPECT_NE(limited.err.find("headless: limit reached (presents)"), std::string::npos);
    ExpectInOrder(limited, {music, "window select", cursor, cursor});

    const fs::path schedule = temp_.Path() / "title.txt";
    std::ofstream(schedule) << title;
    const apptest::SentRun signalled = apptest::RunHeadlessAndSend(
        temp_.Path(), {"--exe-folder", game_.string(), "--input", schedule.string()}, {}, cursor,
        false, 0, [](pid_t pid) { kill(pid, SIGTERM); });
    EXPECT_EQ(signalled.result.status, 0) << WorldRun::Story(signalled.result);
    ExpectInOrder(signalled.result, {music, cursor, "shutdown SaveGlobalSave",
                                     "shutdown SaveConfig", "shutdown PostQuitMessage"});
}

INSTANTIATE_TEST_SUITE_P(Shapes, SampleTitleMusic,
                         ::testing::ValuesIn(kestu::testing::MidiShapes()),
                         [](const auto& info) { return info.param.name; });

// A burst of 300 quit signals, SIGTERM and SIGINT by turns, sent as the start-up has opened the
// window, as the title begins, while the inn's save holds its write of slot 0, and in the
// demo's fight: each run ends in one orderly shutdown and leaves only whole files, and the next
// start shows no box.
TEST_F(SampleBadInput, ABurstOfQuitSignalsEndsInOneOrderlyShutdown) {
    const struct {
        const char* name;
        const char* wanted;
        bool onStderr;
        std::vector<std::string> options;
    } moments[] = {
        {"the start-up", "step InitServices", false, {}},
        {"the title", "step RunTitle", false, {}},
        {"a save's atomic write",
         "headless: holding write \"Local0000.ks\" written",
         true,
         {"--hold-write", "Local0000.ks:written"}},
        {"the fight", "sound \"Hit.wav\"", false, {}},
    };
    const fs::path schedule = temp_.Path() / "demo.txt";
    std::ofstream(schedule) << DemoBefore();
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        FreshCopy();
        std::vector<std::string> options = {"--exe-folder", game_.string(), "--input",
                                            schedule.string()};
        options.insert(options.end(), moment.options.begin(), moment.options.end());
        const apptest::SentRun s = apptest::RunHeadlessAndSend(
            temp_.Path(), options, {}, moment.wanted, moment.onStderr, 0, [](pid_t pid) {
                for (int i = 0; i < 300; ++i) kill(pid, i % 2 == 0 ? SIGTERM : SIGINT);
            });
        ASSERT_GT(s.sentMs, 0) << WorldRun::Story(s.result);
        EXPECT_EQ(s.result.status, 0) << WorldRun::Story(s.result);
        const Lines lines = s.result.TraceLines();
        EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1);
        const Lines steps = apptest::Steps(lines);
        EXPECT_EQ(steps.empty() ? "" : steps.back(), "shutdown PostQuitMessage");
        apptest::ExpectWholeFilesLeft(game_, key_);
        const RunResult next = Run(Schedule("title.txt"));
        EXPECT_EQ(next.status, 0) << WorldRun::Story(next);
        EXPECT_TRUE(Boxes(next).empty()) << WorldRun::Story(next);
    }
}

}  // namespace
