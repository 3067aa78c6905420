// The learned magic: its order, its stored form (a magic the scenario lost is dropped, a long
// list loads in a loop), the menu lines with their costs, the description window, and the
// target rows of single-target magic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "platform/PathResolver.h"
#include "platform/Trace.h"
#include "scenario/AttributeData.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "tests/world/CharaFixture.h"
#include "tools/pack/TempFolder.h"
#include "world/model/Group.h"
#include "world/model/MagicEntry.h"
#include "world/window/MessageWindow.h"
#include "world/window/TextLine.h"

namespace {

using worldtest::CharaTest;

constexpr int kZ = 0x5A;  // decide

// A magic whose description says what it was asked.
class Telling : public CMagicData {
public:
    using CMagicData::CMagicData;
    // Records the arguments for the test to compare, then pushes the name in 0x123456. No system
    // colour set by the fixture has that value, so the pushed line in the trace must come from
    // here.
    void Describe(CMessageWindow* window, CChara* chara, int level, float power) override {
        asked.push_back({chara, level, power});
        window->PushString(name.text, 0x123456, 0);
    }
    struct Ask {
        CChara* chara;
        int level;
        float power;
    };
    std::vector<Ask> asked;
};

// Shared ground for the tests: the trace sink gathers what the window and menu code report, Take()
// turns it into comparable rows, and AsScenarioList(), Saved() and Words() serve the tests of the
// stored form. The magics are locals of each test, so links to them must be cut before they go out
// of use.
class LearnedMagic : public CharaTest {
protected:
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        // Three distinct colours, so that the colour in a trace line tells which entry was used:
        // #FFFFFF, #00FF00 or #808080.
        root.systemColors[1] = 0xFFFFFF;  // text
        root.systemColors[3] = 0x00FF00;  // enabled
        root.systemColors[4] = 0x808080;  // disabled
        // Terms 12 and 13 are the units in the cost text, as in " (2HP, 3MP)".
        root.terms[12].Assign("HP");
        root.terms[13].Assign("MP");
        window_.Init(0, 0, 20, 20, 0);
        // The sink holds this fixture's pointer, so TearDown has to take it out again before the
        // fixture is destroyed.
        SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
        // The stored form goes through a file of the test's own, so tests run side by side
        // never write one file.
        GetPathResolver().SetProjectFolder(temp_.Path().string() + "/");
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        harness_.Scenario().magicList = nullptr;  // the test's magics are its own
        CharaTest::TearDown();
    }
    // Returns the "push " and "option " lines gathered since the last call and drops the rest. The
    // trace is emptied as well, so a check for another kind of line has to come before Take().
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        for (std::string& line : trace_)
            if (line.rfind("push ", 0) == 0 || line.rfind("option ", 0) == 0) lines.push_back(line);
        trace_.clear();
        return lines;
    }
    // The magics as the scenario's list, ids 1.. in this order.
    void AsScenarioList(std::vector<CMagicData*> magics) {
        // Ids follow the position from 1, and the last magic ends the chain: {&fire, &ice, &wind}
        // get 1, 2 and 3. Entries are stored by these ids, so the order given here decides the
        // expected words.
        for (size_t i = 0; i < magics.size(); ++i) {
            magics[i]->id = int32_t(i + 1);
            magics[i]->next = i + 1 < magics.size() ? magics[i + 1] : nullptr;
        }
        harness_.Scenario().magicList = magics.empty() ? nullptr : magics[0];
    }
    static void Unlink(std::vector<CMagicData*> magics) {
        for (CMagicData* m : magics) m->next = nullptr;
    }
    static std::vector<std::string> Names(const CMagicEntry* head) {
        std::vector<std::string> names;
        for (const CMagicEntry* e = head; e != nullptr; e = e->Next())
            names.push_back(e->Magic() != nullptr ? e->Magic()->name.text : "(none)");
        return names;
    }
    // Writes the list to a file and returns its raw bytes. The file is closed before it is opened
    // again for reading, and each call writes the same name anew, so the bytes are those of the
    // latest list only.
    static std::vector<uint8_t> Saved(CMagicEntry* head) {
        CDataFile out;
        EXPECT_TRUE(out.Open("magic.sav", true));
        EXPECT_TRUE(CMagicEntry::SaveEntries(out, head));
        EXPECT_TRUE(out.Close());
        CDataFile in;
        EXPECT_TRUE(in.Open("magic.sav", false));
        std::vector<uint8_t> bytes(in.GetSize());
        EXPECT_TRUE(in.Read(bytes.data(), uint32_t(bytes.size())));
        return bytes;
    }
    // Lays each word out as four bytes, lowest first, whatever the machine's own order: {1, 9}
    // becomes 01 00 00 00 09 00 00 00.
    static std::vector<uint8_t> Words(std::vector<uint32_t> words) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        return bytes;
    }

    kestu::pack::TempFolder temp_;
    CMessageWindow window_;
    std::vector<std::string> trace_;
};

