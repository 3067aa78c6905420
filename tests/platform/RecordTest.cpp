// Record lists: list operations, merge sort, id lookup, stored form, reference lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Record.h"
#include "tests/platform/CoreTestSupport.h"

namespace {

struct Named : CNamedRecord {
    // The base constructor takes only the name, so the id is set afterwards. The defaults give the
    // blank record that CreateNext and the loading tests need.
    explicit Named(const char* n = "", int32_t i = 0) : CNamedRecord(n) { id = i; }
    Named(const Named& other) = default;
    CRecord* Clone() const override { return new Named(*this); }
    // An empty node of the same type, to be filled by its own Load; the stream is not needed to
    // choose the type here.
    CRecord* CreateNext(CDataFile&) override { return new Named; }
};

// A record ordered by key; `tag` tells records with equal keys apart.
struct Keyed : CRecord {
    Keyed(int k, char t) : key(k), tag(t) {}
    int key;
    char tag;
    // Answers only "less" or "not less": key 1 against 2 gives -1, while 2 against 1 and 1 against
    // 1 both give 0. The cast requires a list made of Keyed records alone.
    int32_t Compare(const CRecord* other) const override {
        return key < static_cast<const Keyed*>(other)->key ? -1 : 0;
    }
    CRecord* Clone() const override { return new Keyed(*this); }
    CRecord* CreateNext(CDataFile&) override { return new Keyed(0, '?'); }
};

// Keeps the default Compare.
struct Plain : CRecord {
    explicit Plain(char t) : tag(t) {}
    char tag;
    CRecord* Clone() const override { return new Plain(*this); }
    CRecord* CreateNext(CDataFile&) override { return new Plain('?'); }
};

// A record that owns a list of named records in a field, announced by a head word.
struct Owner : CRecord {
    // Owned head of the list, null when the list is empty.
    CRecord* items = nullptr;
    ~Owner() override { delete items; }
    // Gives no copy: a memberwise one would share items, and both destructors would delete it.
    CRecord* Clone() const override { return nullptr; }
    CRecord* CreateNext(CDataFile&) override { return new Owner; }
    // Reads in the order Save writes: the record's own presence word, the head word, then the list
    // if the head word is not zero.
    bool Load(CDataFile& f) override {
        CRecord::Load(f);
        uint32_t head = 0;
        if (!f.Read(&head, 4)) return false;
        if (head == 0) return true;
        // LoadList fills the node it is given and links further ones behind it, so the first must
        // exist beforehand. It is stored in items at once, so the destructor frees it even when
        // the load fails partway.
        items = new Named;
        return LoadList(items, f);
    }
    // The chain stops at the first failed write. The head word is needed because an empty list has
    // no record whose presence word could say so.
    bool Save(CDataFile& f) override {
        return CRecord::Save(f) && f.Write32(items ? kLinkWord : 0) && SaveList(items, f);
    }
};

// The list that every Ref looks its id up in. It is not owned here; a test sets it before Resolve
// and clears it when done.
CRecord* g_refTarget = nullptr;

struct Ref : CRecordRef {
    // Sets only the stored id; the pointer to the named record is bound later by Resolve.
    explicit Ref(int32_t id = 0) { ref.value = id; }
    CRecord* Clone() const override { return new Ref(*this); }
    CRecord* CreateNext(CDataFile&) override { return new Ref; }
    bool Load(CDataFile& f) override { return CRecordRef::Load(f); }
    bool Save(CDataFile& f) override { return CRecordRef::Save(f); }
    CRecord* GetList() override { return g_refTarget; }
};

// Builds the records in the order given, each named after its id, so id 7 is called "7". The
// caller owns the result, and FindById needs the ids to ascend.
CRecord* NamedList(std::initializer_list<int> ids) {
    CRecord* head = nullptr;
    for (int id : ids) head = CRecord::Append(head, new Named(std::to_string(id).c_str(), id));
    return head;
}

std::string Tags(CRecord* head) {
    std::string s;
    for (CRecord* p = head; p; p = p->next) {
        // The casts pick the type for each node, so one helper reads both Keyed and Plain lists.
        if (auto* k = dynamic_cast<Keyed*>(p)) s += k->tag;
        if (auto* q = dynamic_cast<Plain*>(p)) s += q->tag;
    }
    return s;
}

std::vector<int> Ids(CRecord* head) {
    std::vector<int> ids;
    // The unchecked cast limits this to lists of CNamedRecord; a list of Ref must not be passed.
    for (CRecord* p = head; p; p = p->next) ids.push_back(static_cast<CNamedRecord*>(p)->id);
    return ids;
}

TEST(Record, ListOperationsOnEmptyAndShortLists) {
    EXPECT_EQ(CRecord::Count(nullptr), 0);
    EXPECT_EQ(CRecord::GetAt(nullptr, 0), nullptr);
    EXPECT_EQ(CRecord::RemoveAt(nullptr, 0), nullptr);
    auto* single = new Named("a", 1);
    EXPECT_EQ(CRecord::Append(nullptr, single), single);
    // single is freed here and must not be used or deleted afterwards.
    EXPECT_EQ(CRecord::RemoveAt(single, 0), nullptr);  // deletes the old head

    CRecord* list = NamedList({1, 2, 3});
    EXPECT_EQ(CRecord::Count(list), 3);
    EXPECT_EQ(CRecord::GetAt(list, -1), nullptr);
    EXPECT_EQ(CRecord::GetAt(list, 3), nullptr);
    EXPECT_EQ(static_cast<Named*>(CRecord::GetAt(list, 2))->id, 3);
    EXPECT_EQ(CRecord::RemoveAt(list, 3), list);  // past the end: nothing changes
    EXPECT_EQ(CRecord::RemoveAt(list, -1), list);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    list = CRecord::RemoveAt(list, 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    // Kept to show that removing the head hands back the old second node itself, not a copy.
    CRecord* second = list->next;
    list = CRecord::RemoveAt(list, 0);
    EXPECT_EQ(list, second);
    EXPECT_EQ(Ids(list), (std::vector<int>{3}));
    list = CRecord::Append(list, NamedList({7, 8}));  // appending a list appends all of it
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 7, 8}));
    delete list;
}

