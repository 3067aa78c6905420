// Handlers of abs and the double maths functions.
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"

namespace {

// The lambdas passed in settle on the double overload of each std function, whose bare name is
// overloaded and capture nothing, so they convert to this plain pointer.
void Unary(double (*f)(double)) {
    SetResultDouble(f(ArgDouble(0)));
}

// Argument 0 becomes f's first parameter, so order matters: pow of 2 and 3 gives 8, not 9.
void Binary(double (*f)(double, double)) {
    SetResultDouble(f(ArgDouble(0), ArgDouble(1)));
}

}  // namespace

void AbsHandler() {
    const int32_t v = ArgInt(0);
    // The most negative int has no positive twin; it answers itself rather than overflowing.
    if (v == std::numeric_limits<int32_t>::min())
        SetResultInt(v);
    else
        SetResultInt(v < 0 ? -v : v);
}

// clang-format off
void FabsHandler() { Unary([](double x) { return std::fabs(x); }); }
// Angles are in radians here and in the inverse functions' results.
void SinHandler() { Unary([](double x) { return std::sin(x); }); }
void CosHandler() { Unary([](double x) { return std::cos(x); }); }
void TanHandler() { Unary([](double x) { return std::tan(x); }); }
// An input outside -1 to 1 yields NaN, which goes to the script unchanged.
void AsinHandler() { Unary([](double x) { return std::asin(x); }); }
void AcosHandler() { Unary([](double x) { return std::acos(x); }); }
void AtanHandler() { Unary([](double x) { return std::atan(x); }); }
// Taking y first keeps the quadrant: 1 and -1 give about 2.356, where atan of their quotient gives
// -0.785.
void Atan2Handler() { Binary([](double y, double x) { return std::atan2(y, x); }); }
void SinhHandler() { Unary([](double x) { return std::sinh(x); }); }
void CoshHandler() { Unary([](double x) { return std::cosh(x); }); }
void TanhHandler() { Unary([](double x) { return std::tanh(x); }); }
void SqrtHandler() { Unary([](double x) { return std::sqrt(x); }); }
void PowHandler() { Binary([](double x, double y) { return std::pow(x, y); }); }
void ExpHandler() { Unary([](double x) { return std::exp(x); }); }
// Zero gives minus infinity and a negative input NaN.
void LogHandler() { Unary([](double x) { return std::log(x); }); }
void Log10Handler() { Unary([](double x) { return std::log10(x); }); }
// The result keeps the sign of x: -7 and 3 give -1.
void FmodHandler() { Binary([](double x, double y) { return std::fmod(x, y); }); }
// clang-format on

void ModfHandler() {
    double integral = 0.0;
    // Both parts carry the argument's sign: -3.25 splits into -3.0 and -0.25.
    const double fraction = std::modf(ArgDouble(0), &integral);
    StoreOutDouble(ArgPointer(1), integral);  // a null pointer: the write is skipped
    SetResultDouble(fraction);
}
