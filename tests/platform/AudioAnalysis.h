// Measuring mixed samples in tests: the span that sounds, its pitch, its loudness.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/host/AudioMixer.h"

namespace kestu::testing {

// Frames from the first to the last whose left sample's magnitude exceeds `threshold`.
struct Span {
    size_t first = 0, last = 0;  // last is exclusive; first == last when nothing sounds
    size_t Length() const { return last - first; }
};
inline Span SoundingSpan(const SampleBlock& s, int threshold = 0, int channel = 0) {
    Span span;
    bool found = false;
    for (size_t i = 0; i * kMixChannels < s.size(); ++i) {
        if (std::abs(int(s[i * kMixChannels + channel])) > threshold) {
            if (!found) span.first = i;
            found = true;
            span.last = i + 1;
        }
    }
    return span;
}

// Pitch by counting upward zero crossings of one channel over frames [first, last).
inline double Frequency(const SampleBlock& s, size_t first, size_t last, int channel = 0) {
    int crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const int a = s[(i - 1) * kMixChannels + channel], b = s[i * kMixChannels + channel];
        if (a < 0 && b >= 0) {
            if (crossings == 0) firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * double(kMixRate) / double(lastCrossing - firstCrossing);
}

// Root mean square of one channel over frames [first, last).
inline double Rms(const SampleBlock& s, size_t first, size_t last, int channel = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i < last && i * kMixChannels < s.size(); ++i, ++n) {
        const double v = s[i * kMixChannels + channel];
        sum += v * v;
    }
    return n ? std::sqrt(sum / n) : 0;
}

// Amplitude of the sinusoid at `frequency` in one channel over frames [first, first + count),
// through a Blackman-Harris window: its side lobes lie 92 dB down, so a tone hides nothing that
// lies 60 dB below it a few hundred hertz away.
inline double Amplitude(const SampleBlock& s, size_t first, size_t count, double frequency,
                        int channel = 0) {
    constexpr double kPi = 3.14159265358979323846;
    double re = 0, im = 0, weights = 0;
    for (size_t i = 0; i < count && (first + i) * kMixChannels < s.size(); ++i) {
        const double x = 2 * kPi * double(i) / double(count - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        const double v = s[(first + i) * kMixChannels + channel] * w;
        const double phase = 2 * kPi * frequency * double(i) / kMixRate;
        re += v * std::cos(phase);
        im -= v * std::sin(phase);
        weights += w;
    }
    return weights > 0 ? 2 * std::sqrt(re * re + im * im) / weights : 0;
}

inline double Decibels(double ratio) {
    return 20 * std::log10(ratio > 0 ? ratio : 1e-12);
}

}  // namespace kestu::testing
