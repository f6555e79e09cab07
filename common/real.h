// REAL: the suite's single-precision number.
//
// Every REAL operation is an IEEE single-precision operation rounded to
// nearest, with two rules of the suite's own on top:
//  - a zero result of +, -, x or / is +0 (IEEE gives -0 for, say, -2 x 0);
//  - REALs are ordered as signed magnitudes: -0 lies below +0, and the
//    not-a-number that 0/0 produces lies below every number, minus infinity
//    included.
// `Real` carries both rules, so that arithmetic written with it can be read
// beside the formulas it implements and cannot forget them.  Conversions to
// and from integers follow the suite's rules too (see `real` and `ifix`).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    friend Real operator/(Real a, Real b) { return Real(quotient(a.v_ / b.v_)); }
    Real& operator+=(Real b) { return *this = *this + b; }
    Real& operator-=(Real b) { return *this = *this - b; }
    Real& operator*=(Real b) { return *this = *this * b; }
    Real& operator/=(Real b) { return *this = *this / b; }

    // Ordering as signed magnitudes (a total order on the bit patterns).
    friend bool operator<(Real a, Real b) { return key(a.v_) < key(b.v_); }
    friend bool operator>(Real a, Real b) { return key(a.v_) > key(b.v_); }
    friend bool operator<=(Real a, Real b) { return key(a.v_) <= key(b.v_); }
    friend bool operator>=(Real a, Real b) { return key(a.v_) >= key(b.v_); }
    friend bool operator==(Real a, Real b) { return key(a.v_) == key(b.v_); }
    friend bool operator!=(Real a, Real b) { return key(a.v_) != key(b.v_); }

    // Bits read as a signed magnitude, mapped onto an unsigned scale.
    static std::uint32_t key(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    }

private:
    // Adding +0 turns a -0 into +0 and leaves every other value as it is.
    static float norm(float r) { return r + 0.0f; }
    // A NaN quotient is the one the processor makes of 0/0 (sign bit set),
    // also where the compiler has worked out a constant 0/0 itself.
    static float quotient(float r) {
        r = r + 0.0f;
        return r == r ? r : std::bit_cast<float>(0xFFC00000u);
    }
    float v_ = 0.0f;
};

// True when the value carries a minus sign (-0 and the NaN of 0/0 included).
inline bool hasMinus(Real x) { return std::signbit(x.f()); }
inline bool isNaN(Real x) { return std::isnan(x.f()); }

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
// +-2147483647 by sign, and the NaN of 0/0 gives -2147483647.
inline std::int32_t ifix(Real x) {
    const float v = x.f();
    if (std::isnan(v)) return std::signbit(v) ? -2147483647 : 2147483647;
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647;
    return static_cast<std::int32_t>(v);
}

inline Real abs(Real x) { return Real(std::fabs(x.f())); }
inline Real min(Real a, Real b) { return b < a ? b : a; }
inline Real max(Real a, Real b) { return a < b ? b : a; }
// Remainder of a REAL by a REAL, exact (the sign of a).
inline Real amod(Real a, Real b) { return Real(std::fmod(a.f(), b.f()) + 0.0f); }

// Checked functions: a square root of a value carrying a minus sign, the
// logarithm of zero or a negative value, and zero raised to a power that is
// zero or negative end the run with the error stop.  The others are computed
// in double from the REAL argument and rounded once.
Real sqrt(Real x);
Real log(Real x);
Real log10(Real x);
Real exp(Real x);
Real pow(Real base, Real power);
Real sin(Real x);
Real cos(Real x);
Real atan(Real x);

}  // namespace kx
