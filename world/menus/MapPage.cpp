// The map page: the picture the current map names, read from the project's data folder as every
// picture of the game is read, a ring drawn around the map's marker, and the map's name below.
#include "world/menus/MapPage.h"

#include <algorithm>
#include <cmath>

#include "platform/Bitmap.h"
#include "platform/PathResolver.h"
#include "scenario/Accessors.h"
#include "scenario/Sheets.h"
#include "world/model/Map.h"
#include "world/window/MessageWindow.h"

namespace {

constexpr int32_t kTranslucent = 1;
constexpr int32_t kPictureCells = 16;
constexpr int32_t kNameHeight = 5;
constexpr int32_t kNameBelow = 19;  // cells below the main menu's row
constexpr int kShownSide = 256;     // the picture's part the window shows, in pixels
constexpr int kFrameSide = 16;      // the window's frame before its content
constexpr double kRingRadius = 10.0;

// One channel of `pixel` moved toward the marker's with weight a.
uint32_t BlendChannel(uint32_t pixel, uint32_t marker, int shift, double a) {
    const double c = double((pixel >> shift) & 0xFF);
    const double m = double((marker >> shift) & 0xFF);
    return uint32_t(c * (1.0 - a) + m * a) << shift;
}

// The ring of radius 10 around (mx, my), thickest along the diagonals: each pixel that is not
// the colour key moves toward the marker colour by how deep it lies in the ring there. Only
// the part the window shows is worked on: the picture goes as soon as it was shown.
void DrawMarkerRing(CBitmap& picture, int32_t mx, int32_t my, uint32_t marker) {
    const int width = std::min(picture.width, kShownSide);
    const int height = std::min(picture.height, kShownSide);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = picture.pixels[int64_t{y} * picture.width + x];
            if (pixel == picture.colorKey) continue;
            // The marker comes from the map file: any int, so the differences are taken wide.
            const double dx = std::fabs(double(x) - double(mx));
            const double dy = std::fabs(double(y) - double(my));
            const double r = std::sqrt(dx * dx + dy * dy) - kRingRadius;
            const double k = 8.0 / (3.0 * std::fabs(dx - dy) + 1.0) + 0.5;
            const double depth = k * k - r * r;
            if (!(depth > 0)) continue;
            const double a = std::sqrt(depth) / k;
            pixel = BlendChannel(pixel, marker, 16, a) | BlendChannel(pixel, marker, 8, a) |
                    BlendChannel(pixel, marker, 0, a);
        }
    }
}

}  // namespace

void ShowMapPage(int32_t x, int32_t y) {
    // The name comes from the map file: it is looked up inside the project's data folder only,
    // and a project without one shows no picture.
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    const bool inData = resolver.ChangeDirectory("DATA");
    CMessageWindow window;
    window.Init(x + 1, y + 1, kPictureCells, kPictureCells, kTranslucent);
    window.Draw();
    const CMap* map = g_currentMap;
    {
        CBitmap picture;
        if (inData && map != nullptr && LoadSheet(picture, map->picture.text)) {
            int32_t mx = 0, my = 0;
            map->GetPictureMarker(&mx, &my);
            DrawMarkerRing(picture, mx, my, GetMapMarkerColor());
            picture.PlainStamp(window.frameImage, kFrameSide, kFrameSide, 0, 0, kShownSide,
                               kShownSide);
        }
    }
    window.Show();
    CMessageWindow name;
    name.Init(x + 1, y + kNameBelow, kPictureCells, kNameHeight, kTranslucent);
    name.Draw();
    name.PushString(map != nullptr ? map->name.text : "", GetTextColor(), 0);
    name.Message(true);
    name.Hide();
    window.Hide();
}
