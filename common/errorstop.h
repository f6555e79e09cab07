// The error stop: the end of a run on input that cannot be read, an array
// index outside its bounds, an impossible square root, logarithm or power,
// a value formed from the data beyond the range of single precision, or
// memory that cannot be had (memory.h).  The report goes to the console
// only:
//   *ERR* AB-01 <message>
// A fault that the user's data or answers can reach is told in the user's
// words, and the program's own names for it follow as the detail:
//   *ERR* AB-01 <words> (<place>) [<detail>]
// then one line for each of the suite's routines active at that moment,
// innermost first, with the source line being executed and its file.
//
// Work spread over threads (threads.h) works out its items inside
// FirstStop::attempt: there an error stop does not end the run but is
// recorded against the item, which is left.  The thread that spread the
// work takes the results in the order of the items and makes the error stop
// of the first failed item when it reaches it, so that the run writes what
// a loop over the items one after the other writes, on any number of
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace kx {

enum class ErrorCode {
    EndOfInput,     // IO-01
    BadValue,       // IO-02
    IntegerRange,   // IO-03
    FileFailure,    // IO-04
    LineTooLong,    // IO-05
    Bounds,         // AB-01
    SquareRoot,     // MA-01
    Logarithm,      // MA-02
    Power,          // MA-03
    IntegerDivide,  // MA-04
    Range,          // MA-05: a value formed from the data beyond the range of single precision
    LayoutSyntax,   // LF-01
    LayoutValue,    // LF-02
    Memory,         // ME-01
};

// "IO-01" and so on.
std::string errorTag(ErrorCode code);

[[noreturn]] void errorStop(ErrorCode code, std::string_view message);

// The error stop of a fault that the user's data or answers reached.
// `words` say what is wrong in the words of the dialogue and the data file:
// the value, where it is, the limit it passed.  `detail` names the fault as
// the program met it (an array and an index, the value of a square root),
// for a report of a fault in the program; it ends the message line, in
// brackets, after the place (if any).
[[noreturn]] void errorStop(ErrorCode code, std::string_view words, std::string_view detail);

// A place that the error stop's report names after its message, in
// parentheses: the file being read and where in it.  A reader names its
// place for as long as it reads (PlaceInReports).
class ErrorPlace {
public:
    // The words that name the place; empty when there is nothing to name.
    virtual std::string describe() const = 0;

protected:
    ~ErrorPlace() = default;
};

// While it lives, every error stop raised on this thread names `place`.
class PlaceInReports {
public:
    explicit PlaceInReports(const ErrorPlace& place);
    ~PlaceInReports();
    PlaceInReports(const PlaceInReports&) = delete;
    PlaceInReports& operator=(const PlaceInReports&) = delete;

private:
    const ErrorPlace* outer_;
};

namespace detail {

// An error stop raised inside FirstStop::attempt, carried to it.
struct StopRaised {
    ErrorCode code = ErrorCode::Bounds;
    std::string message;
    // The report's lines of the routines of the item's work that were
    // active when it was raised, from the fault out to the attempt.
    std::string routines;
};

// Counts the attempts under way on this thread: an error stop raised
// while there is one is carried to it.
void enterAttempt();
void leaveAttempt();

// The error stop for memory that cannot be had, raised by the handler of
// operator new (memory.h): inside an attempt it is carried to the attempt
// as a MemoryStop, which a std::bad_alloc is, as the handler may throw
// nothing else.
struct MemoryStop : std::bad_alloc {
    explicit MemoryStop(StopRaised&& r) : raised(std::move(r)) {}
    StopRaised raised;
};
[[noreturn]] void memoryStop(std::string_view words);
// The same made at once, without taking memory: where even the words of
// the message could not be had.
[[noreturn]] void memoryReport(std::string_view words);

}  // namespace detail

// The first error stop, in the order of the items, among items worked out
// apart (on any threads, in any order).
class FirstStop {
public:
    // Works out `item` with f() unless an item before it is known to have
    // failed.  An error stop raised by f on this thread is recorded against
    // the item and f is left.  True when f ran to its end.
    template <class F>
    bool attempt(std::int64_t item, F&& f);

    bool failed() const { return first() != kNone; }
    // The first item that failed (so far), or the largest int64 when none.
    std::int64_t first() const { return first_.load(std::memory_order_acquire); }
    // Called before the results of `item` are taken: from the first failed
    // item on, ends the run with its error stop.
    void reach(std::int64_t item) const {
        if (item >= first()) stop();
    }
    // Ends the run with the error stop of the first failed item: its
    // report, with the routines of the failed work and then those of the
    // thread that calls this.
    [[noreturn]] void stop() const;

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    void record(std::int64_t item, detail::StopRaised&& raised);

    std::atomic<std::int64_t> first_{kNone};
    mutable std::mutex mutex_;
    mutable detail::StopRaised raised_;  // of the first failed item (taken by stop())
};

template <class F>
bool FirstStop::attempt(std::int64_t item, F&& f) {
    if (item > first()) return false;
    struct Under {
        Under() { detail::enterAttempt(); }
        ~Under() { detail::leaveAttempt(); }
    };
    try {
        Under under;
        f();
    } catch (detail::StopRaised& raised) {
        record(item, std::move(raised));
        return false;
    } catch (detail::MemoryStop& stop) {
        record(item, std::move(stop.raised));
        return false;
    }
    return true;
}

// The message as the report shows it: every byte that is not printable
// text (shown_text.h: a control character 0x00 to 0x1F or 0x7F, the tab
// included, a byte that is not part of a valid UTF-8 sequence, and the
// UTF-8 form of a C1 control, U+0080 to U+009F, or of a mark that reorders
// text, U+202A to U+202E and U+2066 to U+2069) is written \xNN (two
// lower-case hex digits), so that what a data file or an answer holds can
// neither hide in the report nor act on the terminal; valid UTF-8 text (a
// file name such as données.dat) stays as it is.
std::string shownInReport(std::string_view message);

// Reads the debug information that the report names the source lines from
// now, instead of at the first error stop; a process that forks many runs
// (the dialogue fuzz target's program) reads it once for all of them.
void prepareErrorReport();

// Integer division that ends the run on a zero divisor.
int idiv(int a, int b);
int imod(int a, int b);

}  // namespace kx
