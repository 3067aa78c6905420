// The map file body: the stored form byte for byte, versions, and every kind of bad input.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/DataFile.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/scenario/ByteBuilder.h"
#include "tests/world/StackText.h"
#include "tests/world/WorldHarness.h"

namespace {

using kestu::test::ByteBuilder;
using namespace worldtest;

// The map header after the leading text, for a width x height grid.
ByteBuilder& Header(ByteBuilder& b, uint32_t version, int32_t width, int32_t height,
                    const std::string& name = "T") {
    return b.U32(version)
        .Str(name)
        .Str("")
        .Str("_Map.bmp")
        .U32(128)
        .U32(128)
        .I32(width)
        .I32(height);
}

// A part record: the presence word of the part above, gap, height, dir, effect, kind.
ByteBuilder& Part(ByteBuilder& b, uint32_t above, int32_t gap, int32_t height, int32_t dir,
                  int32_t effect, int32_t kind) {
    return b.U32(above).I32(gap).I32(height).I32(dir).I32(effect).I32(kind);
}

// The 1 x 1 map "T": a surface of kind 1, height 1, dir 4, carrying an object of kind 2,
// height 3, after an empty leading text.
std::vector<uint8_t> MapT(uint32_t version = 203) {
    ByteBuilder b;
    b.Str("");
    Header(b, version, 1, 1);
    Part(b, 0, 0, 1, 4, 0, 1).U32(1);  // one object follows
    Part(b, 0, 0, 3, 4, 0, 2);
    return b.Bytes();
}

// A 2 x 1 map with stacks in both cells: two surfaces, objects on both.
std::vector<uint8_t> MapTwoCells() {
    ByteBuilder b;
    b.Str("lead");
    Header(b, 203, 2, 1, "Two");
    Part(b, 1, 0, 1, 0, 16, kGround).U32(1);
    Part(b, 1, 1, 2, 4, 0, kBox);
    Part(b, 0, 0, 3, 2, 1, kWall);
    Part(b, 0, 2, 1, 3, 0, kFloor).U32(1);
    Part(b, 0, 0, 2, 4, 0, kBox);
    Part(b, 0, 0, 0, 4, 0, 0).U32(0);  // cell (1, 0): one empty surface
    return b.Bytes();
}

class MapFile : public ::testing::Test {
protected:
    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    WorldHarness h;

    // Reads a payload as LoadMapFile does: the leading text, then the map.
    bool Read(const std::vector<uint8_t>& payload, CMap& map, uint32_t* left = nullptr) {
        CDataFile file;
        file.OpenMemory(payload);
        CString lead;
        const bool ok = lead.Load(file) && map.Load(file);
        if (left != nullptr) *left = file.Remaining();
        return ok;
    }
    std::vector<std::string> Boxes() const { return host_.BoxLines(); }

