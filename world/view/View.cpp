// The view: projection of cells and points, the draw order, centring and the view direction, and
// a stepping character's offset on the screen.
#include "world/view/View.h"

#include <algorithm>

#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/window/WorldMath.h"

int32_t g_renderDir = 0;
bool g_fixRenderDir = false;
int32_t g_renderOriginX = 0;
int32_t g_renderOriginY = 0;
int32_t g_renderCenterX = 0;
int32_t g_renderCenterY = 0;
int32_t g_renderCenterZ = 0;
int32_t g_scrollMargin = kDefaultScrollMargin;

void CMap::ProjectCell(int32_t* sx, int32_t* sy, int32_t x, int32_t y, int32_t originX,
                       int32_t originY, int32_t d) const {
    // View coordinates (u, v) of the cell for the direction, in 64 bits with the origin.
    int64_t u = x;
    int64_t v = y;
    switch (DirIndex(d)) {
        case 1:
            u = int64_t{height} - 1 - y;
            v = x;
            break;
        case 2:
            u = int64_t{width} - 1 - x;
            v = int64_t{height} - 1 - y;
            break;
        case 3:
            u = y;
            v = int64_t{width} - 1 - x;
            break;
        default:
            break;
    }
    if (sx != nullptr) *sx = ClampToInt(originX + (u - v - 1) * 20);
    if (sy != nullptr) *sy = ClampToInt(originY + (u + v) * 10);
}

void CMap::ProjectPoint(int32_t* sx, int32_t* sy, float fx, float fy, float fz, int32_t originX,
                        int32_t originY, int32_t d) const {
    double u = double{fx} + 0.5;
    double v = double{fy} + 0.5;
    switch (DirIndex(d)) {
        case 1:
            u = height - double{fy} - 0.5;
            v = double{fx} + 0.5;
            break;
        case 2:
            u = width - double{fx} - 0.5;
            v = height - double{fy} - 0.5;
            break;
        case 3:
            u = double{fy} + 0.5;
            v = width - double{fx} - 0.5;
            break;
        default:
            break;
    }
    if (sx != nullptr) *sx = ToIntSaturated((u - v) * 20 + originX);
    if (sy != nullptr) *sy = ToIntSaturated((u + v - fz) * 10 + originY);
}

CDrawOrder CMap::GetDrawOrder(int32_t d) const {
    CDrawOrder order;
    switch (DirIndex(d)) {
        case 0:  // rows y 0..H-1, x 0..W-1
            order = {0, 0, 1, 0, width, 0, 1, height};
            break;
        case 1:  // columns x 0..W-1, y H-1..0
            order = {0, height - 1, 0, -1, height, 1, 0, width};
            break;
        case 2:  // rows y H-1..0, x W-1..0
            order = {width - 1, height - 1, -1, 0, width, 0, -1, height};
            break;
        default:  // columns x W-1..0, y 0..H-1
            order = {width - 1, 0, 0, 1, height, -1, 0, width};
            break;
    }
    return order;
}

void SetRenderCenterCell(int32_t x, int32_t y, int32_t h) {
    int32_t sx = 0;
    int32_t sy = 0;
    g_currentMap->ProjectCell(&sx, &sy, x, y, 0, 0, g_renderDir);
    g_renderOriginX = ClampToInt(int64_t{300} - sx);
    g_renderOriginY = ClampToInt(int64_t{230} + int64_t{h} * 10 - sy);
}

void SetRenderCenterPoint(float fx, float fy, float fz) {
    int32_t sx = 0;
    int32_t sy = 0;
    g_currentMap->ProjectPoint(&sx, &sy, fx, fy, fz, 0, 0, g_renderDir);
    g_renderOriginX = ClampToInt(int64_t{320} - sx);
    g_renderOriginY = ClampToInt(int64_t{240} - sy);
}

void ChangeRenderDir(int32_t d, bool recentre) {
    g_renderDir = d & 3;
    // The origin itself is recomputed by the next follow step.
    if (recentre && g_currentChara != nullptr) g_currentChara->CenterView();
}

void CChara::CenterView() const {
    g_renderCenterX = x;
    g_renderCenterY = y;
    g_renderCenterZ = z;
}

void CChara::FollowWithView() const {
    const int64_t m = g_scrollMargin;
    g_renderCenterZ = z;
    const int64_t cx = g_renderCenterX;
    const int64_t cy = g_renderCenterY;
    if (cx >= x - m && cx <= x + m && cy >= y - m && cy <= y + m) {
        // Inside the margin the view stays; a step that changes height scrolls it smoothly.
        SetRenderCenterCell(g_renderCenterX, g_renderCenterY, z);
        if (stepFrame != 0 && stepLength != 0)
            g_renderOriginY =
                ClampToInt(g_renderOriginY + int64_t{10} * (int64_t{stepStartZ} - z) *
                                                 (int64_t{stepLength} - stepFrame) / stepLength);
        return;
    }
    // Beyond it the centre is held at the margin and slides with the character's step; the
    // last pass of a step keeps it there.
    const int64_t nx = std::max(x - m, std::min(cx, x + m));
    const int64_t ny = std::max(y - m, std::min(cy, y + m));
    if (stepFrame == stepLength) {
        g_renderCenterX = ClampToInt(nx);
        g_renderCenterY = ClampToInt(ny);
    }
    SetRenderCenterCell(ClampToInt(nx), ClampToInt(ny), g_renderCenterZ);
    int32_t dx = 0;
    int32_t dy = 0;
    GetScreenPos(&dx, &dy, false);
    g_renderOriginX = ClampToInt(int64_t{g_renderOriginX} + dx);
    g_renderOriginY = ClampToInt(int64_t{g_renderOriginY} + dy);
}

void CChara::GetScreenPos(int32_t* dx, int32_t* dy, bool fromLeftCell) const {
    int64_t ox = 0;
    int64_t oy = 0;
    if (stepFrame != 0) {
        // In 64 bits: a long step times a tall climb.
        const int64_t n = stepLength >= 1 ? stepLength : 1;
        const int64_t k = n - stepFrame;
        const int64_t h = (int64_t{z} - stepStartZ) * 10;
        int64_t a = 20 * k / n;
        int64_t b = 10 * k / n;
        int64_t c = h * k / n;
        if (fromLeftCell) {
            a -= 20;
            b -= 10;
            c -= h;
        }
        switch (TurnDir(dir, g_renderDir)) {
            case 0:
                ox = -a;
                oy = -(b + c);
                break;
            case 1:
                ox = a;
                oy = -(b + c);
                break;
            case 2:
                ox = a;
                oy = b - c;
                break;
            default:
                ox = -a;
                oy = b - c;
                break;
        }
    }
    if (dx != nullptr) *dx = ClampToInt(ox);
    if (dy != nullptr) *dy = ClampToInt(oy);
}
