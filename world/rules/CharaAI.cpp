// The character's own decisions, once a frame for every character the player does not operate:
// the nearest foe in sight, now and then a cast, an attack when one can be made, and otherwise
// the movement of its behaviour type, following its leader, making room or wandering.
#include <cstdint>

#include "platform/Random.h"
#include "scenario/CharaData.h"
#include "scenario/MagicData.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/MagicEntry.h"
#include "world/window/WorldMath.h"

namespace {

// Behaviour types of the definition.
constexpr int32_t kApproacher = 0;  // closes in to melee or to its ranged reach
constexpr int32_t kKeeper = 1;      // keeps about 0.6 x its sight away, casts more often
constexpr int32_t kFleer = 2;       // runs from its foes, fighting what it meets
constexpr int32_t kCoward = 3;      // runs and never fights
constexpr int32_t kStander = 5;     // neither fights nor moves: only its queue moves it
// Types above this one stand where they are (they still fight).
constexpr int32_t kLastMovingType = 3;

// The chance of a cast in a frame with a target: 1 in this.
constexpr int kKeeperCastOdds = 10;
constexpr int kCastOdds = 40;

// Step speed modes.
constexpr int32_t kWalk = 1;
constexpr int32_t kDash = 2;

// Leaders are followed from beyond this distance...
constexpr double kFollowNear = 2.5;
// ...up to this one; farther away they are lost.
constexpr double kFollowFar = 10.5;
// Under this distance a follower walks, else it dashes.
constexpr double kFollowWalk = 4.5;
// Closer than this to its leader a character makes room.
constexpr double kTooClose = 1.0;

// Facing the other: along x first, then along y; unchanged on the same cell.
int32_t FacingTowards(const CChara* self, const CChara* other, int32_t facing) {
    if (self->x > other->x) return 0;
    if (self->y > other->y) return 1;
    if (self->x < other->x) return 2;
    if (self->y < other->y) return 3;
    return facing;
}

// Another character is linked after this one in the place it stands on: it was there first.
bool SharesPlace(const CChara* self) {
    return self->cell != nullptr && *self->cell != nullptr && (*self->cell)->next != nullptr;
}

// One step away from `from`: along x, and when that fails along y; dashing.
bool StepAway(CChara* self, const CChara* from) {
    return self->Step(self->x > from->x ? 2 : 0, 0, kDash) ||
           self->Step(self->y > from->y ? 3 : 1, 0, kDash);
}

// One step towards `to` along one axis: y when the rows differ and a coin says so or the
// columns are equal, else x when the columns differ.
bool StepTowards(CChara* self, const CChara* to, int32_t speedMode) {
    if (self->y != to->y && (RandomInt(2) == 0 || self->x == to->x))
        return self->Step(self->y > to->y ? 1 : 3, 0, speedMode);
    if (self->x != to->x) return self->Step(self->x > to->x ? 0 : 2, 0, speedMode);
    return false;
}

// A step in the facing; after each failure one turn more, four tries.
void MakeRoom(CChara* self, int32_t speedMode) {
    for (int i = 0; i < 4; ++i) {
        if (self->Step(self->dir, 0, speedMode)) return;
        self->dir = TurnDir(self->dir, 1);
    }
}

// Now and then a turn of one to three quarters, then a walking step in the facing. A character
// already stepping (it made room this frame) keeps the facing its step is drawn along; the
// rolls are drawn all the same.
void Wander(CChara* self) {
    if (RandomInt(3) == 0) {
        const int32_t facing = TurnDir(self->dir, RandomInt(3) + 1);
        if (self->stepFrame == 0) self->dir = facing;
    }
    self->Step(self->dir, 0, kWalk);
}

// One of the learned magics, when the character can and will cast it: true when the cast was
// made.
bool TryCast(CChara* self) {
    const int count = CRecord::Count(self->magic);
    if (count < 1) return false;
    CRecord* node = CRecord::GetAt(self->magic, RandomInt(count));
    if (node == nullptr) return false;
    CMagicData* m = static_cast<CMagicEntry*>(node)->Magic();
    if (m == nullptr) return false;
    const int32_t kind = m->kind.value;
    if (kind == CMagicData::kPlain) return false;
    if (kind == CMagicData::kAreaHeal && self->life > self->lifeMax * 0.5) return false;
    if (kind == CMagicData::kSummon && self->summoned != nullptr) return false;
    if (!(double{self->life} - m->lifeCost.value > 0)) return false;
    if (double{self->magicGauge} - m->magicCost.value < 0) return false;
    return m->Execute(-1, -1, self, self->level, self->magicAttack, false) != 0;
}

}  // namespace

