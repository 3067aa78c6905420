// Inventories and item boxes: the weight rule and its limits, taking, the name order, money,
// the load line, the stored forms byte for byte and what loading makes of damaged ones.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "tests/scenario/ByteBuilder.h"
#include "tests/world/ItemFixture.h"
#include "world/model/GameState.h"
#include "world/window/MessageWindow.h"
#include "world/window/TextLine.h"

namespace worldtest {
namespace {

using kestu::test::ByteBuilder;

using InventoryTest = ItemTest;

// Each row: a container of `capacity` that already holds `held` pieces of weight 1, then one
// AddItem of `count` pieces of an item of `weight`.
struct AddCase {
    // Passed to SCOPED_TRACE, so a failed expectation names its row.
    const char* what;
    int32_t capacity;
    // Equals the starting load, because the filler pieces weigh 1 each; with 0 the box starts
    // empty.
    int32_t held;
    int32_t weight;
    int32_t count;
    // What AddItem returns: 0 when the pieces went in, 1 when the call was refused.
    int32_t result;
    int32_t load;   // afterwards
    int32_t added;  // pieces of the new item afterwards
};

// An add is all or nothing. The weight of the whole request plus the current load must not exceed
// the capacity: 3 x 10 = 30 is over 25, so no piece goes in, while 2 x 10 = 20 fits. Weightless
// pieces therefore still fit when load equals capacity. A count below 1 is refused. Negative
// weights lower the load: 10 + 3 x -5 = -5.
TEST_F(InventoryTest, AddItemTakesWhatFitsAndRefusesTheRestUnchanged) {
    const AddCase cases[] = {
        {"weight 0 into a full container", 10, 10, 0, 5, 0, 10, 5},
        {"3 x 10 into 25 of room", 25, 0, 10, 3, 1, 0, 0},
        {"2 x 10 into 25 of room", 25, 0, 10, 2, 0, 20, 2},
        {"weight 0 beyond the capacity", 5, 5, 0, 1, 0, 5, 1},
        {"count 0", 100, 0, 1, 0, 1, 0, 0},
        {"count -1", 100, 0, 1, -1, 1, 0, 0},
        {"INT_MAX weightless pieces", 100, 0, 0, INT_MAX, 0, 0, INT_MAX},
        {"weight INT_MAX, one", INT_MAX, 0, INT_MAX, 1, 0, INT_MAX, 1},
        // 32-bit products would wrap to -2 and to INT_MIN and pass the room test.
        {"weight INT_MAX, two", INT_MAX, 0, INT_MAX, 2, 1, 0, 0},
        {"2^30 pieces of weight 2", 100, 0, 2, 1 << 30, 1, 0, 0},
        {"weight -5, three", 10, 10, -5, 3, 0, -5, 3},
        {"weight -5, INT_MAX: the load saturates", 10, 0, -5, INT_MAX, 0, INT_MIN, INT_MAX},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh box for each row, so neither load nor stacks carry over from the row before.
        CItemContainer box("box", c.capacity, false);
        CItemData* filler = Plain("filler", 1);
        CItemData* item = Plain("item", c.weight);
        // AddItem refuses a count of 0 with 1, so calling it for rows that hold nothing would fail
        // the assertion.
        if (c.held > 0) {
            ASSERT_EQ(box.AddItem(filler, c.held), 0);
        }
        EXPECT_EQ(box.AddItem(item, c.count), c.result);
        EXPECT_EQ(box.load, c.load);
        EXPECT_EQ(box.CountItem(item), c.added);
        // The pieces already held stay as they were, whether the add was accepted or refused.
        EXPECT_EQ(box.CountItem(filler), c.held);
    }
}

// Capacity 0 and weight 0 take the weight rule out of play, so only the limit on the piece count
// can refuse. From INT_MAX - 1, adding 2 is refused outright instead of being cut to 1, and adding
// 1 then lands exactly on INT_MAX.
TEST_F(InventoryTest, AStackNeverPassesTheIntRange) {
    CItemContainer box("box", 0, false);
    CItemData* feather = Plain("feather", 0);
    ASSERT_EQ(box.AddItem(feather, INT_MAX - 1), 0);
    EXPECT_EQ(box.AddItem(feather, 2), 1);
    EXPECT_EQ(box.AddItem(feather, 1), 0);
    EXPECT_EQ(box.CountItem(feather), INT_MAX);
    EXPECT_EQ(box.AddItem(feather, 1), 1);  // one more onto INT32_MAX
    EXPECT_EQ(box.CountItem(feather), INT_MAX);
    // Repeated adds of one item grow its single stack; they do not start a second one.
    EXPECT_EQ(Stacks(box).size(), 1u);
}

// Three stones of weight 5 give load 15. Once the capacity is 10 the box is over it, so even an
// added weight of 0 leaves 15 > 10 and is refused.
TEST_F(InventoryTest, ALoweredCapacityAcceptsNothingButKeepsWhatItHolds) {
    CItemContainer box("box", 20, false);
    CItemData* stone = Plain("stone", 5);
    CItemData* feather = Plain("feather", 0);
    ASSERT_EQ(box.AddItem(stone, 3), 0);
    // Writing the field evicts nothing: load and stacks keep their values, and the new limit only
    // matters at the next AddItem.
    box.capacity = 10;  // equipment came off
    EXPECT_EQ(box.AddItem(feather, 1), 1);
    EXPECT_EQ(box.AddItem(stone, 1), 1);
    EXPECT_EQ(Stacks(box), (std::vector<std::string>{"stone x3"}));
    EXPECT_EQ(box.load, 15);
    // Taking still works while the box is overloaded and is the way back under the limit: 15 - 5 =
    // 10.
    EXPECT_EQ(box.TakeItem(stone, 1), 0);
    EXPECT_EQ(box.load, 10);
    EXPECT_EQ(box.AddItem(feather, 1), 0);  // at the capacity again: weightless fits
}

// The amount taken is the request raised to at least 1 and cut to what the stack holds. With 3
// stones of weight 4, a request of 2 leaves 1 piece and load 4, and a request of -5 takes one and
// leaves 2 pieces and load 8.
TEST_F(InventoryTest, TakeItemClampsToOneAndToTheStack) {
    struct Case {
        int32_t take;
        // Stays 0 even when fewer pieces were there than asked for, so the result does not tell
        // how many were taken.
        int32_t result;
        int32_t left;
        // The stones' share only; the one piece of the other item adds 1 in the check below.
        int32_t load;
    };
    const Case cases[] = {
        {5, 0, 0, 0},   // 5 of 3: the stack goes, the load falls by 3 x weight
        {3, 0, 0, 0},   //
        {2, 0, 1, 4},   //
        {0, 0, 2, 8},   // 0 and below take one piece
        {-5, 0, 2, 8},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.take);
        CItemContainer box("box", 100, false);
        CItemData* stone = Plain("stone", 4);
        // A second stack that must survive, which shows that emptying the stone stack unlinks that
        // node alone.
        CItemData* other = Plain("other", 1);
        ASSERT_EQ(box.AddItem(stone, 3), 0);
        ASSERT_EQ(box.AddItem(other, 1), 0);
        EXPECT_EQ(box.TakeItem(stone, c.take), c.result);
        EXPECT_EQ(box.CountItem(stone), c.left);
        EXPECT_EQ(box.load, c.load + 1);
        // A stack that reaches 0 pieces leaves the list; it is not kept as an empty entry.
        EXPECT_EQ(Stacks(box).size(), c.left > 0 ? 2u : 1u);
    }
    CItemContainer box("box", 100, false);
    // Result 1 means nothing was taken: the item has no stack here, and a null item gets the same
    // answer.
    EXPECT_EQ(box.TakeItem(Plain("never held"), 1), 1);
    EXPECT_EQ(box.TakeItem(nullptr, 1), 1);
}

// The byte 0x82 is 130 unsigned, above 'Z' at 90. Compared as signed char it would be -126 and
// come first, so the order would depend on the platform's char type.
TEST_F(InventoryTest, StacksStandInTheOrderOfTheirNamesAsUnsignedBytes) {
    CItemContainer box("box", 100, false);
    // "\x82\xa0" (a double-byte letter) sorts after "Z" as unsigned bytes; "A" before "AB".
    for (const char* name : {"B", "\x82\xa0", "AB", "Z", "A"})
        ASSERT_EQ(box.AddItem(Plain(name), 1), 0);
    EXPECT_EQ(Stacks(box),
              (std::vector<std::string>{"A x1", "AB x1", "B x1", "Z x1", "\x82\xa0 x1"}));
    // Whatever the order of arrival.
    CItemData* a = Plain("A");
    CItemData* b = Plain("B");
    // Run once inserting behind the existing stack and once in front of it, which also replaces
    // the list head.
    for (bool bFirst : {true, false}) {
        CItemContainer other("other", 100, false);
        ASSERT_EQ(other.AddItem(bFirst ? b : a, 1), 0);
        ASSERT_EQ(other.AddItem(bFirst ? a : b, 1), 0);
        EXPECT_EQ(Stacks(other), (std::vector<std::string>{"A x1", "B x1"}));
    }
}

// AddMoney takes a 64-bit amount and clamps the new total to the 32-bit range. INT_MAX + INT_MAX
// stays at INT_MAX, and the clamped value is a normal balance again: adding -1 gives INT_MAX - 1.
// Money is not bound by the capacity, which is 0 here.
TEST_F(InventoryTest, MoneySaturatesAtTheIntRange) {
    CItemContainer box("box", 0, true);
    box.AddMoney(INT_MAX);
    box.AddMoney(INT_MAX);
    EXPECT_EQ(box.money, INT_MAX);
    box.AddMoney(-1);
    EXPECT_EQ(box.money, INT_MAX - 1);
    box.AddMoney(INT64_MIN);
    EXPECT_EQ(box.money, INT_MIN);
    box.AddMoney(INT64_MAX);
    EXPECT_EQ(box.money, INT_MAX);
}

// The load lines as the trace shows them, and the gauge between them.
class LoadLineTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The sink captures this, so it must be removed before the fixture object goes away;
        // TearDown does that.
        SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        // The third argument, 20, is the width that the gauge is later expected to have.
        window_.Init(1, 1, 20, 6, 0);
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        InventoryTest::TearDown();
    }
    // The graph of the line that carries one.
    const CWindowGraph* Graph() const {
        // Follows Older() from window_.lines, so if several lines carry a graph the most recent
        // one is returned. Null means that no line has one, which is why callers assert before
        // reading it.
        for (const CTextLine* line = window_.lines; line != nullptr; line = line->Older())
            if (line->graph != nullptr) return line->graph;
        return nullptr;
    }

    CMessageWindow window_;
    // Trace lines in the order they arrived. The tests compare the whole vector, so an extra or
    // missing push fails them too.
    std::vector<std::string> trace_;
};

