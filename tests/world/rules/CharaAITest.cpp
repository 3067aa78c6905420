// The characters' own decisions: the target within sight, the casts and their skip rules, the
// movement of each behaviour type, following, making room and wandering, and bad sights,
// vanished targets, empty magic lists and no operated character.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/MagicData.h"
#include "tests/world/AIFixture.h"
#include "world/model/MagicEntry.h"
#include "world/rules/CharaControl.h"

namespace {

using namespace worldtest;

// A magic of any kind whose cast is recorded and answers what the test says.
class RecordingMagic : public CMagicData {
public:
    // The arguments of one Execute call, in the order of its parameters. Execute fills this with a
    // plain braced list, so reordering the fields without reordering that list would silently swap
    // values of the same type, such as windowX and windowY.
    struct Cast {
        int windowX, windowY;
        CChara* caster;
        int level;
        float power;
        bool free;
    };

    // The kind is set after the base constructor has run, so one class can stand for an attack, a
    // heal or a summon; the decision code reads kind and the costs from the record and cannot tell
    // it from a real magic.
    RecordingMagic(const char* name, int32_t magicKind) : CMagicData(name) {
        kind.value = magicKind;
    }
    // Records the call and does nothing else: no cost is paid and no effect appears. Gauges and
    // life therefore stay as the test set them, and the same character can cast again on the next
    // call.
    int Execute(int windowX, int windowY, CChara* caster, int level, float power,
                bool free) override {
        casts.push_back({windowX, windowY, caster, level, power, free});
        return answer;
    }

    std::vector<Cast> casts;
    // Nonzero tells the deciding character that the cast took place, which ends its frame; 0 lets
    // it carry on to its movement.
    int answer = 1;
};

// Places characters by hand and calls ControlByAI on one of them directly, so most tests see a
// single decision without the rest of the frame. Random choices are pinned beforehand by seeding,
// and the outcome is read from the target, facing, step and gauge fields.
class CharaAI : public AIFixture {
protected:
    RecordingMagic* Magic(const char* name, int32_t kind) {
        // Held through unique_ptr so that the raw pointer handed out stays valid when the vector
        // grows; tests keep several of these pointers at once.
        magics_.push_back(std::make_unique<RecordingMagic>(name, kind));
        return magics_.back().get();
    }
    // Back on (x, y) facing dir, standing still.
    static void Reset(CChara* c, int32_t x, int32_t y, int32_t dir) {
        // A failed ASSERT in this helper returns from Reset alone; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(c->PutOnMap(x, y, -1, dir, 0));
    }

    std::vector<std::unique_ptr<RecordingMagic>> magics_;  // outlive the characters' entries
};

// ---- The target -------------------------------------------------------------------------------

TEST_F(CharaAI, AFoeIsTakenWithinSightAndAHalfAndASightOfZeroOrBelowSeesItsOwnPlace) {
    // The limit is sight + 0.5, measured as a straight line. With sight 5 the limit is 5.5: (5, 1)
    // is 5.10 away and is taken, (5, 3) is 5.83 away and is not. A sight of -5 acts like 0 rather
    // than giving a limit of -4.5, which would refuse even a foe on the same cell. The sight of
    // 1000 reaches far past the map's edges and must still find the foe.
    struct Case {
        int32_t sight, dx, dy;
        bool taken;
    };
    const Case cases[] = {
        {5, 5, 0, true},   {5, 6, 0, false},     {5, 4, 3, true},  // 5.0
        {5, 5, 1, true},                                           // 5.10
        {5, 5, 3, false},                                          // 5.83
        {1, 1, 1, true},                                           // 1.41
        {0, 0, 0, true},   {0, 1, 0, false},     {-5, 0, 0, true},
        {-5, 1, 0, false}, {1000, 15, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sight) + ": " + std::to_string(c.dx) + ", " +
                     std::to_string(c.dy));
        // Type 5 only chooses: no roll, no move.
        CChara* self = Put(Def(5, c.sight), 0, 0, kGroupA);
        // The last argument, 2, lets the foe share a cell, which the rows with an offset of 0, 0
        // need; without it the foe could not stand where self already is.
        CChara* foe = Put(Def(5, 0), c.dx, c.dy, kGroupB, 3, 2);
        ASSERT_NE(foe, nullptr);
        // The generator's state is compared before and after, so even a roll whose result is
        // thrown away would be noticed.
        const uint32_t state = GetRandomState();
        self->ControlByAI();
        EXPECT_EQ(self->AITarget(), c.taken ? foe : nullptr);
        EXPECT_EQ(GetRandomState(), state);
        // Both go before the next row, or the foe of one row would be a candidate in the next.
        RemoveMapChara(self);
        RemoveMapChara(foe);
    }
}