    // Every cell of a map that claims cells holds a stack.
    static void ExpectConsistent(const CMap& map) {
        ASSERT_GE(map.width, 0);
        ASSERT_GE(map.height, 0);
        if (map.width * map.height == 0) return;
        ASSERT_NE(map.cells, nullptr);
        for (int32_t i = 0; i < map.width * map.height; ++i) EXPECT_NE(map.cells[i], nullptr);
    }
};

TEST_F(MapFile, TheOneCellMapByteForByte) {
    const std::vector<uint8_t> payload = MapT();
    ASSERT_EQ(payload.size(), 101u);
    CMap map;
    uint32_t left = 1;
    ASSERT_TRUE(Read(payload, map, &left));
    EXPECT_EQ(left, 0u);  // consumed exactly
    EXPECT_STREQ(map.name.text, "T");
    EXPECT_STREQ(map.mapFunction.text, "");
    EXPECT_STREQ(map.picture.text, "_Map.bmp");
    EXPECT_EQ(map.markerX.value, 128);
    EXPECT_EQ(map.markerY.value, 128);
    EXPECT_EQ(map.width, 1);
    EXPECT_EQ(map.height, 1);
    // The stored object height stays, whatever its kind's (1).
    EXPECT_EQ(CellText(map, 0, 0), "1:0+1[2:0+3]");
    EXPECT_TRUE(Boxes().empty());

    CMap two;
    ASSERT_TRUE(Read(MapTwoCells(), two, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(CellText(two, 0, 0), "1:0+1d0e16[3:1+2,1:0+3d2e1] | 2:2+1d3[3:0+2]");
    EXPECT_EQ(CellText(two, 1, 0), "0:0+0");
    EXPECT_EQ(two.GetCell(1, 0)->x, 1);  // parts carry their cell
    EXPECT_EQ(two.GetCell(0, 0)->Next()->objects->y, 0);
}

TEST_F(MapFile, Versions) {
    struct Case {
        uint32_t version;
        bool throws;
        const char* box;  // empty: silent
    };
    const Case cases[] = {
        {203, false, ""},
        {202, false, "古いバージョン 2.02 のデータファイルです。"},
        {0, false, "古いバージョン 0.00 のデータファイルです。"},
        {204, true, "新しいバージョン 2.04 のデータファイルです。"},
        {0x80000000u, true, "新しいバージョン 21474836.48 のデータファイルです。"},
        {0xFFFFFFFFu, true, "新しいバージョン 42949672.95 のデータファイルです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const size_t boxesBefore = Boxes().size();
        CMap map;
        const std::vector<uint8_t> payload = MapT(c.version);
        CDataFile file;
        file.OpenMemory(payload);
        CString lead;
        ASSERT_TRUE(lead.Load(file));
        if (c.throws) {
            EXPECT_THROW(map.Load(file), CVersionErrorHandler);
            // Nothing more is read; the map is empty and consistent.
            EXPECT_EQ(file.Remaining(), payload.size() - 9);
            EXPECT_EQ(map.width, 0);
            EXPECT_EQ(map.height, 0);
            EXPECT_EQ(map.cells, nullptr);
            EXPECT_EQ(map.GetCell(0, 0), nullptr);
        } else {
            EXPECT_TRUE(map.Load(file));
            EXPECT_EQ(CellText(map, 0, 0), "1:0+1[2:0+3]");  // the same data
        }
        if (c.box[0] == '\0') {
            EXPECT_EQ(Boxes().size(), boxesBefore);
        } else {
            ASSERT_EQ(Boxes().size(), boxesBefore + 1);
            EXPECT_NE(Boxes().back().find(c.box), std::string::npos) << Boxes().back();
        }
    }
}

TEST_F(MapFile, KindsWithoutRecordAndEmptyGrids) {
    ByteBuilder b;
    b.Str("");
    Header(b, 203, 1, 1);
    Part(b, 0, 0, 1, 1, 0, kMissingKind).U32(1);
    Part(b, 0, 0, 2, 0, 0, -5);
    CMap map;
    ASSERT_TRUE(Read(b.Bytes(), map));
    EXPECT_EQ(CellText(map, 0, 0), "0:0+1d1[0:0+2d0]");

    for (const auto& [w, hgt] : {std::pair{0, 5}, std::pair{7, 0}, std::pair{0, 0}}) {
        ByteBuilder empty;
        empty.Str("");
        Header(empty, 203, w, hgt);
        CMap none;
        uint32_t left = 1;
        ASSERT_TRUE(Read(empty.Bytes(), none, &left));
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(none.width * none.height, 0);
        EXPECT_EQ(none.cells, nullptr);
    }
}

// Cut at every byte (every field boundary and inside the leading text among them): false, a
// consistent map, no leak.
TEST_F(MapFile, EveryCutPayloadFailsAndLeavesAConsistentMap) {
    for (const std::vector<uint8_t>& whole : {MapT(), MapTwoCells()}) {
        for (size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
            CMap map;
            EXPECT_FALSE(Read(cut, map));
            ExpectConsistent(map);
        }
    }
}

TEST_F(MapFile, SidesAreBoundedByTheCapAndThePayload) {
    struct Case {
        int32_t width, height;
        size_t cellBytes;  // bytes after the header
        bool loads;
    };
    const Case cases[] = {
        {-1, 1, 28, false},
        {1, -1, 28, false},
        {1025, 1, 28 * 1025, false},
        {1, 65536, 28, false},
        {INT_MIN, INT_MIN, 28, false},
        {2, 2, 28 * 4 - 1, false},  // fewer bytes than four cells can take
        {3, 1000, 28 * 10, false},
        {1024, 1, 28 * 1024, true},
        {2, 2, 28 * 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ByteBuilder b;
        b.Str("");
        Header(b, 203, c.width, c.height);
        std::vector<uint8_t> payload = b.Bytes();
        payload.resize(payload.size() + c.cellBytes, 0);  // empty surfaces, all zero words
        CMap map;
        EXPECT_EQ(Read(payload, map), c.loads);
        ExpectConsistent(map);
        if (!c.loads) {
            // Refused before anything was allocated for it.
            EXPECT_EQ(map.width, 0);
            EXPECT_EQ(map.cells, nullptr);
        } else {
            EXPECT_EQ(map.width, c.width);
        }
    }
}

// Hostile values are kept as stored; the map still answers, renders and goes.
TEST_F(MapFile, ExtremeValuesLoadRenderAndDelete) {
    ByteBuilder b;
    b.Str("");
    Header(b, 203, 2, 2);
    const int32_t values[][4] = {{INT_MIN, INT_MAX, -1, -1},
                                 {INT_MAX, INT_MAX, 7, 0x7FFFFFFF},
                                 {INT_MAX, INT_MIN, INT_MAX, 0x12345678},
                                 {0, 1, INT_MIN, 16}};
    for (int cell = 0; cell < 4; ++cell) {
        const int32_t* v = values[cell];
        Part(b, 1, v[0], v[1], v[2], v[3], kFloor).U32(1);
        Part(b, 1, v[1], v[0], v[2], v[3], kWall);
        Part(b, 1, v[0], v[1], v[2], v[3] & 0x13, kTree);  // large: drawn further up and left
        Part(b, 0, v[0], v[0], v[2], ~v[3], kFlagA);
        Part(b, 0, v[1], 2, v[2], v[3], kWaterA).U32(0);
    }
    auto& map = h.UseMap(new CMap(0, 0));
    uint32_t left = 1;
    ASSERT_TRUE(Read(b.Bytes(), map, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(map.GetCell(0, 1)->dir, INT_MAX);
    EXPECT_EQ(map.GetCell(1, 0)->effect, 0x7FFFFFFF);
    for (int d : {0, 1, 2, 3, -1, INT_MAX, INT_MIN}) {
        for (int32_t hgt : {0, INT_MAX, INT_MIN}) h.RenderCentered(d, 1, 1, hgt, 1);
        map.RenderRange(0, 0, d, 0, 0, d, 0, 5, 360, 1);
    }
    int32_t z = 0;
    map.GetSurfaceAt(0, 0, -1, &z);
    map.GetCharaAt(0, 0, INT_MIN, &z);
    map.SetSurface(1, 1, h.Surface(kGround), INT_MAX, INT_MAX, INT_MAX, 0x10);
    map.SetObject(1, 1, h.Object(kBox), INT_MAX, INT_MIN, 0x10);
    EXPECT_EQ(map.GetCell(1, 1)->GetStackHeight(true), INT_MAX);
}

// 200,000 objects or surfaces in one cell load, render and are deleted in loops.
TEST_F(MapFile, LongStacksInOneCell) {
    constexpr int kCount = 200'000;
    for (const bool objects : {true, false}) {
        SCOPED_TRACE(objects ? "objects" : "surfaces");
        ByteBuilder b;
        b.Str("");
        Header(b, 203, 1, 1);
        if (objects) Part(b, 0, 0, 1, 4, 0, kGround).U32(1);
        // The record with a successor, kCount - 1 times, then the last one.
        ByteBuilder one;
        ByteBuilder last;
        if (objects) {
            Part(one, 1, 0, 0, 4, 0, kFlat);
            Part(last, 0, 0, 0, 4, 0, kFlat);
        } else {
            Part(one, 1, 0, 1, 4, 0, kGround).U32(0);
            Part(last, 0, 0, 1, 4, 0, kGround).U32(0);
        }
        std::vector<uint8_t> payload = b.Bytes();
        for (int i = 1; i < kCount; ++i)
            payload.insert(payload.end(), one.Bytes().begin(), one.Bytes().end());
        payload.insert(payload.end(), last.Bytes().begin(), last.Bytes().end());
        auto& map = h.UseMap(new CMap(0, 0));
        ASSERT_TRUE(Read(payload, map));
        const CMapSurface* cell = map.GetCell(0, 0);
        EXPECT_EQ(objects ? CRecord::Count(cell->objects) : CRecord::Count(cell), kCount);
        // Centred far above the stack: the pass walks every part, the chips fall off screen.
        h.RenderCentered(0, 0, 0, 100'000, 1);
        h.UseMap(new CMap(0, 0));
    }
}

}  // namespace
