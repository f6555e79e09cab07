#include "real.h"

#include "errorstop.h"

namespace kx {

Real Real::fromDouble(double d) {
    return Real(static_cast<float>(d) + 0.0f);
}

void impossibleSquareRoot() { errorStop(ErrorCode::SquareRoot, "Square root of a negative number"); }

Real sqrt(Real x) {
    if (hasMinus(x)) impossibleSquareRoot();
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
