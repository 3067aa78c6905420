// The use log: records of item and magic uses, taken once each, oldest first.
#include <gtest/gtest.h>

#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "world/model/Chara.h"
#include "world/model/UseLog.h"

namespace {

// The tests fill the global list g_useRecords through the add functions, then check what the take,
// remove and clear functions leave in it. TakeItem and TakeMagic store the returned head back,
// read the user and delete the record, so a taken record belongs to whoever took it. Records point
// at the fixture's own characters, so TearDown empties the list before those are destroyed.
class UseLog : public testing::Test {
protected:
    void SetUp() override {
        potion_.id = ether_.id = 5;  // equal ids of the two kinds
        herb_.id = 6;
    }
    void TearDown() override { ClearUseRecords(); }

    // Takes the oldest record of the item: its user, or null when there is none.
    const CChara* TakeItem(const CItemData* item) {
        CUseRecord* record = nullptr;
        // Taking the first record changes the head, so the result must be stored back; record
        // stays null when nothing matches.
        g_useRecords = TakeItemUseRecord(g_useRecords, item, &record);
        const CChara* user = record != nullptr ? record->user : nullptr;
        if (record != nullptr) {
            // A taken record must come out unlinked, not still leading into the remaining list.
            EXPECT_EQ(record->next, nullptr);
        }
        delete record;
        return user;
    }
    const CChara* TakeMagic(const CMagicData* magic) {
        CUseRecord* record = nullptr;
        g_useRecords = TakeMagicUseRecord(g_useRecords, magic, &record);
        const CChara* user = record != nullptr ? record->user : nullptr;
        delete record;
        return user;
    }

    CChara alice_;
    CChara bob_;
    CChara carol_;
    CItemData potion_{"potion"};
    CItemData herb_{"herb"};
    CMagicData ether_{"ether"};
};

TEST_F(UseLog, UsesOfOneItemAreReportedInOrderThenNone) {
    AddItemUseRecord(&alice_, &potion_);
    AddItemUseRecord(&bob_, &herb_);
    AddItemUseRecord(&carol_, &potion_);
    EXPECT_EQ(TakeItem(&potion_), &alice_);
    EXPECT_EQ(TakeItem(&potion_), &carol_);
    EXPECT_EQ(TakeItem(&potion_), nullptr);
    EXPECT_EQ(TakeItem(&herb_), &bob_);
    EXPECT_EQ(g_useRecords, nullptr);
}

TEST_F(UseLog, ItemAndMagicRecordsNeverMatchAcrossKinds) {
    AddItemUseRecord(&alice_, &potion_);
    AddMagicUseRecord(&bob_, &ether_);
    // The head is alice's item record; potion and ether share id 5, so a match by id alone would
    // fail here.
    EXPECT_FALSE(g_useRecords->IsMagic(&ether_));
    EXPECT_FALSE(g_useRecords->next != nullptr &&
                 static_cast<CUseRecord*>(g_useRecords->next)->IsItem(&potion_));
    EXPECT_EQ(TakeMagic(&ether_), &bob_);  // the older item record of id 5 is passed over
    EXPECT_EQ(TakeMagic(&ether_), nullptr);
    EXPECT_EQ(TakeItem(&potion_), &alice_);
    AddMagicUseRecord(&carol_, &ether_);
    // Only carol's magic record remains, again with id 5: the item take must return null and leave
    // it listed.
    EXPECT_EQ(TakeItem(&potion_), nullptr);
    EXPECT_NE(g_useRecords, nullptr);
}

TEST_F(UseLog, ClearingAndRemovingAUser) {
    AddItemUseRecord(&alice_, &potion_);
    AddMagicUseRecord(&alice_, &ether_);
    AddItemUseRecord(&bob_, &potion_);
    AddItemUseRecord(&alice_, &herb_);
    // Alice's records stand first, second and last around bob's, so removal is tried at the head,
    // twice in a row and at the tail: 4 - 3 = 1.
    RemoveUseRecords(&alice_);
    EXPECT_EQ(CRecord::Count(g_useRecords), 1);
    EXPECT_EQ(TakeItem(&potion_), &bob_);
    RemoveUseRecords(&bob_);  // nothing of bob's left: nothing changes
    AddItemUseRecord(&bob_, &potion_);
    ClearUseRecords();
    EXPECT_EQ(g_useRecords, nullptr);
    EXPECT_EQ(TakeItem(&potion_), nullptr);
}

TEST_F(UseLog, AClonedRecordIsAnEmptyRecordOfTheSameKind) {
    AddItemUseRecord(&alice_, &potion_);
    AddMagicUseRecord(&alice_, &ether_);
    CRecord* item = g_useRecords->Clone();
    CRecord* magic = g_useRecords->next->Clone();
    EXPECT_NE(dynamic_cast<CItemUseRecord*>(item), nullptr);
    EXPECT_EQ(static_cast<CItemUseRecord*>(item)->item, nullptr);
    EXPECT_NE(dynamic_cast<CMagicUseRecord*>(magic), nullptr);
    EXPECT_EQ(static_cast<CUseRecord*>(magic)->user, nullptr);
    // The clones are the test's to delete; the two originals stay listed until TearDown.
    delete item;
    delete magic;
}

}  // namespace
