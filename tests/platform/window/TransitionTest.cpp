// Screen buffers and the thirteen transitions, checked by present count and pixels.
#include <gtest/gtest.h>

#include <climits>

#include "platform/Random.h"
#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

// Plays the transitions on the headless host and checks how many frames they present and which
// pixels those hold. Prepare puts the old picture into buffer 2 and a patterned new one on the
// screen, then notes the present count; PlayTransition follows, and the test reads the result
// through Presents and Shown or through the frame hashes the host records. Both helpers count from
// the last Prepare, so it must run again before each play. Red and blue share no channel, so a
// blended pixel shows how much came from each picture.
constexpr uint32_t kOld = 0xFF0000;
constexpr uint32_t kNew = 0x0000FF;

class Transition : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Has to cover the longest play whose pixels are read back, the 44 frames of the row
        // blinds; tests that need only hashes lower it.
        host_.SetKeptFrames(48);
    }
    // Old picture in buffer 2, the new one on the screen, as every caller prepares them.
    void Prepare(uint32_t oldColour = kOld) {
        Paint(oldColour);
        SaveScreenToBuffer(2);
        Paint(kNew);
        // A pattern, so that a wrong copy position shows.
        for (int y = 0; y < 480; y += 7) g_screen->FillRect(0, y, 640, 1, 0x00FF00);
        // Drawn after the green rows, so white wins where they cross. Pixel (3, 3) lies on neither
        // kind of line, which is why tests can expect plain kNew there.
        for (int x = 0; x < 640; x += 13) g_screen->FillRect(x, 0, 1, 480, 0xFFFFFF);
        newPicture_.assign(g_screen->pixels, g_screen->pixels + 640 * 480);
        // The number the next present will get. With 7 presents so far it is 8, and after ten more
        // Presents() gives 17 - 8 + 1 = 10.
        first_ = host_.PresentCount() + 1;
    }
    int Presents() const { return host_.PresentCount() - first_ + 1; }
    // Pixel (x, y) of the n-th present of the transition (1-based).
    uint32_t Shown(int n, int x, int y) {
        const std::vector<uint32_t>* frame = host_.KeptFrame(first_ + n - 1);
        EXPECT_NE(frame, nullptr) << "present " << n << " is not kept";
        // A failed EXPECT does not leave the function, so a missing frame yields a value whose top
        // byte no 24-bit colour has.
        return frame == nullptr ? 0xDEADBEEF : (*frame)[y * 640 + x];
    }
    uint32_t NewAt(int x, int y) const { return newPicture_[y * 640 + x]; }
    static uint32_t Blend(uint32_t under, uint32_t over, int alpha) {
        // Alpha runs from 0 to 256, and 256 gives exactly the upper colour. The shift rounds down:
        // 0xFF at alpha 128 becomes 127, so kOld under kNew gives 0x7F007F.
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t d = (under >> shift) & 0xFF, s = (over >> shift) & 0xFF;
            out |= ((d * (256 - alpha) + s * alpha) >> 8) << shift;
        }
        return out;
    }

    std::vector<uint32_t> newPicture_;
    int first_ = 0;
};

TEST_F(Transition, EveryKindEndsOnTheNewPictureKeptInBufferZero) {
    host_.SetKeptFrames(1);
    for (int kind = 0; kind < TRANSITION_KIND_COUNT; ++kind) {
        for (int frames : {2, 9}) {
            Prepare();
            PlayTransition(kind, frames);
            uint64_t expected = HeadlessHost::HashPixels(newPicture_.data());
            EXPECT_EQ(host_.Frames().back().hash, expected) << "kind " << kind << " " << frames;
            EXPECT_EQ(HeadlessHost::HashPixels(g_screen->pixels), expected);
            EXPECT_EQ(HeadlessHost::HashPixels(g_screenBuffers[0].pixels), expected);
            // Kinds 0 and 1 consist of two equal halves, so an odd count loses a frame: 9 / 2 * 2
            // = 8.
            int expectedPresents = kind <= 1 ? frames / 2 * 2 : frames;
            EXPECT_EQ(Presents(), expectedPresents) << "kind " << kind << " " << frames;
        }
    }
}

TEST_F(Transition, CrossFadeWithFewerThanTwoFramesPlaysTwo) {
    for (int frames : {0, 1, -5, INT_MIN}) {
        Prepare();
        PlayTransition(2, frames);
        ASSERT_EQ(Presents(), 2) << frames;
        EXPECT_EQ(Shown(1, 3, 3), Blend(kOld, kNew, 128));
        EXPECT_EQ(Shown(2, 3, 3), kNew);
    }
}

