// The map, view and animation built-ins: each checks its ids, turns them into the scenario's
// kinds and calls the map and view operations of the world.
#include "app/builtins/MapBuiltins.h"

#include <algorithm>
#include <cstdint>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/MapFrame.h"
#include "platform/ScreenBuffers.h"
#include "scenario/MapKindData.h"
#include "scenario/ScenarioData.h"
#include "script/nodes/ValueRules.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/view/MapRender.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"

namespace {

// The screen buffer a transition takes its old picture from.
constexpr int kOldPictureBuffer = 2;
constexpr int32_t kLastLightMode = 2;

// The kind of that id in a scenario list: none for an id below 1 or one without a record.
template <class Kind>
Kind* FindKind(CRecord* CScenarioData::*list, int32_t id) {
    if (id < 1 || g_scenarioData == nullptr) return nullptr;
    return static_cast<Kind*>(CRecord::FindById(g_scenarioData->*list, id));
}

CSurfaceData* FindSurfaceKind(int32_t id) {
    return FindKind<CSurfaceData>(&CScenarioData::surfaceList, id);
}
CObjectData* FindObjectKind(int32_t id) {
    return FindKind<CObjectData>(&CScenarioData::objectList, id);
}

// The answer of GetSurface and GetObject: 0 when nothing was found; else the kind's id (-1
// for a part without kind) with the part's bottom, gap, height and direction through the
// pointers that are not null.
template <class Part>
void AnswerPart(const Part* part, int32_t bottom) {
    if (part == nullptr) {
        SetResultInt(0);
        return;
    }
    StoreOutInt(ArgPointer(3), bottom);
    StoreOutInt(ArgPointer(4), part->gap);
    StoreOutInt(ArgPointer(5), part->height);
    StoreOutInt(ArgPointer(6), part->dir);
    SetResultInt(part->kind != nullptr ? part->kind->id : -1);
}

}  // namespace

void TransitMapHandler() {
    SaveScreenToBuffer(kOldPictureBuffer);
    SetRenderCenterCell(g_renderCenterX, g_renderCenterY, g_renderCenterZ);
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    PlayTransition(ArgInt(0), ArgInt(1));
}

void RenderMapHandler() {
    const int32_t animate = ArgInt(0);
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, animate);
    UpdateSpriteParticles(animate);
    UpdateLineParticles(animate);
    UpdateTextParticles(animate);
}

void GetSurfaceHandler() {
    // The bottom is read only after the query has written it.
    int32_t bottom = 0;
    const CMapSurface* const surface =
        g_currentMap->GetSurfaceAt(ArgInt(0), ArgInt(1), ArgInt(2), &bottom);
    AnswerPart(surface, bottom);
}

void SetSurfaceHandler() {
    CSurfaceData* const kind = FindSurfaceKind(ArgInt(2));
    SetResultInt(g_currentMap->SetSurface(ArgInt(0), ArgInt(1), kind, ArgInt(3), ArgInt(4),
                                          ArgInt(5), ArgInt(6)));
}

void ReplaceSurfaceHandler() {
    CSurfaceData* const oldKind = FindSurfaceKind(ArgInt(2));
    if (oldKind == nullptr) return;
    g_currentMap->ReplaceSurfaceKind(ArgInt(0), ArgInt(1), oldKind, FindSurfaceKind(ArgInt(3)));
}

void GetObjectHandler() {
    int32_t bottom = 0;
    const CMapObject* const object =
        g_currentMap->GetObjectAt(ArgInt(0), ArgInt(1), ArgInt(2), &bottom);
    AnswerPart(object, bottom);
}

void SetObjectHandler() {
    CObjectData* const kind = FindObjectKind(ArgInt(2));
    SetResultInt(
        g_currentMap->SetObject(ArgInt(0), ArgInt(1), kind, ArgInt(3), ArgInt(4), ArgInt(5)));
}

void ReplaceObjectHandler() {
    CObjectData* const oldKind = FindObjectKind(ArgInt(2));
    if (oldKind == nullptr) return;
    g_currentMap->ReplaceObjectKind(ArgInt(0), ArgInt(1), oldKind, FindObjectKind(ArgInt(3)));
}

void GetMapCharaHandler() {
    int32_t top = 0;
    const CChara* const chara = g_currentMap->GetCharaAt(ArgInt(0), ArgInt(1), ArgInt(2), &top);
    if (chara != nullptr) StoreOutInt(ArgPointer(3), top);
    SetResultChara(chara);
}

void SetChipEffectHandler() {
    g_currentMap->SetChipEffect(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3));
}

void SetLightModeHandler() {
    g_lightMode = std::clamp(ArgInt(0), 0, kLastLightMode);
}

void SetRenderDirHandler() {
    g_renderDir = ArgInt(0) & 3;
}

void FixRenderDirHandler() {
    g_fixRenderDir = ArgInt(0) != 0;
}

void SetRenderCenterHandler() {
    const float x = ArgFloat(0);
    const float y = ArgFloat(1);
    const float h = ArgFloat(2);
    // Truncated toward zero, as a script's own cast to int does.
    g_renderCenterX = TruncateToInt32(x);
    g_renderCenterY = TruncateToInt32(y);
    g_renderCenterZ = TruncateToInt32(h);
    SetRenderCenterPoint(x, y, h);
}

void MoveRenderCenterHandler() {
    const int32_t frames = std::max(ArgInt(3), 1);
    const int32_t fromX = g_renderOriginX;
    const int32_t fromY = g_renderOriginY;
    SetRenderCenterPoint(ArgFloat(0), ArgFloat(1), ArgFloat(2));
    ScrollRenderCenter(fromX, fromY, g_renderOriginX, g_renderOriginY, frames, ArgInt(4));
}

void PlayAnimationHandler() {
    const int32_t frames = ArgInt(0);
    const int32_t flags = ArgInt(1);
    for (int32_t i = 0; i < frames; ++i) RunMapFrame(flags);
}

void WaitAllAnimHandler() {
    const int32_t flags = ArgInt(0);
    while (!AreAllCharaAnimsDone()) RunMapFrame(flags);
}

void SetBackColorHandler() {
    g_backColor = static_cast<uint32_t>(ArgInt(0));
}
