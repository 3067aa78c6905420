// malloc, free and the array helpers on the checked script heap, through compiled scripts.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinRows.h"
#include "script/runtime/ScriptMemory.h"

namespace {

using MemoryBuiltins = BuiltinRowTest;

uint32_t Entry(uint32_t table, uint32_t i) {
    return g_scriptMemory.LoadUnchecked<uint32_t>(ScriptAddr{table + 4 * i});
}

TEST_F(MemoryBuiltins, BlocksAndArraysAsScriptsSeeThem) {
    struct Row {
        const char* body;
        int a, b;  // expected globals a and b
    };
    const Row rows[] = {
        // Refused sizes answer 0.
        {"a = (int)malloc(-1); b = (int)malloc(2147483647);", 0, 0},
        {"a = (int)AllocArray2D(-1, 4, 4); b = (int)AllocArray2D(3, 4, -8);", 0, 0},
        {"a = (int)AllocArray3D(2, -3, 4, 4); b = (int)AllocArray3D(65536, 65536, 1, 1);", 0, 0},
        // Beyond 4 GiB in 64 bits, never wrapped to a small block.
        {"a = (int)AllocArray3D(2, 65536, 65536, 1); b = (int)AllocArray2D(65536, 65536, 4);", 0,
         0},
        // malloc(0) is a unique non-null address.
        {"void* q = malloc(0); p = malloc(0); a = (int)p != 0; b = (int)p != (int)q;", 1, 1},
        // Fresh blocks read 0, also after a block of the same size was used and freed.
        {"int* q = (int*)malloc(64); q[15] = 9; free(q); q = (int*)malloc(64);\n"
         "a = q[0]; b = q[15];",
         0, 0},
        // A 3 x 4 table of 8-byte cells: entries 32 bytes apart.
        {"int* t = (int*)AllocArray2D(3, 4, 8); a = t[1] - t[0]; b = t[2] - t[1];", 32, 32},
        // Subscripted twice from a script, each cell its own.
        {"p = AllocArray2D(3, 4, 8); ((double**)p)[2][3] = 2.5; ((double**)p)[0][0] = 1.0;\n"
         "d = ((double**)p)[2][3]; a = (int)(((double**)p)[2][3] * 2.0);\n"
         "b = (int)((double**)p)[1][3];",
         5, 0},
        {"p = AllocArray3D(2, 3, 4, 4); ((int***)p)[1][2][3] = 77; a = ((int***)p)[1][2][3];\n"
         "b = ((int***)p)[0][0][0];",
         77, 0},
        // Zero dimensions give valid empty blocks that free silently.
        {"p = AllocArray3D(0, 3, 4, 4); a = (int)p != 0; FreeArray3D(p);\n"
         "p = AllocArray2D(3, 0, 4); b = (int)p != 0; FreeArray2D(p);",
         1, 1},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        RunMain(row.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.body;
        EXPECT_EQ(GlobalInt("a"), row.a) << row.body;
        EXPECT_EQ(GlobalInt("b"), row.b) << row.body;
    }
}

TEST_F(MemoryBuiltins, ArrayLayoutIsOneTableAndOneDataBlock) {
    RunMain("p = AllocArray2D(3, 4, 8); ((double**)p)[2][3] = 2.5;");
    const uint32_t table = g_scriptMemory.LoadUnchecked<uint32_t>(GlobalAddress("p"));
    ASSERT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{table}, BlockTag::ARRAY_TABLE));
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{table}), 12);
    const uint32_t data = Entry(table, 0);
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{data}), 96);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Entry(table, i), data + 32 * i);
    EXPECT_EQ(g_scriptMemory.LoadUnchecked<double>(ScriptAddr{data + 2 * 32 + 3 * 8}), 2.5);

    // 2 x 3 x 4 of 4 bytes: top entry i at middle entry i x 3, middle entry (i, j) at byte
    // (i x 3 + j) x 16 of the one data block.
    RunMain("p = AllocArray3D(2, 3, 4, 4);");
    const uint32_t top = g_scriptMemory.LoadUnchecked<uint32_t>(GlobalAddress("p"));
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{top}), 8);
    const uint32_t middle = Entry(top, 0);
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{middle}), 24);
    const uint32_t cells = Entry(middle, 0);
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{cells}), 96);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Entry(top, i), middle + 4 * 3 * i);
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(Entry(middle, i * 3 + j), cells + (i * 3 + j) * 16);
    }
}

