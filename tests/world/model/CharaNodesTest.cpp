// The per-character list nodes: the disorder timers and popups, the learned skills' order, and
// the text helpers as the window's trace shows what they push.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/SkillData.h"
#include "tests/world/CharaFixture.h"
#include "world/model/CharaNodes.h"
#include "world/window/MessageWindow.h"

namespace {

using worldtest::CharaTest;

// One ending condition of a test disorder. As the timer table below shows, type 0 is a duration in
// seconds, type 1 a damage quota and type 2 a cure attribute, the one kind that uses the pointer.
struct Param {
    int32_t type;
    int32_t value;
    const CAttributeData* attribute = nullptr;
};

// Builds a disorder whose conditions and effects stand in the order given. The nodes made from it
// hand back this same pointer from Disorder(), so a test must keep the returned owner in scope for
// as long as its nodes are used.
std::unique_ptr<CDisorderData> Disorder(const char* name, std::vector<Param> params,
                                        std::vector<std::pair<int, float>> effects = {}) {
    auto d = std::make_unique<CDisorderData>(name);
    // link holds the address of the slot to fill next. The cast lets the typed head of the list be
    // filled by the same code as a later entry's next.
    CRecord** link = reinterpret_cast<CRecord**>(&d->conditions);
    for (const Param& p : params) {
        auto* c = new CDisorderParam;
        c->type.value = p.type;
        c->value.value = p.value;
        c->reference.record = const_cast<CAttributeData*>(p.attribute);
        *link = c;
        // Moving on to the new entry's own next appends instead of prepending, so the first
        // condition given stays first.
        link = &c->next;
    }
    link = reinterpret_cast<CRecord**>(&d->effects);
    for (const auto& [type, value] : effects) {
        auto* e = new CDisorderEffect;
        e->type.value = type;
        // Effect values are stored as floats through SetFloat, unlike the plain integers of the
        // conditions above.
        e->value.SetFloat(value);
        *link = e;
        link = &e->next;
    }
    return d;
}

class DisorderNodes : public CharaTest {
protected:
    // Ticks the character's list once at (x, y, z).
    void Tick(CChara& c, float x = 1, float y = 1, float z = 3) {
        // The tick returns the head of the list, which changes when the first node itself runs
        // out. Without the assignment the character would keep pointing at a node that has left
        // the list.
        c.disorders = CDisorderNode::Tick(c.disorders, &c, x, y, z);
    }
    // A null attribute is a hit without one. The head is assigned back for the same reason as in
    // Tick.
    void Hit(CChara& c, float damage, const CAttributeData* attribute = nullptr) {
        c.disorders = CDisorderNode::OnDamage(c.disorders, &c, damage, attribute);
    }
};

TEST_F(DisorderNodes, TimersFromTheEndingConditions) {
    CAttributeData fire("fire");
    struct Case {
        const char* label;
        std::vector<Param> params;
        int32_t frames;
        float damage;
    };
    // Each row gives the conditions, then the expected framesLeft and damageLeft, where -1 stands
    // for no limit. Durations are summed before the factor of 30: 4 + 6 seconds give 300 frames,
    // while the 50 between them goes to the damage quota alone. A sum of 0 counts as no limit, and
    // a product beyond 32 bits is clamped, not wrapped.
    const Case cases[] = {
        {"10 seconds", {{0, 10}}, 300, -1},
        {"durations add up", {{0, 4}, {1, 50}, {0, 6}}, 300, 50},
        {"nothing: no limit", {}, -1, -1},
        {"a cure attribute alone", {{2, 0, &fire}, {3, 1}}, -1, -1},
        {"durations summing to 0", {{0, 5}, {0, -5}}, -1, -1},
        {"damages summing to 0", {{1, 5}, {1, -5}}, -1, -1},
        {"a duration of -1", {{0, -1}}, -30, -1},
        {"30 x the sum saturates", {{0, INT_MAX}, {0, INT_MAX}}, INT_MAX, -1},
        {"and below", {{0, INT_MIN}, {0, -1}}, INT_MIN, -1},
        {"a large damage quota", {{1, INT_MAX}}, -1, float(INT_MAX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto d = Disorder("d", c.params);
        CDisorderNode node(d.get());
        EXPECT_EQ(node.framesLeft, c.frames);
        EXPECT_EQ(node.damageLeft, c.damage);
        EXPECT_EQ(node.popup, nullptr);
        // A value that no row expects, so the check below passes only if ResetTimers works the
        // frames out again from the conditions.
        node.framesLeft = 7;
        node.ResetTimers();  // added anew
        EXPECT_EQ(node.framesLeft, c.frames);
    }
}

TEST_F(DisorderNodes, ADisorderOfTenSecondsLasts300Frames) {
    auto timed = Disorder("timed", {{0, 10}});
    auto lasting = Disorder("lasting", {});
    // This one starts at -30 frames. Like the -1 of a disorder without limit, a count below zero
    // does not run out, so the node is still there after 1300 ticks.
    auto odd = Disorder("odd", {{0, -1}});
    CChara* c = LooseChara();
    c->disorders = new CDisorderNode(timed.get());
    c->disorders->next = new CDisorderNode(lasting.get());
    c->disorders->next->next = new CDisorderNode(odd.get());
    // 299 ticks take the first timer from 300 to 1, one short of its end.
    for (int frame = 1; frame < 300; ++frame) Tick(*c);
    EXPECT_EQ(CRecord::Count(c->disorders), 3);
    EXPECT_EQ(c->disorders->framesLeft, 1);
    EXPECT_EQ(c->needsRecalc, 0);
    // The 300th tick reaches 0: the node leaves the list, the next one becomes the head, and the
    // character is marked for a recalculation. Until then the flag stayed 0, so merely counting
    // down does not set it.
    Tick(*c);
    ASSERT_EQ(CRecord::Count(c->disorders), 2);
    EXPECT_EQ(c->disorders->Disorder(), lasting.get());
    EXPECT_EQ(c->needsRecalc, 1);
    for (int frame = 0; frame < 1000; ++frame) Tick(*c);
    EXPECT_EQ(CRecord::Count(c->disorders), 2);  // until removed
}

TEST_F(DisorderNodes, DamageQuotasAndCureAttributes) {
    CAttributeData fire("fire"), water("water");
    auto quota = Disorder("quota", {{1, 50}});
    auto burn = Disorder("burn", {{2, 0, &fire}});
    CChara* c = LooseChara();
    c->disorders = new CDisorderNode(quota.get());
    c->disorders->next = new CDisorderNode(burn.get());
    Hit(*c, 20);
    // The attribute makes no difference to a quota: 50 - 20 - 20 leaves 10. Water is not the cure
    // of the second disorder, so that one stays as well.
    Hit(*c, 20, &water);
    EXPECT_EQ(c->disorders->damageLeft, 10);
    EXPECT_EQ(CRecord::Count(c->disorders), 2);
    EXPECT_EQ(c->needsRecalc, 0);
    Hit(*c, 25);  // stops at 0: the quota has ended
    ASSERT_EQ(CRecord::Count(c->disorders), 1);
    EXPECT_EQ(c->disorders->Disorder(), burn.get());
    EXPECT_EQ(c->disorders->damageLeft, -1);  // a damage that is no quota changes nothing
    EXPECT_EQ(c->needsRecalc, 1);
    // The damage is 0, so the matching attribute alone ends the disorder. The list is then empty
    // and its head null.
    Hit(*c, 0, &fire);  // a hit of the cure attribute ends it at once
    EXPECT_EQ(c->disorders, nullptr);
}

TEST_F(DisorderNodes, PerFrameEffectsOnTheGauges) {
    // Amounts are per second and a tick applies a thirtieth of them. Type 0 goes to life and type
    // 1 to the magic gauge; type 3 leaves both gauges as they are.
    auto regen = Disorder("regen", {}, {{0, 30.0f}, {1, -60.0f}, {3, 99.0f}});
    CChara* c = LooseChara();
    c->life = 1;
    c->magicGauge = 10;
    c->disorders = new CDisorderNode(regen.get());
    // Two ticks: life goes 1, 2, 3 and the gauge 10, 8, 6.
    Tick(*c);
    Tick(*c);
    EXPECT_FLOAT_EQ(c->life, 3);        // + 30 / 30 a frame
    EXPECT_FLOAT_EQ(c->magicGauge, 6);  // - 60 / 30
    EXPECT_EQ(c->attack, 10);           // status effects wait for a recalculation
}

TEST_F(DisorderNodes, PopupsFollowTheCharacterAndStackUpwards) {
    auto first = Disorder("first", {});
    first->marker.Assign("A!");
    first->color = 0x123456;
    auto second = Disorder("second", {});
    CChara* c = LooseChara();
    c->disorders = new CDisorderNode(first.get());
    c->disorders->next = new CDisorderNode(second.get());
    Tick(*c, 1, 2, 3);
    CTextParticle* a = c->disorders->popup;
    CTextParticle* b = c->disorders->Next()->popup;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->text.text, "A!");
    EXPECT_EQ(a->colour, 0x123456u);
    // The particle points back at the node's popup field. Through this link the field can be
    // nulled when the particle is removed first, as the clearing at the end of this test shows.
    EXPECT_EQ(a->owner, &c->disorders->popup);
    EXPECT_EQ(a->decay, 0);  // it stays while the disorder lasts
    EXPECT_EQ(a->vz, 0);
    EXPECT_EQ((std::vector<float>{a->x, a->y, a->z}), (std::vector<float>{1, 2, 3}));
    // A new popup starts exactly at its place instead of gliding there. The second stands 1.6
    // above the first, at 4.6.
    EXPECT_EQ((std::vector<float>{b->x, b->y, b->z}), (std::vector<float>{1, 2, 3 + 1.6f}));
    Tick(*c, 2, 2, 3);  // 20 % of the way, the second behind the first
    EXPECT_EQ(c->disorders->popup, a);
    EXPECT_FLOAT_EQ(a->x, 0.8f * 1 + 0.2f * 2);
    // The second popup follows the first one's new place, not the character. The first moves from
    // 1 to 1.2, so the second goes to 0.8 + 0.2 * 1.2 = 1.04. Its height stays 4.6, since the
    // first is still at 3.
    EXPECT_FLOAT_EQ(b->x, 0.8f * 1 + 0.2f * a->x);
    EXPECT_FLOAT_EQ(b->z, 0.8f * (3 + 1.6f) + 0.2f * (a->z + 1.6f));
    // Animated updates leave the popups where the ticks put them.
    UpdateTextParticles(1);
    EXPECT_EQ(c->disorders->popup, a);
    EXPECT_FLOAT_EQ(a->x, 1.2f);

    // A deleted node hands its popup to the particles to fade out, no longer pointing back.
    CDisorderNode* gone = c->disorders;
    c->disorders = c->disorders->Next();
    // Cut from the list before the delete, so that only this node goes and the second one stays
    // with the character.
    gone->next = nullptr;
    delete gone;
    EXPECT_EQ(a->owner, nullptr);
    EXPECT_EQ(a->life, 1.0f);
    EXPECT_EQ(a->decay, 0.1f);
    UpdateTextParticles(1);
    EXPECT_FLOAT_EQ(a->life, 0.9f);
    // Life falls by 0.1 an update, so about ten updates use it up. With the one above these make
    // 13, which leaves room for float rounding.
    for (int i = 0; i < 12; ++i) UpdateTextParticles(1);
    EXPECT_EQ(g_textParticles, b);  // a has gone; b stays
    EXPECT_EQ(b->Next(), nullptr);

    // Clearing the particles nulls the node's popup; the next tick makes a new one.
    ClearTextParticles();
    EXPECT_EQ(c->disorders->popup, nullptr);
    Tick(*c, 4, 4, 4);
    ASSERT_NE(c->disorders->popup, nullptr);
    // Exactly 4 shows that the new popup starts at the character. Easing on from the old 1.04
    // would have given about 1.63.
    EXPECT_EQ(c->disorders->popup->x, 4);
    EXPECT_EQ(g_textParticles, c->disorders->popup);
}

// ---- The text helpers -------------------------------------------------------------------------

class TextHelpers : public CharaTest {
protected:
    // The base fixture is set up first, since the scenario is reached through its harness. The
    // trace sink comes last, so the lines collected are those of the test itself and not of the
    // window's Init.
    void SetUp() override {
        CharaTest::SetUp();
        CScenarioData& root = harness_.Scenario();
        root.systemColors[1] = 0xFFFFFF;  // text
        root.systemColors[3] = 0x00FF00;  // enabled
        root.systemColors[4] = 0x808080;  // disabled
        root.terms[3].Assign("Skill");
        root.terms[9].Assign("Lv");
        root.terms[25].Assign("SkillLv");
        window_.Init(0, 0, 20, 20, 0);
        SetTraceSink([this](const std::string& line) { trace_.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        SetTraceSink(nullptr);
        CharaTest::TearDown();
    }

    // Makes one prerequisite in front of next, so nested calls read in list order. A null skill
    // gives an entry without a record, which the name lists have to pass over.
    static CSkillRefNode* Needs(CSkillData* skill, int32_t level, CSkillRefNode* next = nullptr) {
        auto* node = new CSkillRefNode;
        node->ref.record = skill;
        node->ref.value = skill != nullptr ? skill->id : 0;
        node->requiredSkillLevel.value = level;
        node->next = next;
        return node;
    }
    // Puts the skill at the head, so the one learned last comes first in c.skills.
    static void Learn(CChara& c, CSkillData* skill, int32_t level) {
        auto* node = new CLearnedSkillNode(skill);
        node->level = level;
        node->next = c.skills;
        c.skills = node;
    }
    // Swapping empties the trace, so each comparison sees only the lines pushed since the previous
    // Take.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        lines.swap(trace_);
        return lines;
    }

    CMessageWindow window_;
    std::vector<std::string> trace_;
};

TEST_F(TextHelpers, TheSkillDescription) {
    CSkillData x("X"), y("Y"), sword("Sword");
    sword.highestLevel.value = 5;
    sword.requiredLevel.value = 3;
    sword.description.Assign("Cuts.");
    sword.prerequisites = Needs(&x, 1, Needs(&y, 3));
    CChara* c = LooseChara();
    c->level = 2;
    Learn(*c, &x, 1);
    Learn(*c, &y, 2);
    Learn(*c, &sword, 1);
    // Sword is known at 1, so level 2 is the next step and shows as enabled. Character level 2 is
    // below the required 3, hence disabled. X is known at the needed 1, but Y at 2 of 3, and one
    // missing prerequisite is enough to disable the heading too. Separators keep the text colour.
    sword.Describe(&window_, 2, c);
    const std::vector<std::string> want = {
        "push #FFFFFF \"Sword\\n\"",     "push #00FF00 \"SkillLv: 2/5\"",
        "push #808080 \"\\n必要Lv: 3\"", "push #808080 \"\\n必要Skill: \"",
        "push #00FF00 \"X(1)\"",         "push #FFFFFF \", \"",
        "push #808080 \"Y(3)\"",         "push #FFFFFF \"\\n\\n\"",
        "push #FFFFFF \"Cuts.\"",
    };
    EXPECT_EQ(Take(), want);
    EXPECT_EQ(window_.lines->align, 0);

    // Every requirement met; level 3 needs the skill at 2; no prerequisites and no text.
    c->level = 3;
    c->skills->level = 2;  // sword
    y.prerequisites = nullptr;
    // Raised so that the maximum is not what puts level 4 out of reach: known at 2, the skill can
    // go to 3 next.
    y.highestLevel.value = 9;
    y.Describe(&window_, 4, c);  // learned at 2: level 4 is out of reach
    const std::vector<std::string> met = {
        "push #FFFFFF \"Y\\n\"",
        "push #808080 \"SkillLv: 4/9\"",
        "push #00FF00 \"\\n必要Lv: 1\"",
        "push #00FF00 \"\\n必要Skill: \"",
        "push #00FF00 \"-\"",
    };
    EXPECT_EQ(Take(), met);
    sword.Describe(&window_, 3, c);
    const std::vector<std::string> next = Take();
    // Guards the indexing below: a short trace fails here instead of being read past its end.
    ASSERT_GE(next.size(), 3u);
    EXPECT_EQ(next[1], "push #00FF00 \"SkillLv: 3/5\"");
    EXPECT_EQ(next[2], "push #00FF00 \"\\n必要Lv: 3\"");
    // Level 1 is always reachable, for nobody too.
    x.Describe(&window_, 1, nullptr);
    EXPECT_EQ(Take()[1], "push #00FF00 \"SkillLv: 1/1\"");
}

TEST_F(TextHelpers, ListsOfNamesAndRows) {
    CSkillData a("A"), b("B");
    a.highestLevel.value = 3;
    CChara* c = LooseChara();
    Learn(*c, &a, 1);
    Learn(*c, &b, 1);  // the list gains B after A at its head: B, A
    // Sort takes the address of a CRecord pointer, so the typed head passes through a local and is
    // cast back afterwards.
    CRecord* head = c->skills;
    CRecord::Sort(&head);
    c->skills = static_cast<CLearnedSkillNode*>(head);
    EXPECT_EQ(c->skills->Skill(), &a);  // A first
    EXPECT_EQ(ListSkillRows(c->skills, &window_), 2);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"option #FFFFFF \"A(1/3)\"", "option #FFFFFF \"B(1/1)\""}));
    // An empty list gives 0 rows and pushes nothing; a stray line would turn up in the next Take.
    EXPECT_EQ(ListSkillRows(nullptr, &window_), 0);

