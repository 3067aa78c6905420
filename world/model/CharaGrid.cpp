// The grid of the map characters: blocks of cells over the current map, each with the
// characters whose x, y lie in it, and one block more for those outside the map (never placed,
// or left from a map of another size), which every search reads whole.
#include "world/model/CharaGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/HugePagePool.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"

namespace {

// A block is one cell up to maps of 512 x 512, so a search near a foe reads few characters
// besides it; on larger maps its side doubles until the blocks are at most this many (64
// bytes each), so the grid stays within 16 MiB and a search through empty country reads few
// empty blocks.
constexpr int64_t kMostBlocks = 262144;

// A filed character with the key and the cell it is filed by, so a search reads the block
// without visiting the characters.
struct Entry {
    CChara* chara;
    int32_t key;
    int32_t x;
    int32_t y;
};

// A block's characters: the first ones in the block itself, so that a search along a row of
// blocks reads memory in order; any more in a list of their own. A block is one cache line.
struct alignas(kestu::kCacheLine) Block {
    static constexpr int32_t kHeld = 2;
    int32_t count = 0;
    Entry held[kHeld];
    std::unique_ptr<std::vector<Entry>> more;

    Entry& operator[](int32_t i) { return i < kHeld ? held[i] : (*more)[size_t(i - kHeld)]; }
    void Push(const Entry& e) {
        if (count < kHeld) {
            held[count] = e;
        } else {
            if (more == nullptr) more = std::make_unique<std::vector<Entry>>();
            more->push_back(e);
        }
        ++count;
    }
    void PopBack() {
        if (--count >= kHeld) more->pop_back();
    }
    template <class Read>
    void ForEach(Read read) const {
        const int32_t n = std::min(count, kHeld);
        for (int32_t i = 0; i < n; ++i) read(held[i]);
        if (count > kHeld)
            for (const Entry& e : *more) read(e);
    }
};

// On a grid of single cells a search reads the cells in order of their distance, nearest
// first, so it ends with the first distance past the nearest foe and asks about nobody
// farther; this far at most (a longer sight searches ring by ring).
constexpr int32_t kFarthestOffset = 64;

// A cell's offset from the searcher's, the square of its distance and the distance itself, as
// CellDistance gives it for every character filed in that cell.
struct Offset {
    int16_t dx;
    int16_t dy;
    int32_t d2;
    double distance;
};

// Every offset within kFarthestOffset, nearest first (equally near ones in any order).
const std::vector<Offset>& OffsetsByDistance() {
    static const std::vector<Offset> offsets = [] {
        std::vector<Offset> made;
        const int32_t r = kFarthestOffset;
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r)
                    made.push_back({int16_t(dx), int16_t(dy), dx * dx + dy * dy,
                                    std::sqrt(double(dx * dx + dy * dy))});
        std::sort(made.begin(), made.end(),
                  [](const Offset& a, const Offset& b) { return a.d2 < b.d2; });
        return made;
    }();
    return offsets;
}

struct Grid {
    bool laid = false;
    int32_t width = 0;  // the map it is laid for
    int32_t height = 0;
    int32_t side = 1;    // of a block, in cells
    int32_t across = 0;  // blocks
    int32_t down = 0;
    std::vector<Block> blocks;  // across x down, row by row, then the outside
    // One bit a block, set while it holds anyone: a search asks here first, so the empty blocks
    // around it (most of them on a thinly peopled map) cost a bit of a small array each rather
    // than a cache line of the large one.
    std::vector<uint64_t> held;

