// Bad input end to end on a small game (a town with an inn, a gate to the field): a copy
// without the field's map, a damaged save slot, scripts whose source was renamed, a read-only
// copy played by an unprivileged user, and Escape at seeded points of a game.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/BadInputChecks.h"
#include "tests/app/e2e/WorldRun.h"

namespace {

using apptest::Boxes;
using apptest::CountPrefix;
using apptest::Find;
using e2e::Lines;
using e2e::WorldRun;
namespace fs = std::filesystem;

class BadInput : public WorldRun {
public:
    void SetUp() override {
        WorldRun::SetUp();
        Load("bad");
    }
};

TEST_F(BadInput, ACopyWithoutTheFieldMapStopsAtTheGate) {
    kestu::pack::Json& maps = project_["maps"];
    for (size_t i = 0; i < maps.size(); ++i)
        if (maps[i]["file"] == "Field.map") maps.erase(i);
    Write();
    const e2e::RunResult r = Play("nomap.txt");
    ASSERT_EQ(r.status, 0) << Story(r);
    const Lines lines = r.TraceLines();
    const int exit = Find(lines, "flow CExitHandler");
    ASSERT_GT(exit, 0) << Story(r);
    apptest::ExpectGateWithoutItsMap(lines, exit, Story(r));
    EXPECT_EQ(Results({"g_field"}).at("g_field"), 0);
}

// Random bytes do not unscramble: the slot lists as empty, and choosing it says there is no
// file; the menu stays and the file is left as it was.
TEST_F(BadInput, ASlotOfRandomBytesListsAsEmptyAndTheLoadMenuStays) {
    Write();
    const std::string bytes = apptest::RandomBytes(35, 700);
    std::ofstream(game_ / "Local0000.ks", std::ios::binary) << bytes;
    const e2e::RunResult r = Play("load.txt", false);
    ASSERT_EQ(r.status, 0) << Story(r);
    apptest::ExpectSlotRefusedAsNoData(r, Story(r));
    EXPECT_EQ(apptest::ReadFile(game_ / "Local0000.ks"), bytes);
}

// A slot whose envelope and header are whole but whose game is random bytes: the damaged-file
// message and back to the title, nothing of it loaded.
TEST_F(BadInput, ASlotWithADamagedGameGoesBackToTheTitle) {
    Write();
    const e2e::RunResult saved = Play("play.txt");
    ASSERT_EQ(saved.status, 0) << Story(saved);
    ASSERT_NO_FATAL_FAILURE(
        apptest::DamageSlotGame(game_ / "Local0000.ks", apptest::kPlayKey, 350));
    const e2e::RunResult r = Play("damaged.txt", false);
    ASSERT_EQ(r.status, 0) << Story(r);
    apptest::ExpectDamagedSlotBackToTheTitle(r, Story(r));
}

TEST_F(BadInput, ARenamedSourceKeepsTheOldGlobalSaveAsItsBackup) {
    Write();
    const e2e::RunResult first = Play("play.txt");
    ASSERT_EQ(first.status, 0) << Story(first);
    const std::string saved = GlobalSaveBytes();
    ASSERT_FALSE(saved.empty());
    project_["scripts"]["sources"][0]["name"] = "Village.ks";
    Write();
    std::ofstream(game_ / "Global.ks", std::ios::binary) << saved;
    const e2e::RunResult r = Run(RunFile("title.txt") + "answer ok\n");
    ASSERT_EQ(r.status, 0) << Story(r);
    apptest::ExpectGlobalSaveRefusedAndKept(r, game_, saved, Story(r));
    // The new save holds the renamed scripts' variables at their first values.
    EXPECT_EQ(Results({"g_starts"}).at("g_starts"), 0);
}

TEST_F(BadInput, AReadOnlyCopyPlaysAndWritesNothing) {
    Write();
    const auto before = apptest::Snapshot(game_);
    // The unprivileged player reaches the copy and its schedule, but cannot write in the copy.
    const apptest::ReadOnlyPlay readOnly(game_, {temp_.Path()}, {elsewhere_});
    if (!readOnly.Prefix()) GTEST_SKIP() << "no setpriv to play as an unprivileged user";
    const std::string schedule = RunFile("readonly.txt");
    std::ofstream(temp_.Path() / "schedule.txt") << e2e::kNewGame << schedule;
    fs::permissions(temp_.Path() / "schedule.txt", fs::perms::all);
    const e2e::RunResult r =
        apptest::RunHeadless(elsewhere_, {"--input", (temp_.Path() / "schedule.txt").string()},
                             {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()}, *readOnly.Prefix());
    ASSERT_EQ(r.status, 0) << Story(r);
    // It played to the field; every write failed with its box.
    EXPECT_GE(Find(r.TraceLines(), "mapfunc \"MapField\""), 0) << Story(r);
    const auto writes = apptest::ReadOnlyPlay::Count(r);
    EXPECT_GE(writes.global, 2);
    EXPECT_EQ(writes.slot, 1);
    EXPECT_EQ(apptest::Snapshot(game_), before);
}

// Global.ks and the slots left by a run are whole: they unscramble, and the next start loads
// them without a message.
TEST_F(BadInput, EscapeAtSeededPointsEndsInOrder) {
    Write();
    const e2e::RunResult whole = Play("play.txt");
    ASSERT_EQ(whole.status, 0) << Story(whole);
    const int presents = CountPrefix(whole.TraceLines(), "present ");
    const std::string schedule = RunFile("play.txt");
    for (const int at : apptest::SeededPresents(3500, 10, presents)) {
        SCOPED_TRACE("Escape at present " + std::to_string(at));
        Write();
        const e2e::RunResult r = Run(std::string(e2e::kNewGame) + schedule + "present " +
                                     std::to_string(at) + " tap ESCAPE\n");
        ASSERT_EQ(r.status, 0) << Story(r);
        EXPECT_LE(CountPrefix(r.TraceLines(), "present "), at + 16);  // at most the end's fade
        apptest::ExpectWholeFilesLeft(game_, apptest::kPlayKey);
        const e2e::RunResult next = Play("title.txt", false);
        EXPECT_EQ(next.status, 0) << Story(next);
        EXPECT_TRUE(Boxes(next).empty()) << Story(next);
    }
}

}  // namespace
