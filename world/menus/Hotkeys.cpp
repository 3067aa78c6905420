// The hotkeys: their labels, their uses and refusals, the per-frame keys and the hotkey menu.
#include "world/menus/Hotkeys.h"

#include "platform/Format.h"
#include "platform/Input.h"
#include "scenario/Accessors.h"
#include "scenario/ItemData.h"
#include "scenario/MagicData.h"
#include "world/WorldTexts.h"
#include "world/model/CharaList.h"
#include "world/model/ItemContainer.h"
#include "world/model/MagicEntry.h"
#include "world/window/MessageWindow.h"

// Carries a hotkey from its label to its effect. Each frame HandleHotkeys looks for a pressed slot
// and passes its record to UseItemHotkey or CastMagicHotkey, which show a notice when the
// character lacks what is needed. RunHotkeyMenu lists the same slots; when editing, it reaches the
// same two methods through the slot's own menu, otherwise it hands the picked slot to its caller.
// The cursors are global, so a menu reopens on the row last chosen.
int32_t g_hotkeyGroupCursor = 0;
int32_t g_commonHotkeyCursor = 0;
int32_t g_individualHotkeyCursor = 0;
int32_t g_hotkeyActionCursor = 0;

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kNoticeWidth = 20;
constexpr int32_t kNoticeHeight = 5;
constexpr int32_t kPictureBeside = 22;
// Where the per-frame hotkeys show their windows.
constexpr int32_t kHotkeyWindowX = 4;
constexpr int32_t kHotkeyWindowY = 1;
// CheckRequirements' bits.
constexpr int32_t kSkillMissing = 2;
// The menu's windows.
constexpr int32_t kGroupWidth = 10;
constexpr int32_t kGroupHeight = 4;
// The row index of Cancel, after the common and individual rows; an option added before Cancel
// must raise it.
constexpr int32_t kGroupCancel = 2;
constexpr int32_t kListWidth = 20;
constexpr int32_t kListHeight = 12;
constexpr int32_t kSlotMenuWidth = 15;
constexpr int32_t kSlotMenuHeight = 4;
// Cancel's row index, after use (0) and reset (1). SlotMenu tells the actions apart by these
// indexes.
constexpr int32_t kSlotMenuCancel = 2;
constexpr int32_t kSlotPictureBeside = 17;

void PushText(CMessageWindow* window, const char* text) {
    window->PushString(text, GetTextColor(), 0);
}

void PushOptionText(CMessageWindow* window, intptr_t value, const char* text) {
    window->PushOption(value);
    PushText(window, text);
}

// The rows of ten slots, each valued with its slot.
void ListSlotRows(CHotkeySlot* slots, CMessageWindow* window) {
    // The common count serves the individual slots too, so both arrays need at least that many
    // elements. The slot's address travels as the option's value and RunHotkeyMenu casts it back.
    for (int i = 0; i < kCommonHotkeyCount; ++i) {
        window->PushOption(reinterpret_cast<intptr_t>(&slots[i]));
        PushText(window, FormatString(kHotkeyRowFormat, i + 1));
        slots[i].Label(window);
    }
}

// The first slot of ten whose action from `firstAction` on was pressed this frame and which
// names a record; null when none.
CHotkeySlot* PressedSlot(CHotkeySlot* slots, int firstAction) {
    // Slot i belongs to action firstAction + i, so the action codes must be consecutive and in
    // slot order. When several keys go down in one frame the lowest usable slot wins; a pressed
    // slot that names nothing is passed over.
    for (int i = 0; i < kCommonHotkeyCount; ++i)
        if (GetActionStatus(firstAction + i) == KEY_PRESSED &&
            slots[i].kind != CHotkeySlot::kEmpty && slots[i].record != nullptr)
            return &slots[i];
    return nullptr;
}

}  // namespace

// A refusal: the text in a 20 x 5 window at (x, y), the item's picture beside it when one is
// given, until a key; then the windows go.
void ShowMenuNotice(const char* text, int32_t x, int32_t y, const CItemData* item) {
    CMessageWindow window;
    window.Init(x, y, kNoticeWidth, kNoticeHeight, kTranslucent);
    window.Draw();
    PushText(&window, text);
    CMessageWindow picture;
    // The test for null comes first because the item is optional; the result tells whether there
    // is a picture to hide afterwards.
    const bool shown = item != nullptr && item->DrawPicture(picture, x + kPictureBeside, y);
    window.Message(true);
    if (shown) picture.Hide();
    window.Hide();
}

// ---- CHotkeySlot --------------------------------------------------------------------------

