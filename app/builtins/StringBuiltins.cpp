// Handlers of strlen, strcmp, stricmp, FormInt, FormFloat and FormDouble.
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "app/builtins/ScriptFormat.h"
#include "platform/ShiftJis.h"

namespace {

// One character of a Shift-JIS text as a comparable unit: a single byte with A-Z folded to
// lower case, or a double-byte character as lead x 256 + trail (not folded). Steps past it.
int NextUnitFolded(const unsigned char*& p) {
    const unsigned char c = *p;
    if (IsLeadByte(c) && p[1] != 0) {
        const int unit = c * 256 + p[1];
        p += 2;
        return unit;
    }
    ++p;
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

void StrlenHandler() {
    SetResultInt(ArgString(0).length);
}

void StrcmpHandler() {
    const CString a = ArgString(0);
    const CString b = ArgString(1);
    const auto* pa = reinterpret_cast<const unsigned char*>(a.text);
    const auto* pb = reinterpret_cast<const unsigned char*>(b.text);
    while (*pa != 0 && *pa == *pb) {
        ++pa;
        ++pb;
    }
    SetResultInt(*pa == *pb ? 0 : (*pa < *pb ? -1 : 1));
}

void StricmpHandler() {
    const CString a = ArgString(0);
    const CString b = ArgString(1);
    const auto* pa = reinterpret_cast<const unsigned char*>(a.text);
    const auto* pb = reinterpret_cast<const unsigned char*>(b.text);
    for (;;) {
        const int ua = NextUnitFolded(pa);
        const int ub = NextUnitFolded(pb);
        if (ua != ub || ua == 0) {
            SetResultInt(ua - ub);
            return;
        }
    }
}

// The script's format never reaches printf: our formatter takes the one value.
void FormIntHandler() {
    const CString format = ArgString(0);
    SetResultString(CString(FormatScriptValue(format.text, FormValue::OfInt(ArgInt(1))).c_str()));
}

void FormFloatHandler() {
    const CString format = ArgString(0);
    const double value = ArgFloat(1);  // passed on as a double, as a variadic float is
    SetResultString(CString(FormatScriptValue(format.text, FormValue::OfDouble(value)).c_str()));
}

void FormDoubleHandler() {
    const CString format = ArgString(0);
    SetResultString(
        CString(FormatScriptValue(format.text, FormValue::OfDouble(ArgDouble(1))).c_str()));
}
