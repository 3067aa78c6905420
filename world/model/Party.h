// CParty: a named group of characters that the player leads together; control passes between
// its living members. The party registry and its stored form.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "world/model/CharaList.h"
#include "world/model/Serializable.h"

class CChara;
class CMessageWindow;

class CParty : public CSerializable {
public:
    CString name;
    // The members in their order; the list owns its nodes, never the characters.
    CCharaList* members = nullptr;

    explicit CParty(const char* name = "");
    ~CParty() override;  // the member nodes, not the characters
    CParty(const CParty&) = delete;
    CParty& operator=(const CParty&) = delete;

    // The name, then the members as registry ids (SavePartyMembers); reading resolves them.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

    // A new member node of key 0, inserted by key: it takes the lowest key not in use. False
    // for a null character or when no key is left.
    bool AddMember(CChara* chara);
    // Unlinks and deletes the member's node; the character lives on.
    void RemoveMember(const CChara* chara);
    int MemberCount() const;
    // The inn rest of every member in order.
    void RecoverAll();
    // Lists the members (message names; `chara`'s row highlighted and preselected) and a
    // cancel row, and lets the player choose: the chosen member with its row through `index`,
    // or null with -1 on cancel.
    CChara* SelectMember(CMessageWindow* window, const CChara* chara, int* index);
    // The mini status of every member in `window`, set up for this many members.
    void ShowMiniStatus(CMessageWindow* window);
    // The party menu at (x, y): a member's status, goods handed over, control taken, places
    // exchanged. 1 when control passed to another member, else 0.
    int PartyMenu(int32_t x, int32_t y);
};

// A node of the party registry, keyed by the script's party id.
class CPartyList : public CObjectRefNode {
public:
    CPartyList() = default;
    CPartyList(int32_t key, CParty* party);

    CParty* Party() const { return static_cast<CParty*>(object); }
    CPartyList* Next() const { return static_cast<CPartyList*>(next); }

    CSerializable* CreateElement() override { return new CParty; }
    CObjectRefNode* CreateNode() override { return new CPartyList; }
};

// The parties of the running game; the list owns them.
extern CPartyList* g_parties;

// Enters the party under key, in key order (a taken key moves it to the next free one).
// False, the party still the caller's, when no key is left.
bool AddParty(int32_t key, CParty* party);
CParty* FindParty(int32_t key);
// The key of the node holding the party; 0 for null or a party not in the list.
int32_t GetPartyKey(const CParty* party);
// Deletes every party (its members lose it), then every node.
void ClearParties();

// The party section of a save: a u32 flag, then the keyed nodes. Reading replaces g_parties
// only when the whole section was read, and then gives every registered character the party
// its stored id names; otherwise nothing changes and the answer is false. The registered
// characters must have been read before.
bool SaveParties(CDataFile& file);
bool LoadParties(CDataFile& file);

// A member list on disk, after its head flag: per node the presence word, the key and the
// member's registry id (0 for a character that is not registered). Reading resolves the ids
// among the registered characters and drops a node whose id names none, or a character met
// before; false when the list was cut short, with nothing read kept (`head` null).
bool SavePartyMembers(CCharaList* head, CDataFile& file);
bool LoadPartyMembers(CCharaList*& head, CDataFile& file);
