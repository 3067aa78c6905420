// The frame's update of the characters on the map: who controls each, then the common update.
#pragma once

class CChara;

// Each character of g_mapCharas that stands on a cell is updated exactly once, in the frame's
// walk (VisitMapCharasOnce), so characters added, removed or moved meanwhile are handled right.
// The operated character is controlled by the player and the view follows it; every other runs
// its AI; then each gets its common update (UpdateMapChara).
void UpdateMapCharas();
void UpdateMapChara(CChara* chara);