TEST_F(Transition, ThroughBlackInThreeFramesShowsBlackThenTheNewPicture) {
    Prepare();
    // 3 / 2 leaves one frame for each half: the darkening half is black at once, the brightening
    // half is the finished picture.
    PlayTransition(0, 3);
    ASSERT_EQ(Presents(), 2);
    EXPECT_EQ(Shown(1, 3, 3), 0u);
    EXPECT_EQ(Shown(2, 3, 3), kNew);
}

TEST_F(Transition, ThroughBlackInTenFramesDarkensThenBrightens) {
    Prepare(0x808080);
    PlayTransition(0, 10);
    ASSERT_EQ(Presents(), 10);
    // Fifths of 256 rounded down, from four fifths to none. For the grey 0x80 the first frame
    // gives 128 * 204 >> 8 = 102 in each channel.
    const int darkLevels[] = {204, 153, 102, 51, 0};
    for (int f = 0; f < 5; ++f) {
        uint32_t channel = 0x80 * darkLevels[f] >> 8;
        EXPECT_EQ(Shown(f + 1, 3, 3), channel * 0x010101) << "frame " << f + 1;
    }
    // The same fifths going up; the last one is the full picture, checked separately below. Blue
    // sits in the lowest byte, so the scaled channel is already the whole colour: 255 * 51 >> 8 =
    // 50.
    const int lightLevels[] = {51, 102, 153, 204};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(Shown(f + 6, 3, 3), (0xFFu * lightLevels[f]) >> 8) << "frame " << f + 6;
    }
    EXPECT_EQ(Shown(10, 3, 3), kNew);
}

