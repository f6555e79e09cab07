/*
 * Turns values into lines of text by a layout such as "(/,A,I5,F8.3)". Layout::parse reads the
 * layout text once into a flat list of items whose groups are linked to each other. Layout::render
 * then walks that list over an array of Values and hands each data item to one of the field
 * writers I, F, E, G or A. The F, E and G writers start from exactDecimal, which expands a float
 * into its exact decimal digits with big-number arithmetic, so every rounding is done on exact
 * digits, half-way away from zero. LayoutRef keeps one parsed Layout per literal address, and any
 * layout or value that does not fit ends the run through errorStop.
 */
#include "layout.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "errorstop.h"
#include "shown_text.h"

namespace kx {

// ---------------------------------------------------------------------------
// Exact decimal expansion of a float.

namespace {

// A small unsigned big number: enough for a float's mantissa times 5**149
// or shifted left by 104 bits.
struct Big {
    // Base-2**32 limbs with limb[0] the lowest; 16 limbs hold 512 bits, room for the roughly 370
    // bits of a mantissa below 2**24 times 5**149.
    std::uint32_t limb[16] = {};
    int n = 0;  // limbs in use

    explicit Big(std::uint64_t v) {
        while (v) {
            limb[n++] = static_cast<std::uint32_t>(v);
            v >>= 32;
        }
    }
    bool zero() const { return n == 0; }
    // Multiplies in place by a 32-bit factor, carrying upward, so the number grows by at most one
    // limb.
    void mul(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            std::uint64_t t = std::uint64_t{limb[i]} * m + carry;
            limb[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry) limb[n++] = static_cast<std::uint32_t>(carry);
    }
    // Shifts by multiplying by 2**16 and then by the rest, so mul's factor always fits 32 bits:
    // shl(40) is two multiplications by 65536 and one by 256.
    void shl(int bits) {
        while (bits >= 16) {
            mul(1u << 16);
            bits -= 16;
        }
        if (bits) mul(1u << bits);
    }
    // Long division from the top limb: each step's remainder becomes the high 32 bits of the next
    // step, and cur / d fits 32 bits because rem < d.
    std::uint32_t divmod(std::uint32_t d) {  // returns the remainder
        std::uint64_t rem = 0;
        for (int i = n - 1; i >= 0; --i) {
            std::uint64_t cur = (rem << 32) | limb[i];
            limb[i] = static_cast<std::uint32_t>(cur / d);
            rem = cur % d;
        }
        while (n && limb[n - 1] == 0) --n;
        return static_cast<std::uint32_t>(rem);
    }
};

// b is taken by value and divided down nine digits at a time: each remainder by 10**9 becomes a
// zero-padded chunk placed in front, the leading zeros are then cut, and a b of 0 gives an empty
// string.
std::string bigDigits(Big b) {
    std::string chunks;
    while (!b.zero()) {
        std::uint32_t r = b.divmod(1000000000u);
        char buf[10];
        for (int k = 8; k >= 0; --k) {
            buf[k] = static_cast<char>('0' + r % 10);
            r /= 10;
        }
        chunks.insert(0, buf, 9);
    }
    std::size_t first = chunks.find_first_not_of('0');
    return first == std::string::npos ? std::string() : chunks.substr(first);
}

std::string integerDigits(std::uint64_t v) {
    char buf[24];
    int k = 24;
    do {
        buf[--k] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    return std::string(buf + k, buf + 24);
}

}  // namespace

// The result satisfies |v| = 0.digits x 10**exp, with no trailing zeros and the sign left to the
// caller. For 0.5, frexp gives m 0.5 and e2 0; the mantissa 2**23 with e -24 sheds 23 zero bits to
// become 1 with e -1, and the last branch yields "5" with exp 1 - 1 = 0.
Decimal exactDecimal(float v) {
    Decimal out;
    int e2;
    float m = std::frexp(std::fabs(v), &e2);  // |v| = m x 2**e2, 0.5 <= m < 1
    if (m == 0.0f) return out;
    auto mant = static_cast<std::uint64_t>(std::ldexp(m, 24));  // exact
    int e = e2 - 24;
    // Dropping trailing zero bits raises e, so more values take the 64-bit branch and the last
    // branch multiplies by fewer fives.
    while ((mant & 1u) == 0) {
        mant >>= 1;
        ++e;
    }
    if (e >= 0 && e < 40) {  // mant < 2**24: the integer fits 64 bits
        out.digits = integerDigits(mant << e);
        out.exp = static_cast<int>(out.digits.size());
    } else if (e >= 0) {
        // Only a float of 2**40 or more arrives here, e reaching at most 104; 3.0 instead takes
        // the branch above, with mant 3, e 0, digits "3" and exp 1.
        Big b(mant);
        b.shl(e);
        out.digits = bigDigits(b);
        out.exp = static_cast<int>(out.digits.size());
    } else {
        // |v| = mant x 5**-e / 10**-e
        Big b(mant);
        int k = -e;
        // 5**13 is the largest power of five within 32 bits, so the fives go in steps of 13 and
        // then as one factor 5**k with k below 13.
        while (k >= 13) {
            b.mul(1220703125u);  // 5**13
            k -= 13;
        }
        std::uint32_t p = 1;
        while (k--) p *= 5;
        b.mul(p);
        out.digits = bigDigits(b);
        out.exp = static_cast<int>(out.digits.size()) + e;
    }
    // Trailing zeros carry no value: 10 comes out as "10" with exp 2 and is cut to "1" with exp 2.
    std::size_t last = out.digits.find_last_not_of('0');
    out.digits.resize(last + 1);
    return out;
}

// ---------------------------------------------------------------------------
// Fields.

namespace field {

namespace {

void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

void rightJustify(std::string& out, int w, std::string_view text) {
    if (static_cast<int>(text.size()) > w) return stars(out, w);
    out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    out.append(text);
}

// Infinities and the NaN fill the whole field; returns false for numbers.
// Every NaN is the one of 0/0, which prints as -nan whatever its bits.
bool special(std::string& out, int w, float v) {
    if (std::isinf(v)) {
        rightJustify(out, w, v < 0 ? "-inf" : "inf");
        return true;
    }
    if (std::isnan(v)) {
        rightJustify(out, w, "-nan");
        return true;
    }
    return false;
}

// Rounds the digit string (value 0.digits x 10**exp) so that `keep` digits
// remain, a following digit of 5 or more rounding up (half-way away from
// zero).  Returns the kept digits, padded with zeros; a carry out of the
// first digit adds a leading 1 and is reported through `carry`.
std::string roundDigits(const std::string& digits, int keep, bool& carry) {
    carry = false;
    if (keep < 0) return std::string();
    std::string kept = digits.substr(0, std::min<std::size_t>(digits.size(), static_cast<std::size_t>(keep)));
    kept.resize(static_cast<std::size_t>(keep), '0');
    // Example: "1996" with keep 3 gives "199", the fourth digit 6 rounds up and the nines turn to
    // zeros, giving "200"; "999" with keep 2 becomes "100" with carry set, one digit longer than
    // keep; keep 0 gives "" or, from a first digit of 5 or more, "1" with carry.
    bool up = static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
    if (up) {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++kept[static_cast<std::size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
            carry = true;
        }
    }
    return kept;
}

// Fixed-point text of v with d decimals (sign included, leading 0 present).
std::string fixedText(float v, int d, bool& dropZeroPossible) {
    Decimal dec = exactDecimal(v);
    std::string digits;  // value x 10**d, rounded, as an integer digit string
    // keep counts the digits of |v| x 10**d before its point: 3.14159 with d 2 has exp 1 and keeps
    // "314". A keep below 0 means |v| < 10**(-d-1), which rounds to 0, while keep 0 can still
    // round up, as 0.006 with d 2 gives "1".
    int keep = dec.exp + d;
    if (keep < 0) {
        digits = "0";
    } else {
        bool carry;
        digits = roundDigits(dec.digits, keep, carry);
        std::size_t nz = digits.find_first_not_of('0');
        digits = nz == std::string::npos ? "0" : digits.substr(nz);
    }
    // Padding to d+1 digits supplies the 0 before the point: "1" with d 2 becomes "001", written
    // 0.01.
    if (static_cast<int>(digits.size()) < d + 1)
        digits.insert(0, static_cast<std::size_t>(d + 1) - digits.size(), '0');
    std::string text;
    // The sign follows the float's sign bit, not the rounded digits, so -0.001 with d 2 shows as
    // -0.00.
    if (std::signbit(v)) text += '-';
    std::size_t intLen = digits.size() - static_cast<std::size_t>(d);
    text.append(digits, 0, intLen);
    text += '.';
    text.append(digits, intLen, std::string::npos);
    dropZeroPossible = intLen == 1 && digits[0] == '0';
    return text;
}

void fixed(std::string& out, int w, int d, float v) {
    bool zeroLead;
    std::string text = fixedText(v, d, zeroLead);
    // A text one column too long loses the 0 before the point when that is its whole integer part:
    // 0.25 in F3.2 becomes .25, -0.25 in F4.2 becomes -.25; any other overflow gets stars.
    if (static_cast<int>(text.size()) == w + 1 && zeroLead) {
        text.erase(std::signbit(v) ? 1 : 0, 1);
    }
    rightJustify(out, w, text);
}

}  // namespace

void I(std::string& out, int w, std::int32_t v) {
    char buf[16];
    int k = 16;
    // The magnitude is taken in unsigned arithmetic, so INT32_MIN gives 2147483648 without
    // overflowing.
    std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    do {
        buf[--k] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag);
    if (v < 0) buf[--k] = '-';
    rightJustify(out, w, std::string_view(buf + k, static_cast<std::size_t>(16 - k)));
}

void F(std::string& out, int w, int d, float v) {
    if (special(out, w, v)) return;
    fixed(out, w, d, v);
}

void E(std::string& out, int w, int d, float v) {
    if (special(out, w, v)) return;
    Decimal dec = exactDecimal(v);
    std::string mant;
    int exp = 0;
    // A zero has no digits, so its mantissa is d zeros with exponent 0, as 0.000E+00.
    if (dec.digits.empty()) {
        mant.assign(static_cast<std::size_t>(d), '0');
    } else {
        bool carry;
        mant = roundDigits(dec.digits, d, carry);
        exp = dec.exp;
        // A carry leaves d+1 digits: 9.96 in E.2 rounds "99" up to "100", which becomes "10" with
        // exp 2, written 0.10E+02.
        if (carry) {
            mant.pop_back();
            ++exp;
        }
    }
    std::string text;
    if (std::signbit(v)) text += '-';
    text += "0.";
    text += mant;
    text += 'E';
    text += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    text += static_cast<char>('0' + a / 10 % 10);
    text += static_cast<char>('0' + a % 10);
    // As in F, a text one column over the width drops the 0 before the point.
    if (static_cast<int>(text.size()) == w + 1) text.erase(std::signbit(v) ? 1 : 0, 1);
    rightJustify(out, w, text);
}

void G(std::string& out, int w, int d, float v) {
    if (special(out, w, v)) return;
    const bool positiveZero = v == 0.0f && !std::signbit(v);
    // rd adds half a unit of the d-th decimal, so the fixed form is taken when the rounded
    // magnitude lies from 0.1 up to below 10**d.
    const double rd = std::fabs(static_cast<double>(v)) + 0.5 * std::pow(10.0, -d);
    const float rf = static_cast<float>(rd);
    const float limit = static_cast<float>(std::pow(10.0, d));
    // A positive zero always takes the fixed form; a negative zero with d of 1 or more has rd
    // below 0.1 and goes to the E form.
    if (positiveZero || (rd >= 0.1 && rf < limit)) {
        int k = 0;
        // k counts the integer digits of the rounded value, and rf < 10**d keeps k at most d, so d
        // - k is never negative: 12.5 in G10.3 has k 2 and is written as F6.1, "  12.5", followed
        // by four blanks.
        if (!positiveZero && rf >= 1.0f) {
            double p = 1.0;
            while (static_cast<double>(rf) >= p) {
                ++k;
                p *= 10.0;
            }
        }
        std::size_t start = out.size();
        fixed(out, w - 4, d - k, v);
        // Stars in the narrower fixed field become stars over the whole width, without the four
        // blanks.
        if (out[start] == '*') {
            out.resize(start);
            return stars(out, w);
        }
        out.append(4, ' ');
        return;
    }
    E(out, w, d, v);
}

// Texts reach a line through this field alone, those from a data file or
// an answer among them (a title, a file name): a control in them is shown
// as '?', one for one byte, so that it cannot act on the terminal or on
// whoever shows the file, and the field keeps its width.
void A(std::string& out, int w, std::string_view s) {
    // A negative width, as parse gives a bare A, writes the whole text; a shorter text is padded
    // on the left, a longer one keeps its first w characters.
    if (w < 0) {
        appendShown(out, s);
    } else if (static_cast<std::size_t>(w) > s.size()) {
        out.append(static_cast<std::size_t>(w) - s.size(), ' ');
        appendShown(out, s);
    } else {
        appendShown(out, s.substr(0, static_cast<std::size_t>(w)));
    }
}

}  // namespace field

// ---------------------------------------------------------------------------
// Parsing.

namespace {

[[noreturn]] void syntax(const std::string& text, std::size_t at) {
    errorStop(ErrorCode::LayoutSyntax, "Layout not understood at column " + std::to_string(at + 1) + ": " + text);
}

}  // namespace

Layout::Layout(std::string_view text) : text_(text) { parse(); }

// Builds items_ in text order. Commas between items are optional, letters may be either case, and
// a repeat count before a literal, ':' or '$' is rejected, while one before X or / repeats blanks
// or line ends.
void Layout::parse() {
    const std::string& t = text_;
    std::size_t p = 0;
    auto skip = [&] {
        while (p < t.size() && t[p] == ' ') ++p;
    };
    // A count, a width or a number of digits; one above kMaxNumber is not
    // understood (no layout needs it, and it could not be counted in an int).
    constexpr int kMaxNumber = 9999;
    auto number = [&](int& v) {
        skip();
        if (p >= t.size() || t[p] < '0' || t[p] > '9') return false;
        v = 0;
        const std::size_t from = p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
            v = v * 10 + (t[p++] - '0');
            if (v > kMaxNumber) syntax(t, from);
        }
        return true;
    };
    skip();
    if (p >= t.size() || t[p] != '(') syntax(t, p);
    ++p;
    std::vector<int> open;  // indices of open GroupBegin items
    int depth = 1;
    while (true) {
        skip();
        if (p >= t.size()) syntax(t, p);
        char c = t[p];
        if (c == ',') {
            ++p;
            continue;
        }
        if (c == ')') {
            ++p;
            if (--depth == 0) break;
            int b = open.back();
            open.pop_back();
            // On ')' the group's begin and end items are linked to each other's index.
            items_[static_cast<std::size_t>(b)].link = static_cast<int>(items_.size());
            items_.push_back({Op::GroupEnd, 1, 0, 0, b, 0});
            continue;
        }
        int rep = 1;
        bool hasRep = number(rep);
        skip();
        if (p >= t.size()) syntax(t, p);
        c = t[p];
        char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // Inside a quoted literal two quotes stand for one, and a literal left unclosed is a
        // syntax error.
        if (c == '\'') {
            std::string lit;
            ++p;
            while (true) {
                if (p >= t.size()) syntax(t, p);
                if (t[p] == '\'') {
                    if (p + 1 < t.size() && t[p + 1] == '\'') {
                        lit += '\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                lit += t[p++];
            }
            if (hasRep) syntax(t, p);
            lits_.push_back(lit);
            items_.push_back({Op::Lit, 1, 0, 0, 0, static_cast<int>(lits_.size()) - 1});
        } else if (c == '(') {
            ++p;
            // render starts again from the last group opened at the outer level when values remain
            // after the final item.
            if (depth == 1) reuse_ = static_cast<int>(items_.size());
            ++depth;
            open.push_back(static_cast<int>(items_.size()));
            items_.push_back({Op::GroupBegin, rep, 0, 0, 0, 0});
        } else if (c == '/') {
            ++p;
            items_.push_back({Op::Newline, rep, 0, 0, 0, 0});
        } else if (c == ':' || c == '$') {
            if (hasRep) syntax(t, p);
            ++p;
            items_.push_back({c == ':' ? Op::Stop : Op::Prompt, 1, 0, 0, 0, 0});
        } else if (u == 'X') {
            ++p;
            items_.push_back({Op::Blanks, rep, 0, 0, 0, 0});
        } else if (u == 'A') {
            ++p;
            int w = -1;
            number(w);
            items_.push_back({Op::A, rep, w, 0, 0, 0});
        } else if (u == 'I' || u == 'F' || u == 'E' || u == 'G') {
            ++p;
            int w = 0, d = 0;
            // I, F, E and G need a width above 0, and F, E and G also a point and a decimal count,
            // as in F8.3.
            if (!number(w) || w == 0) syntax(t, p);
            if (u != 'I') {
                skip();
                if (p >= t.size() || t[p] != '.') syntax(t, p);
                ++p;
                if (!number(d)) syntax(t, p);
            }
            Op op = u == 'I' ? Op::I : u == 'F' ? Op::F : u == 'E' ? Op::E : Op::G;
            items_.push_back({op, rep, w, d, 0, 0});
        } else {
            syntax(t, p);
        }
    }
    skip();
    if (p != t.size() || !open.empty()) syntax(t, p);
}

// ---------------------------------------------------------------------------
// Rendering.

namespace {

[[noreturn]] void mismatch(const std::string& layout, char want) {
    errorStop(ErrorCode::LayoutValue,
              std::string("Value of the wrong type for a field ") + want + " in layout " + layout);
}

}  // namespace

// Values are taken in order, and output stops at the first data item or ':' that finds none left:
// "(' N=',I3,' cases')" with no values writes only " N=". A '$' met on the way leaves off the
// final line end, so the line can serve as a prompt.
void Layout::render(const Value* vals, std::size_t n, std::string& out) const {
    std::size_t vi = 0;
    bool prompt = false;
    struct Loop {
        int begin;
        int left;
    };
    Loop stack[16];
    int sp = 0;
    const int end = static_cast<int>(items_.size());
    int pos = 0;
    bool consumedSinceStart = false;
    auto endLine = [&] { out.append("\r\n", 2); };
    auto finish = [&] {
        if (!prompt) endLine();
    };
    while (true) {
        // With values left at the end of the items, the line ends and the walk restarts at reuse_
        // with an empty group stack; a pass that used no value would repeat for ever, so it ends
        // the run as a mismatch.
        if (pos == end) {
            if (vi >= n) return finish();
            if (!consumedSinceStart) mismatch(text_, '?');  // values but no field
            endLine();
            consumedSinceStart = false;
            pos = reuse_;
            sp = 0;
            continue;
        }
        const Item& it = items_[static_cast<std::size_t>(pos)];
        switch (it.op) {
            case Op::Lit:
                out.append(lits_[static_cast<std::size_t>(it.lit)]);
                break;
            case Op::Blanks:
                out.append(static_cast<std::size_t>(it.n), ' ');
                break;
            case Op::Newline:
                for (int k = 0; k < it.n; ++k) endLine();
                break;
            case Op::Stop:
                if (vi >= n) return finish();
                break;
            case Op::Prompt:
                prompt = true;
                break;
            case Op::GroupBegin:
                // Groups nest at most 16 deep here; one level more ends the run as a syntax error
                // at column 1.
                if (sp == 16) syntax(text_, 0);
                stack[sp++] = {pos, it.n};
                break;
            case Op::GroupEnd:
                // Jumping back to the GroupBegin index lets the ++pos below resume at the group's
                // first item without pushing the group again; 2(I3) thus writes I3 twice and then
                // pops.
                if (--stack[sp - 1].left > 0) {
                    pos = stack[sp - 1].begin;
                } else {
                    --sp;
                }
                break;
            default:
                for (int k = 0; k < it.n; ++k) {
                    if (vi >= n) return finish();
                    const Value& v = vals[vi++];
                    consumedSinceStart = true;
                    switch (it.op) {
                        case Op::I:
                            if (v.kind != Value::Kind::Int) mismatch(text_, 'I');
                            field::I(out, it.w, v.i);
                            break;
                        case Op::F:
                            if (v.kind != Value::Kind::Real) mismatch(text_, 'F');
                            field::F(out, it.w, it.d, v.r);
                            break;
                        case Op::E:
                            if (v.kind != Value::Kind::Real) mismatch(text_, 'E');
                            field::E(out, it.w, it.d, v.r);
                            break;
                        case Op::G:
                            if (v.kind != Value::Kind::Real) mismatch(text_, 'G');
                            field::G(out, it.w, it.d, v.r);
                            break;
                        default:
                            if (v.kind != Value::Kind::Text) mismatch(text_, 'A');
                            field::A(out, it.w, v.s);
                            break;
                    }
                }
                break;
        }
        ++pos;
    }
}

// Layouts are kept by the address of the literal, not by its text, so each literal is parsed on
// its first use, where its syntax errors surface, and is shared afterwards. The mutex serialises
// lookups, and no entry is removed here, so l_ stays usable for the rest of the run.
LayoutRef::LayoutRef(const char* literal) {
    static std::mutex lock;
    static std::unordered_map<const char*, std::unique_ptr<Layout>> parsed;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = parsed[literal];
    if (!slot) slot = std::make_unique<Layout>(literal);
    l_ = slot.get();
}

}  // namespace kx
