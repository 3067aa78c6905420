// The timer that raises the look flag, and the watch's looks.
#include "script/runtime/RunWatch.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace run_watch_detail {

std::atomic<bool> g_lookDue{false};

}  // namespace run_watch_detail

namespace {

CRunWatch* g_watch = nullptr;

void* RaiseLookFlag(void*) {
    const timespec period{0, kRunWatchLookMs * 1'000'000L};
    for (;;) {
        nanosleep(&period, nullptr);
        run_watch_detail::g_lookDue.store(true, std::memory_order_relaxed);
    }
}

// Wakes every kRunWatchLookMs and raises the flag; it touches nothing else. It takes no
// signal: those stay with the thread that runs the game, whose mask is back as it was on every
// path. A machine that cannot start a thread (out of threads, or of memory for their stacks)
// runs without the watch, as the player did before it had one: a script that never pumps can
// then be ended only from outside.
void StartTimer() {
    static std::once_flag started;
    std::call_once(started, [] {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_attr_t attributes;
        int error = pthread_attr_init(&attributes);
        if (error == 0) {
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            pthread_t timer;
            error = pthread_create(&timer, &attributes, RaiseLookFlag, nullptr);
            pthread_attr_destroy(&attributes);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
