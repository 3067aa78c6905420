// The frame's walk and the AI's choice of a target against their plain forms, kept here: a walk
// that searches the map list from its head for each next character to handle, and a target
// scan over the whole list. Seeded crowds, spread or packed into a few places, fight, cast
// summons and level up while the visits kill, delete, add, summon, move, relist and take
// characters off their cells, edit the map under them and change the map, and in some also
// change the relations of the groups, the characters' groups and parties and the groups of
// summoners; run once with each walk, they must visit the same characters in the same order and
// leave every character in the same state after every frame, and every target the AI chooses
// must be the one the plain scan finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "platform/Random.h"
#include "scenario/MagicData.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/SoakChecks.h"  // SmallScreen
#include "tests/world/WorldHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/rules/CharaControl.h"

namespace {

using namespace worldtest;

// The walk as the rules first put it: every processed flag cleared, then again and again the
// first map character from the head of the list that stands on a cell and is not yet handled.
template <class Visit>
void PlainWalk(Visit visit) {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next())
        node->Chara()->processed = 0;
    for (;;) {
        CChara* next = nullptr;
        for (CCharaList* node = g_mapCharas; node != nullptr && next == nullptr;
             node = node->Next()) {
            CChara* c = node->Chara();
            if (c->processed == 0 && c->cell != nullptr) next = c;
        }
        if (next == nullptr) return;
        next->processed = 1;
        visit(next);
    }
}

// The target as the rules first put it: from the present target, every other living foe of the
// list replaces the candidate when it is strictly nearer; the candidate is taken within sight.
CChara* PlainTarget(const CChara* self) {
    const int32_t sight = self->data != nullptr ? self->data->sightRange.value : 0;
    CChara* candidate = self->AITarget();
    double nearest = candidate != nullptr ? self->GetDistance(candidate) : 0;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* other = node->Chara();
        if (other == self || !(other->life > 0) || self->Relation(other) != RELATION_HOSTILE)
            continue;
        const double d = self->GetDistance(other);
        if (candidate == nullptr || d < nearest) {
            candidate = other;
            nearest = d;
        }
    }
    if (candidate != nullptr && (sight > 0 ? nearest <= sight + 0.5 : nearest <= 0))
        return candidate;
    return self->AITarget();
}

// Who a character is in either run: the serial the test gave it (0 for a creature the game
// summoned) and its first key in the map list (-1 off the list).
constexpr int kSerialSlot = kCharaScriptValueCount - 1;

struct Who {
    int32_t serial = -2;
    int32_t key = -2;
    bool operator==(const Who&) const = default;
};

Who WhoIs(const CChara* c) {
    if (c == nullptr) return {};
    return {c->ScriptValues()[kSerialSlot], c->mapKey};
}

// A character's state after a frame, as far as both runs can see it.
struct State {
    Who who;
    int32_t nodeKey, x, y, z, dir, stepFrame, actionFrame, level, kills, lifetime;
    float life, magicGauge, actionGauge, fade;
    bool onCell, leaving, processed;
    Who target, summoner;
    bool operator==(const State&) const = default;
};

std::vector<State> States() {
    std::vector<State> states;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        states.push_back({WhoIs(c),
                          node->key,
                          c->x,
                          c->y,
                          c->z,
                          c->dir,
                          c->stepFrame,
                          c->actionFrame,
                          c->level,
                          c->kills,
                          c->lifetime,
                          c->life,
                          c->magicGauge,
                          c->actionGauge,
                          c->fade,
                          c->cell != nullptr,
                          c->leftCell != nullptr,
                          c->processed != 0,
                          WhoIs(c->AITarget()),
                          WhoIs(c->summoner)});
    }
    return states;
}

// Every map character's choice now is the plain scan's.
void CheckTargetsArePlain() {
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        ASSERT_EQ(WhoIs(c->ChooseAITarget()), WhoIs(PlainTarget(c)));
    }
}

