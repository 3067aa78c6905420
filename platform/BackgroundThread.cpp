// The start of a helper thread that takes no signal.
#include "platform/BackgroundThread.h"

#include <pthread.h>
#include <signal.h>

#include <memory>
#include <utility>

namespace kestu {

namespace {

void* RunBody(void* body) {
    // Takes over the heap copy that the starter lets go of, so it is freed once the body returns.
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return nullptr;
}

}  // namespace

int StartBackgroundThread(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    sigset_t all, old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked before pthread_create;
    // blocking them inside RunBody would leave a gap.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        error = pthread_create(&thread, &attributes, RunBody, owned.get());
        pthread_attr_destroy(&attributes);
        // RunBody may already have deleted the function; release only forgets the pointer. After a
        // failed start, owned still frees it.
        if (error == 0) owned.release();  // the thread's own now
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return error;
}

}  // namespace kestu
