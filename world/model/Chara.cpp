// CChara: construction and destruction, the status block, the placing on the map, the leaving of
// it and death, its sides and relations, the links into the lists of the map parts, and the
// position in the world.
#include "world/model/Chara.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/DataFile.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/HandleTable.h"
#include "world/model/CharaGrid.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Equipment.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/model/ParticleRecords.h"
#include "world/model/Party.h"
#include "world/model/TargetOrigin.h"
#include "world/model/UseLog.h"
#include "world/window/WorldMath.h"

namespace {

// The status block in slot order.
constexpr float CChara::*kStatusSlots[kStatusSlotCount] = {
    &CChara::exp,
    &CChara::actionGauge,
    &CChara::actionGaugeMax,
    &CChara::actionGaugeBase,
    &CChara::actionGaugeBonus,
    &CChara::life,
    &CChara::lifeMax,
    &CChara::lifeBase,
    &CChara::lifeBonus,
    &CChara::magicGauge,
    &CChara::magicGaugeMax,
    &CChara::magicGaugeBase,
    &CChara::magicGaugeBonus,
    &CChara::attack,
    &CChara::defense,
    &CChara::attackBase,
    &CChara::defenseBase,
    &CChara::attackBonus,
    &CChara::defenseBonus,
    &CChara::magicAttack,
    &CChara::magicDefense,
    &CChara::magicAttackBase,
    &CChara::magicDefenseBase,
    &CChara::magicAttackBonus,
    &CChara::magicDefenseBonus,
    &CChara::speed,
    &CChara::speedBase,
    &CChara::speedBonus,
    &CChara::hitRate,
    &CChara::hitRateBase,
    &CChara::magicHitRate,
    &CChara::magicHitRateBase,
};

// What scripts may write: the current gauges and the bonuses.
constexpr float CChara::*kFixableSlots[] = {
    &CChara::actionGauge,       &CChara::life,         &CChara::magicGauge,
    &CChara::actionGaugeBonus,  &CChara::lifeBonus,    &CChara::magicGaugeBonus,
    &CChara::attackBonus,       &CChara::defenseBonus, &CChara::magicAttackBonus,
    &CChara::magicDefenseBonus, &CChara::speedBonus,
};
constexpr int kFixableSlotCount = sizeof(kFixableSlots) / sizeof(kFixableSlots[0]);

// The highest level a save may give a character above its definition's highest level. There
// the growth curves extrapolate: up to this level they stay finite floats for every exponent up
// to 7, even over the narrowest range (highest level 2) with the widest span of their ends.
constexpr int32_t kHighestStoredLevel = 9999;

// Into [low, high]; NaN takes the lower bound.
float ClampStatus(float value, float low, float high) {
    if (std::isnan(value)) return low;
    return std::clamp(value, low, high);
}

}  // namespace

CChara::CChara() : CChara(nullptr, 1) {}

CChara::CChara(CCharaData* definition, int32_t startLevel) : CMapPart(-1, -1, 0, 0) {
    dir = 0;
    data = definition;
    if (data != nullptr) {
        height = data->GetHeight(0);
        effect = data->halfTransparent.value != 0 ? 16 : 0;
        name = data->name;
        messageName = data->name;
    }
    // The lower bound wins over a max level below 1.
    level = std::max(1, std::min(startLevel, MaxLevel()));
    if (data != nullptr)
        exp = float(data->growth[CCharaData::kExperience].ValueAt(level, MaxLevel()));
    // The bonuses, kills, deaths, the recalculation flag and the disorders start at 0 (their
    // initialisers).
    if (data != nullptr) TakeBelongings();
    if (data != nullptr) RecalcStatus();
    actionGauge = actionGaugeMax;
    life = lifeMax;
    magicGauge = magicGaugeMax;
    hotkeys = new CHotkeySlot[kCharaHotkeyCount];
    handle = g_handleTable.Register(this, kCharaHandleType);
}