    auto poison = Disorder("Poison", {});
    poison->color = 0x00AA00;
    auto sleep = Disorder("Sleep", {});
    sleep->color = 0x0000AA;
    c->disorders = new CDisorderNode(poison.get());
    c->disorders->next = new CDisorderNode(sleep.get());
    // Both calls share one trace. Each name has its disorder's own colour, while the separator and
    // the dash for an empty list have the text colour.
    ListDisorderNames(c->disorders, &window_);
    ListDisorderNames(nullptr, &window_);
    EXPECT_EQ(Take(), (std::vector<std::string>{"push #00AA00 \"Poison\"", "push #FFFFFF \", \"",
                                                "push #0000AA \"Sleep\"", "push #FFFFFF \"-\""}));

    auto* links = new CDisorderLink;
    links->ref.record = poison.get();
    links->chance.value = 30;
    links->next = new CDisorderLink;  // an entry without disorder is passed over
    auto* third = new CDisorderLink;
    third->ref.record = sleep.get();
    third->chance.value = -100;
    links->next->next = third;
    // Here the names are in the text colour, although both disorders have their own. A negative
    // chance is printed with its sign, and the entry passed over leaves no doubled separator.
    ListDisorderLinks(links, &window_);
    ListDisorderLinks(nullptr, &window_);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"push #FFFFFF \"Poison(30%)\"", "push #FFFFFF \", \"",
                                        "push #FFFFFF \"Sleep(-100%)\"", "push #FFFFFF \"-\""}));
    delete links;

    // Record names with a separator; the entries without a record are passed over.
    CSkillRefNode* refs = Needs(nullptr, 1, Needs(&a, 1, Needs(nullptr, 1, Needs(&b, 1))));
    // A list whose single entry has no record prints the same dash as an empty one.
    CSkillRefNode* nothing = Needs(nullptr, 1);
    ListRecordNames(refs, &window_, " / ");
    ListRecordNames(nothing, &window_, " / ");
    EXPECT_EQ(Take(), (std::vector<std::string>{"push #FFFFFF \"A\"", "push #FFFFFF \" / \"",
                                                "push #FFFFFF \"B\"", "push #FFFFFF \"-\""}));
    int index = -1;
    // The index counts entries without a record too: they stand at 0 and 2, A at 1 and B at 3.
    EXPECT_EQ(FindRefNodeByTarget(refs, &b, &index), refs->next->next->next);
    EXPECT_EQ(index, 3);
    // A null target finds nothing, even though two entries here have a null record.
    EXPECT_EQ(FindRefNodeByTarget(refs, nullptr), nullptr);
    EXPECT_EQ(FindRefNodeByTarget(nullptr, &a), nullptr);
    EXPECT_EQ(FindListNodeByValue(c->skills, &b, &index), c->skills->next);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindListNodeByValue(c->skills, nullptr), nullptr);
    delete refs;
    delete nothing;
}

// The first byte of kana is 0x82, above the 0x5A of Z when unsigned, so it sorts last; compared as
// signed it would be negative and come first. A precedes AB because it is the shorter of two names
// that agree so far.
TEST(LearnedSkills, SortByNameAsUnsignedBytesPrefixFirst) {
    CSkillData kana("\x82\xa0"), z("Z"), ab("AB"), a("A");
    CRecord* head = nullptr;
    for (CSkillData* s : {&kana, &z, &ab, &a}) {
        auto* node = new CLearnedSkillNode(s);
        node->next = head;
        head = node;
    }
    CRecord::Sort(&head);
    std::vector<const CSkillData*> order;
    for (CRecord* p = head; p != nullptr; p = p->next)
        order.push_back(static_cast<CLearnedSkillNode*>(p)->Skill());
    EXPECT_EQ(order, (std::vector<const CSkillData*>{&a, &ab, &z, &kana}));
    // A new node starts at level 1, as none was set here.
    EXPECT_EQ(static_cast<CLearnedSkillNode*>(head)->level, 1);
    delete head;
}

}  // namespace
