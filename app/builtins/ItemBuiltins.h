// Handlers of the item, money, learning and status built-ins: the item boxes, what a character
// carries and pays, the magics and skills it knows, the uses of items and magics the scripts
// ask about, its status, its own values, experience, names and disorders; and of the shop and
// the inn.
#pragma once

void InitItemBoxHandler();
void OpenItemBoxHandler();
void AddBoxItemHandler();
void AddBoxMoneyHandler();
void GiveCharaItemHandler();
void GiveCharaMoneyHandler();
void GetCharaItemHandler();
void GetCharaMoneyHandler();
void TakeCharaItemHandler();
void TakeCharaMoneyHandler();
void CheckCharaEquipHandler();
void CheckCharaMagicHandler();
void CheckCharaSkillHandler();
void GainCharaMagicHandler();
void GainCharaSkillHandler();
void DetectItemUseHandler();
void DetectMagicUseHandler();
void GetCharaStatusHandler();
void FixCharaStatusHandler();
void GetUniqueParamHandler();
void SetUniqueParamHandler();
void GetUniqueParamFHandler();
void SetUniqueParamFHandler();
void GetCharaLevelHandler();
void GetCharaStatusExHandler();
void GainCharaExpHandler();
void GetCharaNameHandler();
void AddCharaDisorderHandler();
void RemoveCharaDisorderHandler();

// The shop and the inn.
