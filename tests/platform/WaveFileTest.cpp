// The WAV reader and its conversion to the mix format, on good and on damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/PathResolver.h"
#include "platform/WaveFile.h"
#include "tests/platform/AudioAnalysis.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace {

using kestu::kMixChannels;
using kestu::SampleBlock;
using kestu::pack::MakeToneWave;
using kestu::pack::ToneSpec;

// Offsets in the files MakeToneWave writes.
constexpr size_t kRiffSize = 4, kWaveTag = 8, kFmtTag = 12, kFmtSize = 16, kTag = 20,
                 kChannels = 22, kRate = 24, kAlign = 32, kBits = 34, kDataTag = 36, kDataSize = 40,
                 kSamples = 44;

// Stores the low byte first, as WAV files do: 0x1234 becomes 34 12. It overwrites in place, so the
// vector must already reach at + 2 bytes.
void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    Put16(f, at, uint16_t(v));
    Put16(f, at + 2, uint16_t(v >> 16));
}

// Runs both steps of the reader: ReadWaveFile fills in the description, then ConvertWave fetches
// the samples through the same source. A refused file gives null, which the damage tests rely on.
std::shared_ptr<const SampleBlock> Decode(const std::vector<uint8_t>& file) {
    MemoryWaveSource source(file.data(), file.size());
    WaveData wave;
    if (!ReadWaveFile(source, &wave)) return nullptr;
    return ConvertWave(source, wave);
}

TEST(WaveFile, TonesConvertToTheirFrequencyAndLength) {
    for (int bits : {8, 16}) {
        for (int channels : {1, 2}) {
            for (int rate : {22050, 44100, 11025}) {
                ToneSpec tone{441.0, 200, rate, bits, channels, 0.5};
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) +
                             " channels, " + std::to_string(rate) + " Hz");
                auto block = Decode(MakeToneWave(tone));
                ASSERT_TRUE(block);
                const size_t frames = block->size() / kMixChannels;
                // The length depends on duration alone: 200 ms at the mix rate of 44100 Hz is 8820
                // frames, whatever the file's own rate.
                EXPECT_EQ(frames, 8820u);
                EXPECT_NEAR(kestu::testing::Frequency(*block, 0, frames), 441.0, 3.0);
                // A sine's RMS is its peak over the square root of 2, here about 11585. The
                // tolerance leaves room for 8-bit steps and resampling.
                EXPECT_NEAR(kestu::testing::Rms(*block, 0, frames), 0.5 * 32767 / std::sqrt(2.0),
                            300);
                // Mono feeds both sides.
                EXPECT_NEAR(kestu::testing::Rms(*block, 0, frames, 1),
                            kestu::testing::Rms(*block, 0, frames, 0), 1.0);
            }
        }
    }
}

TEST(WaveFile, EightBitSilenceIsZero) {
    std::vector<uint8_t> file = MakeToneWave({0.0, 50, 22050, 8, 1, 0.0});
    // Eight-bit samples are unsigned with silence at 128. Checking the file first shows that the
    // zeros below come from the conversion, not from an input of zeros.
    ASSERT_EQ(file[kSamples], 128);
    auto block = Decode(file);
    ASSERT_TRUE(block);
    ASSERT_FALSE(block->empty());
    for (int16_t s : *block) ASSERT_EQ(s, 0);
}

// The tone's file behind a foreign RIFF form, with a "LIST" chunk of `listSize` bytes (odd
// ones are padded) before its "fmt ".
std::vector<uint8_t> WithChunksBefore(const std::vector<uint8_t>& tone, uint32_t listSize) {
    // The size of 4 covers only the form tag, so this form ends at byte 12, where the real one
    // begins. The reader has to step over it instead of giving up.
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    std::vector<uint8_t> wave(tone.begin(), tone.begin() + kFmtTag);
    const uint8_t list[] = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
    wave.insert(wave.end(), std::begin(list), std::end(list));
    // The header holds the size without padding. With 3, four bytes follow, and a reader that
    // skips only three would look for "fmt " one byte early.
    Put32(wave, wave.size() - 4, listSize);
    wave.resize(wave.size() + listSize + listSize % 2, 'x');
    wave.insert(wave.end(), tone.begin() + kFmtTag, tone.end());
    // A RIFF size leaves out the 8 bytes of its own tag and size field. It is set before the
    // foreign form goes in front, while kRiffSize still counts from the start of this vector.
    Put32(wave, kRiffSize, uint32_t(wave.size() - 8));
    file.insert(file.end(), wave.begin(), wave.end());
    return file;
}

TEST(WaveFile, ChunksAreFoundInOrderAndOthersSkipped) {
    std::vector<uint8_t> tone = MakeToneWave({1000.0, 10, 44100, 16, 2, 0.5});
    auto block = Decode(WithChunksBefore(tone, 3));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size() / kMixChannels, 441u);
    // The extra chunks must not alter a single sample compared with the plain file.
    EXPECT_EQ(*block, *Decode(tone));
}

