// Games whose scripts never pump, run by the headless player: a map function that returns at
// once (its map reloaded round after round) and a title function that loops for ever, each
// ended by Escape, the window's close and the quit signals, in order and at once; the frames
// of a map function that returns; scripts that hold Escape, recurse without end, or ask to end
// while a save is being written; what such ends leave in Global.ks; and the player that cannot
// start its watch's timer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "platform/host/VirtualKeys.h"
#include "platform/host/headless/HeadlessHost.h"
#include "script/runtime/RunWatch.h"
#include "tests/app/PlayFixture.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::PlayRun;
using apptest::RunResult;
using apptest::ShutDownMs;
namespace fs = std::filesystem;

// How long after the wanted trace line a request comes: the script is well into its loop.
constexpr int kRequestAfterMs = 150;
// The longest from a request to the start of the orderly end.
constexpr double kEndWithinMs = 100;

// When the schedule's "after" line was due: the request's time; -1 without one.
double DueMs(const RunResult& r) {
    const std::vector<std::string> lines = r.TraceLines();
    const int at = Find(lines, "after ");
    double due = -1, fired = -1;
    if (at < 0 || std::sscanf(lines[static_cast<size_t>(at)].c_str(), "after %*f due %lf fired %lf",
                              &due, &fired) != 2)
        return -1;
    return due;
}

// A text as a schedule line quotes it.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A run of the headless player that the test ends with a signal: started as PlayRun::Run
// starts it, with --end-times, signalled `afterMs` after its trace shows a line beginning with
// `prefix` (with `onStderr`, after its stderr shows that text).
struct SignalledRun {
    RunResult result;
    double signalledMs = -1;  // when the signal went, on the steady clock
};

SignalledRun RunAndSignal(PlayRun& run, const std::string& schedule, const std::string& prefix,
                          int signal, int afterMs, const std::vector<std::string>& options = {},
                          bool onStderr = false) {
    const fs::path scheduleFile = run.temp_.Path() / "signalled-schedule.txt";
    std::ofstream(scheduleFile) << schedule;
    std::vector<std::string> args = {"--input", scheduleFile.string(), "--end-times"};
    args.insert(args.end(), options.begin(), options.end());
    apptest::SentRun sent = apptest::RunHeadlessAndSend(
        run.elsewhere_, args, {"KESTU2KIT_CALL", (run.game_ / "Main.ks2").string()}, prefix,
        onStderr, afterMs, [signal](pid_t pid) { kill(pid, signal); });
    return {std::move(sent.result), sent.sentMs};
}

// What the end of a game leaves in Global.ks. A quit the watch forces between two pumps does
// not write it (the script may be halfway through an update of its variables): the file stays
// as the run found it, and the trace and stderr say so. A quit seen at a pump or a wait saves.
enum class Saves { Never, AtAPump, Either };

// The watch's line, in the trace and (after "kestu2: ") on stderr.
constexpr const char* kForcedLine =
    "watch quit: the script was ended between two pumps; Global.ks is not written";

// The games under test: the first round of a game's loop begins at the trace line `loop`.
struct Game {
    const char* name;
    const char* source;
    const char* counter;  // a globalsave the loop counts up: a saved Global.ks holds it
    const char* loop;
    Saves saves = Saves::Never;  // a game that never pumps: only the watch can end it
    // The least the counter holds in a Global.ks written at the end: a request already there
    // when the script starts ends it at its first look, before the loop has counted.
    int leastCount = 1;
};

const Game kReturningMapFunction = {"a map function that returns at once", R"(
globalsave int g_runs = 0;
void Title() { NewGame(); }
mapfunc MapA() { g_runs = g_runs + 1; }
)",
                                    "g_runs", "mapfunc \"MapA\"", Saves::Either};

const Game kLoopingTitle = {"a title function that loops for ever", R"(
globalsave int g_turns = 0;
void Title() { int i; while (1) { i++; g_turns = i; } }
)",
                            "g_turns", "step RunTitle"};

