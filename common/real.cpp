#include "real.h"

#include "errorstop.h"

namespace kx {

Real Real::fromDouble(double d) {
    return Real(static_cast<float>(d) + 0.0f);
}

Real real(std::int64_t i) {
    const std::uint64_t mag = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
    std::uint64_t kept = mag;
    if (mag > (1u << 24)) {
        int bits = 64 - __builtin_clzll(mag);
        std::uint64_t drop = (std::uint64_t{1} << (bits - 24)) - 1;
        kept = mag & ~drop;
    }
    float f = static_cast<float>(kept);  // exact: at most 24 significant bits
    return Real(i < 0 ? -f : f);
}

std::int32_t ifix(Real x) {
    float v = x.f();
    if (std::isnan(v)) return std::signbit(v) ? -2147483647 : 2147483647;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647;
    return static_cast<std::int32_t>(v);
}

Real sqrt(Real x) {
    if (hasMinus(x)) errorStop(ErrorCode::SquareRoot, "Square root of a negative number");
    return Real::fromDouble(std::sqrt(static_cast<double>(x.f())));
}

Real log(Real x) {
    if (hasMinus(x) || x.f() == 0.0f)
        errorStop(ErrorCode::Logarithm, "Logarithm of a number that is not positive");
    return Real::fromDouble(std::log(static_cast<double>(x.f())));
}

Real log10(Real x) {
    if (hasMinus(x) || x.f() == 0.0f)
        errorStop(ErrorCode::Logarithm, "Logarithm of a number that is not positive");
    return Real::fromDouble(std::log10(static_cast<double>(x.f())));
}

Real exp(Real x) { return Real::fromDouble(std::exp(static_cast<double>(x.f()))); }

Real pow(Real base, Real power) {
    if (base.f() == 0.0f && !(power.f() > 0.0f))
        errorStop(ErrorCode::Power, "Zero raised to a power that is not positive");
    return Real::fromDouble(std::pow(static_cast<double>(base.f()), static_cast<double>(power.f())));
}

Real sin(Real x) { return Real::fromDouble(std::sin(static_cast<double>(x.f()))); }
Real cos(Real x) { return Real::fromDouble(std::cos(static_cast<double>(x.f()))); }
Real atan(Real x) { return Real::fromDouble(std::atan(static_cast<double>(x.f()))); }

}  // namespace kx
