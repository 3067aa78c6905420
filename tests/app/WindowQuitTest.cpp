// The desktop player in a real window, on an Xvfb server of the test's own, asked to end by a
// quit signal, the window's close and Escape (sent to the window as X events): at 30 moments of
// its start (the credits, their deadline, the cross-fade, the title's first frames, then a
// wait without end), also beside two busy processes; in each wait a script can
// stand in; and in a loop that never pumps, with many keys queued before the Escape. Each run
// ends in order, soon after its request. Runs go side by side, each in a copy of the game, on
// an X server of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/BadInputChecks.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/WindowRequests.h"
#include "tests/platform/host/FontSupport.h"
#include "tests/platform/window/XvfbServer.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::PlayRun;
using apptest::ReadFile;
using apptest::StartProcess;
using apptest::SteadyMs;
using apptest::WindowRequests;
namespace fs = std::filesystem;

// The longest from a request to the start of the orderly end: at a moment of the start, and in
// a script's wait or loop. The best of three tries of a run must be within it.
constexpr double kStartEndWithinMs = 200;
constexpr double kEndWithinMs = 100;
// The moments of a start, ten in each of its parts, each part's spread from the step that
// begins it, whatever the machine's speed: the credits, the wait for their deadline and the
// cross-fade after it, and the title's first frames and the wait after them. (Before the
// credits the services start, the sound device and the synthesizer's sound font, work of up
// to 100 ms here and twice that beside other players, which looks for nothing.)
struct StartPart {
    const char* step;   // the trace's step line that begins it
    int everyMs;        // the moments after it, the first at once
    const char* phase;  // the step that at least one of its requests finds the player in
};
const StartPart kStartParts[] = {
    {"ShowOpeningCredits", 270, "ShowOpeningCredits"},
    {"StartupFade", 330, "StartupFade"},
    {"RunTitle", 80, "RunTitle"},
};
constexpr int kMomentsInAPart = 10;
// Players at once, each on a server of its own: windows that share a server take the focus
// from each other, and a player whose window has lost it stands still. More players would
// make a load of their own.
constexpr int kSideBySide = 10;

enum class Request { Signal, Close, Escape };
const Request kRequests[] = {Request::Signal, Request::Close, Request::Escape};

const char* Name(Request request) {
    switch (request) {
        case Request::Signal:
            return "SIGTERM";
        case Request::Close:
            return "close";
        case Request::Escape:
            break;
    }
    return "Escape";
}

// An X server and the test's connection to it.
struct Screen {
    kestu::XvfbServer server;
    std::unique_ptr<WindowRequests> requests;
};

// One run of the player in its own copy of the game, asked to end `afterMs` after its trace
// shows a line that begins with `anchor`; an Escape comes right behind `keysBefore`.
struct WindowRun {
    fs::path game;
    bool toolLaunch = false;  // false: a normal start, credits, deadline and cross-fade first
    std::string anchor;
    int afterMs = 0;
    Request request = Request::Signal;
    int keysBefore = 0;  // "Right" pressed and released this many times

    Screen* screen = nullptr;  // where it plays
    pid_t pid = -1;
    double anchorMs = -1, sentMs = -1;
    bool ended = false, killed = false;
    int status = -1;
    std::string trace, err;

    std::string Describe() const {
        return std::string(Name(request)) + " " + std::to_string(afterMs) + " ms after \"" +
               anchor + "\"" +
               (keysBefore > 0 ? " behind " + std::to_string(keysBefore) + " keys" : "");
    }
    fs::path TraceFile() const { return game.string() + ".trace"; }
    fs::path ErrFile() const { return game.string() + ".err"; }
};

// The last step of the run before its end: where the request found it.
std::string Phase(const std::vector<std::string>& lines) {
    std::string phase = "(none)";
    for (const std::string& line : lines) {
        if (line.rfind("shutdown ", 0) == 0 || line == "step End") break;
        if (line.rfind("step ", 0) == 0) phase = line.substr(5);
    }
    return phase;
}