// While capacity equals baseCapacity the line is just name, load and capacity. An inventory, built
// with false as its last argument, takes its base from the capacity it is given, here 20.
TEST_F(LoadLineTest, AnInventoryAtItsBaseCapacityShowsTheShortForm) {
    CItemContainer bag("Hero", 20, false);
    ASSERT_EQ(bag.AddItem(Plain("stone", 7), 1), 0);
    bag.AddMoney(30);
    bag.DescribeLoad(&window_);
    // The trace spells a newline as backslash and n, hence the doubled backslash. The gauge itself
    // leaves no trace line, so it is checked through Graph() instead.
    EXPECT_EQ(trace_, (std::vector<std::string>{"push #FFFFFF \"Hero: 7/20\\n\"",
                                                "push #FFFFFF \"\\nMoney: 30G\""}));
    ASSERT_NE(Graph(), nullptr);
    EXPECT_EQ(Graph()->style, 4);
    EXPECT_EQ(Graph()->align, 0);
    EXPECT_EQ(Graph()->width, 20);  // as wide as the window
    // The gauge gets the raw load and capacity, 7 of 20, not a percentage or a cell count.
    EXPECT_EQ(Graph()->value, 7);
    EXPECT_EQ(Graph()->max, 20);
}

// When capacity differs from the base, the line adds the base and the signed difference: 23 over
// 20 gives (20+3). A box has base -1, so capacity 50 gives 50 - (-1) = 51. For INT_MAX the
// difference is 2147483648, one more than an int32_t can hold.
TEST_F(LoadLineTest, ABoxAndARaisedCapacityShowTheLongForm) {
    CItemContainer box("Chest", 50, true);  // base capacity -1
    box.DescribeLoad(&window_);
    CItemContainer bag("Hero", 20, false);
    bag.capacity = 23;
    bag.DescribeLoad(&window_);
    // The difference is taken in 64 bits.
    CItemContainer vast("Vast", INT_MAX, true);
    vast.DescribeLoad(&window_);
    EXPECT_EQ(trace_,
              (std::vector<std::string>{
                  "push #FFFFFF \"Chest: 0/50 (-1+51)\\n\"", "push #FFFFFF \"\\nMoney: 0G\"",
                  "push #FFFFFF \"Hero: 0/23 (20+3)\\n\"", "push #FFFFFF \"\\nMoney: 0G\"",
                  "push #FFFFFF \"Vast: 0/2147483647 (-1+2147483648)\\n\"",
                  "push #FFFFFF \"\\nMoney: 0G\""}));
}

