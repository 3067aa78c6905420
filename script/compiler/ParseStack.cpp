// Runs a parse on a stack of its own, sized for the compiler's nesting limits.
#include "script/compiler/ParseStack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "platform/Sanitizers.h"

#if defined(KESTU_ADDRESS_SANITIZER)
#define KESTU_ASAN_FIBERS 1
#endif

#if defined(KESTU_ASAN_FIBERS)
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// The parse stays on the calling thread: a thread of its own would allocate every node from
// a malloc arena of its own, which grows by one system call per page, and would free them
// all across threads at teardown. Only the stack is switched.

namespace {

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
    ucontext_t caller;
    ucontext_t parse;
    void* stackBottom;
    size_t stackSize;
#if defined(KESTU_ASAN_FIBERS)
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif
};

thread_local Job* t_job = nullptr;  // the job whose parse stack is in use, else null

#if defined(KESTU_ASAN_FIBERS)
// The sanitizer's own swapcontext prints a warning on first use, which would land in the
// output of every program that compiles scripts. The switch is announced through the fiber
// calls instead, and the new stack's shadow cleared here as that wrapper would.
int SwitchTo(ucontext_t* from, ucontext_t* to, void* bottom, size_t size) {
    using Swap = int (*)(ucontext_t*, const ucontext_t*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "swapcontext"));
    if (real == nullptr) return swapcontext(from, to);
    __asan_unpoison_memory_region(bottom, size);
    const int result = real(from, to);
    __asan_unpoison_memory_region(bottom, size);
    return result;
}
#else
int SwitchTo(ucontext_t* from, ucontext_t* to, void*, size_t) {
    return swapcontext(from, to);
}
#endif

// The entry of the parse stack; returning resumes the caller (uc_link).
void RunJob() {
    Job* job = t_job;
#if defined(KESTU_ASAN_FIBERS)
    __sanitizer_finish_switch_fiber(nullptr, &job->callerBottom, &job->callerSize);
#endif
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
#if defined(KESTU_ASAN_FIBERS)
    // This stack is left for good: no fake-stack save.
    __sanitizer_start_switch_fiber(nullptr, job->callerBottom, job->callerSize);
#endif
}

// The stack with an inaccessible page below it, so that running off its end faults at once
// instead of writing into whatever mapping lies below.
struct StackMapping {
    void* base = MAP_FAILED;
    size_t guard = 0;
    size_t total = 0;

    StackMapping() {
        const long page = sysconf(_SC_PAGESIZE);
        guard = page > 0 ? static_cast<size_t>(page) : 4096;
        total = kParseStackSize + guard;
        base = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (base != MAP_FAILED && mprotect(base, guard, PROT_NONE) != 0) {
            munmap(base, total);
            base = MAP_FAILED;
        }
    }
    ~StackMapping() {
        if (base != MAP_FAILED) munmap(base, total);
    }
    StackMapping(const StackMapping&) = delete;
    StackMapping& operator=(const StackMapping&) = delete;

    bool Ok() const { return base != MAP_FAILED; }
    void* Bottom() const { return static_cast<char*>(base) + guard; }
};

}  // namespace

void RunOnParseStack(const std::function<void()>& work) {
    // A parse started from the parse itself already has the stack.
    if (t_job != nullptr) {
        work();
        return;
    }
    StackMapping stack;
    Job job;
    job.work = &work;
    if (!stack.Ok() || getcontext(&job.parse) != 0) {
        work();
        return;
    }
    job.stackBottom = stack.Bottom();
    job.stackSize = kParseStackSize;
    job.parse.uc_stack.ss_sp = job.stackBottom;
    job.parse.uc_stack.ss_size = job.stackSize;
    job.parse.uc_link = &job.caller;
    makecontext(&job.parse, RunJob, 0);

    t_job = &job;
#if defined(KESTU_ASAN_FIBERS)
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, job.stackBottom, job.stackSize);
#endif
    // Both contexts are valid and this thread's own, so the switch cannot fail.
    if (SwitchTo(&job.caller, &job.parse, job.stackBottom, job.stackSize) != 0) std::abort();
#if defined(KESTU_ASAN_FIBERS)
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    t_job = nullptr;
    if (job.failure) std::rethrow_exception(job.failure);
}
