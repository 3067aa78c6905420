// Benchmark: frame pacing on the real clock, 300 frames at 30 per second.
// Counters: the mean frame period (ms), the 99th-percentile deviation from the set period (ms)
// and the process CPU time while waiting, as a share of one core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/FrameStep.h"
#include "platform/Timer.h"
#include "platform/host/sdl/SdlHost.h"

namespace {

constexpr int kFrames = 300;
constexpr int kRate = 30;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void BM_FramePacing300At30(benchmark::State& state) {
    kestu::SdlHost host;  // the real clock; no window is needed to pace
    kestu::ScopedHost scoped(host);
    SetFrameRate(kRate);
    const double period = 1000.0 / kRate;
    for (auto _ : state) {
        SyncFrame();  // bases the clock
        std::vector<double> ends;
        ends.reserve(kFrames + 1);
        ends.push_back(GetTime());
        double cpuStart = CpuMs(), wallStart = GetTime();
        for (int i = 0; i < kFrames; ++i) {
            SyncFrame();
            ends.push_back(GetTime());
        }
        double cpu = CpuMs() - cpuStart, wall = GetTime() - wallStart;
        std::vector<double> deviations;
        for (size_t i = 1; i < ends.size(); ++i) {
            deviations.push_back(std::fabs(ends[i] - ends[i - 1] - period));
        }
        std::sort(deviations.begin(), deviations.end());
        state.counters["mean_period_ms"] = (ends.back() - ends.front()) / kFrames;
        state.counters["p99_deviation_ms"] =
            deviations[static_cast<size_t>(deviations.size() * 0.99) - 1];
        state.counters["cpu_share"] = cpu / wall;
    }
}
BENCHMARK(BM_FramePacing300At30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
