// The sample's pictures, drawn from code: flat-shaded chips, figures, faces, items, the window
// skins, the compass and the opening and game-over pictures, written as plain 24-bit BMP files
// into the folder given. The same build always draws the same bytes: there is no randomness,
// no clock and no floating point in the drawing.
//
//     sample_art <folder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "samples/art/SampleColours.h"

namespace {

using namespace sampleart;

constexpr uint32_t kKey = 0xFF00FF;  // the system colour key: left out where a chip is drawn

struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;

    Picture(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

    void Set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
    }
    void Fill(int x, int y, int w, int h, uint32_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, c);
    }
    // A filled ellipse inside the box.
    void Oval(int x, int y, int w, int h, uint32_t c) {
        const int64_t rx = w, ry = h;  // doubled radii
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const int64_t dx = 2 * i + 1 - rx, dy = 2 * j + 1 - ry;
                if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                    Set(x + i, y + j, c);
            }
    }
    // The top face of a cell: a diamond 40 wide and 20 high from (x, y).
    void Diamond(int x, int y, uint32_t c) {
        for (int j = 0; j < 20; ++j) {
            const int half = j < 10 ? 2 * j + 2 : 2 * (20 - j);
            Fill(x + 20 - half, y + j, 2 * half, 1, c);
        }
    }
    // A block of `units` height levels whose top diamond stands at (x, y): top, left and right
    // faces in three shades.
    void Block(int x, int y, int units, uint32_t top, uint32_t left, uint32_t right) {
        const int rise = units * 10;
        for (int i = 0; i < 40; ++i) {
            // The lower edges of the diamond: from its side corners (y + 10) to its bottom one.
            const int k = i < 20 ? i : 39 - i;
            Fill(x + i, y + 10 + k / 2, 1, rise + 1, i < 20 ? left : right);
        }
        Diamond(x, y, top);
    }
    // A lighter or darker shade of the same colour.
    static uint32_t Shade(uint32_t c, int percent) {
        auto part = [&](int shift) {
            const int v = int((c >> shift) & 0xFF) * percent / 100;
            return uint32_t(v > 255 ? 255 : v) << shift;
        };
        return part(16) | part(8) | part(0);
    }
    void Stamp(const Picture& p, int x, int y) {
        for (int j = 0; j < p.height; ++j)
            for (int i = 0; i < p.width; ++i) Set(x + i, y + j, p.pixels[size_t(j) * p.width + i]);
    }

    bool Save(const std::filesystem::path& file) const {
        const int row = (width * 3 + 3) & ~3;
        const uint32_t size = uint32_t(54 + row * height);
        std::vector<uint8_t> bytes(size, 0);
        auto put16 = [&](size_t at, uint32_t v) {
            bytes[at] = uint8_t(v);
            bytes[at + 1] = uint8_t(v >> 8);
        };
        auto put32 = [&](size_t at, uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(2, size);
        put32(10, 54);
        put32(14, 40);
        put32(18, uint32_t(width));
        put32(22, uint32_t(height));
        put16(26, 1);
        put16(28, 24);
        put32(34, uint32_t(row * height));
        for (int y = 0; y < height; ++y) {
            uint8_t* out = bytes.data() + 54 + size_t(height - 1 - y) * row;
            for (int x = 0; x < width; ++x) {
                const uint32_t c = pixels[size_t(y) * width + x];
                out[3 * x] = uint8_t(c);
                out[3 * x + 1] = uint8_t(c >> 8);
                out[3 * x + 2] = uint8_t(c >> 16);
            }
        }
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(stream);
    }
};

// ---- The chips ------------------------------------------------------------------------------

// _Surface.bmp: flat ground chips of 40 x 21 at x = 0, 40, ...: grass, water (two frames),
// wooden floor, road.
Picture Surfaces() {
    Picture p(200, 21, kKey);
    p.Diamond(0, 0, 0x4C9A3C);
    p.Set(14, 8, 0x6CBA4C);
    p.Set(26, 11, 0x6CBA4C);
    p.Diamond(40, 0, 0x2F6FC0);
    p.Fill(52, 8, 8, 1, 0x80B0F0);
    p.Diamond(80, 0, 0x3478C8);
    p.Fill(100, 11, 8, 1, 0x80B0F0);
    p.Diamond(120, 0, 0xA07040);
    for (int j = 4; j < 20; j += 4) p.Fill(132, j, 16, 1, 0x805830);
    p.Diamond(160, 0, 0xC8B080);
    return p;
}

