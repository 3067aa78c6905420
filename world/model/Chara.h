// CChara: a character of the game: the player's characters and their party members, enemies,
// summoned creatures and every other figure on the map. It is made from a character definition
// and a level, and carries its place on the map, its motion, its status block and gauges, and
// the lists of what it has learned, wears and suffers.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/CString.h"
#include "platform/HugePagePool.h"
#include "world/model/Map.h"
#include "world/model/Serializable.h"

class CAttributeData;
class CCharaAnim;
class CCharaData;
class CCharaEquipPlaceList;
class CDisorderData;
class CDisorderNode;
class CEquipSlot;
class CGroup;
class CItemContainer;
class CItemData;
class CLearnedSkillNode;
class CMagicData;
class CMagicEntry;
class CMessageWindow;
class CNamedRecord;
class CParty;
class CSkillData;
class CSkillRefNode;
class CWeaponData;

// The type under which characters stand in the handle table: scripts hold characters only as
// handles of that type.
constexpr uint32_t kCharaHandleType = 1;

// One hotkey: an item or a magic of the scenario, or nothing. A plain value.
struct CHotkeySlot {
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kItem = 1;
    static constexpr uint32_t kMagic = 2;

    uint32_t kind = kEmpty;
    CNamedRecord* record = nullptr;  // the CItemData or CMagicData; null when empty

    void Clear();
    void SetItem(CItemData* item);
    void SetMagic(CMagicData* magic);
    // "term(name)" of its kind ("-" for a missing record), or "-" for an empty slot.
    void Label(CMessageWindow* window) const;
    // The operated character uses the item or casts the magic, its windows at (x, y); false
    // for an empty slot or when nothing took place.
    bool Use(int32_t x, int32_t y) const;
    // Use, reset or cancel at (x, y): true when a use took place (the menus end).
    bool SlotMenu(int32_t x, int32_t y);
    // The kind, then the record's id (0 without one). Reading resolves the id in the item list
    // for an item slot and in the magic list for a magic slot; any other kind, or an id that
    // names no record, gives an empty slot.
    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;
};

// How one character regards another.
enum CharaRelation : int32_t {
    RELATION_FRIEND = 0,
    RELATION_NEUTRAL = 1,
    RELATION_HOSTILE = 2,
};

// The distance between two cells, sqrt(dx² + dy²): what CChara::GetDistance answers for
// characters standing on them.
inline double CellDistance(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    const double dx = double(toX) - double(fromX);
    const double dy = double(toY) - double(fromY);
    return std::sqrt(dx * dx + dy * dy);
}

// The ten individual hotkeys of every character.
constexpr int kCharaHotkeyCount = 10;
// The free integers of every character that scripts read and write.
constexpr int kCharaScriptValueCount = 256;

// A character's free integers, in a block of their own: a crowd's frame reads the characters
// all over and these never, so they do not spread the characters' memory.
struct CCharaScriptValues {
    int32_t values[kCharaScriptValueCount] = {};
    static void* operator new(size_t size) { return kestu::PooledNew<CCharaScriptValues>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CCharaScriptValues>(block, size);
    }
};
// The status block's slots as scripts address them.
constexpr int kStatusSlotCount = 32;

