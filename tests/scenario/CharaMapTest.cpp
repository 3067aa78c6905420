// Character definitions and map kinds: byte-exact stored forms, heights, the look choice, frame
// tables and drawing through the stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "platform/Bitmap.h"
#include "scenario/CharaData.h"
#include "scenario/ItemClassData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/MapKindData.h"
#include "scenario/Sheets.h"
#include "scenario/SkillData.h"
#include "tests/scenario/ScenarioFileSupport.h"

namespace kestu::test {
namespace {

using CharaMapTest = ScenarioTest;

// ---- Character definitions ----------------------------------------------------------------

void PutFrame(ByteBuilder& b, uint32_t presence, uint32_t seed) {
    // A stored frame is twelve words: presence, duration, height, the large flag, four sheet x
    // values, then four sheet y values. Seed 7 gives 7, 8, 1, x 70 to 73 and y 74 to 77, so a word
    // read from the wrong place shows up as a wrong number.
    b.U32(presence).U32(seed).U32(seed + 1).U32(seed % 2);
    for (uint32_t d = 0; d < 8; ++d) b.U32(seed * 10 + d);
}

// Builds in memory the frame that PutFrame writes for the same seed, so the two formulas must
// change together. No presence word is set here: it follows from whether the caller links another
// frame behind this one.
CCharaGraphic* Frame(uint32_t seed) {
    auto* f = new CCharaGraphic;
    f->duration = seed;
    f->height = seed + 1;
    f->large = seed % 2;
    for (uint32_t d = 0; d < 4; ++d) {
        f->sheetX[d] = seed * 10 + d;
        f->sheetY[d] = seed * 10 + 4 + d;
    }
    return f;
}

// Writes the stored form of the definition that CharaRecord builds, word by word. Each graphic set
// is a presence word followed by seven slots, and a slot is its frame count followed by that many
// frames, so an empty slot is a single zero word.
Bytes CharaBytes() {
    ByteBuilder b;
    b.Named(0, 3, "hero").U32(2);
    // Set 0: two frames in slot 0, one in slot 2, the rest empty.
    b.U32(1).U32(2);
    // The presence word of a frame tells whether another frame of the same slot follows: 1 for the
    // frame with seed 5, 0 for the frame with seed 7 that ends the chain.
    PutFrame(b, 1, 5);
    PutFrame(b, 0, 7);
    // Two slots in one line: slot 1 holds no frames, and slot 2 announces one.
    b.U32(0).U32(1);
    PutFrame(b, 0, 9);
    for (int s = 3; s < 7; ++s) b.U32(0);
    // Set 1: one frame in slot 0.
    b.U32(0).U32(1);
    PutFrame(b, 0, 11);
    for (int s = 1; s < 7; ++s) b.U32(0);
    b.I32(99).I32(11).I32(12).I32(3).I32(150).Str("hit.wav").Str("bye").U32(0x123456).I32(1);
    // Thirteen curves of start, end and exponent. The last, g = 12, stores 13, 130 and 13.25,
    // which the load test reads back to show that the whole table was walked.
    for (int g = 0; g < 13; ++g) b.I32(g + 1).I32((g + 1) * 10).F32(1.25f + g);
    // A list hanging off the record begins with a word telling whether it has entries. After that
    // each node carries its own presence word before its fields, so this line reads: list present,
    // another node follows, id 1, last node, id 2.
    b.U32(1).U32(1).I32(1).U32(0).I32(2);         // attributes 1, 2
    b.U32(1).U32(0).I32(3);                       // place 3
    b.U32(1).U32(0).I32(4).I32(2).F32(25.0f);     // item 4 x2, drop chance 25 %
    b.U32(1).U32(0).I32(1).I32(2).I32(5);         // skill 1 to level 2 at level 5
    b.U32(1).U32(0).I32(2).I32(7);                // magic 2 at level 7
    // Looks nest one list in another: list present, another look follows, graphic set 1, then the
    // class list of this look with its own list word, a closing presence word 0 and class id 2.
    b.U32(1).U32(1).I32(1).U32(1).U32(0).I32(2);  // look: set 1 while class 2 is worn
    b.U32(0).I32(0).U32(0);                       // look with no classes
    return b.Bytes();
}

// Builds by hand the definition whose bytes CharaBytes writes. Any value changed in one must be
// changed in the other. The caller owns the result, and the lists are reached through it.
CCharaData* CharaRecord() {
    auto* c = new CCharaData("hero");
    c->id = 3;
    c->graphicSetCount = 2;
    auto* set0 = new CCharaGraphicSet;
    set0->frameCount[0] = 2;
    set0->frames[0] = Frame(5);
    set0->frames[0]->next = Frame(7);
    set0->frameCount[2] = 1;
    set0->frames[2] = Frame(9);
    auto* set1 = new CCharaGraphicSet;
    set1->frameCount[0] = 1;
    set1->frames[0] = Frame(11);
    set0->next = set1;
    c->graphicSets = set0;
    c->highestLevel.value = 99;
    c->itemCapacity.value = 11;
    c->sightRange.value = 12;
    c->behaviourType.value = 3;
    c->dashSpeed.value = 150;
    c->attackSound.Assign("hit.wav");
    c->deathText.Assign("bye");
    c->particleColor = 0x123456;
    c->halfTransparent.value = 1;
    for (int g = 0; g < 13; ++g) c->growth[g] = CGrowthParam(g + 1, (g + 1) * 10, 1.25f + g);
    // The head of this list and the node behind it are of different classes. The load test checks
    // for the same mix of types, so the second node must stay a CAttributeRefList.
    c->attributes = new CCharaAttributeList;
    c->attributes->ref.value = 1;
    c->attributes->next = new CAttributeRefList;
    static_cast<CAttributeRefList*>(c->attributes->next)->ref.value = 2;
    c->places = new CCharaEquipPlaceList;
    c->places->ref.value = 3;
    c->items = new CItemCount;
    c->items->ref.value = 4;
    c->items->quantity.value = 2;
    // Set as a float, because CharaBytes stores this word with F32; an integer 25 would have a
    // different bit pattern and break the byte comparison.
    c->items->reserved.SetFloat(25.0f);
    c->skills = new CSkillLevelNode;
    c->skills->ref.value = 1;
    c->skills->skillLevel.value = 2;
    c->skills->learnLevel.value = 5;
    c->magic = new CMagicLevel;
    c->magic->ref.value = 2;
    c->magic->learnLevel.value = 7;
    c->looks = new CItemClassEntry;
    c->looks->graphicSet.value = 1;
    c->looks->classes = new CItemClassList;
    c->looks->classes->ref.value = 2;
    // A second look left at its defaults. It is saved as three zero words: no further look,
    // graphic set 0, no classes.
    c->looks->next = new CItemClassEntry;
    return c;
}

TEST_F(CharaMapTest, CharacterDefinitionLoadsAndSavesByteExact) {
    const Bytes bytes = CharaBytes();
    std::unique_ptr<CCharaData> built(CharaRecord());
    // Saving is checked against the handwritten bytes before anything is loaded. A load and a save
    // that shared the same mistake would still agree with each other, but not with these bytes.
    EXPECT_EQ(SaveChain(built.get()), bytes);

    auto loaded = LoadChain<CCharaData>(bytes);
    ASSERT_TRUE(loaded.ok);
    // A load can succeed and still stop early, so the number of bytes read is compared as well.
    EXPECT_EQ(loaded.consumed, bytes.size());
    const CCharaData& c = *loaded.record;
    EXPECT_EQ(c.graphicSetCount, 2u);
    ASSERT_EQ(CRecord::Count(c.graphicSets), 2);
    const CCharaGraphicSet& set0 = *c.graphicSets;
    EXPECT_EQ(set0.frameCount[0], 2u);
    EXPECT_EQ(set0.frameCount[1], 0u);
    EXPECT_EQ(set0.frames[1], nullptr);
    ASSERT_TRUE(set0.frames[2]);
    EXPECT_EQ(set0.frames[2]->duration, 9u);
    // The second frame of slot 0 was written with seed 7: height 7 + 1 = 8, large 7 % 2 = 1, and
    // sheet values counted up from 70.
    const CCharaGraphic& second = *static_cast<CCharaGraphic*>(set0.frames[0]->next);
    EXPECT_EQ(second.height, 8u);
    EXPECT_EQ(second.large, 1u);
    EXPECT_EQ(second.sheetX[3], 73u);
    EXPECT_EQ(second.sheetY[0], 74u);
    EXPECT_EQ(c.highestLevel.value, 99);
    EXPECT_EQ(c.behaviourType.value, 3);
    EXPECT_EQ(c.dashSpeed.value, 150);
    EXPECT_EQ(Text(c.deathText), "bye");
    EXPECT_EQ(c.particleColor, 0x123456u);
    EXPECT_EQ(c.halfTransparent.value, 1);
    EXPECT_EQ(c.growth[12].end.value, 130);
    EXPECT_EQ(c.growth[12].exponent.AsFloat(), 13.25f);
    EXPECT_EQ(TypeOf(*c.attributes), typeid(CCharaAttributeList));
    EXPECT_EQ(TypeOf(*c.attributes->next), typeid(CAttributeRefList));
    EXPECT_EQ(c.items->reserved.AsFloat(), 25.0f);
    EXPECT_EQ(c.skills->learnLevel.value, 5);
    EXPECT_EQ(c.magic->learnLevel.value, 7);
    EXPECT_EQ(c.looks->graphicSet.value, 1);
    EXPECT_EQ(c.looks->classes->ref.value, 2);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);