    int32_t Outside() const { return across * down; }
    bool Holds(int32_t b) const { return ((held[size_t(b) / 64] >> (size_t(b) % 64)) & 1) != 0; }
    // The bits of blocks first .. first + count - 1 (count at most 32, all of them blocks), the
    // first in the lowest bit.
    uint32_t HeldRun(int32_t first, int32_t count) const {
        const size_t word = size_t(first) / 64;
        const size_t shift = size_t(first) % 64;
        uint64_t bits = held[word] >> shift;
        if (shift + size_t(count) > 64) bits |= held[word + 1] << (64 - shift);
        return uint32_t(bits & ((uint64_t{1} << count) - 1));
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int32_t BlockOf(int32_t x, int32_t y) const {
        return Inside(x, y) ? (y / side) * across + x / side : Outside();
    }
    Entry& EntryOf(const CChara* chara) {
        return blocks[size_t(chara->gridBlock)][chara->gridEntry];
    }

    void Put(CChara* chara) {
        const int32_t b = BlockOf(chara->x, chara->y);
        Block& block = blocks[size_t(b)];
        chara->gridBlock = b;
        chara->gridEntry = block.count;
        block.Push({chara, chara->mapKey, chara->x, chara->y});
        held[size_t(b) / 64] |= uint64_t{1} << (size_t(b) % 64);
    }
    void Take(CChara* chara) {
        Block& block = blocks[size_t(chara->gridBlock)];
        const int32_t last = block.count - 1;
        if (chara->gridEntry != last) {
            Entry& moved = block[chara->gridEntry];
            moved = block[last];
            moved.chara->gridEntry = chara->gridEntry;
        }
        block.PopBack();
        if (block.count == 0) {
            const size_t b = size_t(chara->gridBlock);
            held[b / 64] &= ~(uint64_t{1} << (b % 64));
        }
        chara->gridBlock = -1;
        chara->gridEntry = -1;
    }
    // Laid for the current map's size; when that changed, everyone is filed anew.
    void Fit() {
        const int32_t w = g_currentMap != nullptr ? g_currentMap->width : 0;
        const int32_t h = g_currentMap != nullptr ? g_currentMap->height : 0;
        if (!laid || w != width || h != height) Lay(w, h);
    }
    [[gnu::noinline]] void Lay(int32_t w, int32_t h) {
        laid = true;
        width = std::max(w, 0);
        height = std::max(h, 0);
        side = 1;
        while ((int64_t{width} + side - 1) / side * ((int64_t{height} + side - 1) / side) >
               kMostBlocks)
            side *= 2;
        across = (width + side - 1) / side;
        down = (height + side - 1) / side;
        // Laid out afresh, the kernel asked for huge pages before the blocks are written: the
        // searches read them all over a large map.
        const size_t count = size_t(across) * size_t(down) + 1;
        std::vector<Block> laidOut;
        laidOut.reserve(count);
        kestu::AdviseHugePages(laidOut.data(), count * sizeof(Block));
        laidOut.resize(count);
        blocks.swap(laidOut);
        held.assign((blocks.size() + 63) / 64, 0);
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
            CChara* chara = node->Chara();
            if (chara != nullptr && node->key == chara->mapKey) Put(chara);
        }
        OffsetsByDistance();  // made now rather than in the first search
    }
};

Grid g_grid;

// The nearest accepted character so far, with the key that breaks ties.
struct Nearest {
    CChara* chara = nullptr;
    double distance = 0;
    int32_t key = 0;
};

}  // namespace

void FileInCharaGrid(CChara* chara) {
    g_grid.Fit();  // a new layout files every character of the list, this one too
    if (chara->gridBlock < 0) g_grid.Put(chara);
}

void UnfileFromCharaGrid(CChara* chara) {
    if (chara->gridBlock >= 0) g_grid.Take(chara);
}

void RefileInCharaGrid(CChara* chara) {
    g_grid.Fit();
    if (chara->gridBlock < 0) return;
    Entry& entry = g_grid.EntryOf(chara);
    // Written only when it changed: every walk refiles every character, and a crowd's grid
    // lines that stay clean need not go back to memory.
    if (entry.key != chara->mapKey) entry.key = chara->mapKey;
    if (entry.x == chara->x && entry.y == chara->y) return;
    if (g_grid.BlockOf(chara->x, chara->y) == chara->gridBlock) {
        entry.x = chara->x;
        entry.y = chara->y;
        return;
    }
    g_grid.Take(chara);
    g_grid.Put(chara);
}

CChara* FindNearestMapChara(const CChara* self, double within, bool below, CharaFilter accept) {
    Grid& grid = g_grid;
    grid.Fit();
    Nearest best;
    // One filed character at distance d.
    const auto consider = [&](const Entry& e, double d) {
        if (e.chara == self) return;
        if (below ? !(d < within) : !(d <= within)) return;
        if (best.chara != nullptr &&
            (d > best.distance || (d == best.distance && e.key > best.key)))
            return;
        if (!accept(self, e.chara)) return;
        best = {e.chara, d, e.key};
    };
    const auto read = [&](int32_t b) {
        if (!grid.Holds(b)) return;
        grid.blocks[size_t(b)].ForEach(
            [&](const Entry& e) { consider(e, CellDistance(self->x, self->y, e.x, e.y)); });
    };
    read(grid.Outside());
    if (grid.Outside() == 0) return best.chara;
    if (!grid.Inside(self->x, self->y)) {
        // A searcher off the map (a rare case) reads every block.
        for (int32_t b = 0; b < grid.Outside(); ++b) read(b);
        return best.chara;
    }

    if (grid.side == 1 && within <= kFarthestOffset) {
        // No offset read lies farther than `within` along either axis: a searcher that far
        // from every edge reads only cells of the map.
        const int32_t r = within > 0 ? int32_t(std::ceil(within)) : 0;
        const bool clear =
            self->x >= r && self->y >= r && self->x < grid.width - r && self->y < grid.height - r;
        for (const Offset& o : OffsetsByDistance()) {
            const double d = o.distance;
            if ((below ? !(d < within) : !(d <= within)) ||
                (best.chara != nullptr && d > best.distance))
                break;
            const int32_t x = self->x + o.dx;
            const int32_t y = self->y + o.dy;
            if (!clear && !grid.Inside(x, y)) continue;
            const int32_t b = y * grid.across + x;
            // A one-cell block files only characters whose x, y are that cell, all at distance d.
            if (grid.Holds(b))
                grid.blocks[size_t(b)].ForEach([&](const Entry& e) { consider(e, d); });
        }
        return best.chara;
    }

    // Rings of blocks around the searcher's: every cell of ring k lies outside the square of
    // the rings below it, at least `gap` cells away along one axis.
    const int32_t side = grid.side;
    const int32_t bx = self->x / side;
    const int32_t by = self->y / side;
    const int32_t rings = std::max({bx, grid.across - 1 - bx, by, grid.down - 1 - by});
    for (int32_t k = 0; k <= rings; ++k) {
        if (k > 0) {
            const int32_t gap =
                std::min({self->x - ((bx - k + 1) * side - 1), (bx + k) * side - self->x,
                          self->y - ((by - k + 1) * side - 1), (by + k) * side - self->y});
            if ((below ? double(gap) >= within : double(gap) > within) ||
                (best.chara != nullptr && double(gap) > best.distance))
                break;
        }
        const int32_t x0 = bx - k, x1 = bx + k, y0 = by - k, y1 = by + k;
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, grid.across - 1); ++x) {
            if (y0 >= 0) read(y0 * grid.across + x);
            if (k > 0 && y1 < grid.down) read(y1 * grid.across + x);
        }
        for (int32_t y = std::max(y0 + 1, 0); y <= std::min(y1 - 1, grid.down - 1); ++y) {
            if (x0 >= 0) read(y * grid.across + x0);
            if (k > 0 && x1 < grid.across) read(y * grid.across + x1);
        }
    }
    return best.chara;
}