class alignas(kestu::kCacheLine) CChara : public CMapPart, public CSerializable {
public:
    // CMapPart as a character uses it: x, y the cell it stands on (-1, -1 until placed), gap 0,
    // height its figure height, dir its facing 0-3 (stored as given, masked where used),
    // effect its drawing bits (16 when the definition draws half-transparent).
    int32_t z = 0;           // the height it stands at: the top of its place
    int32_t stepStartZ = 0;  // the height at the start of the current step
    // The fields lie by who reads them, so that a crowd's frame waits on few lines of each
    // character (the pool starts every character on a line of its own). First, after its
    // place, what the others' decisions read: its sides, the head of its pursuers and its life,
    // near the head of the status block.
    CGroup* group = nullptr;     // not owned; null without group
    CParty* party = nullptr;     // not owned; null without party
    CChara* summoner = nullptr;  // the character that summoned this one, not owned

private:
    // The characters whose AI target this one is: the first of them, and each one's neighbours
    // among the pursuers of its own target.
    CChara* pursuers_ = nullptr;
    CChara* pursuitPrev_ = nullptr;

public:
    // The status block: 32 floats in slot order, from exp to magic hit rate base.
    float exp = 0;
    float actionGauge = 0, actionGaugeMax = 0, actionGaugeBase = 0, actionGaugeBonus = 0;
    float life = 0, lifeMax = 0, lifeBase = 0, lifeBonus = 0;
    float magicGauge = 0, magicGaugeMax = 0, magicGaugeBase = 0, magicGaugeBonus = 0;
    float attack = 0, defense = 0;
    float attackBase = 0, defenseBase = 0;
    float attackBonus = 0, defenseBonus = 0;
    float magicAttack = 0, magicDefense = 0;
    float magicAttackBase = 0, magicDefenseBase = 0;
    float magicAttackBonus = 0, magicDefenseBonus = 0;
    float speed = 0, speedBase = 0, speedBonus = 0;  // steps per second
    float hitRate = 0, hitRateBase = 0;              // percent
    float magicHitRate = 0, magicHitRateBase = 0;

private:
    CChara* pursuitNext_ = nullptr;
    CChara* aiTarget_ = nullptr;

public:
    // Then what its own update reads in every frame. The next two lines, from `cell` on, hold
    // all that drawing and the animation pass read of it besides its place and its life; that
    // pass reads only the first of them.
    // Link references: the address of the list link that points at this character's node
    // (a part's list head or the `next` of the node before), null when not linked. `cell` is
    // where it stands, `leftCell` the place it is leaving during a step.
    alignas(kestu::kCacheLine) CRecord** cell = nullptr;
    CCharaAnim* animQueue = nullptr;  // owned: the queued animations, first to run first
    CCharaData* data = nullptr;       // the definition; null only for one made to read a save
    float fade = 1.0f;                // drawing opacity; the death fade lowers it
    int32_t graphicSet = 0;           // the definition's graphic set it is drawn with
    int32_t idleFrame = 0;            // frame and frame timer of the standing motion
    int32_t idleTimer = 0;
    int32_t stepFoot = 0;      // alternates 0/1 at every step: picks the walking motion
    int32_t stepFrame = 0;     // frames done in the current step; 0: not stepping
    int32_t stepLength = 4;    // frames the step takes
    int32_t speedMode = 1;     // 1 walk, 2 dash; set by each step, by the run key when operated
    float stepCarry = 0;       // the fraction of a frame carried into the next step
    int32_t actionFrame = -1;  // frame of the running action motion; -1: none
    int32_t actionTimer = 0;
    uint8_t drawnOnce = 0;        // met in the first of its two places during this pass
    uint8_t frozen = 0;           // no AI
    uint8_t registered = 0;       // set while it is in g_registeredCharas
    int32_t facingOverride = -1;  // facing drawn instead of the real one; -1: none
    int32_t marks = 0;            // draw marks of this frame: 1 red, 2 blue
    CRecord** leftCell = nullptr;
    float lifeChange = 0;    // gauge changes gathered during one attack, magic or item use,
    float magicChange = 0;   // positive for losses
    int32_t popupCount = 0;  // floating texts raised above it this frame
    int32_t lifetime = -1;   // frames left for a summoned creature; -1: unlimited
    int32_t minRange = -1;   // reach of the equipped ranged weapon in cells; -1: melee
    int32_t maxRange = -1;
    uint8_t needsRecalc = 0;  // a disorder came or went: recalculate next update
    uint8_t noAttack = 0;     // the disorder flags, set during recalculation
    uint8_t noMagic = 0;
    uint8_t noItems = 0;
    uint8_t confused = 0;
    CDisorderNode* disorders = nullptr;  // owned: the active disorders
    CEquipSlot* equipSlots = nullptr;    // owned
    CChara* summoned = nullptr;          // the creature this one summoned, not owned
    // Kept by the map list (CharaList) and its grid (CharaGrid), read by nobody else: whether
    // this frame's update handled it, the key of its first node in g_mapCharas (-1 while it
    // is not there), and the block, bucket and entry of the grid that file it by its cell.
    // With its place, all that the walk's setup reads of it.
    uint8_t processed = 0;
    int8_t gridBucket = -1;
    int32_t mapKey = -1;
    int32_t gridBlock = -1;
    int32_t gridEntry = -1;
    // Last, what menus, scripts and rewards read now and then.
    int32_t level = 1;
    int32_t kills = 0;
    int32_t deaths = 0;
    // The party id a save stored for this character; it waits here until the parties are read
    // and re-link it (the pointer above is never made from it).
    int32_t partyId = 0;
    CString name;                         // shown in lists and menus
    CString messageName;                  // used in messages
    int32_t face = 0;                     // face picture index
    CItemContainer* inventory = nullptr;  // owned
    int32_t magicCursor = 0;              // remembered row of the magic list
    CMagicEntry* magic = nullptr;         // owned: learned magic
    int32_t equipCursor = 0;              // remembered row of the equipment list
    CEquipSlot* chosenSlot = nullptr;     // the slot the next Equip uses; null: any
    int32_t skillCursor = 0;              // remembered row of the skill list
    CLearnedSkillNode* skills = nullptr;  // owned: learned skills
    CHotkeySlot* hotkeys = nullptr;       // owned: kCharaHotkeyCount slots
    // This character's handle in g_handleTable; 0 when the table was full.
    uint32_t handle = 0;