TEST(Record, SortPutsEqualKeysInReverseOrder) {
    struct Case {
        std::vector<std::pair<int, char>> in;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{{1, 'a'}}, "a"},
        {{{2, 'b'}, {1, 'x'}, {1, 'y'}}, "yxb"},
        {{{3, 'c'}, {1, 'a'}, {2, 'b'}}, "abc"},
        {{{1, 'p'}, {1, 'q'}, {1, 'r'}, {1, 's'}}, "srqp"},
        {{{5, 'e'}, {4, 'd'}, {3, 'c'}, {2, 'b'}, {1, 'a'}, {0, 'z'}, {9, 'i'}}, "zabcdei"},
    };
    for (const Case& c : cases) {
        CRecord* head = nullptr;
        for (auto [k, t] : c.in) head = CRecord::Append(head, new Keyed(k, t));
        // Takes the address of the head because another record may become first. For 2b, 1x, 1y
        // the result is y, x, b: the later of two equal keys comes out ahead.
        CRecord::Sort(&head);
        EXPECT_EQ(Tags(head), c.out);
        EXPECT_EQ(CRecord::Count(head), static_cast<int>(c.in.size()));
        delete head;
    }
    CRecord* plain =
        CRecord::Append(CRecord::Append(new Plain('1'), new Plain('2')), new Plain('3'));
    CRecord::Sort(&plain);
    EXPECT_EQ(Tags(plain), "321");  // the default Compare reverses the list
    delete plain;
}

