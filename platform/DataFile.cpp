// CDataFile: a data file read whole into memory or written whole, and its keyed envelope.
#include "platform/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/AtomicWriter.h"
#include "platform/PathResolver.h"
#include "platform/Random.h"

namespace {

// Far beyond any game file; keeps the envelope's three buffers of that size within memory.
constexpr uint64_t kMaxWriteSize = uint64_t(1) << 30;
// Sizes are 32-bit in every format; a bigger file cannot be one of ours.
constexpr uint64_t kMaxReadSize = uint64_t(0xFFFFFFFF);

// ---- The envelope -------------------------------------------------------------------------
// These rules are a file format: every envelope written depends on them. Never change them.

using KeyBlock = uint8_t[CDataFile::kKeyBlockSize];

}  // namespace

// The key text's own bytes, completed with a fixed pattern; the bytes of a key longer than
// the block are folded into it so that they count too.
void CDataFile::BuildKeyBlock(const char* key, uint8_t block[kKeyBlockSize]) {
    const size_t len = std::strlen(key);
    for (size_t i = 0; i < kKeyBlockSize; ++i) {
        block[i] = i < len ? static_cast<uint8_t>(key[i]) : static_cast<uint8_t>(i * 167u + 0x3Bu);
    }
    for (size_t i = kKeyBlockSize; i < len; ++i) {
        uint8_t& b = block[i % kKeyBlockSize];
        b = static_cast<uint8_t>(((b << 1) | (b >> 7)) + static_cast<uint8_t>(key[i]));
    }
}

namespace {

// FNV-1a over the check block, the stage and the pass: one seed per pass.
uint32_t KeyChecksum(const KeyBlock block, int stage, int pass) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    for (size_t i = 0; i < CDataFile::kKeyBlockSize; ++i) mix(block[i]);
    mix(static_cast<uint8_t>(stage));
    mix(static_cast<uint8_t>(pass));
    return h;
}

enum Pass { kColumnPass = 0, kRowPass = 1 };
constexpr int kStages = 2;

// A line's rotation: the draw combined with the line's byte sum (which a rotation keeps,
// so the reader finds the writer's value on the scrambled line).
uint32_t RotationAmount(int draw, uint32_t checksum, uint32_t lineLength) {
    return (static_cast<uint32_t>(draw) * 40503u + checksum) % lineLength;
}

constexpr uint32_t kTile = 16;
using Lane = uint8_t __attribute__((vector_size(kTile)));
// The byte sum of a line, 16 bytes a step.
#if defined(__SSE2__)
uint32_t ByteSum(const uint8_t* p, size_t n) {
    __m128i acc = _mm_setzero_si128();
    size_t i = 0;
    for (; i + kTile <= n; i += kTile) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(v, _mm_setzero_si128()));
    }
    uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) +
                   static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
    for (; i < n; ++i) sum += p[i];
    return sum;
}
#else
// Each 16-bit lane adds two bytes a step, so it takes 128 steps before it could overflow.
uint32_t ByteSum(const uint8_t* p, size_t n) {
    using Pairs = uint16_t __attribute__((vector_size(kTile)));
    uint32_t sum = 0;
    size_t i = 0;
    while (n - i >= kTile) {
        const size_t steps = std::min<size_t>((n - i) / kTile, 128);
        Pairs acc = {};
        for (size_t k = 0; k < steps; ++k, i += kTile) {
            Pairs v;
            std::memcpy(&v, p + i, kTile);
            acc += (v & 0xFF) + (v >> 8);
        }
        for (int k = 0; k < 8; ++k) sum += acc[k];
    }
    for (; i < n; ++i) sum += p[i];
    return sum;
}
#endif

// ---- The stages -----------------------------------------------------------------------------
// A column pass moves every column by its own amount; done byte by byte it touches a new cache
// line (and soon a new page) per byte. So each stage goes through a column-major copy of the
// image: the image is transposed into it, 16 x 16 bytes at a time, a strip of rows after
// another; there every column lies contiguous, with its first bytes repeated after its end, and
// its byte sum and rotation are found; the rotated columns are transposed back a strip at a
// time, read at their offsets. The row pass works on each strip while it is in the cache, so a
// stage reads and writes the image once each, and can write where it read.