// The three characters that must be passed over stand 1 cell away and the two valid foes 2 cells
// away, so a missing test for friendship, neutrality or life would show as a wrong target at once.
TEST_F(CharaAI, TheNearestLivingFoeWinsAndOneOutOfSightLeavesTheTargetBe) {
    const int32_t watcher = Def(5, 4);
    CChara* self = Put(watcher, 5, 5, kGroupA);
    Put(watcher, 5, 6, kGroupFriend);  // friendly, nearest
    Put(watcher, 6, 5, 0);             // no group: neutral
    CChara* dead = Put(watcher, 4, 5, kGroupB);
    dead->life = 0;
    CChara* first = Put(watcher, 7, 5, kGroupB);  // 2.0
    CChara* tie = Put(watcher, 5, 3, kGroupB);    // 2.0, later in the list
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), first) << "only a strictly nearer one replaces the candidate";

    // A nearer foe replaces the target; when every foe is out of sight the target stays (a
    // type above 3 never drops it), and it may be a dead one.
    ASSERT_TRUE(tie->PutOnMap(5, 4, -1, 3, 0));
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), tie);
    // From (5, 5) the two foes are now about 14.1 and 11.2 away against a limit of 4.5. The search
    // finds nobody, and finding nobody must not overwrite the target already held.
    ASSERT_TRUE(tie->PutOnMap(15, 15, -1, 3, 0));
    ASSERT_TRUE(first->PutOnMap(15, 0, -1, 3, 0));
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), tie);
    tie->life = 0;
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), tie) << "the current target's life is not tested";
}

TEST_F(CharaAI, AFoeIsFoundInACellWhoseOthersLeftAndNoneInACellEveryoneLeft) {
    // Three foes share a cell (more than the grid keeps beside the cell itself); some leave for
    // a corner out of sight, and the one left must still be found, before the farther foe.
    struct Case {
        // Offset of the shared cell from the searcher at (4, 4). The rows cover its own cell,
        // neighbouring cells and cells two or three away, since a search by distance may reach
        // these at different stages.
        int32_t dx, dy;
        int stays;  // which of the three stays; 3: none does
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 0, 2}, {1, 0, 1},  {0, -1, 2}, {-2, 1, 0},
        {3, 3, 1}, {1, 0, 3}, {-2, 1, 3}, {0, 0, 3},
    };
    const int32_t watcher = Def(5, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy) + " keeps " +
                     std::to_string(c.stays));
        CChara* self = Put(watcher, 4, 4, kGroupA);
        CChara* far = Put(watcher, 4, 10, kGroupB);  // 6.0, within 6.5
        CChara* crowd[3] = {};
        for (CChara*& foe : crowd) {
            foe = Put(watcher, 4 + c.dx, 4 + c.dy, kGroupB, 3, 2);
            ASSERT_NE(foe, nullptr);
        }
        self->ControlByAI();
        EXPECT_EQ(self->AITarget(), crowd[0]) << "the first of equally near ones";
        for (int i = 0; i < 3; ++i) {
            if (i != c.stays) {
                // The leavers all go to one corner, so they too need the sharing argument 2. The
                // corner is about 15.6 from the searcher, well beyond its 6.5.
                ASSERT_TRUE(crowd[i]->PutOnMap(15, 15, -1, 3, 2));
            }
        }
        // Checked before the search, so that a grid broken by the moves is reported as such and
        // not as a wrong target.
        ASSERT_TRUE(MapCharasAreConsistent());
        // The first search already chose crowd[0]. Without clearing it, a row where crowd[0] stays
        // would pass even if the second search found nothing, because this type keeps its old
        // target.
        self->SetAITarget(nullptr);
        self->ControlByAI();
        EXPECT_EQ(self->AITarget(), c.stays < 3 ? crowd[c.stays] : far);
        for (CChara* foe : crowd) RemoveMapChara(foe);
        RemoveMapChara(far);
        RemoveMapChara(self);
    }
}

// Compares a type 0 with a type 4 in the same situation: both first see the foe 3 cells away, then
// it is moved beyond their limit of 4.5. The first must let go of it, the second must not.
TEST_F(CharaAI, ATargetBeyondSightIsDroppedByAMovingTypeAndTheCharacterWanders) {
    CChara* self = Put(Def(0, 4), 2, 2, kGroupA);
    CChara* foe = Put(Def(5, 0), 2, 5, kGroupB);
    self->actionGauge = 0;  // no attack on the way
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), foe);
    // The decision before this may have begun a step towards the foe. Putting the character back
    // makes the distance below exactly 5 and leaves it free to decide again.
    Reset(self, 2, 2, 3);
    ASSERT_TRUE(foe->PutOnMap(2, 7, -1, 3, 0));  // 5 > 4.5
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), nullptr);
    // A type that does not move keeps its target out of sight.
    CChara* post = Put(Def(4, 4), 12, 2, kGroupA);
    // First 3 cells from the post, so it becomes the target, then 10 cells away.
    ASSERT_TRUE(foe->PutOnMap(12, 5, -1, 3, 0));
    post->ControlByAI();
    ASSERT_TRUE(foe->PutOnMap(12, 12, -1, 3, 0));
    post->ControlByAI();
    EXPECT_EQ(post->AITarget(), foe);
}

// Both foes are in sight, at 3 and 7 cells, so the second is a valid choice as soon as the first
// is gone.
TEST_F(CharaAI, ATargetDeletedBetweenFramesIsForgottenAndTheNextFoeTaken) {
    CChara* self = Put(Def(0, 10), 2, 2, kGroupA);
    CChara* near = Put(Def(5, 0), 2, 5, kGroupB);
    CChara* far = Put(Def(5, 0), 2, 9, kGroupB);
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), near);
    RemoveMapChara(near);  // deleted: not registered
    // The answer must be null straight after the removal, before any new decision; code that asks
    // for the target between frames must not receive a pointer to a deleted character.
    EXPECT_EQ(self->AITarget(), nullptr);
    Reset(self, 2, 2, 3);
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), far);
    // Under the frame's walk too: the deleted target is never touched again.
    h_.WorldFrames(3);
    RemoveMapChara(far);
    h_.WorldFrames(30);
    EXPECT_EQ(self->AITarget(), nullptr);
}