class QuitWatch : public PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        Scenario()["titleFunction"] = "Title";
    }

    // The settings file of a game that ends by itself: every orderly end writes these bytes.
    std::string ReferenceSettings() {
        SetSource("void Title() { ForceShutDown(); }");
        Write();
        const RunResult plain = Run("");
        EXPECT_EQ(plain.status, 0) << plain.err;
        return apptest::ReadFile(game_ / "Config.dat");
    }

    // The end of a run that was asked to end at `requestMs`: in order, with the settings whole
    // and Global.ks either left as it was before the run (`before`) by a quit the watch forced,
    // or written whole with the loop's counter in it. Answers how long after the request the
    // shutdown began (how long its two synced writes then take is the disk's).
    double ExpectEndedInOrder(const RunResult& r, double requestMs, const Game& game,
                              const std::string& settings, const std::string& before) {
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = r.TraceLines();
        EXPECT_GE(Find(lines, game.loop), 0);
        EXPECT_GE(Find(lines, "shutdown SaveGlobalSave"), 0);
        EXPECT_GE(Find(lines, "shutdown SaveConfig"), 0);
        EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1);
        const double beganMs = ShutDownMs(lines, 0);
        EXPECT_GT(requestMs, 0);
        EXPECT_GE(beganMs, requestMs);
        EXPECT_GE(ShutDownMs(lines, 1), beganMs);
        EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), settings);
        const bool forced = Find(lines, kForcedLine) >= 0;
        EXPECT_EQ(forced, r.err.find(std::string("kestu2: ") + kForcedLine) != std::string::npos)
            << r.err;
        if (game.saves != Saves::Either) {
            EXPECT_EQ(forced, game.saves == Saves::Never);
        }
        if (forced) {
            EXPECT_EQ(GlobalSaveBytes(), before);
        } else {
            EXPECT_GE(Saved({game.counter}).at(game.counter), game.leastCount);
        }
        EXPECT_FALSE(fs::exists(game_ / ".Global.ks.kestu-write"));
        EXPECT_FALSE(fs::exists(game_ / ".Config.dat.kestu-write"));
        return beganMs - requestMs;
    }

    // Runs `attempt` (a run and the time of its request) until one run's shutdown begins
    // within `withinMs` of its request, three runs at most, each ending in order: a machine
    // busy with other work can only make a run slower.
    void ExpectEndsInOrderAtOnce(const std::function<std::pair<RunResult, double>()>& attempt,
                                 const Game& game, const std::string& settings,
                                 double withinMs = kEndWithinMs) {
        double best = 1e9;
        for (int run = 0; run < 3 && best > withinMs; ++run) {
            const std::string before = GlobalSaveBytes();
            const auto [result, requestMs] = attempt();
            best = std::min(best, ExpectEndedInOrder(result, requestMs, game, settings, before));
        }
        EXPECT_LE(best, withinMs) << "the shutdown began " << best << " ms after the request";
    }
};

TEST_F(QuitWatch, AScriptThatNeverPumpsEndsInOrderOnEveryRequest) {
    const std::string settings = ReferenceSettings();
    ASSERT_FALSE(settings.empty());
    for (const Game* game : {&kReturningMapFunction, &kLoopingTitle}) {
        SetSource(game->source);
        Write();
        const std::string after =
            "after " + Quoted(game->loop) + " " + std::to_string(kRequestAfterMs) + " ";
        for (const std::string request : {"tap ESCAPE", "close"}) {
            SCOPED_TRACE(std::string(game->name) + ", " + request);
            ExpectEndsInOrderAtOnce(
                [&] {
                    RunResult r = Run(after + request + "\n", {"--end-times"});
                    const double due = DueMs(r);
                    return std::make_pair(std::move(r), due);
                },
                *game, settings);
        }
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(game->name) + ", signal " + std::to_string(signal));
            ExpectEndsInOrderAtOnce(
                [&] {
                    SignalledRun s = RunAndSignal(*this, "", game->loop, signal, kRequestAfterMs);
                    return std::make_pair(std::move(s.result), s.signalledMs);
                },
                *game, settings);
        }
    }
}

