// The per-frame update of a character: the player's control of the operated character, the
// common update (regeneration, disorders, the gauge clamps) and death.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Input.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/view/Particles.h"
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

void CChara::ControlByPlayer() {
    if (animQueue != nullptr) return;  // a script animation is running
    if (!(life > 0)) {
        if (party != nullptr)
            SwitchControl(+1);
        else
            g_currentChara = nullptr;
        return;
    }
    // The run action changes only the steps that start now.
    const int32_t mode = Counts(GetActionStatus(kRunAction)) ? 2 : 1;
    // Moves 0-3 are up-left, up-right, down-right and down-left on the screen: turned back by
    // the view direction into map directions. Each is tried in turn; once one has started,
    // the rest are refused, so the earlier of two wins when it is free.
    const int view = DirIndex(g_renderDir);
    const bool held[4] = {Counts(GetActionStatus(0)), Counts(GetActionStatus(1)),
                          Counts(GetActionStatus(2)), Counts(GetActionStatus(3))};
    if (held[0] && !held[3]) Step((0 - view) & 3, 1, mode);
    for (int action = 1; action < 4; ++action)
        if (held[action]) Step((action - view) & 3, 1, mode);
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

void CChara::Kill() {
    // A creature dies with its summoner, and what it summoned with it, down the chain: walked
    // in a loop, each link cut as it is met, so a damaged pair of links cannot go round.
    std::vector<CChara*> dying;
    for (CChara* c = this; c != nullptr && std::find(dying.begin(), dying.end(), c) == dying.end();
         c = c->summoned) {
        if (c->deaths < INT32_MAX) ++c->deaths;
        c->life = 0;
        c->fade = 0.9f;  // the death fade starts; below 1.0 it also marks the death as handled
        if (c->summoner != nullptr) {
            c->summoner->summoned = nullptr;
            c->summoner = nullptr;
        }
        dying.push_back(c);
    }
    // Each is its own root summoner now, and takes its side from its own group.
    for (CChara* c : dying) RefileSidesInCharaGrid(c);
    // The deepest first, as each death finishes after those it caused.
    for (auto it = dying.rbegin(); it != dying.rend(); ++it) {
        CChara* c = *it;
        if (c->data != nullptr && c->data->deathText.text != nullptr &&
            c->data->deathText.text[0] != '\0') {
            c->popupCount = ClampToInt(int64_t{c->popupCount} + 1);
            float wx = 0, wy = 0, wz = 0;
            c->GetWorldPos(&wx, &wy, &wz);
            auto* text = new CTextParticle(c->data->deathText.text, GetDeathTextColor());
            text->x = wx;
            text->y = wy;
            text->z = float(double{wz} + c->popupCount * 1.6 + c->height);
            text->vz = 0.1f;
            text->life = 3.0f;
            text->decay = 0.1f;
        }
        delete c->disorders;
        c->disorders = nullptr;
        delete c->animQueue;
        c->animQueue = nullptr;
    }
}