TEST_F(CharaAI, AFoeAmongAPlaceOfAlliesIsSeenAsSoonAsWhatMakesItOneChanges) {
    // The grid passes a place it holds no possible foe in: whatever decides who is a foe (a
    // group, a summoner's group, a relation, a party, a summoner gone) must count at the next
    // search. A place of allies, more than a block keeps in itself; among them one of the
    // friendly group with a creature of B it summoned (its summoner's group counts); a foe
    // farther off.
    const int32_t watcher = Def(5, 6);
    CChara* self = Put(watcher, 4, 4, kGroupA);
    // Six allies are placed before the friendly character and its creature and six after them, so
    // the two that change sides sit in the middle of the cell's crowd, not at an end that a search
    // might reach by luck.
    for (int i = 0; i < 6; ++i) ASSERT_NE(Put(watcher, 6, 4, kGroupA, 3, 2), nullptr);
    CChara* friendly = Put(watcher, 6, 4, kGroupFriend, 3, 2);
    ASSERT_NE(friendly, nullptr);
    auto* creature = new CChara(h_.Def(watcher), 1);
    // The link is set on both sides by hand. While it holds, the creature's own group B does not
    // make it a foe, which is why the first step below still expects the farther character.
    creature->summoner = friendly;
    friendly->summoned = creature;
    ASSERT_TRUE(creature->PutOnMap(6, 4, -1, 3, 2));
    creature->SetGroup(FindGroup(kGroupB));
    for (int i = 0; i < 6; ++i) ASSERT_NE(Put(watcher, 6, 4, kGroupA, 3, 2), nullptr);
    CChara* far = Put(watcher, 4, 10, kGroupB);  // 6.0, within 6.5

    // One change and the target expected after it. The changes add up: a step starts from the
    // state the earlier ones left, so the order of the list is part of the test.
    struct Step {
        const char* what;
        std::function<void()> change;
        CChara* target;
    };
    // The crowd's cell is 2 away and far is 6 away, so far is the answer just when nobody in the
    // crowd counts as a foe. Relation 2 makes two groups hostile and 0 ends it, which leaves no
    // foe at all. Sharing a party shields the friendly character and, through it, the creature.
    // Once the summoner is removed the creature is judged by its own group B, until that is
    // changed to A as well.
    const Step steps[] = {
        {"as placed", [] {}, far},
        {"the summoner's group", [&] { friendly->SetGroup(FindGroup(kGroupB)); }, friendly},
        {"a relation", [] { SetGroupRelation(kGroupA, kGroupB, 0, 0); }, nullptr},
        {"the relation back", [] { SetGroupRelation(kGroupA, kGroupB, 2, 0); }, friendly},
        {"a party",
         [&] {
             self->SetParty(&party_, true);
             friendly->SetParty(&party_, true);
         },
         far},
        {"a friendly relation made hostile",
         [&] {
             friendly->SetGroup(FindGroup(kGroupFriend));
             friendly->SetParty(nullptr, true);
             SetGroupRelation(kGroupA, kGroupFriend, 2, 0);
         },
         friendly},
        {"the summoner gone", [&] { RemoveMapChara(friendly); }, creature},
        {"the creature's group", [&] { creature->SetGroup(FindGroup(kGroupA)); }, far},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(MapCharasAreConsistent());
        // This type holds on to a target when it finds no other, so the step that expects nobody
        // would otherwise still show the previous one.
        self->SetAITarget(nullptr);
        self->ControlByAI();
        EXPECT_EQ(self->AITarget(), step.target);
    }
}

// Both searchers stand 1.41 from the friendly character, so distance cannot explain a difference
// between them; only the moment at which each one searches can.
TEST_F(CharaAI, ARelationChangedDuringTheWalkCountsForTheNextSearch) {
    // As a script run by one character's update would change it: the ones before searched
    // with the old relation, the ones after with the new.
    const int32_t watcher = Def(5, 6);
    CChara* first = Put(watcher, 4, 4, kGroupA);
    CChara* second = Put(watcher, 4, 6, kGroupA);
    CChara* friendly = Put(watcher, 5, 5, kGroupFriend);
    // The relation changes after first has been updated and before second's turn comes. A verdict
    // about foes kept for the length of the walk would leave second without a target.
    VisitMapCharasOnce([&](CChara* c) {
        UpdateMapChara(c);
        if (c == first) {
            EXPECT_EQ(SetGroupRelation(kGroupA, kGroupFriend, 2, 0), 1);
        }
    });
    EXPECT_EQ(first->AITarget(), nullptr);
    EXPECT_EQ(second->AITarget(), friendly);
}

// ---- Casting ----------------------------------------------------------------------------------