void CHotkeySlot::Label(CMessageWindow* window) const {
    // An empty slot shows a bare dash, while a slot that has a kind but no record shows its term
    // with a dash for the name.
    if (kind == kEmpty) {
        PushText(window, "-");
        return;
    }
    const char* term = kind == kItem ? GetTermItem() : GetTermMagic();
    PushText(window,
             FormatString(kHotkeyLabelFormat, term, record != nullptr ? record->name.text : "-"));
}

bool CHotkeySlot::Use(int32_t x, int32_t y) const {
    // Acts for the current character, so without one nothing happens. The casts below trust kind
    // to match the record's real type, so the two must be set together.
    if (g_currentChara == nullptr || record == nullptr) return false;
    if (kind == kItem) return g_currentChara->UseItemHotkey(x, y, static_cast<CItemData*>(record));
    if (kind == kMagic)
        return g_currentChara->CastMagicHotkey(x, y, static_cast<CMagicData*>(record));
    return false;
}

bool CHotkeySlot::SlotMenu(int32_t x, int32_t y) {
    // A slot that names nothing has nothing to use or reset, so no window opens.
    if (kind == kEmpty || record == nullptr) return false;
    CMessageWindow window;
    window.Init(x, y, kSlotMenuWidth, kSlotMenuHeight, kTranslucent);
    window.Draw();
    Label(&window);
    // The options all carry 0 because the choice is read from the row index, not from the value.
    PushOptionText(&window, 0, kind == kItem ? GetTermUse() : GetTermCast());
    PushOptionText(&window, 0, kHotkeyReset);
    PushOptionText(&window, 0, GetTermCancel());
    CMessageWindow picture;
    // The kind is tested before the cast, since a spell's record is not a CItemData.
    const bool shown = kind == kItem && static_cast<const CItemData*>(record)->DrawPicture(
                                            picture, x + kSlotPictureBeside, y);
    const int chosen = window.Select(g_hotkeyActionCursor, kSlotMenuCancel, nullptr, 0);
    if (shown) picture.Hide();
    window.Hide();
    // Leaves before the cursor is stored, so cancelling does not change the remembered action.
    if (chosen == kSlotMenuCancel) return false;
    g_hotkeyActionCursor = chosen;
    // Both windows are already hidden here, so a refusal notice is not shown over this menu.
    if (chosen == 0) return Use(x + 1, y + 1);
    Clear();
    // False after a reset keeps RunHotkeyMenu in its list, which is rebuilt with the slot's new
    // label.
    return false;
}

// ---- The character's hotkey uses ----------------------------------------------------------

bool CChara::UseItemHotkey(int32_t x, int32_t y, CItemData* item) {
    // Equipment and ammunition are turned down without a notice, unlike the refusals below.
    if (item == nullptr || item->IsEquipment() || item->IsAmmunition()) return false;
    // A slot keeps its record when the last such item is gone, so the stock is checked at each
    // use.
    if (inventory == nullptr || inventory->CountItem(item) == 0) {
        ShowMenuNotice(FormatString(kHotkeyItemMissingFormat, item->name.text), x, y, item);
        return false;
    }
    const int32_t unmet = CheckRequirements(item->requiredLevel.value, item->prerequisites);
    if (unmet != 0) {
        // The result is a set of bits, and the skill text appears only when the skill bit stands
        // alone. With another bit set as well, for example 3, the level text is chosen.
        const char* text = unmet == kSkillMissing
                               ? FormatString(kHotkeySkillFormat, item->name.text, GetTermSkill())
                               : FormatString(kHotkeyLevelFormat, item->name.text, GetTermLevel());
        ShowMenuNotice(text, x, y, item);
        return false;
    }
    const int used = item->Use(x, y, this);
    if (used == 0) return false;
    // Use answers 0 when nothing was done, otherwise bits. One item is taken only after a
    // successful use that reports it consumed; other successful uses leave the stock alone.
    if ((used & kUseConsumed) != 0) inventory->TakeItem(item, 1);
    return true;
}

// The shortage of a cost, said in a window at (x, y): true when the character cannot pay.
bool RefuseMagicCost(const CChara& chara, const CMagicData& magic, int32_t x, int32_t y) {
    const char* term = nullptr;
    // A cost equal to what is left can be paid: 10 life minus a cost of 10 is 0, not below it.
    // Life is tested first, so a character short of both is told about life only. Nothing is
    // deducted here.
    if (chara.life - float(magic.lifeCost.value) < 0)
        term = GetTermHp();
    else if (chara.magicGauge - float(magic.magicCost.value) < 0)
        term = GetTermMp();
    if (term == nullptr) return false;
    ShowMenuNotice(FormatString(kShortageFormat, term), x, y, nullptr);
    return true;
}

