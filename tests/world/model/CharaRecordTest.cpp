// The character record of a save, the registered characters' section and the world's sections:
// the bytes a character writes field by field, what reading restores and drops, records cut at
// every byte and damaged values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "scenario/SkillData.h"
#include "tests/world/ItemFixture.h"
#include "world/menus/Hotkeys.h"
#include "world/model/Group.h"
#include "world/model/MagicEntry.h"
#include "world/model/Party.h"
#include "world/model/WorldSections.h"
#include "world/window/MessageWindow.h"

namespace worldtest {
namespace {

// Little-endian words and texts as a save holds them.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& str(const std::string& s) {
        u32(uint32_t(s.size()));
        for (char c : s) b.push_back(uint8_t(c));
        b.push_back(0);
        return *this;
    }
    Bytes& bytes(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

struct Slot {
    int32_t place, index, item, ammunition, link;
};

// Every field of one character record; Encode writes it as the record's layout has it.
struct Record {
    int32_t x = 2, y = 3, gap = 0, height = 2, dir = 1, effect = 0, z = 4;
    uint8_t registered = 1;
    int32_t dataId = 1, groupId = 0, partyId = 0;
    float fade = 1.0f;
    int32_t graphicSet = 0;
    std::string name = "hero", messageName = "hero";
    int32_t face = 0, level = 1;
    float status[kStatusSlotCount] = {};
    int32_t minRange = -1, maxRange = -1, kills = 0, deaths = 0;
    struct Disorder {
        int32_t id, frames;
        float damage;
    };
    std::vector<Disorder> disorders;
    std::string bag = "hero";
    int32_t money = 0, load = 0, capacity = 100, baseCapacity = 100;
    std::vector<std::pair<int32_t, int32_t>> stacks;
    std::vector<int32_t> magic;
    std::vector<Slot> slots;
    std::vector<std::pair<int32_t, int32_t>> skills;
    uint8_t flags[4] = {};
    int32_t scriptValues[kCharaScriptValueCount] = {};
    std::pair<uint32_t, int32_t> hotkeys[kCharaHotkeyCount] = {};

    // Where the fields whose damage the tests try begin.
    size_t LevelOffset() const {
        return 7 * 4 + 1 + 3 * 4 + 8 + 5 + name.size() + 5 + messageName.size() + 4;
    }

    std::vector<uint8_t> Encode() const {
        Bytes o;
        o.i32(x).i32(y).i32(gap).i32(height).i32(dir).i32(effect).i32(z).u8(registered);
        o.i32(dataId).i32(groupId).i32(partyId).f32(fade).i32(graphicSet);
        o.str(name).str(messageName).i32(face).i32(level);
        for (float f : status) o.f32(f);
        o.i32(minRange).i32(maxRange).i32(kills).i32(deaths);
        auto chain = [&o](size_t n, auto node) {
            o.u32(n != 0 ? 1 : 0);
            for (size_t i = 0; i < n; ++i) {
                o.u32(i + 1 < n ? 1 : 0);
                node(i);
            }
        };
        chain(disorders.size(), [&](size_t i) {
            o.i32(disorders[i].id).i32(disorders[i].frames).f32(disorders[i].damage);
        });
        o.str(bag).u8(0).i32(money).i32(load).i32(capacity).i32(baseCapacity);
        chain(stacks.size(), [&](size_t i) { o.i32(stacks[i].first).i32(stacks[i].second); });
        chain(magic.size(), [&](size_t i) { o.i32(magic[i]); });
        chain(slots.size(), [&](size_t i) {
            const Slot& s = slots[i];
            o.i32(s.place).i32(s.index).i32(s.item).i32(s.ammunition).i32(s.link);
        });
        chain(skills.size(), [&](size_t i) { o.i32(skills[i].first).i32(skills[i].second); });
        for (uint8_t f : flags) o.u8(f);
        for (int32_t v : scriptValues) o.i32(v);
        for (const auto& h : hotkeys) o.u32(h.first).i32(h.second);
        return o.b;
    }
};

class CharaRecordTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        poison_ = NamedRecord<CDisorderData>(1, "poison");
        root.disorderList = poison_;
        slash_ = NamedRecord<CSkillData>(1, "slash");
        root.skillList = slash_;
        bolt_ = NamedRecord<CMagicData>(1, "bolt");
        root.magicList = bolt_;
        root.groupList =
            Chained<CGroupData>({NamedRecord<CGroupData>(1, "A"), NamedRecord<CGroupData>(2, "B"),
                                 NamedRecord<CGroupData>(3, "C")});
        InitGroups();
        data_->id = 1;
        root.charaList = data_.get();
        // Items 1 sword (one hand), 2 pike (both hands), 3 bow, 4 arrows, 5 herb.
        sword_ = Weapon("sword", {right_});
        pike_ = Weapon("pike", {right_, left_});
        bow_ = Weapon("bow", {right_});
        arrows_ = Ammo("arrows", arrowClass_);
        herb_ = Plain("herb");
    }
    void TearDown() override {
        harness_.Scenario().charaList = nullptr;  // the definition is the test's
        ClearCommonHotkeys();
        ClearParties();
        ClearRegisteredCharas();
        ClearGroups();
        ItemTest::TearDown();
    }