struct Scenario {
    const char* label;
    int32_t side;
    int count;
    int fighters;
    int frames;
    uint32_t seed;
    // The sights of the types 0, 1, 2 and 4: beyond 64 a search goes by rings; 0 sees its
    // own cell alone.
    int32_t sights[4];
    // Above 0: nine in ten of the fighters are a horde of the group A packed on a square of
    // this side in the middle, the others of the group B packed in a corner.
    int32_t packed = 0;
    // The visits also change relations, groups, parties and the groups of summoners.
    bool sideChanges = false;
};

// A scenario as the test's name gives it.
void PrintTo(const Scenario& s, std::ostream* out) {
    *out << s.label;
}

// What a visit may do to who is whose foe: a relation of the groups set, one way or both; a
// character's group or party changed; a summoner's group changed, or the summoner killed or
// deleted, which leaves its creature to its own group.
void ChangeSides(uint32_t roll, std::mt19937& random, CChara* c, CParty (&parties)[2]) {
    const auto group = [&] { return int32_t(random() % 4); };  // 0: none
    if (roll % 6 == 0) {
        const int32_t a = group();
        const int32_t b = group();
        const auto value = int32_t(random() % 3);
        SetGroupRelation(a, b, value, int32_t(random() % 2));
        return;
    }
    if (c == nullptr) return;
    if (roll % 6 >= 3) {
        // The first summoner from c on in the list, if any.
        CChara* summoner = nullptr;
        bool from = false;
        for (CCharaList* node = g_mapCharas; node != nullptr && summoner == nullptr;
             node = node->Next()) {
            from = from || node->Chara() == c;
            if (from && node->Chara()->summoned != nullptr) summoner = node->Chara();
        }
        if (summoner == nullptr) return;
        if (roll % 6 == 3) {
            summoner->SetGroup(FindGroup(group()));
        } else if (roll % 6 == 4) {
            if (summoner->life > 0) summoner->Kill();
        } else {
            RemoveMapChara(summoner);
        }
        return;
    }
    if (roll % 6 == 1) {
        c->SetGroup(FindGroup(group()));
    } else {
        const uint32_t pick = random() % 3;
        c->SetParty(pick < 2 ? &parties[pick] : nullptr, true);
    }
}

struct Record {
    std::vector<std::vector<State>> frames;
    std::vector<std::vector<Who>> visits;
    int choices = 0;   // AI targets compared with the plain scan
    int changed = 0;   // of them, a target other than the present one
    int events = 0;    // changes made by visits
    int summoned = 0;  // creatures the AI's casts brought
    int levelUps = 0;
};