TEST_F(CharaAI, ACastIsSkippedByItsKindsCostsAndSummonAndOtherwiseMadeAsTheCharactersOwn) {
    // One row of the skip rules, with life out of 100. An area heal needs life at or below half:
    // 50 casts, 50.5 does not. A single heal has no such test. A life cost must leave something:
    // 30 - 29 = 1 casts, 30 - 30 = 0 does not. A magic cost may take the whole gauge, 7 of 7, but
    // not 8 of 7.
    struct Case {
        const char* what;
        int32_t kind;
        float life;  // of 100
        int32_t lifeCost, magicCost;
        float magicGauge;
        bool summoned;
        bool cast;
    };
    const Case cases[] = {
        {"plain", CMagicData::kPlain, 100, 0, 0, 20, false, false},
        {"area attack", CMagicData::kAreaAttack, 100, 0, 0, 20, false, true},
        {"single attack", CMagicData::kSingleAttack, 100, 0, 0, 20, false, true},
        {"area heal at full life", CMagicData::kAreaHeal, 100, 0, 0, 20, false, false},
        {"area heal above half", CMagicData::kAreaHeal, 50.5f, 0, 0, 20, false, false},
        {"area heal at half", CMagicData::kAreaHeal, 50, 0, 0, 20, false, true},
        {"single heal at full life", CMagicData::kSingleHeal, 100, 0, 0, 20, false, true},
        {"summon", CMagicData::kSummon, 100, 0, 0, 20, false, true},
        {"summon with a creature", CMagicData::kSummon, 100, 0, 0, 20, true, false},
        {"life cost leaving 0", CMagicData::kAreaAttack, 30, 30, 0, 20, false, false},
        {"life cost leaving 1", CMagicData::kAreaAttack, 30, 29, 0, 20, false, true},
        {"magic cost of the whole gauge", CMagicData::kAreaAttack, 100, 0, 7, 7, false, true},
        {"magic cost above the gauge", CMagicData::kAreaAttack, 100, 0, 8, 7, false, false},
    };
    // A type 4 does not move, so a refused cast cannot turn into a step that would blur the
    // result.
    const int32_t post = Def(4, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChara* self = Put(post, 3, 3, kGroupA, 1);
        CChara* foe = Put(Def(5, 0), 3, 8, kGroupB);
        // Stands there in every row but is linked to self only where the row says summoned, so the
        // summon rows differ by that link alone. Its group 0 is neutral, which keeps it from being
        // a target.
        CChara* creature = Put(Def(5, 0), 10, 10, 0);
        RecordingMagic* m = Magic(c.what, c.kind);
        m->lifeCost.value = c.lifeCost;
        m->magicCost.value = c.magicCost;
        ASSERT_EQ(self->GainMagic(m), 0);
        self->life = c.life;
        self->magicGauge = c.magicGauge;
        self->level = 4;
        self->magicAttack = 12.5f;
        if (c.summoned) {
            self->summoned = creature;
            creature->summoner = self;
        }
        // Picks a seed under which the cast roll comes out as 0, and leaves the generator on it.
        // The condition must draw with the same range and in the same order as ControlByAI does;
        // if a draw is added there before the cast roll, this no longer forces a cast.
        SeedWhere([] { return RandomInt(40) == 0; });
        self->ControlByAI();
        ASSERT_EQ(m->casts.size(), c.cast ? 1u : 0u);
        if (c.cast) {
            // The cast is made with the caster's own level and magicAttack and is not free, so its
            // costs apply. The window position of -1, -1 marks that no menu is involved.
            const RecordingMagic::Cast& cast = m->casts[0];
            EXPECT_EQ(cast.windowX, -1);
            EXPECT_EQ(cast.windowY, -1);
            EXPECT_EQ(cast.caster, self);
            EXPECT_EQ(cast.level, 4);
            EXPECT_EQ(cast.power, 12.5f);
            EXPECT_FALSE(cast.free);
        }
        EXPECT_EQ(self->x, 3);
        RemoveMapChara(self);
        RemoveMapChara(foe);
        RemoveMapChara(creature);
    }
}

TEST_F(CharaAI, ACastIsRolledOnlyWithATargetOneInTenForTypeOneAndOneInFortyForTheRest) {
    // A cast that answers true ends the frame: the caster stays; one answering false lets it
    // go on to its approach.
    struct Case {
        // The cast roll is one in this many frames.
        int32_t type;
        int odds;
    };
    for (const Case& c : {Case{1, 10}, Case{0, 40}, Case{2, 40}, Case{4, 40}, Case{6, 40}}) {
        SCOPED_TRACE(c.type);
        CChara* self = Put(Def(c.type, 10), 3, 3, kGroupA, 1);
        // Nine cells away: inside the limit of 10.5, yet far enough that no attack takes the place
        // of the cast roll.
        CChara* foe = Put(Def(5, 0), 3, 12, kGroupB);
        RecordingMagic* magics[3] = {Magic("a", 1), Magic("b", 2), Magic("c", 4)};
        for (RecordingMagic* m : magics) ASSERT_EQ(self->GainMagic(m), 0);
        // A fixed seed makes the counts below repeatable, so the wide margins cannot fail now and
        // then.
        SeedRandom(77);
        int frames = 0;
        for (; frames < 4000; ++frames) {
            self->ControlByAI();
            // A frame that cast or stood still leaves the caster in place. After a step it is put
            // back, because a character in mid-step or at another distance would not face the same
            // decision in the next try.
            if (self->stepFrame == 0 && self->x == 3 && self->y == 3) continue;
            Reset(self, 3, 3, 1);
        }
        // For type 1 about 4000 / 10 = 400 casts are expected, give or take 140, and each of the
        // three entries must get more than about 67. For the others it is 100, give or take 35,
        // and more than about 17 per entry.
        size_t casts = 0;
        for (RecordingMagic* m : magics) {
            casts += m->casts.size();
            // Each entry is picked about as often as the others.
            EXPECT_GT(double(m->casts.size()), 4000.0 / c.odds / 3 * 0.5);
        }
        EXPECT_NEAR(double(casts), 4000.0 / c.odds, 4000.0 / c.odds * 0.35);
        RemoveMapChara(self);
        RemoveMapChara(foe);
    }
    // No target: no roll at all for a type that does not move.
    CChara* lone = Put(Def(4, 10), 3, 3, kGroupA);
    ASSERT_EQ(lone->GainMagic(Magic("d", 1)), 0);
    const uint32_t state = GetRandomState();
    // The loop above removed its foes, so nobody is left to target; 200 frames must leave the
    // generator untouched.
    for (int i = 0; i < 200; ++i) lone->ControlByAI();
    EXPECT_EQ(GetRandomState(), state);
    EXPECT_TRUE(magics_.back()->casts.empty());
}

