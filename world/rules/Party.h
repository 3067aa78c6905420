// CParty: a named group of characters that the player leads together; control passes between
// its living members.
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "world/rules/Serializable.h"

class CChara;
class CCharaList;

class CParty : public CSerializable {
public:
    CString name;
    // The members in their order; the list owns its nodes, never the characters.
    CCharaList* members = nullptr;

    explicit CParty(const char* name = "");
    ~CParty() override;  // the member nodes, not the characters
    CParty(const CParty&) = delete;
    CParty& operator=(const CParty&) = delete;

    // The stored form: not yet readable or writable (false).
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

    // A new member node of key 0, inserted by key: it takes the lowest key not in use. False
    // for a null character or when no key is left.
    bool AddMember(CChara* chara);
    // Unlinks and deletes the member's node; the character lives on.
    void RemoveMember(const CChara* chara);
    int MemberCount() const;
};
