// The envelope's stored bytes are a file format: CDataFile must scramble every payload to the
// bytes that the straightforward first form of its passes wrote, kept here as the reference
// (test-only; the player never uses it), and to committed digests for the sizes where that
// form is too slow to run under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/DataFile.h"
#include "platform/Random.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The reference: the envelope as first written, line by line -----------------------------
namespace reference {

// The header is a 4-byte length word followed by the 256-byte check block, so the payload begins
// at offset 260. Scramble lays out this image and runs the column and row passes over it,
// Unscrambled undoes them in reverse, and Reads then judges the length and block. Changing any
// constant or order in this namespace changes the reference bytes, and with them the digests in
// the table below.
constexpr uint32_t kHeaderSize = 260;
constexpr uint32_t kKeyBlockSize = 256;
using KeyBlock = uint8_t[kKeyBlockSize];

void BuildKeyBlock(const char* key, uint8_t block[kKeyBlockSize]) {
    const size_t len = std::strlen(key);
    for (size_t i = 0; i < kKeyBlockSize; ++i) {
        // A short key is filled up by position: for a 7-byte key, byte 7 is 7 * 167 + 0x3B = 1228,
        // stored as 0xCC. An empty key yields filler only.
        block[i] = i < len ? static_cast<uint8_t>(key[i]) : static_cast<uint8_t>(i * 167u + 0x3Bu);
    }
    for (size_t i = kKeyBlockSize; i < len; ++i) {
        uint8_t& b = block[i % kKeyBlockSize];
        // Rotating before adding makes order count, so swapping two key bytes that stand 256 apart
        // generally changes the block.
        b = static_cast<uint8_t>(((b << 1) | (b >> 7)) + static_cast<uint8_t>(key[i]));
    }
}

// FNV-1a in 32 bits over the block, then the stage and the pass. Each of the four passes thus
// hashes a different input, and undoing a pass computes the same seed again.
uint32_t KeyChecksum(const KeyBlock block, int stage, int pass) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (size_t i = 0; i < kKeyBlockSize; ++i) mix(block[i]);
    mix(static_cast<uint8_t>(stage));
    mix(static_cast<uint8_t>(pass));
    return h;
}

// These values go into the hash, so renumbering them would change the stored bytes.
enum Pass { kColumnPass = 0, kRowPass = 1 };
constexpr int kStages = 2;

uint32_t RotationAmount(int draw, uint32_t checksum, uint32_t lineLength) {
    // The sum may wrap at 32 bits, which is part of the format. Draw 2 with checksum 10 on a line
    // of 17 gives 81016 % 17 = 11.
    return (static_cast<uint32_t>(draw) * 40503u + checksum) % lineLength;
}

// Each column moves down by its amount (undo: up), one byte at a time.
void ColumnPass(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t seed,
                bool undo) {
    // One number is drawn per column, from the left, in both directions; undoing must keep this
    // order to meet the same draws.
    SeedRandom(seed);
    for (uint32_t x = 0; x < w; ++x) {
        uint32_t sum = 0;
        // Rotating a column does not change the sum of its bytes, so undoing finds the same sum in
        // the moved column and arrives at the same amount.
        for (uint32_t y = 0; y < h; ++y) sum += src[size_t(y) * w + x];
        const uint32_t amount = RotationAmount(NextRandom(), sum, h);
        for (uint32_t y = 0; y < h; ++y) {
            // With 17 rows and an amount of 5, row 14 goes to 19 % 17 = 2. Source and target must
            // be separate buffers, or bytes would be overwritten before they are read.
            const uint32_t moved = (y + amount) % h;
            if (!undo) {
                dst[size_t(moved) * w + x] = src[size_t(y) * w + x];
            } else {
                dst[size_t(y) * w + x] = src[size_t(moved) * w + x];
            }
        }
    }
}

// Each row moves right by its amount (undo: left).
void RowPass(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t seed, bool undo) {
    SeedRandom(seed);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * w;
        uint8_t* d = dst + size_t(y) * w;
        uint32_t sum = 0;
        for (uint32_t x = 0; x < w; ++x) sum += s[x];
        // As with columns, the sum survives the rotation, so the undoing pass gets the same amount
        // from the moved row.
        const uint32_t amount = RotationAmount(NextRandom(), sum, w);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t moved = (x + amount) % w;
            if (!undo) {
                d[moved] = s[x];
            } else {
                d[x] = s[moved];
            }
        }
    }
}

