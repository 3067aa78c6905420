// The character the target searches measure distance from.
#pragma once

class CChara;

// Set by whoever sorts the target list, before sorting; a window's focus on an option without
// a character of its own goes to it. Not owned; null when nobody set it.
extern CChara* g_targetOrigin;
