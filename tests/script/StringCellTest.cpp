// String cells: layout, empty strings, stores that replace texts, corrupted cells.
#include <gtest/gtest.h>

#include <string>

#include "script/runtime/ScriptMemory.h"
#include "script/runtime/StringCell.h"

namespace {

class StringCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_scriptMemory.Reset();
        cell = g_scriptMemory.Allocate(StringCell::kCellSize, BlockTag::STATIC);
    }
    void TearDown() override { g_scriptMemory.Reset(); }

    uint32_t TextOf(ScriptAddr c) const { return g_scriptMemory.Load<uint32_t>(c); }
    int32_t LengthOf(ScriptAddr c) const {
        return g_scriptMemory.Load<int32_t>(ScriptAddr{ToOffset(c) + 4});
    }
    std::string Read(ScriptAddr c) const {
        CString out("junk");
        StringCell::Load(c, out);
        return std::string(out.text, out.length);
    }
    void SetText(uint32_t text, int32_t length) {
        g_scriptMemory.Store<uint32_t>(cell, text);
        g_scriptMemory.Store<int32_t>(ScriptAddr{ToOffset(cell) + 4}, length);
    }

    ScriptAddr cell{};
};

TEST_F(StringCellTest, CellHoldsTextAddressThenLength) {
    StringCell::Store(cell, CString("abc"));
    const uint32_t text = TextOf(cell);
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{text}, BlockTag::TEXT));
    EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{text}), 4);  // the bytes and the NUL
    EXPECT_EQ(LengthOf(cell), 3);
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(ScriptAddr{text}), 0x00636261u);
    EXPECT_EQ(Read(cell), "abc");
}

TEST_F(StringCellTest, AnEmptyStringHasARealTextStartingWithNul) {
    StringCell::Init(cell);
    const uint32_t text = TextOf(cell);
    ASSERT_NE(text, 0u);
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{text}, BlockTag::TEXT));
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(ScriptAddr{text}), 0);
    EXPECT_EQ(LengthOf(cell), 0);
    EXPECT_EQ(Read(cell), "");
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);
}

TEST_F(StringCellTest, AStoreFreesTheOldTextSoReadingThroughItIsSoft) {
    StringCell::Store(cell, CString("first"));
    const uint32_t old = TextOf(cell);
    StringCell::Store(cell, CString("second"));
    EXPECT_NE(TextOf(cell), old);
    EXPECT_EQ(Read(cell), "second");
    EXPECT_FALSE(g_scriptMemory.IsBlockStart(ScriptAddr{old}, BlockTag::TEXT));
    EXPECT_EQ(g_scriptMemory.Load<uint8_t>(ScriptAddr{old}), 0);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 1u);
    StringCell::Destroy(cell);
    EXPECT_FALSE(g_scriptMemory.IsBlockStart(ScriptAddr{TextOf(cell)}, BlockTag::TEXT));
}

TEST_F(StringCellTest, LengthIsRecountedFromTheText) {
    StringCell::Store(cell, CString("four"));
    SetText(TextOf(cell), 1000000);
    EXPECT_EQ(Read(cell), "four");
    SetText(TextOf(cell), -5);
    EXPECT_EQ(Read(cell), "four");
}

TEST_F(StringCellTest, ATextFieldOfZeroReadsEmptyWithoutFault) {
    SetText(0, 12);
    EXPECT_EQ(Read(cell), "");
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);
}

// A cell whose text field points anywhere but at the start of a live text reads what the map
// allows and, when overwritten, frees nothing.
TEST_F(StringCellTest, CorruptedTextFieldsNeitherReadForeignBytesNorFreeThem) {
    const ScriptAddr other = g_scriptMemory.Allocate(8, BlockTag::MALLOC);
    g_scriptMemory.Store<uint64_t>(other, 0x0000006968676665ull);  // "efghi"
    const ScriptAddr otherText = g_scriptMemory.Allocate(4, BlockTag::TEXT);
    g_scriptMemory.Store<uint32_t>(otherText, 0x007A7978);  // "xyz"
    struct Case {
        const char* name;
        uint32_t text;
        const char* reads;
        bool soft;
    };
    const Case cases[] = {
        {"into a malloc block", ToOffset(other) + 1, "fghi", false},
        {"into another text", ToOffset(otherText) + 1, "yz", false},
        {"a handle", 0x70010002, "", true},
        {"the upper half", 0x90000000, "", true},
        {"the null region", 0x00000040, "", true},
        {"no live block", 0x3000000, "", true},
        {"the header of a block", ToOffset(other) - 8, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text, 0x7FFFFFFF);
        const uint64_t soft = g_scriptMemory.SoftFaultCount();
        EXPECT_EQ(Read(cell), c.reads);
        EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + (c.soft ? 1 : 0));
        SetText(c.text, 3);
        StringCell::Store(cell, CString("new"));
        EXPECT_EQ(Read(cell), "new");
        StringCell::Destroy(cell);
    }
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(other, BlockTag::MALLOC));
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(otherText, BlockTag::TEXT));
    EXPECT_EQ(g_scriptMemory.Load<uint64_t>(other), 0x0000006968676665ull);
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(otherText), 0x007A7978u);
}

TEST_F(StringCellTest, ATextWithoutNulEndsAtTheFirstBadByte) {
    const ScriptAddr bytes = g_scriptMemory.Allocate(5, BlockTag::MALLOC);
    g_scriptMemory.WriteBytes(bytes, "hello", 5);
    SetText(ToOffset(bytes), 5);
    EXPECT_EQ(Read(cell), "hello");
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 1u);
}

// Texts are searched a run of granules at a time: lengths on each side of a granule and of
// a run read whole, and a text without NUL still ends at the end of its block.
TEST_F(StringCellTest, TextsOfEveryLengthAroundTheSearchRunsReadWhole) {
    for (const uint32_t length : {0u, 7u, 8u, 9u, 255u, 256u, 257u, 263u, 600u}) {
        for (const bool terminated : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (terminated ? " with NUL" : " without"));
            const std::string text(length, 'a');
            const uint32_t size = length + (terminated ? 1 : 0);
            if (size == 0) continue;
            const ScriptAddr bytes = g_scriptMemory.Allocate(size, BlockTag::MALLOC);
            g_scriptMemory.WriteBytes(bytes, text.data(), length);
            SetText(ToOffset(bytes), int32_t(length));
            const uint64_t soft = g_scriptMemory.SoftFaultCount();
            EXPECT_EQ(Read(cell), text);
            EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + (terminated ? 0 : 1));
        }
    }
}

TEST_F(StringCellTest, CellsThemselvesAreChecked) {
    const uint64_t soft = g_scriptMemory.SoftFaultCount();
    const ScriptAddr half = ScriptAddr{ToOffset(cell) + 4};  // the last 4 bytes are foreign
    StringCell::Store(half, CString("x"));
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + 1);
    EXPECT_EQ(g_scriptMemory.Load<uint32_t>(half), 0u);  // nothing was written
    EXPECT_THROW(StringCell::Store(ScriptAddr{4}, CString("x")), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::NullPointer);
    CString out;
    EXPECT_THROW(StringCell::Load(ScriptAddr{0x70000000}, out), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::HandleAsData);
}

}  // namespace