// One run of the scenario with the plain walk or the frame's own.
Record RunCrowd(const Scenario& s, bool plain) {
    Record record;
    // The keepers cast a summon now and then, whose creatures live 40 frames; the record
    // outlives every character that learned it.
    CSummonMagicData summon{CMagicData("Call")};
    CParty parties[2] = {CParty("P"), CParty("Q")};  // outlive the characters
    PlayHarness h;
    CrowdRun run(h, s.side, s.seed);
    SmallScreen screen;
    for (int i = 0; i < 4; ++i) {
        CCharaData* def = h.Def(kFightDefBase + kFightTypes[i]);
        def->sightRange.value = s.sights[i];
        // The approachers level up every few hits: each first level of a gain draws and
        // presents the map.
        if (kFightTypes[i] == 0) {
            def->highestLevel.value = 99;
            def->growth[CCharaData::kExperience] = CGrowthParam(0, 200, 1.0f);
        }
    }
    CharaSpec impSpec = WalkerSpec();
    impSpec.id = 90;
    impSpec.name = "imp";
    CCharaData* imp = h.AddDef(impSpec);
    summon.character.record = imp;
    summon.character.value = imp->id;
    summon.lifetime.value = 40;
    CCharaData* walker = h.Def(kWalker);
    CGroup* sides[] = {FindGroup(kFightGroupA), FindGroup(kFightGroupB)};

    std::mt19937 random(s.seed);
    int32_t serial = 0;
    auto stamp = [&](CChara* c) {
        if (c != nullptr) c->ScriptValues()[kSerialSlot] = ++serial;
        return c;
    };
    if (s.packed > 0) {
        const int hordeSize = s.fighters - s.fighters / 10;
        const int32_t corner = (s.side - s.packed) / 2;
        run.Horde(hordeSize, sides[0], corner, corner, s.packed);
        run.Horde(s.fighters - hordeSize, sides[1], 0, 0, s.packed);
        run.Populate(s.count - s.fighters, 0);
    } else {
        run.Populate(s.count, s.fighters);
    }
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* c = node->Chara();
        stamp(c);
        if (c->data->behaviourType.value == 1) c->GainMagic(&summon);
    }
    // A few outlive the map change off the list, and come back when a visit puts them.
    std::vector<CChara*> registered;
    for (CCharaList* node = g_mapCharas; node != nullptr && registered.size() < 4;
         node = node->Next()) {
        if (RegisterChara(int32_t(registered.size()) + 1, node->Chara()))
            registered.push_back(node->Chara());
    }
    g_currentChara = g_mapCharas->Chara();

    auto anyone = [&]() -> CChara* {
        const int n = CRecord::Count(g_mapCharas);
        if (n == 0) return nullptr;
        return static_cast<CCharaList*>(CRecord::GetAt(g_mapCharas, int(random() % uint32_t(n))))
            ->Chara();
    };
    auto cell = [&]() { return int32_t(random() % uint32_t(s.side)); };
    auto newcomer = [&]() {
        const bool fighter = random() % 2 == 0;
        CCharaData* def = fighter ? h.Def(kFightDefBase + kFightTypes[random() % 4]) : walker;
        auto* c = stamp(new CChara(def, 1));
        if (fighter) c->SetGroup(sides[random() % 2]);
        return c;
    };
    // What a visit may do to the crowd after the character's own update.
    auto event = [&](int frame, int visit) {
        if (frame == s.frames / 2 && visit == 40) {
            // The map changes under the walk: the unregistered go, the walk goes on with
            // those the new map gets.
            ++record.events;
            const int32_t side = s.side + 4;
            h.UseFlatMap(side, side, 1);
            for (int i = 0; i < s.count / 3; ++i) {
                CChara* c = newcomer();
                if (!c->PutOnMap(int32_t(random() % uint32_t(side)),
                                 int32_t(random() % uint32_t(side)), -1, 0, 2))
                    delete c;
            }
            return;
        }
        const uint32_t roll = random() % 1000;
        if (s.sideChanges && roll >= 90 && roll < 150) {
            ++record.events;
            ChangeSides(roll, random, anyone(), parties);
            return;
        }
        if (roll >= 90) return;
        ++record.events;
        CChara* c =
            roll % 9 == 5 && !registered.empty() ? registered[roll % registered.size()] : anyone();
        if (c == nullptr) return;
        switch (roll % 9) {
            case 0:  // a death
                if (c->life > 0) c->Kill();
                break;
            case 1:  // a deletion, the operated character's too
                RemoveMapChara(c);
                break;
            case 2: {  // a newcomer on a cell, mostly a freed key behind the walk
                CChara* n = newcomer();
                if (!n->PutOnMap(cell(), cell(), -1, int32_t(random() % 4),
                                 random() % 3 == 0 ? 2 : 0))
                    delete n;
                break;
            }
            case 3: {  // a creature summoned into a living character's place
                if (!(c->life > 0) || c->cell == nullptr || c->summoned != nullptr) break;
                CChara* n = newcomer();
                n->summoner = c;
                c->summoned = n;
                n->lifetime = 30;
                n->LinkToCell(c->cell);
                n->x = c->x;
                n->y = c->y;
                n->z = c->z;
                n->SetGroup(c->group);
                AddMapChara(n);
                break;
            }
            case 4:  // off the cells, alive and listed
                c->RemoveFromMap(3);
                break;
            case 5:  // put somewhere: moved, or back on the map
                if (c->life > 0) c->PutOnMap(cell(), cell(), -1, int32_t(random() % 4), 0);
                break;
            case 6: {  // the ground under a cell replaced: whoever stood there is off the cells
                g_currentMap->SetSurface(cell(), cell(), h.World().Surface(kGround), 0, 1, 0, 1);
                break;
            }
            case 7:  // its node anew, as an inn rest or a revival gives it
                if (UnlistMapChara(c)) AddMapChara(c);
                break;
            default:  // listed, never placed
                AddMapChara(newcomer());
                break;
        }
    };

    for (int frame = 0; frame < s.frames; ++frame) {
        SCOPED_TRACE(frame);
        run.ReplaceFallen();
        run.QueueWalks();
        std::vector<Who> visits;
        int visit = 0;
        auto handle = [&](CChara* c) {
            visits.push_back(WhoIs(c));
            if (c != g_currentChara) {
                CChara* want = PlainTarget(c);
                ASSERT_EQ(WhoIs(c->ChooseAITarget()), WhoIs(want)) << "visit " << visit;
                ++record.choices;
                record.changed += want != c->AITarget();
            }
            const CChara* had = c->summoned;
            const int32_t level = c->level;
            CCharaWatch watch(c);
            UpdateMapChara(c);
            if (watch.chara != nullptr) {
                record.summoned += c->summoned != had && c->summoned != nullptr;
                record.levelUps += c->level - level;
            }
            event(frame, visit++);
        };
        if (plain)
            PlainWalk(handle);
        else
            VisitMapCharasOnce(handle);
        if (testing::Test::HasFatalFailure()) return record;
        h.Render();
        h.Particles();
        record.visits.push_back(visits);
        record.frames.push_back(States());
        // (A map edit under a stepping character leaves it in the place it leaves alone,
        // which the soak's link checks do not allow: the index and grid are checked here.)
        EXPECT_TRUE(MapCharasAreConsistent());
        CheckTargetsArePlain();
        if (testing::Test::HasFatalFailure()) return record;
    }
    g_currentChara = nullptr;
    return record;
}

