// The game-world slots of the magic classes for programs without the game world: nothing is
// shown and no magic is cast (0).
#include "scenario/MagicData.h"

// Gives the Describe and Execute methods of the magic classes bodies that read none of their
// arguments, which is why the parameters have no names, and that keep no state, so calls may come
// in any order and leave nothing behind. CAttackMagicData and CHealMagicData get only a Describe
// here; the other classes get both.
void CMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
void CAttackMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
void CHealMagicData::Describe(CMessageWindow*, CChara*, int, float) {}

void CAreaAttackMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CAreaAttackMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
void CSingleAttackMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CSingleAttackMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
void CAreaHealMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CAreaHealMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
void CSingleHealMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CSingleHealMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
void CSummonMagicData::Describe(CMessageWindow*, CChara*, int, float) {}
int CSummonMagicData::Execute(int, int, CChara*, int, float, bool) {
    return 0;
}