TEST_F(LearnedMagic, EntriesStayInNameOrder) {
    CMagicData b("B"), a("A"), ab("AB");
    CChara* c = LooseChara();
    // Learned out of order on purpose; 0 is the answer for a newly learned magic.
    for (CMagicData* m : {&b, &a, &ab}) EXPECT_EQ(c->GainMagic(m), 0);
    EXPECT_EQ(c->GainMagic(&a), 4);  // known already
    // The refused second "A" added no entry, and a name that is the start of another comes first:
    // "A" before "AB".
    EXPECT_EQ(Names(c->magic), (std::vector<std::string>{"A", "AB", "B"}));
}

TEST_F(LearnedMagic, TheListRoundTripsAndDropsWhatTheScenarioLost) {
    CMagicData fire("Fire"), ice("Ice"), wind("Wind");
    AsScenarioList({&fire, &ice, &wind});
    CChara* c = LooseChara();
    // Learned as Wind, Fire, Ice, yet the list is in name order, so the ids are stored as 1, 2, 3.
    // The flag is 1 while another entry follows and 0 on the last.
    for (CMagicData* m : {&wind, &fire, &ice}) c->GainMagic(m);
    const std::vector<uint8_t> bytes = Saved(c->magic);
    // Per entry a next flag and the magic's id.
    EXPECT_EQ(bytes, Words({1, 1, 1, 2, 0, 3}));
    CDataFile in;
    in.OpenMemory(bytes);
    CMagicEntry* loaded = nullptr;
    EXPECT_TRUE(CMagicEntry::LoadEntries(in, &loaded));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Fire", "Ice", "Wind"}));
    EXPECT_EQ(Saved(loaded), bytes);
    delete loaded;

    // Ids 9 and 0 are not in the scenario: their entries go, wherever they stand.
    struct Case {
        std::vector<uint32_t> words;
        bool read;
        std::vector<std::string> names;
    };
    // In {1, 9, 1, 2, 0, 3} the head is dropped and Ice becomes the first entry; in {1, 1, 1, 2,
    // 0, 0} the last goes and Ice ends the list. Dropping is no failure. In {1, 1, 1} Fire is
    // whole, but the next flag has no id after it, so the load answers false and keeps Fire.
    const Case cases[] = {
        {{1, 9, 1, 2, 0, 3}, true, {"Ice", "Wind"}},
        {{1, 1, 1, 9, 0, 3}, true, {"Fire", "Wind"}},
        {{1, 1, 1, 2, 0, 0}, true, {"Fire", "Ice"}},
        {{0, 9}, true, {}},
        {{1, 9, 1, 0, 0, 9}, true, {}},
        // A cut list keeps the entries read whole.
        {{1, 1, 1}, false, {"Fire"}},
        {{1, 2, 1, 3, 1}, false, {"Ice", "Wind"}},
        {{}, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.words));
        CDataFile file;
        file.OpenMemory(Words(k.words));
        // Starts as a pointer that is neither null nor usable, so LoadEntries has to set the head
        // itself in every case, even when nothing could be read.
        CMagicEntry* head = reinterpret_cast<CMagicEntry*>(1);
        EXPECT_EQ(CMagicEntry::LoadEntries(file, &head), k.read);
        EXPECT_EQ(Names(head), k.names);
        delete head;
    }
    Unlink({&fire, &ice, &wind});
}

