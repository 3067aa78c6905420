// The registry of live script objects: liveness per list, owner-first and bulk deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "script/runtime/ObjectPool.h"
#include "script/runtime/ScriptObject.h"

namespace {

int g_destroyed = 0;

// An object that owns up to two children, deleting each only while it is live.
class CNode : public CScriptObject {
public:
    explicit CNode(CNode* a = nullptr, CNode* b = nullptr) : children{a, b} {}
    ~CNode() override {
        for (CNode*& child : children) {
            if (IsLiveScriptObject(child)) delete child;
            child = nullptr;
        }
        ++g_destroyed;
    }
    CNode* children[2];
};

class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_destroyed = 0;
        SetObjectRegistry(&head);
    }
    void TearDown() override {
        SetObjectRegistry(&head);
        DeleteScriptObjects();
        SetObjectRegistry(&g_scriptObjects);
    }
    CScriptObject* head = nullptr;
};

TEST_F(ScriptObjectTest, AParentMadeAfterItsChildrenDeletesThem) {
    CNode* a = new CNode;
    CNode* b = new CNode;
    CNode* parent = new CNode(a, b);
    EXPECT_TRUE(IsLiveScriptObject(a));
    delete parent;
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(head, nullptr);
    EXPECT_FALSE(IsLiveScriptObject(a));
}

TEST_F(ScriptObjectTest, BulkDeletionDestroysEachObjectOnceWhateverTheOrder) {
    // child made before its parent, and a parent made before its child (owner set later).
    CNode* early = new CNode;
    CNode* parent = new CNode(early);
    CNode* late = new CNode;
    parent->children[1] = late;
    new CNode;  // an orphan
    DeleteScriptObjects();
    EXPECT_EQ(g_destroyed, 4);
    EXPECT_EQ(head, nullptr);
}

TEST_F(ScriptObjectTest, DeletingAnEmptyListDoesNothing) {
    DeleteScriptObjects();
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_FALSE(IsLiveScriptObject(nullptr));
}

TEST_F(ScriptObjectTest, LivenessIsPerSelectedList) {
    CScriptObject* other = nullptr;
    CNode* mine = new CNode;
    SetObjectRegistry(&other);
    CNode* theirs = new CNode;
    EXPECT_TRUE(IsLiveScriptObject(theirs));
    EXPECT_FALSE(IsLiveScriptObject(mine));
    SetObjectRegistry(&head);
    EXPECT_TRUE(IsLiveScriptObject(mine));
    EXPECT_FALSE(IsLiveScriptObject(theirs));
    delete theirs;  // unlinks from its own list while another is selected
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(head, mine);
}

TEST_F(ScriptObjectTest, UnlinkingFromTheMiddleKeepsTheChain) {
    CNode* a = new CNode;
    CNode* b = new CNode;
    CNode* c = new CNode;
    delete b;
    EXPECT_TRUE(IsLiveScriptObject(a));
    EXPECT_TRUE(IsLiveScriptObject(c));
    delete c;
    delete a;
    EXPECT_EQ(head, nullptr);
}

// A complete binary tree of 100,000 objects, built children first and parents first.
TEST_F(ScriptObjectTest, AHundredThousandObjectsDeleteInBothCreationOrders) {
    constexpr int kCount = 100000;
    for (bool parentsFirst : {false, true}) {
        SCOPED_TRACE(parentsFirst);
        g_destroyed = 0;
        std::vector<CNode*> nodes(kCount);
        if (parentsFirst) {
            for (int i = 0; i < kCount; ++i) {
                nodes[i] = new CNode;
                if (i > 0) nodes[(i - 1) / 2]->children[(i - 1) % 2] = nodes[i];
            }
        } else {
            for (int i = kCount - 1; i >= 0; --i) {
                const int l = 2 * i + 1, r = 2 * i + 2;
                nodes[i] =
                    new CNode(l < kCount ? nodes[l] : nullptr, r < kCount ? nodes[r] : nullptr);
            }
        }
        DeleteScriptObjects();
        EXPECT_EQ(g_destroyed, kCount);
        EXPECT_EQ(head, nullptr);
    }
}

// The object pool: blocks per size, aligned, reused, and carved from the start again once
// every block is back, so that a second compile lays out its objects as the first did.
TEST(ObjectPoolTest, BlocksAreReusedAndCarvingRestartsWhenAllAreBack) {
    CObjectPool pool;
    void* a = pool.Allocate(40);
    void* b = pool.Allocate(40);
    void* c = pool.Allocate(200);
    for (void* block : {a, b, c}) {
        EXPECT_TRUE(pool.Owns(block));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % CObjectPool::kGranule, 0u);
    }
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 48);  // 40 rounded to the granule
    int local = 0;
    EXPECT_FALSE(pool.Owns(&local));
    pool.Release(a, 40);
    EXPECT_EQ(pool.Allocate(33), a) << "a block of the same size class is reused";
    EXPECT_NE(pool.Allocate(40), a);
    // A large object is the heap's; the pool hands it back there.
    void* large = pool.Allocate(CObjectPool::kMaxBlock + 1);
    EXPECT_FALSE(pool.Owns(large));
    pool.Release(large, CObjectPool::kMaxBlock + 1);
}

TEST(ObjectPoolTest, ManySlabsAndAFreshStartAfterEverythingIsReleased) {
    CObjectPool pool;
    constexpr size_t kSize = 64;
    const size_t count = 3 * CObjectPool::kSlabSize / kSize;  // three slabs and more
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) blocks.push_back(pool.Allocate(kSize));
    for (void* block : blocks) ASSERT_TRUE(pool.Owns(block));
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "all distinct";
    void* first = blocks.front();
    for (size_t i = blocks.size(); i-- > 0;) pool.Release(blocks[i], kSize);
    // Everything is back: carving starts again in the first slab, in order.
    EXPECT_EQ(pool.Allocate(kSize), first);
    EXPECT_EQ(pool.Allocate(kSize), static_cast<char*>(first) + kSize);
}

}  // namespace
