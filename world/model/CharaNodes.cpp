// The per-character list nodes: learned skills, active disorders, queued animations; the list
// searches and the text helpers.
#include "world/model/CharaNodes.h"

#include <algorithm>
#include <limits>

#include "platform/DataFile.h"
#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/DisorderData.h"
#include "scenario/ScenarioData.h"
#include "scenario/SkillData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/ParticleRecords.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

namespace {

// Frames per second of the game: durations in seconds and per-second effects count by it.
constexpr int64_t kFramesPerSecond = 30;
// Held in 64 bits so that the running sums in ResetTimers are clamped in the wider type, before
// they are narrowed.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
// How far each next disorder's popup stands above the one before.
constexpr float kPopupRise = 1.6f;

// The level the character has learned the skill to, 0 when it has not (or has no character).
int32_t LearnedLevel(const CChara* chara, const CSkillData* skill) {
    // A loaded node can hold a null skill, so without the test for a null skill such a node would
    // match below and its level would be returned.
    if (chara == nullptr || skill == nullptr) return 0;
    for (auto* node = chara->skills; node != nullptr; node = node->Next())
        if (node->Skill() == skill) return node->level;
    return 0;
}

// Unlinks and deletes the nodes whose time or damage ran out; the character recalculates.
CDisorderNode* DropFinished(CDisorderNode* head, CChara* chara) {
    CRecord* first = head;
    // `link` is the pointer that leads to the current node, first the local head and later some
    // node's next, so the head is removed the same way as a node further on.
    CRecord** link = &first;
    while (CRecord* record = *link) {
        auto* node = static_cast<CDisorderNode*>(record);
        // Zero in either counter ends the disorder. A limit that does not exist is stored as -1,
        // which neither Tick nor OnDamage counts down, so it does not reach zero by running out.
        if (node->framesLeft != 0 && node->damageLeft != 0) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        // The node is cut loose before it is deleted, so its destruction has no way into the rest
        // of the list. `link` stays where it is, as it already leads to the following node.
        node->next = nullptr;
        delete node;
        // What ApplyStatusEffects added to the character is not subtracted here; the flag asks for
        // the values to be worked out again without this node.
        if (chara != nullptr) chara->needsRecalc = 1;
    }
    return static_cast<CDisorderNode*>(first);
}

}  // namespace

// ---- CIntNode and the searches --------------------------------------------------------------

bool CIntNode::Load(CDataFile& file) {
    // Cleared first, so a read that fails does not leave the id of an earlier load behind.
    storedId_ = 0;
    if (!CRecord::Load(file)) return false;
    if (!file.Read32(storedId_)) {
        follows = false;  // a node cut short ends the list
        return false;
    }
    return true;
}

// Only the id of the record goes to the file, after the base part and in the order Load reads it.
// A node without a record writes 0.
bool CIntNode::Save(CDataFile& file) {
    return CRecord::Save(file) && file.Write32(uint32_t(value != nullptr ? value->id : 0));
}

// A null `value` is a valid search here and finds the first node without a record. `index`
// receives the position counted from 0 and is left untouched when nothing matches, so the caller
// has to test the returned node.
CIntNode* FindListNodeByValue(CRecord* head, const CNamedRecord* value, int* index) {
    int at = 0;
    for (CRecord* p = head; p != nullptr; p = p->next, ++at) {
        auto* node = static_cast<CIntNode*>(p);
        if (node->value != value) continue;
        if (index != nullptr) *index = at;
        return node;
    }
    return nullptr;
}

// Unlike FindListNodeByValue, a null record finds nothing, even when the list holds empty
// references.
CRecordRef* FindRefNodeByTarget(CRecord* head, const CNamedRecord* record, int* index) {
    if (record == nullptr) return nullptr;
    int at = 0;
    for (CRecord* p = head; p != nullptr; p = p->next, ++at) {
        auto* node = static_cast<CRecordRef*>(p);
        if (node->ref.record != record) continue;
        if (index != nullptr) *index = at;
        return node;
    }
    return nullptr;
}