    // Reads `bytes` into a new character; null when the read failed.
    static CChara* Read(const std::vector<uint8_t>& bytes) {
        CDataFile in;
        in.OpenMemory(bytes);
        auto* c = new CChara;
        if (c->Load(in)) return c;
        delete c;
        return nullptr;
    }
    std::vector<uint8_t> Written(CChara* c) {
        return Saved([c](CDataFile& f) { return c->Save(f); });
    }
    // The record of a character of the hero's definition as it comes, lists empty.
    Record Fresh(const CChara* c) const {
        Record r;
        r.x = c->x, r.y = c->y, r.height = c->height, r.dir = c->dir, r.z = c->z;
        r.registered = c->registered;
        for (int i = 0; i < kStatusSlotCount; ++i) r.status[i] = c->GetStatus(i);
        for (const CEquipSlot* s = c->equipSlots; s != nullptr; s = s->Next())
            r.slots.push_back({s->Place()->id, s->index, 0, 0, -1});
        return r;
    }

    CDisorderData* poison_ = nullptr;
    CSkillData* slash_ = nullptr;
    CMagicData* bolt_ = nullptr;
    CWeaponData* sword_ = nullptr;
    CWeaponData* pike_ = nullptr;
    CWeaponData* bow_ = nullptr;
    CAmmoData* arrows_ = nullptr;
    CItemData* herb_ = nullptr;
    std::unique_ptr<CCharaData> bare_;
};

