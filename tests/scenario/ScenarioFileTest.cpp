// The scenario root and file: the minimal payload byte for byte, whole-file read-back, versions
// and their messages, the resolve pass, the accessors, the sheets and damaged payloads.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Bitmap.h"
#include "platform/host/TextCodec.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/Accessors.h"
#include "scenario/ListIndex.h"
#include "scenario/OwnedList.h"
#include "scenario/Sheets.h"
#include "tests/scenario/ScenarioFileSupport.h"
#include "tests/scenario/SmallScenario.h"

namespace kestu::test {
namespace {

// Keeps the raw text of every box shown.
class BoxWatch : public HeadlessHost {
public:
    // Stores the text before forwarding, so the answer is still whatever the headless host gives.
    // Tests compare `texts` as raw bytes and clear it themselves between cases.
    BoxAnswer ShowBox(std::string_view caption, std::string_view text,
                      BoxButtons buttons) override {
        texts.emplace_back(text);
        return HeadlessHost::ShowBox(caption, text, buttons);
    }
    std::vector<std::string> texts;
};

class ScenarioFileTest : public ScenarioTest {
protected:
    // The box sink does nothing, which keeps expected message boxes out of the test output;
    // BoxWatch still collects their texts.
    ScenarioFileTest() : scope_(host_) {
        host_.SetBoxSink([](const std::string&) {});
    }

    // Makes `root` the process's root for a test's accessor calls; the fixture's own comes back.
    class UseRoot {
    public:
        // The fixture deletes g_scenarioData in TearDown, so a test's own root must not stay
        // there. Declare a UseRoot after the root it points to: it is then destroyed first and
        // puts the old pointer back before that root is freed.
        explicit UseRoot(CScenarioData& root) : before_(g_scenarioData) { g_scenarioData = &root; }
        ~UseRoot() { g_scenarioData = before_; }

    private:
        CScenarioData* before_;
    };

    // Writes the root through a real data file in the scratch folder and returns the bytes. A
    // failed save marks the test as failed but doesn't stop it, so the comparison that follows
    // still runs.
    Bytes Save(CScenarioData& root) {
        bool ok = false;
        Bytes bytes = WrittenBytes(project_, [&](CDataFile& f) { ok = root.Save(f); });
        EXPECT_TRUE(ok);
        return bytes;
    }

