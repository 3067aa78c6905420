// ShowOpeningCredits: the grid, the four shaded text strips cut into tiles, 73 frames of stamps.
#include "app/OpeningCredits.h"

#include <memory>
#include <string>

#include "app/AppTexts.h"
#include "platform/Bitmap.h"
#include "platform/FrameStep.h"
#include "platform/MainWindow.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Host.h"

namespace {

// Plays a 73-frame credits sequence by adding slanted text tiles onto a grid already on the
// screen. ShowOpeningCredits draws each text flat into a strip, colours it, cuts it into tiles,
// and then asks CreditStampsAt each frame which tiles to add, where and how strongly. Nothing here
// clears the screen between frames, so the stamps of earlier frames stay and build up the glow.
// The tile counts in kStrips must match the loops of CreditStampsAt, whose results index the tile
// lists unchecked.
constexpr int kGridFadeFrames = 10;
constexpr int kFloorTileWidth = 60;
constexpr int kFloorTileHeight = 30;
constexpr int kFloorTileStep = 20;  // strip columns per floor tile
constexpr int kWallTileWidth = 40;

struct StripShape {
    int width, height;
    int tileCount;
    bool floor;      // floor tiles (60x30) or wall tiles (40 wide)
    int tileHeight;  // wall tiles only
};

// Tile count times columns per tile covers the strip's width: 20 x 20 = 400, 8 x 40 = 320. Wall
// tiles are 20 rows higher than their strip, room for the slant.
constexpr StripShape kStrips[kCreditStripCount] = {
    {400, 40, 20, true, 0},
    {320, 80, 8, false, 100},
    {240, 40, 12, true, 0},
    {400, 40, 10, false, 60},
};

// Our own credit lines; each fits its strip at its font's size (full-width characters are as
// wide as the font is high, half-width ones half that).
constexpr const char* kCreditTexts[kCreditStripCount] = {
    kCreditToTravellers,  // 9 x 40 = 360 of 400
    kCreditStoryDoor,     // 4 x 80 = 320 of 320
    kCreditNowOpens,      // 4 x 40 = 160 of 240
    kCreditRuntime,       // 9 x 20 + 5 x 40 = 380 of 400
};

bool StripPixel(const CBitmap& strip, int x, int y, uint32_t& colour) {
    if (x < 0 || y < 0 || x >= strip.width || y >= strip.height) return false;
    colour = strip.pixels[y * strip.width + x];
    return true;
}

void NewTile(CBitmap& tile, int width, int height) {
    tile.Create(width, height);
    tile.FillRect(0, 0, width, height, 0);
    tile.colorKey = 0;
}

}  // namespace

std::vector<CreditStamp> CreditStampsAt(int t) {
    std::vector<CreditStamp> stamps;
    for (int i = 0; i < 20; ++i) {
        // k is the age of tile i's glow: each tile starts one frame after its neighbour and rises
        // a pixel per frame. Multiplying before dividing lets the weights 51, 102, 153, 204 end on
        // a full 256.
        const int k = t - i;
        if (k >= 0 && k <= 4)
            stamps.push_back({0, i, 20 * i + 120, 10 * i + 64 - k, (k + 1) * 256 / 5});
    }
    for (int j = 0; j < 8; ++j) {
        // Starts at frame 20, while the first strip still glows until frame 23. From k = 0 to 9 a
        // tile slides 9 pixels left and 4 down into its place.
        const int k = t - 2 * j - 20;
        if (k >= 0 && k <= 9)
            stamps.push_back(
                {1, j, 40 * j + 164 - k, 20 * j + 100 - (9 - k) / 2, (k + 1) * 256 / 10});
    }
    for (int i = 0; i < 12; ++i) {
        const int k = t - i - 36;
        if (k >= 0 && k <= 4)
            stamps.push_back({2, i, 20 * i + 160, 10 * i + 204 - k, (k + 1) * 256 / 5});
    }
    for (int i = 0; i < 10; ++i) {
        // The last tile ends at 2 x 9 + 48 + 4 = 70, so frames 71 and 72 add nothing.
        const int k = t - 2 * i - 48;
        if (k >= 0 && k <= 4)
            stamps.push_back(
                {3, i, 40 * i + 84 - k, 20 * i + 180 - (4 - k) / 2, (k + 1) * 256 / 5});
    }
    return stamps;
}

void DrawCreditGrid(CBitmap& target) {
    // Many end points lie outside the 640x480 area, so both loops rely on DrawLine to clip.
    for (int v = 1920; v >= 0; v -= 40)
        target.DrawLine(0, v / 2, 639, v / 2 - 319, kCreditGridColor);
    for (int v = 2559; v >= -1; v -= 40) target.DrawLine(v, 479, v - 959, 0, kCreditGridColor);
}