constexpr uint32_t kStrip = 128;  // rows transposed together: two cache lines of every column

// Two 16-byte lanes side by side: on processors with 32-byte vectors a tile operation works on
// two tiles at once.
using Lanes = uint8_t __attribute__((vector_size(2 * kTile)));

// The 16 rows of a tile (of each 16-byte lane) become their transpose: four rounds of
// interleaving row i with row i + 8.
template <typename V>
[[gnu::always_inline]] inline void Transpose(V v[kTile]) {
    for (int round = 0; round < 4; ++round) {
        V t[kTile];
        for (uint32_t i = 0; i < kTile / 2; ++i) {
            if constexpr (sizeof(V) == kTile) {
                t[2 * i] = __builtin_shufflevector(v[i], v[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                   20, 5, 21, 6, 22, 7, 23);
                t[2 * i + 1] = __builtin_shufflevector(v[i], v[i + 8], 8, 24, 9, 25, 10, 26, 11, 27,
                                                       12, 28, 13, 29, 14, 30, 15, 31);
            } else {
                t[2 * i] = __builtin_shufflevector(v[i], v[i + 8], 0, 32, 1, 33, 2, 34, 3, 35, 4,
                                                   36, 5, 37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50,
                                                   19, 51, 20, 52, 21, 53, 22, 54, 23, 55);
                t[2 * i + 1] = __builtin_shufflevector(
                    v[i], v[i + 8], 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47,
                    24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63);
            }
        }
        std::memcpy(v, t, sizeof t);
    }
}

// The column-major copy of the image: w columns of h bytes, `stride` apart, each followed by
// its first kStrip bytes again; `from` gives where each rotated column starts, `starts` (filled
// by FromColumns) where the current strip of rows starts in each rotated column.
struct ColumnCopy {
    uint8_t* base;
    size_t stride;
    const uint32_t* from;
    const uint8_t** starts;
    uint32_t w, h;
    size_t pitch;  // from one row of the strip to the next
};

// Rows y + i (i < tiledY, a multiple of kTile) of columns x0 on, given from `rows` on, into the
// copy, a tile of V's width at a time; answers the first column left over. The tiles go down
// the strip before they move right, so each column's page is visited once per strip.
template <typename V>
[[gnu::always_inline]] inline uint32_t TilesToColumns(const uint8_t* rows, uint32_t y,
                                                      uint32_t tiledY, const ColumnCopy& c,
                                                      uint32_t x0) {
    constexpr uint32_t kWidth = sizeof(V);
    const uint32_t end = x0 + (c.w - x0) / kWidth * kWidth;
    for (uint32_t x = x0; x < end; x += kWidth) {
        for (uint32_t i = 0; i < tiledY; i += kTile) {
            V v[kTile];
            for (uint32_t k = 0; k < kTile; ++k) {
                std::memcpy(&v[k], rows + size_t(i + k) * c.pitch + x, kWidth);
            }
            Transpose(v);
            for (uint32_t k = 0; k < kTile; ++k) {
                for (uint32_t l = 0; l < kWidth; l += kTile) {
                    std::memcpy(c.base + (x + l + k) * c.stride + y + i,
                                reinterpret_cast<const uint8_t*>(&v[k]) + l, kTile);
                }
            }
        }
    }
    return end;
}

// Rows y + i (i < tiledY) of the rotated columns x0 on, written from `rows` on.
template <typename V>
[[gnu::always_inline]] inline uint32_t TilesFromColumns(uint8_t* rows, uint32_t y, uint32_t tiledY,
                                                        const ColumnCopy& c, uint32_t x0) {
    constexpr uint32_t kWidth = sizeof(V);
    const uint32_t end = x0 + (c.w - x0) / kWidth * kWidth;
    for (uint32_t x = x0; x < end; x += kWidth) {
        for (uint32_t i = 0; i < tiledY; i += kTile) {
            V v[kTile];
            for (uint32_t k = 0; k < kTile; ++k) {
                for (uint32_t l = 0; l < kWidth; l += kTile) {
                    std::memcpy(reinterpret_cast<uint8_t*>(&v[k]) + l, c.starts[x + l + k] + i,
                                kTile);
                }
            }
            Transpose(v);
            for (uint32_t k = 0; k < kTile; ++k) {
                std::memcpy(rows + size_t(i + k) * c.pitch + x, &v[k], kWidth);
            }
        }
    }
    return end;
}

// Rows y to y + n - 1, given from `rows` on, into the column-major copy.
template <typename V>
[[gnu::always_inline]] inline void ToColumns(const uint8_t* rows, uint32_t y, uint32_t n,
                                             const ColumnCopy& c) {
    const uint32_t tiledY = n / kTile * kTile;
    uint32_t x = TilesToColumns<V>(rows, y, tiledY, c, 0);
    if constexpr (sizeof(V) > kTile) x = TilesToColumns<Lane>(rows, y, tiledY, c, x);
    for (; x < c.w; ++x) {
        for (uint32_t i = 0; i < tiledY; ++i)
            c.base[x * c.stride + y + i] = rows[size_t(i) * c.pitch + x];
    }
    for (uint32_t i = tiledY; i < n; ++i) {
        for (x = 0; x < c.w; ++x) c.base[x * c.stride + y + i] = rows[size_t(i) * c.pitch + x];
    }
}

// Rows y to y + n - 1 of the rotated columns, written from `rows` on.
template <typename V>
[[gnu::always_inline]] inline void FromColumns(uint8_t* rows, uint32_t y, uint32_t n,
                                               const ColumnCopy& c) {
    // Where the strip starts in each rotated column; its rows run on into the repeated bytes.
    const uint8_t* column = c.base;
    for (uint32_t x = 0; x < c.w; ++x, column += c.stride) {
        const uint32_t p = c.from[x] + y;
        c.starts[x] = column + (p >= c.h ? p - c.h : p);
    }
    const uint32_t tiledY = n / kTile * kTile;
    uint32_t x = TilesFromColumns<V>(rows, y, tiledY, c, 0);
    if constexpr (sizeof(V) > kTile) x = TilesFromColumns<Lane>(rows, y, tiledY, c, x);
    for (; x < c.w; ++x) {
        for (uint32_t i = 0; i < tiledY; ++i) rows[size_t(i) * c.pitch + x] = c.starts[x][i];
    }
    for (uint32_t i = tiledY; i < n; ++i) {
        for (x = 0; x < c.w; ++x) rows[size_t(i) * c.pitch + x] = c.starts[x][i];
    }
}

void ToColumnsNarrow(const uint8_t* rows, uint32_t y, uint32_t n, const ColumnCopy& c) {
    ToColumns<Lane>(rows, y, n, c);
}
void FromColumnsNarrow(uint8_t* rows, uint32_t y, uint32_t n, const ColumnCopy& c) {
    FromColumns<Lane>(rows, y, n, c);
}
[[gnu::target("avx2")]] void ToColumnsWide(const uint8_t* rows, uint32_t y, uint32_t n,
                                           const ColumnCopy& c) {
    ToColumns<Lanes>(rows, y, n, c);
}
[[gnu::target("avx2")]] void FromColumnsWide(uint8_t* rows, uint32_t y, uint32_t n,
                                             const ColumnCopy& c) {
    FromColumns<Lanes>(rows, y, n, c);
}

// The same bytes either way; 32-byte vectors where the processor has them.
bool WideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// Where a stage writes the image: byte i goes to body[i - skip]; the first `skip` bytes go to
// `head` instead (the reader's last stage puts the payload at the front of its buffer this way).
struct Sink {
    uint8_t* body;
    size_t skip = 0;
    uint8_t* head = nullptr;
};

class Stages {
public:
    Stages(uint32_t w, uint32_t h)
        : w(w),
          h(h),
          stride(ColumnStride(h)),
          columns(new uint8_t[w * stride]),
          pitch(StripPitch(w)),
          strip(pitch * kStrip),
          starts(w),
          from(w),
          draws(std::max(w, h)),
          wide(WideLanes()) {}

    // Column pass then row pass, from `src` to `dst` (which may be `src`).
    void Scramble(const uint8_t* src, uint8_t* dst, uint32_t columnSeed, uint32_t rowSeed) {
        for (uint32_t y = 0; y < h; y += kStrip) {
            const uint32_t n = Rows(y);
            for (uint32_t i = 0; i < n; ++i) std::memcpy(Row(i), src + size_t(y + i) * w, w);
            ToColumns(strip.data(), y, n);
        }
        Amounts(columnSeed, false);
        Draw(rowSeed, h);
        for (uint32_t y = 0; y < h; y += kStrip) {
            const uint32_t n = Rows(y);
            FromColumns(strip.data(), y, n);
            for (uint32_t i = 0; i < n; ++i) {
                RotateRow(Row(i), dst + size_t(y + i) * w, draws[y + i], false);
            }
        }
    }

    // The row pass undone, then the column pass, from `src` to `out` (whose body may be `src`
    // when it skips nothing).
    void Unscramble(const uint8_t* src, Sink out, uint32_t columnSeed, uint32_t rowSeed) {
        Draw(rowSeed, h);
        for (uint32_t y = 0; y < h; y += kStrip) {
            const uint32_t n = Rows(y);
            for (uint32_t i = 0; i < n; ++i) {
                RotateRow(src + size_t(y + i) * w, Row(i), draws[y + i], true);
            }
            ToColumns(strip.data(), y, n);
        }
        Amounts(columnSeed, true);
        for (uint32_t y = 0; y < h; y += kStrip) {
            const uint32_t n = Rows(y);
            FromColumns(strip.data(), y, n);
            for (uint32_t i = 0; i < n; ++i) {
                const size_t at = size_t(y + i) * w;
                const uint8_t* row = Row(i);
                if (at >= out.skip) {
                    std::memcpy(out.body + (at - out.skip), row, w);
                    continue;
                }
                for (size_t k = 0; k < w; ++k) {
                    if (at + k < out.skip) {
                        out.head[at + k] = row[k];
                    } else {
                        out.body[at + k - out.skip] = row[k];
                    }
                }
            }
        }
    }

private:
    // An odd number of cache lines from one column to the next, so the 16 columns of a tile
    // never share their cache sets.
    static size_t ColumnStride(uint32_t h) { return (size_t(h) + kStrip + 63) / 128 * 128 + 64; }

    // Rows of the strip lie a cache line more than a multiple of 64 bytes apart, so the 16 rows
    // of a tile never share their cache sets however wide the image is.
    static size_t StripPitch(uint32_t w) { return (size_t(w) + 63) / 64 * 64 + 64; }

    uint32_t Rows(uint32_t y) const { return std::min(kStrip, h - y); }
    uint8_t* Row(uint32_t i) { return strip.data() + i * pitch; }

    void Draw(uint32_t seed, uint32_t n) {
        SeedRandom(seed);
        for (uint32_t i = 0; i < n; ++i) draws[i] = NextRandom();
    }

    ColumnCopy Copy() {
        return ColumnCopy{columns.get(), stride, from.data(), starts.data(), w, h, pitch};
    }

    void ToColumns(const uint8_t* rows, uint32_t y, uint32_t n) {
        (wide ? ToColumnsWide : ToColumnsNarrow)(rows, y, n, Copy());
    }
    void FromColumns(uint8_t* rows, uint32_t y, uint32_t n) {
        (wide ? FromColumnsWide : FromColumnsNarrow)(rows, y, n, Copy());
    }

    // Each column's amount from its draw and byte sum; `from` becomes where the rotated column
    // starts: rotated[y] = column[from + y], the column's first bytes repeated after its end.
    void Amounts(uint32_t seed, bool undo) {
        Draw(seed, w);
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* column = columns.get() + x * stride;
            if (h >= kStrip) {
                std::memcpy(column + h, column, kStrip);
            } else {
                for (uint32_t k = 0; k < kStrip; ++k) column[h + k] = column[k % h];
            }
            const uint32_t amount = RotationAmount(draws[x], ByteSum(column, h), h);
            from[x] = undo ? amount : (h - amount) % h;
        }
    }

    // One row moved right by its amount (`undo`: back left), from `s` to `d`.
    void RotateRow(const uint8_t* s, uint8_t* d, int draw, bool undo) const {
        uint32_t amount = RotationAmount(draw, ByteSum(s, w), w);
        if (undo) amount = (w - amount) % w;
        // d[(x + amount) % w] = s[x]
        std::memcpy(d + amount, s, w - amount);
        std::memcpy(d, s + (w - amount), amount);
    }

    const uint32_t w, h;
    const size_t stride;                 // from one column of the copy to the next
    std::unique_ptr<uint8_t[]> columns;  // the column-major copy: w columns of h + kTile bytes
    const size_t pitch;
    std::vector<uint8_t> strip;          // kStrip rows of the image
    std::vector<const uint8_t*> starts;  // per column: where the current strip starts in it
    std::vector<uint32_t> from;          // per column: where its rotated copy starts
    std::vector<int> draws;              // the generator's draws for the current pass
    const bool wide;                     // 32-byte tile operations
};

