// The grid of the map characters: blocks of cells over the current map, each with the
// characters whose x, y lie in it, and one block more for those outside the map (never placed,
// or left from a map of another size), which every search reads whole. Each character is filed
// with its side (its root summoner's group's), and each block says which sides it holds, so
// that a search for a foe passes a crowd of allies by the block rather than one by one.
#include "world/model/CharaGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/HugePagePool.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/Map.h"

namespace {

// A block is one cell up to maps of 512 x 512, so a search near a foe reads few characters
// besides it; on larger maps its side doubles until the blocks are at most this many (64
// bytes each), so the grid stays within 16 MiB and a search through empty country reads few
// empty blocks.
constexpr int64_t kMostBlocks = 262144;

// A filed character with the key, the cell and the side it is filed by, so a search reads the
// block without visiting the characters.
struct Entry {
    CChara* chara;
    int32_t key;
    int32_t x;
    int32_t y;
    int32_t side;
};

// The entries of one side beyond a block's first ones.
struct Bucket {
    int32_t side;
    std::vector<Entry> entries;
};

// A block's characters: the first ones, of any side, in the block itself, so that a search
// along a row of blocks reads memory in order; any more in buckets by side, so that a search
// in a crowded place reads only the sides it looks for. A block is one cache line. A filed
// character's gridBucket names its bucket (-1: one of the first ones) and gridEntry its place
// there.
struct alignas(kestu::kCacheLine) Block {
    static constexpr int32_t kHeld = 2;
    int32_t count = 0;  // the first ones, then those in the buckets
    // The sides it holds: a search for foes asks here before it reads the entries, so a place
    // of allies costs it this word of a line it asks for early anyway.
    SideSet sides = 0;
    Entry held[kHeld];
    // A bucket stays, empty, until the block has no more than its first ones: a crowd's place
    // keeps one for each of the few sides it holds.
    std::unique_ptr<std::vector<Bucket>> more;