// A node without a record sorts as if its name were empty. Two different records of the same name
// compare as 0, so this gives an order of names and not a test for identity.
int32_t CIntNode::CompareValueNames(const CRecord* other) const {
    const CNamedRecord* b = static_cast<const CIntNode*>(other)->value;
    // Must outlive both references below, which may be bound to it.
    const CString empty;
    const CString& left = value != nullptr ? value->name : empty;
    const CString& right = b != nullptr ? b->name : empty;
    if (left < right) return -1;
    if (right < left) return 1;
    return 0;
}

// ---- CLearnedSkillNode ----------------------------------------------------------------------

CLearnedSkillNode::CLearnedSkillNode(CSkillData* skill) : CIntNode(skill), level(1) {}

// The cast holds because both sources of the value, the constructor and the lookup in Load, supply
// skills only.
CSkillData* CLearnedSkillNode::Skill() const {
    return static_cast<CSkillData*>(value);
}

int32_t CLearnedSkillNode::Compare(const CRecord* other) const {
    return CompareValueNames(other);
}

// The base class reads the id but leaves it unresolved, since only the derived class knows which
// scenario list it belongs to. The lookup comes after the last read, so a node cut short keeps a
// null skill.
bool CLearnedSkillNode::Load(CDataFile& file) {
    value = nullptr;
    level = 0;
    if (!CIntNode::Load(file)) return false;
    if (!file.Read32(level)) {
        follows = false;
        return false;
    }
    // Without scenario data the load still succeeds and the skill stays null, which is why users
    // of Skill() test it.
    if (g_scenarioData != nullptr) value = CRecord::FindById(g_scenarioData->skillList, storedId_);
    return true;
}

bool CLearnedSkillNode::Save(CDataFile& file) {
    return CIntNode::Save(file) && file.Write32(uint32_t(level));
}

// The level described is this node's own, while `chara` decides the colours of the requirements; a
// null character counts as having learned nothing.
void CLearnedSkillNode::ShowInfo(int32_t x, int32_t y, const CChara* chara) const {
    CMessageWindow window;
    window.Init(x, y, 20, 20, 1);
    window.Draw();
    if (Skill() != nullptr) Skill()->Describe(&window, level, chara);
    window.Message(false);
    window.Hide();
}

// ---- CDisorderNode --------------------------------------------------------------------------

CDisorderNode::CDisorderNode(CDisorderData* disorder) : CIntNode(disorder) {
    // Reads the conditions through the value that the base constructor has just set.
    ResetTimers();
}

// The popup is not deleted with the node but left to fade. Its owner pointer holds the address of
// this node's popup field (see Tick), so it has to be cleared before that memory goes.
CDisorderNode::~CDisorderNode() {
    if (popup == nullptr) return;
    popup->life = 1.0f;
    popup->decay = 0.1f;
    popup->owner = nullptr;
    popup = nullptr;
}

CDisorderData* CDisorderNode::Disorder() const {
    return static_cast<CDisorderData*>(value);
}

// Adds up all conditions of a kind: durations of 3 and 2 seconds give 5 seconds, so 150 frames. A
// sum of 0, also from having no such condition, becomes -1, no limit, because a stored 0 would
// make DropFinished remove the node at once.
void CDisorderNode::ResetTimers() {
    int64_t seconds = 0;
    int64_t damage = 0;
    const CDisorderData* disorder = Disorder();
    for (const CDisorderParam* p = disorder != nullptr ? disorder->conditions : nullptr;
         p != nullptr; p = static_cast<const CDisorderParam*>(p->next)) {
        if (p->type.value == CDisorderParam::kDuration) seconds += p->value.value;
        if (p->type.value == CDisorderParam::kDamage) damage += p->value.value;
        // A list long enough to leave the int range saturates, whatever follows.
        seconds = std::clamp<int64_t>(seconds, kIntMin, kIntMax);
        damage = std::clamp<int64_t>(damage, kIntMin, kIntMax);
    }
    // The product is formed in 64 bits: from 71582789 seconds on, 30 frames each no longer fit an
    // int.
    framesLeft = seconds == 0 ? -1 : ClampToInt(seconds * kFramesPerSecond);
    damageLeft = damage == 0 ? -1.0f : float(damage);
}

