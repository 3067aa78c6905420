// CDataFile: whole-file reads, in-memory writes committed by Close, and the keyed envelope.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/Random.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

// Exercises CDataFile from two sides: its static envelope functions on byte vectors in memory, and
// open files inside a TempProject folder. Pattern makes repeatable payloads, Scrambled wraps them
// in an envelope, and Image with Sealed builds envelopes whose fields can be spoiled before
// scrambling. A file is opened, written, optionally scrambled and then closed, and the target
// keeps its old bytes until that close. The envelope functions also reseed the shared random
// generator, which the last test measures.
constexpr char kKey[] = "KeyText";

Bytes Pattern(size_t n, uint32_t salt = 1) {
    Bytes b(n);
    // Unsigned arithmetic wraps, so a salt and size give the same bytes on each run; a salt of 0
    // still works because the added constant moves x off zero.
    uint32_t x = salt * 2654435761u;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

Bytes Scrambled(const Bytes& payload, const char* key = kKey) {
    return CDataFile::ScrambleBytes(payload.data(), static_cast<uint32_t>(payload.size()), key);
}

// An unscrambled image as the writer lays it out: length word, check block, the rest zero.
Bytes Image(uint32_t length, size_t total, const char* key = kKey) {
    // `total` must be at least 260: 4 bytes of length and the 256-byte check block are written
    // without a bounds check.
    Bytes image(total, 0);
    std::memcpy(image.data(), &length, 4);
    CDataFile::BuildKeyBlock(key, image.data() + 4);
    return image;
}

Bytes Sealed(Bytes image) {
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(CDataFile::ScrambleImage(image, kKey));
    return image;
}

TEST(DataFile, EnvelopeSizeIsTheSquareRootRectangle) {
    struct Case {
        // Worked case: 30 payload bytes and the 260-byte header make 290, the root rounds down to
        // 17 columns, 18 rows are needed, so 306 are stored. With 29 bytes the 17 x 17 square is
        // exactly full.
        uint32_t payload;
        size_t stored;
    } cases[] = {{0, 272}, {1, 272}, {29, 289}, {30, 306}, {65536, 256 * 258}};
    for (const Case& c : cases) {
        const Bytes stored = Scrambled(Pattern(c.payload));
        EXPECT_EQ(stored.size(), c.stored) << c.payload;
        // A reader knows only the stored size and must get the writer's width back from it. The
        // height is at most the width plus 2, so the product stays below the next square: 256 *
        // 258 = 66048, one less than 257 * 257.
        const auto w = static_cast<size_t>(std::sqrt(static_cast<double>(stored.size())));
        EXPECT_EQ(stored.size() % w, 0u);
    }
}

TEST(DataFile, EveryPayloadSizeRoundTrips) {
    for (uint32_t n = 0; n <= 2000; ++n) {
        const Bytes payload = Pattern(n, n);
        const Bytes stored = Scrambled(payload);
        Bytes back;
        ASSERT_TRUE(CDataFile::UnscrambleBytes(stored.data(), stored.size(), kKey, back)) << n;
        ASSERT_EQ(back, payload) << n;
    }
}

TEST(DataFile, LargePayloadsRoundTripThroughFiles) {
    TempProject project;
    for (uint32_t n : {65536u + 7u, 1u << 20, 4u << 20}) {
        const Bytes payload = Pattern(n, n);
        CDataFile out;
        ASSERT_TRUE(out.Open("big.dat", true));
        ASSERT_TRUE(out.Write(payload.data(), n));
        // Scramble works on what has been written so far, so it comes after Write and before the
        // Close that commits the result.
        ASSERT_TRUE(out.Scramble(kKey));
        ASSERT_TRUE(out.Close());
        EXPECT_NE(project.Get("big.dat"), payload);

        CDataFile in;
        ASSERT_TRUE(in.Open("big.dat", false));
        ASSERT_TRUE(in.Unscramble(kKey));
        // After Unscramble the size is that of the payload alone, without header or filler.
        ASSERT_EQ(in.GetSize(), n);
        Bytes back(n);
        ASSERT_TRUE(in.Read(back.data(), n));
        EXPECT_EQ(back, payload);
    }
}

TEST(DataFile, EnvelopeIsDeterministicAndKeyed) {
    const Bytes payload = Pattern(500);
    EXPECT_EQ(Scrambled(payload), Scrambled(payload));
    EXPECT_NE(Scrambled(payload, "KeyText"), Scrambled(payload, "KeyTexu"));
    // A key longer than the check block: its tail still counts.
    std::string longA(300, 'k'), longB(300, 'k');
    // Byte 299 folds into block position 299 % 256 = 43. By the rule in EnvelopeReferenceTest.cpp,
    // 'k' over 'k' gives 0x41 there and 'j' over 'k' gives 0x40, while the 256-byte key keeps a
    // plain 0x6B.
    longB[299] = 'j';
    const Bytes a = Scrambled(payload, longA.c_str());
    Bytes back;
    EXPECT_TRUE(CDataFile::UnscrambleBytes(a.data(), a.size(), longA.c_str(), back));
    EXPECT_FALSE(CDataFile::UnscrambleBytes(a.data(), a.size(), longB.c_str(), back));
    EXPECT_FALSE(
        CDataFile::UnscrambleBytes(a.data(), a.size(), std::string(256, 'k').c_str(), back));
}

TEST(DataFile, UnscrambleRejectsWhatIsNoEnvelopeOfTheKey) {
    // 100 + 260 bytes fill 18 x 20 = 360 exactly, so cutting one byte leaves 359, which 18 does
    // not divide. The random and the zero cases do have a valid rectangle, so they must fail on
    // the contents.
    const Bytes good = Scrambled(Pattern(100));
    Bytes flipped = good;
    flipped[0] ^= 0x40;  // every rotation after it moves differently
    Bytes truncated(good.begin(), good.end() - 1);
    struct Case {
        const char* what;
        Bytes data;
        const char* key;
    } cases[] = {
        {"empty", {}, kKey},
        {"259 bytes", Bytes(259, 1), kKey},
        {"270 bytes: 16 columns do not close", Bytes(270, 1), kKey},
        {"no rectangle", truncated, kKey},
        {"random bytes", Pattern(289, 9), kKey},
        {"zeros", Bytes(272, 0), kKey},
        {"other key", good, "Other"},
        {"empty key", good, ""},
        {"damaged", flipped, kKey},
    };
    for (const Case& c : cases) {
        Bytes back{1, 2, 3};
        EXPECT_FALSE(CDataFile::UnscrambleBytes(c.data.data(), c.data.size(), c.key, back))
            << c.what;
    }
}

TEST(DataFile, UnscrambleChecksTheBlockAndTheStoredLength) {
    Bytes back;
    // 289 bytes: 17 x 17; the largest payload that fits is 29 bytes.
    EXPECT_TRUE(CDataFile::UnscrambleBytes(Sealed(Image(29, 289)).data(), 289, kKey, back));
    EXPECT_EQ(back, Bytes(29, 0));
    // 30 + 260 = 290 is one byte more than the image holds.
    EXPECT_FALSE(CDataFile::UnscrambleBytes(Sealed(Image(30, 289)).data(), 289, kKey, back));
    // In 32 bits this length plus 260 wraps to 259 and would seem to fit, so the reader's
    // comparison must not wrap.
    EXPECT_FALSE(
        CDataFile::UnscrambleBytes(Sealed(Image(0xFFFFFFFFu, 289)).data(), 289, kKey, back));
    // First, inner and last byte of the check block, which fills offsets 4 to 259.
    for (size_t at : {size_t(4), size_t(130), size_t(259)}) {
        Bytes damaged = Image(0, 289);
        // The damage is done before scrambling, so all rotations undo properly and only the
        // comparison of the block can refuse the image.
        damaged[at] ^= 1;
        EXPECT_FALSE(CDataFile::UnscrambleBytes(Sealed(damaged).data(), 289, kKey, back)) << at;
    }
    Bytes notRectangle(270);
    EXPECT_FALSE(CDataFile::ScrambleImage(notRectangle, kKey));
}

TEST(DataFile, ReadTakesAllOrNothing) {
    TempProject project;
    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, Bytes{1, 2, 3, 4, 5, 6, 7}));
    uint8_t buf[8] = {};
    ASSERT_TRUE(in.Read(buf, 4));
    EXPECT_FALSE(in.Read(buf, 4));  // 3 remain
    // A refused read leaves the position alone, so the 3 remaining bytes can still be taken.
    EXPECT_EQ(in.GetPosition(), 4u);
    ASSERT_TRUE(in.Read(buf, 3));
    EXPECT_EQ(buf[2], 7);
    EXPECT_FALSE(in.Read(buf, 1));
    EXPECT_EQ(in.Remaining(), 0u);

    CDataFile empty;
    ASSERT_TRUE(OpenBytes(project, empty, Bytes{}));  // an empty file opens
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_FALSE(empty.Read(buf, 1));

    CDataFile missing;
    EXPECT_FALSE(missing.Open("nothing.dat", false));
    EXPECT_FALSE(missing.Read(buf, 1));
    project.MakeFolder("folder");
    EXPECT_FALSE(missing.Open("folder", false));  // a folder is no data file
}