CChara::CChara(const CMapPart& part) : CMapPart(part) {
    hotkeys = new CHotkeySlot[kCharaHotkeyCount];
    handle = g_handleTable.Register(this, kCharaHandleType);
}

CChara::~CChara() {
    RemoveFromMap(3);
    if (g_currentChara == this) g_currentChara = nullptr;
    if (g_targetOrigin == this) g_targetOrigin = nullptr;
    // The list nodes, its pursuers and the watches; then it pursues nobody.
    ForgetChara(this);
    SetAITarget(nullptr);
    RemoveUseRecords(this);
    if (summoned != nullptr && summoned->summoner == this) {
        summoned->summoner = nullptr;
        RefileSidesInCharaGrid(summoned);  // its own root summoner now
    }
    if (summoner != nullptr && summoner->summoned == this) summoner->summoned = nullptr;
    if (party != nullptr) party->RemoveMember(this);
    delete animQueue;
    delete disorders;
    delete inventory;
    delete equipSlots;
    delete skills;
    delete magic;
    delete[] hotkeys;
    g_handleTable.Release(handle);
}

void CChara::Prefetch() const {
    // The lines from its place to its grid entry: what a frame reads of every character.
    const auto* line = reinterpret_cast<const char*>(this);
    const auto* last = reinterpret_cast<const char*>(&gridEntry);
    for (; line <= last; line += kestu::kCacheLine) __builtin_prefetch(line);
}

void CChara::PrefetchForDrawing() const {
    __builtin_prefetch(&x);
    __builtin_prefetch(&life);
    __builtin_prefetch(&cell);
    __builtin_prefetch(reinterpret_cast<const char*>(&cell) + kestu::kCacheLine);
}

void CChara::PrefetchAsOther() const {
    __builtin_prefetch(&x);
    PrefetchSides();
    __builtin_prefetch(&defense);
    __builtin_prefetch(&lifeChange);
}

CRecord* CChara::Clone() const {
    auto* copy = new CChara(static_cast<const CMapPart&>(*this));
    return copy;
}

namespace {

// Drops the nodes of a value list whose record did not resolve; answers the new head.
template <class Node>
Node* DropUnresolved(Node* head) {
    CRecord* first = head;
    CRecord** link = &first;
    while (CRecord* record = *link) {
        if (static_cast<Node*>(record)->value != nullptr) {
            link = &record->next;
            continue;
        }
        *link = record->next;
        record->next = nullptr;
        delete record;
    }
    return static_cast<Node*>(first);
}

// A list's presence flag and, when it is set, the chain read into a new head node.
template <class Node>
bool LoadChain(CDataFile& file, Node** head) {
    uint32_t flag = 0;
    if (!file.Read32(flag)) return false;
    if (flag == 0) return true;
    *head = new Node;
    return CRecord::LoadList(*head, file);
}

bool SaveChain(CDataFile& file, CRecord* head) {
    return file.Write32(head != nullptr ? CRecord::kLinkWord : 0) && CRecord::SaveList(head, file);
}

// Every slot's stored link becomes the slot at that index, when that is an earlier slot that
// holds its own item; anything else (negative, its own, a later or a linked slot, past the end)
// is no link.
void RelinkSlots(CEquipSlot* slots) {
    // The slots met so far by position: the list's GetAt in one walk.
    std::vector<CEquipSlot*> earlier;
    for (CEquipSlot* slot = slots; slot != nullptr; slot = slot->Next()) {
        const int32_t at = slot->storedLink;
        slot->link = nullptr;
        slot->storedLink = -1;
        if (at >= 0 && size_t(at) < earlier.size()) {
            CEquipSlot* target = earlier[size_t(at)];
            if (target->link == nullptr && target->item != nullptr) slot->link = target;
        }
        earlier.push_back(slot);
    }
}

}  // namespace

