// Games whose scripts never pump, run by the headless player: a map function that returns at
// once (its map reloaded round after round) and a title function that loops for ever, each
// ended by Escape, the window's close and the quit signals, in order and at once; the frames
// of a map function that returns; scripts that hold Escape, recurse without end, or ask to end
// while a save is being written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/ExeFolder.h"
#include "tests/app/PlayFixture.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::PlayRun;
using apptest::RunResult;
namespace fs = std::filesystem;

// How long after the wanted trace line a request comes: the script is well into its loop.
constexpr int kRequestAfterMs = 150;
// The longest from a request to the start of the orderly end.
constexpr double kEndWithinMs = 100;

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The steady-clock time of the `index`-th "monotonic-ms" line (0: the shutdown's start, 1: its
// end); -1 when there is none.
double ShutDownMs(const std::vector<std::string>& lines, int index) {
    int at = -1;
    for (int i = 0; i <= index; ++i) {
        at = Find(lines, "monotonic-ms ", static_cast<size_t>(at + 1));
        if (at < 0) return -1;
    }
    return std::stod(lines[static_cast<size_t>(at)].substr(13));
}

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
// starts it, signalled `afterMs` after its trace shows a line beginning with `prefix` (with
// `onStderr`, after its stderr shows that text).
struct SignalledRun {
    RunResult result;
    double signalledMs = -1;  // when the signal went, on the steady clock
};

SignalledRun RunAndSignal(PlayRun& run, const std::string& schedule, const std::string& prefix,
                          int signal, int afterMs, const std::vector<std::string>& options = {},
                          bool onStderr = false) {
    const fs::path scratch = run.temp_.Path() / "signalled";
    fs::create_directories(scratch);
    const fs::path scheduleFile = scratch / "schedule.txt", traceFile = scratch / "trace",
                   outFile = scratch / "out", errFile = scratch / "err";
    std::ofstream(scheduleFile) << schedule;
    fs::remove(traceFile);
    const std::string player =
        (fs::path(kestu::ReadExeFolder()) / "../../app/kestu2run-headless").string();
    std::vector<std::string> args = {
        player, "--trace", traceFile.string(), "--input", scheduleFile.string(), "--end-times"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--", "KESTU2KIT_CALL", (run.game_ / "Main.ks2").string()});

    SignalledRun signalled;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(run.elsewhere_.c_str()) != 0) _exit(126);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0) return signalled;
    // The trace is written a line at a time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    // A line of the trace, or any text of stderr.
    std::string wanted = onStderr ? "" : "\n";
    wanted += prefix;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::string seen = "\n";  // appended: g++ 12 warns falsely of "\n" + a string
        seen += apptest::ReadFile(onStderr ? errFile : traceFile);
        if (seen.find(wanted) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        signalled.signalledMs = SteadyMs();
        kill(pid, signal);
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the player did not end on the signal";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    signalled.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    signalled.result.out = apptest::ReadFile(outFile);
    signalled.result.err = apptest::ReadFile(errFile);
    signalled.result.trace = apptest::ReadFile(traceFile);
    return signalled;
}

// Both scripts under test, each a game that never pumps: the first round of its loop begins
// at the trace line `loop`.
struct Game {
    const char* name;
    const char* source;
    const char* counter;  // a globalsave the loop counts up: Global.ks holds it at the end
    const char* loop;
    // The least the counter holds at the end: a request already there when the script starts
    // ends it at its first look, the call of its function, before the loop has counted.
    int leastCount = 1;
};

const Game kReturningMapFunction = {"a map function that returns at once", R"(
globalsave int g_runs = 0;
void Title() { NewGame(); }
mapfunc MapA() { g_runs = g_runs + 1; }
)",
                                    "g_runs", "mapfunc \"MapA\""};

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

    // The end of a run that was asked to end at `requestMs`: in order, with the settings and
    // the global save whole, the loop's counter in it. Answers how long after the request the
    // shutdown began (how long its two synced writes then take is the disk's).
    double ExpectEndedInOrder(const RunResult& r, double requestMs, const Game& game,
                              const std::string& settings) {
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = r.TraceLines();
        EXPECT_GE(Find(lines, game.loop), 0);
        EXPECT_GE(Find(lines, "shutdown SaveGlobalSave"), 0);
        EXPECT_GE(Find(lines, "shutdown SaveConfig"), 0);
        EXPECT_GE(Find(lines, "shutdown PostQuitMessage"), 0);
        const double beganMs = ShutDownMs(lines, 0);
        EXPECT_GT(requestMs, 0);
        EXPECT_GE(beganMs, requestMs);
        EXPECT_GE(ShutDownMs(lines, 1), beganMs);
        EXPECT_EQ(apptest::ReadFile(game_ / "Config.dat"), settings);
        EXPECT_GE(Saved({game.counter}).at(game.counter), game.leastCount);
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
            const auto [result, requestMs] = attempt();
            best = std::min(best, ExpectEndedInOrder(result, requestMs, game, settings));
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
    // The close ends the last round at its frame, or at a look of the watch within it.
    EXPECT_NEAR(Saved({"g_runs"}).at("g_runs"), rounds, 1);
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
        {{"Escape held from the start", heldSource, "g_turns", "step RunTitle", 0}, 0},
        {{"Escape held while the loop reads it", heldSource, "g_turns", "step RunTitle", 1},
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
                EXPECT_GE(Find(s.result.TraceLines(), "watch quit"), 0);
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
                       "g_runs", "mapfunc \"MapA\""};
    SetSource(game.source);
    Write();
    // NewGame saves Global.ks before its reset: the player holds the write after its sync
    // until the signal, which comes once the hold is reported.
    const SignalledRun s = RunAndSignal(*this, "", "headless: holding write \"Global.ks\" synced",
                                        SIGTERM, 50, {"--hold-write", "Global.ks:synced"}, true);
    EXPECT_NE(s.result.err.find("headless: write \"Global.ks\" goes on"), std::string::npos)
        << s.result.err;
    const std::vector<std::string> lines = s.result.TraceLines();
    EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1);
    // The write's own end (its rename and the folder's sync) comes before the shutdown.
    EXPECT_LE(ExpectEndedInOrder(s.result, s.signalledMs, game, settings), 1000);
}

}  // namespace
