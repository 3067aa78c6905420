// The watch over scripts that run without pumping. At every turn of a run (a call of a script
// function, or a jump back to where the run has been, in both executors) and at every call of
// a built-in (which may take any time: a wait, a file), one flag is read, which a timer raises
// every kRunWatchLookMs of wall time. When it is up, the watch the application gave has a look
// (a quit the user asked for). A read and a test, with nothing stored: a countdown in memory
// would put a store and its reload on every turn's path, which a tight loop of calls feels.
#pragma once

#include <atomic>
#include <cstdint>

// What the application looks at while a script runs. Look may throw a game-flow exception:
// the script's run then ends as it ends for any exception out of a built-in.
class CRunWatch {
public:
    virtual ~CRunWatch() = default;
    virtual void Look() = 0;
};

// The watch looked at while scripts run; null (the default): none. The first watch starts the
// timer, a thread that only raises the flag; when no thread can be made, one line on stderr
// says so and the watch never looks.
void SetRunWatch(CRunWatch* watch);

// How often the timer raises the flag.
constexpr int kRunWatchLookMs = 10;

namespace run_watch_detail {

extern std::atomic<bool> g_lookDue;

// The flag is up: lowers it and has the watch look.
[[gnu::noinline, gnu::cold]] void LookNow();

}  // namespace run_watch_detail

// One turn of the script that runs, or a call of a built-in (after one that took long, the
// flag is up by the next).
[[gnu::always_inline]] inline void WatchRunTurn() {
    using namespace run_watch_detail;
    if (g_lookDue.load(std::memory_order_relaxed)) [[unlikely]]
        LookNow();
}