void PrefetchCharaGridAround(const CChara* chara, int stage) {
    // The half rows of cells around it: for a character with a target, those within two steps
    // (rows of 1, 3, 5, 3 and 1), where most of its searches for a nearer foe end; one without
    // searches its whole sight, nearest first, and reads most of the square of 5 x 5.
    constexpr int32_t kReach = 2;
    constexpr int32_t kDiamond[2 * kReach + 1] = {0, 1, 2, 1, 0};
    constexpr int32_t kSquare[2 * kReach + 1] = {2, 2, 2, 2, 2};
    const int32_t* halfRow = chara->AITarget() != nullptr ? kDiamond : kSquare;
    const Grid& grid = g_grid;
    const int32_t x = chara->x;
    const int32_t y = chara->y;
    // Only a hint: a searcher near the edge (a few of a crowd) goes without.
    if (!grid.laid || grid.side != 1 || x < kReach || y < kReach || x >= grid.width - kReach ||
        y >= grid.height - kReach)
        return;
    for (int32_t dy = -kReach; dy <= kReach; ++dy) {
        const int32_t half = halfRow[dy + kReach];
        const int32_t first = (y + dy) * grid.across + x - half;
        // Stage 0 asks besides for the blocks beside it, which a step files the character in
        // (bit `half` of a row is the character's column).
        uint32_t held = grid.HeldRun(first, 2 * half + 1);
        if (stage == 0 && dy == 0) held |= 0b101u << (half - 1);
        if (stage == 0 && (dy == -1 || dy == 1)) held |= 1u << half;
        for (; held != 0; held &= held - 1) {
            const Block& block = grid.blocks[size_t(first + std::countr_zero(held))];
            if (stage == 0) {
                __builtin_prefetch(&block);
            } else {
                // The first ones filed there; a crowded cell's others wait for the search.
                const int32_t n = std::min(block.count, Block::kHeld);
                for (int32_t i = 0; i < n; ++i) block.held[i].chara->PrefetchSides();
            }
        }
    }
}

void PrefetchCharaGridEntry(const CChara* chara) {
    const Grid& grid = g_grid;
    if (chara->gridBlock >= 0 && size_t(chara->gridBlock) < grid.blocks.size())
        __builtin_prefetch(&grid.blocks[size_t(chara->gridBlock)]);
}

bool CharaGridIsConsistent() {
    Grid& grid = g_grid;
    grid.Fit();
    size_t filed = 0;
    for (size_t b = 0; b < grid.blocks.size(); ++b) {
        const Block& block = grid.blocks[b];
        if (block.count < 0 || grid.Holds(int32_t(b)) != (block.count > 0)) return false;
        filed += size_t(block.count);
    }
    size_t listed = 0;
    for (const CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* chara = node->Chara();
        if (chara == nullptr || node->key != chara->mapKey) continue;
        ++listed;
        if (chara->gridBlock != grid.BlockOf(chara->x, chara->y)) return false;
        if (chara->gridEntry < 0 || chara->gridEntry >= grid.blocks[size_t(chara->gridBlock)].count)
            return false;
        const Entry& e = grid.EntryOf(chara);
        if (e.chara != chara || e.key != chara->mapKey || e.x != chara->x || e.y != chara->y)
            return false;
    }
    return filed == listed;
}