// Without a request the map function that returns runs round after round, one frame of its
// map shown between two rounds, until the close after the 60th frame.
TEST_F(QuitWatch, AMapFunctionThatReturnsShowsAFrameEachRound) {
    SetSource(kReturningMapFunction.source);
    Write();
    const RunResult r = Run("present 60 close\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = r.TraceLines();
    const int first = Find(lines, "mapfunc \"MapA\"");
    ASSERT_GE(first, 0);
    const int rounds = CountPrefix(lines, "mapfunc \"MapA\"");
    EXPECT_GE(rounds, 40);
    // Every round after the first reloads the map after one present.
    for (int at = first, round = 1; round < rounds; ++round) {
        const int next = Find(lines, "mapfunc \"MapA\"", static_cast<size_t>(at) + 1);
        ASSERT_GT(next, at);
        EXPECT_EQ(
            CountPrefix(lines, "present ", static_cast<size_t>(at), static_cast<size_t>(next)), 1)
            << "round " << round;
        EXPECT_EQ(CountPrefix(lines, "map \"A.map\" ok", static_cast<size_t>(at),
                              static_cast<size_t>(next)),
                  1);
        at = next;
    }
    // The close ends the last round at its frame, with the save, or at a look of the watch
    // within it, without.
    if (Find(lines, kForcedLine) >= 0) {
        EXPECT_FALSE(fs::exists(game_ / "Global.ks"));
    } else {
        EXPECT_NEAR(Saved({"g_runs"}).at("g_runs"), rounds, 1);
    }
}

// Escape pressed as the title begins, or while the loop runs, and held, a script that reads
// the keys each turn: the end comes as for a press. A recursion without end, deep or wide, catches
// nothing on the way out: a signal ends it, its frames let go by the shutdown.
TEST_F(QuitWatch, HeldEscapeAndEndlessRecursionEndInOrder) {
    const std::string settings = ReferenceSettings();
    const char* const heldSource = R"(
globalsave int g_turns = 0;
void Title() { int k; while (1) { g_turns = g_turns + 1; k = k + GetKey(27); } }
)";
    // Down as the title begins (the first look, at the title function's call, may end it
    // before the loop turns), and down while the loop runs, reading the key at every turn.
    const struct {
        Game game;
        int afterMs;
    } holds[] = {
        {{"Escape held from the start", heldSource, "g_turns", "step RunTitle", Saves::Never, 0},
         0},
        {{"Escape held while the loop reads it", heldSource, "g_turns", "step RunTitle",
          Saves::Never, 1},
         kRequestAfterMs},
    };
    SetSource(heldSource);
    Write();
    for (const auto& held : holds) {
        SCOPED_TRACE(held.game.name);
        const std::string schedule =
            "after \"step RunTitle\" " + std::to_string(held.afterMs) + " down ESCAPE\n";
        ExpectEndsInOrderAtOnce(
            [&] {
                RunResult r = Run(schedule, {"--end-times"});
                const double due = DueMs(r);
                return std::make_pair(std::move(r), due);
            },
            held.game, settings, 1000);
    }
    const Game recursions[] = {
        {"deep recursion", R"(
globalsave int g_calls = 0;
void f(int n) { g_calls = g_calls + 1; if (n < 9000) { f(n + 1); f(n + 1); } }
void Title() { f(0); }
)",
         "g_calls", "step RunTitle"},
        {"wide recursion", R"(
globalsave int g_calls = 0;
void f(int n) { g_calls = g_calls + 1; if (n > 0) { f(n - 1); f(n - 1); } }
mapfunc MapA() { f(60); }
void Title() { NewGame(); }
)",
         "g_calls", "mapfunc \"MapA\""},
    };
    for (const Game& game : recursions) {
        SCOPED_TRACE(game.name);
        SetSource(game.source);
        Write();
        ExpectEndsInOrderAtOnce(
            [&] {
                SignalledRun s = RunAndSignal(*this, "", game.loop, SIGTERM, kRequestAfterMs);
                return std::make_pair(std::move(s.result), s.signalledMs);
            },
            game, settings);
    }
}

