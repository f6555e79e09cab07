// Line layouts: the notation in which every output line of the suite is
// given, e.g. "(/,' Data sum =',F10.4)".  A layout is parsed once into a
// flat list of items and then rendered with a list of values into text
// lines ending in CR LF.
//
// Items: 'text', n('text'), nX, n/, :, $, groups n(...), Iw, Fw.d, Ew.d,
// Gw.d, A and Aw, each field with an optional repeat count.  When the
// closing parenthesis is reached with values left, the layout is used again
// from its last top-level group on a new line.
//
// A text value goes into its line with every control byte shown as '?'
// (shown_text.h), one for one byte: a data file's title or a typed name can
// then neither act on the terminal nor move the columns after it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "real.h"

namespace kx {

// One value written through a layout: an INTEGER, a REAL or a text.
struct Value {
    enum class Kind : std::uint8_t { Int, Real, Text };
    Kind kind = Kind::Int;
    std::int32_t i = 0;
    float r = 0.0f;
    std::string_view s;

    Value() = default;
    Value(std::int32_t v) : kind(Kind::Int), i(v) {}  // NOLINT
    Value(std::int16_t v) : kind(Kind::Int), i(v) {}  // NOLINT
    Value(Real v) : kind(Kind::Real), r(v.f()) {}     // NOLINT
    Value(float v) : kind(Kind::Real), r(v) {}        // NOLINT
    Value(std::string_view v) : kind(Kind::Text), s(v) {}  // NOLINT
    Value(const char* v) : kind(Kind::Text), s(v) {}       // NOLINT
    Value(const std::string& v) : kind(Kind::Text), s(v) {}  // NOLINT
    Value(double) = delete;
};

// A list of values built up piece by piece (for rows whose length is only
// known at run time, such as a case display).
class Values {
public:
    Values() { v_.reserve(16); }
    Values(std::initializer_list<Value> l) : v_(l) {}
    Values& operator<<(Value x) {
        v_.push_back(x);
        return *this;
    }
    void clear() { v_.clear(); }
    const Value* data() const { return v_.data(); }
    std::size_t size() const { return v_.size(); }

private:
    std::vector<Value> v_;
};

class Layout {
public:
    explicit Layout(std::string_view text);

    // Appends the lines that this layout writes for the values to `out`.
    void render(const Value* vals, std::size_t n, std::string& out) const;
    const std::string& text() const { return text_; }

private:
    enum class Op : std::uint8_t { Lit, Blanks, Newline, Stop, Prompt, I, F, E, G, A, GroupBegin, GroupEnd };
    struct Item {
        Op op;
        int n = 1;      // repeat count (fields, groups, line ends, blanks)
        int w = 0;      // field width; -1 for A without a width
        int d = 0;      // decimals or mantissa digits
        int link = 0;   // group: index of the matching begin or end
        int lit = 0;    // literal: index into lits_
    };
    void parse();
    std::string text_;
    std::vector<Item> items_;
    std::vector<std::string> lits_;
    int reuse_ = 0;  // where layout reuse restarts
};

// A reference to a parsed layout.  Built from a string literal, it parses the
// text on first use and keeps the result for every later write from the same
// literal.
class LayoutRef {
public:
    LayoutRef(const Layout& l) : l_(&l) {}  // NOLINT
    LayoutRef(const char* literal);        // NOLINT
    const Layout& operator*() const { return *l_; }
    const Layout* operator->() const { return l_; }

private:
    const Layout* l_;
};

// The single fields, exposed for the free-form writer and for tests.
namespace field {
void I(std::string& out, int w, std::int32_t v);
void F(std::string& out, int w, int d, float v);
void E(std::string& out, int w, int d, float v);
void G(std::string& out, int w, int d, float v);
void A(std::string& out, int w, std::string_view s);
}  // namespace field

// Exact decimal digits of a float: |v| = 0.digits x 10**exp (no leading
// zeros; empty for zero).
struct Decimal {
    std::string digits;
    int exp = 0;
};
Decimal exactDecimal(float v);

}  // namespace kx