struct Rectangle {
    uint32_t w = 0;
    uint32_t h = 0;
};

Rectangle RectangleFor(uint64_t n) {
    Rectangle r;
    r.w = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    r.h = static_cast<uint32_t>((n + r.w - 1) / r.w);
    return r;
}

}  // namespace

std::vector<uint8_t> CDataFile::ScrambleBytes(const uint8_t* payload, uint32_t length,
                                              const char* key) {
    KeyBlock block;
    BuildKeyBlock(key, block);
    const uint64_t n = uint64_t(length) + kHeaderSize;
    const Rectangle r = RectangleFor(n);
    const size_t total = size_t(r.w) * r.h;
    std::vector<uint8_t> image(total);
    std::memcpy(image.data(), &length, 4);
    std::memcpy(image.data() + 4, block, kKeyBlockSize);
    if (length > 0) std::memcpy(image.data() + kHeaderSize, payload, length);
    // Filler from the position and the key alone: the same key and payload give the same file.
    for (size_t i = n; i < total; ++i) {
        image[i] = static_cast<uint8_t>(block[i % kKeyBlockSize] ^ (i * 73u + 0xA5u));
    }
    ScrambleImage(image, key);
    return image;
}

namespace {

// The rectangle of a stored envelope: W is the integer part of the square root of the size.
bool StoredRectangle(size_t size, Rectangle& r) {
    if (size < CDataFile::kHeaderSize || size > kMaxReadSize) return false;
    r.w = static_cast<uint32_t>(std::sqrt(static_cast<double>(size)));
    r.h = static_cast<uint32_t>(size / r.w);
    return size_t(r.w) * r.h == size;
}

// Undoes both stages of `stored` into `out`, which may hold the stored bytes themselves: the
// first stage reads them, the second works in `out` and leaves the payload at its front.
bool UnscrambleInto(const uint8_t* stored, size_t size, const char* key,
                    std::vector<uint8_t>& out) {
    Rectangle r;
    if (!StoredRectangle(size, r)) return false;
    KeyBlock block;
    CDataFile::BuildKeyBlock(key, block);
    Stages stages(r.w, r.h);
    uint8_t head[CDataFile::kHeaderSize];
    // A stage reads all of its source before it writes: `out` may hold `stored`, or take its
    // size now (a buffer of that size or more is not reallocated).
    out.resize(size);
    for (int stage = kStages - 1; stage >= 0; --stage) {
        Sink sink{out.data()};
        if (stage == 0) sink = Sink{out.data(), CDataFile::kHeaderSize, head};
        stages.Unscramble(stage == kStages - 1 ? stored : out.data(), sink,
                          KeyChecksum(block, stage, kColumnPass),
                          KeyChecksum(block, stage, kRowPass));
    }
    if (std::memcmp(head + 4, block, CDataFile::kKeyBlockSize) != 0) return false;
    uint32_t length = 0;
    std::memcpy(&length, head, 4);
    if (length > size - CDataFile::kHeaderSize) return false;
    out.resize(length);
    return true;
}

}  // namespace