Bytes Scramble(const Bytes& payload, const char* key) {
    KeyBlock block;
    BuildKeyBlock(key, block);
    const uint32_t length = static_cast<uint32_t>(payload.size());
    // Taken in 64 bits, because a length close to 2^32 would wrap once the header is added.
    const uint64_t n = uint64_t(length) + kHeaderSize;
    const uint32_t w = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    // Rounds up: 290 bytes in 17 columns need (290 + 16) / 17 = 18 rows, which leaves 16 bytes of
    // filler.
    const uint32_t h = static_cast<uint32_t>((n + w - 1) / w);
    const size_t total = size_t(w) * h;
    Bytes image(total);
    std::memcpy(image.data(), &length, 4);
    std::memcpy(image.data() + 4, block, kKeyBlockSize);
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (length > 0) std::memcpy(image.data() + kHeaderSize, payload.data(), length);
    for (size_t i = n; i < total; ++i) {
        // The filler depends on key and position, so equal input gives equal stored bytes. At i =
        // 290 it is block byte 34 xor 0x57.
        image[i] = static_cast<uint8_t>(block[i % kKeyBlockSize] ^ (i * 73u + 0xA5u));
    }
    Bytes other(total);
    for (int stage = 0; stage < kStages; ++stage) {
        // Each stage goes from image to other and back, so the result ends in image whatever the
        // number of stages.
        ColumnPass(image.data(), other.data(), w, h, KeyChecksum(block, stage, kColumnPass), false);
        RowPass(other.data(), image.data(), w, h, KeyChecksum(block, stage, kRowPass), false);
    }
    return image;
}

// The image after undoing both stages (length word, check block, payload, filler).
Bytes Unscrambled(Bytes image, const char* key) {
    const uint32_t w = static_cast<uint32_t>(std::sqrt(static_cast<double>(image.size())));
    const uint32_t h = static_cast<uint32_t>(image.size() / w);
    KeyBlock block;
    BuildKeyBlock(key, block);
    Bytes other(image.size());
    // Last stage first, and rows before columns: each pass has to meet exactly the bytes its
    // counterpart left.
    for (int stage = kStages - 1; stage >= 0; --stage) {
        RowPass(image.data(), other.data(), w, h, KeyChecksum(block, stage, kRowPass), true);
        ColumnPass(other.data(), image.data(), w, h, KeyChecksum(block, stage, kColumnPass), true);
    }
    return image;
}

// Whether a reader takes the stored bytes: a rectangle whose check block and length hold.
bool Reads(const Bytes& stored, const char* key) {
    // Also keeps the width from being 0 in the modulo and the subtraction at the end from going
    // below zero.
    if (stored.size() < kHeaderSize) return false;
    const uint32_t w = static_cast<uint32_t>(std::sqrt(static_cast<double>(stored.size())));
    if (stored.size() % w != 0) return false;
    const Bytes image = Unscrambled(stored, key);
    KeyBlock block;
    BuildKeyBlock(key, block);
    uint32_t length = 0;
    std::memcpy(&length, image.data(), 4);
    return std::memcmp(image.data() + 4, block, kKeyBlockSize) == 0 &&
           length <= stored.size() - kHeaderSize;
}

}  // namespace reference

// ---- The table ----------------------------------------------------------------------------