// The counters come from the file and not from ResetTimers, so a loaded disorder goes on with the
// time and damage it had left.
bool CDisorderNode::Load(CDataFile& file) {
    value = nullptr;
    framesLeft = -1;
    damageLeft = -1.0f;
    if (!CIntNode::Load(file)) return false;
    if (!file.Read32(framesLeft) || !file.ReadFloat(damageLeft)) {
        follows = false;
        return false;
    }
    if (g_scenarioData != nullptr)
        value = CRecord::FindById(g_scenarioData->disorderList, storedId_);
    return true;
}

bool CDisorderNode::Save(CDataFile& file) {
    return CIntNode::Save(file) && file.Write32(uint32_t(framesLeft)) &&
           file.WriteFloat(damageLeft);
}

// Meant for one call per frame, as it applies a frame's share of the effects and takes one frame
// off each timer. The head itself may be deleted, so the caller must go on with the returned one.
CDisorderNode* CDisorderNode::Tick(CDisorderNode* head, CChara* chara, float x, float y, float z) {
    for (CDisorderNode* node = head; node != nullptr; node = node->Next()) {
        const CDisorderData* disorder = node->Disorder();
        if (disorder != nullptr && chara != nullptr) {
            for (const CDisorderEffect* e = disorder->effects; e != nullptr;
                 e = static_cast<const CDisorderEffect*>(e->next)) {
                // Effect values are per second: a value of 6 adds 0.2 in each frame. Only types 0
                // and 1 work over time; types 2 to 11 belong to ApplyStatusEffects.
                const float perFrame = e->value.AsFloat() / float(kFramesPerSecond);
                if (e->type.value == 0) chara->life += perFrame;
                if (e->type.value == 1) chara->magicGauge += perFrame;
            }
        }
        if (node->popup == nullptr) {
            const char* text = disorder != nullptr ? disorder->marker.text : "";
            const uint32_t colour = disorder != nullptr ? disorder->color : 0;
            node->popup = new CTextParticle(text, colour);
            // The particle keeps the address of the node's field, so the node must stay at its
            // place in memory while the two are linked.
            node->popup->owner = &node->popup;
            node->popup->life = 1.0f;
            node->popup->x = x;
            node->popup->y = y;
            node->popup->z = z;
        } else {
            // The popup moves a fifth of the remaining way in each frame and so trails the
            // character softly: from 10 toward a resting 20 it goes to 12, 13.6, 14.88.
            node->popup->x = 0.8f * node->popup->x + 0.2f * x;
            node->popup->y = 0.8f * node->popup->y + 0.2f * y;
            node->popup->z = 0.8f * node->popup->z + 0.2f * z;
        }
        // The next node aims at this popup's place, not at the character's, so the popups form a
        // stack: new ones from z = 5 stand at 5, 6.6 and 8.2, and each follows the one below it.
        x = node->popup->x;
        y = node->popup->y;
        z = node->popup->z + kPopupRise;
        // The test for a positive count keeps -1 as it is. A count of 1 becomes 0 here, after the
        // frame's effects were applied, and the node is dropped in this same call.
        if (node->framesLeft > 0) --node->framesLeft;
    }
    // Removal waits until the walk is over, so the loop above does not step on from a deleted
    // node.
    return DropFinished(head, chara);
}

// Like Tick, this may delete the head, so the caller must keep the returned one.
CDisorderNode* CDisorderNode::OnDamage(CDisorderNode* head, CChara* chara, float damage,
                                       const CAttributeData* attribute) {
    for (CDisorderNode* node = head; node != nullptr; node = node->Next()) {
        if (node->damageLeft > 0) {
            node->damageLeft -= damage;
            // A hit larger than the rest has to end at exactly 0: 5 left minus 8 would give -3,
            // which DropFinished takes for a disorder still running.
            if (node->damageLeft < 0) node->damageLeft = 0;
        }
        const CDisorderData* disorder = node->Disorder();
        // A null attribute must not go on to the comparison, where it would match a condition
        // whose reference is empty.
        if (disorder == nullptr || attribute == nullptr) continue;
        for (const CDisorderParam* p = disorder->conditions; p != nullptr;
             p = static_cast<const CDisorderParam*>(p->next)) {
            // A hit of the named attribute ends the disorder whatever its size, also one that had
            // no damage limit.
            if (p->type.value == CDisorderParam::kAttribute && p->reference.record == attribute)
                node->damageLeft = 0;
        }
    }
    return DropFinished(head, chara);
}