bool CDataFile::ScrambleImage(std::vector<uint8_t>& image, const char* key) {
    Rectangle r;
    if (!StoredRectangle(image.size(), r)) return false;
    KeyBlock block;
    BuildKeyBlock(key, block);
    Stages stages(r.w, r.h);
    for (int stage = 0; stage < kStages; ++stage) {
        stages.Scramble(image.data(), image.data(), KeyChecksum(block, stage, kColumnPass),
                        KeyChecksum(block, stage, kRowPass));
    }
    return true;
}

bool CDataFile::UnscrambleBytes(const uint8_t* data, size_t size, const char* key,
                                std::vector<uint8_t>& payload) {
    // The payload's own storage is the work area, so a buffer passed again is not reallocated.
    const bool ok = UnscrambleInto(data, size, key, payload);
    if (!ok) payload.clear();
    return ok;
}

bool CDataFile::UnscrambleImage(std::vector<uint8_t>& image, const char* key) {
    return UnscrambleInto(image.data(), image.size(), key, image);
}

// ---- The data file --------------------------------------------------------------------------

CDataFile::CDataFile() = default;

// Unlike Close, destruction never commits: a writer that did not finish changes nothing.
CDataFile::~CDataFile() {
    writer.reset();
}

bool CDataFile::Open(const char* path, bool write) {
    writer.reset();  // an unfinished write is dropped, never committed
    Close();
    size = 0;
    writeFailed = false;
    if (write) {
        std::optional<std::string> host = GetPathResolver().Place(path);
        if (!host) return false;
        auto w = std::make_unique<AtomicWriter>(*host);
        if (!w->Create()) return false;
        writer = std::move(w);
        return true;
    }
    std::optional<std::string> host = GetPathResolver().Find(path);
    if (!host) return false;
    const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxReadSize;
    if (ok && st.st_size > 0) {
        buffer.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0)
                ok = false;
            else
                done += static_cast<size_t>(got);
        }
    }
    close(fd);
    if (!ok) {
        Close();
        size = 0;
        return false;
    }
    size = static_cast<uint32_t>(buffer.size());
    cursor = buffer.data();
    return true;
}

