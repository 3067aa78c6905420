// The character's rules: names, group and party, relations and the player's side, the learning
// of skills and magic, and the disorders that come and go.
#include "world/rules/CharaRules.h"

#include <algorithm>

#include "platform/Random.h"
#include "scenario/CharaData.h"
#include "scenario/DisorderData.h"
#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "world/model/Chara.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/Party.h"

namespace {

// The disorder parameter that an inn rest cures.
constexpr int32_t kCuredByRest = 3;

CLearnedSkillNode* FindSkill(CLearnedSkillNode* head, const CSkillData* skill) {
    for (CLearnedSkillNode* node = head; node != nullptr; node = node->Next())
        if (node->Skill() == skill) return node;
    return nullptr;
}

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

// ---- Names, group and party -----------------------------------------------------------------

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

// ---- Relations ------------------------------------------------------------------------------

CharaRelation CChara::Relation(const CChara* other) const {
    if (other == nullptr) return RELATION_NEUTRAL;
    const CChara* a = RootSummoner();
    const CChara* b = other->RootSummoner();
    if (a->party != nullptr && a->party == b->party) return RELATION_FRIEND;
    if (a->group == nullptr || b->group == nullptr) return RELATION_NEUTRAL;
    return CharaRelation(a->group->RelationTo(b->group));
}

bool CChara::IsPlayerSide() const {
    if (g_currentChara == nullptr) return false;
    if (g_currentChara == this) return true;
    return g_currentChara->party != nullptr && g_currentChara->party == party;
}

// ---- Learning -------------------------------------------------------------------------------

int32_t CChara::CheckRequirements(int32_t requiredLevel, const CSkillRefNode* prerequisites) const {
    const int32_t result = requiredLevel > level ? 1 : 0;
    for (const CRecord* p = prerequisites; p != nullptr; p = p->next) {
        const auto* entry = static_cast<const CSkillRefNode*>(p);
        const auto* skill = static_cast<const CSkillData*>(entry->ref.record);
        if (skill == nullptr) continue;
        const CLearnedSkillNode* learned = FindSkill(skills, skill);
        if (learned == nullptr || learned->level < entry->requiredSkillLevel.value)
            return result + 2;
    }
    return result;
}

int32_t CChara::GainSkill(CSkillData* skill, int32_t skillLevel, bool forced) {
    if (skill == nullptr) return 4;  // nothing to learn
    const int32_t met = CheckRequirements(skill->requiredLevel.value, skill->prerequisites);
    if (met != 0) return met;
    // The lower bound wins over a max level below 1.
    const int32_t n = std::max(1, std::min(skillLevel, skill->highestLevel.value));
    if (CLearnedSkillNode* learned = FindSkill(skills, skill)) {
        if (learned->level >= n) return 4;
        if (int64_t{learned->level} < int64_t{n} - 1 && !forced) return 5;
        learned->level = n;
        return 0;
    }
    if (n > 1 && !forced) return 5;
    auto* node = new CLearnedSkillNode(skill);
    node->level = n;
    CRecord* head = CRecord::Append(skills, node);
    CRecord::Sort(&head);
    skills = static_cast<CLearnedSkillNode*>(head);
    return 0;
}

int32_t CChara::GainMagic(CMagicData* newMagic) {
    if (newMagic == nullptr) return 4;  // nothing to learn
    const int32_t met = CheckRequirements(newMagic->requiredLevel.value, newMagic->prerequisites);
    if (met != 0) return met;
    if (FindListNodeByValue(magic, newMagic) != nullptr) return 4;
    CRecord* head = CRecord::Append(magic, new CMagicEntry(newMagic));
    CRecord::Sort(&head);
    magic = static_cast<CMagicEntry*>(head);
    return 0;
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