    // The free integers that scripts read and write, all 0 at first.
    std::span<int32_t, kCharaScriptValueCount> ScriptValues() { return scriptValues_->values; }
    std::span<const int32_t, kCharaScriptValueCount> ScriptValues() const {
        return scriptValues_->values;
    }

    // A character without definition at level 1 (what a save reader fills).
    CChara();
    // A character of `data` (may be null) at `level`, clamped to 1 .. its max level.
    CChara(CCharaData* data, int32_t level);
    // Leaves no reference to itself behind: cells, lists, the current character, targets,
    // summon links, party, use records; then its handle goes stale.
    ~CChara() override;
    CChara(const CChara&) = delete;
    CChara& operator=(const CChara&) = delete;
    // From a pool of huge pages: a crowd's characters are read all over in every frame.
    static void* operator new(size_t size) { return kestu::PooledNew<CChara>(size); }
    static void operator delete(void* block, size_t size) {
        kestu::PooledDelete<CChara>(block, size);
    }

    // A new character with this one's map-part fields.
    CRecord* Clone() const override;
    // Asks early for the memory a frame's update reads of it: the update's walk over a crowd
    // calls it a few characters ahead, so as not to wait on each character in turn.
    void Prefetch() const;
    // The same for what another character's decisions and blows read of it: its place, its
    // sides, life and pursuers (PrefetchSides), its defence and the gauge changes a hit gathers.
    void PrefetchAsOther() const;
    // The same for what drawing reads of it: its place, its life and the two lines from `cell`.
    void PrefetchForDrawing() const;
    // What a search for a foe reads of another: its group, party and summoner and its life,
    // which lie on one line with the head of its pursuers.
    void PrefetchSides() const { __builtin_prefetch(&group); }
    // The stored form of a character, field by field, with its lists behind presence flags.
    // Load fills a character made without definition: the ids resolve in the scenario (an id
    // that names nothing gives no definition, group, disorder, skill, place, item or magic;
    // the character and its empty slots stay), the level is clamped to 1 .. the max level and
    // the linked equipment slots are re-linked by index. The party id waits in `partyId` for
    // the parties. False at the first short read. Save writes no definition as id 0.
    bool Load(CDataFile& file) override;
    bool Save(CDataFile& file) override;

    // ---- The map links -------------------------------------------------------------------
    // Stands in the list at `link` (null: nowhere): the place it stood becomes the place it
    // leaves, and a new node for it heads that list.
    void LinkToCell(CRecord** link);
    // Every reference of this character equal to `old` becomes `replacement`.
    void ReplaceCellLink(CRecord** old, CRecord** replacement);
    // Bit 2: off the place it leaves; bit 1: off the place it stands on.
    void RemoveFromMap(int bits);
    // Off both places; life must be above 0; placed by CMap::PlaceChara in `mode`; then faces
    // dir, stands still, and joins g_mapCharas when it was not there.
    bool PutOnMap(int32_t x, int32_t y, int32_t z, int32_t dir, int mode);