// ---- Stored forms -----------------------------------------------------------------------------

TEST_F(InventoryTest, AContainerIsStoredFieldByFieldWithItsStacks) {
    CItemContainer bag("Hero", 20, false);
    CItemData* stone = Plain("stone", 2);
    CItemData* apple = Plain("apple", 1);
    ASSERT_EQ(bag.AddItem(stone, 3), 0);
    // Added after the stone but expected first in the bytes, since stacks are written in list
    // order, which is by name.
    ASSERT_EQ(bag.AddItem(apple, 4), 0);
    bag.AddMoney(77);
    bag.capacity = 25;
    bag.listCursor = 9;  // never stored
    // The order is name, box flag, money, load, capacity, base capacity, then the stack list. The
    // load is 3 x 2 + 4 x 1 = 10. A word of 1 opens a non-empty list, and each node starts with a
    // word saying whether another follows, 1 for the apples and 0 for the stones, then item id and
    // count.
    const std::vector<uint8_t> want = ByteBuilder()
                                          .Str("Hero")
                                          .U8(0)
                                          .I32(77)
                                          .I32(10)
                                          .I32(25)
                                          .I32(20)
                                          .U32(1)  // stacks follow
                                          .U32(1)
                                          .I32(apple->id)
                                          .I32(4)
                                          .U32(0)
                                          .I32(stone->id)
                                          .I32(3)
                                          .Bytes();
    EXPECT_EQ(Saved([&](CDataFile& f) { return bag.Save(f); }), want);

    // Starts with a different name, flag and capacity, so a field that Load failed to set would
    // show up.
    CItemContainer read("", 0, true);
    read.listCursor = 5;
    CDataFile in;
    in.OpenMemory(want);
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read.name, CString("Hero"));
    EXPECT_EQ(read.itemBox, 0);
    EXPECT_EQ(read.money, 77);
    EXPECT_EQ(read.load, 10);
    EXPECT_EQ(read.capacity, 25);
    EXPECT_EQ(read.baseCapacity, 20);
    // Load leaves the cursor alone: it is neither read from the file nor reset.
    EXPECT_EQ(read.listCursor, 5);
    EXPECT_EQ(Stacks(read), (std::vector<std::string>{"apple x4", "stone x3"}));
}

