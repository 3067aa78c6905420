// The item, money, learning and status built-ins: each looks its ids up in the scenario's lists,
// checks its counts and amounts and calls the inventory and character operations of the world.
// A character argument is a handle; a null, stale or foreign one changes nothing and gives the
// built-in's failure answer.
#include "app/builtins/ItemBuiltins.h"

#include <bit>
#include <cstdint>

#include "app/builtins/BuiltinCall.h"
#include "scenario/DisorderData.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/UseLog.h"

namespace {

// The learning built-ins' answer for an id that names nothing, or a character that is none.
constexpr int32_t kNotLearnable = -1;

// The record of a scenario list an id of 1 or more names; null for any other id, or without
// a scenario.
template <class T, class List>
T* FindRecord(List* CScenarioData::*list, int32_t id) {
    if (id < 1 || g_scenarioData == nullptr) return nullptr;
    return static_cast<T*>(CRecord::FindById(g_scenarioData->*list, id));
}

CItemData* FindItem(int32_t id) {
    return FindRecord<CItemData>(&CScenarioData::itemList, id);
}

CMagicData* FindMagic(int32_t id) {
    return FindRecord<CMagicData>(&CScenarioData::magicList, id);
}

CSkillData* FindSkill(int32_t id) {
    return FindRecord<CSkillData>(&CScenarioData::skillList, id);
}

CDisorderData* FindDisorder(int32_t id) {
    return FindRecord<CDisorderData>(&CScenarioData::disorderList, id);
}

// The box of an id of 1 or more, while a character is operated: the box built-ins work for
// the player only.
CItemContainer* OperatedBox(int32_t id) {
    if (id < 1 || g_currentChara == nullptr) return nullptr;
    return FindItemBox(id);
}

// The inventory of the character argument `i`; null for no character (or one made without
// belongings).
CItemContainer* ArgInventory(int i) {
    CChara* chara = ArgChara(i);
    return chara != nullptr ? chara->inventory : nullptr;
}

// A script value of the character argument 0 at index argument 1; null for no character or an
// index outside 0..255.
int32_t* ArgScriptValue() {
    CChara* chara = ArgChara(0);
    const int32_t index = ArgInt(1);
    if (chara == nullptr || index < 0 || index >= kCharaScriptValueCount) return nullptr;
    return &chara->ScriptValues()[size_t(index)];
}

// A use of this frame taken out of the log: its user's handle (0 when there is none), the
// record deleted.
template <class Take, class Record>
void AnswerUse(Take take, const Record* record) {
    CUseRecord* use = nullptr;
    g_useRecords = take(g_useRecords, record, &use);
    CChara* user = use != nullptr ? use->user : nullptr;
    delete use;
    SetResultChara(user);
}

}  // namespace

// ---- Item boxes --------------------------------------------------------------------------------

void InitItemBoxHandler() {
    const CString name = ArgString(1);
    // InitItemBox refuses an id below 1 and one a box has already.
    SetResultInt(InitItemBox(ArgInt(0), name.text, ArgInt(2)) ? 1 : 0);
}

void OpenItemBoxHandler() {
    CItemContainer* box = OperatedBox(ArgInt(0));
    if (box == nullptr) {
        SetResultInt(0);
        return;
    }
    // The exchange window between the box and the operated character, until it is cancelled.
    box->ItemListMenu(0, 0, g_currentChara);
    SetResultInt(1);
}

void AddBoxItemHandler() {
    CItemContainer* box = OperatedBox(ArgInt(0));
    CItemData* item = FindItem(ArgInt(1));
    const int32_t count = ArgInt(2);
    SetResultInt(
        box != nullptr && item != nullptr && count >= 1 && box->AddItem(item, count) == 0 ? 1 : 0);
}

void AddBoxMoneyHandler() {
    CItemContainer* box = OperatedBox(ArgInt(0));
    const int32_t amount = ArgInt(1);
    if (box == nullptr || amount < 1) {
        SetResultInt(0);
        return;
    }
    box->AddMoney(amount);
    SetResultInt(1);
}

// ---- A character's items and money -------------------------------------------------------------

void GiveCharaItemHandler() {
    CItemContainer* inventory = ArgInventory(0);
    CItemData* item = FindItem(ArgInt(1));
    const int32_t count = ArgInt(2);
    SetResultInt(inventory != nullptr && item != nullptr && count >= 1 &&
                         inventory->AddItem(item, count) == 0
                     ? 1
                     : 0);
}

void GiveCharaMoneyHandler() {
    CItemContainer* inventory = ArgInventory(0);
    const int32_t amount = ArgInt(1);
    if (inventory == nullptr || amount < 1) {
        SetResultInt(0);
        return;
    }
    // Straight into the money, saturated at the int range: no reward popup.
    inventory->AddMoney(amount);
    SetResultInt(1);
}

void GetCharaItemHandler() {
    CItemContainer* inventory = ArgInventory(0);
    const CItemData* item = FindItem(ArgInt(1));
    SetResultInt(inventory != nullptr && item != nullptr ? inventory->CountItem(item) : 0);
}

void GetCharaMoneyHandler() {
    CItemContainer* inventory = ArgInventory(0);
    SetResultInt(inventory != nullptr ? inventory->money : 0);
}

void TakeCharaItemHandler() {
    CItemContainer* inventory = ArgInventory(0);
    CItemData* item = FindItem(ArgInt(1));
    const int32_t count = ArgInt(2);
    // TakeItem would clamp a count above the stack; asked for more than held, nothing goes.
    if (inventory == nullptr || item == nullptr || count < 1 ||
        inventory->CountItem(item) < count) {
        SetResultInt(0);
        return;
    }
    inventory->TakeItem(item, count);
    SetResultInt(1);
}