    // host_ must stay declared before scope_, which is built from it: members are constructed in
    // this order and destroyed in reverse, so the scope ends while its host still exists.
    BoxWatch host_;
    ScopedHost scope_;
};

// A payload whose version word is replaced (it follows the key text).
Bytes WithVersion(Bytes payload, const CScenarioData& root, uint32_t version) {
    // The key is stored as a 4-byte length, its text and one more byte. For "small key" (9
    // characters) the version word therefore starts at 4 + 9 + 1 = 14. The payload is taken by
    // value, so the caller's bytes stay as they were and can be reused for the next version.
    const size_t at = 4 + root.scenarioKey.length + 1;
    std::memcpy(payload.data() + at, &version, 4);
    return payload;
}

// Checks the thirteen list heads, plus the title and the first term as samples of the header
// texts. The scenario key is left out on purpose: it comes before the version word, so a refused
// file may already have filled it.
bool RootIsEmpty(const CScenarioData& root) {
    return !root.attributeList && !root.disorderList && !root.magicList && !root.itemClassList &&
           !root.equipPlaceList && !root.itemList && !root.skillList && !root.groupList &&
           !root.charaList && !root.surfaceListCopy && !root.surfaceList && !root.objectListCopy &&
           !root.objectList && root.title.length == 0 && root.terms[0].length == 0;
}

// ---- The payload --------------------------------------------------------------------------

TEST_F(ScenarioFileTest, MinimalPayloadIsByteExact) {
    // The expected payload is spelled out field by field, without the saving code, so any change
    // of order, width or default value shows up as a difference. The same bytes are then loaded,
    // which ties reader and writer to one layout.
    ByteBuilder b;
    b.Str("k").U32(203);
    for (int i = 0; i < 9; ++i) b.Str("");
    b.I32(0);
    // 109 empty texts in a row: the 100 terms, two music names, six system sounds and the font
    // name, in the order in which the read-back test below checks them.
    for (int i = 0; i < 100 + 2 + 6 + 1; ++i) b.Str("");
    // 28 zero words: 16 system colours, 6 regeneration rates and 6 settings. The rates are floats,
    // but 0.0f has all bits clear, so a zero integer word gives the same bytes.
    for (int i = 0; i < 16 + 6 + 6; ++i) b.U32(0);
    // An empty root has null list heads, yet each list is expected in the payload as one default
    // record, not as a lone zero word. That is why loading it back gives lists of length 1.
    const auto named = [&] { b.U32(1).Named(0, 0, ""); };  // list word, one record with id 0
    named();
    b.U32(0xFFFFFF).U32(0);  // attribute: colour, no relations
    named();
    b.Str("\x96\xa2\x92\xe8").U32(0xFFFFFF).U32(0).U32(0).U32(0).U32(0);  // disorder
    // Magic has its kind between the list word and the record, so named() can't be used here. The
    // reader needs the kind first, because it decides which class of record to create. Items below
    // follow the same pattern.
    b.U32(1).I32(0).Named(0, 0, "").I32(0).I32(0).I32(1).I32(0).Str(".wav").Str(".wav");
    b.I32(0).I32(0).Str("").U32(0);  // plain magic
    named();
    b.I32(0).I32(0).I32(0);  // item class
    named();                 // equipment place
    b.U32(1).I32(0).Named(0, 0, "").U32(0).U32(0).U32(0).I32(0).I32(0).I32(1).Str(".wav");
    b.Str("").U32(0).U32(0);  // plain item
    named();
    b.I32(1).I32(1).Str("").U32(0);  // skill
    named();
    b.U32(0);  // group
    named();
    b.U32(0).I32(100).I32(10).I32(10).I32(0).I32(200).Str(".wav").Str("").U32(0xFF0000).I32(0);
    // The default growth curves of a new character, as pairs of whole numbers. The float behind
    // each pair is 1.5 for all thirteen, so it is written in the loop and not listed here.
    const int32_t curves[13][2] = {{1000, 100000}, {30, 15},   {50, 500}, {10, 100}, {10, 100},
                                   {10, 100},      {10, 100},  {10, 100}, {5, 10},   {80, 120},
                                   {80, 120},      {10, 1000}, {10, 1000}};
    for (const auto& c : curves) b.I32(c[0]).I32(c[1]).F32(1.5f);
    // Six zero words stand for the character's six empty sublists. Unlike the root's lists, an
    // empty sublist is just a zero presence word with no default record behind it.
    for (int l = 0; l < 6; ++l) b.U32(0);
    // Surface kinds are stored twice in a row: the first list goes to surfaceListCopy, the second
    // to surfaceList. Object kinds do the same below. Both copies have to be written even when
    // they are empty.
    for (int copy = 0; copy < 2; ++copy) {
        named();
        b.I32(0).I32(0).I32(0).U32(0).U8(0).I32(0).I32(0).I32(1);  // surface kind
    }
    for (int copy = 0; copy < 2; ++copy) {
        named();
        b.I32(0).I32(0).U32(0).U8(0).I32(0).I32(0).I32(0).I32(0);  // object kind
    }

    // Only the key is set. Everything else in the expected bytes comes from the defaults of a
    // fresh root and of the records that saving adds.
    CScenarioData empty;
    empty.scenarioKey.Assign("k");
    EXPECT_EQ(Save(empty), b.Bytes());

    CScenarioData root;
    // Checking `ok` alone would miss a reader that stops early, so `consumed` must also reach the
    // end of the payload.
    const PayloadResult r = LoadPayload(root, b.Bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, r.size);
    EXPECT_TRUE(host_.texts.empty());  // 203 loads silently
    EXPECT_EQ(g_dataVersion, 203u);
    EXPECT_EQ(CRecord::Count(root.itemList), 1);
    // Compares the exact class, since a derived item class would also fit in the list. Kind 0 has
    // to give a plain CItemData.
    EXPECT_EQ(TypeOf(*root.itemList), typeid(CItemData));
    EXPECT_EQ(CRecord::Count(root.objectList), 1);
    for (uint32_t word : root.listWords) EXPECT_EQ(word, 1u);
}

// Builds, saves and loads a root whose values are nearly all derived from their slot number, so
// two swapped fields can't pass unnoticed. After the comparison the loaded root is resolved and
// saved again.
TEST_F(ScenarioFileTest, WholeFileReadsBackEveryField) {
    auto built = BuildSmallRoot();
    const Bytes bytes = Save(*built);
    CScenarioData root;
    const PayloadResult r = LoadPayload(root, bytes);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, r.size);