// Same seed condition and same positions for both answers, so the returned value alone decides
// whether the approach step follows.
TEST_F(CharaAI, ACastAnsweringTrueEndsTheFrameAndOneAnsweringFalseGoesOn) {
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        CChara* self = Put(Def(0, 10), 3, 3, kGroupA, 1);
        CChara* foe = Put(Def(5, 0), 3, 8, kGroupB);
        RecordingMagic* m = Magic("bolt", CMagicData::kSingleAttack);
        m->answer = answer;
        ASSERT_EQ(self->GainMagic(m), 0);
        SeedWhere([] { return RandomInt(40) == 0; });
        self->ControlByAI();
        EXPECT_EQ(m->casts.size(), 1u);
        EXPECT_EQ(self->stepFrame != 0, answer == 0) << "the approach follows a failed cast";
        RemoveMapChara(self);
        RemoveMapChara(foe);
    }
}

TEST_F(CharaAI, AnEmptyMagicListDrawsTheCastRollAlone) {
    // A type 4 with a target draws the cast roll and, with magic, the pick; nothing else.
    const uint32_t seed = SeedWhere([] { return RandomInt(40) == 0; });
    CChara* self = Put(Def(4, 10), 3, 3, kGroupA);
    Put(Def(5, 0), 3, 6, kGroupB);
    EXPECT_EQ(DrawsOf(seed, [&] { self->ControlByAI(); }), 1);
    // A plain magic is picked and then refused, so the second draw is counted although nothing is
    // ever cast.
    RecordingMagic* m = Magic("bolt", CMagicData::kPlain);
    ASSERT_EQ(self->GainMagic(m), 0);
    EXPECT_EQ(DrawsOf(seed, [&] { self->ControlByAI(); }), 2);
    const uint32_t other = SeedWhere([] { return RandomInt(40) != 0; });
    EXPECT_EQ(DrawsOf(other, [&] { self->ControlByAI(); }), 1);
    EXPECT_TRUE(m->casts.empty());
}

// ---- Movement by type -------------------------------------------------------------------------

