// The timer that raises the look flag, and the watch's looks.
#include "script/runtime/RunWatch.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace run_watch_detail {

std::atomic<bool> g_lookDue{false};

}  // namespace run_watch_detail

namespace {

CRunWatch* g_watch = nullptr;

// Wakes every kRunWatchLookMs and raises the flag; it touches nothing else. It takes no
// signal: those stay with the thread that runs the game.
void StartTimer() {
    static std::once_flag started;
    std::call_once(started, [] {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kRunWatchLookMs));
                run_watch_detail::g_lookDue.store(true, std::memory_order_relaxed);
            }
        }).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
