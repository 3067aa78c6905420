// The small per-character lists: learned skills, active disorders with their timers and popups,
// the queued animations; the searches over value and reference lists, and the helpers that
// print such lists into a message window.
#pragma once

#include <cstdint>

#include "platform/Record.h"

class CAttributeData;
class CChara;
class CDisorderData;
class CDisorderLink;
class CMessageWindow;
class CSkillData;
class CSkillRefNode;
class CTextParticle;

// The base of the value nodes: a list link and a scenario record. Stored as the presence word
// and the record's id (0 without one); each subclass resolves the id in its own list.
class CIntNode : public CRecord {
public:
    CNamedRecord* value = nullptr;  // not owned

    CIntNode() = default;
    explicit CIntNode(CNamedRecord* value) : value(value) {}
    ~CIntNode() override = default;

    CRecord* Clone() const override { return nullptr; }
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

protected:
    // The order of the values' names, a missing value counting as the empty name: the order of
    // the lists kept by name (skills, stacks, learned magic).
    int32_t CompareValueNames(const CRecord* other) const;

    int32_t storedId_ = 0;  // the id Load read, for the subclass to resolve
};

// The first node of the list whose value is `value`, or null; its position through `index`.
CIntNode* FindListNodeByValue(CRecord* head, const CNamedRecord* value, int* index = nullptr);
// The first node of a reference list that points to `record`; null for a null record or head.
CRecordRef* FindRefNodeByTarget(CRecord* head, const CNamedRecord* record, int* index = nullptr);

// A learned skill and the level it is learned to.
class CLearnedSkillNode : public CIntNode {
public:
    int32_t level = 0;  // 1 when made for a skill, 0 when made empty

    CLearnedSkillNode() = default;
    explicit CLearnedSkillNode(CSkillData* skill);

    CSkillData* Skill() const;
    CLearnedSkillNode* Next() const { return static_cast<CLearnedSkillNode*>(next); }

    // By the skill names, byte by byte as unsigned bytes.
    int32_t Compare(const CRecord* other) const override;
    // Presence, skill id, level; the id is resolved in the scenario's skill list.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CLearnedSkillNode; }

    // The skill's description at the learned level in a window at (x, y) until a key.
    void ShowInfo(int32_t x, int32_t y, const CChara* chara) const;
};

// An active disorder: its timers and the floating text that shows its name over the character.
class CDisorderNode : public CIntNode {
public:
    int32_t framesLeft = -1;   // -1: no time limit
    float damageLeft = -1.0f;  // -1: not ended by damage
    // The popup, owned by the text particle list; null until the first tick and after the
    // particles were cleared. The particle nulls this link when it goes.
    CTextParticle* popup = nullptr;

    CDisorderNode() = default;
    // Timers from the disorder's ending conditions (ResetTimers).
    explicit CDisorderNode(CDisorderData* disorder);
    // The popup is handed to the particle list to fade out; its link back here is cut.
    ~CDisorderNode() override;
    CDisorderNode(const CDisorderNode&) = delete;
    CDisorderNode& operator=(const CDisorderNode&) = delete;

    CDisorderData* Disorder() const;
    CDisorderNode* Next() const { return static_cast<CDisorderNode*>(next); }

    // Frames left := 30 x the summed durations (saturated), -1 when they sum to 0; damage
    // left := the summed damages, -1 when they sum to 0. At the start and when the disorder
    // is added anew.
    void ResetTimers();

    // Presence, disorder id, frames left, damage left; the id is resolved in the scenario's
    // disorder list. The popup is not stored.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;
    CRecord* CreateNext(CDataFile&) override { return new CDisorderNode; }

    // One frame of the list: each disorder's per-frame effects on the character, its popup at
    // (x, y, z) for the first node and 1.6 higher than the previous popup for each next, the
    // time running out. Finished nodes are deleted and the character's recalculation flag set.
    // Answers the new head.
    static CDisorderNode* Tick(CDisorderNode* head, CChara* chara, float x, float y, float z);
    // A hit of `damage` with `attribute` (may be null): damage left runs down, a cure attribute
    // ends the disorder. Finished nodes are deleted as in Tick. Answers the new head.
    static CDisorderNode* OnDamage(CDisorderNode* head, CChara* chara, float damage,
                                   const CAttributeData* attribute);
    // The disorder's effects on the status during recalculation.
    void ApplyStatusEffects(CChara* chara) const;
};

// One queued animation of a character: a wait, a turn or steps. Never stored.
class CCharaAnim : public CRecord {
public:
    int32_t direction = -1;  // -1 wait; 0-3 step or turn
    int32_t count = 0;       // frames to wait or steps to take; 0 with a direction: turn only
    int32_t speedMode = 1;   // 1 walk, 2 dash

    CCharaAnim() = default;
    CCharaAnim(int32_t direction, int32_t count, int32_t speedMode)
        : direction(direction), count(count), speedMode(speedMode) {}

    CCharaAnim* Next() const { return static_cast<CCharaAnim*>(next); }

    CRecord* Clone() const override { return new CCharaAnim; }
    CRecord* CreateNext(CDataFile&) override { return new CCharaAnim; }
};

// ---- Text helpers: each appends to a message window --------------------------------------

// The names of the referenced records in the text colour, `separator` between them; "-" when
// no entry has a record.
void ListRecordNames(CRecordRef* list, CMessageWindow* window, const char* separator);
// An option (value 0) per learned skill: "name(level/max level)". Answers the rows made.
int ListSkillRows(CLearnedSkillNode* skills, CMessageWindow* window);
// Per prerequisite "name(level)", enabled when the character has it at that level or higher,
// else disabled; ", " between; "-" (enabled) without any.
void ListPrerequisites(CSkillRefNode* list, CMessageWindow* window, const CChara* chara);
// The active disorders' names, each in its colour, ", " between; "-" (text colour) without.
void ListDisorderNames(CDisorderNode* disorders, CMessageWindow* window);
// Per reference of `list` whose attribute is resolved, its name in the attribute's colour with
// ", " (text colour) before every one but the first; "-" in the text colour when none was. The
// status sheet lists a character's attributes so, and the target rows of magic too.
void ListAttributeNames(const CRecord* list, CMessageWindow* window);
// Per entry with a disorder "name(percent%)" in the text colour, ", " between; "-" without.
void ListDisorderLinks(CDisorderLink* links, CMessageWindow* window);
