// Screen buffers and the screen transitions, each frame a full frame step.
#include "platform/ScreenBuffers.h"

#include <algorithm>
#include <vector>

#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"

// Holds three 640x480 pictures and animates the screen from an old one to a new one. The buffers
// must be created first, the old picture must be in buffer 2, and the new one must be on g_screen
// when PlayTransition is called. It copies the new picture to buffer 0, and the effects then draw
// from both buffers over g_screen, presenting through Frame. Fades rebuild the whole screen every
// frame, while blinds, wipes and dissolves add to what earlier frames left there.
CBitmap g_screenBuffers[SCREEN_BUFFER_COUNT];

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The blinds: strips of 20 lines, each starting one step after the previous one.
constexpr int kBlindLines = 20;
constexpr int kColumnBlindSteps = 52;  // 32 strips + 20 lines, with one idle step at the end
constexpr int kRowBlindSteps = 44;     // 24 strips + 20 lines, likewise
// The soft wipe's band of lines that blend from the old into the new picture.
constexpr int kSoftBand = 128;

bool IsBufferIndex(int index) {
    return index >= 0 && index < SCREEN_BUFFER_COUNT;
}

void Frame() {
    SyncFrame();
    FlipScreen();
}

// A column (x) or a row (y) of the new picture.
void CopyColumn(int x) {
    g_screenBuffers[0].PlainStamp(*g_screen, x, 0, x, 0, 1, kHeight);
}
void CopyRow(int y) {
    g_screenBuffers[0].PlainStamp(*g_screen, 0, y, 0, y, kWidth, 1);
}

// Steps from (steps * f) / frames up to (steps * (f + 1)) / frames - 1 in frame f.
template <typename Step>
void StepsOverFrames(int steps, int frames, Step step) {
    for (int f = 0; f < frames; ++f) {
        PeekAllMessage();
        // One frame's end is the next one's start, so every step runs exactly once. 52 steps over
        // 10 frames give steps 0-4 first and 46-51 last; with more frames than steps, some frames
        // draw nothing new.
        int first = static_cast<int>(int64_t(steps) * f / frames);
        int last = static_cast<int>(int64_t(steps) * (f + 1) / frames);
        for (int t = first; t < last; ++t) step(t);
        Frame();
    }
}

void ThroughBlack(int half) {
    // With half = 4 the levels are 192, 128, 64, 0, then 64 to 256 on the new picture. Restoring
    // before each effect keeps the levels from compounding.
    for (int i = half - 1; i >= 0; --i) {
        PeekAllMessage();
        RestoreScreenFromBuffer(2);
        g_screen->EffectDarkness(i * 256 / half);
        Frame();
    }
    for (int j = 1; j <= half; ++j) {
        PeekAllMessage();
        RestoreScreenFromBuffer(0);
        g_screen->EffectDarkness(j * 256 / half);
        Frame();
    }
}

void ThroughWhite(int half) {
    // The levels mirror ThroughBlack: with half = 4 they rise 64 to 256 on the old picture, then
    // fall 192 to 0 on the new.
    for (int j = 1; j <= half; ++j) {
        PeekAllMessage();
        RestoreScreenFromBuffer(2);
        g_screen->EffectLightness(j * 256 / half);
        Frame();
    }
    for (int i = half - 1; i >= 0; --i) {
        PeekAllMessage();
        RestoreScreenFromBuffer(0);
        g_screen->EffectLightness(i * 256 / half);
        Frame();
    }
}

void CrossFade(int frames) {
    for (int k = 1; k <= frames; ++k) {
        PeekAllMessage();
        // The old picture is laid down again so that alpha is the total share of the new one, not
        // an addition to the last frame's blend.
        RestoreScreenFromBuffer(2);
        g_screenBuffers[0].AlphaStamp(*g_screen, 0, 0, 0, 0, kWidth, kHeight,
                                      static_cast<int>(int64_t(k) * 256 / frames));
        Frame();
    }
}

// Strip k of the blinds fills its line c = t - k at step t.
void ColumnBlinds(int frames, bool rightToLeft) {
    StepsOverFrames(kColumnBlindSteps, frames, [&](int t) {
        for (int k = 0; k < kWidth / kBlindLines; ++k) {
            // At t = 25, strips 6 to 25 each draw one column: strip 6 its last (139), strip 25 its
            // first (500).
            int c = t - k;
            if (c < 0 || c >= kBlindLines) continue;
            int x = kBlindLines * k + c;
            CopyColumn(rightToLeft ? kWidth - 1 - x : x);
        }
    });
}

void RowBlinds(int frames, bool bottomToTop) {
    StepsOverFrames(kRowBlindSteps, frames, [&](int t) {
        for (int k = 0; k < kHeight / kBlindLines; ++k) {
            // The last strip, 23, draws its last line, 479, at t = 42.
            int r = t - k;
            if (r < 0 || r >= kBlindLines) continue;
            int y = kBlindLines * k + r;
            CopyRow(bottomToTop ? kHeight - 1 - y : y);
        }
    });
}

