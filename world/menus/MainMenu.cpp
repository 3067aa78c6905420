// The main menu: the pages of the operated character (items, magic, equipment, skills, status,
// hotkeys, party, map, the scenario's own command, system), and the magic menu.
#include "world/menus/MainMenu.h"

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/Script.h"
#include "world/WorldTexts.h"
#include "world/menus/Hotkeys.h"
#include "world/menus/ItemMenus.h"
#include "world/menus/MapPage.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/MagicEntry.h"
#include "world/model/Party.h"
#include "world/model/WorldScript.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"

// Runs the operated character's main menu as nested loops. OpenMainMenu owns the window and calls
// CChara::MainMenu, which draws the rows, opens the chosen page and draws itself again afterwards.
// MainMenu answers 1 to end the menu, and 0 when control passed to another member or the extra
// command left the gauge below full; OpenMainMenu then reads g_currentChara afresh and goes on
// only with a full gauge. MagicMenu works the same way one level down and passes a cast that ends
// the menus up as 1. The main and magic action rows are remembered in globals, the skill and magic
// rows in the character.
int32_t g_mainMenuCursor = 0;
int32_t g_magicActionCursor = 0;
void (*g_runSystemMenu)(int32_t x, int32_t y) = nullptr;

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kListFlags = 3;  // translucent, scroll marks
constexpr int32_t kMenuWidth = 10;
// The name, eight fixed rows, the system row and cancel make 11; OpenMainMenu adds one for the
// extra command.
constexpr int32_t kMenuHeight = 11;
// The view's glide back to the character or the render centre.
constexpr int32_t kGlideFrames = 3;
constexpr int32_t kGlideFlags = kScrollCompass | kScrollMiniStatus;
constexpr int32_t kListWidth = 15;
constexpr int32_t kListHeight = 20;
constexpr int32_t kActionHeight = 6;
// The index of the cancel option, right behind the actions 0 to 2 of MagicAction; the two must
// change together.
constexpr int32_t kActionCancel = 3;

// The main menu's rows; the extra command, when there is one, stands before the system row.
enum MainRow : int {
    // The values are row indexes and follow the order in which CChara::MainMenu pushes the terms;
    // changing one order alone would open the wrong page.
    kRowItem,
    kRowMagic,
    kRowEquip,
    kRowSkill,
    kRowStatus,
    kRowHotkey,
    kRowParty,
    kRowMap,
    kRowExtra,
};

// The magic action window's rows.
enum MagicAction : int { kActionCast, kActionDetail, kActionRegister };

void PushText(CMessageWindow* window, const char* text) {
    window->PushString(text, GetTextColor(), 0);
}

// The option value is always 0: the menus here go by the row index that Select returns and ask for
// no value.
void PushOptionText(CMessageWindow* window, const char* text) {
    window->PushOption(0);
    PushText(window, text);
}

// The scenario's own command counts when it has both a label and a function.
bool HasExtraCommand() {
    // OpenMainMenu sizes the window by this answer and CChara::MainMenu numbers its last rows by
    // it, so both have to use this one test.
    return g_scenarioData->extraCommandLabel.length > 0 &&
           g_scenarioData->extraCommandFunction.length > 0;
}

// RecalcStatus keeps the maximum at 0.1 or more, so after it a gauge of 0 does not count as full.
bool GaugeFull(const CChara& chara) {
    return chara.actionGauge >= chara.actionGaugeMax;
}

// The view glides from where it was to the origin just set.
void GlideFrom(int32_t fromX, int32_t fromY) {
    // The caller has to read the old origin before it sets the new one, or there is nothing left
    // to glide from.
    ScrollRenderCenter(fromX, fromY, g_renderOriginX, g_renderOriginY, kGlideFrames, kGlideFlags);
}