TEST_F(CharaAI, EachTypeApproachesKeepsItsDistanceFleesOrStandsAsItsTableSays) {
    // One decision seen from a fresh placement facing 1. A minRange and maxRange of -1 stand for
    // no ranged reach. The facings, also used as step directions, are 0 towards smaller x, 1
    // towards smaller y, 2 towards larger x and 3 towards larger y.
    struct Case {
        const char* what;
        int32_t type, sight;
        int32_t minRange, maxRange;
        int32_t x, y, foeX, foeY;
        // Empties the action gauge, so that an attack cannot come before the turning or stepping
        // that the row is about.
        bool emptyGauge;
        int32_t stepDir;  // -1: no step
        int32_t dir;      // the facing after
    };
    // With sight 10 a type 1 flees below 4 cells and closes in beyond 6, so 3 flees, 4 and 5 wait
    // and 7 approaches. A reach of 2 to 5 has its middle at 3.5: at 7 the character closes in, at
    // 5 and 4 it faces the foe and waits, at 1 it backs off. The type 2 rows show fleeing along x
    // even when the foe lies along y, and along y once the map's edge blocks x.
    const Case cases[] = {
        {"0 approaches along x", 0, 10, -1, -1, 7, 7, 11, 7, false, 2, 2},
        {"0 approaches along y", 0, 10, -1, -1, 7, 7, 7, 3, false, 1, 1},
        {"0 next to it faces it and waits", 0, 10, -1, -1, 7, 7, 6, 7, true, -1, 0},
        {"1 flees under 0.4 x sight", 1, 10, -1, -1, 7, 7, 10, 7, false, 0, 0},
        {"1 closes in beyond 0.6 x sight", 1, 10, -1, -1, 7, 7, 14, 7, false, 2, 2},
        {"1 within 0.6 x sight faces it and waits", 1, 10, -1, -1, 7, 7, 7, 12, true, -1, 3},
        {"1 at 0.4 x sight no longer flees", 1, 10, -1, -1, 7, 7, 7, 11, true, -1, 3},
        {"2 flees near", 2, 10, -1, -1, 7, 7, 9, 7, false, 0, 0},
        {"2 flees far, along x first", 2, 10, -1, -1, 7, 7, 7, 0, false, 0, 0},
        {"2 flees along y at the edge", 2, 10, -1, -1, 15, 7, 13, 7, false, 1, 1},
        {"3 flees", 3, 10, -1, -1, 7, 7, 5, 7, false, 2, 2},
        {"4 stands", 4, 10, -1, -1, 7, 7, 11, 7, false, -1, 1},
        {"5 stands", 5, 10, -1, -1, 7, 7, 11, 7, false, -1, 1},
        {"6 stands", 6, 10, -1, -1, 7, 7, 11, 7, false, -1, 1},
        {"9 stands", 9, 10, -1, -1, 7, 7, 11, 7, false, -1, 1},
        {"ranged 0 closes in to its reach", 0, 10, 2, 5, 7, 7, 7, 14, false, 3, 3},
        {"ranged 0 at its reach faces and waits", 0, 10, 2, 5, 7, 7, 2, 7, true, -1, 0},
        {"ranged 0 at the middle faces and waits", 0, 10, 2, 5, 7, 7, 11, 7, true, -1, 2},
        {"ranged 0 too close backs off", 0, 10, 2, 5, 7, 7, 8, 7, true, 0, 0},
        {"ranged 0 inside its reach at the edge of sight", 0, 3, 2, 5, 7, 7, 10, 7, false, -1, 1},
        {"ranged 1 closes in to its reach, not 0.6 x sight", 1, 10, 2, 4, 7, 7, 7, 12, true, 3, 3},
        {"a ranged reach means nothing to 2", 2, 10, 2, 5, 7, 7, 5, 12, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChara* self = Put(Def(c.type, c.sight), c.x, c.y, kGroupA, 1);
        CChara* foe = Put(Def(5, 0), c.foeX, c.foeY, kGroupB);
        self->minRange = c.minRange;
        self->maxRange = c.maxRange;
        if (c.emptyGauge) self->actionGauge = 0;
        // No cast roll of 0 for the types that roll one.
        SeedWhere([&] { return RandomInt(c.type == 1 ? 10 : 40) != 0; });
        self->ControlByAI();
        EXPECT_EQ(self->AITarget(), foe);
        EXPECT_EQ(self->dir, c.dir);
        if (c.stepDir < 0) {
            EXPECT_EQ(self->stepFrame, 0);
            EXPECT_EQ(self->x, c.x);
            EXPECT_EQ(self->y, c.y);
        } else {
            EXPECT_EQ(self->stepFrame, 1);
            EXPECT_EQ(self->speedMode, 2) << "dashing";
        }
        RemoveMapChara(self);
        RemoveMapChara(foe);
    }
}

TEST_F(CharaAI, InsideTheMiddleOfItsReachARangedCharacterBacksOffOnAToss) {
    const int32_t archer = Def(0, 10);
    // The cast roll, then the toss: 0 stays, otherwise one step away.
    for (bool stays : {true, false}) {
        SCOPED_TRACE(stays);
        CChara* self = Put(archer, 7, 7, kGroupA, 1);
        // The foe is past the minimum of 2 but nearer than the middle of 3.5, the band in which a
        // toss decides between staying and stepping back.
        CChara* foe = Put(Def(5, 0), 10, 7, kGroupB);  // 3 < (2 + 5) / 2
        self->minRange = 2;
        self->maxRange = 5;
        // The && keeps the draws in the order of the decision: first the cast roll, which must
        // miss, then the toss.
        SeedWhere([&] { return RandomInt(40) != 0 && (RandomInt(2) == 0) == stays; });
        self->ControlByAI();
        EXPECT_EQ(self->stepFrame != 0, !stays);
        // The x field already names the new cell on the frame the step begins, so the retreat from
        // 7 shows as 6 at once.
        EXPECT_EQ(self->x, stays ? 7 : 6);
        RemoveMapChara(self);
        RemoveMapChara(foe);
    }
}

TEST_F(CharaAI, ATypeFiveStandsAndOnlyItsQueueMovesIt) {
    CChara* self = Put(Def(5, 10), 7, 7, kGroupA, 1);
    // A type 0 foe that will come close by itself; over 60 frames the type 5 must neither meet it
    // nor retreat.
    Put(Def(0, 10), 7, 9, kGroupB);
    CChara* still = Put(Def(5, 10), 2, 2, 0, 1);
    h_.WorldFrames(60);
    EXPECT_EQ(self->x, 7);
    EXPECT_EQ(self->y, 7);
    EXPECT_EQ(still->x, 2);
    EXPECT_EQ(still->dir, 1);
    // A queued movement carries the character two cells along x, from 2 to 4, which shows that it
    // is free to move and stands still by its own decision.
    still->PushAnim(2, 2, 1);
    h_.WorldFrames(20);
    EXPECT_EQ(still->x, 4);
    EXPECT_EQ(still->y, 2);
}

// ---- Following, making room, wandering ----------------------------------------------------------

TEST_F(CharaAI, APartyMemberFollowsTheOperatedCharacterBetweenTwoAndAHalfAndTenAndAHalf) {
    struct Case {
        int32_t dx, dy;
        int32_t speedMode;  // 0: does not follow
    };
    // Following starts above 2.5 and ends above 10.5: 2.24 is near enough to stay, 10.44 still
    // follows, 10.77 is too far. The pace changes at 5: 4.47 walks (1) and 5.0 dashes (2).
    const Case cases[] = {
        {2, 0, 0},  {1, 2, 0},   // 2.24
        {2, 2, 1},               // 2.83
        {4, 0, 1},  {4, 2, 1},   // 4.47
        {3, 3, 1},               // 4.24
        {4, 3, 2},               // 5.0
        {10, 0, 2}, {10, 3, 2},  // 10.44
        {10, 4, 0},              // 10.77
        {11, 0, 0},
    };
    const int32_t member = Def(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        CChara* leader = Put(member, 1, 1, kGroupA);
        CChara* self = Put(member, 1 + c.dx, 1 + c.dy, kGroupA, 1);
        leader->SetParty(&party_, true);
        self->SetParty(&party_, true);
        g_currentChara = leader;
        // Not following, it stands still this frame.
        SeedWhere([] { return RandomInt(15) != 0; });
        self->ControlByAI();
        if (c.speedMode == 0) {
            EXPECT_EQ(self->stepFrame, 0);
        } else {
            EXPECT_EQ(self->stepFrame, 1);
            EXPECT_EQ(self->speedMode, c.speedMode);
            // Distance goes by the cell the step leads to, so a single frame is enough to tell an
            // approach from a step the wrong way.
            EXPECT_LT(self->GetDistance(leader), std::hypot(double(c.dx), double(c.dy)))
                << "towards the leader";
        }
        // Cleared before the leader is removed, or the global would point to a deleted character.
        g_currentChara = nullptr;
        RemoveMapChara(self);
        RemoveMapChara(leader);
    }
}

// The creature needs no party and no operated character, since its leader comes from the summoner
// link. It starts 5 cells away, the distance at which following is a dash.
TEST_F(CharaAI, ASummonedCreatureFollowsItsSummonerAndNobodyFollowsWithoutAnOperatedCharacter) {
    const int32_t def = Def(0, 10);
    CChara* summoner = Put(def, 1, 1, kGroupA);
    CChara* creature = Put(def, 1, 6, kGroupA, 1);
    creature->summoner = summoner;
    summoner->summoned = creature;
    creature->ControlByAI();
    EXPECT_EQ(creature->stepFrame, 1);
    EXPECT_EQ(creature->y, 5);
    EXPECT_EQ(creature->speedMode, 2);

    // A party member without anyone operated wanders as a loner (no following, no crash).
    ASSERT_EQ(g_currentChara, nullptr);
    CChara* member = Put(def, 10, 10, kGroupA);
    // Four cells apart, a distance at which one would follow the other if the other were operated.
    CChara* other = Put(def, 10, 14, kGroupA);
    member->SetParty(&party_, true);
    other->SetParty(&party_, true);
    SeedWhere([] { return RandomInt(15) != 0; });
    other->ControlByAI();
    EXPECT_EQ(other->stepFrame, 0);
}

TEST_F(CharaAI, TheLaterArrivalInAPlaceMakesRoomAndTheFirstStays) {
    const int32_t def = Def(0, 10);
    CChara* first = Put(def, 5, 5, 0, 1);
    CChara* later = Put(def, 5, 5, 0, 3, 2);  // shares the place
    // Confirms that both really are in the cell; if the second had been placed elsewhere, the test
    // would have nothing to show.
    ASSERT_EQ(CRecord::Count(g_currentMap->GetCell(5, 5)->charas), 2);
    SeedWhere([] { return RandomInt(15) != 0; });
    first->ControlByAI();
    EXPECT_EQ(first->stepFrame, 0) << "it was there first";
    later->ControlByAI();
    EXPECT_EQ(later->stepFrame, 1);
    EXPECT_EQ(later->speedMode, 1) << "walking, with no target";
    EXPECT_EQ(later->y, 6);

    // Four tries, a turn after each failure: into the corner, the third way is free.
    CChara* cornered = Put(def, 0, 0, 0, 0);
    Put(def, 0, 0, 0, 3, 2)->frozen = 1;
    // It starts facing 0. From (0, 0) that way leaves the map, and so does 1; facing 2 leads to
    // (1, 0), which is free, so the third try succeeds.
    CChara* last = Put(def, 0, 0, 0, 0, 2);
    last->ControlByAI();
    EXPECT_EQ(last->dir, 2);
    EXPECT_EQ(last->x, 1);
    EXPECT_EQ(cornered->stepFrame, 0);
}

TEST_F(CharaAI, MakingRoomWithATargetDashesAndTheStepKeepsItsFacing) {
    CChara* first = Put(Def(0, 10), 5, 5, kGroupA, 1);
    CChara* later = Put(Def(0, 10), 5, 5, kGroupA, 3, 2);
    Put(Def(5, 0), 4, 6, kGroupB);  // next to the place it makes room into
    // Without an empty gauge the foe close by might be attacked instead of room being made.
    later->actionGauge = 0;
    SeedWhere([] { return RandomInt(40) != 0; });
    later->ControlByAI();
    EXPECT_EQ(later->stepFrame, 1);
    EXPECT_EQ(later->speedMode, 2);
    // It would face the foe now, but mid-step the facing is the step's.
    EXPECT_EQ(later->dir, 3);
    // Early in the step GetPos still answers the cell being left, while the x and y fields change
    // as soon as a step starts. Code that needs one of the two meanings must not swap them.
    int32_t px = 0, py = 0;
    later->GetPos(&px, &py, nullptr);
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 5);
    EXPECT_EQ(first->stepFrame, 0);
}