    // ---- Status ---------------------------------------------------------------------------
    int32_t MaxLevel() const;  // the definition's; 1 without
    // The values, maxima and rates from the curves, bonuses and disorders, then the clamps.
    void RecalcStatus();
    // Slot 0-31 of the status block; any other slot 0.
    float GetStatus(int32_t slot) const;
    // Slot 0-10: a current gauge or a bonus; then RecalcStatus. Other slots do nothing.
    void FixStatus(int32_t slot, float value);
    // 0 kills, 1 deaths, else 0.
    int32_t GetStatusEx(int32_t slot) const;
    // 0: the name; anything else: the message name.
    CString GetName(int32_t which) const;
    // Experience; a negative or NaN amount does nothing. Each level reached below the max level
    // raises the current gauges by what their curves grow, recalculates and learns what the
    // definition lists for the new level; the player's side sees each level, the status sheet
    // and each skill and magic learned, the map drawn once before the first.
    void GainExp(float amount);
    // The status sheet at cell (x, y) with the face beside it, until a key.
    void StatusSheet(int32_t x, int32_t y);

    // ---- Names, sides and learning --------------------------------------------------------
    // The name; the message name is the second text, or the name when that is null or empty;
    // the inventory takes the message name.
    void SetName(const char* newName, const char* newMessageName);
    void SetGroup(CGroup* newGroup);
    // With `update` the character leaves its old party's member list and joins the new one's;
    // without, only the pointer is set (re-linking a loaded save).
    void SetParty(CParty* newParty, bool update);
    // The end of its chain of summoners: the one whose party and group its relations go by.
    CChara* RootSummoner() { return Root(this); }
    const CChara* RootSummoner() const { return Root(this); }
    // How this character regards `other`: by the root summoners, party first, then this side's
    // group entry for the other's group (one-sided); neutral when either has no group.
    CharaRelation Relation(const CChara* other) const;
    // Its side (CGroup::Side): its root summoner's group's, kNoSide without one.
    int32_t Side() const;
    // The sides of every character it can regard as hostile (a SideSet): those of the groups
    // its root summoner's group is hostile to (a party only makes friends).
    uint32_t FoeSides() const;
    // The operated character, or a member of its party.
    bool IsPlayerSide() const;
    // 0 met; 1 the level is too low; 2 a prerequisite is missing or too low; 3 both.
    int32_t CheckRequirements(int32_t requiredLevel, const CSkillRefNode* prerequisites) const;
    // 0 learned; 1-3 the requirements; 4 already at or above that level; 5 more than one level
    // up at once and not forced.
    int32_t GainSkill(CSkillData* skill, int32_t skillLevel, bool forced);
    // 0 learned; 1-3 the requirements; 4 already known.
    int32_t GainMagic(CMagicData* newMagic);

    // ---- Disorders ------------------------------------------------------------------------
    // False for a dead character, a refusing attribute rule or a block by the equipment; an
    // active disorder is renewed without a roll.
    bool AddDisorder(CDisorderData* disorder);
    // False for a dead character or a disorder it does not have; sets the recalculation flag.
    bool RemoveDisorder(const CDisorderData* disorder);
    // Every disorder goes, dead or alive; then RecalcStatus.
    void RemoveAllDisorders();
    // An inn rest: the rest-curable disorders go, the gauges fill, and a character other than
    // the operated one moves into the operated character's place.
    void RecoverFully();