TEST_F(MemoryBuiltins, FreesTakeOnlyTheirOwnLiveBlocks) {
    struct Row {
        const char* body;
        bool diagnostic;  // one line on stderr
        int a;            // what the row reads afterwards into a
    };
    const Row rows[] = {
        {"free(0); FreeArray2D(0); FreeArray3D(0); a = 1;", false, 1},
        {"free((void*)74565); a = 1;", true, 1},
        // An interior pointer frees nothing: the block still holds its value.
        {"int* q = (int*)malloc(16); q[1] = 5; free((void*)((int)q + 4)); a = q[1];", true, 5},
        {"void* q = malloc(16); free(q); free(q); a = 1;", true, 1},
        {"int* q = (int*)malloc(16); q[0] = 6; FreeArray3D((void*)q); FreeArray2D((void*)q);\n"
         "a = q[0];",
         true, 6},
        {"p = AllocArray3D(2, 2, 2, 4); ((int***)p)[1][1][1] = 8; FreeArray2D(p); free(p);\n"
         "a = ((int***)p)[1][1][1];",
         true, 8},
        {"p = AllocArray2D(2, 2, 4); ((int**)p)[1][1] = 3; FreeArray3D(p); a = ((int**)p)[1][1];",
         true, 3},
        // A freed array's blocks read 0 afterwards: nothing of it is live.
        {"int* row; p = AllocArray2D(2, 2, 4); row = ((int**)p)[1]; row[1] = 4; FreeArray2D(p);\n"
         "a = row[1] + ((int*)p)[0];",
         false, 0},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        RunMain(row.body);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GlobalInt("a"), row.a) << row.body;
        if (row.diagnostic) {
            EXPECT_NE(err.find("not a live block"), std::string::npos) << row.body << err;
        } else {
            EXPECT_EQ(err.find("not a live block"), std::string::npos) << row.body << err;
        }
    }
}

TEST_F(MemoryBuiltins, ArrayFreeUsesWhatWasRecordedNotTheEntries) {
    // The script overwrites entry 0 of both tables with a block of its own: the free helpers
    // still free the blocks they made, and the script's block stays live.
    RunMain(
        "void* own = malloc(8); p = AllocArray3D(2, 2, 2, 4);\n"
        "a = (int)((int**)p)[0]; b = (int)((int***)p)[0][0];\n"
        "((int***)p)[0][0] = (int*)own; ((int**)p)[0] = (int*)own;\n"
        "c = (int)own; FreeArray3D(p);");
    const ScriptAddr middle{uint32_t(GlobalInt("a"))};
    const ScriptAddr data{uint32_t(GlobalInt("b"))};
    const ScriptAddr own{uint32_t(GlobalInt("c"))};
    EXPECT_FALSE(g_scriptMemory.IsBlockStart(middle, BlockTag::ARRAY_TABLE));
    EXPECT_FALSE(g_scriptMemory.IsBlockStart(data, BlockTag::ARRAY_DATA));
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(own, BlockTag::MALLOC));

    RunMain(
        "void* own = malloc(8); p = AllocArray2D(2, 2, 4); a = (int)((int**)p)[0];\n"
        "((int**)p)[0] = (int*)own; b = (int)own; FreeArray2D(p);");
    EXPECT_FALSE(
        g_scriptMemory.IsBlockStart(ScriptAddr{uint32_t(GlobalInt("a"))}, BlockTag::ARRAY_DATA));
    EXPECT_TRUE(
        g_scriptMemory.IsBlockStart(ScriptAddr{uint32_t(GlobalInt("b"))}, BlockTag::MALLOC));
}

TEST_F(MemoryBuiltins, RefusedArraysLeaveNothingAllocated) {
    // The table fits, the data block does not: the table goes again. Repeated far past the
    // quarantine, a leak would show as a growing arena.
    RunMain("a = (int)AllocArray2D(1000, 1048576, 8);");
    EXPECT_EQ(GlobalInt("a"), 0);
    const uint32_t top = g_scriptMemory.Top();
    RunMain(
        "int i = 0; while (i < 20000) { if ((int)AllocArray2D(1000, 1048576, 8) != 0) a = 1;\n"
        "if ((int)AllocArray3D(1000, 1, 1048576, 8) != 0) a = 1; i = i + 1; }");
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_LT(g_scriptMemory.Top() - top, 2 * CScriptMemory::kQuarantineLimit);
}

}  // namespace
