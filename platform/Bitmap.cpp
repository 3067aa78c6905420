// CBitmap storage: creation, release and the clip rectangle.
#include "platform/Bitmap.h"

#include <cstring>
#include <new>

namespace {
// Rows start on cache-line boundaries for the vector loops of the stamps and effects.
constexpr size_t kPixelAlignment = 64;
}  // namespace

void CBitmap::AlignedFree::operator()(uint32_t* p) const {
    ::operator delete[](p, std::align_val_t(kPixelAlignment));
}

CBitmap::CBitmap() {
    Create(1, 1);
}

CBitmap::CBitmap(int w, int h) {
    Create(w, h);
}

CBitmap::~CBitmap() = default;

void CBitmap::Free() {
    storage_.reset();
    pixels = nullptr;
    width = 0;
    height = 0;
    clipRect = CClipRect{};
}

bool CBitmap::Create(int w, int h) {
    // Each side on its own: a signed product lets (-2, -3) through and wraps for large sizes.
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
    const int64_t count = int64_t(w) * h;
    if (count > kMaxBitmapPixels) return false;
    auto* memory = static_cast<uint32_t*>(::operator new[](
        size_t(count) * sizeof(uint32_t), std::align_val_t(kPixelAlignment), std::nothrow));
    if (!memory) return false;  // the old picture stays
    std::memset(memory, 0, size_t(count) * sizeof(uint32_t));
    storage_.reset(memory);
    pixels = memory;
    width = w;
    height = h;
    ResetClipRect();
    return true;
}

void CBitmap::ResetClipRect() {
    clipRect = CClipRect{0, 0, width, height};
}

bool CBitmap::HasSize(int w, int h) const {
    return w == width && h == height;
}