bool CChara::Load(CDataFile& file) {
    delete disorders;
    disorders = nullptr;
    delete inventory;
    inventory = nullptr;
    delete magic;
    magic = nullptr;
    delete equipSlots;
    equipSlots = nullptr;
    chosenSlot = nullptr;
    delete skills;
    skills = nullptr;
    data = nullptr;
    group = nullptr;
    partyId = 0;
    int32_t dataId = 0;
    int32_t groupId = 0;
    if (!file.Read32(x) || !file.Read32(y) || !file.Read32(gap) || !file.Read32(height) ||
        !file.Read32(dir) || !file.Read32(effect) || !file.Read32(z))
        return false;
    stepStartZ = z;
    if (!file.Read(&registered, 1) || !file.Read32(dataId) || !file.Read32(groupId) ||
        !file.Read32(partyId))
        return false;
    if (g_scenarioData != nullptr)
        data = static_cast<CCharaData*>(CRecord::FindById(g_scenarioData->charaList, dataId));
    if (groupId != 0) group = FindGroup(groupId);
    if (!file.ReadFloat(fade) || !file.Read32(graphicSet) || !name.Load(file) ||
        !messageName.Load(file) || !file.Read32(face) || !file.Read32(level))
        return false;
    // The stored level stands, also above a highest level the game has lowered since and
    // without a definition. Below 1 the curves would take a negative base; a damaged level far
    // beyond both the definition's range and any real one is bounded where they stay finite.
    level = std::clamp(level, 1, std::max(kHighestStoredLevel, MaxLevel()));
    for (float CChara::*slot : kStatusSlots)
        if (!file.ReadFloat(this->*slot)) return false;
    if (!file.Read32(minRange) || !file.Read32(maxRange) || !file.Read32(kills) ||
        !file.Read32(deaths))
        return false;
    const bool disordersRead = LoadChain(file, &disorders);
    disorders = DropUnresolved(disorders);
    if (!disordersRead) return false;
    inventory = new CItemContainer("", 0, false);
    if (!inventory->Load(file)) return false;
    uint32_t magicFlag = 0;
    if (!file.Read32(magicFlag)) return false;
    if (magicFlag != 0 && !CMagicEntry::LoadEntries(file, &magic)) return false;
    const bool slotsRead = LoadChain(file, &equipSlots);
    RelinkSlots(equipSlots);
    if (!slotsRead) return false;
    const bool skillsRead = LoadChain(file, &skills);
    skills = DropUnresolved(skills);
    if (!skillsRead) return false;
    if (!file.Read(&noAttack, 1) || !file.Read(&noMagic, 1) || !file.Read(&noItems, 1) ||
        !file.Read(&confused, 1) || !file.Read(ScriptValues().data(), ScriptValues().size_bytes()))
        return false;
    for (int i = 0; i < kCharaHotkeyCount; ++i)
        if (!hotkeys[i].Load(file)) return false;
    return true;
}

bool CChara::Save(CDataFile& file) {
    bool ok =
        file.Write32(uint32_t(x)) && file.Write32(uint32_t(y)) && file.Write32(uint32_t(gap)) &&
        file.Write32(uint32_t(height)) && file.Write32(uint32_t(dir)) &&
        file.Write32(uint32_t(effect)) && file.Write32(uint32_t(z)) && file.Write(&registered, 1) &&
        file.Write32(uint32_t(data != nullptr ? data->id : 0)) &&
        file.Write32(uint32_t(GetGroupKey(group))) && file.Write32(uint32_t(GetPartyKey(party))) &&
        file.WriteFloat(fade) && file.Write32(uint32_t(graphicSet)) && name.Save(file) &&
        messageName.Save(file) && file.Write32(uint32_t(face)) && file.Write32(uint32_t(level));
    for (float CChara::*slot : kStatusSlots) ok = ok && file.WriteFloat(this->*slot);
    ok = ok && file.Write32(uint32_t(minRange)) && file.Write32(uint32_t(maxRange)) &&
         file.Write32(uint32_t(kills)) && file.Write32(uint32_t(deaths)) &&
         SaveChain(file, disorders);
    // A character always has an inventory in the record; one made without leaves an empty one.
    if (inventory != nullptr) {
        ok = ok && inventory->Save(file);
    } else {
        CItemContainer empty("", 0, false);
        ok = ok && empty.Save(file);
    }
    ok = ok && file.Write32(magic != nullptr ? CRecord::kLinkWord : 0) &&
         CMagicEntry::SaveEntries(file, magic) && SaveChain(file, equipSlots) &&
         SaveChain(file, skills) && file.Write(&noAttack, 1) && file.Write(&noMagic, 1) &&
         file.Write(&noItems, 1) && file.Write(&confused, 1) &&
         file.Write(ScriptValues().data(), ScriptValues().size_bytes());
    for (int i = 0; i < kCharaHotkeyCount; ++i) ok = ok && hotkeys[i].Save(file);
    return ok;
}