// A quit signal while Global.ks is being written: the write goes on to its end, then the
// player ends in order, every file whole.
TEST_F(QuitWatch, ARequestDuringASaveEndsAfterTheWrite) {
    const std::string settings = ReferenceSettings();
    const Game game = {"a new game each round", R"(
globalsave int g_runs = 0;
void Title() { NewGame(); }
mapfunc MapA() { int i; g_runs = g_runs + 1; NewGame(); }
)",
                       "g_runs", "mapfunc \"MapA\"", Saves::AtAPump};
    SetSource(game.source);
    Write();
    // NewGame saves Global.ks before its reset: the player holds the write after its sync
    // until the signal, which comes once the hold is reported.
    const std::string before = GlobalSaveBytes();
    const SignalledRun s = RunAndSignal(*this, "", "headless: holding write \"Global.ks\" synced",
                                        SIGTERM, 50, {"--hold-write", "Global.ks:synced"}, true);
    EXPECT_NE(s.result.err.find("headless: write \"Global.ks\" goes on"), std::string::npos)
        << s.result.err;
    const std::vector<std::string> lines = s.result.TraceLines();
    EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1);
    // The write's own end (its rename and the folder's sync) comes before the shutdown.
    EXPECT_LE(ExpectEndedInOrder(s.result, s.signalledMs, game, settings, before), 1000);
}

// Money moved between two globalsave variables, the sum whole at every pump and broken between
// the two halves of a move, where most of the time goes and where the watch looks at the turns
// of a loop (before the save was left alone there, 9 of 10 ends broke the sum). A quit
// signal at 20 moments of
// the loop: each start goes on from what the one before left, and every Global.ks holds the
// whole sum, either as it was (a quit the watch forced, which the trace and stderr name) or
// as a pump wrote it. A close and an Escape that a pump takes end with the save.
class MovedMoney : public QuitWatch {
public:
    static constexpr int kSum = 1000;

    void SetUp() override {
        QuitWatch::SetUp();
        settings_ = ReferenceSettings();
        SetSource(R"(
globalsave int g_left = 1000;
globalsave int g_right = 0;
void Pass() { int i; for (i = 0; i < 5000000; i++) { } }
void Title() {
    while (1) {
        g_left = g_left - 7;
        Pass();
        g_right = g_right + 7;
        PeekAllMessage();
    }
}
)");
        Write();
    }

    // The end of one run, and what it left: answers whether the watch forced it.
    bool ExpectWholeSum(const RunResult& r, const std::string& before) {
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = r.TraceLines();
        EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1);
        EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), settings_);
        const bool forced = Find(lines, kForcedLine) >= 0;
        EXPECT_EQ(forced, r.err.find(std::string("kestu2: ") + kForcedLine) != std::string::npos);
        if (forced) {
            EXPECT_EQ(GlobalSaveBytes(), before);
        } else {
            EXPECT_NE(GlobalSaveBytes(), before);
        }
        const auto saved = Saved({"g_left", "g_right"});
        EXPECT_EQ(saved.at("g_left") + saved.at("g_right"), kSum)
            << saved.at("g_left") << " + " << saved.at("g_right");
        return forced;
    }

    std::string settings_;
};

TEST_F(MovedMoney, AQuitSignalAtAnyMomentLeavesAWholeSum) {
    int forced = 0;
    for (int moment = 0; moment < 20; ++moment) {
        SCOPED_TRACE("SIGTERM " + std::to_string(moment * 10) + " ms into the loop");
        const std::string before = GlobalSaveBytes();
        const SignalledRun s = RunAndSignal(*this, "", "step RunTitle", SIGTERM, moment * 10);
        ASSERT_GT(s.signalledMs, 0);
        forced += ExpectWholeSum(s.result, before) ? 1 : 0;
    }
    std::printf("of 20 quit signals, %d were forced by the watch, %d taken by a pump\n", forced,
                20 - forced);
}

TEST_F(MovedMoney, AQuitAPumpTakesSavesTheSum) {
    for (const char* request : {"close", "tap ESCAPE"}) {
        SCOPED_TRACE(request);
        const std::string before = GlobalSaveBytes();
        const RunResult r = Run("pump 3 " + std::string(request) + "\n");
        EXPECT_FALSE(ExpectWholeSum(r, before));
        EXPECT_GT(Saved({"g_right"}).at("g_right"), 0);
    }
}

