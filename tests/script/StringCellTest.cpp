// String cells: layout, empty strings, stores that replace texts, corrupted cells.
#include <gtest/gtest.h>

#include <cstring>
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

namespace {

// The stored length is tried first and then checked: whatever it says, a read gives the bytes
// up to the first NUL, or up to the first byte that is not addressable with a soft fault. The
// bytes behind a block are zero in the host's memory too, so a length that reaches past the
// block's end onto one of them must not be taken.
TEST_F(StringCellTest, StoredLengthsThatLieReadTheTextAsItIs) {
    struct Case {
        const char* name;
        std::string bytes;  // the block's bytes, as many as it has
        uint32_t offset;    // where the cell's text starts in it
        int32_t length;     // what the cell says
        std::string reads;
        bool soft;
    };
    const std::string a70(70, 'a');
    const Case cases[] = {
        {"exact", std::string("abc\0", 4), 0, 3, "abc", false},
        {"too short, onto a letter", std::string("abc\0", 4), 0, 1, "abc", false},
        {"too short, onto a NUL inside", std::string("ab\0cd\0", 6), 0, 5, "ab", false},
        {"exact for an inner NUL", std::string("ab\0cd\0", 6), 0, 2, "ab", false},
        {"zero for a text that is not empty", std::string("abc\0", 4), 0, 0, "abc", false},
        {"past the block", std::string("abc\0", 4), 0, 7, "abc", false},
        {"onto the zero byte behind a block without NUL", "hello", 0, 5, "hello", true},
        {"past a block without NUL", "hello", 0, 7, "hello", true},
        {"from inside the block", std::string("abcdef\0", 7), 2, 4, "cdef", false},
        {"from inside, one too long", std::string("abcdef\0", 7), 2, 5, "cdef", false},
        {"negative", std::string("abc\0", 4), 0, -1, "abc", false},
        {"the largest", std::string("abc\0", 4), 0, 0x7FFFFFFF, "abc", false},
        {"long, exact", a70 + std::string(1, '\0'), 0, 70, a70, false},
        {"long, onto a NUL inside", a70.substr(0, 40) + std::string(1, '\0') + a70, 0, 70,
         a70.substr(0, 40), false},
        {"long, without NUL", a70, 0, 70, a70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptAddr block =
            g_scriptMemory.Allocate(uint32_t(c.bytes.size()), BlockTag::MALLOC);
        g_scriptMemory.WriteBytes(block, c.bytes.data(), uint32_t(c.bytes.size()));
        SetText(ToOffset(block) + c.offset, c.length);
        const uint64_t soft = g_scriptMemory.SoftFaultCount();
        EXPECT_EQ(Read(cell), c.reads);
        const StringCell::Text view = StringCell::View(cell);
        EXPECT_EQ(std::string(view.bytes, view.length), c.reads);
        EXPECT_EQ(view.terminated, !c.soft);
        EXPECT_EQ(g_scriptMemory.SoftFaultCount(), soft + (c.soft ? 2 : 0));
        g_scriptMemory.Free(block, BlockTag::MALLOC);
    }
}

// A joined store may take its parts from any cell's text, its own old text too, and writes
// the parts' bytes, their sum as the length, and a NUL; the old text goes only afterwards.
TEST_F(StringCellTest, JoinedStoresTakeTheirPartsFromAnyTextTheirOwnToo) {
    const ScriptAddr other = g_scriptMemory.Allocate(StringCell::kCellSize, BlockTag::STATIC);
    StringCell::Store(other, CString("xyz"));
    struct Case {
        const char* name;
        const char* before;
        bool firstOwn;   // the first part is the cell's own text, else the other cell's
        bool secondOwn;  // the same for the second part
        const char* after;
    };
    const Case cases[] = {
        {"itself twice", "ab", true, true, "abab"},
        {"itself, then another", "ab", true, false, "abxyz"},
        {"another, then itself", "ab", false, true, "xyzab"},
        {"the empty text twice", "", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringCell::Store(cell, CString(c.before));
        const uint32_t old = TextOf(cell);
        const StringCell::Text own = StringCell::View(cell);
        const StringCell::Text theirs = StringCell::View(other);
        const char* bytes =
            StringCell::Store(cell, c.firstOwn ? own : theirs, c.secondOwn ? own : theirs);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(Read(cell), c.after);
        EXPECT_EQ(LengthOf(cell), int32_t(std::strlen(c.after)));
        EXPECT_EQ(bytes, reinterpret_cast<const char*>(g_scriptMemory.HostBase() + TextOf(cell)));
        EXPECT_EQ(g_scriptMemory.BlockSize(ScriptAddr{TextOf(cell)}),
                  int64_t(std::strlen(c.after) + 1));
        EXPECT_FALSE(g_scriptMemory.IsBlockStart(ScriptAddr{old}, BlockTag::TEXT));
        EXPECT_EQ(Read(other), "xyz");
    }
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 0u);

    // A cell that fails its check takes nothing and frees nothing.
    const ScriptAddr half = ScriptAddr{ToOffset(cell) + 4};
    const StringCell::Text theirs = StringCell::View(other);
    EXPECT_EQ(StringCell::Store(half, theirs, theirs), nullptr);
    EXPECT_EQ(g_scriptMemory.SoftFaultCount(), 1u);
    EXPECT_EQ(Read(cell), "");
    EXPECT_TRUE(g_scriptMemory.IsBlockStart(ScriptAddr{TextOf(cell)}, BlockTag::TEXT));
    EXPECT_EQ(Read(other), "xyz");
}

}  // namespace
