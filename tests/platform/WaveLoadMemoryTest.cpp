// The load of a long sound effect holds no second copy of the file: this program counts every
// byte that operator new hands out, so its peak during one load is known exactly.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/Sound.h"
#include "tools/pack/TempFolder.h"

namespace {

// Each block from the replaced global operators adds its usable size to a live total and may raise
// a high-water mark; freeing takes the size off again. The test writes a ten-minute WAV, lowers
// the mark to the current live total, loads the file through CSoundBuffer and compares the rise
// with the converted sound plus a fixed allowance. Both totals belong to the whole process, so the
// file must be written and the folder set before the mark is lowered.
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void* Allocate(size_t size) {
    // malloc(0) may return null, which would look like a failure here, while new must give a real
    // pointer even for size zero.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // The usable size can exceed the request; Free subtracts the same measure, so the total
    // balances.
    const size_t live = g_liveBytes += malloc_usable_size(p);
    size_t peak = g_peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // mark.
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Free(void* p) {
    if (!p) return;
    // The size has to be read while the block is still allocated.
    g_liveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}

namespace {

constexpr int kMinutes = 10;
constexpr size_t kFrameBytes = 4;  // 16-bit stereo
// What a load may hold beside the converted sound: its read and conversion buffers.
constexpr size_t kBufferBound = size_t(1) << 20;

// A 16-bit stereo WAV of a 1 kHz tone, written a second at a time.
void WriteLongWave(const std::filesystem::path& path, uint32_t rate) {
    std::vector<uint8_t> second(rate * kFrameBytes);
    for (uint32_t i = 0; i < rate; ++i) {
        const auto v =
            uint16_t(int16_t(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / rate))));
        // Bytes 0-1 and 2-3 both hold v, low byte first, so left and right are equal.
        for (size_t b = 0; b < kFrameBytes; ++b)
            second[i * kFrameBytes + b] = uint8_t(v >> (8 * (b % 2)));
    }
    // At 96000 Hz this is 384000 * 600 = 230400000, well inside 32 bits.
    const uint32_t dataSize = uint32_t(second.size() * 60 * kMinutes);
    std::vector<uint8_t> header = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
    auto put = [&header](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) header.push_back(uint8_t(v >> (8 * i)));
    };
    put(rate, 4);
    put(rate * uint32_t(kFrameBytes), 4);
    put(kFrameBytes, 2);
    put(16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put(dataSize, 4);
    // The finished header is 44 bytes, so the RIFF size is dataSize + 36; it replaces the four
    // zeros at offset 4.
    const uint32_t riffSize = uint32_t(header.size() - 8 + dataSize);
    for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(riffSize >> (8 * i));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    for (int s = 0; s < 60 * kMinutes; ++s)
        out.write(reinterpret_cast<const char*>(second.data()), std::streamsize(second.size()));
}

TEST(WaveLoadMemory, ATenMinuteEffectPeaksAtItsConvertedSoundAndABoundedBuffer) {
    const size_t converted = size_t(kestu::kMixRate) * 60 * kMinutes * kFrameBytes;
    for (const uint32_t rate : {44100u, 96000u}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        kestu::pack::TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "SOUND");
        WriteLongWave(folder.Path() / "SOUND" / "Long.wav", rate);
        GetPathResolver().SetProjectFolder(folder.Path().string());
        ASSERT_TRUE(EnterSoundFolder());

        CSoundBuffer buffer;
        const size_t before = g_liveBytes;
        g_peakBytes = before;
        ASSERT_TRUE(buffer.Load("Long.wav"));
        const size_t peak = g_peakBytes - before;
        EXPECT_LE(peak, converted + kBufferBound) << "peak " << peak << " bytes";
        EXPECT_EQ(buffer.soundBuffer->GetFrameCount(), converted / kFrameBytes);
    }
}

}  // namespace