TEST_F(LearnedMagic, AHundredThousandSavedEntriesLoadInALoop) {
    CMagicData fire("Fire"), ice("Ice");
    AsScenarioList({&fire, &ice});
    constexpr int kCount = 100000;
    std::vector<uint32_t> words;
    for (int i = 0; i < kCount; ++i) {
        words.push_back(i + 1 < kCount ? 1 : 0);
        // Id 7 is outside the two-magic scenario. The ids run 1, 2, 7, 2, 1, 7 and so on.
        words.push_back(i % 3 == 2 ? 7 : uint32_t(1 + i % 2));  // every third lost
    }
    CDataFile in;
    in.OpenMemory(Words(words));
    CMagicEntry* loaded = nullptr;
    EXPECT_TRUE(CMagicEntry::LoadEntries(in, &loaded));
    const int kept = CRecord::Count(loaded);
    // 100000 / 3 is 33333 lost entries, which leaves 66667.
    EXPECT_EQ(kept, kCount - kCount / 3);
    const std::vector<uint8_t> bytes = Saved(loaded);
    // A flag and an id take 8 bytes, so 66667 entries make 533336.
    EXPECT_EQ(bytes.size(), size_t(kept) * 8);
    CDataFile again;
    again.OpenMemory(bytes);
    CMagicEntry* reloaded = nullptr;
    EXPECT_TRUE(CMagicEntry::LoadEntries(again, &reloaded));
    EXPECT_EQ(CRecord::Count(reloaded), kept);
    // Without a character the rows are still counted, one per entry.
    EXPECT_EQ(ListMagicRows(reloaded, &window_, nullptr), kept);
    trace_.clear();
    delete loaded;
    delete reloaded;
    Unlink({&fire, &ice});
}

TEST_F(LearnedMagic, MenuLinesShowTheCostsInTheColourOfWhetherTheyCanBePaid) {
    struct Case {
        int32_t lifeCost, magicCost;
        float life, gauge;
        std::vector<std::string> lines;
    };
    // The limit itself pays: a gauge of 5 covers 5MP, while a life of 3.5 does not cover 4HP. Both
    // costs share one text and one colour, so with 2HP and 3MP a gauge of 2 greys the whole text
    // although the life of 9 is enough.
    const Case cases[] = {
        {0, 5, 10, 3, {"option #FFFFFF \"Bolt\"", "push #808080 \" (5MP)\""}},
        {0, 5, 10, 5, {"option #FFFFFF \"Bolt\"", "push #00FF00 \" (5MP)\""}},
        {4, 0, 4, 0, {"option #FFFFFF \"Bolt\"", "push #00FF00 \" (4HP)\""}},
        {4, 0, 3.5f, 9, {"option #FFFFFF \"Bolt\"", "push #808080 \" (4HP)\""}},
        {2, 3, 9, 2, {"option #FFFFFF \"Bolt\"", "push #808080 \" (2HP, 3MP)\""}},
        {2, 3, 9, 9, {"option #FFFFFF \"Bolt\"", "push #00FF00 \" (2HP, 3MP)\""}},
        // A negative cost is a cost too; no cost, the name alone.
        {-2, 0, 0, 0, {"option #FFFFFF \"Bolt\"", "push #00FF00 \" (-2HP)\""}},
        {0, 0, 0, 0, {"option #FFFFFF \"Bolt\""}},
    };
    CChara* c = LooseChara();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines.back());
        CMagicData bolt("Bolt");
        bolt.lifeCost.value = k.lifeCost;
        bolt.magicCost.value = k.magicCost;
        c->life = k.life;
        c->magicGauge = k.gauge;
        CMagicEntry entry(&bolt);
        // The entry stands alone, with no successor, hence one row.
        EXPECT_EQ(ListMagicRows(&entry, &window_, c), 1);
        EXPECT_EQ(Take(), k.lines);
    }
    // From the given entry to the end, each a row.
    CMagicData a("A"), b("B");
    c->GainMagic(&b);
    c->GainMagic(&a);
    EXPECT_EQ(ListMagicRows(c->magic, &window_, c), 2);
    // Starting at the second entry lists only "B", and null lists nothing. The Take() below covers
    // all three calls, so it sees A, B and then B again.
    EXPECT_EQ(ListMagicRows(c->magic->Next(), &window_, c), 1);
    EXPECT_EQ(ListMagicRows(nullptr, &window_, c), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"option #FFFFFF \"A\"", "option #FFFFFF \"B\"",
                                                "option #FFFFFF \"B\""}));
}