// A request that comes between a frame's present and its next pump is that pump's to take,
// even when the watch's timer looks in between, as it may on a busy machine: the game ends
// with its save. The player runs in a child of the test, on a host whose schedule brings the
// Escape and the watch's look about at one moment, right after a present.
TEST_F(QuitWatch, ARequestRightBeforeAPumpIsThePumpsToTake) {
    SetSource(R"(
globalsave int g_frames = 0;
void Title() { while (1) { g_frames = g_frames + 1; PeekAllMessage(); SyncFrame(); FlipScreen(); } }
)");
    Write();
    const std::string commandLine = "KESTU2KIT_CALL " + (game_ / "Main.ks2").string();
    const pid_t child = fork();
    if (child == 0) {
        kestu::HeadlessHost host;
        kestu::ScopedHost scoped(host);
        host.AtPresent(5, [](kestu::HeadlessHost& h) {
            h.Tap(kestu::vk::kEscape);
            run_watch_detail::g_lookDue.store(true);
        });
        WinMain(commandLine.c_str());
        _exit(99);  // the player's end ends the process itself
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_FALSE(GlobalSaveBytes().empty());
    EXPECT_GE(Saved({"g_frames"}).at("g_frames"), 4);
}

// With every new thread refused the player cannot start its watch's timer: it says so once
// and plays as it did before it had a watch, its title to the frame limit as without the
// refusal; the signal mask it set to start the timer is back, so a quit signal still ends it
// at a pump, with the save.
TEST_F(QuitWatch, WithoutAThreadForTheWatchThePlayerPlaysAsBefore) {
    const std::string settings = ReferenceSettings();
    SetSource(R"(
globalsave int g_frames = 0;
void Title() { while (1) { g_frames = g_frames + 1; PeekAllMessage(); SyncFrame(); FlipScreen(); } }
)");
    Write();
    const std::string refused = "kestu2: cannot start the script watch's timer";
    const fs::path schedule = temp_.Path() / "none.txt";
    std::ofstream(schedule) << "";
    const std::vector<std::string> options = {"--input", schedule.string(), "--frames", "40"};
    const std::vector<std::string> system = {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()};
    // The synthesizer's library loads its sound font with a team of threads and ends the
    // process when it cannot start them; a team of one needs none.
    const std::string oneThread = "OMP_NUM_THREADS=1", refusal = "LD_PRELOAD=" KESTU_REFUSE_THREADS;
    const RunResult plain = apptest::RunHeadless(elsewhere_, options, system, {"env", oneThread});
    const RunResult without =
        apptest::RunHeadless(elsewhere_, options, system, {"env", oneThread, refusal});
    EXPECT_EQ(plain.err.find(refused), std::string::npos) << plain.err;
    EXPECT_NE(plain.status, 134);
    EXPECT_EQ(without.status, plain.status) << without.err;
    EXPECT_EQ(without.out, plain.out);
    EXPECT_GE(Find(without.TraceLines(), "step RunTitle"), 0);
    EXPECT_EQ(CountPrefix(without.TraceLines(), "present "),
              CountPrefix(plain.TraceLines(), "present "));
    const size_t line = without.err.find(refused);
    EXPECT_NE(line, std::string::npos) << without.err;
    EXPECT_EQ(without.err.find(refused, line + 1), std::string::npos) << without.err;

    const std::string before = GlobalSaveBytes();
    const apptest::SentRun s = apptest::RunHeadlessAndSend(
        elsewhere_, {"--input", schedule.string()}, system, "step RunTitle", false, 100,
        [](pid_t pid) { kill(pid, SIGTERM); }, {oneThread, refusal});
    EXPECT_NE(s.result.err.find(refused), std::string::npos) << s.result.err;
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(CountPrefix(s.result.TraceLines(), "shutdown PostQuitMessage"), 1);
    EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), settings);
    EXPECT_NE(GlobalSaveBytes(), before);
    EXPECT_GE(Saved({"g_frames"}).at("g_frames"), 1);
}

}  // namespace
