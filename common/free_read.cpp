#include "free_read.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "errorstop.h"

namespace kx {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, optionally signed: the form of an INTEGER value.
bool integerForm(std::string_view t) {
    std::size_t p = 0;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    if (p == t.size()) return false;
    for (; p < t.size(); ++p)
        if (!isDigit(t[p])) return false;
    return true;
}

// The form of a REAL value, rewritten in the form strtof reads; empty when
// the text is not a number.
std::string realForm(std::string_view t) {
    std::string s;
    std::size_t p = 0;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) s += t[p++];
    std::size_t digits = 0;
    while (p < t.size() && isDigit(t[p])) s += t[p++], ++digits;
    if (p < t.size() && t[p] == '.') {
        s += t[p++];
        while (p < t.size() && isDigit(t[p])) s += t[p++], ++digits;
    }
    if (digits == 0) return {};
    if (p == t.size()) return s;
    char c = t[p];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
        ++p;
    } else if (c != '+' && c != '-') {
        return {};
    }
    s += 'e';
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) s += t[p++];
    std::size_t expDigits = 0;
    while (p < t.size() && isDigit(t[p])) s += t[p++], ++expDigits;
    if (expDigits == 0 || p != t.size()) return {};
    return s;
}

[[noreturn]] void badValue(std::string_view token, const char* wanted) {
    errorStop(ErrorCode::BadValue,
              "Value not of the required form (" + std::string(wanted) + "): '" + std::string(token) + "'");
}

}  // namespace

