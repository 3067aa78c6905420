// The pictures and the font that start-up loads once for the whole run: what the windows, the
// compass, the faces and the item pictures are drawn from and with.
#pragma once

#include <memory>

#include "platform/Bitmap.h"

namespace kestu {
class HostFont;
}

// "_Compass.bmp", "_Item.bmp" and "_Face.bmp" of the data folder; 1 x 1 while not loaded.
extern CBitmap g_compassBitmap;
extern CBitmap g_itemBitmap;
extern CBitmap g_faceBitmap;
// The 16-pixel font of the windows, the menus, the floating texts and the FPS display; null
// until start-up makes it.
extern std::shared_ptr<const kestu::HostFont> g_systemFont;