TEST_F(LearnedMagic, TheDescriptionWindowAsksTheMagicWithTheCharasLevelAndPower) {
    Telling spell("Spell");
    CChara* c = LooseChara();
    c->level = 7;
    c->magicAttack = 2.5f;
    CMagicEntry entry(&spell);
    // The key press is queued before ShowInfo, because the window waits for it inside that call.
    host_.AtPump(host_.PumpCount() + 3, [](kestu::HeadlessHost& h) { h.Tap(kZ); });
    entry.ShowInfo(2, 3, c);
    ASSERT_EQ(spell.asked.size(), 1u);
    EXPECT_EQ(spell.asked[0].chara, c);
    EXPECT_EQ(spell.asked[0].level, 7);
    EXPECT_EQ(spell.asked[0].power, 2.5f);
    bool waited = false;
    // Has to run before Take(), which would throw the "window message" line away.
    for (const std::string& line : trace_) waited |= line.rfind("window message", 0) == 0;
    EXPECT_TRUE(waited);
    EXPECT_EQ(Take(), (std::vector<std::string>{"push #123456 \"Spell\""}));
}

TEST_F(LearnedMagic, TargetRowsNameEachCandidateItsGroupAndTheCastersRelation) {
    CAttributeData fire("Fire");
    fire.color = 0xFF0000;
    auto* ref = new CCharaAttributeList;
    ref->ref.record = &fire;
    data_->attributes = ref;
    CGroupData ours("Ours"), theirs("Theirs");
    CGroup us(&ours), them(&theirs);
    // Only the caster's group is given a relation; the value 2 shows as 敵対 in the foe's row. The
    // caster's own row shows 自分, and the character without a group gets "-" and 中立.
    us.SetRelation(&them, 2);
    CChara* caster = LooseChara();
    CChara* foe = LooseChara();
    CChara* stray = LooseChara();
    caster->messageName.Assign("Hero");
    foe->messageName.Assign("Orc");
    stray->messageName.Assign("Cat");
    caster->SetGroup(&us);
    foe->SetGroup(&them);
    CCharaList* list = new CCharaList(caster);
    list->next = new CCharaList(foe);
    list->next->next = new CCharaList(stray);
    // Three rows of one option and three pushes each make the twelve lines below.
    EXPECT_EQ(ListTargetRows(list, &window_, caster), 3);
    const std::vector<std::string> lines = Take();
    const std::vector<std::string> want = {
        "option #FFFFFF \"Hero (\"", "push #FF0000 \"Fire\"",
        "push #FFFFFF \")\\n\"",     "push #FFFFFF \"Ours (自分)\"",
        "option #FFFFFF \"Orc (\"",  "push #FF0000 \"Fire\"",
        "push #FFFFFF \")\\n\"",     "push #FFFFFF \"Theirs (敵対)\"",
        "option #FFFFFF \"Cat (\"",  "push #FF0000 \"Fire\"",
        "push #FFFFFF \")\\n\"",     "push #FFFFFF \"- (中立)\""};
    EXPECT_EQ(lines, want);
    // Each row is an option valued with its character.
    std::vector<intptr_t> values;
    // The walk goes from the newest line to the older ones, so each value is put in front to
    // restore the order of the rows. Lines with a negative option index are the pushed parts of a
    // row and are skipped.
    for (const CTextLine* line = window_.lines; line != nullptr; line = line->Older())
        if (line->optionIndex >= 0) values.insert(values.begin(), line->value);
    EXPECT_EQ(values, (std::vector<intptr_t>{intptr_t(caster), intptr_t(foe), intptr_t(stray)}));
    // The groups are locals of this test, so the characters leave them before they are destroyed.
    caster->SetGroup(nullptr);
    foe->SetGroup(nullptr);
    delete list;
}

}  // namespace