TEST_F(Transition, ThroughWhiteBrightensTheOldThenDarkensTheNew) {
    Prepare(0);
    PlayTransition(1, 4);
    ASSERT_EQ(Presents(), 4);
    // Blend with white would round down to 0x7F here, so the expected colours are written out
    // instead.
    EXPECT_EQ(Shown(1, 3, 3), 0x808080u);  // lightness 128 of black
    EXPECT_EQ(Shown(2, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(Shown(3, 3, 3), 0x8080FFu);  // lightness 128 of blue
}

TEST_F(Transition, ColumnBlindsSplitTheirStepsOverTheFrames) {
    Prepare();
    PlayTransition(3, 2);
    ASSERT_EQ(Presents(), 2);
    // Frame 1 performs steps 0 to 25: strip k has its columns 0 to 25 - k.
    struct Case {
        // Strips are 20 columns wide. Column 158 is column 18 of strip 7, and 25 - 7 = 18 just
        // lets it in, while 159 is one too far. Strip 25 (from 500) has a single column, strip 26
        // (from 520) none.
        int x;
        bool isNew;
    } cases[] = {{0, true},    {19, true},  {120, true},  {139, true},  {158, true},
                 {159, false}, {500, true}, {501, false}, {520, false}, {639, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(1, c.x, 1), c.isNew ? NewAt(c.x, 1) : kOld) << "column " << c.x;
    }
    // Right to left mirrors it.
    Prepare();
    PlayTransition(4, 2);
    EXPECT_EQ(Shown(1, 639, 1), NewAt(639, 1));
    EXPECT_EQ(Shown(1, 639 - 159, 1), kOld);
}

TEST_F(Transition, RowBlindsFillTopToBottomAndBottomToTop) {
    Prepare();
    PlayTransition(5, 44);  // one step a frame
    // After frame 1 (step 0) the first row of every strip is not yet there except strip 0.
    EXPECT_EQ(Shown(1, 1, 0), NewAt(1, 0));
    EXPECT_EQ(Shown(1, 1, 1), kOld);
    EXPECT_EQ(Shown(1, 1, 20), kOld);
    // Strip k starts at step k, so row 20, the first of strip 1, arrives with step 1 in frame 2.
    EXPECT_EQ(Shown(2, 1, 20), NewAt(1, 20));
    Prepare();
    PlayTransition(6, 44);
    EXPECT_EQ(Shown(1, 1, 479), NewAt(1, 479));
    EXPECT_EQ(Shown(1, 1, 478), kOld);
}

TEST_F(Transition, SoftWipeFirstFrameShowsOnlyTheBand) {
    Prepare();
    PlayTransition(7, 6);
    ASSERT_EQ(Presents(), 6);
    for (int x : {0, 1, 64, 126, 127}) {
        // Six frames share 640 + 128 columns, so the front moves 128 a frame. Alpha is twice the
        // distance to the front: 256 at column 0, 2 at column 127, and nothing from 128 on.
        int alpha = 2 * (128 - x);
        EXPECT_EQ(Shown(1, x, 2), Blend(kOld, NewAt(x, 2), alpha)) << "column " << x;
    }
    EXPECT_EQ(Shown(1, 128, 2), kOld);
    // Frame 2: front 256, columns 0-127 whole, 128-255 the band.
    EXPECT_EQ(Shown(2, 100, 2), NewAt(100, 2));
    EXPECT_EQ(Shown(2, 128, 2), NewAt(128, 2));  // alpha 256 at the hard edge
    EXPECT_EQ(Shown(2, 256, 2), kOld);
    // Bottom to top: rows have a base of 608, so the first front is 101.
    Prepare();
    PlayTransition(10, 6);
    EXPECT_EQ(Shown(1, 2, 479), Blend(kOld, NewAt(2, 479), 202));
    // Even alpha 2 can be told from the old picture: red drops from 255 to 253 and blue rises to
    // 1.
    EXPECT_EQ(Shown(1, 2, 479 - 100), Blend(kOld, NewAt(2, 379), 2));
    EXPECT_EQ(Shown(1, 2, 479 - 101), kOld);
}

TEST_F(Transition, ADissolveWithMoreFramesThanBlocksHasIdleFrames) {
    host_.SetKeptFrames(0);
    Prepare();
    PlayTransition(12, 400);  // 192 blocks
    const auto& frames = host_.Frames();
    ASSERT_EQ(Presents(), 400);
    // The first frame copies no block yet: it shows the old picture.
    std::vector<uint32_t> old(640 * 480, kOld);
    // Frames() keeps the hashes of earlier presents too, so the play is addressed from the end.
    EXPECT_EQ(frames[frames.size() - 400].hash, HeadlessHost::HashPixels(old.data()));
    int idle = 0;
    for (size_t i = frames.size() - 399; i < frames.size(); ++i) {
        if (frames[i].hash == frames[i - 1].hash) ++idle;
    }
    // The loop compares each frame with the one before it and so cannot count the first, which is
    // idle as well; hence the + 1. The new picture contains no kOld pixel, so each copied block
    // changes the hash, and 192 frames have to differ from their predecessor.
    EXPECT_EQ(idle + 1, 400 - 192);
}

TEST_F(Transition, OutOfRangeKindsDrawOneRandomNumberBeforeTheFirstFrame) {
    host_.SetKeptFrames(0);
    for (int kind : {13, -1, INT_MIN}) {
        for (uint32_t seed : {1u, 7u, 12345u}) {
            SeedRandom(seed);
            // The reference run draws the kind itself and plays it. The second run starts from the
            // same seed and must draw that number inside PlayTransition, ending with the same
            // random state and the same frames.
            int chosen = RandomInt(TRANSITION_KIND_COUNT);
            Prepare();
            PlayTransition(chosen, 5);
            uint32_t stateAfter = GetRandomState();
            std::vector<uint64_t> expected;
            // Presents() counts from the latest Prepare, so this takes the hashes of this play
            // alone.
            for (size_t i = host_.Frames().size() - Presents(); i < host_.Frames().size(); ++i) {
                expected.push_back(host_.Frames()[i].hash);
            }

            SeedRandom(seed);
            Prepare();
            PlayTransition(kind, 5);
            EXPECT_EQ(GetRandomState(), stateAfter) << "kind " << kind << " seed " << seed;
            std::vector<uint64_t> got;
            for (size_t i = host_.Frames().size() - Presents(); i < host_.Frames().size(); ++i) {
                got.push_back(host_.Frames()[i].hash);
            }
            EXPECT_EQ(got, expected) << "kind " << kind << " seed " << seed;
        }
    }
}

TEST_F(Transition, EscapeLeavesATransitionAtOnce) {
    Prepare();
    // Counted from the pumps already done. The key arrives at the third pump, after two frames
    // were presented, and no third may follow.
    host_.AtPump(host_.PumpCount() + 3, [](HeadlessHost& h) { h.Tap(vk::kEscape); });
    EXPECT_THROW(PlayTransition(2, 10), CShutDownHandler);
    EXPECT_EQ(Presents(), 2);
}

TEST_F(Transition, BufferIndicesOutsideZeroToTwoAreIgnored) {
    Paint(0x111111);
    // Buffers and screen get different colours, so a stray save would show in a buffer and a stray
    // restore on the screen.
    for (int i = 0; i < SCREEN_BUFFER_COUNT; ++i) SaveScreenToBuffer(i);
    Paint(0x222222);
    for (int index : {3, -1, INT_MAX, INT_MIN}) {
        SaveScreenToBuffer(index);
        RestoreScreenFromBuffer(index);
    }
    EXPECT_EQ(g_screen->pixels[0], 0x222222u);
    for (const CBitmap& buffer : g_screenBuffers) EXPECT_EQ(buffer.pixels[0], 0x111111u);
    RestoreScreenFromBuffer(1);
    EXPECT_EQ(g_screen->pixels[0], 0x111111u);
}

}  // namespace
}  // namespace kestu