    Entry& At(int32_t bucket, int32_t entry) {
        return bucket < 0 ? held[entry] : (*more)[size_t(bucket)].entries[size_t(entry)];
    }
    // The entries of the sides given.
    template <class Read>
    void ForEachOf(SideSet of, Read read) const {
        if ((sides & of) == 0) return;
        const int32_t n = std::min(count, kHeld);
        for (int32_t i = 0; i < n; ++i)
            if ((SideBit(held[i].side) & of) != 0) read(held[i]);
        if (count > kHeld)
            for (const Bucket& bucket : *more)
                if ((SideBit(bucket.side) & of) != 0)
                    for (const Entry& e : bucket.entries) read(e);
    }
    // The sides its entries are of.
    SideSet SidesHeld() const {
        SideSet of = 0;
        const int32_t n = std::min(count, kHeld);
        for (int32_t i = 0; i < n; ++i) of |= SideBit(held[i].side);
        if (count > kHeld)
            for (const Bucket& bucket : *more)
                if (!bucket.entries.empty()) of |= SideBit(bucket.side);
        return of;
    }
};
static_assert(sizeof(Block) == kestu::kCacheLine);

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
    // The characters filed of each side, and the sides of which any are: a search for sides
    // nobody on the map is of ends at once.
    int32_t filed[kSideCount] = {};
    SideSet present = 0;
    // The same for each area of kAreaSide x kAreaSide blocks, row by row: a search asks first
    // whether any area its reach overlaps holds a side it looks for, so one whose foes are all
    // out of reach reads a few words rather than a block for every cell in its reach. Areas this
    // large keep the counts, which a step across an area's edge changes, few enough for the
    // cache, and such steps rare.
    static constexpr int32_t kAreaSide = 16;
    int32_t areasAcross = 0;
    std::vector<std::array<int32_t, kSideCount>> areaFiled;
    std::vector<SideSet> areaSides;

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
        return blocks[size_t(chara->gridBlock)].At(chara->gridBucket, chara->gridEntry);
    }
    size_t AreaOf(int32_t b) const {
        return size_t(b / across / kAreaSide) * size_t(areasAcross) +
               size_t(b % across / kAreaSide);
    }
    // One more (change 1) or one fewer (-1) of the side filed in block b: the counts of the
    // map and of the block's area.
    void Count(int32_t b, int32_t side, int32_t change) {
        if (side < 0) return;
        const SideSet bit = SideBit(side);
        const auto count = [&](int32_t& n, SideSet& of) {
            n += change;
            of = n > 0 ? of | bit : of & ~bit;
        };
        count(filed[side], present);
        if (b == Outside()) return;
        const size_t a = AreaOf(b);
        count(areaFiled[a][size_t(side)], areaSides[a]);
    }
    // Some area that the blocks within r cells of (x, y) on the map lie in holds one of the
    // sides.
    bool AnyAround(int32_t x, int32_t y, int32_t r, SideSet of) const {
        const int32_t span = side * kAreaSide;
        const int32_t x0 = std::max(x - r, 0) / span, x1 = std::min(x + r, width - 1) / span;
        const int32_t y0 = std::max(y - r, 0) / span, y1 = std::min(y + r, height - 1) / span;
        for (int32_t ay = y0; ay <= y1; ++ay)
            for (int32_t ax = x0; ax <= x1; ++ax)
                if ((areaSides[size_t(ay) * size_t(areasAcross) + size_t(ax)] & of) != 0)
                    return true;
        return false;
    }

    // Put and Take count the character in its area and on the map, unless told it only moves
    // within its area.
    void Put(CChara* chara, int32_t side, bool counted = true) {
        const int32_t b = BlockOf(chara->x, chara->y);
        Block& block = blocks[size_t(b)];
        const Entry e{chara, chara->mapKey, chara->x, chara->y, side};
        chara->gridBlock = b;
        if (block.count < Block::kHeld) {
            chara->gridBucket = -1;
            chara->gridEntry = block.count;
            block.held[block.count] = e;
        } else {
            if (block.more == nullptr) block.more = std::make_unique<std::vector<Bucket>>();
            std::vector<Bucket>& buckets = *block.more;
            size_t k = 0;
            while (k < buckets.size() && buckets[k].side != side) ++k;
            if (k == buckets.size()) buckets.push_back({side, {}});
            chara->gridBucket = int8_t(k);
            chara->gridEntry = int32_t(buckets[k].entries.size());
            buckets[k].entries.push_back(e);
        }
        ++block.count;
        block.sides |= SideBit(side);
        held[size_t(b) / 64] |= uint64_t{1} << (size_t(b) % 64);
        if (counted) Count(b, side, 1);
    }
    void Take(CChara* chara, bool counted = true) {
        const size_t b = size_t(chara->gridBlock);
        Block& block = blocks[b];
        const int32_t side = EntryOf(chara).side;
        // The hole is filled with the last of its bucket; a hole among the first ones with the
        // last of the last bucket that holds any, or else with the last of the first ones.
        Entry* last = nullptr;
        std::vector<Entry>* from = nullptr;
        if (chara->gridBucket >= 0) {
            from = &(*block.more)[size_t(chara->gridBucket)].entries;
            last = &from->back();
        } else if (block.count > Block::kHeld) {
            for (auto k = block.more->size(); from == nullptr; --k)
                if (!(*block.more)[k - 1].entries.empty()) from = &(*block.more)[k - 1].entries;
            last = &from->back();
        } else {
            last = &block.held[block.count - 1];
        }
        Entry& hole = EntryOf(chara);
        if (&hole != last) {
            hole = *last;
            hole.chara->gridBucket = chara->gridBucket;
            hole.chara->gridEntry = chara->gridEntry;
        }
        if (from != nullptr) from->pop_back();
        if (--block.count <= Block::kHeld) block.more.reset();
        if (block.count == 0) held[b / 64] &= ~(uint64_t{1} << (b % 64));
        block.sides = block.SidesHeld();
        if (counted) Count(chara->gridBlock, side, -1);
        chara->gridBlock = -1;
        chara->gridBucket = -1;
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
        std::fill(std::begin(filed), std::end(filed), 0);
        present = 0;
        areasAcross = (across + kAreaSide - 1) / kAreaSide;
        const size_t areas = size_t(areasAcross) * size_t((down + kAreaSide - 1) / kAreaSide);
        areaFiled.assign(areas, {});
        areaSides.assign(areas, 0);
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
            CChara* chara = node->Chara();
            if (chara != nullptr && node->key == chara->mapKey) Put(chara, chara->Side());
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
    if (chara->gridBlock < 0) g_grid.Put(chara, chara->Side());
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
    const int32_t from = chara->gridBlock;
    const int32_t to = g_grid.BlockOf(chara->x, chara->y);
    if (to == from) {
        entry.x = chara->x;
        entry.y = chara->y;
        return;
    }
    // Most steps stay in their area, whose counts (far apart in memory) then stay as they are.
    const int32_t outside = g_grid.Outside();
    const bool counted =
        from == outside || to == outside || g_grid.AreaOf(from) != g_grid.AreaOf(to);
    const int32_t side = entry.side;
    g_grid.Take(chara, counted);
    g_grid.Put(chara, side, counted);
}

