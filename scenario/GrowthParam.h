// CGrowthParam: the growth curve that turns a character's level into a status value.
#pragma once

#include <cstdint>

#include "scenario/DataField.h"

class CDataFile;

class CGrowthParam {
public:
    CDataField start;     // value at level 1
    CDataField end;       // value at the highest level
    CDataValue exponent;  // f32: 1 linear, above 1 slow at first, below 1 fast at first

    CGrowthParam() = default;
    CGrowthParam(int32_t startValue, int32_t endValue, float exponentValue);
    CGrowthParam(const CGrowthParam&) = default;
    CGrowthParam& operator=(const CGrowthParam&) = default;
    virtual ~CGrowthParam() = default;

    // start, end, exponent; stops at the first read or write that fails.
    bool Load(CDataFile& file);
    bool Save(CDataFile& file) const;

    // The curve at `level` of `levels` (the highest level): start + (end - start) * t^exponent
    // with t = (level - 1) / (levels - 1).
    double ValueAt(int32_t level, int32_t levels) const;
};