void MakeFloorTile(const CBitmap& strip, int n, CBitmap& tile) {
    NewTile(tile, kFloorTileWidth, kFloorTileHeight);
    for (int y = 0; y < kFloorTileHeight; ++y) {
        for (int x = 0; x < kFloorTileWidth; ++x) {
            // Integer division truncating toward zero, as the tiles were always cut.
            const int u = (x - 40 + 2 * y) / 2;
            const int v = (2 * y - x + 40) / 2;
            uint32_t colour = 0;
            // StripPixel checks only the whole strip; without the limit on u a tile would also
            // copy its neighbours' columns, which would then be added twice.
            if (u >= 0 && u < kFloorTileStep &&
                StripPixel(strip, u + kFloorTileStep * n, v, colour))
                tile.pixels[y * kFloorTileWidth + x] = colour;
        }
    }
}

void MakeWallTile(const CBitmap& strip, int n, int height, CBitmap& tile) {
    NewTile(tile, kWallTileWidth, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < kWallTileWidth; ++x) {
            uint32_t colour = 0;
            // Each column sits x / 2 rows lower, 19 at x = 39, so the next tile continues the
            // slant 40 right and 20 down.
            if (StripPixel(strip, x + kWallTileWidth * n, y - x / 2, colour))
                tile.pixels[y * kWallTileWidth + x] = colour;
        }
    }
}

void ShowOpeningCredits() {
    CBitmap& screen = *g_screen;
    // Must come before the grid is drawn, or buffer 2 would already hold it when the transition is
    // given that buffer.
    SaveScreenToBuffer(2);
    DrawCreditGrid(screen);
    PlayTransition(2, kGridFadeFrames);

    kestu::Host& host = kestu::GetHost();
    auto font = [&host](const char* face, int height) {
        kestu::FontRequest request;
        request.face = face;
        request.height = height;
        request.weight = 400;
        return host.CreateFont(request);
    };
    const std::shared_ptr<const kestu::HostFont> fonts[kCreditStripCount] = {
        font(kCreditFaceMincho, 40), font(kCreditFaceMincho, 80), nullptr,
        font(kCreditFaceGothic, 40)};

    CBitmap strips[kCreditStripCount];
    std::vector<std::unique_ptr<CBitmap>> tiles[kCreditStripCount];
    for (int s = 0; s < kCreditStripCount; ++s) {
        const StripShape& shape = kStrips[s];
        CBitmap& strip = strips[s];
        strip.Create(shape.width, shape.height);
        strip.FillRect(0, 0, shape.width, shape.height, 0);
        // Slot 2 has no font of its own and borrows the first strip's; dereferencing it would be a
        // null access.
        const kestu::HostFont& face = s == 2 ? *fonts[0] : *fonts[s];
        strip.DrawText(0, 0, kCreditTexts[s], face, 0xffffff, 256);
    }
    // Colouring has to precede the cutting, because tiles copy the strip's pixels.
    strips[0].ShadeGradientV(0, 0, 400, 40, 0xffffff, 0xff8000);
    strips[1].ShadeGradientH(0, 0, 200, 80, 0x80c0c0, 0xc0e0e0);
    strips[1].ShadeGradientH(240, 0, 80, 80, 0xc08080, 0xe0c0c0);
    strips[2].ShadeGradientV(0, 0, 240, 40, 0xffffff, 0xffff00);
    strips[3].ShadeGradientH(0, 0, 280, 40, 0x4040ff, 0x4080ff);
    strips[3].ShadeGradientH(280, 0, 120, 40, 0x208020, 0x40ff40);
    for (int s = 0; s < kCreditStripCount; ++s) {
        const StripShape& shape = kStrips[s];
        for (int n = 0; n < shape.tileCount; ++n) {
            auto tile = std::make_unique<CBitmap>();
            if (shape.floor)
                MakeFloorTile(strips[s], n, *tile);
            else
                MakeWallTile(strips[s], n, shape.tileHeight, *tile);
            tiles[s].push_back(std::move(tile));
        }
    }

    for (int t = 0; t < kCreditFrames; ++t) {
        PeekAllMessage();
        for (const CreditStamp& stamp : CreditStampsAt(t)) {
            const CBitmap& tile = *tiles[stamp.strip][stamp.tile];
            tile.AddStamp(screen, stamp.x, stamp.y, 0, 0, tile.width, tile.height, stamp.weight);
        }
        SyncFrame();
        FlipScreen();
    }
    // The fonts, strips and tiles go with this scope; the last picture stays on the screen.
}
