// The character's rules: names and group, the player's side, and the disorders that come and go,
// with the inn rest of a character and of its party.
#include "world/rules/CharaRules.h"

#include "platform/Random.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"

namespace {

// The disorder parameter that an inn rest cures.
constexpr int32_t kCuredByRest = 3;

// Some attribute of the character's definition is in the list.
bool HasListedAttribute(const CChara& chara, const CAttributeRefList* list) {
    if (chara.data == nullptr) return false;
    for (const CRecord* a = chara.data->attributes; a != nullptr; a = a->next) {
        const CNamedRecord* attribute = static_cast<const CRecordRef*>(a)->ref.record;
        if (attribute == nullptr) continue;
        for (const CRecord* b = list; b != nullptr; b = b->next)
            if (static_cast<const CRecordRef*>(b)->ref.record == attribute) return true;
    }
    return false;
}

bool CuredByRest(const CDisorderData* disorder) {
    if (disorder == nullptr) return false;
    for (const CRecord* p = disorder->conditions; p != nullptr; p = p->next)
        if (static_cast<const CDisorderParam*>(p)->type.value == kCuredByRest) return true;
    return false;
}

// Unlinks and deletes every node the test picks; answers the new head.
template <class Pick>
CDisorderNode* DropDisorders(CDisorderNode* head, Pick pick) {
    CRecord* first = head;
    CRecord** link = &first;
    while (CRecord* record = *link) {
        if (!pick(static_cast<CDisorderNode*>(record))) {
            link = &record->next;
            continue;
        }
        *link = record->next;
        record->next = nullptr;
        delete record;
    }
    return static_cast<CDisorderNode*>(first);
}

}  // namespace

// ---- Names and group ------------------------------------------------------------------------

void CChara::SetName(const char* newName, const char* newMessageName) {
    name.Assign(newName != nullptr ? newName : "");
    if (newMessageName != nullptr && newMessageName[0] != '\0')
        messageName.Assign(newMessageName);
    else
        messageName.Assign(name);
    if (inventory != nullptr) inventory->name.Assign(messageName);
}

void CChara::SetGroup(CGroup* newGroup) {
    group = newGroup;
    RefileSidesInCharaGrid(this);
}

// ---- The player's side ----------------------------------------------------------------------

bool CChara::IsPlayerSide() const {
    if (g_currentChara == nullptr) return false;
    if (g_currentChara == this) return true;
    return g_currentChara->party != nullptr && g_currentChara->party == party;
}

// ---- Disorders ------------------------------------------------------------------------------

bool CChara::AddDisorder(CDisorderData* disorder) {
    if (!(life > 0) || disorder == nullptr) return false;
    if (auto* node = static_cast<CDisorderNode*>(FindListNodeByValue(disorders, disorder))) {
        node->ResetTimers();
        return true;
    }
    // With the rule flag set the disorder takes only characters of a listed attribute;
    // without, such an attribute makes the character immune.
    const bool listed = HasListedAttribute(*this, disorder->attributes);
    if (listed != (disorder->attributeMode != 0)) return false;
    const float roll = RandomFloat(100);
    if (EquipDisorderBlock(disorder) > roll) return false;
    disorders =
        static_cast<CDisorderNode*>(CRecord::Append(disorders, new CDisorderNode(disorder)));
    RecalcStatus();
    return true;
}

bool CChara::RemoveDisorder(const CDisorderData* disorder) {
    if (!(life > 0) || disorder == nullptr) return false;
    bool removed = false;
    disorders = DropDisorders(disorders, [&](const CDisorderNode* node) {
        if (removed || node->value != disorder) return false;
        removed = true;
        return true;
    });
    if (removed) needsRecalc = 1;
    return removed;
}

void CChara::RemoveAllDisorders() {
    delete disorders;  // the nodes, in the record list's loop
    disorders = nullptr;
    RecalcStatus();
}

void CChara::RecoverFully() {
    disorders = DropDisorders(
        disorders, [](const CDisorderNode* node) { return CuredByRest(node->Disorder()); });
    RecalcStatus();
    actionGauge = actionGaugeMax;
    life = lifeMax;
    magicGauge = magicGaugeMax;

    CChara* leader = g_currentChara;
    if (leader == this || leader == nullptr || leader->cell == nullptr || *leader->cell == nullptr)
        return;
    // The party gathers in the leader's place, to spread out as they move; the map list takes
    // it anew, at the lowest free key.
    RemoveFromMap(3);
    UnlistMapChara(this);
    LinkToCell(&(*leader->cell)->next);
    fade = 1.0f;
    x = leader->x;
    y = leader->y;
    z = leader->z;
    AddMapChara(this);
}

void CParty::RecoverAll() {
    // The rest moves members on the map, never in or out of this list.
    for (CCharaList* node = members; node != nullptr; node = node->Next())
        if (CChara* chara = node->Chara()) chara->RecoverFully();
}

// ---- Rolls ----------------------------------------------------------------------------------

void RollDisorder(CDisorderData* disorder, CChara* chara, float percentage) {
    if (disorder == nullptr || chara == nullptr) return;
    const float roll = RandomFloat(100);
    if (percentage < 0) {
        if (roll < -percentage) chara->RemoveDisorder(disorder);
    } else if (percentage > 0) {
        if (roll < percentage) chara->AddDisorder(disorder);
    }
}

void RollDisorderList(CDisorderLink* links, CChara* chara) {
    for (CRecord* p = links; p != nullptr; p = p->next) {
        auto* link = static_cast<CDisorderLink*>(p);
        auto* disorder = static_cast<CDisorderData*>(link->ref.record);
        // An entry whose disorder is missing has nothing to roll for.
        if (disorder == nullptr) continue;
        RollDisorder(disorder, chara, float(link->chance.value));
    }
}