// Without stacks the list is a single 0 word with no nodes after it. The box flag is stored as 1
// and the base capacity as -1.
TEST_F(InventoryTest, AnEmptyContainerStoresAZeroListWordAndReadsBackEmpty) {
    CItemContainer box("Chest", 50, true);
    const std::vector<uint8_t> want =
        ByteBuilder().Str("Chest").U8(1).I32(0).I32(0).I32(50).I32(-1).U32(0).Bytes();
    EXPECT_EQ(Saved([&](CDataFile& f) { return box.Save(f); }), want);
    // The reader begins as a filled inventory, so the checks below also prove that Load replaces
    // old contents instead of adding to them.
    CItemContainer read("old", 9, false);
    ASSERT_EQ(read.AddItem(Plain("left over"), 1), 0);
    CDataFile in;
    in.OpenMemory(want);
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read.stacks, nullptr);  // what it held before is gone
    EXPECT_EQ(read.itemBox, 1);
    EXPECT_EQ(read.baseCapacity, -1);
}

// One stored container: three stacks, the middle one as given.
std::vector<uint8_t> ContainerWithMiddleStack(int32_t firstId, int32_t middleId,
                                              int32_t middleCount, int32_t lastId) {
    // The header is sound and the follow-on words are 1, 1, 0 for three nodes, so a bad middle id
    // or count leaves the structure readable. The outer stacks hold 2 and 3 pieces.
    return ByteBuilder()
        .Str("bag")
        .U8(0)
        .I32(5)
        .I32(40)  // a stored load the stacks do not weigh
        .I32(100)
        .I32(100)
        .U32(1)
        .U32(1)
        .I32(firstId)
        .I32(2)
        .U32(1)
        .I32(middleId)
        .I32(middleCount)
        .U32(0)
        .I32(lastId)
        .I32(3)
        .Bytes();
}