// ---- Status ---------------------------------------------------------------------------------

int32_t CChara::MaxLevel() const {
    return data != nullptr ? data->highestLevel.value : 1;
}

void CChara::RecalcStatus() {
    // Without a definition there are no curves: the bases stay as they are.
    if (data != nullptr) {
        const int32_t levels = MaxLevel();
        auto curve = [&](int k) { return float(data->growth[k].ValueAt(level, levels)); };
        actionGaugeBase = curve(CCharaData::kActionGauge);
        lifeBase = curve(CCharaData::kLife);
        magicGaugeBase = curve(CCharaData::kMagicGauge);
        attackBase = curve(CCharaData::kAttack);
        defenseBase = curve(CCharaData::kDefense);
        magicAttackBase = curve(CCharaData::kMagicAttack);
        magicDefenseBase = curve(CCharaData::kMagicDefense);
        speedBase = curve(CCharaData::kWalkSpeed);
        hitRateBase = curve(CCharaData::kHitRate);
        magicHitRateBase = curve(CCharaData::kMagicHitRate);
    }
    actionGaugeMax = actionGaugeBase + actionGaugeBonus;
    lifeMax = lifeBase + lifeBonus;
    magicGaugeMax = magicGaugeBase + magicGaugeBonus;
    attack = attackBase + attackBonus;
    defense = defenseBase + defenseBonus;
    magicAttack = magicAttackBase + magicAttackBonus;
    magicDefense = magicDefenseBase + magicDefenseBonus;
    speed = speedBase + speedBonus;
    hitRate = hitRateBase;
    magicHitRate = magicHitRateBase;

    minRange = -1;
    maxRange = -1;
    noAttack = 0;
    noMagic = 0;
    noItems = 0;
    confused = 0;
    if (inventory != nullptr && data != nullptr) inventory->capacity = data->itemCapacity.value;

    ApplyEquipBonuses();

    for (CDisorderNode* node = disorders; node != nullptr; node = node->Next())
        node->ApplyStatusEffects(this);

    stepCarry = 0;

    actionGaugeMax = ClampStatus(actionGaugeMax, 0.1f, FLT_MAX);
    actionGauge = ClampStatus(actionGauge, 0, actionGaugeMax);
    lifeMax = ClampStatus(lifeMax, 0.1f, FLT_MAX);
    life = ClampStatus(life, 0, lifeMax);
    magicGaugeMax = ClampStatus(magicGaugeMax, 0, FLT_MAX);
    magicGauge = ClampStatus(magicGauge, 0, magicGaugeMax);
    attack = ClampStatus(attack, 0, FLT_MAX);
    defense = ClampStatus(defense, 0, FLT_MAX);
    magicAttack = ClampStatus(magicAttack, 0, FLT_MAX);
    magicDefense = ClampStatus(magicDefense, 0, FLT_MAX);
    speed = ClampStatus(speed, 0, 30.0f);
    hitRate = ClampStatus(hitRate, 0, FLT_MAX);
    magicHitRate = ClampStatus(magicHitRate, 0, FLT_MAX);
}

