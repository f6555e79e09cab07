#include "free_write.h"

#include <cmath>
#include <cstdlib>

namespace kx {

namespace {

// The fixed form with 7 decimals of a value with 2**-11 <= |v| < 10**6:
// |v| = mant x 2**e exactly, so |v| x 10**7 = mant x 10**7 / 2**-e, and the
// quotient rounded half away from zero is worked out in integers.  The same
// text as the F field with 7 decimals gives, without its leading blanks.
std::size_t fixed7(float v, char* buf) {
    int e2;
    const float m = std::frexp(std::fabs(v), &e2);
    const auto mant = static_cast<std::uint64_t>(std::ldexp(m, 24));  // exact, below 2**24
    const int shift = 24 - e2;                                        // 4 .. 35 in this range
    const std::uint64_t n = mant * 10000000u;                         // below 2**48
    std::uint64_t q = n >> shift;
    if (((n >> (shift - 1)) & 1u) != 0) ++q;  // the first bit dropped is worth half a unit
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q != 0 || k < 8);  // at least one digit before the point
    std::size_t len = 0;
    if (std::signbit(v)) buf[len++] = '-';
    while (k > 7) buf[len++] = digits[--k];
    buf[len++] = '.';
    while (k > 0) buf[len++] = digits[--k];
    return len;
}

// The 16 columns of a free-form REAL, appended to `out`.
void appendFreeReal(std::string& out, float v) {
    const float mag = std::fabs(v);
    if (mag >= 0x1p-11f && mag < 1000000.0f) {
        char buf[24];
        const std::size_t len = fixed7(v, buf);
        out.append(16 - len, ' ');
        out.append(buf, len);
        return;
    }
    out += freeRealPlain(v);
}

}  // namespace

std::string freeRealPlain(float v) {
    std::string text;
    float mag = std::fabs(v);
    if (std::isnan(v) || std::isinf(v)) {
        field::F(text, 16, 7, v);
        return text;
    }
    if (mag == 0.0f || (mag >= 0x1p-11f && mag < 1000000.0f)) {
        std::string f;
        field::F(f, 25, 7, v);
        std::size_t first = f.find_first_not_of(' ');
        field::A(text, 16, std::string_view(f).substr(first));
        return text;
    }
    // One digit, a point, seven digits, E, the exponent's sign and three digits.
    std::string e;
    field::E(e, 20, 8, v);  // [-]0.dddddddd E+xx
    std::size_t point = e.find('.');
    std::size_t ePos = e.find('E');
    std::string mant = e.substr(point + 1, ePos - point - 1);
    int exp = std::atoi(e.c_str() + ePos + 1) - 1;
    std::string s;
    if (std::signbit(v)) s += '-';
    s += mant[0];
    s += '.';
    s += mant.substr(1);
    s += 'E';
    s += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    s += static_cast<char>('0' + a / 100);
    s += static_cast<char>('0' + a / 10 % 10);
    s += static_cast<char>('0' + a % 10);
    field::A(text, 16, s);
    return text;
}

std::string freeReal(float v) {
    std::string text;
    appendFreeReal(text, v);
    return text;
}

namespace {

// The items of one free-form write appended to `all`, `piece(k, text)`
// giving the text of item k: one line, and a new one where an item would
// pass column 1024.
template <class Piece>
void freeLines(std::string& all, std::size_t n, Piece piece) {
    all.reserve(all.size() + n * 16 + (n / 64 + 1) * 2);
    std::size_t lineStart = all.size();
    std::string text;
    for (std::size_t k = 0; k < n; ++k) {
        text.clear();
        piece(k, text);
        if (all.size() > lineStart && all.size() - lineStart + text.size() > 1024) {
            all += "\r\n";
            lineStart = all.size();
        }
        all += text;
    }
    all += "\r\n";
}

}  // namespace

void freeWriteItems(Sink& sink, const FreeItem* items, std::size_t n) {
    std::string all;
    freeFormat(all, items, n);
    sink.write(all);
}

void freeFormat(std::string& all, const FreeItem* items, std::size_t n) {
    freeLines(all, n, [items](std::size_t k, std::string& text) {
        const Value& v = items[k].v;
        if (v.kind == Value::Kind::Text) {
            field::A(text, -1, v.s);
        } else if (v.kind == Value::Kind::Int) {
            field::I(text, 12, v.i);
        } else {
            appendFreeReal(text, v.r);
        }
    });
}

void freeWriteReals(Sink& sink, const Real* v, std::size_t n) {
    std::string all;
    freeLines(all, n, [v](std::size_t k, std::string& text) { appendFreeReal(text, v[k].f()); });
    sink.write(all);
}

}  // namespace kx