// Two processes that keep a processor each busy while they live.
class BusyProcesses {
public:
    BusyProcesses() {
        for (pid_t& pid : pids_) {
            pid = fork();
            if (pid == 0) {
                volatile unsigned long turns = 0;
                for (;;) turns = turns + 1;
            }
        }
    }
    ~BusyProcesses() {
        for (const pid_t pid : pids_) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    pid_t pids_[2] = {-1, -1};
};

class WindowQuit : public PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        for (int i = 0; i < kSideBySide; ++i) {
            auto screen = std::make_unique<Screen>();
            KESTU_REQUIRE(!screen->server.Display().empty(), "Xvfb (package xvfb)");
            screen->requests = std::make_unique<WindowRequests>(screen->server.Display());
            ASSERT_TRUE(screen->requests->Connected());
            screens_.push_back(std::move(screen));
        }
        Scenario()["titleFunction"] = "Title";
    }

    // The settings every orderly end of the windowed player writes.
    std::string ReferenceSettings() {
        SetSource("void Title() { ForceShutDown(); }");
        Write();
        WindowRun plain;
        plain.game = CopyOfGame("reference");
        plain.toolLaunch = true;
        plain.screen = screens_.front().get();
        const pid_t pid = Start(plain);
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(plain.ErrFile());
        return ReadFile(plain.game / "Config.dat");
    }

    // A fresh copy of the game as Write made it.
    fs::path CopyOfGame(const std::string& name) {
        const fs::path copy = temp_.Path() / "runs" / name;
        fs::remove_all(copy);
        fs::create_directories(copy.parent_path());
        fs::copy(game_, copy, fs::copy_options::recursive);
        return copy;
    }

    pid_t Start(WindowRun& run) {
        const std::string player = KESTU_WINDOW_PLAYER;
        std::vector<std::string> args = {player};
        if (run.toolLaunch)
            args.insert(args.end(), {"KESTU2KIT_CALL", (run.game / "Main.ks2").string()});
        std::vector<std::string> variables = {"DISPLAY=" + run.screen->server.Display(),
                                              "KESTU_TEST_TRACE=" + run.TraceFile().string(),
                                              "KESTU_TEST_EXE_FOLDER=" + run.game.string()};
        fs::remove(run.TraceFile());
        return StartProcess(std::move(args), variables, elsewhere_, "/dev/null", run.ErrFile());
    }

    // Starts the runs together and sends each its request when it is due; returns when all
    // have ended (a run still going two minutes after its request fails and is killed).
    void RunSideBySide(const std::vector<WindowRun*>& runs) {
        for (size_t i = 0; i < runs.size(); ++i) {
            WindowRun* run = runs[i];
            run->screen = screens_.at(i).get();
            run->anchorMs = run->sentMs = -1;
            run->ended = run->killed = false;
            run->pid = Start(*run);
        }
        const double startedMs = SteadyMs();
        for (;;) {
            bool going = false;
            for (WindowRun* run : runs) {
                if (run->ended || run->pid <= 0) continue;
                int status = 0;
                if (waitpid(run->pid, &status, WNOHANG) == run->pid) {
                    run->ended = true;
                    run->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    continue;
                }
                going = true;
                const double now = SteadyMs();
                if (!run->killed &&
                    (run->sentMs < 0 ? now - startedMs : now - run->sentMs) > 120'000) {
                    ADD_FAILURE() << run->Describe()
                                  << (run->sentMs < 0 ? ": never reached its anchor"
                                                      : ": did not end");
                    kill(run->pid, SIGKILL);
                    run->killed = true;
                }
                if (run->sentMs >= 0 || run->killed) continue;
                if (run->anchorMs < 0) {
                    const std::string seen = "\n" + ReadFile(run->TraceFile());
                    if (seen.find("\n" + run->anchor) != std::string::npos) run->anchorMs = now;
                    continue;
                }
                if (now < run->anchorMs + run->afterMs) continue;
                Send(*run);
            }
            if (!going) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (WindowRun* run : runs) {
            run->trace = ReadFile(run->TraceFile());
            run->err = ReadFile(run->ErrFile());
        }
    }

    void Send(WindowRun& run) {
        if (run.request == Request::Signal) {
            run.sentMs = SteadyMs();
            kill(run.pid, SIGTERM);
            return;
        }
        // The window is there from the anchor on; until the server lists it, try again.
        WindowRequests& requests = *run.screen->requests;
        const unsigned long window = requests.WindowOf(run.pid);
        if (window == 0) return;
        if (run.request == Request::Close) {
            run.sentMs = SteadyMs();
            requests.SendClose(window);
        } else {
            requests.SendKeys(
                window, std::vector<std::string>(static_cast<size_t>(run.keysBefore), "Right"));
            run.sentMs = SteadyMs();
            requests.SendKeys(window, {"Escape"});
        }
    }

    // The run ended in order: status 0, one end, the settings and any Global.ks whole. Answers
    // how long after the request the shutdown began.
    double ExpectEndedInOrder(const WindowRun& run, const std::string& settings) {
        SCOPED_TRACE(run.Describe());
        EXPECT_TRUE(run.ended);
        EXPECT_GT(run.sentMs, 0);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines =
            apptest::RunResult{0, "", "", run.trace}.TraceLines();
        EXPECT_EQ(CountPrefix(lines, "shutdown PostQuitMessage"), 1) << run.trace;
        EXPECT_EQ(ReadFile(run.game / "Config.dat"), settings);
        if (fs::exists(run.game / "Global.ks")) {
            EXPECT_TRUE(apptest::WholeSaveFile(run.game / "Global.ks", apptest::kPlayKey));
        }
        const double beganMs = apptest::ShutDownMs(lines, 0);
        EXPECT_GE(beganMs, run.sentMs);
        return beganMs < 0 ? 1e9 : beganMs - run.sentMs;
    }

    // Plays the runs kSideBySide at a time; a run whose end came later than `withinMs` after
    // its request is played again alone, twice at most (other work on the machine can only
    // make a run slower), and its best end must be in time. Every run ends in order. Prints
    // where the requests found the player and how long their ends took; answers the steps
    // they found it in, with how many of them.
    std::map<std::string, int> ExpectAllEndSoon(std::vector<WindowRun>& runs,
                                                const std::string& settings, double withinMs,
                                                const char* what) {
        std::vector<double> took(runs.size());
        for (size_t first = 0; first < runs.size(); first += kSideBySide) {
            std::vector<WindowRun*> batch;
            for (size_t i = first; i < std::min(runs.size(), first + kSideBySide); ++i)
                batch.push_back(&runs[i]);
            RunSideBySide(batch);
            for (size_t i = first; i < first + batch.size(); ++i)
                took[i] = ExpectEndedInOrder(runs[i], settings);
        }
        std::map<std::string, int> phases;
        int again = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            for (int retry = 0; retry < 2 && took[i] > withinMs; ++retry, ++again) {
                RunSideBySide({&runs[i]});
                took[i] = std::min(took[i], ExpectEndedInOrder(runs[i], settings));
            }
            EXPECT_LE(took[i], withinMs) << runs[i].Describe();
            ++phases[Phase(apptest::RunResult{0, "", "", runs[i].trace}.TraceLines())];
        }
        std::vector<double> sorted = took;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "%s: %zu runs, ends began %.1f / %.1f / %.1f ms (least / median / most) after "
            "the request, %d played again;",
            what, runs.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back(), again);
        for (const auto& [phase, count] : phases) std::printf(" %s: %d,", phase.c_str(), count);
        std::printf("\n");
        return phases;
    }

    // Every request at every moment of the start: the title counts its first frames into a
    // globalsave, then waits without end.
    void ExpectStartEndsSoon(const char* what) {
        const std::string settings = ReferenceSettings();
        SetSource(R"(
globalsave int g_frames = 0;
void Title() {
    int i;
    for (i = 0; i < 20; i++) { g_frames = g_frames + 1; PeekAllMessage(); SyncFrame(); FlipScreen(); }
    Wait(2147483647);
}
)");
        Write();
        std::vector<WindowRun> runs;
        for (const Request request : kRequests) {
            for (const StartPart& part : kStartParts) {
                for (int moment = 0; moment < kMomentsInAPart; ++moment) {
                    WindowRun run;
                    run.game = CopyOfGame(std::string(Name(request)) + "-" + part.step + "-" +
                                          std::to_string(moment));
                    run.anchor = std::string("step ") + part.step;
                    run.afterMs = moment * part.everyMs;
                    run.request = request;
                    runs.push_back(run);
                }
            }
        }
        const std::map<std::string, int> phases =
            ExpectAllEndSoon(runs, settings, kStartEndWithinMs, what);
        for (const StartPart& part : kStartParts) {
            EXPECT_GT(phases.count(part.phase), 0u) << "no request came in " << part.phase;
        }
    }

    std::vector<std::unique_ptr<Screen>> screens_;
};

