// The opening credits: a diamond grid fades in and four texts glow onto it as slanted tiles.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap;

constexpr int kCreditFrames = 73;
constexpr int kCreditStripCount = 4;
constexpr uint32_t kCreditGridColor = 0x404040;

// One tile stamp of one frame: which strip and tile, where, with which weight (AddStamp amount).
struct CreditStamp {
    int strip;  // 0 to 3
    int tile;
    int x, y;
    int weight;
};

// The stamps of frame t (0 to 72), in drawing order.
std::vector<CreditStamp> CreditStampsAt(int t);
// The grid of lines on `target` (a lattice of diamonds 40 wide and 20 high).
void DrawCreditGrid(CBitmap& target);
// Tile n of a floor strip (60x30: the strip lies on the grid) and of a wall strip (40 wide,
// `height` high: the strip stands upright); black where no strip pixel maps, colour key 0.
void MakeFloorTile(const CBitmap& strip, int n, CBitmap& tile);
void MakeWallTile(const CBitmap& strip, int n, int height, CBitmap& tile);

void ShowOpeningCredits();
