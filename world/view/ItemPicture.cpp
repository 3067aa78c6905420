// The item pictures: a small window with an item's picture cut from the item sheet.
#include "scenario/ItemData.h"
#include "world/model/ItemContainer.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"
#include "world/window/WorldMath.h"

namespace {

constexpr int32_t kPictureWindowCells = 8;
// A large picture fills the window's content; a small one stands in its middle.
constexpr int kLargeSide = 128;
constexpr int kLargeOffset = 16;
constexpr int kSmallSide = 64;
constexpr int kSmallOffset = 48;

}  // namespace

bool CItemData::DrawPicture(CMessageWindow& window, int32_t x, int32_t y) const {
    if (pictureSize == 0) return false;
    const bool large = pictureSize == kLargePicture;
    const int side = large ? kLargeSide : kSmallSide;
    const int offset = large ? kLargeOffset : kSmallOffset;
    window.Init(x, y, kPictureWindowCells, kPictureWindowCells, 1);
    window.Draw();
    // The stored edges are unsigned: one beyond the int range lies off the sheet all the same.
    g_itemBitmap.PlainStamp(window.frameImage, offset, offset, ClampToInt(int64_t{pictureX}),
                            ClampToInt(int64_t{pictureY}), side, side);
    window.Show();
    return true;
}

bool CItemStack::DrawPicture(CMessageWindow& window, int32_t x, int32_t y) const {
    const CItemData* item = Item();
    return item != nullptr && item->DrawPicture(window, x, y);
}
