// Byte-exact record fixtures written by hand with the byte builder from the stored-form
// tables; every field holds a value of its own, so a swap of two fields shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/scenario/ByteBuilder.h"

namespace kestu::test {

using Bytes = std::vector<uint8_t>;

// Shift-JIS texts used by the fixtures.
inline const std::string kSjisFire = "\x89\x8a";        // 炎
inline const std::string kSjisPoison = "\x93\xc5";      // 毒
inline const std::string kSjisSword = "Sword\x8c\x95";  // Sword剣
inline const uint32_t kNanBits = 0x7fa01234;            // a signalling NaN pattern

// Two groups; the first with two relation entries, so the second starts after the nested list.
inline Bytes GroupBytes(bool lists) {
    ByteBuilder b;
    b.Named(1, 11, "Alpha");
    if (lists)
        b.U32(1).U32(1).I32(12).I32(2).U32(0).I32(13).I32(7);
    else
        b.U32(0);
    b.Named(0, 14, kSjisFire);
    if (lists)
        b.U32(1).U32(0).I32(15).I32(0);
    else
        b.U32(0);
    return b.Bytes();
}

inline Bytes SkillBytes(bool lists) {
    ByteBuilder b;
    b.Named(0, 21, kSjisSword).I32(22).I32(23).Str("Cuts " + kSjisFire);
    if (lists)
        b.U32(1).U32(1).I32(24).I32(25).U32(0).I32(26).I32(27);
    else
        b.U32(0);
    return b.Bytes();
}

inline Bytes SkillLevelBytes() {
    return ByteBuilder()
        .U32(1)
        .I32(31)
        .I32(32)
        .I32(33)
        .U32(1)
        .I32(34)
        .I32(35)
        .I32(36)
        .U32(0)
        .I32(37)
        .I32(38)
        .I32(39)
        .Bytes();
}

inline Bytes ItemClassBytes() {
    return ByteBuilder()
        .Named(1, 41, "Blade")
        .I32(42)
        .I32(43)
        .I32(44)
        .Named(0, 45, kSjisFire)
        .I32(46)
        .I32(47)
        .I32(48)
        .Bytes();
}

inline Bytes EquipPlaceBytes() {
    return ByteBuilder().Named(1, 51, "Hand").Named(0, 52, "Head" + kSjisFire).Bytes();
}

inline Bytes AttributeBytes(bool lists) {
    ByteBuilder b;
    b.Named(0, 61, kSjisFire).U32(0x00123456);
    if (lists)
        b.U32(1).U32(1).I32(62).I32(-50).U32(0).I32(63).I32(150);
    else
        b.U32(0);
    return b.Bytes();
}

// A marker, two effects (i32 type, f32 value, one a NaN pattern), two conditions (type,
// value, reference id), the attribute mode and an attribute list.
inline Bytes DisorderBytes(bool lists) {
    ByteBuilder b;
    b.Named(0, 71, "Poison").Str(kSjisPoison).U32(0x00654321);
    if (lists)
        b.U32(1).U32(1).I32(4).F32(2.5f).U32(0).I32(9).F32Bits(kNanBits);
    else
        b.U32(0);
    if (lists)
        b.U32(1).U32(1).I32(1).I32(72).I32(73).U32(0).I32(2).I32(74).I32(75);
    else
        b.U32(0);
    b.U32(1);  // attribute mode
    if (lists)
        b.U32(1).U32(1).I32(76).U32(0).I32(77);
    else
        b.U32(0);
    return b.Bytes();
}

inline Bytes DisorderLinkBytes() {
    return ByteBuilder().U32(1).I32(81).I32(82).U32(0).I32(83).I32(-84).Bytes();
}

inline Bytes ItemClassListBytes() {
    return ByteBuilder().U32(1).I32(91).U32(1).I32(92).U32(0).I32(93).Bytes();
}

inline Bytes GrowthBytes() {
    return ByteBuilder().I32(101).I32(-202).F32Bits(kNanBits).Bytes();
}

}  // namespace kestu::test