// Adds to the current values, so a second call without a reset in between counts the effects
// twice. The flags are only set here, and clearing them is left to the recalculation.
void CDisorderNode::ApplyStatusEffects(CChara* chara) const {
    const CDisorderData* disorder = Disorder();
    if (disorder == nullptr || chara == nullptr) return;
    for (const CDisorderEffect* e = disorder->effects; e != nullptr;
         e = static_cast<const CDisorderEffect*>(e->next)) {
        const float v = e->value.AsFloat();
        switch (e->type.value) {
            case 2:
                chara->actionGaugeMax += v;
                break;
            case 3:
                chara->attack += v;
                break;
            case 4:
                chara->defense += v;
                break;
            case 5:
                chara->magicAttack += v;
                break;
            case 6:
                chara->magicDefense += v;
                break;
            case 7:
                chara->speed += v;
                break;
            case 8:
                chara->noAttack = 1;
                break;
            case 9:
                chara->noMagic = 1;
                break;
            case 10:
                chara->noItems = 1;
                break;
            case 11:
                chara->confused = 1;
                break;
            // Types 0 and 1 also end up here, because Tick applies them frame by frame.
            default:
                break;
        }
    }
}

// ---- Text helpers ---------------------------------------------------------------------------

void ListRecordNames(CRecordRef* list, CMessageWindow* window, const char* separator) {
    bool any = false;
    for (CRecord* p = list; p != nullptr; p = p->next) {
        const CNamedRecord* record = static_cast<CRecordRef*>(p)->ref.record;
        // Skipped before the separator is written, so an empty reference between two names leaves
        // no doubled separator.
        if (record == nullptr) continue;
        if (any) window->PushString(separator, GetTextColor(), 0);
        window->PushString(record->name.text, GetTextColor(), 0);
        any = true;
    }
    if (!any) window->PushString("-", GetTextColor(), 0);
}

// A node without a skill still gets its row, shown as "-" with a highest level of 0, so the row
// number stays equal to the node's position in the list.
int ListSkillRows(CLearnedSkillNode* skills, CMessageWindow* window) {
    int rows = 0;
    for (CLearnedSkillNode* node = skills; node != nullptr; node = node->Next(), ++rows) {
        const CSkillData* skill = node->Skill();
        window->PushOption(0);
        window->PushString(
            FormatString("%s(%d/%d)", skill != nullptr ? skill->name.text : "-", node->level,
                         skill != nullptr ? skill->highestLevel.value : 0),
            GetTextColor(), 0);
    }
    return rows;
}

void ListPrerequisites(CSkillRefNode* list, CMessageWindow* window, const CChara* chara) {
    bool any = false;
    for (CSkillRefNode* p = list; p != nullptr; p = static_cast<CSkillRefNode*>(p->next)) {
        const auto* skill = static_cast<const CSkillData*>(p->ref.record);
        if (skill == nullptr) continue;
        if (any) window->PushString(", ", GetTextColor(), 0);
        const int32_t needed = p->requiredSkillLevel.value;
        // A skill not learned counts as level 0, so a requirement of 0 is met without it.
        const bool met = LearnedLevel(chara, skill) >= needed;
        window->PushString(FormatString("%s(%d)", skill->name.text, needed),
                           met ? GetEnabledColor() : GetDisabledColor(), 0);
        any = true;
    }
    if (!any) window->PushString("-", GetEnabledColor(), 0);
}

