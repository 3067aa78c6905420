// CParty: the member list, which a character joins and leaves, and the member choice; the party
// registry and its stored form.
#include "world/model/Party.h"

#include <initializer_list>
#include <unordered_set>

#include "platform/DataFile.h"
#include "scenario/Accessors.h"
#include "world/model/Chara.h"
#include "world/window/MessageWindow.h"

CPartyList* g_parties = nullptr;

namespace {

// Every object of the list, then its nodes.
void DeleteParties(CPartyList*& head) {
    DeleteRefObjects(head);
    delete head;  // the nodes, in the record list's loop
    head = nullptr;
}

bool InRegistry(const CParty* party) {
    if (party == nullptr) return false;
    for (CPartyList* node = g_parties; node != nullptr; node = node->Next())
        if (node->Party() == party) return true;
    return false;
}

// Unlinks and deletes every member node whose character does not name this party as its own:
// such a node would outlive its character, whose destructor leaves only its own party.
void DropStrangers(CParty* party) {
    CRecord* first = party->members;
    CRecord** link = &first;
    while (CRecord* record = *link) {
        const CChara* chara = static_cast<CCharaList*>(record)->Chara();
        if (chara != nullptr && chara->party == party) {
            link = &record->next;
            continue;
        }
        *link = record->next;
        record->next = nullptr;
        delete record;
    }
    party->members = static_cast<CCharaList*>(first);
}

}  // namespace

// ---- CParty ---------------------------------------------------------------------------------

CParty::CParty(const char* partyName) : name(partyName) {}

CParty::~CParty() {
    // A member does not keep pointing at a party that is gone.
    for (CCharaList* node = members; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara(); chara != nullptr && chara->party == this)
            chara->party = nullptr;
    delete members;  // the nodes, in the record list's loop
}

bool CParty::Load(CDataFile& file) {
    delete members;
    members = nullptr;
    uint32_t flag = 0;
    if (!name.Load(file) || !file.Read32(flag)) return false;
    return flag == 0 || LoadPartyMembers(members, file);
}

bool CParty::Save(CDataFile& file) {
    return name.Save(file) && file.Write32(members != nullptr ? CRecord::kLinkWord : 0) &&
           SavePartyMembers(members, file);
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

void CChara::SetParty(CParty* newParty, bool update) {
    if (!update) {
        party = newParty;
        return;
    }
    if (party != nullptr) party->RemoveMember(this);
    party = newParty;
    // A party out of keys cannot take it: it belongs to none rather than to one that does not
    // list it.
    if (party != nullptr && !party->AddMember(this)) party = nullptr;
}

int CParty::MemberCount() const {
    return CRecord::Count(members);
}

CChara* CParty::SelectMember(CMessageWindow* window, const CChara* chara, int* index) {
    int rows = 0;
    int preselected = -1;
    for (CCharaList* node = members; node != nullptr; node = node->Next(), ++rows) {
        const CChara* member = node->Chara();
        window->PushOption(reinterpret_cast<intptr_t>(member));
        const bool marked = member != nullptr && member == chara;
        if (marked) preselected = rows;
        window->PushString(member != nullptr ? member->messageName.text : "",
                           marked ? GetHighlightColor() : GetTextColor(), 0);
    }
    window->PushOption(0);
    window->PushString(GetTermCancel(), GetTextColor(), 0);
    intptr_t value = 0;
    const int chosen = window->Select(preselected, rows, &value, 0);
    CChara* member = chosen >= 0 && chosen < rows ? reinterpret_cast<CChara*>(value) : nullptr;
    if (index != nullptr) *index = member != nullptr ? chosen : -1;
    return member;
}

// ---- The member lists on disk ---------------------------------------------------------------

bool SavePartyMembers(CCharaList* head, CDataFile& file) {
    for (CCharaList* node = head; node != nullptr; node = node->Next()) {
        const uint32_t more = node->next != nullptr ? CRecord::kLinkWord : 0;
        if (!file.Write32(more) || !file.Write32(uint32_t(node->key)) ||
            !file.Write32(uint32_t(GetRegisteredCharaId(node->Chara()))))
            return false;
    }
    return true;
}

bool LoadPartyMembers(CCharaList*& head, CDataFile& file) {
    head = nullptr;
    CRecord* loaded = nullptr;
    CRecord** tail = &loaded;
    std::unordered_set<const CChara*> seen;
    // Every turn reads twelve bytes or stops, so the bytes bound the turns; the nodes stay in
    // the order they were stored.
    for (uint32_t more = 1; more != 0;) {
        int32_t key = 0;
        int32_t id = 0;
        if (!file.Read32(more) || !file.Read32(key) || !file.Read32(id)) {
            delete loaded;
            return false;
        }
        CChara* chara = GetRegisteredChara(id);
        // A node without character, or a second node of one, would outlive the character.
        if (chara == nullptr || !seen.insert(chara).second) continue;
        auto* node = new CCharaList(chara);
        node->key = key;
        *tail = node;
        tail = &node->next;
    }
    head = static_cast<CCharaList*>(loaded);
    return true;
}

// ---- The registry ---------------------------------------------------------------------------

CPartyList::CPartyList(int32_t nodeKey, CParty* party) {
    key = nodeKey;
    object = party;
}

bool AddParty(int32_t key, CParty* party) {
    auto* node = new CPartyList(key, party);
    if (CObjectRefNode::InsertSorted(&g_parties, node)) return true;
    node->object = nullptr;
    delete node;
    return false;
}

CParty* FindParty(int32_t key) {
    auto* node = static_cast<CPartyList*>(CObjectRefNode::FindByKey(g_parties, key));
    return node != nullptr ? node->Party() : nullptr;
}

int32_t GetPartyKey(const CParty* party) {
    if (party == nullptr) return 0;
    for (CPartyList* node = g_parties; node != nullptr; node = node->Next())
        if (node->Party() == party) return node->key;
    return 0;
}

void ClearParties() {
    // A party's destructor frees the characters it lists; a character a damaged save gave a
    // party that does not list it is freed here.
    for (CCharaList* list : {g_registeredCharas, g_mapCharas})
        for (CCharaList* node = list; node != nullptr; node = node->Next())
            if (CChara* chara = node->Chara(); chara != nullptr && InRegistry(chara->party))
                chara->party = nullptr;
    DeleteParties(g_parties);
}

bool SaveParties(CDataFile& file) {
    return SaveKeyedList(file, g_parties);
}

bool LoadParties(CDataFile& file) {
    CPartyList* loaded = nullptr;
    if (!LoadKeyedList(file, &loaded)) {
        DeleteParties(loaded);  // what was read before the damage
        return false;
    }
    ClearParties();
    g_parties = loaded;
    // Each registered character takes the party its record named; the member lists stay as
    // read, less the nodes of characters that now belong to another party or to none.
    for (CCharaList* node = g_registeredCharas; node != nullptr; node = node->Next()) {
        CChara* chara = node->Chara();
        if (chara == nullptr) continue;
        chara->SetParty(chara->partyId != 0 ? FindParty(chara->partyId) : nullptr, false);
    }
    for (CPartyList* node = g_parties; node != nullptr; node = node->Next())
        if (CParty* party = node->Party()) DropStrangers(party);
    return true;
}