    // ---- Belongings and equipment ---------------------------------------------------------
    // Money into the inventory; nothing for a negative amount. A registered character shows
    // the amount rising above it.
    void GainMoney(int32_t amount);
    // 0 when the character has slots for the places, free or not; 4 when it has not. With
    // `onePlace` one of the places is enough, otherwise each place needs a slot of its own.
    int32_t CanFitPlaces(bool onePlace, const CCharaEquipPlaceList* places);
    // Wears `item` in the chosen slot or where it fits (null: empties the chosen slot); what
    // comes off goes into `container`. 0 done; 1-3 the requirements; 4 no fitting slot; 5 the
    // chosen slot does not take it; 6 the container cannot take back what comes off. A refusal
    // changes nothing. The item itself is not taken out of any container.
    int32_t Equip(CItemData* item, CItemContainer* container);
    // Loads `item` for the first weapon worn. 0 done; 1-3 the requirements; 4 no weapon; 5 the
    // weapon takes no ammunition, or none of the item's classes.
    int32_t SetAmmunition(CItemData* item);
    // The slots holding `item` as their own (a multi-slot item counts once); 0 for an item
    // that is no equipment.
    int32_t CountEquipped(const CItemData* item) const;
    // The first weapon worn, its slot through `slot`; null when none.
    CWeaponData* EquippedWeapon(CEquipSlot** slot = nullptr) const;
    // The walks over the items worn, each multi-slot item once: their static bonuses (during
    // RecalcStatus), their per-frame effects, and the sums of what they ward off.
    void ApplyEquipBonuses();
    void ApplyEquipPerFrame();
    float EquipResistance(CAttributeData* attribute) const;
    float EquipDisorderBlock(CDisorderData* disorder) const;
    float EquipReflectRate() const;

    // ---- Control --------------------------------------------------------------------------
    // Member switch (+1 next, -1 previous): control passes to the next living member of this
    // character's party.
    void SwitchControl(int32_t step);
    // Input handling of the operated character.
    void ControlByPlayer();
    // One frame of the character's own decisions: a target, a cast, an attack, a move.
    void ControlByAI();
    // The AI target the character's decisions start from this frame: the nearest living foe on
    // the map list (the first of the list among equals) when it lies within sight + 0.5 (a
    // sight of 0 or below sees its own cell alone) and nearer than the present target; else
    // the present target. Changes nothing.
    CChara* ChooseAITarget() const;
    // The character the AI pursues; not owned. Setting it files this character among the
    // target's pursuers, so the target can let them all go when it leaves.
    CChara* AITarget() const { return aiTarget_; }
    void SetAITarget(CChara* target);
    // Every character pursuing this one lets it go; with `onlyMapCharas` only those on
    // g_mapCharas (the others keep it).
    void ReleasePursuers(bool onlyMapCharas);
    // One attack on the character ahead, or with a ranged weapon on the nearest foe in the cone
    // ahead: true when it was made (hit or miss), false when refused.
    bool Attack();
    // Regeneration, per-frame effects, clamps and death.
    void UpdateCommon();
    // Death: the fade starts, summon links go, the death text rises.
    void Kill();

    // ---- Movement and motion --------------------------------------------------------------
    // A step one cell in `dir`, placed in `mode`; speedMode 1 walk, 2 dash.
    bool Step(int32_t dir, int mode, int32_t speedMode);
    // Pushed one cell in `dir`.
    bool KnockBack(int32_t dir);
    // Queues an animation: dir -1 wait count frames, 0-3 count steps (0: turn only).
    void PushAnim(int32_t dir, int32_t count, int32_t speedMode);
    // Once per animated render pass: starts what the queue asks for.
    void RunAnimQueue();
    // Not stepping, no action, empty queue; a dead one when its fade is done.
    bool IsIdle() const;
    // The end of the death fade: off the cells, no longer anyone's AI target.
    void LeaveMap();
    // Per render pass after it was drawn: step progress, summon lifetime, death fade.
    void UpdateMotion();
    // Its cell and height; while stepping the cell it leaves and the height it had there.
    void GetPos(int32_t* x, int32_t* y, int32_t* z) const;
    // The cell one step ahead in its facing.
    void GetFrontCell(int32_t* x, int32_t* y) const;
    // The forward step of its facing and the side vector (the next facing's forward step).
    void GetFacingVectors(int32_t* fx, int32_t* fy, int32_t* sx, int32_t* sy) const;
    // The distance between the two cells, heights ignored.
    double GetDistance(const CChara* other) const;
    // Its position in cell units, interpolated along a step.
    void GetWorldPos(float* x, float* y, float* z) const;
    // The step display offset in pixels, from its current cell or the one it leaves.
    void GetScreenPos(int32_t* dx, int32_t* dy, bool fromLeftCell) const;
    // GetPos equals (x, y, z); an argument below 0 matches anything.
    bool CheckPos(int32_t x, int32_t y, int32_t z) const;
    // GetPos lies in the box; an axis whose first corner is below 0 matches anything.
    bool CheckRect(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) const;
    // The command action was pressed this frame facing (x, y, z) in direction dir.
    bool Investigate(int32_t x, int32_t y, int32_t z, int32_t dir) const;
    // The command action was pressed this frame facing `other`; with `turn` other faces back.
    bool SpeakTo(CChara* other, bool turn);

