// The hotkeys: ten common slots for the whole game (actions 16-25) beside every character's ten
// individual ones (actions 26-35), their menu and their uses.
#pragma once

#include <cstdint>

#include "world/model/Chara.h"
#include "world/model/WorldSections.h"

class CItemData;
class CMagicData;

constexpr int kFirstCommonHotkeyAction = 16;
constexpr int kFirstIndividualHotkeyAction = 26;

// Remembered cursors of the hotkey menus (not saved).
extern int32_t g_hotkeyGroupCursor;
extern int32_t g_commonHotkeyCursor;
extern int32_t g_individualHotkeyCursor;
extern int32_t g_hotkeyActionCursor;

// The hotkey menu at (x, y). Editing (the main menu's page): the chosen slot can be used or
// reset; answers the slot whose use ended the menus, else null. Choosing (a registration):
// answers the chosen slot, null on cancel.
CHotkeySlot* RunHotkeyMenu(int32_t x, int32_t y, bool editing);

// A refusal or a news: the text in a 20 x 5 window at (x, y), the item's picture beside it when
// one is given, until a key; then the windows go.
void ShowMenuNotice(const char* text, int32_t x, int32_t y, const CItemData* item);
// When the character cannot pay the magic's life cost, or else its magic-gauge cost, the
// shortage is said at (x, y) and the answer is true.
bool RefuseMagicCost(const CChara& chara, const CMagicData& magic, int32_t x, int32_t y);