TEST_F(CharaRecordTest, EveryListIsWrittenFieldByFieldAndReadBackTheSame) {
    CChara* c = NewChara(3);
    loose_.push_back(c);
    c->x = 4, c->y = 1, c->z = 2, c->dir = 3, c->face = 7, c->kills = 5, c->deaths = 1;
    c->SetName("Ann", "Lady Ann");
    c->SetGroup(FindGroup(2));
    auto* party = new CParty("band");
    ASSERT_TRUE(AddParty(6, party));
    c->SetParty(party, true);
    c->AddDisorder(poison_);
    c->inventory->AddItem(herb_, 3);
    c->inventory->AddMoney(250);
    ASSERT_EQ(c->GainMagic(bolt_), 0);
    ASSERT_EQ(c->GainSkill(slash_, 1, true), 0);
    ASSERT_EQ(c->Equip(pike_, c->inventory), 0);
    c->noItems = 1;
    c->ScriptValues()[0] = -9;
    c->ScriptValues()[255] = 77;
    c->hotkeys[0] = {CHotkeySlot::kItem, herb_};
    c->hotkeys[9] = {CHotkeySlot::kMagic, bolt_};

    Record r = Fresh(c);
    r.dir = 3, r.face = 7, r.kills = 5, r.deaths = 1, r.level = 3;
    r.name = "Ann", r.messageName = "Lady Ann", r.bag = "Lady Ann";
    r.groupId = 2, r.partyId = 6;
    r.disorders = {{1, c->disorders->framesLeft, c->disorders->damageLeft}};
    r.money = 250, r.load = c->inventory->load;
    r.capacity = c->inventory->capacity, r.baseCapacity = c->inventory->baseCapacity;
    r.stacks = {{5, 3}};
    r.magic = {1};
    // The two-handed pike: its first slot holds it and links nowhere, the second links to it.
    r.slots[0] = {1, 0, 2, 0, -1};
    r.slots[1] = {2, 1, 0, 0, 0};
    r.skills = {{1, 1}};
    r.flags[2] = 1;
    r.scriptValues[0] = -9, r.scriptValues[255] = 77;
    r.hotkeys[0] = {1, 5};
    r.hotkeys[9] = {2, 1};
    const std::vector<uint8_t> bytes = Written(c);
    ASSERT_EQ(bytes, r.Encode());

    CChara* back = Read(bytes);
    ASSERT_NE(back, nullptr);
    loose_.push_back(back);
    EXPECT_EQ(back->data, data_.get());
    EXPECT_EQ(back->group, FindGroup(2));
    EXPECT_EQ(back->party, nullptr);  // the parties re-link it
    EXPECT_EQ(back->partyId, 6);
    EXPECT_EQ(back->z, 2);
    EXPECT_EQ(back->stepStartZ, 2);
    EXPECT_EQ(std::string(back->messageName.text), "Lady Ann");
    ASSERT_NE(back->disorders, nullptr);
    EXPECT_EQ(back->disorders->Disorder(), poison_);
    EXPECT_EQ(Stacks(*back->inventory), (std::vector<std::string>{"herb x3"}));
    EXPECT_EQ(back->magic->Magic(), bolt_);
    EXPECT_EQ(back->skills->Skill(), slash_);
    EXPECT_EQ(Worn(back), (std::vector<std::string>{"pike", "+0", "-", "-", "-"}));
    EXPECT_EQ(Slot(back, 1)->link, Slot(back, 0));
    EXPECT_EQ(back->hotkeys[0].record, herb_);
    EXPECT_EQ(back->hotkeys[9].kind, CHotkeySlot::kMagic);
    EXPECT_EQ(back->ScriptValues()[255], 77);
    back->SetParty(party, false);
    EXPECT_EQ(Written(back), bytes);
    back->SetParty(nullptr, false);  // it never joined the member list
}

TEST_F(CharaRecordTest, NoListsWriteFourZeroFlagsAndReadBackEmpty) {
    bare_ = MakeCharaData("bare");  // no places: no slots
    bare_->id = 1;
    harness_.Scenario().charaList = bare_.get();
    auto* c = new CChara(bare_.get(), 1);
    loose_.push_back(c);
    c->hotkeys[4] = {CHotkeySlot::kEmpty, nullptr};
    Record r = Fresh(c);
    r.name = r.messageName = r.bag = "bare";
    r.capacity = c->inventory->capacity, r.baseCapacity = c->inventory->baseCapacity;
    const std::vector<uint8_t> bytes = Written(c);
    ASSERT_EQ(bytes, r.Encode());
    // Disorders, the stack list, magic, slots, skills: all flags 0; the hotkeys kind 0, id 0.
    CChara* back = Read(bytes);
    ASSERT_NE(back, nullptr);
    loose_.push_back(back);
    EXPECT_EQ(back->disorders, nullptr);
    EXPECT_EQ(back->magic, nullptr);
    EXPECT_EQ(back->equipSlots, nullptr);
    EXPECT_EQ(back->skills, nullptr);
    ASSERT_NE(back->inventory, nullptr);
    EXPECT_EQ(back->inventory->stacks, nullptr);
    for (int i = 0; i < kCharaHotkeyCount; ++i) {
        EXPECT_EQ(back->hotkeys[i].kind, CHotkeySlot::kEmpty);
        EXPECT_EQ(back->hotkeys[i].record, nullptr);
    }
    harness_.Scenario().charaList = data_.get();
}

