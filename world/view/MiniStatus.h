// The mini status: the small window of the operated character's or its party's gauges.
#pragma once

class CMessageWindow;

// The one window of the mini status; it stays set up between showings.
extern CMessageWindow g_miniStatusWindow;

// Shows the mini status window over the screen (no frame of its own): the operated character's
// party, or the operated character alone; nothing without one.
void ShowMiniStatus();