    EXPECT_EQ(Text(root.scenarioKey), "small key");
    EXPECT_EQ(Text(root.sourceName), "source");
    EXPECT_EQ(Text(root.creditLine2), "credit 2");
    EXPECT_EQ(Text(root.extraCommandFunction), "extraFn");
    EXPECT_EQ(root.saveSlotCount.value, 12);
    for (int t = 0; t < kTermCount; ++t)
        EXPECT_EQ(Text(root.terms[t]), "term " + std::to_string(t));
    EXPECT_EQ(Text(root.titleMusic), "opening.mid");
    EXPECT_EQ(Text(root.gameOverMusic), "ending.mid");
    for (int s = 0; s < kSystemSoundCount; ++s)
        EXPECT_EQ(Text(root.systemSounds[s]), "sound" + std::to_string(s) + ".wav");
    EXPECT_EQ(Text(root.fontName), "font face");
    // Each slot has its own grey: slot 0 is 0x010101, slot 9 is 0x0A0A0A and slot 15 is 0x101010.
    // A colour read into the wrong slot therefore differs.
    for (int c = 0; c < kSystemColorCount; ++c)
        EXPECT_EQ(root.systemColors[c], 0x010101u * (c + 1));
    // Values such as 3.25 are exact in binary floating point, so comparing them with EXPECT_EQ
    // needs no tolerance.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(root.regenRates[i].AsFloat(), i + 0.25f);
        EXPECT_EQ(root.settings[i].value, 100 + i);
    }
    // The copies hold one record where the lists in use hold two, so mixing up the two stored
    // lists would already change these counts.
    const std::pair<CRecord*, int> counts[] = {
        {root.attributeList, 2},   {root.disorderList, 1},   {root.magicList, 3},
        {root.itemClassList, 2},   {root.equipPlaceList, 2}, {root.itemList, 8},
        {root.skillList, 2},       {root.groupList, 2},      {root.charaList, 2},
        {root.surfaceListCopy, 1}, {root.surfaceList, 2},    {root.objectListCopy, 1},
        {root.objectList, 2}};
    for (const auto& [list, n] : counts) EXPECT_EQ(CRecord::Count(list), n);
    // The first copies are kept apart from the lists in use, and never resolved.
    EXPECT_EQ(Text(static_cast<CNamedRecord*>(root.surfaceListCopy)->name), "old grass");
    EXPECT_EQ(Text(static_cast<CNamedRecord*>(root.objectListCopy)->name), "old wall");
    root.ResolveReferences();
    EXPECT_EQ(static_cast<CSurfaceData*>(root.surfaceListCopy)->nextKind.record, nullptr);
    // Saving after the resolve pass must give the original bytes: resolving adds record pointers
    // but may not change the ids that go into the file, not even those that found nothing.
    EXPECT_EQ(Save(root), bytes);
}

// ---- Versions -----------------------------------------------------------------------------