TEST_F(CharaRecordTest, IdsThatResolveNowhereDropNodesAndEmptySlots) {
    Record r;
    r.dataId = 42;  // a definition a game update removed
    r.groupId = 9;  // no such group loaded
    r.partyId = 3;
    r.disorders = {{1, 30, -1.0f}, {8, 30, -1.0f}};
    r.stacks = {{5, 2}, {77, 1}};
    r.magic = {1, 5};
    r.slots = {{1, 0, 99, 0, -1}, {7, 1, 3, 88, -1}, {2, 2, 0, 0, 0}};
    r.skills = {{6, 2}, {1, 2}};
    r.hotkeys[0] = {7, 1};  // no such kind
    r.hotkeys[1] = {1, 99};
    r.hotkeys[2] = {2, 5};
    r.hotkeys[3] = {0, 5};
    r.hotkeys[4] = {2, 1};
    r.hotkeys[5] = {1, 0};
    CChara* c = Read(r.Encode());
    ASSERT_NE(c, nullptr);
    loose_.push_back(c);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->group, nullptr);
    EXPECT_EQ(c->partyId, 3);
    EXPECT_EQ(CRecord::Count(c->disorders), 1);
    EXPECT_EQ(Stacks(*c->inventory), (std::vector<std::string>{"herb x2"}));
    EXPECT_EQ(CRecord::Count(c->magic), 1);
    EXPECT_EQ(CRecord::Count(c->skills), 1);
    EXPECT_EQ(c->skills->level, 2);
    // Every slot stays for the links: the missing item empties slot 0, the missing place and
    // ammunition leave slot 1 with the bow, and slot 2 cannot link to an empty slot.
    ASSERT_EQ(CRecord::Count(c->equipSlots), 3);
    EXPECT_EQ(Worn(c), (std::vector<std::string>{"-", "bow", "-"}));
    EXPECT_EQ(Slot(c, 1)->Place(), nullptr);
    EXPECT_EQ(Slot(c, 1)->ammunition, nullptr);
    // A kind the writer never stores reads as empty; a kept kind whose record is gone, or that
    // names none, stays without one.
    const uint32_t kinds[] = {CHotkeySlot::kEmpty, CHotkeySlot::kItem,  CHotkeySlot::kMagic,
                              CHotkeySlot::kEmpty, CHotkeySlot::kMagic, CHotkeySlot::kItem};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c->hotkeys[i].kind, kinds[i]) << i;
        EXPECT_EQ(c->hotkeys[i].record, i == 4 ? bolt_ : nullptr) << i;
    }
    // Without a definition the character is still whole: it writes id 0 and draws nothing.
    std::vector<uint8_t> again = Written(c);
    CChara* third = Read(again);
    ASSERT_NE(third, nullptr);
    loose_.push_back(third);
    EXPECT_EQ(Written(third), again);
}

TEST_F(CharaRecordTest, OnlyAnEarlierSlotHoldingItsOwnItemIsALink) {
    Record r;
    r.slots = {{1, 0, 2, 0, -1}, {2, 1, 0, 0, 0}, {3, 2, 0, 0, -5},
               {4, 3, 0, 0, 3},  {5, 4, 0, 0, 5}, {5, 5, 0, 0, 1},
               {5, 6, 1, 0, 99}, {5, 7, 0, 0, 6}, {5, 8, 0, 0, 2}};
    CChara* c = Read(r.Encode());
    ASSERT_NE(c, nullptr);
    loose_.push_back(c);
    // Slot 1 links to the pike; -5, its own, a later, a linked, past the end and an empty
    // slot give no link; slot 7 links to slot 6's sword.
    EXPECT_EQ(Worn(c),
              (std::vector<std::string>{"pike", "+0", "-", "-", "-", "-", "sword", "+6", "-"}));
}

// A game patched since the save, or an older install: the highest level lowered below the
// character's, or its definition gone. What the save holds stands, through the next save too.
TEST_F(CharaRecordTest, AStoredLevelAndStatusStandWhateverTheDefinitionSaysNow) {
    enum Now { kUnchanged, kLowered, kGone };
    for (int32_t level : {1, 3, 99}) {
        for (Now now : {kUnchanged, kLowered, kGone}) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", definition " << now);
            data_->highestLevel.value = 99;
            CChara* c = NewChara(level);
            loose_.push_back(c);
            ASSERT_EQ(c->level, level);
            c->exp += 5;  // partway to the next level: nothing of this is recalculated
            c->life -= 1;
            const std::vector<uint8_t> bytes = Written(c);
            if (now == kLowered) data_->highestLevel.value = level - 1;
            if (now == kGone) harness_.Scenario().charaList = nullptr;
            CChara* back = Read(bytes);
            ASSERT_NE(back, nullptr);
            loose_.push_back(back);
            CChara* again = Read(Written(back));
            ASSERT_NE(again, nullptr);
            loose_.push_back(again);
            harness_.Scenario().charaList = data_.get();
            for (const CChara* read : {back, again}) {
                EXPECT_EQ(read->data, now == kGone ? nullptr : data_.get());
                EXPECT_EQ(read->level, level);
                for (int i = 0; i < kStatusSlotCount; ++i)
                    EXPECT_EQ(read->GetStatus(i), c->GetStatus(i)) << "status " << i;
            }
            // Without the definition the next save writes its id as 0: the others byte for byte.
            if (now != kGone) {
                EXPECT_EQ(Written(again), bytes);
            }
        }
    }
}

