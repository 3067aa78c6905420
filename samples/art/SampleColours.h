// The colours of the sample's pictures that a look at the screen can recognise: the window
// skin, the compass, the figures and the item pictures. The picture generator draws with them
// and the demo's checks look for them in its screenshots.
#pragma once

#include <cstdint>

namespace sampleart {

// _Frame.bmp: the window's background pieces and the line of its frame pieces.
inline constexpr uint32_t kFrameBackground = 0x182848;
inline constexpr uint32_t kFrameLine = 0xD0D8F0;

// _Compass.bmp: the rim, the face, and the needle's north (red) and south (white) halves.
inline constexpr uint32_t kCompassRim = 0xE0D8C0;
inline constexpr uint32_t kCompassFace = 0x403828;
inline constexpr uint32_t kCompassNorth = 0xE03020;
inline constexpr uint32_t kCompassSouth = 0xF0F0F0;

// The characters in the order of _Character.bmp (and of _Face.bmp for the first five).
struct Look {
    uint32_t body, hair, skin;
    bool small;  // a round creature rather than a figure
};
enum LookIndex : int {
    kHeroLook,
    kCompanionLook,
    kElderLook,
    kMerchantLook,
    kInnkeeperLook,
    kSlimeLook,
    kLeaderLook,
    kFamiliarLook,
    kLookCount,
};
inline constexpr Look kLooks[kLookCount] = {
    {0x2050C0, 0x302010, 0xF0C8A0, false},  // hero
    {0xC04070, 0xE0A030, 0xF0D0B0, false},  // companion
    {0x706050, 0xE8E8E8, 0xE0B890, false},  // elder
    {0x3A8A3A, 0x503010, 0xF0C8A0, false},  // merchant
    {0xC08030, 0x202020, 0xE8C098, false},  // innkeeper
    {0x40B060, 0, 0, true},                 // slime
    {0xB03030, 0, 0, true},                 // leader
    {0x9060E0, 0, 0, true},                 // familiar
};

// _Item.bmp: the ground every picture stands on, the medicine's flask and the star key.
inline constexpr uint32_t kItemGround = 0x202830;
inline constexpr uint32_t kMedicineFlask = 0x40C060;
inline constexpr uint32_t kKeyGold = 0xF0C030;

}  // namespace sampleart