// A bad stack is skipped and the rest of the list is still read. The load is then worked out from
// the surviving stacks: with weight 1 each, 2 + 7 + 3 = 12 with the middle one and 2 + 3 = 5
// without it, never the stored 40.
TEST_F(InventoryTest, LoadingDropsStacksOfNoPiecesOrOfNoKnownItem) {
    CItemData* a = Plain("a");
    CItemData* b = Plain("b");
    CItemData* c = Plain("c");
    struct Case {
        const char* what;
        int32_t middleId;
        int32_t middleCount;
        std::vector<std::string> stacks;
        int32_t load;  // what the stacks kept weigh, whatever the file says
    };
    const Case cases[] = {
        {"a sound stack", b->id, 7, {"a x2", "b x7", "c x3"}, 12},
        {"count 0", b->id, 0, {"a x2", "c x3"}, 5},
        {"count -7", b->id, -7, {"a x2", "c x3"}, 5},
        {"an unknown item id", 99, 7, {"a x2", "c x3"}, 5},
        {"item id 0", 0, 7, {"a x2", "c x3"}, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CItemContainer read("", 0, true);
        CDataFile in;
        in.OpenMemory(ContainerWithMiddleStack(a->id, k.middleId, k.middleCount, c->id));
        // Dropping stacks does not count as a failure; Load still reports success.
        ASSERT_TRUE(read.Load(in));
        EXPECT_EQ(Stacks(read), k.stacks);
        EXPECT_EQ(read.load, k.load);
        // A dropped stack leaves nothing to take.
        EXPECT_EQ(read.TakeItem(b, 1), k.stacks.size() == 3 ? 0 : 1);
    }
    // Every stack dropped: an empty list.
    CItemContainer read("", 0, true);
    CDataFile in;
    // None of these three ids belongs to an item, so the list ends up null, just like that of a
    // container stored empty.
    in.OpenMemory(ContainerWithMiddleStack(99, 98, 1, 97));
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read.stacks, nullptr);
    EXPECT_EQ(read.load, 0);
}

