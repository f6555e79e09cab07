// Free-form writing: the short notices written without a layout and the
// records of the scratch file.  Texts as they are (a control byte shown as
// '?', as the A field shows it), INTEGERs in 12 columns, REALs in 16; a
// write ends its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layout.h"
#include "real.h"
#include "sinks.h"

namespace kx {

struct FreeItem {
    Value v;
    FreeItem(std::int32_t x) : v(x) {}          // NOLINT
    FreeItem(Real x) : v(x) {}                  // NOLINT
    FreeItem(std::string_view x) : v(x) {}      // NOLINT
    FreeItem(const char* x) : v(x) {}           // NOLINT
    FreeItem(const std::string& x) : v(x) {}    // NOLINT
};

void freeWriteItems(Sink& sink, const FreeItem* items, std::size_t n);
// The same line (or lines) appended to a text instead of written.
void freeFormat(std::string& text, const FreeItem* items, std::size_t n);
// One free-form write of the n REALs v[0..n-1].
void freeWriteReals(Sink& sink, const Real* v, std::size_t n);
// The 16-column text of a REAL in a free-form write.
std::string freeReal(float v);
// The same through the fields of the layouts, the reference for freeReal's
// integer arithmetic in the fixed form.
std::string freeRealPlain(float v);

template <class... T>
void freeWrite(Sink& sink, const T&... items) {
    FreeItem list[] = {FreeItem(items)...};
    freeWriteItems(sink, list, sizeof...(T));
}
template <class... T>
void freeWriteConsole(const T&... items) {
    freeWrite(consoleOut(), items...);
}
template <class... T>
void freeText(std::string& text, const T&... items) {
    FreeItem list[] = {FreeItem(items)...};
    freeFormat(text, list, sizeof...(T));
}

}  // namespace kx
