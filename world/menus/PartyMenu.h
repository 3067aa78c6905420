// The party menu (CParty::PartyMenu, declared with its class).
#pragma once

#include <cstdint>

// The member action window's remembered row, one for all calls (not saved).
extern int32_t g_partyActionCursor;
