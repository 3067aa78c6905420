// The timer that raises the look flag, and the watch's looks.
#include "script/runtime/RunWatch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/BackgroundThread.h"

namespace run_watch_detail {

std::atomic<bool> g_lookDue{false};

}  // namespace run_watch_detail

namespace {

CRunWatch* g_watch = nullptr;

// Wakes every kRunWatchLookMs and raises the flag; it touches nothing else. A machine that
// cannot start a thread (out of threads, or of memory for their stacks) runs without the watch,
// as the player did before it had one: a script that never pumps can then be ended only from
// outside.
void StartTimer() {
    static std::once_flag started;
    std::call_once(started, [] {
        const int error = kestu::StartBackgroundThread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kRunWatchLookMs));
                run_watch_detail::g_lookDue.store(true, std::memory_order_relaxed);
            }
        });
        if (error != 0) {
            std::fprintf(stderr,
                         "kestu2: cannot start the script watch's timer (%s); a script that "
                         "never pumps cannot be ended by a quit request\n",
                         std::strerror(error));
        }
    });
}

}  // namespace

void SetRunWatch(CRunWatch* watch) {
    g_watch = watch;
    if (watch != nullptr) StartTimer();
}

namespace run_watch_detail {

void LookNow() {
    g_lookDue.store(false, std::memory_order_relaxed);
    if (g_watch != nullptr) g_watch->Look();
}

}  // namespace run_watch_detail