TEST_F(CharaRecordTest, OutOfRangeValuesAreClampedOrKept) {
    struct Case {
        int32_t dataId, highest, level, dir, expectLevel;
    };
    // Below 1 the level is 1; a damaged one far above the definition's highest level is bounded
    // at 9999 (a definition whose own range reaches further keeps it).
    const Case cases[] = {
        {1, 10, 0, 7, 1},          {1, 10, -1, -1, 1}, {1, 10, -5, 2, 1},
        {1, 10, INT_MAX, 3, 9999}, {1, 10, 4, 2, 4},   {1, 10, 9999, 0, 9999},
        {0, 10, INT_MAX, 0, 9999}, {0, 10, 5, 0, 5},   {1, INT_MAX, INT_MAX, 0, INT_MAX}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dataId << " " << k.highest << " " << k.level);
        data_->highestLevel.value = k.highest;
        Record r;
        r.dataId = k.dataId;
        r.level = k.level;
        r.dir = k.dir;
        r.status[5] = std::nanf("");  // life
        r.status[0] = -3.0f;
        CChara* c = Read(r.Encode());
        ASSERT_NE(c, nullptr);
        loose_.push_back(c);
        EXPECT_EQ(c->level, k.expectLevel);
        EXPECT_EQ(c->dir, k.dir);
        EXPECT_TRUE(std::isnan(c->life));  // the stored values stand
        EXPECT_EQ(c->exp, -3.0f);
    }
    // At the bound the curves stay finite even over the narrowest range, with the widest span
    // of their ends and a steep exponent.
    data_->highestLevel.value = 2;
    for (CGrowthParam& g : data_->growth) g = CGrowthParam(INT_MIN, INT_MAX, 7.0f);
    Record r;
    r.level = INT_MAX;
    CChara* c = Read(r.Encode());
    ASSERT_NE(c, nullptr);
    loose_.push_back(c);
    c->RecalcStatus();
    for (int i = 0; i < kStatusSlotCount; ++i) EXPECT_TRUE(std::isfinite(c->GetStatus(i))) << i;
}

TEST_F(CharaRecordTest, ARecordCutAtAnyByteFails) {
    Record r;
    r.disorders = {{1, 30, -1.0f}};
    r.stacks = {{5, 2}};
    r.magic = {1};
    r.slots = {{1, 0, 2, 0, -1}, {2, 1, 0, 0, 0}};
    r.skills = {{1, 1}};
    const std::vector<uint8_t> bytes = r.Encode();
    CChara* whole = Read(bytes);
    ASSERT_NE(whole, nullptr);
    delete whole;
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_EQ(Read(cut), nullptr) << n;
    }
}

// ---- The registered characters ----------------------------------------------------------------

class RegisteredCharasTest : public CharaRecordTest {
protected:
    std::vector<uint8_t> Section() {
        return Saved([](CDataFile& f) { return SaveRegisteredCharas(f); });
    }
    static bool LoadSection(const std::vector<uint8_t>& bytes) {
        CDataFile in;
        in.OpenMemory(bytes);
        return LoadRegisteredCharas(in);
    }
};

TEST_F(RegisteredCharasTest, AnEmptyListIsOneZeroWord) {
    EXPECT_EQ(Section(), (std::vector<uint8_t>{0, 0, 0, 0}));
    ASSERT_TRUE(LoadSection({0, 0, 0, 0}));
    EXPECT_EQ(g_registeredCharas, nullptr);
}