Bytes Payload(size_t n, uint32_t salt) {
    Bytes b(n);
    uint32_t x = salt * 2654435761u + 17u;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

// FNV-1a, 64 bits, over the stored bytes.
uint64_t Digest(const Bytes& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

const std::string kLongKey = [] {
    std::string k;
    // The characters stay between '!' and 'z', so no NUL cuts the key short of 300 bytes when it
    // is passed as a C string.
    for (int i = 0; i < 300; ++i) k += static_cast<char>('!' + (i * 7) % 90);
    return k;
}();

struct Row {
    uint32_t size;
    uint32_t salt;
    // Null selects kLongKey.
    const char* key;
    bool runReference;  // false: the reference is too slow here, the digest stands for it
    uint64_t digest;    // of the stored bytes the reference writes
};

const Row kRows[] = {
    {0, 1, "KeyText", true, 0x784b8ef0a45eb52aull},
    {0, 1, "", true, 0x4f7a971d11a68c0dull},
    {1, 2, "KeyText", true, 0x007e44fd248baa52ull},
    {7, 3, "KeyText", true, 0x9c4b48677b19ad37ull},
    {7, 3, "\x83\x4c\x81\x5b", true, 0xba877b372beca1bcull},
    {29, 4, "KeyText", true, 0x25d3875598f80e8cull},
    {1000003, 5, "KeyText", true, 0x5f468d9067dd6cf0ull},
    {1000003, 6, nullptr, true, 0x9fd426ddc726fa54ull},  // the 300-byte key
    {4u << 20, 7, "BenchKey", true, 0xe14535ba01d96c5dull},
    {64u << 20, 8, "KeyText", false, 0xcc737174b35011c8ull},
};

TEST(DataFile, EnvelopeWritesTheReferenceBytesAndReadsThemBack) {
    for (const Row& row : kRows) {
        const char* key = row.key ? row.key : kLongKey.c_str();
        SCOPED_TRACE(testing::Message()
                     << "payload " << row.size << ", key of " << std::strlen(key) << " bytes");
        const Bytes payload = Payload(row.size, row.salt);
        const Bytes stored = CDataFile::ScrambleBytes(payload.data(), row.size, key);
        // On a mismatch the digest actually found is printed in hex, the form used in the table.
        EXPECT_EQ(Digest(stored), row.digest) << std::hex << Digest(stored);
        if (row.runReference) {
            const Bytes expected = reference::Scramble(payload, key);
            ASSERT_EQ(stored.size(), expected.size());
            EXPECT_TRUE(stored == expected);
        }
        if (row.runReference && row.size <= 1000003) {
            // The reader finds the payload where the reference reader finds it.
            Bytes image = stored;
            // UnscrambleImage works in place and leaves only the payload in the vector, hence the
            // comparison with the reference image from offset 260 on.
            ASSERT_TRUE(CDataFile::UnscrambleImage(image, key));
            const Bytes full = reference::Unscrambled(stored, key);
            EXPECT_TRUE(Bytes(full.begin() + 260, full.begin() + 260 + row.size) == image);
        }
        Bytes back;
        ASSERT_TRUE(CDataFile::UnscrambleBytes(stored.data(), stored.size(), key, back));
        EXPECT_TRUE(back == payload);
    }
}

// Damaged files and wrong keys: refused, as the reference refuses them.
TEST(DataFile, EnvelopeRefusesDamageAsTheReferenceDoes) {
    for (const Row& row : kRows) {
        if (!row.runReference || row.size > 1000003) continue;
        const char* key = row.key ? row.key : kLongKey.c_str();
        SCOPED_TRACE(testing::Message() << "payload " << row.size);
        const Bytes stored = reference::Scramble(Payload(row.size, row.salt), key);
        std::vector<std::pair<Bytes, std::string>> damaged;
        for (size_t at : {size_t(0), stored.size() / 2, stored.size() - 1}) {
            Bytes d = stored;
            d[at] ^= 0x10;
            damaged.emplace_back(d, key);
        }
        // One byte less usually breaks the rectangle, but not for the 29-byte payload: 288 is 16 x
        // 18, so there the contents must give it away.
        damaged.emplace_back(Bytes(stored.begin(), stored.end() - 1), key);
        // The same size as the previous case, but every byte has moved one place forward.
        damaged.emplace_back(Bytes(stored.begin() + 1, stored.end()), key);
        // For a short key the extra byte replaces one filler byte of the block; for the 300-byte
        // key it folds into position 300 % 256 = 44.
        damaged.emplace_back(stored, std::string(key) + "x");
        for (const auto& [bytes, otherKey] : damaged) {
            Bytes back;
            const bool reads =
                CDataFile::UnscrambleBytes(bytes.data(), bytes.size(), otherKey.c_str(), back);
            EXPECT_EQ(reads, reference::Reads(bytes, otherKey.c_str()));
            // Agreement alone would also hold if both readers accepted the bytes, so refusal is
            // required separately.
            EXPECT_FALSE(reads);
        }
    }
}

}  // namespace