// The skill page: the learned skills, each one's description on choosing it.
void SkillPage(CChara& chara, int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, kListWidth, kListHeight, kListFlags);
    for (;;) {
        window.Draw();
        window.Clear();
        PushText(&window, GetTermSkill());
        // The number of skills is also the index of the cancel row pushed next; with no skills it
        // is 0, and whatever is chosen closes the page.
        const int rows = ListSkillRows(chara.skills, &window);
        PushOptionText(&window, GetTermCancel());
        const int chosen = window.Select(chara.skillCursor, rows, nullptr, 0);
        if (chosen < 0 || chosen >= rows) {
            window.Hide();
            return;
        }
        chara.skillCursor = chosen;
        // Row n stands for the n-th node, so the skill is found by walking the list; the null
        // checks cover a list shorter than the row.
        CLearnedSkillNode* skill = chara.skills;
        for (int i = 0; i < chosen && skill != nullptr; ++i)
            skill = static_cast<CLearnedSkillNode*>(skill->next);
        if (skill != nullptr) skill->ShowInfo(x + 1, y + 1, &chara);
    }
}

// The party page without a party.
void NoPartyPage(int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, 20, 5, kTranslucent);
    window.Draw();
    PushText(&window, FormatString(kNoPartyFormat, GetTermParty()));
    window.Message(true);
    window.Hide();
}

// The cost line of the magic action window, enabled when the gauge pays it.
void CostLine(CMessageWindow* window, const char* term, int32_t cost, float current, float max) {
    if (cost == 0) return;
    // A cost equal to the gauge can be paid: 10 - 10 is 0 and enabled, 10 - 12 is -2 and disabled.
    const uint32_t colour = current - float(cost) < 0 ? GetDisabledColor() : GetEnabledColor();
    window->PushString(FormatString(kMagicMenuCostFormat, term, cost, current, max), colour, 0);
}

}  // namespace

void OpenMainMenu(int32_t x, int32_t y) {
    CChara* chara = g_currentChara;
    if (chara == nullptr || !GaugeFull(*chara) || chara->life <= 0) return;
    PlayMenuOpenSound();
    CMessageWindow window;
    window.Init(x, y, kMenuWidth, kMenuHeight + (HasExtraCommand() ? 1 : 0), kTranslucent);
    for (;;) {
        // The pointer is read anew in every round, since the party page may have made another
        // member the operated character.
        if (g_currentChara == nullptr || g_currentChara->MainMenu(&window, x, y) == 1) return;
        // MainMenu answered 0. With a full gauge the loop opens the menu for whoever is operated
        // now; otherwise the view glides to the render centre and the menu ends.
        if (g_currentChara == nullptr || !GaugeFull(*g_currentChara)) {
            const int32_t fromX = g_renderOriginX, fromY = g_renderOriginY;
            SetRenderCenterCell(g_renderCenterX, g_renderCenterY, g_renderCenterZ);
            GlideFrom(fromX, fromY);
            return;
        }
    }
}

int CChara::MainMenu(CMessageWindow* window, int32_t x, int32_t y) {
    {
        // CenterView moves the origin, so the old one is kept first as the start of the glide.
        const int32_t fromX = g_renderOriginX, fromY = g_renderOriginY;
        CenterView();
        GlideFrom(fromX, fromY);
    }
    const bool extra = HasExtraCommand();
    // Without the extra command system is row 8 and cancel 9; with it they are 9 and 10.
    const int systemRow = extra ? kRowExtra + 1 : kRowExtra;
    const int cancelRow = systemRow + 1;
    for (;;) {
        window->Draw();
        window->Clear();
        PushText(window, messageName.text);
        for (const char* term : {GetTermItem(), GetTermMagic(), GetTermEquip(), GetTermSkill(),
                                 GetTermStatus(), GetTermHotkey(), GetTermParty(), GetTermMap()})
            PushOptionText(window, term);
        if (extra) PushOptionText(window, g_scenarioData->extraCommandLabel.text);
        PushOptionText(window, GetTermSystem());
        PushOptionText(window, GetTermCancel());
        const int row = window->Select(g_mainMenuCursor, cancelRow, nullptr, 0);
        if (row < 0 || row >= cancelRow) {
            window->Hide();
            return 1;
        }
        g_mainMenuCursor = row;
        // Tested before the switch, because without an extra command the system row has the same
        // value as kRowExtra.
        if (row == systemRow) {
            if (g_runSystemMenu != nullptr) g_runSystemMenu(x + 1, y + 1);
            continue;
        }
        switch (row) {
            case kRowItem:
                // A character barred from items stays in the menu, which is simply drawn again;
                // the same flag also bars the equipment row.
                if (noItems != 0) break;
                // Drops a slot chosen earlier, so that the item window starts without one.
                chosenSlot = nullptr;
                if (ItemActionMenu(inventory, x + 1, y + 1, nullptr, this, kItemRowsAll) != 0)
                    return 1;
                break;
            case kRowMagic:
                if (noMagic == 0 && MagicMenu(x + 1, y + 1) != 0) return 1;
                break;
            case kRowEquip:
                if (noItems == 0) EquipMenu(x + 1, y + 1, inventory);
                break;
            case kRowSkill:
                SkillPage(*this, x + 1, y + 1);
                break;
            case kRowStatus:
                StatusSheet(x + 1, y + 1);
                break;
            case kRowHotkey:
                // A returned slot ends the menu here; MagicMenu passes false instead and stores a
                // spell in the slot it gets back.
                if (RunHotkeyMenu(x + 1, y + 1, true) != nullptr) return 1;
                break;
            case kRowParty:
                if (party == nullptr)
                    NoPartyPage(x + 1, y + 1);
                else if (party->PartyMenu(x + 1, y + 1) == 1)
                    return 0;  // control passed to another member
                break;
            case kRowMap:
                ShowMapPage(x, y);
                break;
            case kRowExtra:
                // The function may use up the action gauge. If it does, 0 leaves it to
                // OpenMainMenu to look at the operated character again.
                if (g_script != nullptr)
                    g_script->RunFunction(g_scenarioData->extraCommandFunction);
                if (!GaugeFull(*this)) return 0;
                break;
            default:
                break;
        }
    }
}

