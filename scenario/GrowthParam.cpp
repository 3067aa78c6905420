// CGrowthParam: stored form and the growth formula.
#include "scenario/GrowthParam.h"

#include <cmath>

CGrowthParam::CGrowthParam(int32_t startValue, int32_t endValue, float exponentValue)
    : start(startValue), end(endValue) {
    exponent.SetFloat(exponentValue);
}

bool CGrowthParam::Load(CDataFile& file) {
    return start.Load(file) && end.Load(file) && exponent.Load(file);
}

bool CGrowthParam::Save(CDataFile& file) const {
    return start.Save(file) && end.Save(file) && exponent.Save(file);
}

double CGrowthParam::ValueAt(int32_t level, int32_t levels) const {
    if (levels < 2) return start.value;
    // The differences are taken in 64 bits: near the i32 limits they do not fit in 32.
    const int64_t steps = int64_t{levels} - 1;
    const int64_t taken = int64_t{level} - 1;
    // Level 1 is the start for every exponent; pow(0, e) would give end, infinity or NaN
    // for an exponent of 0, below 0 or NaN.
    if (taken == 0) return start.value;
    const double t = static_cast<double>(taken) / static_cast<double>(steps);
    const double span = static_cast<double>(int64_t{end.value} - start.value);
    return start.value + span * std::pow(t, static_cast<double>(exponent.AsFloat()));
}
