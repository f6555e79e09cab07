/*
 * Converts from double, gives the text form for error reports, and provides the checked functions.
 * Each function computes in double from the float argument and rounds once through fromDouble.
 * sqrt, log, log10 and pow first end the run with an error stop, naming the offending value in
 * words.
 */
#include "real.h"

#include <charconv>
#include <string>

#include "errorstop.h"

namespace kx {

Real Real::fromDouble(double d) {
    // Adding +0.0f turns a -0 from the rounding into +0: fromDouble(-1e-50) rounds to -0 and
    // returns +0.
    return Real(static_cast<float>(d) + 0.0f);
}

std::string realText(Real x) {
    const float v = x.f();
    // Every NaN, whatever its sign or payload, prints as -nan.
    if (std::isnan(v)) return "-nan";
    if (std::isinf(v)) return v < 0.0f ? "-inf" : "inf";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

namespace {

// What a value carrying a minus sign is, in words.
std::string minusValue(Real x) {
    const float v = x.f();
    if (std::isnan(v)) return "a value that is not a number";
    if (std::isinf(v)) return "minus infinity";
    // -0 carries a minus sign, so it is named on its own rather than as a negative number.
    if (v == 0.0f) return "-0";
    return "a negative number (" + realText(x) + ")";
}

// The error stop of a logarithm of a value that is not positive.
[[noreturn]] void impossibleLogarithm(Real x) {
    // A value without a minus sign reaching here can only be +0.
    errorStop(ErrorCode::Logarithm, "Logarithm of " + (hasMinus(x) ? minusValue(x) : std::string("zero")));
}

}  // namespace

Real sqrt(Real x) {
    if (hasMinus(x)) errorStop(ErrorCode::SquareRoot, "Square root of " + minusValue(x));
    return Real::fromDouble(std::sqrt(static_cast<double>(x.f())));
}

Real log(Real x) {
    if (hasMinus(x) || x.f() == 0.0f) impossibleLogarithm(x);
    return Real::fromDouble(std::log(static_cast<double>(x.f())));
}

Real log10(Real x) {
    if (hasMinus(x) || x.f() == 0.0f) impossibleLogarithm(x);
    return Real::fromDouble(std::log10(static_cast<double>(x.f())));
}

Real exp(Real x) { return Real::fromDouble(std::exp(static_cast<double>(x.f()))); }

Real pow(Real base, Real power) {
    // !(power > 0) also catches a NaN power, not just zero and negatives.
    if (base.f() == 0.0f && !(power.f() > 0.0f))
        errorStop(ErrorCode::Power, "Zero raised to a power that is not positive");
    return Real::fromDouble(std::pow(static_cast<double>(base.f()), static_cast<double>(power.f())));
}

Real sin(Real x) { return Real::fromDouble(std::sin(static_cast<double>(x.f()))); }
Real cos(Real x) { return Real::fromDouble(std::cos(static_cast<double>(x.f()))); }
Real atan(Real x) { return Real::fromDouble(std::atan(static_cast<double>(x.f()))); }

}  // namespace kx
