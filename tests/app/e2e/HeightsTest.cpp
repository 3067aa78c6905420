// The map queries of a script in the player itself: GetSurface and GetObject on one cell of
// stacked parts with gaps between them, a kindless surface among them and objects on two of
// the surfaces, asked from the ground up and from the top. The stack (heights/run.json), with
// the bottoms worked out by hand:
//   grass  gap 0 height 2   bottom 0, top 2; on it a wall (gap 1, height 4): bottom 3, top 7,
//                           and a sign on the wall (gap 0, height 2): bottom 7, top 9
//   stone  gap 3 height 1   bottom 5 (its gap counts from the grass's top, not the objects')
//   no kind gap 1 height 2  bottom 7, never found
//   grass  gap 2 height 0   bottom 11; on it a sign (gap 1, height 2): bottom 12
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/app/e2e/WorldRun.h"

namespace {

using e2e::WorldRun;

constexpr int kGrass = 1;
constexpr int kStone = 2;
constexpr int kWall = 1;
constexpr int kSign = 2;
// What a pointer's variable holds when the query writes nothing through it.
constexpr int kUnwritten = -77;

struct HeightRow {
    const char* query;  // GetSurface or GetObject at cell (1, 2)
    int h;
    int kind;  // the answer: the kind's id, 0 for nothing found
    int z;     // the part's bottom
    int gap;
    int height;
};

TEST_F(WorldRun, MapQueriesAnswerThePartsBottom) {
    const HeightRow rows[] = {
        // From the top: the topmost part with a kind.
        {"GetSurface", -1, kGrass, 11, 2, 0},
        {"GetObject", -1, kSign, 12, 1, 2},
        // The first part with a kind whose bottom is at h or above.
        {"GetSurface", 0, kGrass, 0, 0, 2},
        {"GetSurface", 1, kStone, 5, 3, 1},
        {"GetSurface", 5, kStone, 5, 3, 1},
        {"GetSurface", 6, kGrass, 11, 2, 0},
        {"GetSurface", 11, kGrass, 11, 2, 0},
        {"GetObject", 0, kWall, 3, 1, 4},
        {"GetObject", 3, kWall, 3, 1, 4},
        {"GetObject", 4, kSign, 7, 0, 2},
        {"GetObject", 8, kSign, 12, 1, 2},
        // Nothing that high: 0, and nothing written.
        {"GetSurface", 12, 0, kUnwritten, kUnwritten, kUnwritten},
        {"GetObject", 13, 0, kUnwritten, kUnwritten, kUnwritten},
    };
    // One map function asks every row and keeps its answers as globalsave values.
    std::string globals;
    std::string body;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string n = std::to_string(i);
        for (const char* value : {"g_kind", "g_z", "g_gap", "g_height"}) {
            globals += "globalsave int " + std::string(value) + n + " = -99;\n";
            names.push_back(value + n);
        }
        body += "    z = " + std::to_string(kUnwritten) + "; gap = z; height = z;\n";
        body += "    g_kind" + n + " = " + rows[i].query + "(1, 2, " + std::to_string(rows[i].h) +
                ", &z, &gap, &height, 0);\n";
        body += "    g_z" + n + " = z; g_gap" + n + " = gap; g_height" + n + " = height;\n";
    }
    Load("heights");
    project_["scripts"]["sources"].push_back(
        {{"name", "Heights.ks"},
         {"text", globals + "mapfunc MapA()\n{\n    int z;\n    int gap;\n    int height;\n" +
                      body + "    ForceShutDown();\n}\n"}});
    Write();
    const e2e::RunResult r = Play();
    ASSERT_EQ(r.status, 0) << Story(r);
    const auto v = Results(names);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const HeightRow& row = rows[i];
        SCOPED_TRACE(std::string(row.query) + " h " + std::to_string(row.h));
        const std::string n = std::to_string(i);
        EXPECT_EQ(v.at("g_kind" + n), row.kind);
        EXPECT_EQ(v.at("g_z" + n), row.z);
        EXPECT_EQ(v.at("g_gap" + n), row.gap);
        EXPECT_EQ(v.at("g_height" + n), row.height);
    }
}

}  // namespace
