// The drawing of character frames for programs without the game world: nothing is drawn.
#include "scenario/CharaData.h"

void CCharaData::DrawGraphic(int, int, int, int, int, int, int*, int*, float) const {}