void ListDisorderNames(CDisorderNode* disorders, CMessageWindow* window) {
    bool any = false;
    for (CDisorderNode* node = disorders; node != nullptr; node = node->Next()) {
        const CDisorderData* disorder = node->Disorder();
        if (disorder == nullptr) continue;
        if (any) window->PushString(", ", GetTextColor(), 0);
        // Each name has its disorder's own colour, while separators and the dash for an empty list
        // use the text colour.
        window->PushString(disorder->name.text, disorder->color, 0);
        any = true;
    }
    if (!any) window->PushString("-", GetTextColor(), 0);
}

void ListAttributeNames(const CRecord* list, CMessageWindow* window) {
    bool written = false;
    for (const CRecord* p = list; p != nullptr; p = p->next) {
        const auto* attribute =
            static_cast<const CAttributeData*>(static_cast<const CRecordRef*>(p)->ref.record);
        // The dash below depends on names written, not on nodes, so a list of nothing but empty
        // references shows it too.
        if (attribute == nullptr) continue;
        if (written) window->PushString(", ", GetTextColor(), 0);
        window->PushString(attribute->name.text, attribute->color, 0);
        written = true;
    }
    if (!written) window->PushString("-", GetTextColor(), 0);
}

void ListDisorderLinks(CDisorderLink* links, CMessageWindow* window) {
    bool any = false;
    for (CDisorderLink* p = links; p != nullptr; p = static_cast<CDisorderLink*>(p->next)) {
        const CNamedRecord* disorder = p->ref.record;
        if (disorder == nullptr) continue;
        if (any) window->PushString(", ", GetTextColor(), 0);
        // The doubled percent sign prints a single one, so a chance of 25 reads "(25%)" after the
        // name.
        window->PushString(FormatString("%s(%d%%)", disorder->name.text, p->chance.value),
                           GetTextColor(), 0);
        any = true;
    }
    if (!any) window->PushString("-", GetTextColor(), 0);
}

// ---- The skill's description ----------------------------------------------------------------

void CSkillData::Describe(CMessageWindow* window, int32_t skillLevel, const CChara* chara) const {
    // Taken from the character and not from `skillLevel`, which is the level being described and
    // may be one not yet learned.
    const int32_t learned = LearnedLevel(chara, this);
    const auto colour = [](bool enabled) {
        return enabled ? GetEnabledColor() : GetDisabledColor();
    };
    window->SetAlign(1);
    window->PushString(FormatString("%s\n", name.text), GetTextColor(), 0);
    window->SetAlign(0);
    // A level counts as reachable when the one before it is learned: with 2 learned, 3 is enabled
    // and 4 is not. The subtraction is done in 64 bits so that the lowest int cannot overflow.
    const bool levelReachable = skillLevel == 1 || int64_t{learned} >= int64_t{skillLevel} - 1;
    window->PushString(
        FormatString("%s: %d/%d", GetTermSkillLevel(), skillLevel, highestLevel.value),
        colour(levelReachable), 0);
    // Without a character the level is 0, so a required level of 1 or more is shown as not met.
    const int32_t characterLevel = chara != nullptr ? chara->level : 0;
    window->PushString(FormatString(kRequiredLevelFormat, GetTermLevel(), requiredLevel.value),
                       colour(characterLevel >= requiredLevel.value), 0);
    // Colours the heading for the list as a whole, and an empty list counts as met.
    // ListPrerequisites makes the same comparison for each entry, so a change to the rule has to
    // be made in both places.
    bool prerequisitesMet = true;
    for (CSkillRefNode* p = prerequisites; p != nullptr; p = static_cast<CSkillRefNode*>(p->next)) {
        const auto* skill = static_cast<const CSkillData*>(p->ref.record);
        if (skill != nullptr && LearnedLevel(chara, skill) < p->requiredSkillLevel.value)
            prerequisitesMet = false;
    }
    window->PushString(FormatString(kRequiredSkillsFormat, GetTermSkill()),
                       colour(prerequisitesMet), 0);
    ListPrerequisites(prerequisites, window, chara);
    if (description.length > 0) {
        window->PushString("\n\n", GetTextColor(), 0);
        window->PushString(description.text, GetTextColor(), 0);
    }
}
