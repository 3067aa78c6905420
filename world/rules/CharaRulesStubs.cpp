// Stand-in bodies of the character's naming, side, learning and disorder rules, so that the
// world links before they are written. The file goes when the real bodies come.
#include "world/rules/Chara.h"

void CChara::SetName(const char*, const char*) {}
void CChara::SetGroup(CGroup* newGroup) {
    group = newGroup;
}
void CChara::SetParty(CParty* newParty, bool) {
    party = newParty;
}
CharaRelation CChara::Relation(const CChara*) const {
    return RELATION_NEUTRAL;
}
bool CChara::IsPlayerSide() const {
    return false;
}
int32_t CChara::CheckRequirements(int32_t, const CSkillRefNode*) const {
    return 0;
}
int32_t CChara::GainSkill(CSkillData*, int32_t, bool) {
    return 0;
}
int32_t CChara::GainMagic(CMagicData*) {
    return 0;
}

bool CChara::AddDisorder(CDisorderData*) {
    return false;
}
bool CChara::RemoveDisorder(const CDisorderData*) {
    return false;
}
void CChara::RemoveAllDisorders() {}
void CChara::RecoverFully() {}