    // The clone does not keep the id of a named record, so 3 is put back before the bytes are
    // compared. Every other difference would be a field or list that Clone missed.
    std::unique_ptr<CCharaData> copy(static_cast<CCharaData*>(c.Clone()));
    copy->id = 3;
    EXPECT_EQ(SaveChain(copy.get()), bytes);
}

TEST_F(CharaMapTest, HeightComesFromTheFirstFrameOfSlotZero) {
    std::unique_ptr<CCharaData> chara(CharaRecord());
    // Set 0 starts with the frame of seed 5, so its height is 5 + 1 = 6, and set 1 starts with
    // seed 11, giving 12. The frame in slot 2 has height 10 and must not be picked. Indexes before
    // the first set or past the last one give 0.
    EXPECT_EQ(chara->GetHeight(0), 6);
    EXPECT_EQ(chara->GetHeight(1), 12);
    EXPECT_EQ(chara->GetHeight(2), 0);
    EXPECT_EQ(chara->GetHeight(-1), 0);
    CCharaData none;
    for (int set : {0, 1, 5}) EXPECT_EQ(none.GetHeight(set), 0);

    // Counts larger than the chains are kept; what is missing is absent. The fields behind
    // the sets are those of a default definition (its stored form after its set count).
    const Bytes plain = SaveChain(std::make_unique<CCharaData>().get());
    // An empty text still takes five bytes, its length word and the closing NUL, so the part to
    // skip is 17 bytes. The default record holds no sets, which is why the fields behind the sets
    // begin right there.
    const size_t headerAndCount = 4 + 4 + 5 + 4;  // presence, id, empty name, set count
    ByteBuilder b;
    // Both the set count and the frame count of slot 0 claim 0xFFFFFFFF, yet one set with one
    // frame is stored, each with presence 0. The load must therefore follow the presence words and
    // treat the counts as plain values.
    b.Named(0, 1, "").U32(0xFFFFFFFF).U32(0).U32(0xFFFFFFFF);
    PutFrame(b, 0, 3);
    for (int s = 1; s < 7; ++s) b.U32(0);
    b.Raw(Bytes(plain.begin() + headerAndCount, plain.end()));
    const Bytes bytes = b.Bytes();
    auto loaded = LoadChain<CCharaData>(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    EXPECT_EQ(loaded.record->graphicSetCount, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.record->graphicSets->frameCount[0], 0xFFFFFFFFu);
    EXPECT_EQ(loaded.record->GetHeight(0), 4);
    EXPECT_EQ(loaded.record->GetHeight(1), 0);
    // This index is below the claimed set count but far beyond the single set in the chain, so the
    // search has to end where the chain ends.
    EXPECT_EQ(loaded.record->GetHeight(0x7FFFFFFF), 0);
}

TEST_F(CharaMapTest, DefaultGrowthGivesLifeFiftyToFiveHundred) {
    CCharaData chara;
    // The curves are evaluated against the definition's own highest level, so a change to that
    // default can alter the expected values at level 100 too.
    const int levels = chara.highestLevel.value;
    EXPECT_DOUBLE_EQ(chara.growth[CCharaData::kLife].ValueAt(1, levels), 50.0);
    EXPECT_DOUBLE_EQ(chara.growth[CCharaData::kLife].ValueAt(100, levels), 500.0);
    EXPECT_DOUBLE_EQ(chara.growth[CCharaData::kActionGauge].ValueAt(100, levels), 15.0);
    EXPECT_EQ(chara.itemCapacity.value, 10);
    EXPECT_EQ(chara.dashSpeed.value, 200);
    EXPECT_EQ(chara.particleColor, 0x00FF0000u);
    EXPECT_EQ(Text(chara.attackSound), ".wav");
}

TEST_F(CharaMapTest, LookChoiceTakesTheFirstLookWhoseResolvedClassesAreAllWorn) {
    // Two classes with ids 1 and 2 are put into the shared scenario data. Ids 98 and 99, used by
    // the looks below, are left out on purpose so that they cannot be resolved.
    auto* classes = new CItemClassData("a");
    classes->id = 1;
    classes->next = new CItemClassData("b");
    static_cast<CItemClassData*>(classes->next)->id = 2;
    g_scenarioData->itemClassList = classes;

    // Makes a look for one graphic set with a class node per id, in the order given. An empty id
    // list gives a look without classes.
    auto look = [](int32_t set, std::vector<int32_t> ids) {
        auto* entry = new CItemClassEntry;
        entry->graphicSet.value = set;
        // Points at the place where the next node has to be hung: first the head of the class
        // list, then the link of the node added last. That keeps the order of the ids without a
        // special case for the first one.
        CItemClassList** link = &entry->classes;
        for (int32_t id : ids) {
            *link = new CItemClassList;
            (*link)->ref.value = id;
            link = reinterpret_cast<CItemClassList**>(&(*link)->next);
        }
        return entry;
    };
    CCharaData chara;
    chara.looks = look(5, {});          // empty: never matches
    chara.looks->next = look(6, {99});  // all unresolved: never matches
    chara.looks->next->next = look(2, {1, 2});
    chara.looks->next->next->next = look(3, {1, 98});  // the unresolved class asks for nothing
    chara.looks->next->next->next->next = look(4, {1});
    // Turns the stored class ids into record pointers. It must run after itemClassList is filled
    // and after the looks are linked, because a class that stays unresolved takes no part in the
    // match.
    CCharaData::Resolve(&chara);

    struct Row {
        std::set<int32_t> worn;
        int32_t set;
    };
    // With class 1 worn, sets 5 and 6 never match, set 2 still lacks class 2, and set 3 matches
    // since 98 is ignored; it comes before set 4, so 3 is chosen. With both worn, set 2 comes
    // first. Nothing worn, or class 2 alone, matches no look and gives 0.
    for (const Row& row : {Row{{}, 0}, Row{{1}, 3}, Row{{2}, 0}, Row{{1, 2}, 2}}) {
        // The choice asks this callback about class records, not ids, so it needs a record that
        // was resolved.
        const int32_t chosen = chara.ChooseGraphicSet(
            [&](const CItemClassData* c) { return row.worn.count(c->id) != 0; });
        EXPECT_EQ(chosen, row.set) << row.worn.size();
    }
}

// ---- Map kinds ----------------------------------------------------------------------------

// A sheet whose 40-wide columns each carry their own colour (column i: i + 1), over 100 rows.
void FillColumnSheet(CBitmap& sheet, int columns) {
    // ASSERT_TRUE can be used only in a function returning void, so this helper reports failure
    // through the test framework and returns nothing.
    ASSERT_TRUE(sheet.Create(40 * columns, 100));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 40 * columns; ++x) sheet.pixels[y * sheet.width + x] = x / 40 + 1;
}

// No bounds check: the caller has to keep x and y inside the bitmap, since a too large x would
// read from the next row.
uint32_t PixelAt(const CBitmap& b, int x, int y) {
    return b.pixels[y * b.width + x];
}

Bytes DirectionalSurfaceBytes() {
    ByteBuilder b;
    // Lowest height 2, highest height 4 and a height count of 3, followed by the table size. With
    // four directions that makes 3 x 4 = 12 entries.
    b.Named(0, 2, "water").I32(2).I32(4).I32(3).U32(12);
    // Entry i points at sheet column i, so the colour that FillColumnSheet puts there, i + 1,
    // tells which entry was drawn.
    for (int i = 0; i < 12; ++i) b.I32(40 * i).I32(0);
    // The directional flag is a single byte, so the words for period, next kind and walkable that
    // follow are not aligned to four bytes.
    b.U8(1).I32(15).I32(3).I32(0);
    return b.Bytes();
}

TEST_F(CharaMapTest, DirectionalSurfaceStoresTwelvePairsAndDrawsEntrySeven) {
    const Bytes bytes = DirectionalSurfaceBytes();
    auto loaded = LoadChain<CSurfaceData>(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    const CSurfaceData& s = *loaded.record;
    EXPECT_EQ(s.frames.Size(), 12u);
    EXPECT_EQ(s.frames.x[11], 440);
    EXPECT_EQ(s.directional, 1);
    EXPECT_EQ(s.period.value, 15);
    EXPECT_EQ(s.nextKind.value, 3);
    EXPECT_EQ(s.walkable.value, 0);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);

    FillColumnSheet(g_surfaceSheet, 12);
    CBitmap dest(40, 100);
    // Heights 0 and 1 lie below the kind's range and 5 and 6 above it, so both edges are crossed
    // and nothing may be drawn there.
    for (int height = 0; height <= 6; ++height) {
        // Refilled on each pass, or the picture of the previous height would still be there. The
        // fill colour is none of the column colours 1 to 12.
        std::fill(dest.pixels, dest.pixels + 40 * 100, 0xABCDEFu);
        s.Draw(dest, 0, 0, height, 2, 0, 0);
        const bool drawn = height >= 2 && height <= 4;
        // The entry is height count x direction + (height - lowest height). For height 3 and
        // direction 2 that is 3 x 2 + 1 = 7, and column 7 has colour 8.
        EXPECT_EQ(PixelAt(dest, 0, 0), drawn ? uint32_t(3 * 2 + height - 2 + 1) : 0xABCDEFu)
            << height;
        if (drawn) {
            // Height 3 gives 51 rows, so row 50 is the last one drawn and row 51 keeps the fill
            // colour.
            const int h = 10 * height + 21;
            EXPECT_EQ(PixelAt(dest, 39, h - 1), PixelAt(dest, 0, 0));
            EXPECT_EQ(PixelAt(dest, 0, h), 0xABCDEFu);  // the picture is 10 h + 21 high
        }
    }
    // Direction 2 at the lowest height + 1: entry 7.
    s.Draw(dest, 0, 0, 3, 2, 0, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), 8u);
    g_surfaceSheet.Free();
}