// Read from its file piece by piece, a sound converts as its bytes in memory do: chunk headers
// beyond the first window of the file, samples in blocks larger and smaller than the window.
TEST(WaveFile, AFileConvertsAsItsBytesInMemory) {
    kestu::pack::TempFolder folder;
    // Open takes a relative name, so the project folder has to be set before it.
    GetPathResolver().SetProjectFolder(folder.Path().string());
    for (const ToneSpec& tone :
         {ToneSpec{440, 3000, 11025, 8, 1, 0.5}, ToneSpec{440, 1500, 48000, 16, 2, 0.5}}) {
        SCOPED_TRACE(std::to_string(tone.rate) + " Hz");
        // An odd size this large puts "fmt " more than 100000 bytes into the file and tests the
        // pad byte on the file reader as well.
        const std::vector<uint8_t> bytes = WithChunksBefore(MakeToneWave(tone), 100001);
        std::ofstream(folder.Path() / "Tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        FileWaveSource file;
        ASSERT_TRUE(file.Open("Tone.wav"));
        WaveData wave;
        ASSERT_TRUE(ReadWaveFile(file, &wave));
        const auto fromFile = ConvertWave(file, wave);
        ASSERT_TRUE(fromFile);
        // Milliseconds times 44100 / 1000 is ms * 441 / 10: 3000 ms gives 132300 frames and 1500
        // ms gives 66150.
        EXPECT_EQ(fromFile->size() / kMixChannels, size_t(tone.ms) * 441 / 10);
        EXPECT_EQ(*fromFile, *Decode(bytes));
    }
}

TEST(WaveFile, DataLongerThanTheFilePlaysTheWholeFramesPresent) {
    std::vector<uint8_t> file = MakeToneWave({1000.0, 10, 44100, 16, 2, 0.5});
    // A frame is 4 bytes, two channels of 16 bits, so 31 sample bytes remain and the last 3 must
    // be dropped.
    file.resize(kSamples + 4 * 7 + 3);  // seven whole frames and a part of one
    // 1000 is merely too long; 0xFFFFFFFF would wrap around if it were added to an offset in 32
    // bits. Both must be cut to the bytes present.
    for (uint32_t size : {1000u, 0xFFFFFFFFu}) {
        Put32(file, kDataSize, size);
        Put32(file, kRiffSize, size);
        auto block = Decode(file);
        ASSERT_TRUE(block) << size;
        // The file already has the mix rate, so seven frames in give seven frames out.
        EXPECT_EQ(block->size() / kMixChannels, 7u);
    }
}

TEST(WaveFile, DamagedOrForeignFilesAreRefused) {
    const std::vector<uint8_t> good = MakeToneWave({440.0, 20, 22050, 16, 1, 0.5});
    // Without this check, a reader that refuses everything would pass all the cases below.
    ASSERT_TRUE(Decode(good));
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    // Each case spoils one property and keeps the rest consistent, so the refusal has a single
    // cause. Three channels come with a block alignment of 6 and 24 bits with 3, since the old
    // value of 2 would be wrong by itself; the alignment case sets 4 where 16-bit mono needs 2.
    // "header cut" keeps 38 bytes, ending inside the data tag, and "fmt cut" keeps 30, with 10 of
    // the 16 format bytes.
    struct Case {
        const char* what;
        Damage damage;
    } cases[] = {
        {"empty", [](auto& f) { f.clear(); }},
        {"not RIFF", [](auto& f) { std::memcpy(f.data(), "RIFX", 4); }},
        {"no WAVE form", [](auto& f) { std::memcpy(&f[kWaveTag], "WAVF", 4); }},
        {"no fmt chunk", [](auto& f) { std::memcpy(&f[kFmtTag], "fmx ", 4); }},
        {"fmt shorter than 16", [](auto& f) { Put32(f, kFmtSize, 14); }},
        {"fmt runs past the file", [](auto& f) { Put32(f, kFmtSize, 0xFFFFFFFF); }},
        {"tag 3", [](auto& f) { Put16(f, kTag, 3); }},
        {"tag 0xFFFE", [](auto& f) { Put16(f, kTag, 0xFFFE); }},
        {"0 channels", [](auto& f) { Put16(f, kChannels, 0); }},
        {"3 channels", [](auto& f) { Put16(f, kChannels, 3), Put16(f, kAlign, 6); }},
        {"12 bits", [](auto& f) { Put16(f, kBits, 12); }},
        {"24 bits", [](auto& f) { Put16(f, kBits, 24), Put16(f, kAlign, 3); }},
        {"rate 0", [](auto& f) { Put32(f, kRate, 0); }},
        {"rate 10^9", [](auto& f) { Put32(f, kRate, 1000000000); }},
        {"wrong block alignment", [](auto& f) { Put16(f, kAlign, 4); }},
        {"no data chunk", [](auto& f) { std::memcpy(&f[kDataTag], "date", 4); }},
        {"header cut", [](auto& f) { f.resize(kDataTag + 2); }},
        {"fmt cut", [](auto& f) { f.resize(kFmtTag + 8 + 10); }},
    };
    for (const Case& c : cases) {
        // Damage is done in place, so each case starts from a fresh copy and doesn't inherit the
        // previous fault.
        std::vector<uint8_t> file = good;
        c.damage(file);
        // An exact-size copy, so a read past the end shows under the address sanitizer.
        std::vector<uint8_t> exact(file.begin(), file.end());
        EXPECT_FALSE(Decode(exact)) << c.what;
    }
}

}  // namespace
