// The keyed lists and the world's lists of characters: keys, the registry, the map list and
// its clearing, placing, the frame's walk and the member switch.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "tests/scenario/ByteBuilder.h"
#include "tests/world/CharaFixture.h"
#include "tools/pack/TempFolder.h"
#include "world/model/GameState.h"
#include "world/model/Party.h"
#include "world/rules/CharaControl.h"

namespace {

using worldtest::CharaTest;
using worldtest::Resolve;

std::vector<int32_t> Keys(const CObjectRefNode* head) {
    std::vector<int32_t> keys;
    for (const CRecord* p = head; p != nullptr; p = p->next)
        keys.push_back(static_cast<const CObjectRefNode*>(p)->key);
    return keys;
}

// A list of nodes with these keys, in this order (not necessarily sorted).
CCharaList* ListOf(const std::vector<int32_t>& keys) {
    CCharaList* head = nullptr;
    CCharaList** link = &head;
    for (int32_t k : keys) {
        auto* node = new CCharaList;
        node->key = k;
        *link = node;
        link = reinterpret_cast<CCharaList**>(&node->next);
    }
    return head;
}

TEST(KeyedList, InsertTakesTheFirstFreeKeyAboveATakenOne) {
    struct Case {
        const char* label;
        std::vector<int32_t> before;
        std::vector<int32_t> inserted;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {"5, 5, 5 into nothing", {}, {5, 5, 5}, {5, 6, 7}},
        {"0 into 0, 2 takes 1", {0, 2}, {0}, {0, 1, 2}},
        {"0 into 0, 1, 2 goes last", {0, 1, 2}, {0}, {0, 1, 2, 3}},
        {"before the first greater key", {2, 9}, {4}, {2, 4, 9}},
        {"at the head", {3}, {1}, {1, 3}},
        {"the largest key into nothing", {}, {INT_MAX}, {INT_MAX}},
        {"a key below the largest", {INT_MAX}, {INT_MAX - 1}, {INT_MAX - 1, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCharaList* head = ListOf(c.before);
        for (int32_t k : c.inserted) {
            auto* node = new CCharaList;
            node->key = k;
            EXPECT_TRUE(CObjectRefNode::InsertSorted(&head, node));
        }
        EXPECT_EQ(Keys(head), c.after);
        delete head;
    }
}

TEST(KeyedList, AKeyThatWouldPassTheIntRangeIsRefused) {
    struct Case {
        const char* label;
        std::vector<int32_t> before;
        int32_t key;
    };
    const Case cases[] = {
        {"the largest key taken", {INT_MAX}, INT_MAX},
        {"raised onto the largest taken key", {INT_MAX - 1, INT_MAX}, INT_MAX - 1},
        {"behind smaller keys", {1, INT_MAX}, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCharaList* head = ListOf(c.before);
        CCharaList* first = head;
        auto* node = new CCharaList;
        node->key = c.key;
        EXPECT_FALSE(CObjectRefNode::InsertSorted(&head, node));
        EXPECT_EQ(head, first);
        EXPECT_EQ(Keys(head), c.before);
        EXPECT_EQ(node->key, c.key);  // the node is the caller's, as it was
        EXPECT_EQ(node->next, nullptr);
        delete node;
        delete head;
    }
}

TEST(KeyedList, FindByKeyStopsAtTheFirstGreaterKey) {
    // A 3 behind the 4 is never reached.
    CCharaList* head = ListOf({1, 2, 4, 3});
    EXPECT_EQ(CObjectRefNode::FindByKey(head, 3), nullptr);
    EXPECT_EQ(CObjectRefNode::FindByKey(head, 2), head->next);
    EXPECT_EQ(CObjectRefNode::FindByKey(head, 0), nullptr);
    EXPECT_EQ(CObjectRefNode::FindByKey(nullptr, 1), nullptr);
    delete head;
}

// A keyed list of plain numbers, to read and write the list form without characters.
struct Number : CSerializable {
    int32_t value = 0;
    bool Load(CDataFile& file) override { return file.Read32(value); }
    bool Save(CDataFile& file) override { return file.Write32(uint32_t(value)); }
};
struct NumberNode : CObjectRefNode {
    CSerializable* CreateElement() override { return new Number; }
    CObjectRefNode* CreateNode() override { return new NumberNode; }
    int32_t Value() const { return static_cast<Number*>(object)->value; }
};

TEST(KeyedList, StoredAsAHeadFlagAndNodesOfKeyAndRecord) {
    kestu::pack::TempFolder temp;
    GetPathResolver().SetProjectFolder(temp.Path().string() + "/");
    NumberNode* head = nullptr;
    for (int32_t k : {4, 9}) {
        auto* node = new NumberNode;
        node->key = k;
        node->object = new Number;
        static_cast<Number*>(node->object)->value = k * 100;
        CObjectRefNode::InsertSorted(&head, node);
    }
    CDataFile out;
    ASSERT_TRUE(out.Open("list.dat", true));
    EXPECT_TRUE(SaveKeyedList(out, head));
    EXPECT_TRUE(SaveKeyedList(out, nullptr));
    ASSERT_TRUE(out.Close());
    const std::vector<uint8_t> want = kestu::test::ByteBuilder()
                                          .U32(1)  // head flag
                                          .U32(1)
                                          .I32(4)
                                          .I32(400)
                                          .U32(0)
                                          .I32(9)
                                          .I32(900)
                                          .U32(0)  // the empty list
                                          .Bytes();
    CDataFile in;
    ASSERT_TRUE(in.Open("list.dat", false));
    std::vector<uint8_t> bytes(in.GetSize());
    ASSERT_TRUE(in.Read(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(bytes, want);

    in.OpenMemory(want);
    NumberNode* read = nullptr;
    ASSERT_TRUE(LoadKeyedList(in, &read));
    EXPECT_EQ(Keys(read), (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(static_cast<NumberNode*>(read->next)->Value(), 900);
    NumberNode* empty = read;
    EXPECT_TRUE(LoadKeyedList(in, &empty));
    EXPECT_EQ(empty, nullptr);
    DeleteRefObjects(read);
    delete read;
    // Cut inside the second record: false, with what was read; the half-read object is made
    // and is the list owner's to delete.
    in.OpenMemory(std::vector<uint8_t>(want.begin(), want.begin() + 26));
    ASSERT_FALSE(LoadKeyedList(in, &read));
    EXPECT_EQ(Keys(read), (std::vector<int32_t>{4, 9}));
    EXPECT_NE(static_cast<NumberNode*>(read->next)->object, nullptr);
    DeleteRefObjects(read);
    delete read;
    in.OpenMemory({});
    EXPECT_FALSE(LoadKeyedList(in, &read));
    EXPECT_EQ(read, nullptr);
    // A node without object cannot be saved.
    auto* hollow = new NumberNode;
    CDataFile again;
    ASSERT_TRUE(again.Open("hollow.dat", true));
    EXPECT_FALSE(SaveKeyedList(again, hollow));
    delete hollow;
    DeleteRefObjects(head);
    delete head;
}

TEST_F(CharaTest, RemovingAndDeletingRefNodesAndObjects) {
    CChara* a = NewChara();
    CChara* b = NewChara();
    CObjectRefNode* head = nullptr;
    for (CChara* c : {a, b, a}) CObjectRefNode::InsertSorted(&head, new CCharaList(c));
    head = RemoveRefNode(head, a);  // the first node of a only; the character lives
    EXPECT_EQ(Keys(head), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(static_cast<CCharaList*>(head)->Chara(), b);
    EXPECT_EQ(a->life, a->lifeMax);
    head = RemoveRefNode(head, nullptr);  // no node refers to nothing
    EXPECT_EQ(CRecord::Count(head), 2);
    // The objects go, the nodes stay: b, then a (its last node).
    const uint32_t handles[] = {a->handle, b->handle};
    DeleteRefObjects(head);
    EXPECT_EQ(CRecord::Count(head), 2);
    EXPECT_EQ(static_cast<CCharaList*>(head)->object, nullptr);
    for (uint32_t h : handles) EXPECT_EQ(Resolve(h), nullptr);
    delete head;
}

TEST_F(CharaTest, TheRegistry) {
    CChara* a = NewChara();
    CChara* b = NewChara();
    CChara* stranger = LooseChara();
    EXPECT_TRUE(RegisterChara(3, a));
    EXPECT_TRUE(RegisterChara(1, b));
    EXPECT_EQ(a->registered, 1);
    // Refused: a bad id, a taken one, a second id for one character, nobody.
    EXPECT_FALSE(RegisterChara(0, stranger));
    EXPECT_FALSE(RegisterChara(-4, stranger));
    EXPECT_FALSE(RegisterChara(3, stranger));
    EXPECT_FALSE(RegisterChara(7, a));
    EXPECT_FALSE(RegisterChara(8, nullptr));
    EXPECT_EQ(stranger->registered, 0);
    EXPECT_EQ(Keys(g_registeredCharas), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(GetRegisteredChara(3), a);
    EXPECT_EQ(GetRegisteredChara(2), nullptr);
    EXPECT_EQ(GetRegisteredCharaId(b), 1);
    EXPECT_EQ(GetRegisteredCharaId(stranger), 0);
    EXPECT_EQ(GetRegisteredCharaId(nullptr), 0);
    const uint32_t ha = a->handle;
    ClearGameState();
    EXPECT_EQ(g_registeredCharas, nullptr);
    EXPECT_EQ(Resolve(ha), nullptr);
}

TEST_F(CharaTest, PartyMembersKeepTheirKeysAndAreOnlyReferred) {
    CParty party("party");
    CChara* m[4];
    for (CChara*& c : m) c = LooseChara();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(party.AddMember(m[i]));
    EXPECT_EQ(Keys(party.members), (std::vector<int32_t>{0, 1, 2}));
    party.RemoveMember(m[1]);
    EXPECT_EQ(m[1]->life, m[1]->lifeMax);  // the character lives on
    EXPECT_TRUE(party.AddMember(m[3]));
    EXPECT_EQ(Keys(party.members), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(party.members->Next()->Chara(), m[3]);  // between the first and the last
    EXPECT_EQ(party.MemberCount(), 3);
    EXPECT_FALSE(party.AddMember(nullptr));
    // A member deleted leaves the list; the party gone leaves no member pointing at it.
    m[0]->party = &party;
    m[2]->party = &party;
    delete m[0];
    loose_.erase(loose_.begin());
    EXPECT_EQ(party.MemberCount(), 2);
    {
        CParty gone("gone");
        gone.AddMember(m[2]);
        m[2]->party = &gone;
    }
    EXPECT_EQ(m[2]->party, nullptr);
}

TEST_F(CharaTest, TheTargetListSortsNearestFirstFromTheOrigin) {
    CChara* origin = LooseChara();
    origin->x = 2;
    origin->y = 2;
    const int cells[][2] = {{5, 5}, {2, 3}, {0, 0}, {3, 3}, {2, 2}};
    std::vector<CChara*> found;
    for (const auto& cell : cells) {
        CChara* c = LooseChara();
        c->x = cell[0];
        c->y = cell[1];
        found.push_back(c);
        CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(c));
    }
    g_targetOrigin = origin;
    CRecord* head = g_targetCharas;
    CRecord::Sort(&head);
    g_targetCharas = static_cast<CCharaList*>(head);
    std::vector<CChara*> order;
    for (CCharaList* n = g_targetCharas; n != nullptr; n = n->Next()) order.push_back(n->Chara());
    const std::vector<CChara*> want = {found[4], found[1], found[3], found[2], found[0]};
    EXPECT_EQ(order, want);
    EXPECT_DOUBLE_EQ(origin->GetDistance(found[0]), std::sqrt(18.0));
}

TEST_F(CharaTest, ClearMapCharasDeletesOnlyTheUnregistered) {
    CChara* stranger = Placed(1, 1);
    CChara* kept = Placed(2, 1);
    CChara* offCells = NewChara();  // in the list, never on a cell
    AddMapChara(offCells);
    ASSERT_TRUE(RegisterChara(1, kept));
    const uint32_t hs = stranger->handle, ho = offCells->handle;
    ClearMapCharas();
    EXPECT_EQ(g_mapCharas, nullptr);
    EXPECT_EQ(Resolve(hs), nullptr);
    EXPECT_EQ(Resolve(ho), nullptr);
    EXPECT_EQ(Resolve(kept->handle), kept);
    EXPECT_EQ(kept->cell, nullptr);
    EXPECT_EQ(g_currentMap->GetCell(2, 1)->charas, nullptr);
    // Put back on the map and then the game state goes: its node in the map list goes too.
    ASSERT_TRUE(kept->PutOnMap(3, 3, -1, 1, 0));
    ClearGameState();
    EXPECT_EQ(g_mapCharas, nullptr);
    EXPECT_EQ(g_currentMap->GetCell(3, 3)->charas, nullptr);
}

TEST_F(CharaTest, RemoveMapChara) {
    CChara* a = Placed(0, 0);
    CChara* b = Placed(1, 0);
    CChara* c = Placed(2, 0);
    ASSERT_TRUE(RegisterChara(5, b));
    const uint32_t ha = a->handle;
    RemoveMapChara(LooseChara());  // not in the list: nothing
    RemoveMapChara(nullptr);
    EXPECT_EQ(CRecord::Count(g_mapCharas), 3);
    RemoveMapChara(b);  // registered: off the map, alive
    EXPECT_FALSE(IsMapChara(b));
    EXPECT_EQ(b->cell, nullptr);
    EXPECT_EQ(GetRegisteredChara(5), b);
    RemoveMapChara(a);
    EXPECT_EQ(Resolve(ha), nullptr);
    EXPECT_EQ(g_mapCharas->Chara(), c);
    EXPECT_EQ(g_currentMap->GetCell(0, 0)->charas, nullptr);
    // The next one added takes the lowest free key: the map list's order has a gap no more.
    CChara* d = Placed(3, 0);
    EXPECT_EQ(Keys(g_mapCharas), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(g_mapCharas->Chara(), d);
}

TEST_F(CharaTest, PutOnMap) {
    CChara* c = NewChara();
    c->dir = 9;
    ASSERT_TRUE(c->PutOnMap(2, 3, -1, 6, 0));
    EXPECT_EQ(c->x, 2);
    EXPECT_EQ(c->y, 3);
    EXPECT_EQ(c->z, 1);
    EXPECT_EQ(c->dir, 2);  // 6 & 3
    EXPECT_EQ(c->actionFrame, -1);
    EXPECT_EQ(c->fade, 1.0f);
    // Again elsewhere: one node in the map list, one cell.
    c->SetAITarget(c);
    ASSERT_TRUE(c->PutOnMap(4, 4, -1, 0, 0));
    EXPECT_EQ(CRecord::Count(g_mapCharas), 1);
    EXPECT_EQ(g_currentMap->GetCell(2, 3)->charas, nullptr);
    EXPECT_EQ(c->AITarget(), nullptr);
    // Into an occupied cell with mode 0: refused, and off the map.
    CChara* other = NewChara();
    EXPECT_FALSE(other->PutOnMap(4, 4, -1, 0, 0));
    EXPECT_EQ(other->cell, nullptr);
    EXPECT_FALSE(IsMapChara(other));
    // A dead character stays off the map, even where it stood.
    EXPECT_TRUE(other->PutOnMap(5, 5, -1, 0, 0));
    other->life = 0;
    EXPECT_FALSE(other->PutOnMap(5, 5, -1, 0, 0));
    EXPECT_EQ(other->cell, nullptr);
    other->life = NAN;
    EXPECT_FALSE(other->PutOnMap(1, 1, -1, 0, 0));
    // Outside the map.
    c->life = 1;
    EXPECT_FALSE(c->PutOnMap(6, 0, -1, 0, 0));
    EXPECT_EQ(c->cell, nullptr);
}

TEST_F(CharaTest, AThousandCharactersInOneCell) {
    for (int i = 0; i < 1000; ++i) {
        CChara* c = NewChara();
        ASSERT_TRUE(c->PutOnMap(1, 1, -1, 0, 3));
    }
    EXPECT_EQ(CRecord::Count(g_currentMap->GetCell(1, 1)->charas), 1000);
    int visits = 0;
    VisitMapCharasOnce([&](CChara*) { ++visits; });
    EXPECT_EQ(visits, 1000);
    ClearMapCharas();
    EXPECT_EQ(g_currentMap->GetCell(1, 1)->charas, nullptr);
}

// The walk while the list changes under it: every character on a cell exactly once, none off
// the cells, whatever a visit adds, removes, places or deletes.
TEST_F(CharaTest, TheWalkVisitsEachCharacterOnACellOnce) {
    CChara* a = Placed(0, 0);
    CChara* b = Placed(1, 0);
    CChara* offCells = NewChara();
    AddMapChara(offCells);
    CChara* c = Placed(2, 0);
    CChara* d = Placed(3, 0);
    CChara* e = Placed(4, 0);
    CChara* target = Placed(5, 0);
    g_currentChara = d;
    CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(target));
    CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(a));
    CChara* summon = nullptr;
    std::vector<CChara*> seen;
    VisitMapCharasOnce([&](CChara* chara) {
        seen.push_back(chara);
        if (chara == a) {
            // A summon on a cell runs this frame; one off the cells never.
            summon = Placed(0, 1);
            AddMapChara(NewChara());
            // A character moved off its cell before its turn is skipped; one placed is met.
            c->RemoveFromMap(3);
            offCells->life = 1;
            ASSERT_TRUE(offCells->PutOnMap(0, 2, -1, 0, 0));
        }
        if (chara == b) {
            RemoveMapChara(d);       // the operated character, before its turn
            RemoveMapChara(target);  // a target-list entry
            RemoveMapChara(b);       // itself
        }
        if (chara == e) chara->PutOnMap(5, 5, -1, 0, 0);  // moved: not met again
    });
    const std::vector<CChara*> want = {a, b, offCells, e, summon};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(g_currentChara, nullptr);
    EXPECT_EQ(CRecord::Count(g_targetCharas), 1);
    EXPECT_EQ(g_targetCharas->Chara(), a);
    EXPECT_EQ(c->processed, 0);
    // UpdateMapCharas walks the same way; a second frame starts afresh.
    UpdateMapCharas();
    for (CCharaList* n = g_mapCharas; n != nullptr; n = n->Next())
        EXPECT_EQ(n->Chara()->processed, n->Chara()->cell != nullptr ? 1 : 0);
    EXPECT_TRUE(AreAllCharaAnimsDone());
}

// The map list against a model of the sorted insert: a seeded run of additions (placed, off
// the cells, twice), removals, unlistings and moves; after each the list's keys and characters
// are the model's, membership is answered right and the index agrees with the list.
TEST_F(CharaTest, TheMapListKeepsTheSortedInsertsOrderAndKeys) {
    struct Entry {
        int32_t key;
        CChara* chara;
    };
    std::vector<Entry> model;
    std::mt19937 random(5);
    auto pick = [&]() -> CChara* {
        return model.empty() ? nullptr : model[random() % model.size()].chara;
    };
    auto add = [&](CChara* chara) {
        int32_t key = 0;
        auto at = model.begin();
        for (; at != model.end() && at->key <= key; ++at) key = at->key == key ? key + 1 : key;
        model.insert(at, {key, chara});
    };
    auto dropFirst = [&](const CChara* chara) {
        for (auto at = model.begin(); at != model.end(); ++at) {
            if (at->chara == chara) {
                model.erase(at);
                return;
            }
        }
    };
    auto listed = [&](const CChara* chara) {
        for (const Entry& e : model)
            if (e.chara == chara) return true;
        return false;
    };
    std::vector<CChara*> registered;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 7) {
            case 0:
            case 1: {  // placed, sharing a place where it must
                CChara* c = NewChara();
                ASSERT_TRUE(c->PutOnMap(int32_t(random() % 6), int32_t(random() % 6), -1, 0, 3));
                add(c);
                break;
            }
            case 2: {  // off the cells, or a second node of one already there
                CChara* c = random() % 3 == 0 ? pick() : nullptr;
                if (c == nullptr) c = NewChara();
                ASSERT_TRUE(AddMapChara(c));
                add(c);
                break;
            }
            case 3: {  // removed, registered or not
                CChara* c = pick();
                if (c == nullptr) break;
                const bool kept = c->registered != 0;
                // Deleted with all its nodes; a registered one loses its first only.
                if (kept) {
                    dropFirst(c);
                } else {
                    while (listed(c)) dropFirst(c);
                }
                RemoveMapChara(c);
                break;
            }
            case 4: {  // only its first node goes; it stays on its cell
                CChara* c = pick();
                if (c == nullptr) break;
                dropFirst(c);
                EXPECT_TRUE(UnlistMapChara(c));
                if (!listed(c) && c->registered == 0) {
                    c->RemoveFromMap(3);
                    delete c;
                }
                break;
            }
            case 5: {  // moved: no new node
                CChara* c = pick();
                if (c != nullptr && c->life > 0)
                    c->PutOnMap(int32_t(random() % 6), int32_t(random() % 6), -1, 0, 3);
                break;
            }
            default: {  // registered: it outlives its removal
                CChara* c = pick();
                if (c != nullptr && c->registered == 0 &&
                    RegisterChara(int32_t(registered.size()) + 1, c))
                    registered.push_back(c);
                break;
            }
        }
        std::vector<int32_t> keys, want;
        std::vector<CChara*> charas, wantCharas;
        for (CCharaList* n = g_mapCharas; n != nullptr; n = n->Next()) {
            keys.push_back(n->key);
            charas.push_back(n->Chara());
        }
        for (const Entry& e : model) {
            want.push_back(e.key);
            wantCharas.push_back(e.chara);
        }
        ASSERT_EQ(keys, want);
        ASSERT_EQ(charas, wantCharas);
        for (CChara* c : registered) ASSERT_EQ(IsMapChara(c), listed(c));
        ASSERT_TRUE(MapCharasAreConsistent());
    }
    EXPECT_GT(model.size(), 50u);
    ClearMapCharas();
    EXPECT_TRUE(MapCharasAreConsistent());
    for (CChara* c : registered) EXPECT_FALSE(IsMapChara(c));
    // An empty list starts from key 0 again.
    CChara* first = Placed(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_mapCharas->key, 0);
}

// The walk goes on from where it is, and what becomes due behind it comes first, as a search
// from the head would find it: a character given a freed lower key, one put back on a cell
// behind the walk; a walk run inside a visit handles everyone, and the outer one then ends.
TEST_F(CharaTest, TheWalkComesBackForWhatBecameDueBehindIt) {
    CChara* a = Placed(0, 0);
    CChara* off = NewChara();
    ASSERT_TRUE(AddMapChara(off));  // key 1, off the cells
    CChara* b = Placed(1, 0);
    CChara* c = Placed(2, 0);
    CChara* d = Placed(3, 0);
    CChara* e = Placed(4, 0);
    CChara* late = nullptr;
    std::vector<CChara*> seen;
    VisitMapCharasOnce([&](CChara* chara) {
        seen.push_back(chara);
        if (chara == c) {
            RemoveMapChara(a);  // key 0 is free, behind the walk
            late = Placed(0, 1);
            EXPECT_EQ(g_mapCharas->Chara(), late);
        }
        if (chara == late) {
            ASSERT_TRUE(off->PutOnMap(5, 5, -1, 0, 0));  // key 1, on a cell
        }
    });
    EXPECT_EQ(seen, (std::vector<CChara*>{a, b, c, late, off, d, e}));

    std::vector<CChara*> outer, inner;
    VisitMapCharasOnce([&](CChara* chara) {
        outer.push_back(chara);
        if (outer.size() == 2) VisitMapCharasOnce([&](CChara* again) { inner.push_back(again); });
    });
    EXPECT_EQ(outer, (std::vector<CChara*>{late, off}));
    EXPECT_EQ(inner, (std::vector<CChara*>{late, off, b, c, d, e}));
}

// A character that leaves the map frees the map list's characters that pursue it; the others
// keep it. Deleted, it frees every pursuer, on a list or not. Pursuers may come and go first.
TEST_F(CharaTest, PursuersLetGoOfACharacterThatLeavesOrIsDeleted) {
    CChara* target = Placed(0, 0);
    CChara* onMap = Placed(1, 0);
    CChara* gone = Placed(2, 0);
    CChara* turned = Placed(3, 0);
    CChara* kept = NewChara();
    ASSERT_TRUE(RegisterChara(3, kept));
    CChara* loose = LooseChara();
    CChara* other = Placed(4, 0);
    for (CChara* p : {onMap, gone, turned, kept, loose}) p->SetAITarget(target);
    turned->SetAITarget(other);
    RemoveMapChara(gone);  // deleted while pursuing
    target->LeaveMap();
    EXPECT_EQ(onMap->AITarget(), nullptr);
    EXPECT_EQ(turned->AITarget(), other);
    EXPECT_EQ(kept->AITarget(), target);
    EXPECT_EQ(loose->AITarget(), target);
    onMap->SetAITarget(target);
    RemoveMapChara(target);
    for (CChara* p : {onMap, kept, loose}) EXPECT_EQ(p->AITarget(), nullptr);
    // A character that pursues itself lets itself go.
    other->SetAITarget(other);
    other->LeaveMap();
    EXPECT_EQ(other->AITarget(), nullptr);
}

// Many characters removed at once: each as RemoveMapChara takes it, the target list keeping
// the nodes of all that live on, in their order.
TEST_F(CharaTest, RemovingManyAtOnceKeepsTheTargetListOfTheLiving) {
    std::vector<CChara*> crowd;
    for (int32_t i = 0; i < 6; ++i) crowd.push_back(Placed(i, 1));
    ASSERT_TRUE(RegisterChara(1, crowd[2]));
    CChara* loose = LooseChara();
    for (CChara* c : {crowd[0], loose, crowd[1], crowd[2], crowd[3], crowd[4]})
        CObjectRefNode::InsertSorted(&g_targetCharas, new CCharaList(c));
    const uint32_t gone = crowd[1]->handle;
    RemoveMapCharas({crowd[1], crowd[2], crowd[4], loose});
    std::vector<CChara*> targets;
    for (CCharaList* n = g_targetCharas; n != nullptr; n = n->Next()) targets.push_back(n->Chara());
    EXPECT_EQ(targets, (std::vector<CChara*>{crowd[0], loose, crowd[2], crowd[3]}));
    EXPECT_EQ(Resolve(gone), nullptr);
    EXPECT_FALSE(IsMapChara(crowd[2]));
    EXPECT_EQ(crowd[2]->cell, nullptr);
    EXPECT_EQ(CRecord::Count(g_mapCharas), 3);
    EXPECT_TRUE(MapCharasAreConsistent());
    // The map's end deletes the rest; the registered one stays in the target list.
    ClearMapCharas();
    targets.clear();
    for (CCharaList* n = g_targetCharas; n != nullptr; n = n->Next()) targets.push_back(n->Chara());
    EXPECT_EQ(targets, (std::vector<CChara*>{loose, crowd[2]}));
}

// The member switch: every member tried once at most, from the operated character's place.
TEST_F(CharaTest, SwitchControl) {
    struct Case {
        const char* label;
        std::vector<bool> alive;  // the members, in order
        int self;                 // the member switching; -1 an outsider of the party
        bool selfAlive;           // for an outsider
        int current;              // g_currentChara: a member, -1 the switching one, -2 null
        int step;
        int want;  // the member now operated; -1 the switching one, -2 null
    };
    const Case cases[] = {
        {"next", {true, true, true}, 0, true, 0, 1, 1},
        {"previous wraps", {true, true, true}, 0, true, 0, -1, 2},
        {"the dead are passed", {true, false, true}, 0, true, 0, 1, 2},
        {"back to itself", {true, false, false}, 0, true, 0, 1, 0},
        {"all dead", {false, false, false}, 1, true, 1, 1, -2},
        {"an empty party, alive", {}, -1, true, -1, 1, -1},
        {"an empty party, dead", {}, -1, false, -1, 1, -2},
        {"outside its list, others dead", {false, false}, -1, true, -1, 1, -1},
        {"outside its list, dead", {false, false}, -1, false, -1, -1, -2},
        {"outside its list, one alive", {false, true}, -1, false, -1, 1, 1},
        {"no current character", {true, true}, 1, true, -2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CParty party("party");
        std::vector<CChara*> members;
        for (bool alive : c.alive) {
            CChara* m = LooseChara();
            if (!alive) m->life = 0;
            m->party = &party;
            party.AddMember(m);
            members.push_back(m);
        }
        CChara* self = c.self >= 0 ? members[size_t(c.self)] : LooseChara();
        self->party = &party;
        if (c.self < 0 && !c.selfAlive) self->life = 0;
        g_currentChara = c.current >= 0    ? members[size_t(c.current)]
                         : c.current == -1 ? self
                                           : nullptr;
        self->SwitchControl(c.step);
        CChara* want = c.want >= 0 ? members[size_t(c.want)] : c.want == -1 ? self : nullptr;
        EXPECT_EQ(g_currentChara, want);
        for (CChara* m : members) m->party = nullptr;
        self->party = nullptr;
    }
    // Without a party nothing happens, not even the sound.
    CChara* alone = LooseChara();
    g_currentChara = alone;
    alone->SwitchControl(1);
    EXPECT_EQ(g_currentChara, alone);
}

}  // namespace