TEST_F(CharaMapTest, DrawingOutsideTheTableDrawsNothing) {
    FillColumnSheet(g_surfaceSheet, 2);
    CSurfaceData s;
    s.lowestHeight = 0;
    s.highestHeight = 10;
    s.heightCount = 0x7FFFFFFF;  // damaged: the index must not wrap into the table
    s.directional = 1;
    s.frames.x = {0, 40};
    s.frames.y = {0, 0};
    CBitmap dest(40, 200);
    std::fill(dest.pixels, dest.pixels + 40 * 200, 0u);
    // The entry is height count x direction + height. Computed in 32 bits, direction 2 would give
    // 2 x 0x7FFFFFFF + 1, which wraps to -1, so the product needs a wider type or a check before
    // it is used as an index.
    for (int direction : {1, 2, 3, 4, -1, 0x7FFFFFFF}) s.Draw(dest, 0, 0, 1, direction, 0, 0);
    s.Draw(dest, 0, 0, 5, 0, 0, 0);  // entry 5 of a 2-entry table
    EXPECT_EQ(PixelAt(dest, 0, 0), 0u);
    // Entry 1 does exist, and colour 2 arrives. This shows that the sheet and the kind were
    // usable, so the untouched pixel before it came from the range checks.
    s.Draw(dest, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), 2u);

    CSurfaceData empty;  // a new kind: heights 0, no table
    EXPECT_EQ(empty.lowestHeight, 0);
    EXPECT_EQ(empty.heightCount, 0);
    EXPECT_EQ(empty.directional, 0);
    // The draw just before left its picture behind, so the bitmap is cleared before the empty kind
    // is tried.
    std::fill(dest.pixels, dest.pixels + 40 * 200, 0u);
    empty.Draw(dest, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), 0u);
    g_surfaceSheet.Free();
}