// _Object.bmp: a stone wall of 4 levels in 4 directions (40 x 61 at y 0), its cut-away stump
// (40 x 31 at y 61), a large tree (80 x 101 at x 160), a rock (40 x 41 at x 240), a chest
// (40 x 31 at x 280) and a gate post (40 x 51 at x 240, y 41).
Picture Objects() {
    Picture p(320, 101, kKey);
    const uint32_t stone[4] = {0xB0A898, 0xA09888, 0xB8B0A0, 0x989080};
    for (int d = 0; d < 4; ++d) {
        p.Block(40 * d, 0, 4, stone[d], Picture::Shade(stone[d], 75), Picture::Shade(stone[d], 60));
        for (int k = 1; k < 4; ++k) p.Fill(40 * d + 4, 10 + 10 * k, 32, 1, 0x706858);
        p.Block(40 * d, 61, 1, stone[d], Picture::Shade(stone[d], 75),
                Picture::Shade(stone[d], 60));
    }
    // The tree: a trunk and a round crown, shaded on its right.
    p.Fill(192, 60, 16, 36, 0x6A4A2A);
    p.Oval(162, 4, 76, 64, 0x2E7A2E);
    p.Oval(166, 6, 52, 44, 0x3E9A3E);
    // The rock.
    p.Oval(248, 10, 26, 26, 0x8A8680);
    p.Oval(250, 12, 16, 14, 0xA8A49C);
    // The chest: a brown block with a golden lock.
    p.Block(280, 0, 1, 0xB07A3A, 0x8A5A2A, 0x704820);
    p.Fill(298, 18, 4, 5, 0xF0D040);
    // The gate post.
    p.Block(240, 41, 3, 0xC0C0C8, 0x9090A0, 0x787888);
    return p;
}

// One figure in a 40 x 61 cell, facing direction d (0 away, 1 right, 2 towards, 3 left), in
// step `frame` (0 or 1). A large round creature (a leader) is half as wide and tall again as the
// others of its kind, on the same ground.
void Figure(Picture& p, int x, int y, int d, int frame, uint32_t body, uint32_t hair, uint32_t skin,
            bool small, bool large) {
    if (small) {  // a round creature
        const int lift = frame ? 2 : 0;
        const int w = large ? 36 : 24;
        const int h = large ? 33 : 22;
        const int left = x + (40 - w) / 2;
        const int top = y + 56 - h;
        p.Oval(left, top - lift, w, h + lift, body);
        p.Oval(left + w / 6, top + 3 - lift, w * 5 / 12, h / 3, Picture::Shade(body, 130));
        if (d != 0) {
            const int eye = d == 1 ? w / 4 : (d == 3 ? -w / 4 : 0);
            const int side = large ? 4 : 3;
            p.Fill(left + w * 7 / 24 + eye, top + h * 10 / 22, side, side, 0x101010);
            p.Fill(left + w * 15 / 24 + eye, top + h * 10 / 22, side, side, 0x101010);
        }
        return;
    }
    const int step = frame ? 2 : 0;
    p.Fill(x + 14, y + 46, 5, 12 - step, 0x303040);  // legs
    p.Fill(x + 21, y + 46, 5, 10 + step, 0x303040);
    p.Fill(x + 11, y + 26, 18, 21, body);  // body
    p.Fill(x + 11, y + 26, 4, 21, Picture::Shade(body, 80));
    p.Oval(x + 12, y + 8, 16, 18, skin);  // head
    p.Oval(x + 11, y + 6, 18, d == 0 ? 18 : 9, hair);
    if (d == 2 || d == 1 || d == 3) {
        const int eye = d == 1 ? 3 : (d == 3 ? -3 : 0);
        p.Fill(x + 16 + eye, y + 17, 2, 2, 0x101010);
        p.Fill(x + 22 + eye, y + 17, 2, 2, 0x101010);
    }
}

// _Character.bmp: the looks in their sheet order, each two rows of 61 (two steps) of four
// directions of 40.
Picture Characters() {
    Picture p(160, 122 * kLookCount, kKey);
    for (int k = 0; k < kLookCount; ++k)
        for (int frame = 0; frame < 2; ++frame)
            for (int d = 0; d < 4; ++d)
                Figure(p, 40 * d, 122 * k + 61 * frame, d, frame, kLooks[k].body, kLooks[k].hair,
                       kLooks[k].skin, kLooks[k].small, k == kLeaderLook);
    return p;
}

// _Face.bmp: the faces of the hero, companion, elder, merchant and innkeeper, 128 x 128 each.
Picture Faces() {
    Picture p(640, 128, 0x000000);
    for (int k = 0; k < 5; ++k) {
        const Look& l = kLooks[k];
        const int x = 128 * k;
        p.Fill(x, 0, 128, 128, Picture::Shade(l.body, 40));
        p.Fill(x + 24, 100, 80, 28, l.body);
        p.Oval(x + 28, 20, 72, 84, l.skin);
        p.Oval(x + 24, 12, 80, 40, l.hair);
        p.Fill(x + 46, 58, 8, 8, 0x101010);
        p.Fill(x + 74, 58, 8, 8, 0x101010);
        p.Fill(x + 56, 84, 16, 3, 0x803020);
        if (k == 2) p.Oval(x + 40, 86, 48, 24, l.hair);  // the elder's beard
    }
    return p;
}

