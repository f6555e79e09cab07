// Free-form reading: the numbers typed at a prompt and the counts and values
// of a data file, and the answer lines of letters and names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "real.h"
#include "sinks.h"

namespace kx {

// One read statement fills the targets in order, starting on a new line and
// discarding the rest of the last line used.  Blanks, tabs and commas
// separate values; r*v repeats a value; r* and two commas in a row leave
// targets unchanged; a slash ends the read.  A value of the wrong form (a
// REAL beyond the range of single precision among them) or the end of the
// input ends the run with the error stop.  Read from a data file, the
// report names the file, the line and, where the read is given its
// ValueNames, the value being read.

struct ReadTarget {
    enum class Kind { Int32, Int16, Real } kind;
    void* p;
    ReadTarget(std::int32_t& v) : kind(Kind::Int32), p(&v) {}  // NOLINT
    ReadTarget(std::int16_t& v) : kind(Kind::Int16), p(&v) {}  // NOLINT
    ReadTarget(Real& v) : kind(Kind::Real), p(&v) {}           // NOLINT
};

// What value k (from 0) of a read is, in the words of a report: "case 2 of
// 8, variable 1", "the number of cases".
using ValueNames = std::function<std::string(std::size_t k)>;

void readFree(LineSource& src, const ReadTarget* targets, std::size_t n, const ValueNames& names = {});

// One read statement of n values whose targets are named one at a time, as
// each value arrives (a subscript out of bounds stops the read there).
using TargetFn = ReadTarget (*)(void* context, std::size_t k);
void readFreeEach(LineSource& src, std::size_t n, TargetFn target, void* context, const ValueNames& names = {});

template <class F>
void readFreeEach(LineSource& src, std::size_t n, F&& target, const ValueNames& names = {}) {
    readFreeEach(
        src, n, [](void* c, std::size_t k) { return (*static_cast<std::remove_reference_t<F>*>(c))(k); },
        static_cast<void*>(&target), names);
}

template <class... T>
void readFree(LineSource& src, T&... targets) {
    ReadTarget list[] = {ReadTarget(targets)...};
    readFree(src, list, sizeof...(T));
}

// The value of a REAL of the plain forms, as strtof gives it, where a
// shortcut is exact; false otherwise (the reader then uses strtof).
bool readRealExactly(std::string_view text, float& out);

// Console shorthands.  readInt and readReal start from 0, so an answer that
// leaves the value unchanged ("/" or ",") gives 0; readInto keeps what the
// variable held, as a question asked again must.
std::int32_t readInt();
Real readReal();
void readInto(std::int32_t& v);
void readInto(Real& v);

// Answer line: the first n characters of the next console line, blank-padded.
std::string readAnswer(std::size_t n);
// The whole of the next console line.
std::string readAnswerLine();
// One-character answer: the first character of the next line (a blank for an
// empty line).
char readAnswer1();
// The first `n` characters of the next line of any source, blank-padded.
// A data file that has no more lines ends the run with the error stop
// that says so (for its first line: that the file is empty).
std::string readLine(LineSource& src, std::size_t n);

}  // namespace kx
