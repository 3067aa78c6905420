// The character, party and group built-ins: each checks its ids and values and calls the
// character and list operations of the world. A character argument is a handle; a null, stale
// or foreign one changes nothing and gives the built-in's failure answer.
#include "app/builtins/CharaBuiltins.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/AppState.h"
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/MapFrame.h"
#include "platform/Random.h"
#include "scenario/CharaData.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/HandleTable.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/Map.h"
#include "world/model/Party.h"

namespace {

// The placement mode of a script's own placement, and of a random one.
constexpr int kPutMode = 3;
constexpr int kRandomPutMode = 2;
constexpr int kRandomPutTries = 100;
constexpr int kDirections = 4;

// The animation queue's motions and speed modes as a script may ask for them.
constexpr int32_t kWaitMotion = -1;
constexpr int32_t kLastMotion = 3;
constexpr int32_t kWalkMode = 1;
constexpr int32_t kDashMode = 2;

// The handles of the characters CreateChara made that nothing may have taken yet. Entries go
// stale when their character is deleted; those and the registered ones are dropped whenever
// the list has doubled since the last look, so it stays within twice the characters that are
// still unregistered (a map character is deleted by the next map load, never given back).
constexpr size_t kFirstUnownedLook = 64;
std::vector<uint32_t> g_unownedHandles;
size_t g_unownedLimit = kFirstUnownedLook;

CChara* Resolve(uint32_t handle) {
    return g_handleTable.Resolve<CChara>(handle, kCharaHandleType);
}

void PruneUnowned() {
    std::vector<uint32_t> kept;
    for (uint32_t handle : g_unownedHandles) {
        const CChara* chara = Resolve(handle);
        if (chara != nullptr && chara->registered == 0) kept.push_back(handle);
    }
    g_unownedHandles.swap(kept);
    g_unownedLimit = std::max(kFirstUnownedLook, 2 * g_unownedHandles.size());
}

void KeepUnowned(const CChara* chara) {
    if (g_unownedHandles.size() >= g_unownedLimit) PruneUnowned();
    g_unownedHandles.push_back(chara->handle);
}

CCharaData* FindCharaData(int32_t id) {
    if (id < 1 || g_scenarioData == nullptr) return nullptr;
    return static_cast<CCharaData*>(CRecord::FindById(g_scenarioData->charaList, id));
}

bool IsLiving(const CChara* chara) {
    return chara->life > 0.0f;
}

// The operated character's test of a place, 0 without one.
template <class Test>
void AnswerOperated(Test test) {
    SetResultInt(g_currentChara != nullptr && test(*g_currentChara) ? 1 : 0);
}

}  // namespace

void FreeUnownedCharas() {
    std::vector<uint32_t> handles;
    handles.swap(g_unownedHandles);
    g_unownedLimit = kFirstUnownedLook;
    for (uint32_t handle : handles) {
        // A handle met twice resolves to nothing the second time: the first delete released it.
        CChara* chara = Resolve(handle);
        if (chara != nullptr && chara->registered == 0 && !IsMapChara(chara)) delete chara;
    }
}

void CreateCharaHandler() {
    CCharaData* data = FindCharaData(ArgInt(0));
    if (data == nullptr) {
        SetResultChara(nullptr);
        return;
    }
    auto* chara = new CChara(data, ArgInt(1));
    if (chara->handle == 0) {
        // The table is full: a character the script could never name would only leak.
        delete chara;
        SetResultChara(nullptr);
        return;
    }
    KeepUnowned(chara);
    SetResultChara(chara);
}

void RegisterCharaHandler() {
    CChara* chara = ArgChara(1);
    // RegisterChara refuses a taken id and a character registered already.
    SetResultInt(chara != nullptr && RegisterChara(ArgInt(0), chara) ? 1 : 0);
}

void GetRegistCharaHandler() {
    const int32_t id = ArgInt(0);
    SetResultChara(id >= 1 ? GetRegisteredChara(id) : nullptr);
}