TEST_F(WindowQuit, EveryRequestAtAnyMomentOfTheStartEndsInOrder) {
    ExpectStartEndsSoon("the start");
}

TEST_F(WindowQuit, EveryRequestAtAnyMomentOfTheStartEndsInOrderBesideTwoBusyProcesses) {
    const BusyProcesses busy;
    ExpectStartEndsSoon("the start beside two busy processes");
}

// Each wait a script can stand in ends at a request, which it takes as a pump does: the
// global save is written, with the round the script had counted.
TEST_F(WindowQuit, EveryWaitOfAScriptEndsOnARequestWithTheSave) {
    const std::string settings = ReferenceSettings();
    project_["sounds"].push_back({{"path", "SOUND/Long.wav"}, {"tone", {{"ms", 20000}}}});
    const struct {
        const char* name;
        const char* title;
        int afterMs;  // after the title's start: well inside the wait
    } waits[] = {
        {"Wait", "g_rounds = 1; Wait(2147483647);", 500},
        {"AWait", "g_rounds = 1; AWait(2147483647);", 500},
        {"SyncFrame at 1 frame a second",
         "SetFPS(1); while (1) { g_rounds = g_rounds + 1; SyncFrame(); }", 1500},
        {"a sound it waits for", "g_rounds = 1; PlaySound(\"Long.wav\", 1);", 500},
    };
    std::vector<WindowRun> runs;
    std::vector<std::string> names;
    for (const auto& wait : waits) {
        SetSource(std::string("globalsave int g_rounds = 0;\nvoid Title() { ") + wait.title +
                  " }\n");
        Write();
        for (const Request request : kRequests) {
            WindowRun run;
            run.game = CopyOfGame(std::string(wait.name).substr(0, 5) + "-" + Name(request));
            run.toolLaunch = true;
            run.anchor = "step RunTitle";
            run.afterMs = wait.afterMs;
            run.request = request;
            runs.push_back(run);
            names.push_back(wait.name);
        }
    }
    ExpectAllEndSoon(runs, settings, kEndWithinMs, "a script's waits");
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(names[i] + ", " + runs[i].Describe());
        EXPECT_EQ(runs[i].err.find("watch quit"), std::string::npos) << runs[i].err;
        EXPECT_GE(
            apptest::SavedValues(runs[i].game, apptest::kPlayKey, {"g_rounds"}).at("g_rounds"), 1);
    }
}

// A loop that never pumps never takes the keys: an Escape behind 0, 31, 32 or 500 of them
// still ends it, as the watch ends it, without writing Global.ks.
TEST_F(WindowQuit, AnEscapeBehindQueuedKeysEndsALoopThatNeverPumps) {
    const std::string settings = ReferenceSettings();
    SetSource("void Title() { int i; while (1) { i++; } }");
    Write();
    std::vector<WindowRun> runs;
    for (const int keys : {0, 31, 32, 500}) {
        WindowRun run;
        run.game = CopyOfGame("keys-" + std::to_string(keys));
        run.toolLaunch = true;
        run.anchor = "step RunTitle";
        run.afterMs = 300;
        run.request = Request::Escape;
        run.keysBefore = keys;
        runs.push_back(run);
    }
    ExpectAllEndSoon(runs, settings, kEndWithinMs, "Escape behind queued keys");
    for (const WindowRun& run : runs) {
        SCOPED_TRACE(run.Describe());
        EXPECT_NE(run.err.find("kestu2: watch quit: the script was ended between two pumps"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(run.game / "Global.ks"));
    }
}

}  // namespace