void RefileSidesInCharaGrid(CChara* chara) {
    // In the layout they are filed in (a new one files everyone by their sides anyway), down
    // the chain of summons while each link is answered by the one back.
    for (CChara* c = chara; c != nullptr;
         c = c->summoned != nullptr && c->summoned->summoner == c ? c->summoned : nullptr) {
        if (c->gridBlock < 0) continue;
        const int32_t side = c->Side();
        if (g_grid.EntryOf(c).side == side) continue;
        g_grid.Take(c);
        g_grid.Put(c, side);
    }
}

CChara* FindNearestMapChara(const CChara* self, double within, bool below, SideSet sides,
                            CharaFilter accept) {
    Grid& grid = g_grid;
    grid.Fit();
    Nearest best;
    if ((sides & grid.present) == 0) return best.chara;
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
        grid.blocks[size_t(b)].ForEachOf(
            sides, [&](const Entry& e) { consider(e, CellDistance(self->x, self->y, e.x, e.y)); });
    };
    read(grid.Outside());
    if (grid.Outside() == 0) return best.chara;
    if (!grid.Inside(self->x, self->y)) {
        // A searcher off the map (a rare case) reads every block.
        for (int32_t b = 0; b < grid.Outside(); ++b) read(b);
        return best.chara;
    }

    // Every cell within `within` of the searcher lies within r of it along either axis.
    const double reach = std::min(within, double(std::max(grid.width, grid.height)));
    const int32_t r = reach > 0 ? int32_t(std::ceil(reach)) : 0;
    if (!grid.AnyAround(self->x, self->y, r, sides)) return best.chara;

    if (grid.side == 1 && within <= kFarthestOffset) {
        // So no offset read lies farther than r along either axis: a searcher that far from
        // every edge reads only cells of the map.
        const bool clear =
            self->x >= r && self->y >= r && self->x < grid.width - r && self->y < grid.height - r;
        // Nor is any cell of the map farther than its farthest corner.
        const int32_t fx = std::max(self->x, grid.width - 1 - self->x);
        const int32_t fy = std::max(self->y, grid.height - 1 - self->y);
        const int32_t farthest = fx * fx + fy * fy;
        for (const Offset& o : OffsetsByDistance()) {
            const double d = o.distance;
            if ((below ? !(d < within) : !(d <= within)) || o.d2 > farthest ||
                (best.chara != nullptr && d > best.distance))
                break;
            const int32_t x = self->x + o.dx;
            const int32_t y = self->y + o.dy;
            if (!clear && !grid.Inside(x, y)) continue;
            const int32_t b = y * grid.across + x;
            // A one-cell block files only characters whose x, y are that cell, all at distance d.
            if (grid.Holds(b))
                grid.blocks[size_t(b)].ForEachOf(sides, [&](const Entry& e) { consider(e, d); });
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
    // Nor does one with no foe in these cells, whose search reads none of their blocks.
    const SideSet foes = chara->FoeSides();
    if ((foes & grid.present) == 0 || !grid.AnyAround(x, y, kReach, foes)) return;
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
                // The first ones filed there that may be foes; a crowded cell's others wait
                // for the search.
                const int32_t n = std::min(block.count, Block::kHeld);
                for (int32_t i = 0; i < n; ++i)
                    if ((SideBit(block.held[i].side) & foes) != 0)
                        block.held[i].chara->PrefetchSides();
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
    std::array<int32_t, kSideCount> ofSide{};
    std::vector<std::array<int32_t, kSideCount>> ofArea(grid.areaFiled.size());
    for (size_t b = 0; b < grid.blocks.size(); ++b) {
        const Block& block = grid.blocks[b];
        if (block.count < 0 || grid.Holds(int32_t(b)) != (block.count > 0)) return false;
        if ((block.more != nullptr) != (block.count > Block::kHeld)) return false;
        int32_t entries = 0;
        const auto tally = [&](int32_t side, int32_t n) {
            entries += n;
            if (side < 0) return;
            ofSide[size_t(side)] += n;
            if (int32_t(b) != grid.Outside()) ofArea[grid.AreaOf(int32_t(b))][size_t(side)] += n;
        };
        for (int32_t i = 0; i < std::min(block.count, Block::kHeld); ++i)
            tally(block.held[i].side, 1);
        if (block.more != nullptr) {
            for (size_t k = 0; k < block.more->size(); ++k) {
                const Bucket& bucket = (*block.more)[k];
                for (size_t j = k + 1; j < block.more->size(); ++j)
                    if ((*block.more)[j].side == bucket.side) return false;
                for (const Entry& e : bucket.entries)
                    if (e.side != bucket.side) return false;
                tally(bucket.side, int32_t(bucket.entries.size()));
            }
        }
        if (entries != block.count || block.sides != block.SidesHeld()) return false;
        filed += size_t(block.count);
    }
    // The counts, and the sides of which any are counted.
    const auto agree = [](const int32_t* counts, const std::array<int32_t, kSideCount>& want,
                          SideSet of) {
        SideSet held = 0;
        for (int32_t side = 0; side < kSideCount; ++side) {
            if (counts[side] != want[size_t(side)]) return false;
            if (want[size_t(side)] > 0) held |= SideBit(side);
        }
        return held == of;
    };
    if (!agree(grid.filed, ofSide, grid.present)) return false;
    for (size_t a = 0; a < ofArea.size(); ++a)
        if (!agree(grid.areaFiled[a].data(), ofArea[a], grid.areaSides[a])) return false;
    size_t listed = 0;
    for (const CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* chara = node->Chara();
        if (chara == nullptr || node->key != chara->mapKey) continue;
        ++listed;
        if (chara->gridBlock != grid.BlockOf(chara->x, chara->y)) return false;
        const Block& block = grid.blocks[size_t(chara->gridBlock)];
        const int32_t bucket = chara->gridBucket;
        const size_t size = bucket < 0 ? size_t(std::min(block.count, Block::kHeld))
                            : block.more != nullptr && size_t(bucket) < block.more->size()
                                ? (*block.more)[size_t(bucket)].entries.size()
                                : 0;
        if (chara->gridEntry < 0 || size_t(chara->gridEntry) >= size) return false;
        const Entry& e = grid.EntryOf(chara);
        if (e.chara != chara || e.key != chara->mapKey || e.x != chara->x || e.y != chara->y ||
            e.side != chara->Side())
            return false;
    }
    return filed == listed;
}
