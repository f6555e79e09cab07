// The error stop: the end of a run on input that cannot be read, an array
// index outside its bounds, or an impossible square root, logarithm or
// power.  The report goes to the console only:
//   *ERR* AB-01 <message>
// then one line for each of the suite's routines active at that moment,
// innermost first, with the source line being executed and its file.
#pragma once

#include <string>
#include <string_view>

namespace kx {

enum class ErrorCode {
    EndOfInput,     // IO-01
    BadValue,       // IO-02
    IntegerRange,   // IO-03
    FileFailure,    // IO-04
    Bounds,         // AB-01
    SquareRoot,     // MA-01
    Logarithm,      // MA-02
    Power,          // MA-03
    IntegerDivide,  // MA-04
    LayoutSyntax,   // LF-01
    LayoutValue,    // LF-02
};

// "IO-01" and so on.
std::string errorTag(ErrorCode code);

[[noreturn]] void errorStop(ErrorCode code, std::string_view message);

// Reads the debug information that the report names the source lines from
// now, instead of at the first error stop; a process that forks many runs
// (the dialogue fuzz target's program) reads it once for all of them.
void prepareErrorReport();

// Integer division that ends the run on a zero divisor.
int idiv(int a, int b);
int imod(int a, int b);

}  // namespace kx
