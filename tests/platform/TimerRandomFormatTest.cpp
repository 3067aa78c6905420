// Timer, the random generator, formatting into the shared buffers, and the executable's folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "platform/Random.h"
#include "platform/Timer.h"
#include "platform/host/headless/HeadlessHost.h"

namespace {

class WithHost : public ::testing::Test {
protected:
    kestu::HeadlessHost host;
    kestu::ScopedHost scoped{host};
};

using Timer = WithHost;

TEST_F(Timer, ReadsTheHostClock) {
    EXPECT_TRUE(InitTimer());
    EXPECT_EQ(GetTime(), kestu::HeadlessHost::kStartMs);
    host.AdvanceMs(16.5);
    EXPECT_EQ(GetTime(), kestu::HeadlessHost::kStartMs + 16.5);
}

// A seed whose first draw is `wanted`.
uint32_t SeedGiving(int wanted) {
    for (uint32_t seed = 0;; ++seed) {
        SeedRandom(seed);
        if (NextRandom() == wanted) return seed;
    }
}

TEST(Random, DrawsAreFifteenBitsAndFollowTheSeed) {
    SeedRandom(5);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(RandomInt(1000));
    SeedRandom(5);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomInt(1000), first[i]);

    SeedRandom(77);
    bool sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int r = RandomInt(100000);
        EXPECT_LE(r, kRandomMax);
        sawHigh = sawHigh || r > 30000;
        EXPECT_EQ(RandomInt(1), 0);
    }
    EXPECT_TRUE(sawHigh);
}

TEST(Random, BoundsOutsideTheUsualRangeAreSafe) {
    SeedRandom(3);
    const uint32_t state = GetRandomState();
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-4), 0);
    EXPECT_EQ(RandomInt(INT_MIN), 0);
    EXPECT_EQ(GetRandomState(), state);  // no draw was made
    EXPECT_EQ(RandomIntRange(3, 3), 3);
    EXPECT_EQ(RandomIntRange(9, 2), 9);  // a span below 1 gives a
    for (int i = 0; i < 100; ++i) {
        const int r = RandomIntRange(INT_MIN, INT_MAX);  // span 2^32: no overflow
        EXPECT_LE(r, INT_MIN + kRandomMax);
        const int s = RandomIntRange(-10, 10);
        EXPECT_GE(s, -10);
        EXPECT_LE(s, 10);
    }
}

TEST(Random, FloatsReachBothEnds) {
    SeedRandom(SeedGiving(kRandomMax));
    EXPECT_EQ(RandomFloat(1.0f), 1.0f);
    SeedRandom(SeedGiving(0));
    EXPECT_EQ(RandomFloat(1.0f), 0.0f);
    SeedRandom(SeedGiving(kRandomMax));
    EXPECT_FLOAT_EQ(RandomFloatRange(2.0f, 4.0f), 4.0f);
    SeedRandom(SeedGiving(0));
    EXPECT_EQ(RandomFloatRange(-2.0f, 4.0f), -2.0f);
}

using RandomByTime = WithHost;

TEST_F(RandomByTime, SeedsFromTheLowBitsOfTheClocksDouble) {
    host.AdvanceMs(0.25);
    const double now = GetTime();
    uint64_t bits;
    std::memcpy(&bits, &now, 8);
    RandomizeByTime();
    EXPECT_EQ(GetRandomState(), static_cast<uint32_t>(bits));
}

TEST(Format, FormatsIntoTwoSeparateBuffers) {
    const char* a = FormatString("FPS: %.1f", 29.96);
    const char* b = FormatString2("%d-%s", 7, "x");
    EXPECT_STREQ(a, "FPS: 30.0");
    EXPECT_STREQ(b, "7-x");
    EXPECT_EQ(a, GetFormatBuffer());
    EXPECT_STREQ(FormatString("%08X", 0x1234u), "00001234");
}

void Bounded(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, capacity, format, args);
    va_end(args);
}

TEST(Format, AnOverlongTextIsCutBeforeAHalfCharacter) {
    struct Case {
        const char* text;
        size_t capacity;
        const char* result;
    } cases[] = {
        {"abcdef", 4, "abc"},
        {"ab\x95\x5c", 4, "ab"},          // 表 would lose its trail byte: it goes whole
        {"ab\x95\x5c", 5, "ab\x95\x5c"},  // fits exactly
        {"a\x95\x5c"
         "b",
         4, "a\x95\x5c"},
        {"\xb1\xb2\xb3", 3, "\xb1\xb2"},  // half-width kana are single bytes
    };
    for (const Case& c : cases) {
        char buffer[16];
        Bounded(buffer, c.capacity, "%s", c.text);
        EXPECT_STREQ(buffer, c.result) << c.text << " in " << c.capacity;
    }
    // The shared buffer holds 65535 bytes of text.
    std::string longText(kFormatBufferSize - 2, 'a');
    longText += "\x95\x5c";
    EXPECT_EQ(std::strlen(FormatString("%s", longText.c_str())), kFormatBufferSize - 2);
    longText.erase(0, 1);
    EXPECT_EQ(std::strlen(FormatString2("%s", longText.c_str())), kFormatBufferSize - 1);
}

using ExeFolder = WithHost;

TEST_F(ExeFolder, IsTheHostsFolderAsItComes) {
    // UTF-8 names whose bytes a Shift-JIS walk would pair with the '/' after them.
    const std::string folders[] = {
        "/opt/kestu/",
        "/home/me/さくら/",
        "/home/me/outer/ぼうけん/",
        "/home/me/Fuß/",
        "/home/me/caf\xE9/",  // Latin-1: no UTF-8 at all
        "/" + std::string(kFolderBufferSize - 3, 'x') + "/",
    };
    char buffer[kFolderBufferSize];
    for (const std::string& folder : folders) {
        host.SetExeFolder(folder);
        GetExeFolder(buffer);
        EXPECT_EQ(std::string(buffer), folder);
    }
    // One byte too long for the buffer: left out whole, never cut to a folder above it.
    host.SetExeFolder("/" + std::string(kFolderBufferSize - 2, 'x') + "/");
    GetExeFolder(buffer);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