TEST_F(CharaAI, APartyMemberOnTheOperatedCharactersPlaceMakesRoom) {
    const int32_t def = Def(3, 10);
    CChara* leader = Put(def, 8, 8, kGroupA);
    leader->SetParty(&party_, true);
    // Arrives second on the leader's cell, facing 2, so the way tried first leads to x 9.
    CChara* member = Put(def, 8, 8, kGroupA, 2, 2);
    ASSERT_NE(member, nullptr);
    member->SetParty(&party_, true);
    g_currentChara = leader;
    member->ControlByAI();
    EXPECT_EQ(member->stepFrame, 1);
    EXPECT_EQ(member->x, 9);
    EXPECT_EQ(member->speedMode, 1);
}

TEST_F(CharaAI, ALoneCharacterStandsStillFourteenFramesInFifteenAndWandersTheRest) {
    CChara* self = Put(Def(0, 10), 8, 8, 0, 1);
    SeedRandom(5);
    // Tries that stood still, and wanders that also changed the facing.
    int still = 0, turned = 0;
    constexpr int kTries = 3000;
    for (int i = 0; i < kTries; ++i) {
        self->ControlByAI();
        if (self->stepFrame == 0) {
            ++still;
            EXPECT_EQ(self->dir, 1);
            continue;
        }
        turned += self->dir != 1;
        // Back to the same cell and facing, so that the tries are alike and turned counts single
        // wanders, not an accumulated direction.
        Reset(self, 8, 8, 1);
    }
    // 14 in 15 is 2800; a turn comes with a third of the wanders.
    EXPECT_NEAR(still, kTries * 14 / 15, 60);
    // About 200 of the 3000 tries wander, so roughly 67 turns are expected.
    EXPECT_NEAR(turned, (kTries - still) / 3.0, 30);
}