// Only the middle stack has the extreme count; the outer two keep 2 and 3 pieces. INT_MAX x
// INT_MAX is close to 2^62, which fits in 64 bits but must be clamped for the 32-bit load. The
// weightless row gives 0, so the stored 40 is not used there either.
TEST_F(InventoryTest, ALoadReadFromStacksAtTheIntLimitsSaturates) {
    struct Case {
        const char* what;
        int32_t weight, count;
        int32_t load;
    };
    const Case cases[] = {
        {"three stacks far past the largest int", INT_MAX, INT_MAX, INT_MAX},
        {"three stacks far below the lowest", INT_MIN, INT_MAX, INT_MIN},
        {"weightless", 0, INT_MAX, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CItemData* a = Plain("a", k.weight);
        CItemData* b = Plain("b", k.weight);
        CItemData* c = Plain("c", k.weight);
        std::vector<uint8_t> bytes = ContainerWithMiddleStack(a->id, b->id, k.count, c->id);
        CItemContainer read("", 0, true);
        CDataFile in;
        in.OpenMemory(bytes);
        // The capacity in these bytes is 100, yet Load succeeds with a far larger load: the room
        // test belongs to AddItem, not to loading.
        ASSERT_TRUE(read.Load(in));
        EXPECT_EQ(read.load, k.load);
    }
}

TEST_F(InventoryTest, AContainerCutAtAnyByteFailsWithoutLeaking) {
    CItemData* a = Plain("a");
    CItemData* c = Plain("c");
    // The middle stack is one that Load would drop, so the cuts also fall inside and right after a
    // node that is being skipped.
    const std::vector<uint8_t> whole = ContainerWithMiddleStack(a->id, 99, -7, c->id);
    // Stops one byte short of the full length, because the complete bytes load successfully. Cut 0
    // is an empty input, which must fail as well.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        CItemContainer read("", 0, true);
        CDataFile in;
        in.OpenMemory(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        EXPECT_FALSE(read.Load(in));
    }
    // A list word without nodes.
    const std::vector<uint8_t> flagOnly =
        ByteBuilder().Str("bag").U8(0).I32(0).I32(0).I32(1).I32(1).U32(1).Bytes();
    // The header is complete here and the list word promises a node, but the data ends. Load must
    // fail and leave no half-built list behind.
    CItemContainer read("", 0, true);
    CDataFile in;
    in.OpenMemory(flagOnly);
    EXPECT_FALSE(read.Load(in));
    EXPECT_EQ(read.stacks, nullptr);
}

// ---- Item boxes -------------------------------------------------------------------------------

TEST_F(InventoryTest, BoxesAreMadeOnceUnderTheirIdFromOneUp) {
    // Ids start at 1, so zero and negative ids are refused and no box is made.
    EXPECT_FALSE(InitItemBox(0, "zero", 10));
    EXPECT_FALSE(InitItemBox(-3, "negative", 10));
    EXPECT_TRUE(InitItemBox(5, "five", 10));
    // Made after box 5 on purpose: the key walk below expects ascending order, not order of
    // creation.
    EXPECT_TRUE(InitItemBox(2, "two", 30));
    EXPECT_FALSE(InitItemBox(5, "again", 99));  // the first stays
    EXPECT_TRUE(InitItemBox(INT_MAX, "last", 1));
    ASSERT_NE(FindItemBox(5), nullptr);
    // The refused second call for id 5 changed neither the name nor the capacity of the existing
    // box.
    EXPECT_EQ(FindItemBox(5)->name, CString("five"));
    EXPECT_EQ(FindItemBox(5)->capacity, 10);
    EXPECT_EQ(FindItemBox(5)->baseCapacity, -1);
    EXPECT_EQ(FindItemBox(5)->itemBox, 1);
    EXPECT_EQ(FindItemBox(2)->capacity, 30);
    // Looking up an id that was never made gives null and creates nothing.
    EXPECT_EQ(FindItemBox(3), nullptr);
    std::vector<int32_t> keys;
    for (CItemBoxList* n = g_itemBoxes; n != nullptr; n = n->Next()) keys.push_back(n->key);
    EXPECT_EQ(keys, (std::vector<int32_t>{2, 5, INT_MAX}));
    // The game's reset takes them all.
    ClearGameState();
    EXPECT_EQ(g_itemBoxes, nullptr);
    EXPECT_EQ(FindItemBox(2), nullptr);
}

// The section uses the same scheme as a stack list: a head word, then per box a follow-on word,
// the key and the container's own stored form. With no boxes it is one 0 word.
TEST_F(InventoryTest, TheBoxSectionIsTheHeadWordThenKeyedNodes) {
    EXPECT_EQ(Saved([](CDataFile& f) { return SaveItemBoxes(f); }), ByteBuilder().U32(0).Bytes());
    CItemData* stone = Plain("stone", 2);
    ASSERT_TRUE(InitItemBox(3, "three", 10));
    ASSERT_TRUE(InitItemBox(7, "seven", 20));
    ASSERT_EQ(FindItemBox(7)->AddItem(stone, 2), 0);
    FindItemBox(3)->AddMoney(12);
    // Box 3 has follow-on word 1 and an empty stack list. Box 7 is the last, with 0, and holds two
    // stones of weight 2, hence load 4.
    const std::vector<uint8_t> want = ByteBuilder()
                                          .U32(1)
                                          .U32(1)
                                          .I32(3)
                                          .Str("three")
                                          .U8(1)
                                          .I32(12)
                                          .I32(0)
                                          .I32(10)
                                          .I32(-1)
                                          .U32(0)
                                          .U32(0)
                                          .I32(7)
                                          .Str("seven")
                                          .U8(1)
                                          .I32(0)
                                          .I32(4)
                                          .I32(20)
                                          .I32(-1)
                                          .U32(1)
                                          .U32(0)
                                          .I32(stone->id)
                                          .I32(2)
                                          .Bytes();
    EXPECT_EQ(Saved([](CDataFile& f) { return SaveItemBoxes(f); }), want);

    ClearItemBoxes();
    // Its id is absent from the saved bytes, so its disappearance shows that loading replaces the
    // registry instead of merging into it.
    ASSERT_TRUE(InitItemBox(1, "replaced by the load", 1));
    CDataFile in;
    in.OpenMemory(want);
    ASSERT_TRUE(LoadItemBoxes(in));
    EXPECT_EQ(FindItemBox(1), nullptr);
    ASSERT_NE(FindItemBox(3), nullptr);
    EXPECT_EQ(FindItemBox(3)->money, 12);
    ASSERT_NE(FindItemBox(7), nullptr);
    // Stacks are stored by item id, so the stone must still be registered when the section is
    // loaded.
    EXPECT_EQ(Stacks(*FindItemBox(7)), (std::vector<std::string>{"stone x2"}));
    // Saving what was loaded gives the same bytes again, so the round trip loses nothing the
    // format holds.
    EXPECT_EQ(Saved([](CDataFile& f) { return SaveItemBoxes(f); }), want);

    // An empty section empties the registry.
    in.OpenMemory(ByteBuilder().U32(0).Bytes());
    ASSERT_TRUE(LoadItemBoxes(in));
    EXPECT_EQ(g_itemBoxes, nullptr);
}

// Loading the section is all or nothing: on failure the boxes that existed before must remain and
// none from the file may appear.
TEST_F(InventoryTest, ADamagedBoxSectionChangesNothing) {
    CItemData* stone = Plain("stone", 2);
    ASSERT_TRUE(InitItemBox(3, "three", 10));
    ASSERT_TRUE(InitItemBox(7, "seven", 20));
    ASSERT_EQ(FindItemBox(7)->AddItem(stone, 2), 0);
    const std::vector<uint8_t> whole = Saved([](CDataFile& f) { return SaveItemBoxes(f); });
    ClearItemBoxes();
    ASSERT_TRUE(InitItemBox(1, "kept", 1));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        CDataFile in;
        in.OpenMemory(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        EXPECT_FALSE(LoadItemBoxes(in));
        ASSERT_NE(FindItemBox(1), nullptr);
        // Some cuts fall after box 3 is complete but inside box 7. Even then box 3 must not show
        // up, so boxes cannot be registered one by one as they are read.
        EXPECT_EQ(FindItemBox(3), nullptr);
    }
    // A head word without nodes.
    CDataFile in;
    // The head word announces a box and the data ends there, which counts as damage, unlike a head
    // word of 0.
    in.OpenMemory(ByteBuilder().U32(1).Bytes());
    EXPECT_FALSE(LoadItemBoxes(in));
    EXPECT_NE(FindItemBox(1), nullptr);
}

}  // namespace
}  // namespace worldtest
