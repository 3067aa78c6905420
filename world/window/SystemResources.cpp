// The system pictures and the system font.
#include "world/window/SystemResources.h"

#include "platform/host/Font.h"

CBitmap g_compassBitmap;
CBitmap g_itemBitmap;
CBitmap g_faceBitmap;
std::shared_ptr<const kestu::HostFont> g_systemFont;