// ---- Attacking --------------------------------------------------------------------------------

TEST_F(CharaAI, AFighterTurnsUpToFourTimesToAttackAFoeOnAnySideAndNeverMoves) {
    struct Case {
        int32_t type;
        int32_t foeX, foeY;
        bool attacks;
        int32_t dir;  // after
    };
    // The character starts facing 1, so three of the four sides need a turn before the attack, and
    // the facing left at the end is the side the foe is on. Type 2, which otherwise flees, still
    // attacks a foe next to it; type 3 steps away and type 5 does neither.
    const Case cases[] = {
        {4, 6, 7, true, 0},  {4, 7, 6, true, 1}, {4, 8, 7, true, 2}, {4, 7, 8, true, 3},
        {6, 6, 7, true, 0},  {0, 8, 7, true, 2}, {1, 7, 6, true, 1}, {2, 7, 8, true, 3},
        {3, 6, 7, false, 2},  // flees instead: one step away along x
        {5, 6, 7, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.foeX) + ", " +
                     std::to_string(c.foeY));
        CChara* self = Put(Def(c.type, 10), 7, 7, kGroupA, 1);
        CChara* foe = Put(Def(5, 0), c.foeX, c.foeY, kGroupB);
        Put(Def(5, 0), 7, 9, kGroupFriend);
        const float foeLife = foe->life;  // a friend two cells off is no target
        self->ControlByAI();
        // actionFrame is 0 on the frame an action starts and -1 at rest, and the attack uses up
        // the whole gauge. The two must agree: an action without its cost, or a cost without an
        // action, fails here.
        EXPECT_EQ(self->actionFrame == 0, c.attacks);
        EXPECT_EQ(self->actionGauge == 0, c.attacks);
        if (!c.attacks) {
            EXPECT_EQ(foe->life, foeLife);
        }
        EXPECT_EQ(self->dir, c.dir);
        if (c.type != 3) {
            EXPECT_EQ(self->x, 7);
            EXPECT_EQ(self->stepFrame, 0);
        }
        // Clears the whole map, because the friendly bystander of this row was not kept in a
        // variable.
        ClearMapCharas();
    }
    // Four refusals leave the facing as it was.
    CChara* post = Put(Def(4, 10), 7, 7, kGroupA, 1);
    // Two cells away, so no facing reaches it. Four turns from 1 lead back to 1.
    Put(Def(5, 0), 7, 9, kGroupB);
    post->ControlByAI();
    EXPECT_EQ(post->dir, 1);
    EXPECT_EQ(post->actionFrame, -1);
}

TEST_F(CharaAI, BeingHitClearsTheTargetAndTheNearestFoeInSightIsTakenNext) {
    CChara* self = Put(Def(4, 5), 7, 7, kGroupA, 1);
    CChara* far = Put(Def(5, 0), 7, 11, kGroupB);
    self->ControlByAI();
    ASSERT_EQ(self->AITarget(), far);
    ASSERT_TRUE(far->PutOnMap(7, 15, -1, 3, 0));  // out of sight: type 4 keeps it
    self->ControlByAI();
    ASSERT_EQ(self->AITarget(), far);
    // The hit comes from the very character that was the target, now 8 cells away against a limit
    // of 5.5. The target is dropped all the same, and the next search does not bring it back.
    self->TakeDamage(1, nullptr, far, false);
    EXPECT_EQ(self->AITarget(), nullptr);
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), nullptr) << "nobody in sight";
    CChara* near = Put(Def(5, 0), 10, 7, kGroupB);
    self->ControlByAI();
    EXPECT_EQ(self->AITarget(), near);

    // In play: a foe closes in and hits; the one hit turns on it. (Drawn: the drawing ends an
    // action.)
    CChara* runner = Put(Def(0, 10, true), 2, 2, kGroupA, 3);
    CChara* hunter = Put(Def(0, 10, true), 2, 6, kGroupB, 1);
    hunter->actionGauge = 0;
    // Stops on the frame of the first hit, so that the checks below see the state the hit left;
    // the bound of 300 frames ends the loop if nobody ever strikes.
    for (int frame = 0; frame < 300 && runner->life == runner->lifeMax; ++frame) h_.WorldFrame();
    ASSERT_LT(runner->life, runner->lifeMax);
    EXPECT_EQ(hunter->AITarget(), runner);
    // The hit has cleared the target and no new search has run since; one more frame gives the
    // runner its decision, and the hunter is the nearest foe it finds.
    EXPECT_EQ(runner->AITarget(), nullptr);
    h_.WorldFrame();
    EXPECT_EQ(runner->AITarget(), hunter);
}

}  // namespace