TEST_F(CharaMapTest, LargeObjectIsDrawnLeftAndUp) {
    // A table with a single entry at sheet position (40, 0), then the flag byte 0 for a kind that
    // does not depend on direction. The last three words are next kind 5, cut-away kind 6 and
    // standable 1.
    const Bytes bytes = ByteBuilder()
                            .Named(0, 4, "tree")
                            .I32(1)
                            .I32(1)
                            .U32(1)
                            .I32(40)
                            .I32(0)
                            .U8(0)
                            .I32(0)
                            .I32(5)
                            .I32(6)
                            .I32(1)
                            .Bytes();
    auto loaded = LoadChain<CObjectData>(bytes);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.consumed, bytes.size());
    const CObjectData& o = *loaded.record;
    EXPECT_EQ(o.nextKind.value, 5);
    EXPECT_EQ(o.cutAwayKind.value, 6);
    EXPECT_TRUE(o.IsWall());
    EXPECT_EQ(o.standable.value, 1);
    EXPECT_EQ(SaveChain(loaded.record.get()), bytes);

    FillColumnSheet(g_objectSheet, 4);
    CBitmap dest(200, 200);
    std::fill(dest.pixels, dest.pixels + 200 * 200, 0u);
    o.Draw(dest, 50, 60, 3, 0, 0);  // not directional: entry 0 whatever the direction
    // Asked for at (50, 60), the picture starts at (30, 50), which is 20 to the left and 10 up.
    // The two checks after this one look just outside that corner.
    EXPECT_EQ(PixelAt(dest, 30, 50), 2u);
    EXPECT_EQ(PixelAt(dest, 29, 50), 0u);
    EXPECT_EQ(PixelAt(dest, 30, 49), 0u);
    // The picture covers x 30 to 109, which is sheet x 40 to 119. Its right half comes from column
    // 2 and so has colour 3.
    EXPECT_EQ(PixelAt(dest, 109, 50 + 50), 3u);  // 80 wide (into the next column), 51 high
    EXPECT_EQ(PixelAt(dest, 110, 50), 0u);
    EXPECT_EQ(PixelAt(dest, 30, 50 + 51), 0u);
    g_objectSheet.Free();
}