bool CChara::CastMagicHotkey(int32_t x, int32_t y, CMagicData* magic) {
    if (magic == nullptr) return false;
    bool learned = false;
    // Spells are matched by record address, not by name, and the walk stops at the first match.
    for (CMagicEntry* e = this->magic; e != nullptr && !learned; e = e->Next())
        learned = e->Magic() == magic;
    if (!learned) {
        ShowMenuNotice(FormatString(kHotkeyNotLearnedFormat, magic->name.text), x, y, nullptr);
        return false;
    }
    if (RefuseMagicCost(*this, *magic, x, y)) return false;
    // The position given to this method only places the notices; Execute gets 0, 0 for its own.
    return magic->Execute(0, 0, this, level, magicAttack, false) != 0;
}

void CChara::HandleHotkeys() {
    // Hotkeys work only with a full action gauge and life above 0; otherwise the key press is
    // ignored without a notice.
    if (actionGauge < actionGaugeMax || life <= 0) return;
    // Common slots take precedence when both sets are pressed in one frame. PressedSlot skips
    // slots that name nothing, so an unused common slot does not block an individual one. At most
    // one slot is used per call.
    CHotkeySlot* slot = PressedSlot(g_commonHotkeys, kFirstCommonHotkeyAction);
    if (slot == nullptr && hotkeys != nullptr)
        slot = PressedSlot(hotkeys, kFirstIndividualHotkeyAction);
    if (slot == nullptr) return;
    // Acts on this character directly, whereas CHotkeySlot::Use goes through g_currentChara.
    if (slot->kind == CHotkeySlot::kItem)
        UseItemHotkey(kHotkeyWindowX, kHotkeyWindowY, static_cast<CItemData*>(slot->record));
    else if (slot->kind == CHotkeySlot::kMagic)
        CastMagicHotkey(kHotkeyWindowX, kHotkeyWindowY, static_cast<CMagicData*>(slot->record));
}

void CChara::ListHotkeyRows(CMessageWindow* window) {
    if (hotkeys != nullptr) ListSlotRows(hotkeys, window);
}

// ---- The hotkey menu ----------------------------------------------------------------------

CHotkeySlot* RunHotkeyMenu(int32_t x, int32_t y, bool editing) {
    CMessageWindow window;
    window.Init(x, y, kGroupWidth, kGroupHeight, kTranslucent);
    // The outer loop shows the group window and the inner one the slot list. Cancel in the list
    // comes back here; Cancel here ends the menu with null.
    for (;;) {
        window.Draw();
        window.Clear();
        PushText(&window, GetTermHotkey());
        PushOptionText(&window, 0, kHotkeyCommon);
        PushOptionText(&window, 0, kHotkeyIndividual);
        PushOptionText(&window, 0, GetTermCancel());
        const int group = window.Select(g_hotkeyGroupCursor, kGroupCancel, nullptr, 0);
        if (group == kGroupCancel) {
            window.Hide();
            return nullptr;
        }
        g_hotkeyGroupCursor = group;
        const bool common = group == 0;
        // The operated character's slots may be asked for without one: nothing to list.
        if (!common && g_currentChara == nullptr) continue;
        // A reference, so storing the row below updates the remembered cursor of the group being
        // shown.
        int32_t& cursor = common ? g_commonHotkeyCursor : g_individualHotkeyCursor;
        CMessageWindow list;
        list.Init(x + 1, y + 1, kListWidth, kListHeight, kTranslucent);
        // The rows are pushed again on each pass, so a slot changed by its menu is shown as it now
        // stands.
        for (;;) {
            list.Draw();
            list.Clear();
            PushText(&list,
                     FormatString(common ? kHotkeyCommonTitleFormat : kHotkeyIndividualTitleFormat,
                                  GetTermHotkey()));
            if (common)
                ListSlotRows(g_commonHotkeys, &list);
            else
                g_currentChara->ListHotkeyRows(&list);
            PushOptionText(&list, 0, GetTermCancel());
            intptr_t value = 0;
            const int row = list.Select(cursor, kCommonHotkeyCount, &value, 0);
            // Cancel carries 0 instead of a slot's address, so it must be handled before the value
            // is used as a pointer.
            if (row == kCommonHotkeyCount) {
                list.Hide();
                break;
            }
            cursor = row;
            auto* slot = reinterpret_cast<CHotkeySlot*>(value);
            // The picked slot is returned without looking at its contents, so the caller may
            // receive an empty one.
            if (!editing) {
                list.Hide();
                window.Hide();
                return slot;
            }
            // True means the item or spell was really used, which closes the whole menu. After a
            // cancel, a reset or a refusal the list stays open.
            if (slot->SlotMenu(x + 2, y + 2)) {
                list.Hide();
                window.Hide();
                return slot;
            }
        }
    }
}
