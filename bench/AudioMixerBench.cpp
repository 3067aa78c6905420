// Benchmark: the mixer rendering 16 sound effect voices and looping MIDI music, as a multiple
// of real time; without a device, the first sound after a long quiet spell with the sample's
// field music looping; the load of a long sound effect; a second of MP3 music; a block of the
// costliest MP3 music.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/MidiMusic.h"
#include "platform/Mp3Music.h"
#include "platform/Music.h"
#include "platform/PathResolver.h"
#include "platform/Sound.h"
#include "platform/host/AudioMixer.h"
#include "platform/host/ExeFolder.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/platform/Mp3Encode.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace {

using kestu::kMixChannels;
using kestu::kMixRate;

constexpr int kVoices = 16;
constexpr int kSeconds = 10;
constexpr size_t kDeviceFrames = 1024;  // what the SDL device asks per callback

std::shared_ptr<const kestu::SampleBlock> Tone(double frequency, int seconds) {
    auto block = std::make_shared<kestu::SampleBlock>(size_t(kMixRate) * seconds * kMixChannels);
    for (size_t i = 0; i < block->size(); ++i) {
        (*block)[i] = int16_t(2000 * std::sin(frequency * double(i / kMixChannels) / kMixRate));
    }
    return block;
}

void BM_MixerVoicesAndMidi(benchmark::State& state) {
    MidiSynth synth;
    if (!synth.HasSoundfont()) state.SkipWithError("no GM soundfont installed");
    kestu::pack::MidiSpec tune;
    for (int bar = 0; bar < 8; ++bar) {
        for (int key : {60, 64, 67, 72}) tune.notes.push_back({key + bar, 240, 100});
    }
    const std::vector<uint8_t> midi = kestu::pack::MakeMidiFile(tune);

    kestu::AudioMixer mixer;
    std::vector<std::unique_ptr<kestu::MixerVoice>> voices;
    for (int v = 0; v < kVoices; ++v) {
        voices.push_back(std::make_unique<kestu::MixerVoice>(Tone(200.0 + 50 * v, kSeconds)));
        mixer.Attach(voices.back().get());
    }
    std::vector<int16_t> out(kDeviceFrames * kMixChannels);
    for (auto _ : state) {
        mixer.SetMusic(MidiStream::Open(synth, midi, true));
        for (auto& voice : voices) mixer.Play(voice.get());
        for (size_t done = 0; done < size_t(kMixRate) * kSeconds; done += kDeviceFrames) {
            mixer.Render(out.data(), kDeviceFrames);
        }
        benchmark::DoNotOptimize(out.data());
        mixer.SetMusic(nullptr);
    }
    // Seconds of audio per second of work: the multiple of real time.
    state.counters["realtime_x"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixerVoicesAndMidi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The headless host has no device, so the mixer runs on its clock, as the player does when no
// device opens. The sample's Field.mid loops while the clock moves on by the argument's minutes
// with no call into the sound layer (a player reading a long text); then the title's cursor
// sound is asked for. The time is that one call's.
void BM_QuietThenSound(benchmark::State& state) {
    const std::filesystem::path sample =
        std::filesystem::path(kestu::ReadExeFolder()) / ".." / "sample";
    if (!std::filesystem::is_regular_file(sample / "SOUND" / "Field.mid")) {
        state.SkipWithError("the sample is not built");
        return;
    }
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    host.SetBoxSink(nullptr);
    host.KeepAudioLines(false);
    GetPathResolver().SetProjectFolder(sample.string());
    InitSound();
    InitMusic();
    if (!PlayMusicFile("Field.mid", true) || !PlaySoundFile("Select.wav", false)) {
        state.SkipWithError("the sample's Field.mid or Select.wav does not play");
    }
    const double quietMs = 60'000.0 * double(state.range(0));
    for (auto _ : state) {
        host.AdvanceMs(quietMs);
        const auto start = std::chrono::steady_clock::now();
        PlaySoundFile("Select.wav", false);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ShutDownMusic();
    ShutDownSound();
}
BENCHMARK(BM_QuietThenSound)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(5)
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// The load of a one-minute stereo 16-bit effect at the argument's rate, from the file to the
// voice at the mix rate (what the first request of a long sound waits for).
void BM_LongEffectLoad(benchmark::State& state) {
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped(host);
    host.SetBoxSink(nullptr);
    kestu::pack::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "SOUND");
    const int rate = int(state.range(0));
    const std::vector<uint8_t> wave = kestu::pack::MakeToneWave({1000, 60'000, rate, 16, 2, 0.5});
    std::ofstream(folder.Path() / "SOUND" / "Long.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    GetPathResolver().SetProjectFolder(folder.Path().string());
    EnterSoundFolder();
    for (auto _ : state) {
        CSoundBuffer buffer;
        if (!buffer.Load("Long.wav")) state.SkipWithError("the effect does not load");
        benchmark::DoNotOptimize(buffer.soundBuffer.get());
    }
}
BENCHMARK(BM_LongEffectLoad)
    ->ArgName("rate")
    ->Arg(22050)
    ->Arg(96000)
    ->Unit(benchmark::kMillisecond);

// One second of looping MP3 music at 22,050 Hz stereo, rendered in the device's blocks.
void BM_Mp3SecondAt22050(benchmark::State& state) {
    const std::vector<uint8_t> mp3 = kestu::testing::EncodeMp3({660, 5000, 22050, 16, 2, 0.5});
    std::unique_ptr<Mp3Stream> stream = Mp3Stream::Open(mp3, true);
    if (!stream) {
        state.SkipWithError("no MP3 (the lame encoder is needed)");
        return;
    }
    std::vector<int16_t> out(kDeviceFrames * kMixChannels);
    for (auto _ : state) {
        for (size_t done = 0; done < size_t(kMixRate); done += kDeviceFrames) {
            stream->Render(out.data(), kDeviceFrames);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mp3SecondAt22050)->Unit(benchmark::kMicrosecond);

// One block of a looping MP3 of one sample: the most a block of music may cost (the time of a
// block, against the 23 ms it lasts).
void BM_Mp3OneSampleLoopBlock(benchmark::State& state) {
    std::unique_ptr<Mp3Stream> stream = Mp3Stream::Open(kestu::testing::EncodeOneSampleMp3(), true);
    if (!stream) {
        state.SkipWithError("no MP3 (the lame encoder is needed)");
        return;
    }
    std::vector<int16_t> out(kestu::kMixBlockFrames * kMixChannels);
    for (auto _ : state) {
        stream->Render(out.data(), kestu::kMixBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mp3OneSampleLoopBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