TEST_F(ScenarioFileTest, VersionsAndTheirMessages) {
    // One saved payload is loaded again and again with only its version word changed. Versions up
    // to 203 load, older ones with a message that they are out of date; anything above 203 is
    // refused with a different message.
    auto built = BuildSmallRoot();
    // A text that differs from the built-in one, so the rows can tell whether the stored term was
    // kept or replaced.
    built->terms[kHotkeyTerm].Assign("own");
    const Bytes bytes = Save(*built);
    const std::string older = Cp932Literal(
        "古いバージョン 2.02 のデータファイルです。\n保存すると自動的にアップデートされます。");
    const std::string newer = Cp932Literal(
        "新しいバージョン 2.04 "
        "のデータファイルです。\n公式サイトにて本体をアップデートしてください。");
    // The literal is split after \x83 because a hex escape takes in every hex digit that follows
    // it. Joined up, the letter b would become part of the escape and not a byte of its own.
    const std::string hotkey =
        "\x83z\x83"
        "b\x83g\x83L\x81[";  // ホットキー
    // Checks the hand-written bytes against the encoder, so a mistake in either one shows here and
    // not as a puzzling mismatch in the version 200 row.
    ASSERT_EQ(hotkey, Cp932Literal("ホットキー"));
    auto newerText = [](const char* number) {
        return Cp932Literal("新しいバージョン ") + number +
               Cp932Literal(
                   " のデータファイルです。\n公式サイトにて本体をアップデートしてください。");
    };
    auto olderText = [](const char* number) {
        return Cp932Literal("古いバージョン ") + number +
               Cp932Literal(" のデータファイルです。\n保存すると自動的にアップデートされます。");
    };

    // What one version word should lead to. `term75` is only compared for rows that load.
    struct Row {
        uint32_t version;
        bool loads;
        std::string message;  // empty: none
        std::string term75;
    };
    // The number shown is the version divided by 100 with two decimals, so 202 reads 2.02. The
    // last two rows have the top bit set: read as signed they would be negative and pass for old
    // files, whereas unsigned 2147483648 must be refused and shown as 21474836.48. At 200 the
    // stored hotkey term gives way to the built-in text; from 201 on it is kept.
    const Row rows[] = {
        {203, true, "", "own"},
        {202, true, older, "own"},
        {201, true, olderText("2.01"), "own"},
        {200, true, olderText("2.00"), hotkey},
        {204, false, newer, ""},
        {0x80000000u, false, newerText("21474836.48"), ""},
        {0xFFFFFFFFu, false, newerText("42949672.95"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        // The host is shared by all rows, so messages from the row before must be dropped first.
        host_.texts.clear();
        CScenarioData root;
        const PayloadResult r = LoadPayload(root, WithVersion(bytes, *built, row.version));
        EXPECT_EQ(r.ok, row.loads);
        // A refused version leaves the loader by an exception, which LoadPayload catches and
        // reports. The older versions must get through without one.
        EXPECT_EQ(r.threw, !row.loads);
        if (row.message.empty()) {
            EXPECT_TRUE(host_.texts.empty());
        } else {
            // Comparing the whole vector also checks that the box came up exactly once.
            EXPECT_EQ(host_.texts, std::vector<std::string>{row.message});
        }
        // Even at version 200 the stored hotkey term is read and then replaced, so the whole
        // payload is consumed. A refused file stops after the key and the version word: 4 + 9 + 1
        // + 4 = 18 bytes for "small key".
        if (row.loads) {
            EXPECT_EQ(r.consumed, r.size);
            EXPECT_EQ(Text(root.terms[kHotkeyTerm]), row.term75);
        } else {
            // Nothing is read behind the version word.
            EXPECT_EQ(r.consumed, 4 + built->scenarioKey.length + 1 + 4u);
            EXPECT_TRUE(RootIsEmpty(root));
        }
    }
}

// ---- Resolving ----------------------------------------------------------------------------

CNamedRecord* Find(CRecord* list, int32_t id) {
    // Looks up by id, not by position. The result is typed as CNamedRecord so that it can stand
    // beside the `record` pointers in the table of the resolve test.
    return CRecord::FindById(list, id);
}

// Takes a position counted from 0, not an id. The dynamic_cast yields null when the record there
// isn't a T, so asking for a class also checks that the right one was created.
template <class T>
T* At(CRecord* list, int n) {
    return dynamic_cast<T*>(CRecord::GetAt(list, n));
}

// Resolving fills the `record` pointer of each reference from its stored id. The table pairs each
// pointer with the record that a direct search of the target list finds, which also proves that
// the right list was searched.
TEST_F(ScenarioFileTest, ResolveTurnsEveryReferenceFieldIntoItsRecord) {
    auto root = BuildSmallRoot();
    root->ResolveReferences();
    CScenarioData& r = *root;
    CRecord* items = r.itemList;
    auto* sword = At<CWeaponData>(items, 0);
    auto* hero = At<CCharaData>(r.charaList, 0);
    struct Row {
        const char* field;
        const CNamedRecord* got;
        const CNamedRecord* want;
    };
    // The three rows that want null cover an effect that gets no record, a class id that isn't in
    // the list, and an id of 0, which means no reference.
    const Row rows[] = {
        {"attribute relation", r.attributeList->relations->ref.record, Find(r.attributeList, 2)},
        {"disorder attributes", r.disorderList->attributes->ref.record, Find(r.attributeList, 1)},
        {"disorder condition", r.disorderList->conditions->reference.record,
         Find(r.attributeList, 2)},
        {"magic attribute", At<CMagicData>(r.magicList, 0)->attribute.record,
         Find(r.attributeList, 1)},
        {"magic prerequisite", At<CMagicData>(r.magicList, 0)->prerequisites->ref.record,
         Find(r.skillList, 1)},
        {"attack disorders", At<CSingleAttackMagicData>(r.magicList, 0)->disorders->ref.record,
         Find(r.disorderList, 1)},
        {"heal disorders", At<CAreaHealMagicData>(r.magicList, 1)->disorders->ref.record,
         Find(r.disorderList, 1)},
        {"summon character", At<CSummonMagicData>(r.magicList, 2)->character.record,
         Find(r.charaList, 2)},
        {"item class", sword->classes->ref.record, Find(r.itemClassList, 1)},
        {"item places", sword->places->ref.record, Find(r.equipPlaceList, 1)},
        {"ammunition class", sword->ammoClass.record, Find(r.itemClassList, 1)},
        {"weapon effect 4", sword->effects->reference.record, Find(r.attributeList, 1)},
        {"weapon effect 5", static_cast<CItemEffect*>(sword->effects->next)->reference.record,
         Find(r.disorderList, 1)},
        {"weapon effect 6", static_cast<CItemEffect*>(sword->effects->next->next)->reference.record,
         nullptr},
        {"medicine disorders", At<CMedicineData>(items, 1)->disorders->ref.record,
         Find(r.disorderList, 1)},
        {"magic book", At<CMagicBookData>(items, 2)->magic.record, Find(r.magicList, 1)},
        {"skill book", At<CSkillBookData>(items, 3)->skill.record, Find(r.skillList, 2)},
        {"charm", At<CCharmData>(items, 4)->magic.record, Find(r.magicList, 3)},
        {"armour places", At<CArmorData>(items, 5)->places->ref.record, Find(r.equipPlaceList, 2)},
        {"armour effect 4", At<CArmorData>(items, 5)->effects->reference.record,
         Find(r.attributeList, 2)},
        {"ammunition effect 1", At<CAmmoData>(items, 6)->effects->reference.record,
         Find(r.disorderList, 1)},
        {"item prerequisite", At<CItemData>(items, 7)->prerequisites->ref.record,
         Find(r.skillList, 1)},
        {"missing class", At<CItemData>(items, 7)->classes->ref.record, nullptr},
        {"skill prerequisite", At<CSkillData>(r.skillList, 1)->prerequisites->ref.record,
         Find(r.skillList, 1)},
        {"group relation", r.groupList->relations->ref.record, Find(r.groupList, 2)},
        {"chara attributes", hero->attributes->ref.record, Find(r.attributeList, 1)},
        {"chara places", static_cast<CRecordRef*>(hero->places->next)->ref.record,
         Find(r.equipPlaceList, 2)},
        {"chara items", hero->items->ref.record, Find(r.itemList, 1)},
        {"chara skills", hero->skills->ref.record, Find(r.skillList, 2)},
        {"chara magic", hero->magic->ref.record, Find(r.magicList, 1)},
        {"chara looks", hero->looks->classes->ref.record, Find(r.itemClassList, 1)},
        {"surface next", At<CSurfaceData>(r.surfaceList, 0)->nextKind.record,
         Find(r.surfaceList, 2)},
        {"object cut-away", At<CObjectData>(r.objectList, 0)->cutAwayKind.record,
         Find(r.objectList, 2)},
        {"object next (id 0)", At<CObjectData>(r.objectList, 0)->nextKind.record, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.got, row.want);
        // If `want` itself were null through a wrong id in the table, an unresolved reference
        // would equal it and pass. So each row must be non-null except the three that expect null.
        // Comparing with std::string compares the text and not the pointers.
        if (row.field != std::string("weapon effect 6") &&
            row.field != std::string("missing class") &&
            row.field != std::string("object next (id 0)")) {
            EXPECT_NE(row.got, nullptr);
        }
    }
    // A reference without a record still has a printable name, so callers can show it without
    // checking first.
    EXPECT_STREQ(At<CItemData>(items, 7)->classes->ref.GetName(), "-");
    // Two classes, one of them no-sale: only the no-sale flag.
    EXPECT_EQ(sword->noSale, 1);
    EXPECT_EQ(sword->noDiscard, 0);
    EXPECT_EQ(sword->noTransfer, 0);
    // A class entry that found no record adds no flag.
    EXPECT_EQ(At<CItemData>(items, 7)->noSale, 0);
    // The wall keeps its cut-away id whether or not it resolved.
    EXPECT_TRUE(At<CObjectData>(r.objectList, 0)->IsWall());
}

// Lists are expected in rising id order, and a search gives up at the first id above the one it
// wants. This pins down that behaviour for a list stored out of order: the record is there but
// isn't found.
TEST_F(ScenarioFileTest, OutOfOrderListResolvesOnlyUpToWhereTheSearchStops) {
    auto root = BuildSmallRoot();
    // Skills stored as 2, 1: a reference to 1 stops at 2 and finds nothing.
    CRecord* slash = root->skillList;
    CRecord* parry = slash->next;
    // The old link has to be cut before the new one is made. Otherwise each skill would point to
    // the other and any walk over the list would never end.
    slash->next = nullptr;
    parry->next = slash;
    root->skillList = static_cast<CSkillData*>(parry);
    root->ResolveReferences();
    auto* manual = At<CSkillBookData>(root->itemList, 3);
    // The skill book wants id 2, now the first record, so it is found. The prerequisite wants id
    // 1, meets 2 first and stops there.
    EXPECT_EQ(manual->skill.record, parry);
    EXPECT_EQ(At<CItemData>(root->itemList, 7)->prerequisites->ref.record, nullptr);
}

// CListIndex has to give the same record as CRecord::FindById, including its early stop. In 2, 1,
// 3 a search for 1 gives nothing, as 2 is already larger, while 3 is found. The lists also cover
// duplicates, negative ids, gaps and a single record.
TEST_F(ScenarioFileTest, IndexAnswersExactlyAsTheWalk) {
    const std::vector<std::vector<int32_t>> lists = {
        {1, 2, 3, 4}, {2, 1, 3}, {5, 3, 4, 6, 6, 9},     {0, 0, 1}, {3, 3, 2, 7},
        {-4, -1, 2},  {9},       {4, 1, 2, 3, 8, 5, 10},
    };
    for (const auto& ids : lists) {
        CItemClassData* head = nullptr;
        CRecord* last = nullptr;
        for (int32_t id : ids) {
            auto* r = new CItemClassData;
            r->id = id;
            if (last)
                last->next = r;
            else
                head = r;
            last = r;
        }
        // The owner is declared before the index, so the records the index refers to outlive it.
        std::unique_ptr<CItemClassData> owner(head);
        const CListIndex index(head);
        // Runs from below the smallest id (-4) to above the largest (10), so misses at both ends
        // and in the gaps are compared as well as the hits.
        for (int32_t id = -5; id <= 12; ++id)
            EXPECT_EQ(index.Find(id), CRecord::FindById(head, id)) << ids.size() << ": " << id;
    }
}

// With 200000 records, code that called itself once per record could run out of stack. Saving,
// loading, resolving and the destruction of both roots at the end of the test all have to get
// through a list of this length.
TEST_F(ScenarioFileTest, LongListsLoadResolveAndDeleteInLoops) {
    CScenarioData big;
    FillHeader(big);
    const int kItems = 200000;
    CItemData* first = nullptr;
    CRecord* last = nullptr;
    for (int i = 1; i <= kItems; ++i) {
        auto* item = new CItemData;
        item->id = i;
        // Appending through `last` keeps building the list linear; finding the tail anew for each
        // record would not be.
        if (last)
            last->next = item;
        else
            first = item;
        last = item;
    }
    big.itemList = first;
    const Bytes bytes = Save(big);
    CScenarioData root;
    ASSERT_TRUE(LoadPayload(root, bytes).ok);
    EXPECT_EQ(CRecord::Count(root.itemList), kItems);
    root.ResolveReferences();
}

// ---- Accessors ----------------------------------------------------------------------------

TEST_F(ScenarioFileTest, AccessorsReadTheirSlots) {
    auto root = BuildSmallRoot();
    // The accessors take no arguments and read g_scenarioData, so the small root has to be put
    // there first.
    UseRoot use(*root);
    struct Term {
        const char* (*get)();
        int slot;
    };
    // Ties each getter to its term slot. The slots run from 0 to 75 without 53, so the numbers
    // must be kept explicit and can't be replaced by a running index.
    const Term terms[] = {
        {GetTermItem, 0},          {GetTermMagic, 1},
        {GetTermEquip, 2},         {GetTermSkill, 3},
        {GetTermStatus, 4},        {GetTermParty, 5},
        {GetTermMap, 6},           {GetTermSystem, 7},
        {GetTermCancel, 8},        {GetTermLevel, 9},
        {GetTermExp, 10},          {GetTermAp, 11},
        {GetTermHp, 12},           {GetTermMp, 13},
        {GetTermAttack, 14},       {GetTermDefense, 15},
        {GetTermMagicAttack, 16},  {GetTermMagicDefense, 17},
        {GetTermFaction, 18},      {GetTermAttribute, 19},
        {GetTermDisorder, 20},     {GetTermItemCapacity, 21},
        {GetTermBelongings, 22},   {GetTermMoney, 23},
        {GetTermCurrency, 24},     {GetTermSkillLevel, 25},
        {GetTermItemKind, 26},     {GetTermWeapon, 27},
        {GetTermArmor, 28},        {GetTermAmmo, 29},
        {GetTermMedicine, 30},     {GetTermMagicBook, 31},
        {GetTermSkillBook, 32},    {GetTermCharm, 33},
        {GetTermEquipPlace, 34},   {GetTermApCapacity, 35},
        {GetTermRangedWeapon, 36}, {GetTermMinRange, 37},
        {GetTermMaxRange, 38},     {GetTermAmmoClass, 39},
        {GetTermItemClass, 40},    {GetTermSpecialEffect, 41},
        {GetTermMagicKind, 42},    {GetTermAreaAttack, 43},
        {GetTermSingleAttack, 44}, {GetTermAreaHeal, 45},
        {GetTermSingleHeal, 46},   {GetTermSummon, 47},
        {GetTermSpreadAngle, 48},  {GetTermTarget, 49},
        {GetTermQuantity, 50},     {GetTermHealPower, 51},
        {GetTermRangeFactor, 52},  {GetTermLifetime, 54},
        {GetTermStock, 55},        {GetTermDeposit, 56},
        {GetTermWalkSpeed, 57},    {GetTermAttackHitRate, 58},
        {GetTermMagicHitRate, 59}, {GetTermCritical, 60},
        {GetTermKillCount, 61},    {GetTermIncapacitated, 62},
        {GetTermDetail, 63},       {GetTermUse, 64},
        {GetTermCast, 65},         {GetTermDeathCount, 66},
        {GetTermLoadAmmo, 67},     {GetTermLoadGame, 68},
        {GetTermSaveGame, 69},     {GetTermBackToTitle, 70},
        {GetTermQuitGame, 71},     {GetTermOption, 72},
        {GetTermNewGame, 73},      {GetTermCredit, 74},
        {GetTermHotkey, 75},
    };
    for (const Term& t : terms) {
        // Both sides are character pointers, so this compares addresses. A getter that returned a
        // copy with the same letters would fail.
        EXPECT_EQ(t.get(), root->terms[t.slot].text) << t.slot;  // the root's own text
    }
    struct Colour {
        uint32_t (*get)();
        int word;
    };
    // Slots 8 and 11 have no getter in this table, which is why the slot number is given with each
    // one.
    const Colour colours[] = {
        {GetSystemColorKey, 0},   {GetTextColor, 1},     {GetHighlightColor, 2},
        {GetEnabledColor, 3},     {GetDisabledColor, 4}, {GetLinkedSlotColor, 5},
        {GetShadowColor, 6},      {GetDamageColor, 7},   {GetRecoveryColor, 9},
        {GetMpRecoveryColor, 10}, {GetMoneyColor, 12},   {GetDeathTextColor, 13},
        {GetMapMarkerColor, 14},  {GetFpsColor, 15},
    };
    for (const Colour& c : colours) EXPECT_EQ(c.get(), 0x010101u * (c.word + 1)) << c.word;
    float (*const rates[])() = {GetApRegenStand, GetApRegenWalk, GetApRegenDash,
                                GetMpRegenStand, GetMpRegenWalk, GetMpRegenDash};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rates[i](), i + 0.25f) << i;
    // The small root's settings are 100 plus their slot number, so these three values show that
    // the getters read slots 0, 1 and 5.
    EXPECT_EQ(GetUnarmedCriticalRate(), 100);
    EXPECT_EQ(GetCriticalDamageRate(), 101);
    EXPECT_EQ(GetPartyItemRange(), 105);
}

TEST_F(ScenarioFileTest, PlayersPassTheirFileAndFlags) {
    auto root = BuildSmallRoot();
    // A name that is nothing but its extension, to see how the players treat a sound without a
    // real file name.
    root->systemSounds[0].Assign(".wav");
    UseRoot use(*root);
    PlayTitleMusic();
    PlayGameOverMusic();
    bool (*const sounds[])() = {PlayDecideSound, PlayCancelSound,  PlayMenuOpenSound,
                                PlayCursorSound, PlayLevelUpSound, PlayMissSound};
    // The results are ignored here, since the test reads what reached the host. The order of the
    // calls fixes the line numbers checked below.
    for (auto play : sounds) play();
    const std::vector<std::string>& lines = host_.AudioLines();
    // Two pieces of music and six sounds make eight lines. This has to be an ASSERT, because the
    // lines are indexed next.
    ASSERT_EQ(lines.size(), 8u);
    // rfind with position 0 only tests whether the line starts with the text. The rest of the
    // line, with the outcome of playing, is left open here.
    EXPECT_EQ(lines[0].rfind("music \"opening.mid\" loop=1", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("music \"ending.mid\" loop=1", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "sound \".wav\" wait=0 -> 0");  // too short a name: nothing plays
    for (int s = 1; s < 6; ++s)
        EXPECT_EQ(lines[2 + s].rfind("sound \"sound" + std::to_string(s) + ".wav\" wait=0", 0), 0u)
            << lines[2 + s];
}

// ---- Sheets -------------------------------------------------------------------------------

TEST_F(ScenarioFileTest, MissingSheetsAreOneByOneWithoutAMessage) {
    auto root = BuildSmallRoot();
    UseRoot use(*root);
    // A sheet that can't be loaded returns false but still leaves a 1 x 1 bitmap without a colour
    // key, so the global sheet holds a picture either way.
    EXPECT_FALSE(LoadObjectSheet(true));
    EXPECT_TRUE(g_objectSheet.HasSize(1, 1));
    EXPECT_EQ(g_objectSheet.colorKey, kNoColorKey);
    EXPECT_FALSE(LoadCharaSheet());
    EXPECT_TRUE(g_charaSheet.HasSize(1, 1));
    // Not told to load: 1 x 1 even where the file is there.
    ASSERT_TRUE(g_surfaceSheet.Create(4, 4));
    // Puts a real 4 x 4 file where the loader looks. If the `false` below were ignored, the sheet
    // would come back as 4 x 4 and not 1 x 1.
    ASSERT_TRUE(g_surfaceSheet.SaveFile("_Surface.bmp"));
    EXPECT_FALSE(LoadSurfaceSheet(false));
    EXPECT_TRUE(g_surfaceSheet.HasSize(1, 1));
    EXPECT_TRUE(host_.texts.empty());
}

// ---- Damaged payloads ---------------------------------------------------------------------

TEST_F(ScenarioFileTest, PayloadCutAnywhereFailsAndKeepsNothing) {
    // Tries every length from 0 up to one byte short of the full payload, so the data ends once
    // inside each field. Whatever was read before the cut must be released again and must not stay
    // in the root.
    auto built = BuildSmallRoot();
    const Bytes bytes = Save(*built);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CScenarioData root;
        const PayloadResult r = LoadPayload(root, Bytes(bytes.begin(), bytes.begin() + cut));
        // ASSERT ends the test at the first bad cut; otherwise one fault could be reported
        // thousands of times.
        ASSERT_FALSE(r.ok) << cut;
        ASSERT_TRUE(RootIsEmpty(root)) << cut;
    }
}

TEST_F(ScenarioFileTest, HugeTextLengthsFailWithoutAllocating) {
    auto built = BuildSmallRoot();
    const Bytes bytes = Save(*built);
    // The source name's length word (behind key and version), and the first item's name.
    const size_t header = 4 + built->scenarioKey.length + 1 + 4;
    // Finds the first item by its text, so the test doesn't depend on how long the header is. The
    // four bytes before the text are its length word.
    const std::string itemName = "sword";
    const auto found = std::search(bytes.begin(), bytes.end(), itemName.begin(), itemName.end());
    ASSERT_NE(found, bytes.end());
    const size_t record = size_t(found - bytes.begin()) - 4;
    for (size_t at : {header, record}) {
        // Two kinds of bad length: 0xFFFFFFFF, which wraps to 0 when one is added in 32 bits, and
        // the size of the whole payload, which looks plausible but is more than can remain behind
        // the length word.
        for (uint32_t length : {0xFFFFFFFFu, uint32_t(bytes.size())}) {
            Bytes damaged = bytes;
            std::memcpy(damaged.data() + at, &length, 4);
            CScenarioData root;
            EXPECT_FALSE(LoadPayload(root, damaged).ok) << at << " " << length;
            EXPECT_TRUE(RootIsEmpty(root));
        }
    }
}

}  // namespace
}  // namespace kestu::test