TEST_F(RegisteredCharasTest, ThreeHundredComeBackInOrderAndRegistered) {
    for (int id = 1; id <= 300; ++id) ASSERT_TRUE(RegisterChara(id * 2, NewChara(1 + id % 10)));
    const std::vector<uint8_t> bytes = Section();
    ClearRegisteredCharas();
    ASSERT_TRUE(LoadSection(bytes));
    EXPECT_EQ(CRecord::Count(g_registeredCharas), 300);
    EXPECT_EQ(GetRegisteredChara(600)->level, 1 + 300 % 10);
    EXPECT_EQ(Section(), bytes);
}

TEST_F(RegisteredCharasTest, EveryCharacterReadIsRegisteredAndBadKeysAreDropped) {
    Record unflagged;
    unflagged.registered = 0;
    unflagged.status[5] = 10.0f;  // alive, to stand on the map
    Bytes b;
    const int32_t keys[] = {3, 0, 3, 1, 8};
    b.u32(1);
    for (size_t i = 0; i < 5; ++i) b.u32(i + 1 < 5 ? 1 : 0).i32(keys[i]).bytes(unflagged.Encode());
    ASSERT_TRUE(LoadSection(b.b));
    std::vector<int32_t> kept;
    for (CCharaList* n = g_registeredCharas; n != nullptr; n = n->Next()) {
        kept.push_back(n->key);
        EXPECT_EQ(n->Chara()->registered, 1);
    }
    EXPECT_EQ(kept, (std::vector<int32_t>{1, 3, 8}));
    // On the map too, the map list leaves it to the registry.
    CChara* c = GetRegisteredChara(3);
    ASSERT_TRUE(c->PutOnMap(1, 1, -1, 0, 0));
    ClearMapCharas();
    EXPECT_EQ(GetRegisteredChara(3), c);
}

TEST_F(RegisteredCharasTest, ASectionCutAnywhereChangesNothing) {
    ASSERT_TRUE(RegisterChara(1, NewChara(2)));
    ASSERT_TRUE(RegisterChara(2, NewChara(3)));
    GetRegisteredChara(2)->AddDisorder(poison_);
    const std::vector<uint8_t> bytes = Section();
    CChara* before = GetRegisteredChara(1);
    for (size_t n = 0; n < bytes.size(); ++n) {
        ASSERT_FALSE(LoadSection(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))))
            << n;
        ASSERT_EQ(GetRegisteredChara(1), before);
        ASSERT_EQ(CRecord::Count(g_registeredCharas), 2);
    }
    ASSERT_TRUE(LoadSection(bytes));
    EXPECT_NE(GetRegisteredChara(1), nullptr);
    EXPECT_EQ(Section(), bytes);
}

// ---- The world's sections ---------------------------------------------------------------------

class WorldSectionsTest : public CharaRecordTest {
protected:
    void SetUp() override {
        CharaRecordTest::SetUp();
        ASSERT_TRUE(InitItemBox(4, "chest", 20));
        FindItemBox(4)->AddItem(herb_, 2);
        ASSERT_EQ(SetGroupRelation(1, 3, CGroupRelationNode::kHostile, 0), 1);
        auto* party = new CParty("band");
        ASSERT_TRUE(AddParty(2, party));
        for (int id = 1; id <= 3; ++id) {
            CChara* c = NewChara(id);
            ASSERT_TRUE(RegisterChara(id * 10, c));
            c->SetGroup(FindGroup(id));
            if (id != 2) c->SetParty(party, true);
        }
        g_currentChara = GetRegisteredChara(30);
        g_commonHotkeys[0] = {CHotkeySlot::kMagic, bolt_};
        g_commonHotkeys[6] = {CHotkeySlot::kItem, herb_};
    }
    std::vector<uint8_t> Sections() {
        return Saved([](CDataFile& f) { return SaveWorldSections(f); });
    }
    static bool LoadSections(const std::vector<uint8_t>& bytes) {
        CDataFile in;
        in.OpenMemory(bytes);
        return LoadWorldSections(in);
    }
    // What a new game's reset leaves: no characters, parties or boxes, the scenario's groups.
    static void Reset() {
        ClearMapCharas();
        ClearRegisteredCharas();
        ClearParties();
        ClearItemBoxes();
        ClearGroups();
        InitGroups();
        ClearCommonHotkeys();
    }
};