// Lines before the band are shown whole; the band blends from alpha 256 at its hard edge down
// to 2 at the front, redrawn from both pictures each frame.
void SoftWipe(int frames, bool columns, bool reversed) {
    const int extent = columns ? kWidth : kHeight;
    // The extra band length lets the hard edge reach the far side: for columns the front ends at
    // 768 and the hard edge at 640.
    const int base = extent + kSoftBand;
    auto place = [&](int p) { return reversed ? extent - 1 - p : p; };
    auto copyWhole = [&](int p) { columns ? CopyColumn(place(p)) : CopyRow(place(p)); };
    auto blend = [&](int p, int alpha) {
        int at = place(p);
        int x = columns ? at : 0, y = columns ? 0 : at;
        int w = columns ? 1 : kWidth, h = columns ? kHeight : 1;
        // The screen still holds the previous frame's blend here, so the old picture has to go
        // down first.
        g_screenBuffers[2].PlainStamp(*g_screen, x, y, x, y, w, h);
        g_screenBuffers[0].AlphaStamp(*g_screen, x, y, x, y, w, h, alpha);
    };
    int done = 0;
    for (int f = 1; f <= frames; ++f) {
        PeekAllMessage();
        int front = static_cast<int>(int64_t(base) * f / frames);
        int hard = front - kSoftBand;
        for (int p = done; p < hard && p < extent; ++p) copyWhole(p);
        if (hard > done) done = hard;
        // For columns over 8 frames, frame 1 has front 96 and hard -32, so columns 0-95 blend from
        // alpha 192 to 2. Frame 2 copies 0-63 whole and blends 64-191.
        for (int p = std::max(hard, 0); p < front && p < extent; ++p) blend(p, 2 * (front - p));
        Frame();
    }
}

void Dissolve(int frames, int block) {
    // The block size must divide both 640 and 480, or an edge would stay undrawn. 20 gives 32 x 24
    // = 768 blocks.
    const int cols = kWidth / block;
    const int rows = kHeight / block;
    const int steps = cols * rows;
    std::vector<int> order(steps);
    for (int i = 0; i < steps; ++i) order[i] = i;
    // Swapping keeps every block number in the list exactly once, so the whole screen gets
    // covered.
    for (int i = 0; i < steps; ++i) std::swap(order[i], order[RandomInt(steps)]);
    StepsOverFrames(steps, frames, [&](int s) {
        int b = order[s];
        int x = (b % cols) * block, y = (b / cols) * block;
        g_screenBuffers[0].PlainStamp(*g_screen, x, y, x, y, block, block);
    });
}

}  // namespace

void CreateScreenBuffers() {
    for (CBitmap& buffer : g_screenBuffers) buffer.Create(kWidth, kHeight);
}

void SaveScreenToBuffer(int index) {
    if (!IsBufferIndex(index) || g_screen == nullptr) return;
    g_screen->PlainStamp(g_screenBuffers[index], 0, 0, 0, 0, kWidth, kHeight);
}

void RestoreScreenFromBuffer(int index) {
    if (!IsBufferIndex(index) || g_screen == nullptr) return;
    g_screenBuffers[index].PlainStamp(*g_screen, 0, 0, 0, 0, kWidth, kHeight);
}

void PlayTransition(int kind, int frames) {
    // This must come before any drawing, since the effects overwrite the only copy of the new
    // picture.
    SaveScreenToBuffer(0);
    if (kind < 0 || kind >= TRANSITION_KIND_COUNT) kind = RandomInt(TRANSITION_KIND_COUNT);
    if (frames < 2) frames = 2;
    // The two-part fades play 2 * half frames, so 5 frames play as 4. The minimum of 2 keeps half
    // from being a zero divisor.
    const int half = frames / 2;
    // Kinds from 3 up draw only parts of the new picture, so the old one must already be on the
    // screen.
    if (kind >= 3) RestoreScreenFromBuffer(2);
    switch (kind) {
        case 0:
            ThroughBlack(half);
            break;
        case 1:
            ThroughWhite(half);
            break;
        case 2:
            CrossFade(frames);
            break;
        case 3:
        case 4:
            ColumnBlinds(frames, kind == 4);
            break;
        case 5:
        case 6:
            RowBlinds(frames, kind == 6);
            break;
        case 7:
        case 8:
            SoftWipe(frames, true, kind == 8);
            break;
        case 9:
        case 10:
            SoftWipe(frames, false, kind == 10);
            break;
        case 11:
            Dissolve(frames, 20);
            break;
        case 12:
            Dissolve(frames, 40);
            break;
    }
}