// A REAL of the plain forms [sign]digits[.digits][E[sign]digits] worked out
// without strtof where that is exact: the digits as an integer N below
// 2**53 and a power of ten up to 10**22 are exact doubles, so N x 10**e or
// N / 10**-e is the double nearest the decimal value; that double rounds to
// the float nearest the value unless it lies exactly half-way between two
// floats (then the decimal value may lie off the half-way point, and the
// answer is left to strtof).  False when the text is not of these forms or
// the shortcut is not exact.
bool readRealExactly(std::string_view t, float& value) {
    static const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t p = 0;
    bool negative = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
    std::uint64_t N = 0;
    int digits = 0, scale = 0;
    bool any = false;
    for (; p < t.size() && isDigit(t[p]); ++p, any = true) {
        if (N == 0 && t[p] == '0') continue;  // leading zeros carry nothing
        if (++digits > 17) return false;
        N = N * 10 + static_cast<std::uint64_t>(t[p] - '0');
    }
    if (p < t.size() && t[p] == '.') {
        for (++p; p < t.size() && isDigit(t[p]); ++p, any = true) {
            --scale;
            if (N == 0 && t[p] == '0') continue;
            if (++digits > 17) return false;
            N = N * 10 + static_cast<std::uint64_t>(t[p] - '0');
        }
    }
    if (!any) return false;
    if (p < t.size()) {
        if (t[p] != 'E' && t[p] != 'e') return false;
        ++p;
        bool expNegative = false;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) expNegative = t[p++] == '-';
        int e = 0, expDigits = 0;
        for (; p < t.size() && isDigit(t[p]); ++p) {
            if (++expDigits > 4) return false;
            e = e * 10 + (t[p] - '0');
        }
        if (expDigits == 0 || p != t.size()) return false;
        scale += expNegative ? -e : e;
    }
    if (N == 0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    if (N >= (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    const double q = scale < 0 ? double(N) / kPow10[-scale] : double(N) * kPow10[scale];
    // Outside the normal floats the half-way test below does not hold.
    if (!(q >= 0x1p-126 && q < 0x1p127)) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return false;  // half-way
    const float f = static_cast<float>(q);
    value = negative ? -f : f;
    return true;
}

namespace {

// `inFile`: a value of a data file, where a REAL beyond the range of single
// precision is reported as such; a typed answer keeps the words it has
// always had.
void assign(const ReadTarget& t, std::string_view token, bool inFile) {
    if (t.kind == ReadTarget::Kind::Real) {
        float quick;
        if (readRealExactly(token, quick)) {
            *static_cast<Real*>(t.p) = Real(quick);
            return;
        }
        std::string s = realForm(token);
        if (s.empty()) badValue(token, "a number");
        // A value beyond the largest single-precision number would become an
        // infinity, which no number of the required form stands for; a value
        // below the smallest keeps what rounding gives.
        const float v = std::strtof(s.c_str(), nullptr);
        if (std::isinf(v)) {
            if (inFile)
                errorStop(ErrorCode::BadValue,
                          "Value beyond the range of single precision: '" + std::string(token) + "'");
            badValue(token, "a number");
        }
        *static_cast<Real*>(t.p) = Real(v);
        return;
    }
    if (!integerForm(token)) badValue(token, "an integer");
    errno = 0;
    long long v = std::strtoll(std::string(token).c_str(), nullptr, 10);
    if (t.kind == ReadTarget::Kind::Int32) {
        if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            errorStop(ErrorCode::IntegerRange, "Integer outside its range: " + std::string(token));
        *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(v);
    } else {
        if (errno == ERANGE || v < INT16_MIN || v > INT16_MAX)
            errorStop(ErrorCode::IntegerRange, "Integer outside its range: " + std::string(token));
        *static_cast<std::int16_t*>(t.p) = static_cast<std::int16_t>(v);
    }
}

// One read statement walking over the lines of a source.
class ListReader {
public:
    explicit ListReader(LineSource& src) : src_(src) {}

    enum class Kind { Value, Null, Slash, End };
    struct Item {
        Kind kind;
        std::string_view text;
    };

    Item next() {
        while (true) {
            while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
            if (!haveLine_ || pos_ >= line_.size()) {
                if (!src_.next(line_)) return {Kind::End, {}};
                haveLine_ = true;
                pos_ = 0;
                continue;
            }
            char c = line_[pos_];
            if (c == ',') {
                ++pos_;
                if (separated_) return {Kind::Null, {}};
                separated_ = true;
                continue;
            }
            if (c == '/') return {Kind::Slash, {}};
            std::size_t start = pos_;
            while (pos_ < line_.size() && !isBlank(line_[pos_]) && line_[pos_] != ',' && line_[pos_] != '/')
                ++pos_;
            separated_ = false;
            return {Kind::Value, std::string_view(line_).substr(start, pos_ - start)};
        }
    }

private:
    LineSource& src_;
    std::string line_;
    std::size_t pos_ = 0;
    bool haveLine_ = false;
    bool separated_ = true;  // a comma now stands for an empty value
};

// The place of a read from a data file: the file, the line and the value
// being read.
class ReadPlace : public ErrorPlace {
public:
    ReadPlace(const LineSource& src, const ValueNames& names) : src_(src), names_(names) {}
    std::size_t value = 0;  // the value being read, from 0
    std::string describe() const override {
        std::string words = "data file '" + src_.name() + "', line " + std::to_string(src_.lines());
        if (names_) words += ", " + names_(value);
        return words;
    }

private:
    const LineSource& src_;
    const ValueNames& names_;
};

// The end of a data file with `needed` values of the read still wanted,
// the first of them value k.
[[noreturn]] void dataFileEnded(const LineSource& src, std::size_t needed, std::size_t k, const ValueNames& names) {
    std::string text = "Data file '" + src.name() + "' ended after line " + std::to_string(src.lines()) + " with " +
                       std::to_string(needed) + (needed == 1 ? " value" : " values") + " still needed";
    if (names) text += (needed == 1 ? ", " : ", from ") + names(k);
    errorStop(ErrorCode::EndOfInput, text);
}

}  // namespace

void readFree(LineSource& src, const ReadTarget* targets, std::size_t n, const ValueNames& names) {
    readFreeEach(src, n, [targets](std::size_t k) { return targets[k]; }, names);
}

void readFreeEach(LineSource& src, std::size_t n, TargetFn target, void* context, const ValueNames& names) {
    const bool inFile = !src.name().empty();
    ReadPlace place(src, names);
    std::optional<PlaceInReports> named;
    if (inFile) named.emplace(place);
    ListReader reader(src);
    std::size_t& k = place.value;
    while (k < n) {
        ListReader::Item item = reader.next();
        if (item.kind == ListReader::Kind::Slash) return;
        if (item.kind == ListReader::Kind::End) break;
        if (item.kind == ListReader::Kind::Null) {
            ++k;
            continue;
        }
        std::string_view t = item.text;
        std::size_t star = t.find('*');
        if (star == std::string_view::npos) {
            assign(target(context, k), t, inFile);
            ++k;
            continue;
        }
        std::string_view count = t.substr(0, star);
        std::string_view value = t.substr(star + 1);
        if (count.empty() || count.size() > 9 || !integerForm(count) || count[0] == '+' || count[0] == '-')
            badValue(t, "a repeat count");
        long r = std::strtol(std::string(count).c_str(), nullptr, 10);
        if (r < 1) badValue(t, "a repeat count");
        for (long j = 0; j < r && k < n; ++j) {
            if (!value.empty()) assign(target(context, k), value, inFile);
            ++k;
        }
    }
    if (k == n) return;
    named.reset();
    if (inFile) dataFileEnded(src, n - k, k, names);
    errorStop(ErrorCode::EndOfInput, "End of input while a value is still needed");
}

std::int32_t readInt() {
    std::int32_t v = 0;
    readFree(consoleIn(), v);
    return v;
}

Real readReal() {
    Real v = 0.0f;
    readFree(consoleIn(), v);
    return v;
}

void readInto(std::int32_t& v) { readFree(consoleIn(), v); }

void readInto(Real& v) { readFree(consoleIn(), v); }

std::string readLine(LineSource& src, std::size_t n) {
    std::string line;
    if (!src.next(line)) {
        if (src.name().empty()) errorStop(ErrorCode::EndOfInput, "End of input while an answer is still needed");
        if (src.lines() == 0) errorStop(ErrorCode::EndOfInput, "Data file '" + src.name() + "' is empty");
        errorStop(ErrorCode::EndOfInput,
                  "Data file '" + src.name() + "' ended after line " + std::to_string(src.lines()));
    }
    line.resize(n, ' ');
    return line;
}

std::string readAnswer(std::size_t n) { return readLine(consoleIn(), n); }

std::string readAnswerLine() {
    std::string line;
    if (!consoleIn().next(line)) errorStop(ErrorCode::EndOfInput, "End of input while an answer is still needed");
    return line;
}

char readAnswer1() { return readAnswer(1)[0]; }

}  // namespace kx
