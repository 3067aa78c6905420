// The single-conversion formatter behind FormInt, FormFloat and FormDouble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one value a format takes: an int (FormInt) or a double (FormFloat, FormDouble).
struct FormValue {
    bool isDouble = false;
    int32_t intValue = 0;
    double doubleValue = 0.0;

    static FormValue OfInt(int32_t v) { return FormValue{false, v, 0.0}; }
    static FormValue OfDouble(double v) { return FormValue{true, 0, v}; }
};

// A width or precision above this is taken as this: larger ones only pad past the result cap.
constexpr uint32_t kFormFieldLimit = 65535;
// The result is cut here (on a character boundary): the formatting buffer's 64 KB less the NUL.
constexpr size_t kFormResultLimit = 65535;

// Formats `value` by the first conversion of `format` that takes a value (one of
// d i u o x X c p e E f F g G a A, after the flags "-+ #0", a width, a "." precision and a
// length), converted to that letter's kind; "h" and "hh" cut an integer to 16 and 8 bits, the
// other lengths are ignored. Literal bytes are copied, "%%" gives "%"; later conversions, other
// letters, "*" and an unfinished conversion are copied as they stand.
// The script's text never reaches printf: only a conversion rebuilt here does.
std::string FormatScriptValue(const char* format, const FormValue& value);
