// Checked script-memory Load/Store against plain memcpy on host memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/CString.h"
#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

namespace {

constexpr uint32_t kCount = 4096;  // int cells: 16 KiB, inside the first-level cache

void BM_CheckedLoad(benchmark::State& state) {
    g_scriptMemory.Reset();
    const uint32_t base = ToOffset(g_scriptMemory.Allocate(kCount * 4, BlockTag::MALLOC));
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            sum += g_scriptMemory.Load<int32_t>(ScriptAddr{base + i * 4});
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_PlainLoad(benchmark::State& state) {
    std::vector<unsigned char> host(kCount * 4);
    unsigned char* volatile keep = host.data();  // hide the buffer's contents from the optimiser
    const unsigned char* bytes = keep;
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            int32_t v;
            std::memcpy(&v, bytes + i * 4, 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_CheckedStore(benchmark::State& state) {
    g_scriptMemory.Reset();
    const uint32_t base = ToOffset(g_scriptMemory.Allocate(kCount * 4, BlockTag::MALLOC));
    int32_t value = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCount; ++i) {
            g_scriptMemory.Store<int32_t>(ScriptAddr{base + i * 4}, value + int32_t(i));
        }
        benchmark::ClobberMemory();
        ++value;
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_PlainStore(benchmark::State& state) {
    std::vector<unsigned char> host(kCount * 4);
    unsigned char* volatile keep = host.data();
    unsigned char* bytes = keep;
    int32_t value = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCount; ++i) {
            const int32_t v = value + int32_t(i);
            std::memcpy(bytes + i * 4, &v, 4);
        }
        benchmark::ClobberMemory();
        ++value;
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// A string cell given a new short text again and again: per store one text block made and
// one freed, through the freed-block quarantine once it is full, as in a loop that builds
// strings.
void BM_TextStore(benchmark::State& state) {
    g_scriptMemory.Reset();
    const ScriptAddr cell = g_scriptMemory.Allocate(StringCell::kCellSize, BlockTag::STATIC);
    StringCell::Init(cell);
    const CString texts[2] = {CString("n12345-"), CString("n12345-6")};
    // Enough stores to fill the quarantine, so that the timed ones reuse blocks.
    uint32_t i = 0;
    for (; i < CScriptMemory::kQuarantineLimit / 16; ++i) StringCell::Store(cell, texts[i & 1]);
    for (auto _ : state) StringCell::Store(cell, texts[++i & 1]);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CheckedLoad);
BENCHMARK(BM_PlainLoad);
BENCHMARK(BM_CheckedStore);
BENCHMARK(BM_PlainStore);
BENCHMARK(BM_TextStore);

}  // namespace
