// Benchmark: the data-file envelope, Scramble and Unscramble of a 4 MiB payload.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/DataFile.h"

namespace {

// 4 shifted left by 20 bits is 4,194,304 bytes.
constexpr uint32_t kPayloadSize = 4u << 20;

std::vector<uint8_t> Payload() {
    std::vector<uint8_t> b(kPayloadSize);
    uint32_t x = 12345;
    // A linear congruential step that wraps at 32 bits. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    for (auto& v : b) v = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return b;
}

void BM_EnvelopeScrambleUnscramble(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload();
    std::vector<uint8_t> back;
    for (auto _ : state) {
        const std::vector<uint8_t> stored =
            CDataFile::ScrambleBytes(payload.data(), kPayloadSize, "BenchKey");
        if (!CDataFile::UnscrambleBytes(stored.data(), stored.size(), "BenchKey", back)) {
            state.SkipWithError("round trip failed");
        }
        benchmark::DoNotOptimize(back.data());
    }
    // Counts the payload once per iteration although it is both scrambled and unscrambled, so the
    // rate is for the round trip.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_EnvelopeScrambleUnscramble)->Unit(benchmark::kMillisecond);

}  // namespace