// _Item.bmp: 64 x 64 pictures in a row: medicine, sword, armour, book, key, bow, arrows, charm.
Picture Items() {
    Picture p(512, 64, kItemGround);
    // The medicine: a green flask.
    p.Oval(16, 20, 32, 36, kMedicineFlask);
    p.Fill(26, 8, 12, 14, 0xD0E0E8);
    // The sword.
    p.Fill(64 + 30, 6, 5, 40, 0xD8D8E0);
    p.Fill(64 + 20, 44, 25, 5, 0xC0A030);
    p.Fill(64 + 30, 48, 5, 10, 0x704020);
    // The armour.
    p.Fill(128 + 14, 14, 36, 40, 0x8A6A40);
    p.Fill(128 + 8, 14, 48, 10, 0xA08050);
    // The book.
    p.Fill(192 + 14, 10, 36, 44, 0x6030A0);
    p.Fill(192 + 18, 12, 30, 40, 0xF0E8D0);
    p.Fill(192 + 14, 10, 6, 44, 0x401870);
    // The key item: a golden key.
    p.Oval(256 + 10, 20, 22, 22, kKeyGold);
    p.Oval(256 + 16, 26, 10, 10, kItemGround);
    p.Fill(256 + 30, 29, 24, 5, kKeyGold);
    p.Fill(256 + 46, 34, 4, 8, kKeyGold);
    // The bow and arrows.
    p.Oval(320 + 14, 6, 20, 52, 0x906030);
    p.Oval(320 + 18, 10, 14, 44, kItemGround);
    p.Fill(320 + 24, 6, 2, 52, 0xE0E0E0);
    for (int k = 0; k < 3; ++k) p.Fill(384 + 12, 16 + 12 * k, 40, 3, 0xC0A070);
    // The charm.
    p.Oval(448 + 16, 16, 32, 32, 0xE04020);
    p.Oval(448 + 24, 24, 16, 16, 0xF0D040);
    return p;
}

// ---- The screens ----------------------------------------------------------------------------

// _Frame.bmp: 16-pixel pieces; columns 2-4 of rows 0-2 the frame, columns 5-7 the background,
// (0 | 16, 16 | 32) the scroll marks, rows 48, 64 and 80 the wait mark, the hand and the caret
// in eight steps.
Picture FrameSkin() {
    Picture p(128, 96, kKey);
    p.Fill(80, 0, 48, 48, kFrameBackground);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int x = 32 + 16 * c, y = 16 * r;
            if (r == 0) p.Fill(x, y + 2, 16, 2, kFrameLine);
            if (r == 2) p.Fill(x, y + 12, 16, 2, kFrameLine);
            if (c == 0) p.Fill(x + 2, y, 2, 16, kFrameLine);
            if (c == 2) p.Fill(x + 12, y, 2, 16, kFrameLine);
        }
    for (int k = 0; k < 2; ++k) {  // scroll marks: off at row 16, on at row 32
        p.Fill(16 * k + 6, 16 + 6, 4, 4, 0x404860);
        p.Fill(16 * k + 4, 32 + 4, 8, 8, 0xF0F0A0);
    }
    for (int f = 0; f < 8; ++f) {
        const int x = 16 * f, lift = f < 4 ? f : 8 - f;
        p.Fill(x + 4, 48 + 4 + lift, 8, 6, 0xF0F0A0);   // the wait mark
        p.Fill(x + 2 + lift, 64 + 4, 10, 8, 0xF8F8F8);  // the hand
        p.Fill(x + 2 + lift, 64 + 6, 12, 4, 0xC0C0C0);
        if (f < 4) p.Fill(x + 1, 80 + 2, 2, 12, 0xF8F8F8);  // the caret blinks
    }
    return p;
}

// _Graph.bmp: gauge rows of 16: filled (x 0-47) and empty (48-95) in left, middle and right
// pieces; life, magic, action and experience.
Picture GraphSkin() {
    Picture p(96, 64, kKey);
    const uint32_t colours[4] = {0xE04040, 0x4060E0, 0xE0C040, 0x40C080};
    for (int s = 0; s < 4; ++s) {
        p.Fill(0, 16 * s + 4, 48, 8, colours[s]);
        p.Fill(0, 16 * s + 4, 48, 2, Picture::Shade(colours[s], 130));
        p.Fill(48, 16 * s + 4, 48, 8, 0x303030);
        p.Fill(0, 16 * s + 4, 1, 8, 0xF0F0F0);
        p.Fill(95, 16 * s + 4, 1, 8, 0xF0F0F0);
        p.Fill(47, 16 * s + 4, 1, 8, 0xF0F0F0);
        p.Fill(48, 16 * s + 4, 1, 8, 0xF0F0F0);
    }
    return p;
}