TEST_F(CharaMapTest, FrameTablesAreBoundedByTheBytesLeft) {
    // At eight bytes an entry, 0x20000000 entries make 2^32 bytes, which is 0 in 32 bits, so the
    // count must be checked without that product wrapping. Three entries take 24 of the 25 bytes
    // left; the last byte serves as the flag, and the load then fails on the missing words.
    for (uint32_t n : {0x20000000u, 0xFFFFFFFFu, 3u}) {
        SCOPED_TRACE(n);
        ByteBuilder b;
        b.Named(0, 1, "").I32(0).I32(0).U32(n).I32(1).I32(2);  // one pair only
        b.U8(0).I32(0).I32(0).I32(0).I32(0);
        EXPECT_FALSE(LoadChain<CObjectData>(b.Bytes()).ok);
    }
    ByteBuilder none;
    none.Named(0, 1, "").I32(0).I32(0).U32(0).U8(1).I32(0).I32(0).I32(0).I32(0);
    auto loaded = LoadChain<CObjectData>(none.Bytes());
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.record->frames.Empty());
    // The entries held are saved, even where they disagree with the directional flag.
    EXPECT_EQ(SaveChain(loaded.record.get()), none.Bytes());
}

// The stamp that a mode and blend value stand for, called directly (null: nothing drawn).
using Stamp = bool (CBitmap::*)(CBitmap&, int, int, int, int, int, int) const;

