// Fighting: the targets in an area, the attack of a full action gauge and the one damage routine
// that attacks and magic share, with its experience, money, drops and kills.
#include "world/rules/CharaFight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Random.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/CharaData.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/WorldTexts.h"
#include "world/map/Particles.h"
#include "world/map/WorldMath.h"
#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"
#include "world/rules/CharaNodes.h"
#include "world/rules/CharaRules.h"
#include "world/rules/Equipment.h"
#include "world/rules/ItemContainer.h"
#include "world/rules/TargetOrigin.h"
#include "world/ui/MessageWindow.h"

// ---- The area query -----------------------------------------------------------------------------

void CollectTargets(CChara* actor, int32_t relationMode, float min, float max, float degrees,
                    int32_t mark) {
    ClearTargetCharas();
    if (actor == nullptr) return;
    float ax = 0, ay = 0, az = 0;
    actor->GetWorldPos(&ax, &ay, &az);
    const double half = degrees * 3.1415927 * 0.0027777778;
    const int facing = DirIndex(actor->dir);
    // Appended in map-list order under rising keys, as a sorted insert of each would leave them.
    CRecord** tail = reinterpret_cast<CRecord**>(&g_targetCharas);
    int32_t key = 0;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        CChara* c = node->Chara();
        if (c == nullptr) continue;
        float cx = 0, cy = 0, cz = 0;
        c->GetWorldPos(&cx, &cy, &cz);
        float forward = 0, side = 0;
        switch (facing) {
            case 0:
                forward = ax - cx, side = ay - cy;
                break;
            case 1:
                forward = ay - cy, side = cx - ax;
                break;
            case 2:
                forward = cx - ax, side = cy - ay;
                break;
            default:
                forward = cy - ay, side = ax - cx;
                break;
        }
        const float dist = std::sqrt(forward * forward + side * side);
        const double angle = dist == 0 ? 0.0 : std::acos(double{forward} / dist);
        if (!(min <= dist && dist <= max && angle <= half)) {
            c->marks = 0;
            continue;
        }
        c->marks = mark;
        const CharaRelation relation = actor->Relation(c);
        const bool taken = relationMode <= kCollectFriends ? relation == RELATION_FRIEND
                           : relationMode == kCollectAll   ? true
                                                           : relation == RELATION_HOSTILE;
        if (!taken || !(c->life > 0)) continue;
        auto* entry = new CCharaList(c);
        entry->key = key;
        key = ClampToInt(int64_t{key} + 1);
        *tail = entry;
        tail = &entry->next;
    }
}