// _Compass.bmp: 64 x 32 for each view direction, stacked; the north needle turns.
Picture Compass() {
    Picture p(64, 128, kKey);
    for (int d = 0; d < 4; ++d) {
        const int y = 32 * d;
        p.Oval(4, y + 2, 56, 28, kCompassRim);
        p.Oval(8, y + 4, 48, 24, kCompassFace);
        // The red half points to the map's north (the top of the map page: the town's row 0,
        // away from its south gate) as the view draws it in direction d: up-right in the
        // first direction, a quarter turn clockwise with each turn after it.
        const int nx[4] = {48, 48, 16, 16}, ny[4] = {8, 24, 24, 8};
        for (int k = 0; k <= 8; ++k) {
            p.Fill(32 + (nx[d] - 32) * k / 8 - 1, y + 16 + (ny[d] - 16) * k / 8 - 1, 3, 3,
                   kCompassNorth);
            p.Fill(32 - (nx[d] - 32) * k / 8 - 1, y + 16 - (ny[d] - 16) * k / 8 - 1, 3, 3,
                   kCompassSouth);
        }
    }
    return p;
}

// A night sky over hills, with a lit house and the road: the opening pictures differ in their
// light (the reveal's and the menu's).
Picture Opening(bool second) {
    Picture p(640, 480, 0);
    for (int band = 0; band < 24; ++band) {
        const int v = band * (second ? 6 : 4);
        p.Fill(0, band * 14, 640, 14, uint32_t((8 + v / 3) << 16 | (16 + v / 2) << 8 | (48 + v)));
    }
    for (int k = 0; k < 40; ++k) p.Fill((k * 151) % 640, (k * 67) % 260, 2, 2, 0xF0F0D0);
    p.Oval(-120, 300, 560, 260, second ? 0x2A5A30 : 0x1A3A20);
    p.Oval(260, 320, 520, 220, second ? 0x306A36 : 0x204626);
    p.Fill(0, 420, 640, 60, second ? 0x244A28 : 0x162E1A);
    p.Fill(360, 300, 90, 70, 0x705030);
    for (int j = 0; j < 40; ++j) p.Fill(350 + j, 300 - j, 110 - 2 * j, 1, 0x8A3020);
    p.Fill(390, 320, 22, 22, second ? 0xF8D860 : 0xC0A040);
    p.Fill(300, 470, 40, 10, 0xC8B080);
    return p;
}

Picture GameOverPicture() {
    Picture p(640, 480, 0x300808);
    for (int band = 0; band < 12; ++band)
        p.Fill(0, 240 + band * 20, 640, 20, 0x300808 + band * 0x020000);
    p.Oval(240, 120, 160, 160, 0x501010);
    p.Fill(312, 150, 16, 120, 0x907060);
    p.Fill(280, 180, 80, 14, 0x907060);
    return p;
}

// _Map.bmp: the map page's picture, north up: the town above, the road from its south gate, the
// field below (the maps' markers stand in the middle of each).
Picture MapPicture() {
    Picture p(256, 256, 0x2A4A2A);
    p.Fill(88, 24, 80, 80, 0xA07040);
    p.Fill(124, 104, 8, 16, 0xC8B080);
    p.Fill(64, 120, 128, 112, 0x4C9A3C);
    p.Oval(100, 144, 40, 24, 0x2F6FC0);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_art <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const struct {
        const char* name;
        Picture picture;
    } pictures[] = {
        {"_Surface.bmp", Surfaces()},
        {"_Object.bmp", Objects()},
        {"_Character.bmp", Characters()},
        {"_Face.bmp", Faces()},
        {"_Item.bmp", Items()},
        {"_Frame.bmp", FrameSkin()},
        {"_Graph.bmp", GraphSkin()},
        {"_Compass.bmp", Compass()},
        {"_Opening1.bmp", Opening(false)},
        {"_Opening2.bmp", Opening(true)},
        {"_GameOver.bmp", GameOverPicture()},
        {"_Map.bmp", MapPicture()},
    };
    for (const auto& p : pictures) {
        if (!p.picture.Save(folder / p.name)) {
            std::fprintf(stderr, "sample_art: cannot write %s\n", (folder / p.name).c_str());
            return 1;
        }
    }
    return 0;
}