TEST_F(CharaMapTest, ModeAndBlendChooseTheStamps) {
    struct Row {
        int mode;
        int blend;
        Stamp stamp;
    };
    // In mode 0 the blend value picks the stamp: 1 is dark, 2 and 3 are light, and adding 16 gives
    // the half version, as 18 = 16 + 2 does. Blends 4 and 32 draw nothing. Modes 1 to 3 choose a
    // colour stamp, even with blend 7 in mode 1, and 0x13 acts like mode 3.
    const Row rows[] = {
        {0, 0, &CBitmap::PlainStamp},
        {0, 1, &CBitmap::DarkStamp},
        {0, 2, &CBitmap::LightStamp},
        {0, 3, &CBitmap::LightStamp},
        {0, 16, &CBitmap::HalfStamp},
        {0, 17, &CBitmap::DarkHalfStamp},
        {0, 18, &CBitmap::LightHalfStamp},
        {0, 19, &CBitmap::LightHalfStamp},
        {0, 4, nullptr},
        {0, 32, nullptr},
        {1, 7, &CBitmap::RedStamp},
        {2, 0, &CBitmap::BlueStamp},
        {3, 0, &CBitmap::GreenStamp},
        {0x13, 0, &CBitmap::GreenStamp},
        {4, 0, nullptr},
        {15, 0, nullptr},
    };
    CBitmap& sheet = g_surfaceSheet;
    ASSERT_TRUE(sheet.Create(40, 41));
    // The unsigned product wraps, which is well defined, and scatters the values over all three
    // colour bytes. A stamp that mixed up channels would not go unnoticed, as it could on a sheet
    // of one colour.
    for (int i = 0; i < 40 * 41; ++i) sheet.pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    // The key is a colour that occurs in the sheet, so the comparison covers at least one keyed
    // pixel too.
    sheet.colorKey = sheet.pixels[5];
    CSurfaceData s;
    s.frames.x = {0};
    s.frames.y = {0};
    s.lowestHeight = s.highestHeight = 2;  // a picture of 10 x 2 + 21 = 41 rows
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + "/" + std::to_string(row.blend));
        CBitmap viaKind(60, 60), direct(60, 60);
        // Both bitmaps start with the same varied background, because the dark, light and half
        // stamps may depend on what lies under the picture.
        for (int i = 0; i < 60 * 60; ++i)
            viaKind.pixels[i] = direct.pixels[i] = i * 977u & 0xFFFFFF;
        s.Draw(viaKind, 7, 9, 2, 0, row.mode, row.blend);
        // With a null stamp this bitmap stays as it was, so the comparison below then demands that
        // Draw changed nothing either.
        if (row.stamp) (sheet.*row.stamp)(direct, 7, 9, 0, 0, 40, 41);
        EXPECT_EQ(0, std::memcmp(viaKind.pixels, direct.pixels, 60 * 60 * 4));
    }
    // The sheet is a global shared with the other tests, so it is emptied again before this one
    // ends.
    sheet.Free();
}

}  // namespace
}  // namespace kestu::test
