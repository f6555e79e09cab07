// REAL: the suite's single-precision number.
//
// Every REAL operation is an IEEE single-precision operation rounded to
// nearest, with two rules of the suite's own on top:
//  - a zero result of +, -, x or / is +0 (IEEE gives -0 for, say, -2 x 0);
//  - REALs are ordered as signed magnitudes: -0 lies below +0, and the
//    not-a-number lies below every number, minus infinity included.
// The suite has one not-a-number, the one 0/0 produces: whatever bits a NaN
// holds (a sign changed by ABS or by the compiler, another payload, a NaN
// from double or from a library function), it prints as -nan, lies below
// every number, carries a minus sign for the checked functions and converts
// to the INTEGER -2147483647.  The rule is applied where a REAL is compared,
// printed, checked or converted, never to the bits of a result, so that the
// output does not depend on which NaN the processor or the optimiser made.
// `Real` carries both rules, so that arithmetic written with it can be read
// beside the formulas it implements and cannot forget them.  Conversions to
// and from integers follow the suite's rules too (see `real` and `ifix`).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace kx {

class Real {
public:
    constexpr Real() = default;
    constexpr Real(float v) : v_(v) {}  // NOLINT: float literals are REAL constants
    Real(double) = delete;              // a double literal would change the arithmetic
    Real(int) = delete;                 // use real(i): large integers truncate
    Real(long) = delete;

    constexpr float f() const { return v_; }
    static Real fromDouble(double d);  // rounds to nearest, a zero becomes +0

    Real operator-() const { return Real(-v_); }  // a sign change, not an operation
    friend Real operator+(Real a, Real b) { return Real(norm(a.v_ + b.v_)); }
    friend Real operator-(Real a, Real b) { return Real(norm(a.v_ - b.v_)); }
    friend Real operator*(Real a, Real b) { return Real(norm(a.v_ * b.v_)); }
    friend Real operator/(Real a, Real b) { return Real(norm(a.v_ / b.v_)); }
    Real& operator+=(Real b) { return *this = *this + b; }
    Real& operator-=(Real b) { return *this = *this - b; }
    Real& operator*=(Real b) { return *this = *this * b; }
    Real& operator/=(Real b) { return *this = *this / b; }

    // Ordering as signed magnitudes, every NaN lowest (see orderKey).
    friend bool operator<(Real a, Real b) { return orderKey(a.v_) < orderKey(b.v_); }
    friend bool operator>(Real a, Real b) { return orderKey(a.v_) > orderKey(b.v_); }
    friend bool operator<=(Real a, Real b) { return orderKey(a.v_) <= orderKey(b.v_); }
    friend bool operator>=(Real a, Real b) { return orderKey(a.v_) >= orderKey(b.v_); }
    friend bool operator==(Real a, Real b) { return orderKey(a.v_) == orderKey(b.v_); }
    friend bool operator!=(Real a, Real b) { return orderKey(a.v_) != orderKey(b.v_); }

    // The suite's order as a signed integer: the bits read as a signed
    // magnitude (-0 just below +0), and every NaN, whatever its sign and
    // payload, the lowest key of all.  Loops that compare many REALs with
    // one bound compare these keys directly.
    static std::int32_t orderKey(float v) {
        const std::int32_t u = std::bit_cast<std::int32_t>(v);
        const std::int32_t k = u ^ ((u >> 31) & 0x7FFFFFFF);
        return (u & 0x7FFFFFFF) > 0x7F800000 ? INT32_MIN : k;
    }

private:
    // Adding +0 turns a -0 into +0 and leaves every other value as it is.
    static float norm(float r) { return r + 0.0f; }
    float v_ = 0.0f;
};

inline bool isNaN(Real x) { return std::isnan(x.f()); }
// True when the value carries a minus sign: -0, the negative numbers and
// the NaN, whatever the bits the NaN holds.
inline bool hasMinus(Real x) { return std::signbit(x.f()) || isNaN(x); }

// INTEGER to REAL: exact up to 2**24; above that the 24 leading bits are
// kept and the rest dropped (truncation toward zero).
inline Real real(std::int64_t i) {
    const std::uint64_t mag = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
    std::uint64_t kept = mag;
    if (mag > (std::uint64_t{1} << 24)) {
        const int bits = 64 - __builtin_clzll(mag);
        kept = mag & ~((std::uint64_t{1} << (bits - 24)) - 1);
    }
    const float f = static_cast<float>(kept);  // exact: at most 24 significant bits
    return Real(i < 0 ? -f : f);
}

// REAL to INTEGER, truncating toward zero; magnitudes of 2**31 or more give
// +-2147483647 by sign, and the NaN gives -2147483647.
inline std::int32_t ifix(Real x) {
    const float v = x.f();
    if (std::isnan(v)) return -2147483647;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647;
    return static_cast<std::int32_t>(v);
}

inline Real abs(Real x) { return Real(std::fabs(x.f())); }
inline Real min(Real a, Real b) { return b < a ? b : a; }
inline Real max(Real a, Real b) { return a < b ? b : a; }
// Remainder of a REAL by a REAL, exact (the sign of a).
inline Real amod(Real a, Real b) { return Real(std::fmod(a.f(), b.f()) + 0.0f); }

// A REAL as the error stop's reports give it: the shortest digits that
// read back as the same REAL ("-2.5", "1e+20"), and inf, -inf and -nan as
// the layouts print them.
std::string realText(Real x);

// Checked functions: a square root of a value carrying a minus sign, the
// logarithm of zero or a negative value, and zero raised to a power that is
// zero or negative end the run with the error stop, whose message says what
// the value is ("Square root of a negative number (-2.5)", "... of -0", "...
// of minus infinity", "... of a value that is not a number").  The others
// are computed in double from the REAL argument and rounded once.
Real sqrt(Real x);
Real log(Real x);
Real log10(Real x);
Real exp(Real x);
Real pow(Real base, Real power);
Real sin(Real x);
Real cos(Real x);
Real atan(Real x);

}  // namespace kx