TEST(DataFile, WriteAppendsZerosForANullSourceAndRefusesAnEmptyOne) {
    TempProject project;
    const Bytes stored = WrittenBytes(project, [](CDataFile& f) {
        const uint8_t ab[] = {0xAB};
        EXPECT_TRUE(f.Write(ab, 1));
        EXPECT_TRUE(f.Write(nullptr, 5));
        // A length of 0 is refused only with a real source; the null source below accepts it and
        // adds nothing.
        EXPECT_FALSE(f.Write(ab, 0));
        EXPECT_TRUE(f.Write(nullptr, 0));
        EXPECT_EQ(f.GetSize(), 6u);
        uint8_t x;
        EXPECT_FALSE(f.Read(&x, 1));  // nothing to read while writing
    });
    EXPECT_EQ(stored, (Bytes{0xAB, 0, 0, 0, 0, 0}));
}

TEST(DataFile, OnlyCloseCommitsAWrite) {
    TempProject project;
    const Bytes old{'o', 'l', 'd'};
    project.Put("save.dat", old);
    {
        CDataFile f;
        ASSERT_TRUE(f.Open("save.dat", true));
        EXPECT_EQ(project.Get("save.dat"), old);  // Open no longer cuts the file
        f.Write("new", 3);
    }  // destroyed without Close
    EXPECT_EQ(project.Get("save.dat"), old);
    {
        CDataFile f;
        ASSERT_TRUE(f.Open("save.dat", true));
        f.Write("new", 3);
        ASSERT_TRUE(f.Open("other.dat", true));  // reopened: the first write is dropped
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(project.Get("save.dat"), old);
    // Get answers empty for a missing file too; the listing at the end of the test proves that
    // this one was created.
    EXPECT_EQ(project.Get("other.dat"), Bytes{});
    {
        CDataFile f;
        ASSERT_TRUE(f.Open("save.dat", true));
        f.Write("new", 3);
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(project.Get("save.dat"), (Bytes{'n', 'e', 'w'}));
    // No temporary file is left behind.
    EXPECT_EQ(project.List(), (std::vector<std::string>{"other.dat", "save.dat"}));
}

TEST(DataFile, OpenForWritingNeedsAFolderToWriteIn) {
    TempProject project;
    CDataFile f;
    EXPECT_FALSE(f.Open("NoFolder\\x.dat", true));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Scramble(kKey));
    // The folder exists this time, so the failure comes from the creation step alone.
    AtomicWriter::FailNext(AtomicWriter::Step::Create);
    EXPECT_FALSE(f.Open("x.dat", true));  // the temporary file cannot be made
    EXPECT_FALSE(project.Has("x.dat"));
}

TEST(DataFile, FilesOf4GiBOrMoreAreRefused) {
    TempProject project;
    const std::string path = project.path() + "huge.dat";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 2^32 is one more than a 32-bit size can hold and would be cut to 0. The cast comes before
    // the shift because an int cannot be shifted by 32.
    const bool sparse = ftruncate(fd, off_t(1) << 32) == 0;  // sparse: no disk space taken
    close(fd);
    if (!sparse) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
    CDataFile f;
    EXPECT_FALSE(f.Open("huge.dat", false));
    EXPECT_EQ(f.GetSize(), 0u);
}

TEST(DataFile, TheGeneratorGoesOnFromTheEnvelopesLastSeed) {
    const Bytes stored = Scrambled(Pattern(64));
    auto drawsAfterUnscramble = [&](uint32_t before) {
        SeedRandom(before);
        Bytes back;
        EXPECT_TRUE(CDataFile::UnscrambleBytes(stored.data(), stored.size(), kKey, back));
        // Braced initialisers are evaluated left to right, so the three draws keep their order.
        return std::vector<int>{NextRandom(), NextRandom(), NextRandom()};
    };
    EXPECT_EQ(drawsAfterUnscramble(1), drawsAfterUnscramble(987654));
    auto drawsAfterScramble = [&](uint32_t before) {
        SeedRandom(before);
        // The result is dropped on purpose; only the state left in the generator counts.
        Scrambled(Pattern(64));
        return std::vector<int>{NextRandom(), NextRandom(), NextRandom()};
    };
    EXPECT_EQ(drawsAfterScramble(1), drawsAfterScramble(42));
}

}  // namespace