CChara* CChara::ChooseAITarget() const {
    const int32_t sight = data != nullptr ? data->sightRange.value : 0;
    // Only a foe within sight can be taken (a sight of 0 or below sees its own cell alone),
    // and only one strictly nearer than the present target: a foe out of sight leaves the old
    // target be, and one as near as it does not replace it.
    const double reach = sight > 0 ? sight + 0.5 : 0;
    const double present = aiTarget_ != nullptr ? GetDistance(aiTarget_) : reach;
    const bool nearer = aiTarget_ != nullptr && present <= reach;
    CChara* nearest =
        FindNearestMapChara(this, nearer ? present : reach, nearer, FoeSides(),
                            [](const CChara* self, const CChara* other) {
                                return other->life > 0 && self->Relation(other) == RELATION_HOSTILE;
                            });
    return nearest != nullptr ? nearest : aiTarget_;
}

void CChara::ControlByAI() {
    if (stepFrame != 0 || actionFrame >= 0 || !(life > 0) || frozen || animQueue != nullptr) return;
    // A character whose definition is gone reads its fields as zero.
    const int32_t type = data != nullptr ? data->behaviourType.value : 0;
    const int32_t sight = data != nullptr ? data->sightRange.value : 0;

    SetAITarget(ChooseAITarget());

    if (type != kCoward && type != kStander) {
        if (aiTarget_ != nullptr && RandomInt(type == kKeeper ? kKeeperCastOdds : kCastOdds) == 0 &&
            TryCast(this))
            return;
        // Foes may stand on any side: the attack is tried facing each in turn.
        for (int i = 0; i < 4; ++i) {
            if (Attack()) return;
            dir = TurnDir(dir, 1);
        }
    }
    if (type > kLastMovingType) return;

    if (aiTarget_ != nullptr) {
        const bool nearLeader =
            (g_currentChara != nullptr && party != nullptr && party == g_currentChara->party &&
             GetDistance(g_currentChara) < kTooClose) ||
            (summoner != nullptr && GetDistance(summoner) < kTooClose);
        if (SharesPlace(this) || nearLeader) MakeRoom(this, kDash);

        CChara* target = aiTarget_;
        const double d = GetDistance(target);
        if (d > sight + 0.5) {
            SetAITarget(nullptr);
        } else if ((type == kKeeper && d < 0.4 * sight) || type == kFleer || type == kCoward) {
            StepAway(this, target);
        } else {
            // Only types 0 and 1 keep a ranged reach.
            const bool ranged = (type == kApproacher || type == kKeeper) && maxRange >= 0;
            if (ranged && d < (double(minRange) + double(maxRange)) / 2) {
                // Inside the middle of its reach: back off when too close, else now and then
                // while the foe is not at the edge of its sight.
                if (d < minRange) {
                    StepAway(this, target);
                } else if (d < sight - 0.5 && RandomInt(2) != 0) {
                    StepAway(this, target);
                }
                return;
            }
            const double reach = ranged ? double(maxRange) : type == kKeeper ? 0.6 * sight : 1.0;
            if (d <= reach) {
                if (stepFrame == 0) dir = FacingTowards(this, target, dir);
                if (Attack()) return;
                if (actionGauge < actionGaugeMax) return;  // it waits for the gauge
                Wander(this);
                return;
            }
            if (!StepTowards(this, target, kDash)) Wander(this);
            return;
        }
    }

    // Following: a party member follows the operated character, a summoned creature its
    // summoner, each only within the band; D is the last distance measured.
    double leaderDistance = kTooClose;
    bool follow = false;
    if (g_currentChara != nullptr && party != nullptr && party == g_currentChara->party) {
        leaderDistance = GetDistance(g_currentChara);
        follow = leaderDistance > kFollowNear && leaderDistance < kFollowFar;
    }
    if (!follow && summoner != nullptr) {
        leaderDistance = GetDistance(summoner);
        follow = leaderDistance > kFollowNear && leaderDistance < kFollowFar;
    }
    if (follow)
        StepTowards(this, summoner != nullptr ? summoner : g_currentChara,
                    leaderDistance < kFollowWalk ? kWalk : kDash);
    if (stepFrame != 0) return;  // a step started this frame

    if (leaderDistance < kTooClose || SharesPlace(this)) {
        MakeRoom(this, kWalk);
        return;
    }
    if (RandomInt(15) != 0) return;  // it stands still most of the time
    Wander(this);
}