float CChara::GetStatus(int32_t slot) const {
    if (slot < 0 || slot >= kStatusSlotCount) return 0.0f;
    return this->*kStatusSlots[slot];
}

void CChara::FixStatus(int32_t slot, float value) {
    if (slot < 0 || slot >= kFixableSlotCount) return;
    this->*kFixableSlots[slot] = value;
    RecalcStatus();
}

int32_t CChara::GetStatusEx(int32_t slot) const {
    if (slot == 0) return kills;
    if (slot == 1) return deaths;
    return 0;
}

CString CChara::GetName(int32_t which) const {
    return which == 0 ? name : messageName;
}

// ---- Placing, leaving and death ---------------------------------------------------------------

bool CChara::PutOnMap(int32_t px, int32_t py, int32_t pz, int32_t facing, int mode) {
    RemoveFromMap(3);
    if (!(life > 0)) return false;
    if (g_currentMap == nullptr || !g_currentMap->PlaceChara(px, py, pz, this, mode)) return false;
    dir = facing & 3;
    stepFrame = 0;
    idleFrame = 0;
    actionFrame = -1;
    fade = 1.0f;
    SetAITarget(nullptr);
    if (!IsMapChara(this) && !AddMapChara(this)) {
        RemoveFromMap(3);
        return false;
    }
    return true;
}

void CChara::LeaveMap() {
    stepFrame = 0;
    idleFrame = 0;
    actionFrame = -1;
    RecalcStatus();
    actionGauge = 0;
    RemoveFromMap(3);
    ReleasePursuers(true);
}

void CChara::Kill() {
    // A creature dies with its summoner, and what it summoned with it, down the chain: walked
    // in a loop, each link cut as it is met, so a damaged pair of links cannot go round.
    std::vector<CChara*> dying;
    for (CChara* c = this; c != nullptr && std::find(dying.begin(), dying.end(), c) == dying.end();
         c = c->summoned) {
        if (c->deaths < INT32_MAX) ++c->deaths;
        c->life = 0;
        c->fade = 0.9f;  // the death fade starts; below 1.0 it also marks the death as handled
        if (c->summoner != nullptr) {
            c->summoner->summoned = nullptr;
            c->summoner = nullptr;
        }
        dying.push_back(c);
    }
    // Each is its own root summoner now, and takes its side from its own group.
    for (CChara* c : dying) RefileSidesInCharaGrid(c);
    // The deepest first, as each death finishes after those it caused.
    for (auto it = dying.rbegin(); it != dying.rend(); ++it) {
        CChara* c = *it;
        if (c->data != nullptr && c->data->deathText.text != nullptr &&
            c->data->deathText.text[0] != '\0') {
            c->popupCount = ClampToInt(int64_t{c->popupCount} + 1);
            float wx = 0, wy = 0, wz = 0;
            c->GetWorldPos(&wx, &wy, &wz);
            auto* text = new CTextParticle(c->data->deathText.text, GetDeathTextColor());
            text->x = wx;
            text->y = wy;
            text->z = float(double{wz} + c->popupCount * 1.6 + c->height);
            text->vz = 0.1f;
            text->life = 3.0f;
            text->decay = 0.1f;
        }
        delete c->disorders;
        c->disorders = nullptr;
        delete c->animQueue;
        c->animQueue = nullptr;
    }
}

// ---- Sides and relations --------------------------------------------------------------------

CharaRelation CChara::Relation(const CChara* other) const {
    if (other == nullptr) return RELATION_NEUTRAL;
    const CChara* a = RootSummoner();
    const CChara* b = other->RootSummoner();
    if (a->party != nullptr && a->party == b->party) return RELATION_FRIEND;
    if (a->group == nullptr || b->group == nullptr) return RELATION_NEUTRAL;
    return CharaRelation(a->group->RelationTo(b->group));
}