class CrowdDiff : public testing::TestWithParam<Scenario> {};

TEST_P(CrowdDiff, TheWalkAndTheTargetsAreThePlainFormsFrameByFrame) {
    const Scenario& s = GetParam();
    const Record first = RunCrowd(s, true);
    ASSERT_FALSE(HasFatalFailure());
    const Record second = RunCrowd(s, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t f = 0; f < first.frames.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(first.visits[f], second.visits[f]);
        ASSERT_EQ(first.frames[f].size(), second.frames[f].size());
        for (size_t i = 0; i < first.frames[f].size(); ++i)
            ASSERT_EQ(first.frames[f][i], second.frames[f][i]) << "character " << i;
    }
    EXPECT_EQ(first.choices, second.choices);
    // Not a crowd that stands still: targets chosen and changed, the visits' changes, the
    // casts' creatures and levels gained.
    EXPECT_GT(first.choices, 1000);
    EXPECT_GT(first.changed, 50);
    EXPECT_GT(first.events, 100);
    EXPECT_GT(first.summoned + first.levelUps, 0);
    std::printf("%s: %d choices (%d changed), %d events, %d summoned, %d levels\n", s.label,
                first.choices, first.changed, first.events, first.summoned, first.levelUps);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, CrowdDiff,
    testing::Values(
        // Dense: places shared, foes next to each other, a sight that sees its own cell.
        Scenario{"dense", 24, 220, 160, 90, 31, {10, 3, 0, 6}},
        // Sparse, with sights beyond the cells searched by distance.
        Scenario{"sparse", 90, 260, 200, 60, 32, {10, 70, 25, 200}},
        // A map large enough that the grid's blocks hold several cells.
        Scenario{"blocks", 300, 400, 320, 30, 33, {10, 40, 90, 4}},
        // Packed: some twenty allies a place, a few foes in a corner, while sides change.
        Scenario{"packed", 24, 400, 360, 40, 34, {10, 3, 0, 6}, 4, true},
        // Packed on a map of blocks of several cells, with sights that go by rings.
        Scenario{"packedBlocks", 520, 300, 270, 12, 35, {10, 70, 1, 8}, 6, true},
        // Spread, while sides change.
        Scenario{"sides", 40, 300, 240, 60, 36, {10, 3, 0, 6}, 0, true}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.label; });

}  // namespace