void SetCharaNameHandler() {
    CChara* chara = ArgChara(0);
    if (chara == nullptr) return;
    const CString name = ArgString(1);
    const CString messageName = ArgString(2);
    chara->SetName(name.text, messageName.text);
}

void SetCharaFaceHandler() {
    if (CChara* chara = ArgChara(0)) chara->face = ArgInt(1);
}

void SetCharaGroupHandler() {
    if (CChara* chara = ArgChara(0)) chara->SetGroup(FindGroup(ArgInt(1)));
}

void SetCharaPartyHandler() {
    CChara* chara = ArgChara(0);
    if (chara == nullptr || chara->registered == 0) return;
    chara->SetParty(FindParty(ArgInt(1)), true);
}

void GetCurrentCharaHandler() {
    SetResultChara(g_currentChara);
}

void SetCurrentCharaHandler() {
    CChara* chara = ArgChara(0);
    if (chara == nullptr || !IsLiving(chara) || chara->registered == 0) {
        SetResultInt(0);
        return;
    }
    g_currentChara = chara;
    SetResultInt(1);
}

void PutCharaHandler() {
    CChara* chara = ArgChara(0);
    SetResultInt(chara != nullptr &&
                         chara->PutOnMap(ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4), kPutMode)
                     ? 1
                     : 0);
}

void PutPlayerHandler() {
    CChara* const current = g_currentChara;
    if (current == nullptr) {
        SetResultInt(0);
        return;
    }
    const int32_t x = g_transitX >= 0 ? g_transitX : current->x;
    const int32_t y = g_transitY >= 0 ? g_transitY : current->y;
    const int32_t h = g_transitH >= 0 ? g_transitH : current->z;
    const int32_t dir = g_transitDir >= 0 ? g_transitDir : current->dir;
    int32_t result = 1;
    if (current->party != nullptr) {
        // Placing one member never changes the member list, so the walk can follow it.
        for (CCharaList* node = current->party->members; node != nullptr; node = node->Next()) {
            CChara* member = node->Chara();
            if (member == nullptr || !IsLiving(member)) continue;
            if (!member->PutOnMap(x, y, h, dir, kPutMode)) result = 0;
        }
    } else {
        result = current->PutOnMap(x, y, h, dir, kPutMode) ? 1 : 0;
    }
    current->CenterView();
    SetResultInt(result);
}

void RegisterPartyHandler() {
    const int32_t id = ArgInt(0);
    if (id < 1 || FindParty(id) != nullptr) {
        SetResultInt(0);
        return;
    }
    const CString name = ArgString(1);
    auto* party = new CParty(name.text);
    if (!AddParty(id, party)) {
        delete party;
        SetResultInt(0);
        return;
    }
    SetResultInt(1);
}

void SetGroupRelationHandler() {
    SetResultInt(SetGroupRelation(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3)));
}

void PutRandomCharaHandler() {
    const int32_t charaId = ArgInt(0);
    const int32_t groupId = ArgInt(1);
    const int32_t minLevel = ArgInt(2);
    const int32_t maxLevel = ArgInt(3);
    const int32_t minCount = ArgInt(4);
    const int32_t maxCount = ArgInt(5);
    // An inverted range has nothing to draw from: no roll, nothing made.
    if (maxCount < minCount || maxLevel < minLevel) {
        SetResultInt(0);
        return;
    }
    CCharaData* data = FindCharaData(charaId);
    const int32_t count = RandomIntRange(minCount, maxCount);
    if (count < 1 || data == nullptr) {
        SetResultInt(0);
        return;
    }
    // A map without cells (the empty map of the title, or none) has nowhere to put anyone.
    const int32_t width = g_currentMap != nullptr ? g_currentMap->width : 0;
    const int32_t height = g_currentMap != nullptr ? g_currentMap->height : 0;
    if (width < 1 || height < 1) {
        SetResultInt(0);
        return;
    }
    CGroup* group = FindGroup(groupId);
    int32_t placed = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* chara = new CChara(data, RandomIntRange(minLevel, maxLevel));
        if (chara->handle == 0) {
            // The table is full: no script could reach this one, nor any made after it.
            delete chara;
            break;
        }
        if (group != nullptr) chara->SetGroup(group);
        bool put = false;
        for (int attempt = 0; attempt < kRandomPutTries && !put; ++attempt) {
            const int32_t x = RandomInt(width);
            const int32_t y = RandomInt(height);
            const int32_t dir = RandomInt(kDirections);
            put = chara->PutOnMap(x, y, -1, dir, kRandomPutMode);
        }
        if (put)
            ++placed;
        else
            delete chara;
    }
    SetResultInt(placed);
}

