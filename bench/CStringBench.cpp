// CString on its own: the short texts scripts build (joins with numbers, comparisons), copies
// of short and long texts in a vector, a long text built by appending, and number texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/CString.h"

namespace {

constexpr int kTexts = 1000;

// t = "n"; t += i; t += "-"; t += i % 10; t < "n5", as a script loop does it.
void BM_ShortAppends(benchmark::State& state) {
    const CString n("n"), dash("-"), bound("n5");
    int i = 0, below = 0;
    for (auto _ : state) {
        CString t(n);
        t += i;
        t += dash;
        t += i % 10;
        below += t < bound;
        benchmark::DoNotOptimize(t.text);
        i = (i + 1) % 200000;
    }
    benchmark::DoNotOptimize(below);
    state.SetItemsProcessed(state.iterations());
}

// key = "item" + i % 1000 + ":" + i % 7; compared with the last key, which it then replaces.
void BM_JoinedKeys(benchmark::State& state) {
    const CString item("item"), colon(":");
    CString last;
    int i = 0, c = 0;
    for (auto _ : state) {
        CString key = item + i % 1000 + colon + i % 7;
        c += key == last ? 1000 : (key < last ? 1 : 2);
        last = key;
        i = (i + 1) % 100000;
    }
    benchmark::DoNotOptimize(c);
    state.SetItemsProcessed(state.iterations());
}

// A vector of texts of length `range(0)` copied whole, then grown by one more text.
void BM_CopyTexts(benchmark::State& state) {
    const std::string bytes(static_cast<size_t>(state.range(0)), 'x');
    const std::vector<CString> texts(kTexts, CString(bytes.c_str()));
    for (auto _ : state) {
        std::vector<CString> copy = texts;
        copy.emplace_back(bytes.c_str());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_CopyTexts)->Arg(8)->Arg(40);

// A 10,000-byte text built from ten-byte pieces.
void BM_LongAppend(benchmark::State& state) {
    const CString piece("0123456789");
    for (auto _ : state) {
        CString text;
        for (int i = 0; i < kTexts; ++i) text += piece;
        benchmark::DoNotOptimize(text.text);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_NumberTexts(benchmark::State& state) {
    char out[CString::kNumberTextSize];
    int i = -500000;
    for (auto _ : state) {
        CString::FormatInt(out, i * 4099);
        benchmark::DoNotOptimize(out);
        CString::FormatAddr(out, ScriptAddr{static_cast<uint32_t>(i) * 2654435761u});
        benchmark::DoNotOptimize(out);
        CString::FormatDouble(out, i * 0.37);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ShortAppends);
BENCHMARK(BM_JoinedKeys);
BENCHMARK(BM_LongAppend);
BENCHMARK(BM_NumberTexts);
