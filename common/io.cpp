#include "io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "errorstop.h"

namespace kx {

// ---------------------------------------------------------------------------
// Sinks and sources.

void Sink::write(std::string_view bytes) {
    if (!f_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size() && failure_)
        errorStop(ErrorCode::FileFailure, failure_);
    atLineStart_ = bytes.back() == '\n';
}

void Sink::flush() {
    if (f_) std::fflush(f_);
}

bool LineSource::next(std::string& line) {
    if (beforeRead_) beforeRead_();
    line.clear();
    if (!f_) return false;
    int c;
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {  // one thread reads a source
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(f_)) errorStop(ErrorCode::FileFailure, "A file could not be read");
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

void flushConsole() { consoleOut().flush(); }

// Writes out what a stream holds back; false when that, or any write to
// the stream before it, did not reach the file.  A short text fails only
// here, when the stream first passes it on.
bool flushed(std::FILE* f) { return std::fflush(f) == 0 && !std::ferror(f); }

}  // namespace

Sink& consoleOut() {
    static Sink s = [] {
        // Whole lines go out at once on a terminal; a pipe gets large blocks
        // and every prompt is flushed before the program waits for input.
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof buffer);
        return Sink(stdout);
    }();
    return s;
}

LineSource& consoleIn() {
    static LineSource s = [] {
        LineSource src(stdin);
        src.setBeforeRead(flushConsole);
        return src;
    }();
    return s;
}

Sink& runLog() {
    static Sink s;
    return s;
}

std::string& detail::scratch() {
    static std::string buf;
    return buf;
}

// ---------------------------------------------------------------------------
// Free-form reading.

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

void assign(const ReadTarget& t, std::string_view token) {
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
        if (std::isinf(v)) badValue(token, "a number");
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

    enum class Kind { Value, Null, Slash };
    struct Item {
        Kind kind;
        std::string_view text;
    };

    Item next() {
        while (true) {
            while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
            if (!haveLine_ || pos_ >= line_.size()) {
                if (!src_.next(line_))
                    errorStop(ErrorCode::EndOfInput, "End of input while a value is still needed");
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

}  // namespace

void readFree(LineSource& src, const ReadTarget* targets, std::size_t n) {
    readFreeEach(src, n, [targets](std::size_t k) { return targets[k]; });
}

void readFreeEach(LineSource& src, std::size_t n, TargetFn target, void* context) {
    ListReader reader(src);
    std::size_t k = 0;
    while (k < n) {
        ListReader::Item item = reader.next();
        if (item.kind == ListReader::Kind::Slash) return;
        if (item.kind == ListReader::Kind::Null) {
            ++k;
            continue;
        }
        std::string_view t = item.text;
        std::size_t star = t.find('*');
        if (star == std::string_view::npos) {
            assign(target(context, k++), t);
            continue;
        }
        std::string_view count = t.substr(0, star);
        std::string_view value = t.substr(star + 1);
        if (count.empty() || count.size() > 9 || !integerForm(count) || count[0] == '+' || count[0] == '-')
            badValue(t, "a repeat count");
        long r = std::strtol(std::string(count).c_str(), nullptr, 10);
        if (r < 1) badValue(t, "a repeat count");
        for (long j = 0; j < r && k < n; ++j) {
            if (value.empty()) {
                ++k;
            } else {
                assign(target(context, k++), value);
            }
        }
    }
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
    if (!src.next(line)) errorStop(ErrorCode::EndOfInput, "End of input while an answer is still needed");
    line.resize(n, ' ');
    return line;
}

std::string readAnswer(std::size_t n) { return readLine(consoleIn(), n); }

char readAnswer1() { return readAnswer(1)[0]; }

// ---------------------------------------------------------------------------
// Free-form writing.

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
            text.assign(v.s);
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

// ---------------------------------------------------------------------------
// Pauses and stops.

namespace {

// Writes out what the run log holds back; a log that cannot take it ends the
// run with the error stop, as any failure to write it does.
void flushRunLog() {
    std::FILE* f = runLog().file();
    if (f && !flushed(f)) errorStop(ErrorCode::FileFailure, "The run log KX.LOG could not be written");
}

}  // namespace

void pause(std::string_view text) {
    flushRunLog();
    consoleOut().write(text);
    std::string ignored;
    consoleIn().next(ignored);
}

void closeRunLog() {
    flushRunLog();
    if (std::FILE* f = runLog().file()) {
        runLog().attach(nullptr);
        if (std::fclose(f) != 0) errorStop(ErrorCode::FileFailure, "The run log KX.LOG could not be written");
    }
}

void finishRun() {
    consoleOut().flush();
    std::fflush(nullptr);
}

void stop() {
    flushRunLog();
    finishRun();
    std::exit(0);
}

void stopText(std::string_view text) {
    consoleOut().write(text);
    consoleOut().write("\r\n");
    stop();
}

// ---------------------------------------------------------------------------
// Files.

std::FILE* openExisting(const std::string& name) {
    if (name.empty()) return nullptr;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

namespace {

// True when the file described by `named` is the one open as `f`.
bool isOpenFile(const struct stat& named, std::FILE* f) {
    struct stat open;
    return f && fstat(fileno(f), &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

bool sameFile(const std::string& name, std::FILE* f) {
    struct stat named;
    return f && stat(name.c_str(), &named) == 0 && isOpenFile(named, f);
}

namespace {

// The data file of the run, by its place on disk (it may be closed by now).
struct FileIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

FileIdentity& dataFileIdentity() {
    static FileIdentity id;
    return id;
}

}  // namespace

void protectDataFile(std::FILE* f) {
    struct stat st;
    FileIdentity& id = dataFileIdentity();
    id = FileIdentity();
    if (f && fstat(fileno(f), &st) == 0) id = {true, st.st_dev, st.st_ino};
}

std::FILE* openReplace(const std::string& name) {
    if (name.empty()) return nullptr;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        const FileIdentity& data = dataFileIdentity();
        if (data.known && st.st_dev == data.dev && st.st_ino == data.ino) return nullptr;
        if (isOpenFile(st, runLog().file())) return nullptr;
    }
    return std::fopen(name.c_str(), "wb");
}

bool OutputFile::close() {
    std::FILE* f = sink_.file();
    if (!f) return true;
    sink_ = Sink(nullptr, nullptr);
    const bool ok = flushed(f);
    return std::fclose(f) == 0 && ok;
}

std::string trimRight(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

namespace {

constexpr const char* kScratchFailure = "The scratch file could not be written";

}  // namespace

ScratchFile::ScratchFile() : f_(std::tmpfile()), sink_(f_, kScratchFailure), src_(f_) {
    if (!f_) errorStop(ErrorCode::FileFailure, "The scratch file could not be created");
}

ScratchFile::~ScratchFile() { close(); }

LineSource& ScratchFile::rewind() {
    if (!flushed(f_)) errorStop(ErrorCode::FileFailure, kScratchFailure);
    std::rewind(f_);
    return src_;
}

void ScratchFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    sink_ = Sink();
    src_ = LineSource(nullptr);
}

}  // namespace kx