TEST_F(WorldSectionsTest, RoundTripIsByteIdentical) {
    const std::vector<uint8_t> bytes = Sections();
    Reset();
    ASSERT_TRUE(LoadSections(bytes));
    EXPECT_EQ(Sections(), bytes);
    // The changed relation, once: the saved groups replaced the reset's.
    EXPECT_EQ(CRecord::Count(g_groups), 3);
    EXPECT_EQ(FindGroup(1)->RelationTo(FindGroup(3)), CGroupRelationNode::kHostile);
    EXPECT_EQ(GetRegisteredChara(20)->group, FindGroup(2));
    CParty* party = FindParty(2);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->MemberCount(), 2);
    EXPECT_EQ(GetRegisteredChara(10)->party, party);
    EXPECT_EQ(GetRegisteredChara(20)->party, nullptr);
    EXPECT_EQ(g_currentChara, GetRegisteredChara(30));
    EXPECT_EQ(g_commonHotkeys[0].record, bolt_);
    EXPECT_EQ(g_commonHotkeys[6].kind, CHotkeySlot::kItem);
    EXPECT_EQ(FindItemBox(4)->CountItem(herb_), 2);
}

TEST_F(WorldSectionsTest, AHotkeyWhoseMagicIsGoneKeepsItsKindAndIsSavedWithIt) {
    const std::vector<uint8_t> bytes = Sections();
    Reset();
    bolt_->id = 77;  // the scenario has no magic under the stored id any more
    const bool loaded = LoadSections(bytes);
    bolt_->id = 1;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(g_commonHotkeys[0].kind, CHotkeySlot::kMagic);
    EXPECT_EQ(g_commonHotkeys[0].record, nullptr);
    EXPECT_EQ(g_commonHotkeys[6].record, herb_);
    // Its row names the kind with "(-)"; a use does nothing.
    harness_.Scenario().terms[1].Assign("Magic");
    std::vector<std::string> pushed;
    SetTraceSink([&](const std::string& line) { pushed.push_back(line); });
    CMessageWindow window;
    window.Init(0, 0, 20, 12, 1);
    g_commonHotkeys[0].Label(&window);
    SetTraceSink(nullptr);
    EXPECT_EQ(pushed, std::vector<std::string>{"push #FFFFFF \"Magic(-)\""});
    EXPECT_FALSE(g_commonHotkeys[0].Use(4, 1));
    EXPECT_FALSE(g_commonHotkeys[0].SlotMenu(4, 1));
    // The next save writes the kind again, without an id.
    const std::vector<uint8_t> again = Sections();
    const size_t first = again.size() - 8 * kCommonHotkeyCount;
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + long(first), again.begin() + long(first) + 8),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WorldSectionsTest, AnUnknownCurrentIdGivesNoOperatedCharacter) {
    g_currentChara = nullptr;
    std::vector<uint8_t> bytes = Sections();
    const size_t idAt = bytes.size() - 4 - 8 * kCommonHotkeyCount;
    bytes[idAt] = 99;
    Reset();
    ASSERT_TRUE(LoadSections(bytes));
    EXPECT_EQ(g_currentChara, nullptr);
}

TEST_F(WorldSectionsTest, CutAnywhereFailsLeavingOnlyWholeLinkedObjects) {
    const std::vector<uint8_t> bytes = Sections();
    for (size_t n = 0; n < bytes.size(); ++n) {
        Reset();
        ASSERT_FALSE(LoadSections(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))))
            << n;
        // The characters come all or none, registered; members are registered characters.
        const int count = CRecord::Count(g_registeredCharas);
        ASSERT_TRUE(count == 0 || count == 3) << n;
        for (CCharaList* c = g_registeredCharas; c != nullptr; c = c->Next())
            ASSERT_EQ(c->Chara()->registered, 1);
        for (CPartyList* p = g_parties; p != nullptr; p = p->Next())
            for (CCharaList* m = p->Party()->members; m != nullptr; m = m->Next())
                ASSERT_EQ(m->Chara()->party, p->Party()) << n;
        for (const CHotkeySlot& slot : g_commonHotkeys) ASSERT_EQ(slot.kind, CHotkeySlot::kEmpty);
    }
}

}  // namespace
}  // namespace worldtest
