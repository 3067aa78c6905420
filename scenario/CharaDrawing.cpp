// The drawing of character frames, neutral until the game world gives it: nothing is drawn.
#include "scenario/CharaData.h"

void CCharaData::DrawGraphic(int, int, int, int, int, int, int*, int*, float) const {}