    // ---- Drawing and view -----------------------------------------------------------------
    // Draws the character while the map pass draws the part at (x, y) whose top is z.
    void DrawInCell(int x, int y, int z, int sx, int sy, int d, int effectLow);
    // The view centre becomes its cell and height.
    void CenterView() const;
    // Once per frame for the operated character: the view follows within the scroll margin.
    void FollowWithView() const;

    // ---- Fighting -------------------------------------------------------------------------
    // Damage of `amount` with `attribute` (null: plain) from `attacker` (may be null): the
    // relations, defence, resistance, hit spray, reflection, experience and, on a kill, the
    // rewards. Answers the damage taken, negative when the attribute heals.
    float TakeDamage(float amount, CAttributeData* attribute, CChara* attacker, bool reflectable);
    // A spray of `count` blobs in the hit colour, flying back toward (ax, ay, az).
    void SprayHitParticles(float ax, float ay, float az, int32_t count);
    // Floating numbers of the life change and the magic gained, stacked by the popup count.
    void ShowGaugeChanges();
    // A floating text above the figure for `particleLife` (a magic's name while it is cast).
    void PopupText(const char* text, uint32_t colour, float particleLife);

    // ---- Menus and hotkeys ----------------------------------------------------------------
    // Its lines of the mini status: the name and three bars for the operated character, the
    // name and the life bar for anyone else.
    void ShowMiniStatusLines(CMessageWindow* window);
    // The main menu in `window` at cell (x, y): 1 when it ended, 0 when play must go on at once.
    int MainMenu(CMessageWindow* window, int32_t x, int32_t y);
    // The learned magic at (x, y) to cast, read or register: 1 when a magic was cast.
    int MagicMenu(int32_t x, int32_t y);
    // The equipment window at (x, y): a row per slot, each multi-slot item's linked slots under
    // its first; a chosen slot opens its slot menu. What comes off goes into `container`.
    void EquipMenu(int32_t x, int32_t y, CItemContainer* container);
    // Ten options, valued with the individual slots: "<%2d>: " and the slot's label.
    void ListHotkeyRows(CMessageWindow* window);
    // The hotkey uses, their refusals in a window at (x, y): true when something took place.
    bool UseItemHotkey(int32_t x, int32_t y, CItemData* item);
    bool CastMagicHotkey(int32_t x, int32_t y, CMagicData* magic);
    // The hotkey actions pressed this frame: the first common slot, else the first individual.
    void HandleHotkeys();

private:
    explicit CChara(const CMapPart& part);
    std::unique_ptr<CCharaScriptValues> scriptValues_ = std::make_unique<CCharaScriptValues>();
    // Takes this character's node out of the list at `ref` and clears the reference.
    void Unlink(CRecord**& ref);
    template <class Chara>
    static Chara* Root(Chara* chara) {
        while (chara->summoner != nullptr) chara = chara->summoner;
        return chara;
    }
    // Construction with a definition: the inventory, the skills and magic of the level, the
    // equipment slots, and the initial items worn or carried.
    void TakeBelongings();
    // The items a change of equipment takes off, as Equip marks them: what they weigh and the
    // capacity they gave are counted in the capacity test.
    void MarkForRemoval(CEquipSlot* slot, int64_t& load, int64_t& capacity);
};