int32_t CChara::Side() const {
    const CGroup* own = RootSummoner()->group;
    return own != nullptr ? own->Side() : kNoSide;
}

uint32_t CChara::FoeSides() const {
    const CGroup* own = RootSummoner()->group;
    return own != nullptr ? own->FoeSides() : 0;
}

// ---- The map links --------------------------------------------------------------------------

void CChara::LinkToCell(CRecord** link) {
    leftCell = cell;
    if (link != nullptr) {
        auto* node = new CCharaList(this);
        node->next = *link;
        *link = node;
        // The former head now hangs behind the new node: its character's references to the
        // head link follow it. Done before `cell` is set, so that a character linked twice
        // into one list keeps the new link as its cell.
        if (node->next != nullptr)
            static_cast<CCharaList*>(node->next)->Chara()->ReplaceCellLink(link, &node->next);
    }
    cell = link;
    if (link != nullptr) MapCharaLinked(this);
}

void CChara::ReplaceCellLink(CRecord** old, CRecord** replacement) {
    if (cell == old) cell = replacement;
    if (leftCell == old) leftCell = replacement;
}

void CChara::RemoveFromMap(int bits) {
    if (bits & 2) Unlink(leftCell);
    if (bits & 1) Unlink(cell);
}

void CChara::Unlink(CRecord**& ref) {
    CRecord** link = ref;
    if (link == nullptr) return;
    ref = nullptr;
    CRecord* node = *link;
    if (node == nullptr) return;
    *link = node->next;
    // The node behind moves up into the removed node's link.
    if (node->next != nullptr)
        static_cast<CCharaList*>(node->next)->Chara()->ReplaceCellLink(&node->next, link);
    node->next = nullptr;
    delete node;
}

// ---- The AI target and its pursuers ---------------------------------------------------------

void CChara::SetAITarget(CChara* target) {
    if (target == aiTarget_) return;
    if (aiTarget_ != nullptr) {
        (pursuitPrev_ != nullptr ? pursuitPrev_->pursuitNext_ : aiTarget_->pursuers_) =
            pursuitNext_;
        if (pursuitNext_ != nullptr) pursuitNext_->pursuitPrev_ = pursuitPrev_;
        pursuitPrev_ = pursuitNext_ = nullptr;
    }
    aiTarget_ = target;
    if (target != nullptr) {
        pursuitNext_ = target->pursuers_;
        if (pursuitNext_ != nullptr) pursuitNext_->pursuitPrev_ = this;
        target->pursuers_ = this;
    }
}

void CChara::ReleasePursuers(bool onlyMapCharas) {
    CChara* pursuer = pursuers_;
    while (pursuer != nullptr) {
        CChara* next = pursuer->pursuitNext_;
        if (!onlyMapCharas || IsMapChara(pursuer)) pursuer->SetAITarget(nullptr);
        pursuer = next;
    }
}

double CChara::GetDistance(const CChara* other) const {
    return CellDistance(x, y, other->x, other->y);
}

// ---- The position in the world ----------------------------------------------------------------

void CChara::GetWorldPos(float* px, float* py, float* pz) const {
    // r runs from just above -1 to 0 along the step: how far back toward the cell it leaves.
    float r = 0;
    if (stepFrame != 0 && stepLength != 0)
        r = float(int64_t{stepFrame} - stepLength) / float(stepLength);
    float fx = float(x);
    float fy = float(y);
    switch (DirIndex(dir)) {
        case 0:
            fx -= r;
            break;
        case 1:
            fy -= r;
            break;
        case 2:
            fx += r;
            break;
        default:
            fy += r;
            break;
    }
    if (px != nullptr) *px = fx;
    if (py != nullptr) *py = fy;
    if (pz != nullptr) *pz = float(z) + r * float(int64_t{z} - stepStartZ);
}