int CChara::MagicMenu(int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, kListWidth, kListHeight, kListFlags);
    for (;;) {
        window.Draw();
        window.Clear();
        PushText(&window, GetTermMagic());
        const int rows = ListMagicRows(magic, &window, this);
        PushOptionText(&window, GetTermCancel());
        const int chosen = window.Select(magicCursor, rows, nullptr, 0);
        if (chosen < 0 || chosen >= rows) {
            window.Hide();
            return 0;
        }
        magicCursor = chosen;
        CMagicEntry* entry = magic;
        for (int i = 0; i < chosen && entry != nullptr; ++i) entry = entry->Next();
        CMagicData* spell = entry != nullptr ? entry->Magic() : nullptr;
        // An entry without spell data offers no actions; the list is shown again.
        if (spell == nullptr) continue;
        CMessageWindow actions;
        actions.Init(x + 1, y + 1, kListWidth, kActionHeight, kTranslucent);
        for (;;) {
            actions.Draw();
            actions.Clear();
            PushText(&actions, spell->name.text);
            // The cost lines are plain text, not options, so they do not shift the action indexes
            // below.
            CostLine(&actions, GetTermHp(), spell->lifeCost.value, life, lifeMax);
            CostLine(&actions, GetTermMp(), spell->magicCost.value, magicGauge, magicGaugeMax);
            PushOptionText(&actions, GetTermCast());
            PushOptionText(&actions, GetTermDetail());
            PushOptionText(&actions, FormatString(kRegisterFormat, GetTermHotkey()));
            PushOptionText(&actions, GetTermCancel());
            const int action = actions.Select(g_magicActionCursor, kActionCancel, nullptr, 0);
            if (action < 0 || action >= kActionCancel) {
                actions.Hide();
                break;
            }
            g_magicActionCursor = action;
            if (action == kActionCast) {
                // A refused cost returns to the action window, with nothing cast.
                if (RefuseMagicCost(*this, *spell, x + 2, y + 2)) continue;
                // The action window goes before the spell runs. When Execute answers 0, the loop
                // draws it again and the player can choose anew.
                actions.Hide();
                if (spell->Execute(0, 0, this, level, magicAttack, false) != 0) {
                    window.Hide();
                    return 1;
                }
            } else if (action == kActionDetail) {
                entry->ShowInfo(x + 2, y + 2, this);
            } else {
                // No slot chosen means nothing is registered, and the action window comes back.
                CHotkeySlot* slot = RunHotkeyMenu(x + 2, y + 2, false);
                if (slot != nullptr) {
                    slot->SetMagic(spell);
                    ShowMenuNotice(
                        FormatString(kRegisteredFormat, spell->name.text, GetTermHotkey()), x + 2,
                        y + 2, nullptr);
                }
            }
        }
    }
}
