// The mini status: the small window of the operated character's or its party's gauges.
#pragma once

// Shows the mini status window over the screen (no frame of its own).
void ShowMiniStatus();