TEST(Record, SortOfALongListKeepsEveryRecord) {
    CRecord* head = nullptr;
    // Points at the link to be filled next, so each new record is attached without walking the
    // list.
    CRecord** tail = &head;
    const int n = 100000;
    // 7919 shares no factor with 1000, so every run of 1000 records holds each key from 0 to 999
    // once, in scattered order (0, 919, 838), and each key occurs 100 times. The largest product,
    // about 792 million, fits an int.
    for (int i = 0; i < n; ++i) {
        *tail = new Keyed((i * 7919) % 1000, 'k');
        tail = &(*tail)->next;
    }
    CRecord::Sort(&head);
    // -1 lies below the smallest key, 0, so the first record passes the order check.
    int count = 0, last = -1;
    bool ordered = true;
    for (CRecord* p = head; p; p = p->next, ++count) {
        ordered = ordered && static_cast<Keyed*>(p)->key >= last;
        last = static_cast<Keyed*>(p)->key;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(count, n);
    delete head;
}

TEST(Record, FindByIdWalksAnAscendingList) {
    // The walk stops at the first id not below the one sought. Seeking 4 stops at 5 and answers
    // null with position 2, where 4 would belong; seeking 6 runs off the end and gives -1.
    CRecord* list = NamedList({1, 3, 5});
    struct Case {
        int id;
        int found;  // id of the record answered, 0 for null
        int position;
    } cases[] = {{3, 3, 1}, {1, 1, 0}, {4, 0, 2}, {6, 0, -1}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) {
        // 99 is no valid answer, so a position left unwritten shows up.
        int position = 99;
        CNamedRecord* r = CRecord::FindById(list, c.id, &position);
        EXPECT_EQ(r ? r->id : 0, c.found) << c.id;
        EXPECT_EQ(position, c.position) << c.id;
        // The position argument may be omitted without changing the record found.
        EXPECT_EQ(CRecord::FindById(list, c.id), r);
    }
    int position = 99;
    EXPECT_EQ(CRecord::FindById(nullptr, 1, &position), nullptr);
    EXPECT_EQ(position, -1);
    delete list;

    CRecord* withZero = NamedList({0, 2});
    EXPECT_EQ(CRecord::FindById(withZero, 0, &position), nullptr);  // id 0 never matches
    EXPECT_EQ(position, 0);
    delete withZero;
}

TEST(Record, NamedCopyTakesTheNameOnly) {
    Named a("hero", 12);
    // The tail belongs to a, whose destructor frees it. A copy that took next as well would free
    // it a second time.
    a.next = new Named("tail", 13);
    Named copy(a);
    EXPECT_EQ(copy.id, 0);
    EXPECT_STREQ(copy.name.text, "hero");
    EXPECT_EQ(copy.next, nullptr);
    std::unique_ptr<CRecord> clone(a.Clone());
    EXPECT_EQ(clone->next, nullptr);
}

TEST(Record, OwnedListStoredByteExact) {
    TempProject project;
    Owner owner;
    owner.items = NamedList({1, 2, 3});
    const Bytes stored = WrittenBytes(project, [&](CDataFile& f) { EXPECT_TRUE(owner.Save(f)); });
    Bytes expected;
    PutU32(expected, 0);  // the owner's presence word: nothing follows it
    PutU32(expected, 1);  // head link of the field
    for (int i = 1; i <= 3; ++i) {
        // Each record starts with a word telling whether another follows it: 1, 1, 0 for three
        // records.
        PutU32(expected, i < 3 ? 1 : 0);
        PutU32(expected, i);
        PutText(expected, std::to_string(i));
    }
    EXPECT_EQ(stored, expected);

    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, stored));
    Owner back;
    EXPECT_TRUE(back.Load(in));
    EXPECT_EQ(Ids(back.items), (std::vector<int>{1, 2, 3}));
    EXPECT_STREQ(static_cast<Named*>(CRecord::GetAt(back.items, 2))->name.text, "3");
    // Loading must use up exactly the bytes that saving produced.
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Record, LoadReadsAnyNonZeroPresenceWord) {
    TempProject project;
    Bytes b;
    // Only the top bit is set, so a test of the lowest bit, or of a signed value above zero, would
    // miss the second record.
    PutU32(b, 0x80000000u);  // only zero and non-zero count
    PutU32(b, 4);
    PutText(b, "a");
    PutU32(b, 0);
    PutU32(b, 9);
    PutText(b, "b");
    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, b));
    Named head;
    EXPECT_TRUE(CRecord::LoadList(&head, in));
    EXPECT_EQ(Ids(&head), (std::vector<int>{4, 9}));
}

TEST(Record, ListCutInItsThirdRecordFailsAndKeepsTheOthers) {
    TempProject project;
    Bytes b;
    for (int i = 1; i <= 3; ++i) {
        PutU32(b, i < 3 ? 1 : 0);
        PutU32(b, i);
        PutText(b, "name");
    }
    // Cut inside the third record's name, inside its id, and right after the second record.
    for (size_t cut : {b.size() - 2, b.size() - 10, b.size() - 13}) {
        CDataFile in;
        ASSERT_TRUE(OpenBytes(project, in, Bytes(b.begin(), b.begin() + cut)));
        Named head;
        EXPECT_FALSE(CRecord::LoadList(&head, in)) << cut;
        // The third node is linked before its contents are read, so it stays in the list after the
        // failure and the count is 3. The two records before it keep their values.
        EXPECT_EQ(CRecord::Count(&head), 3);
        EXPECT_EQ(Ids(&head)[1], 2);
        EXPECT_STREQ(static_cast<Named*>(head.next)->name.text, "name");
    }
}

