// The game-world slots of the item classes for programs without the game world: nothing is
// shown or changed and every answer is 0.
#include "scenario/ItemData.h"

void CItemData::Describe(CMessageWindow*, CChara*) {}
int CItemData::Use(int, int, CChara*) {
    return 0;
}
void CItemData::ApplyEquipStatus(CChara*) {}
void CItemData::EquipPerFrame(CChara*) {}

int CEquipItemData::Use(int, int, CChara*) {
    return 0;  // weapons and armour are worn, not used
}
float CEquipItemData::GetResistance(CAttributeData*) {
    return 0;
}
float CEquipItemData::GetDisorderBlock(CDisorderData*) {
    return 0;
}
float CEquipItemData::GetReflectRate() {
    return 0;
}
int32_t CEquipItemData::GetCorrection() {
    return 0;
}

void CWeaponData::Describe(CMessageWindow*, CChara*) {}
void CWeaponData::ApplyEquipStatus(CChara*) {}
void CWeaponData::EquipPerFrame(CChara*) {}
void CArmorData::Describe(CMessageWindow*, CChara*) {}
void CArmorData::ApplyEquipStatus(CChara*) {}
void CArmorData::EquipPerFrame(CChara*) {}
float CArmorData::GetResistance(CAttributeData*) {
    return 0;
}
float CArmorData::GetDisorderBlock(CDisorderData*) {
    return 0;
}
float CArmorData::GetReflectRate() {
    return 0;
}
int32_t CArmorData::GetCorrection() {
    return 0;
}

void CAmmoData::Describe(CMessageWindow*, CChara*) {}
int CAmmoData::Use(int, int, CChara*) {
    return 0;  // ammunition is loaded, not used
}
void CAmmoData::ApplyEquipStatus(CChara*) {}

void CMedicineData::Describe(CMessageWindow*, CChara*) {}
int CMedicineData::Use(int, int, CChara*) {
    return 0;
}
void CMagicBookData::Describe(CMessageWindow*, CChara*) {}
int CMagicBookData::Use(int, int, CChara*) {
    return 0;
}
void CSkillBookData::Describe(CMessageWindow*, CChara*) {}
int CSkillBookData::Use(int, int, CChara*) {
    return 0;
}
void CCharmData::Describe(CMessageWindow*, CChara*) {}
int CCharmData::Use(int, int, CChara*) {
    return 0;
}