void CDataFile::OpenMemory(std::vector<uint8_t> bytes) {
    writer.reset();
    Close();
    writeFailed = false;
    buffer = std::move(bytes);
    size = static_cast<uint32_t>(std::min<size_t>(buffer.size(), kMaxReadSize));
    buffer.resize(size);
    cursor = buffer.data();
}

bool CDataFile::Close() {
    bool committed = true;
    if (writer) {
        committed = !writeFailed &&
                    (buffer.empty() || writer->Write(buffer.data(), buffer.size())) &&
                    writer->Commit();
        writer.reset();
    }
    std::vector<uint8_t>().swap(buffer);
    cursor = nullptr;
    position = 0;
    return committed;
}

bool CDataFile::Read(void* destination, uint32_t n) {
    if (writer || cursor == nullptr || n > size - position) return false;
    std::memcpy(destination, cursor, n);
    cursor += n;
    position += n;
    return true;
}

bool CDataFile::Write(const void* source, uint32_t n) {
    if (!writer) return false;
    if (source != nullptr && n == 0) return false;
    if (uint64_t(size) + n > kMaxWriteSize) {
        writeFailed = true;
        return false;
    }
    if (source == nullptr) {
        buffer.resize(buffer.size() + n, 0);
    } else {
        auto p = static_cast<const uint8_t*>(source);
        buffer.insert(buffer.end(), p, p + n);
    }
    size += n;
    return true;
}

bool CDataFile::Scramble(const char* key) {
    if (!writer || writeFailed) return false;
    buffer = ScrambleBytes(buffer.data(), static_cast<uint32_t>(buffer.size()), key);
    return true;
}

bool CDataFile::Unscramble(const char* key) {
    if (writer) return false;
    // Unscrambled where it lies, so a large file is not copied. The stored bytes are of no
    // use once the key failed: the file is left with nothing to read.
    const bool ok = UnscrambleImage(buffer, key);
    if (!ok) buffer.clear();
    size = static_cast<uint32_t>(buffer.size());
    cursor = buffer.data();
    position = 0;
    return ok;
}
