// The built-in title: its animation frame by frame, the jump to the menu, the menu's entries
// and cursor, the credits, the quit; and what missing or wrong pictures give.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/PlayFixture.h"

namespace {

using apptest::CountPrefix;
using apptest::Find;
using apptest::FlatHash;
using apptest::PlayRun;
using apptest::PresentHash;
using apptest::RunResult;
using Lines = std::vector<std::string>;

constexpr uint32_t kPictureA = 0x204080;
constexpr uint32_t kPictureB = 0x806020;
// The tool launch shows one black frame before the title; the title's frames follow.
constexpr int kFirstTitleFrame = 2;
constexpr int kReveal = 76;
constexpr int kFlash = 15;
constexpr int kFadeIn = 15;
constexpr int kShimmerStart = kFirstTitleFrame + kReveal + kFlash + kFadeIn;
// The shimmer's band reaches the picture's first row after 61 frames.
constexpr int kFirstShimmerRow = kShimmerStart + 61;

// The built-in title's menu: its last entry.
const std::string kQuitFromTheMenu =
    "on \"window select\" tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap DOWN\n"
    "+3 tap Z\n"
    "limit presents 3000\n";

class Title : public PlayRun {
public:
    // The presents of the title until its menu, by number.
    static std::vector<std::string> TitleHashes(const Lines& lines) {
        std::vector<std::string> hashes;
        const int menu = Find(lines, "window select");
        for (int n = kFirstTitleFrame;; ++n) {
            const int at = Find(lines, "present " + std::to_string(n) + " ");
            if (at < 0 || at > menu) break;
            hashes.push_back(PresentHash(lines, n));
        }
        return hashes;
    }
};

TEST_F(Title, RevealFlashFadeInThenShimmerTheSameInEveryRun) {
    Write();
    const int skipAt = kFirstShimmerRow + 30;
    const std::string schedule =
        "present " + std::to_string(skipAt) + " tap X\n" + kQuitFromTheMenu;
    const RunResult first = Run(schedule);
    ASSERT_EQ(first.status, 0) << first.err;
    const RunResult second = Run(schedule);
    ASSERT_EQ(second.status, 0) << second.err;
    const Lines lines = first.TraceLines();
    const auto hashes = TitleHashes(lines);
    ASSERT_EQ(static_cast<int>(hashes.size()), skipAt - kFirstTitleFrame + 1);
    EXPECT_EQ(hashes, TitleHashes(second.TraceLines()));
    auto frame = [&](int n) { return hashes[static_cast<size_t>(n - kFirstTitleFrame)]; };
    // The reveal starts black above the picture and ends with A uncovered but its last rows.
    EXPECT_EQ(frame(kFirstTitleFrame), FlatHash(0));
    EXPECT_NE(frame(kFirstTitleFrame + kReveal - 1), FlatHash(kPictureA));
    // The flash ends white, the fade-in on B, which stays until the band reaches it.
    EXPECT_EQ(frame(kShimmerStart - kFadeIn - 1), FlatHash(0xFFFFFF));
    EXPECT_EQ(frame(kShimmerStart - 1), FlatHash(kPictureB));
    for (int n = kShimmerStart; n < kFirstShimmerRow; ++n) EXPECT_EQ(frame(n), FlatHash(kPictureB));
    int shifted = 0;
    for (int n = kFirstShimmerRow; n <= skipAt; ++n) shifted += frame(n) != FlatHash(kPictureB);
    EXPECT_GT(shifted, 0);
    // The frames are paced at 30 a second from the title's start.
    const double start = apptest::PresentMsAt(lines, Find(lines, "present 2 "));
    const double end =
        apptest::PresentMsAt(lines, Find(lines, "present " + std::to_string(skipAt) + " "));
    EXPECT_NEAR(end - start, (skipAt - 2) * 1000.0 / 30, 1e-3);
    EXPECT_NE(first.trace.find("music \"Title.mid\" loop=1 -> 1"), std::string::npos);
}

// Decide in the reveal or cancel in the shimmer: the decide sound and the menu at once, over
// picture B.
TEST_F(Title, DecideOrCancelGivesTheMenuAtOnceOverB) {
    Write();
    for (const auto& [present, key] :
         std::vector<std::pair<int, const char*>>{{5, "Z"}, {kFirstShimmerRow + 10, "X"}}) {
        SCOPED_TRACE(key);
        const apptest::fs::path shot = temp_.Path() / "menu.png";
        const RunResult r =
            Run("present " + std::to_string(present) + " tap " + key + "\n" + kQuitFromTheMenu,
                {"--screenshot", std::to_string(present + 1) + ":" + shot.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const Lines lines = r.TraceLines();
        const int menu = Find(lines, "window select");
        ASSERT_GT(menu, 0);
        EXPECT_EQ(CountPrefix(lines, "present ", 0, menu), present);
        EXPECT_GT(Find(lines, "sound \"Enter.wav\" wait=0 -> 1",
                       Find(lines, "present " + std::to_string(present) + " ")),
                  0);
        // Outside the window (10 x 6 cells and the frame at the top left) lies B.
        EXPECT_EQ(apptest::PngPixel(shot, 600, 400), kPictureB);
        EXPECT_EQ(apptest::PngPixel(shot, 200, 140), kPictureB);
    }
}

// The menu starts on load, ignores cancel, and keeps its cursor where the last choice left it;
// the credits show the title and both credit lines; quit fades out, stops the music and ends.
TEST_F(Title, TheMenuAndItsEntries) {
    Write();
    const RunResult r =
        Run("pump 3 tap Z\n"
            "on \"window select\" tap X\n"  // ignored
            "+3 tap Z\n"                    // load: left by cancel
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "on \"window select\" tap DOWN\n"
            "+3 tap DOWN\n"
            "+3 tap Z\n"  // options: left by cancel
            "on \"window select\" up X\n"
            "+2 tap X\n"
            "on \"window select\" tap UP\n"
            "+3 tap Z\n"  // from options up to the credits
            "on \"window message\" tap Z\n"
            "on \"window select\" tap DOWN\n"
            "+3 tap DOWN\n"
            "+3 tap Z\n"  // from the credits down to quit
            "limit presents 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    EXPECT_EQ(CountPrefix(lines, "phase play"), 0);
    EXPECT_EQ(CountPrefix(lines, "window select \"システム\" 5"), 4);
    const int credits = Find(lines, "window message");
    ASSERT_GT(credits, 0);
    EXPECT_GT(Find(lines, "push #FFFFFF \"試しの旅\\n\""), 0);
    EXPECT_GT(Find(lines, "push #FFFFFF \"作：試験班\\n\""), 0);
    EXPECT_GT(Find(lines, "push #FFFFFF \"自由に遊べます\\n\""), 0);
    const int flow = Find(lines, "flow CShutDownHandler");
    ASSERT_GT(flow, 0);
    const int stop = Find(lines, "music stop");
    int decide = stop;
    while (decide > 0 && lines[static_cast<size_t>(decide)].rfind("sound \"Enter.wav\"", 0) != 0)
        --decide;
    EXPECT_GT(decide, Find(lines, "window select", credits));
    EXPECT_EQ(CountPrefix(lines, "present ", decide, stop), 15);
    EXPECT_LT(stop, flow);
    EXPECT_EQ(CountPrefix(lines, "music stop"), 1);
}

// Pictures that are missing or not 640 x 480 are black; the title runs the same frames.
TEST_F(Title, MissingOrSmallPicturesAreBlack) {
    struct Row {
        const char* name;
        std::function<void(Title&)> prepare;
    };
    const Row rows[] = {
        {"missing",
         [](Title& t) {
             t.RemovePicture("_Opening1.bmp");
             t.RemovePicture("_Opening2.bmp");
         }},
        {"320 x 240",
         [](Title& t) {
             t.SetPicture("_Opening1.bmp", 320, 240, 0xFFFFFF);
             t.SetPicture("_Opening2.bmp", 320, 240, 0xFFFFFF);
         }},
    };
    const int skipAt = kShimmerStart + 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.prepare(*this);
        Write();
        const RunResult r =
            Run("present " + std::to_string(skipAt) + " tap X\n" + kQuitFromTheMenu);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto hashes = TitleHashes(r.TraceLines());
        ASSERT_EQ(static_cast<int>(hashes.size()), skipAt - kFirstTitleFrame + 1);
        for (int n = kFirstTitleFrame; n <= skipAt; ++n) {
            const std::string& hash = hashes[static_cast<size_t>(n - kFirstTitleFrame)];
            // Black but for the flash, which lightens black up to white.
            if (n >= kFirstTitleFrame + kReveal && n < kShimmerStart - kFadeIn) continue;
            if (n >= kShimmerStart - kFadeIn && n < kShimmerStart - 1) continue;
            EXPECT_EQ(hash, FlatHash(0)) << "present " << n;
        }
    }
}

}  // namespace
