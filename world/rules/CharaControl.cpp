// The per-frame update of the characters: the walk over the map characters, the player's control
// of the operated character and the switch to another member, the common update (regeneration,
// disorders, the gauge clamps), and what the command action finds ahead (investigating,
// speaking to another).
#include "world/rules/CharaControl.h"

#include <cmath>
#include <cstdint>

#include "platform/Input.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/view/View.h"
#include "world/window/WorldMath.h"

namespace {

// Actions of the field.
constexpr int kRunAction = 12;
constexpr int kCommandAction = 6;

bool Counts(int status) {
    return status == KEY_PRESSED || status == KEY_HELD;
}

}  // namespace

void CChara::SwitchControl(int32_t step) {
    if (party == nullptr) return;
    PlayCursorSound();
    // Each member is tried once at most, from the operated character's place in this party
    // (the first place when it is not a member): a party without members, or a current
    // character outside the list, cannot keep the loop going.
    const int n = party->MemberCount();
    int index = 0;
    int at = 0;
    for (CCharaList* node = party->members; node != nullptr; node = node->Next(), ++at) {
        if (node->Chara() == g_currentChara) {
            index = at;
            break;
        }
    }
    for (int tries = 0; tries < n; ++tries) {
        int64_t wrapped = (int64_t{index} + step) % n;
        if (wrapped < 0) wrapped += n;
        index = int(wrapped);
        auto* node = static_cast<CCharaList*>(CRecord::GetAt(party->members, index));
        CChara* next = node != nullptr ? node->Chara() : nullptr;
        g_currentChara = next;
        if (next != nullptr && next->life > 0) {
            next->CenterView();
            return;
        }
        if (next == this) break;
    }
    // No living member: this character keeps control while it lives.
    g_currentChara = life > 0 ? this : nullptr;
    if (g_currentChara != nullptr) CenterView();
}

void CChara::ControlByPlayer() {
    if (animQueue != nullptr) return;  // a script animation is running
    if (!(life > 0)) {
        if (party != nullptr)
            SwitchControl(+1);
        else
            g_currentChara = nullptr;
        return;
    }
    // The run action sets the speed mode in every frame, also in the middle of a step: the
    // gauges regenerate at the rates of what the character does now. The step's length stays
    // what it was given when it started.
    speedMode = Counts(GetActionStatus(kRunAction)) ? 2 : 1;
    // Moves 0-3 are up-left, up-right, down-right and down-left on the screen: turned back by
    // the view direction into map directions. Each is tried in turn; once one has started,
    // the rest are refused, so the earlier of two wins when it is free.
    const int view = DirIndex(g_renderDir);
    const bool held[4] = {Counts(GetActionStatus(0)), Counts(GetActionStatus(1)),
                          Counts(GetActionStatus(2)), Counts(GetActionStatus(3))};
    if (held[0] && !held[3]) Step((0 - view) & 3, 1, speedMode);
    for (int action = 1; action < 4; ++action)
        if (held[action]) Step((action - view) & 3, 1, speedMode);
    if (Counts(GetActionStatus(kCommandAction)) || Counts(GetJoyStatus(JOY_BUTTON_FLAG))) Attack();
}

void CChara::UpdateCommon() {
    if (!(life > 0)) {
        if (fade >= 1.0f) Kill();  // a fade below 1.0 marks the death as handled
        return;
    }
    const bool stepping = stepFrame != 0;
    const bool dashing = speedMode >= 2;
    actionGauge += !stepping ? GetApRegenStand() : dashing ? GetApRegenDash() : GetApRegenWalk();
    magicGauge += !stepping ? GetMpRegenStand() : dashing ? GetMpRegenDash() : GetMpRegenWalk();
    ApplyEquipPerFrame();
    if (disorders != nullptr) {
        needsRecalc = 0;
        float wx = 0, wy = 0, wz = 0;
        GetWorldPos(&wx, &wy, &wz);
        // Disorder texts and particles appear above its head.
        disorders = CDisorderNode::Tick(disorders, this, wx, wy,
                                        float(double{wz} + double{float(height)} + 1.6));
        if (needsRecalc) RecalcStatus();
    }
    actionGauge = ClampGauge(actionGauge, actionGaugeMax);
    life = ClampGauge(life, lifeMax);
    magicGauge = ClampGauge(magicGauge, magicGaugeMax);
    if (!(life > 0)) Kill();
}

bool CChara::Investigate(int32_t px, int32_t py, int32_t pz, int32_t facing) const {
    if (stepFrame != 0 || actionFrame >= 0 || GetActionStatus(kCommandAction) != KEY_PRESSED)
        return false;
    int32_t fx = 0, fy = 0;
    GetFrontCell(&fx, &fy);
    return fx == px && fy == py && (pz < 0 || HeightDistance(pz, z) <= 1) &&
           (facing < 0 || DirIndex(facing) == DirIndex(dir));
}

bool CChara::SpeakTo(CChara* other, bool turn) {
    if (other == nullptr || stepFrame != 0 || actionFrame >= 0 ||
        GetActionStatus(kCommandAction) != KEY_PRESSED || !IsMapChara(other) || !(other->life > 0))
        return false;
    int32_t fx = 0, fy = 0;
    GetFrontCell(&fx, &fy);
    int32_t lx = 0, ly = 0, lz = 0;
    other->GetPos(&lx, &ly, &lz);
    const bool facesIt = (fx == other->x && fy == other->y && HeightDistance(other->z, z) <= 1) ||
                         (fx == lx && fy == ly && HeightDistance(lz, z) <= 1);
    if (!facesIt) return false;
    if (turn) {
        // The other turns to the speaker in the picture behind the conversation at once; its
        // facing follows when it is free to turn.
        other->facingOverride = TurnDir(dir, 2);
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
        if (other->stepFrame == 0 && other->actionFrame < 0) other->dir = other->facingOverride;
        other->facingOverride = -1;
    }
    return true;
}

void UpdateMapChara(CChara* chara) {
    // Control may delete the character (a summon replacing an old one); the watch says.
    CCharaWatch watch(chara);
    if (chara == g_currentChara) {
        chara->ControlByPlayer();
        if (watch.chara != nullptr) watch.chara->FollowWithView();
    } else {
        chara->ControlByAI();
    }
    if (watch.chara != nullptr) watch.chara->UpdateCommon();
}

void UpdateMapCharas() {
    VisitMapCharasOnce(UpdateMapChara);
}