TEST(Record, VeryLongListLoadsSavesAndIsDeleted) {
    TempProject project;
    const int n = 200000;
    auto* head = new Named("r", 1);
    CRecord* last = head;
    // Links the new node behind last, then moves last on to it.
    for (int i = 2; i <= n; ++i) last = last->next = new Named("r", i);
    const Bytes stored =
        WrittenBytes(project, [&](CDataFile& f) { EXPECT_TRUE(CRecord::SaveList(head, f)); });
    // A record takes 14 bytes: 4 for the presence word, 4 for the id and 6 for the stored
    // one-letter name.
    EXPECT_EQ(stored.size(), size_t(n) * 14);
    delete head;  // must not recurse once per record

    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, stored));
    auto* back = new Named;
    EXPECT_TRUE(CRecord::LoadList(back, in));
    EXPECT_EQ(CRecord::Count(back), n);
    // The last id makes the search pass over every record.
    EXPECT_EQ(CRecord::FindById(back, n)->id, n);
    delete back;

    Ref refs(1);
    CRecord* tail = &refs;
    for (int i = 2; i <= n; ++i) tail = tail->next = new Ref(i);
    Ref copy(refs);  // clones the whole tail without one nested call per node
    EXPECT_EQ(CRecord::Count(&copy), n);
}

TEST(Record, ReferenceListsCopyResolveAndStore) {
    TempProject project;
    // Includes a record with id 0, to show that a reference of 0 does not bind to it.
    CRecord* target = NamedList({0, 2, 4});
    g_refTarget = target;
    Ref refs(2);
    refs.next = new Ref(0);
    refs.next->next = new Ref(4);
    refs.next->next->next = new Ref(3);
    refs.Resolve();  // from the first node, the whole chain
    std::vector<const char*> names;
    for (CRecord* p = &refs; p; p = p->next) names.push_back(static_cast<Ref*>(p)->ref.GetName());
    EXPECT_STREQ(names[0], "2");
    EXPECT_STREQ(names[1], "-");  // id 0 is none, although the list has a record 0
    EXPECT_STREQ(names[2], "4");
    EXPECT_STREQ(names[3], "-");  // not found
    EXPECT_EQ(static_cast<Ref*>(refs.next)->ref.record, nullptr);

    Ref copy(refs);
    // Stops the test if nodes are lacking, since the next lines step through them unchecked.
    ASSERT_EQ(CRecord::Count(&copy), 4);
    CRecord* c = copy.next->next;
    EXPECT_NE(c, refs.next->next);  // new nodes
    // The nodes are copied but the record they refer to is shared, so a copy of a resolved
    // reference needs no new Resolve.
    EXPECT_EQ(static_cast<Ref*>(c)->ref.record, static_cast<Ref*>(refs.next->next)->ref.record);
    // Cloning starts at the second of four nodes, which leaves three.
    std::unique_ptr<CRecord> clone(refs.next->Clone());
    EXPECT_EQ(CRecord::Count(clone.get()), 3);  // a clone of a reference copies its tail

    const Bytes stored =
        WrittenBytes(project, [&](CDataFile& f) { EXPECT_TRUE(CRecord::SaveList(&refs, f)); });
    Bytes expected;
    // The ids are stored as they were set, including 0 and the 3 that was not found; only the last
    // presence word is 0.
    for (auto [presence, id] : {std::pair{1, 2}, {1, 0}, {1, 4}, {0, 3}}) {
        PutU32(expected, presence);
        PutU32(expected, id);
    }
    EXPECT_EQ(stored, expected);
    CDataFile in;
    ASSERT_TRUE(OpenBytes(project, in, stored));
    Ref back;
    EXPECT_TRUE(CRecord::LoadList(&back, in));
    EXPECT_EQ(CRecord::Count(&back), 4);
    EXPECT_EQ(static_cast<Ref*>(back.next->next->next)->ref.value, 3);
    // Cleared before the delete so that GetList cannot hand out a freed list later.
    g_refTarget = nullptr;
    delete target;
}

}  // namespace