void TakeCharaMoneyHandler() {
    CItemContainer* inventory = ArgInventory(0);
    const int32_t amount = ArgInt(1);
    if (inventory == nullptr || amount < 1 || inventory->money < amount) {
        SetResultInt(0);
        return;
    }
    inventory->AddMoney(-int64_t{amount});
    SetResultInt(1);
}

// ---- Equipment, magic and skills ---------------------------------------------------------------

void CheckCharaEquipHandler() {
    CChara* chara = ArgChara(0);
    const CItemData* item = FindItem(ArgInt(1));
    SetResultInt(chara != nullptr && item != nullptr ? chara->CountEquipped(item) : 0);
}

void CheckCharaMagicHandler() {
    CChara* chara = ArgChara(0);
    const CMagicData* magic = FindMagic(ArgInt(1));
    SetResultInt(chara != nullptr && magic != nullptr &&
                         FindListNodeByValue(chara->magic, magic) != nullptr
                     ? 1
                     : 0);
}

void CheckCharaSkillHandler() {
    CChara* chara = ArgChara(0);
    const CSkillData* skill = FindSkill(ArgInt(1));
    if (chara == nullptr || skill == nullptr) {
        SetResultInt(0);
        return;
    }
    const auto* learned =
        static_cast<const CLearnedSkillNode*>(FindListNodeByValue(chara->skills, skill));
    SetResultInt(learned != nullptr ? learned->level : 0);
}

void GainCharaMagicHandler() {
    CChara* chara = ArgChara(0);
    CMagicData* magic = FindMagic(ArgInt(1));
    SetResultInt(chara != nullptr && magic != nullptr ? chara->GainMagic(magic) : kNotLearnable);
}

void GainCharaSkillHandler() {
    CChara* chara = ArgChara(0);
    CSkillData* skill = FindSkill(ArgInt(1));
    const int32_t level = ArgInt(2);
    SetResultInt(chara != nullptr && skill != nullptr && level >= 1
                     ? chara->GainSkill(skill, level, ArgInt(3) != 0)
                     : kNotLearnable);
}

// ---- Use detection -----------------------------------------------------------------------------

void DetectItemUseHandler() {
    const CItemData* item = FindItem(ArgInt(0));
    if (item == nullptr) {
        SetResultChara(nullptr);
        return;
    }
    AnswerUse(TakeItemUseRecord, item);
}

void DetectMagicUseHandler() {
    const CMagicData* magic = FindMagic(ArgInt(0));
    if (magic == nullptr) {
        SetResultChara(nullptr);
        return;
    }
    AnswerUse(TakeMagicUseRecord, magic);
}

// ---- Status, script values, experience, names and disorders ------------------------------------

void GetCharaStatusHandler() {
    CChara* chara = ArgChara(0);
    SetResultFloat(chara != nullptr ? chara->GetStatus(ArgInt(1)) : 0.0f);
}

void FixCharaStatusHandler() {
    CChara* chara = ArgChara(0);
    if (chara == nullptr) return;
    chara->FixStatus(ArgInt(1), ArgFloat(2));
    // Dead already or not, a life of 0 or below is a death.
    if (chara->life <= 0.0f) chara->Kill();
}

void GetUniqueParamHandler() {
    const int32_t* cell = ArgScriptValue();
    SetResultInt(cell != nullptr ? *cell : 0);
}

void SetUniqueParamHandler() {
    if (int32_t* cell = ArgScriptValue()) *cell = ArgInt(2);
}

void GetUniqueParamFHandler() {
    const int32_t* cell = ArgScriptValue();
    SetResultFloat(cell != nullptr ? std::bit_cast<float>(*cell) : 0.0f);
}

void SetUniqueParamFHandler() {
    if (int32_t* cell = ArgScriptValue()) *cell = std::bit_cast<int32_t>(ArgFloat(2));
}

void GetCharaLevelHandler() {
    CChara* chara = ArgChara(0);
    SetResultInt(chara != nullptr ? chara->level : 0);
}

void GetCharaStatusExHandler() {
    CChara* chara = ArgChara(0);
    SetResultInt(chara != nullptr ? chara->GetStatusEx(ArgInt(1)) : 0);
}

void GainCharaExpHandler() {
    if (CChara* chara = ArgChara(0)) chara->GainExp(ArgFloat(1));
}

void GetCharaNameHandler() {
    CChara* chara = ArgChara(0);
    SetResultString(chara != nullptr ? chara->GetName(ArgInt(1)) : CString(""));
}

void AddCharaDisorderHandler() {
    CChara* chara = ArgChara(0);
    CDisorderData* disorder = FindDisorder(ArgInt(1));
    SetResultInt(chara != nullptr && disorder != nullptr && chara->AddDisorder(disorder) ? 1 : 0);
}

void RemoveCharaDisorderHandler() {
    CChara* chara = ArgChara(0);
    const int32_t id = ArgInt(1);
    if (chara == nullptr) {
        SetResultInt(0);
        return;
    }
    if (id < 0) {
        chara->RemoveAllDisorders();
        SetResultInt(1);
        return;
    }
    const CDisorderData* disorder = FindDisorder(id);
    SetResultInt(disorder != nullptr && chara->RemoveDisorder(disorder) ? 1 : 0);
}
