// CParty: the member list.
#include "world/rules/Party.h"

#include "world/rules/Chara.h"
#include "world/rules/CharaList.h"

CParty::CParty(const char* partyName) : name(partyName) {}

CParty::~CParty() {
    // A member does not keep pointing at a party that is gone.
    for (CCharaList* node = members; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara(); chara != nullptr && chara->party == this)
            chara->party = nullptr;
    delete members;  // the nodes, in the record list's loop
}

bool CParty::Load(CDataFile&) {
    return false;
}

bool CParty::Save(CDataFile&) {
    return false;
}

bool CParty::AddMember(CChara* chara) {
    if (chara == nullptr) return false;
    auto* node = new CCharaList(chara);
    if (CObjectRefNode::InsertSorted(&members, node)) return true;
    delete node;
    return false;
}

void CParty::RemoveMember(const CChara* chara) {
    members = static_cast<CCharaList*>(RemoveRefNode(members, chara));
}

int CParty::MemberCount() const {
    return CRecord::Count(members);
}