void SetTransitHandler() {
    g_transitX = ArgInt(0);
    g_transitY = ArgInt(1);
    g_transitH = ArgInt(2);
    g_transitDir = ArgInt(3);
}

void FreezeCharaHandler() {
    if (CChara* chara = ArgChara(0)) chara->frozen = ArgInt(1) != 0 ? 1 : 0;
}

void SpeakCharaHandler() {
    CChara* chara = ArgChara(0);
    SetResultInt(g_currentChara != nullptr && chara != nullptr &&
                         g_currentChara->SpeakTo(chara, ArgInt(1) != 0)
                     ? 1
                     : 0);
}

void InvestigateHandler() {
    AnswerOperated(
        [](const CChara& c) { return c.Investigate(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3)); });
}

void CheckPos2Handler() {
    AnswerOperated([](const CChara& c) { return c.CheckPos(ArgInt(0), ArgInt(1), -1); });
}

void CheckPos3Handler() {
    AnswerOperated([](const CChara& c) { return c.CheckPos(ArgInt(0), ArgInt(1), ArgInt(2)); });
}

void CheckRect2Handler() {
    AnswerOperated([](const CChara& c) {
        return c.CheckRect(ArgInt(0), ArgInt(1), -1, ArgInt(2), ArgInt(3), -1);
    });
}

void CheckRect3Handler() {
    AnswerOperated([](const CChara& c) {
        return c.CheckRect(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4), ArgInt(5));
    });
}

void GetCharaPosHandler() {
    const CChara* chara = ArgChara(0);
    if (chara == nullptr) return;
    int32_t x = 0, y = 0, h = 0;
    chara->GetPos(&x, &y, &h);
    StoreOutInt(ArgPointer(1), x);
    StoreOutInt(ArgPointer(2), y);
    StoreOutInt(ArgPointer(3), h);
}

void GetCharaDirHandler() {
    const CChara* chara = ArgChara(0);
    SetResultInt(chara != nullptr ? chara->dir : 0);
}

void SetCharaDirHandler() {
    // Stored as given, so a script reads back what it wrote; every use masks it.
    if (CChara* chara = ArgChara(0)) chara->dir = ArgInt(1);
}

void PushCharaAnimHandler() {
    CChara* chara = ArgChara(0);
    const int32_t motion = ArgInt(1);
    const int32_t frames = ArgInt(2);
    const int32_t mode = ArgInt(3);
    const bool accepted = chara != nullptr && motion >= kWaitMotion && motion <= kLastMotion &&
                          frames >= (motion == kWaitMotion ? 1 : 0) &&
                          (mode == kWalkMode || mode == kDashMode);
    if (accepted) chara->PushAnim(motion, frames, mode);
    SetResultInt(accepted ? 1 : 0);
}

void WaitCharaAnimHandler() {
    // A watch: the character could go while the frames run.
    CCharaWatch watch(ArgChara(0));
    const int32_t flags = ArgInt(1);
    while (watch.chara != nullptr && watch.chara->cell != nullptr && !watch.chara->IsIdle())
        RunMapFrame(flags);
}
