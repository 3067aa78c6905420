// How characters move: the step with its duration, the knock-back, the queue of scripted
// animations, and the geometry of positions.
#include <cfloat>
#include <cstdint>

#include "platform/Random.h"
#include "scenario/CharaData.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/Map.h"
#include "world/window/WorldMath.h"

namespace {

// The forward step of each facing: 0 toward x-1, 1 toward y-1, 2 toward x+1, 3 toward y+1.
constexpr int kForward[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The head of the chara list of the place in cell (x, y) whose chain holds `link` (a
// character's cell reference); null when no place of the cell holds it.
CRecord** PlaceListHolding(const CMap& map, int32_t x, int32_t y, CRecord** link) {
    if (link == nullptr) return nullptr;
    const auto holds = [link](CRecord** head) {
        for (CRecord** l = head; *l != nullptr; l = &(*l)->next)
            if (l == link) return true;
        return false;
    };
    for (CMapSurface* s = map.GetCell(x, y); s != nullptr; s = s->Next()) {
        if (holds(&s->charas)) return &s->charas;
        for (CMapObject* o = s->objects; o != nullptr; o = o->Next())
            if (holds(&o->charas)) return &o->charas;
    }
    return nullptr;
}

// An int field decreased by one, never past the lowest int.
int32_t Decreased(int32_t value) {
    return value > INT32_MIN ? value - 1 : value;
}

}  // namespace

bool CChara::Step(int32_t stepDir, int mode, int32_t stepSpeedMode) {
    if (stepFrame != 0 || actionFrame >= 0 || !(life > 0) || !(speed > 0)) return false;
    // Confusion: half the time a random direction, which may be the wanted one.
    if (confused && RandomInt(2) != 0) stepDir = RandomInt(4);
    dir = stepDir;  // turned also when the step fails
    stepStartZ = z;
    idleFrame = 0;
    idleTimer = 0;
    const int* forward = kForward[DirIndex(stepDir)];
    if (!g_currentMap->PlaceChara(x + forward[0], y + forward[1], z, this, mode)) return false;
    stepFrame = 1;
    stepFoot = (stepFoot & 1) ^ 1;
    // Frames per cell: 30 frames a second over the steps a second, with the fraction carried to
    // the next step. A dash percentage below 1 would make a step endless or negative: it walks.
    int32_t percent = 100;
    if (stepSpeedMode >= 2 && data != nullptr && data->dashSpeed.value >= 1)
        percent = data->dashSpeed.value;
    const double t = 30.0 / (double{float(percent) * speed} * 0.01) + double{stepCarry};
    const int32_t length = ToIntSaturated(t);
    stepLength = length < 1 ? 1 : length;
    const double carry = t - stepLength;
    stepCarry = !(carry > 0) ? 0.0f : carry > FLT_MAX ? FLT_MAX : float(carry);
    speedMode = stepSpeedMode;
    drawnOnce = 0;
    return true;
}

bool CChara::KnockBack(int32_t pushDir) {
    if (!(life > 0)) return false;
    const int* forward = kForward[DirIndex(pushDir)];
    idleFrame = 0;
    idleTimer = 0;
    dir = TurnDir(pushDir, 2);  // it faces the one who pushed it
    // Off both cells; a push into a blocked cell puts it back into its place as the place's
    // latest arrival, the one that makes room. A cell reference that no place of its cell
    // holds is left alone and given up only when the push lands.
    CRecord** home = PlaceListHolding(*g_currentMap, x, y, cell);
    RemoveFromMap(home != nullptr ? 3 : 2);
    const int32_t fromZ = z;
    if (!g_currentMap->PlaceChara(x + forward[0], y + forward[1], z, this, 2)) {
        if (home != nullptr) LinkToCell(home);
        return false;
    }
    if (home == nullptr) RemoveFromMap(2);  // the place it stood on is now its left cell
    // The push plays as the last 10 passes of a 30-pass step from the height it had.
    stepStartZ = fromZ;
    stepFrame = 20;
    stepLength = 30;
    stepCarry = 0;
    speedMode = 1;
    return true;
}

void CChara::PushAnim(int32_t animDir, int32_t count, int32_t animSpeedMode) {
    animQueue = static_cast<CCharaAnim*>(
        CRecord::Append(animQueue, new CCharaAnim(animDir, count, animSpeedMode)));
}

void CChara::RunAnimQueue() {
    while (animQueue != nullptr && stepFrame == 0 && actionFrame < 0) {
        CCharaAnim* entry = animQueue;
        bool drop = false;
        bool stop = false;
        if (entry->direction == -1) {
            // A wait: one count a pass; the pass that uses the last one drops it.
            entry->count = Decreased(entry->count);
            drop = entry->count <= 0;
            stop = true;
        } else {
            bool blocked = false;
            if (entry->count != 0)
                blocked = !Step(entry->direction, 2, entry->speedMode);
            else
                dir = entry->direction;
            entry->count = Decreased(entry->count);
            drop = entry->count < 1;
            // A step that failed fails again the same way while nothing rolls for it: the rest
            // of the entry's counts go with it at once. A confused one rolls again, but only in
            // the next pass: counts up to 2^31-1 tried in one pass would hold the frame.
            if (blocked) {
                const bool rolls = confused && life > 0 && speed > 0;
                if (rolls)
                    stop = true;
                else
                    drop = true;
            }
        }
        if (drop) {
            animQueue = entry->Next();
            entry->next = nullptr;
            delete entry;
        }
        if (stop) return;
    }
}

bool CChara::IsIdle() const {
    if (!(life > 0)) return fade <= 0;
    return stepFrame == 0 && actionFrame < 0 && animQueue == nullptr;
}

void CChara::GetPos(int32_t* px, int32_t* py, int32_t* pz) const {
    int32_t cx = x;
    int32_t cy = y;
    int32_t cz = z;
    if (stepFrame != 0) {
        // The cell it is leaving lies one step back against its facing.
        const int* forward = kForward[DirIndex(dir)];
        cx = ClampToInt(int64_t{x} - forward[0]);
        cy = ClampToInt(int64_t{y} - forward[1]);
        cz = stepStartZ;
    }
    if (px != nullptr) *px = cx;
    if (py != nullptr) *py = cy;
    if (pz != nullptr) *pz = cz;
}

void CChara::GetFrontCell(int32_t* px, int32_t* py) const {
    const int* forward = kForward[DirIndex(dir)];
    if (px != nullptr) *px = ClampToInt(int64_t{x} + forward[0]);
    if (py != nullptr) *py = ClampToInt(int64_t{y} + forward[1]);
}

void CChara::GetFacingVectors(int32_t* fx, int32_t* fy, int32_t* sx, int32_t* sy) const {
    const int* forward = kForward[DirIndex(dir)];
    const int* side = kForward[TurnDir(dir, 1)];
    if (fx != nullptr) *fx = forward[0];
    if (fy != nullptr) *fy = forward[1];
    if (sx != nullptr) *sx = side[0];
    if (sy != nullptr) *sy = side[1];
}

bool CChara::CheckPos(int32_t px, int32_t py, int32_t pz) const {
    int32_t cx = 0, cy = 0, cz = 0;
    GetPos(&cx, &cy, &cz);
    return (px < 0 || px == cx) && (py < 0 || py == cy) && (pz < 0 || pz == cz);
}

bool CChara::CheckRect(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                       int32_t z2) const {
    int32_t cx = 0, cy = 0, cz = 0;
    GetPos(&cx, &cy, &cz);
    auto within = [](int32_t v, int32_t a, int32_t b) {
        return a < 0 || (a <= b ? a <= v && v <= b : b <= v && v <= a);
    };
    return within(cx, x1, x2) && within(cy, y1, y2) && within(cz, z1, z2);
}
