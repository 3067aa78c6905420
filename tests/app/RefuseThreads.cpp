// Preloaded into the player: every new thread is refused, as on a machine out of threads or of
// memory for their stacks.
#include <errno.h>
#include <pthread.h>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}
