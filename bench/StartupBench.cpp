// Benchmark: a tool launch of the sample on the headless player up to its title (real time from
// the player's trace, median of the runs) and the peak resident memory of the process, which
// plays the built-in title until Escape ends it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/ExeFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetMs = 150.0;
constexpr double kTargetRssMiB = 64.0;

double ReadRealMs(const fs::path& trace) {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("real-ms ", 0) == 0) return std::stod(line.substr(8));
    }
    return -1.0;
}

void BM_ToolLaunchToTitle(benchmark::State& state) {
    const fs::path build = fs::path(kestu::ReadExeFolder()) / "..";
    const std::string player = (build / "app/kestu2run-headless").string();
    const std::string project = fs::absolute(build / "sample/Main.ks2").string();
    const std::string trace = (fs::temp_directory_path() / "kestu-startup-bench.trace").string();
    const std::string launch = "KESTU2KIT_CALL " + project;
    // The sample's built-in title plays its reveal; Escape ends the player there.
    const std::string input = (fs::temp_directory_path() / "kestu-startup-bench.input").string();
    std::ofstream(input) << "present 20 tap ESCAPE\n";
    double peakKiB = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(player.c_str(), player.c_str(), "--trace", trace.c_str(), "--input",
                  input.c_str(), "--", launch.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double ms = ReadRealMs(trace);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ms < 0) {
            state.SkipWithError("the player did not reach its title");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        peakKiB = std::max(peakKiB, static_cast<double>(usage.ru_maxrss));
    }
    fs::remove(trace);
    fs::remove(input);
    state.counters["peak_rss_MiB"] = peakKiB / 1024.0;
    state.counters["rss_ratio_to_target"] = peakKiB / 1024.0 / kTargetRssMiB;
    state.counters["target_ms"] = kTargetMs;
}
BENCHMARK(BM_ToolLaunchToTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
