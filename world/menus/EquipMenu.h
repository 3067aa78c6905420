// The equipment window of a character and the menu of one slot (CChara::EquipMenu and
// CEquipSlot::SlotMenu, declared with their classes).
#pragma once

#include <cstdint>

// The slot menus' remembered row, one for all of them (not saved).
extern int32_t g_slotMenuCursor;
