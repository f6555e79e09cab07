#include "errorstop.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io.h"
#include "memory.h"

#ifndef KX_SOURCE_ROOT
#define KX_SOURCE_ROOT ""
#endif

namespace kx {

namespace {

struct Frame {
    std::string file;
    int line;
    std::string routine;
};

// Files of the run-time layer (reading, writing, checked arithmetic and
// subscripts, the reports in the user's words, this report): their frames
// are where a fault is detected, not routines of the program, and are left
// out of the report.
bool runtimeFile(const std::string& rel) {
    static const char* const layer[] = {
        "common/errorstop.cpp", "common/errorstop.h", "common/sinks.cpp",  "common/sinks.h",
        "common/free_read.cpp", "common/free_read.h", "common/free_write.cpp", "common/free_write.h",
        "common/files.cpp",     "common/files.h",     "common/real.cpp",   "common/real.h",
        "common/array.h",       "common/layout.cpp",  "common/layout.h",   "common/user_words.cpp",
        "common/user_words.h",  "common/memory.cpp",  "common/memory.h"};
    for (const char* f : layer)
        if (rel == f) return true;
    return false;
}

std::string shortName(const char* mangled) {
    if (!mangled) return "?";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : mangled;
    // Drop the parameter list and any namespace or class prefix.
    int depth = 0;
    for (std::size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == '(' && depth == 0) {
            name.resize(k);
            break;
        }
    }
    std::size_t colon = name.rfind("::");
    if (colon != std::string::npos && name.find('<') == std::string::npos) name = name.substr(colon + 2);
    return name;
}

struct Walk {
    std::vector<Frame> frames;
    // Stop at the innermost FirstStop::attempt (a frame of errorstop.h): the
    // frames of the work of one item.
    bool toAttempt = false;
};

int collect(void* data, uintptr_t, const char* filename, int lineno, const char* function) {
    auto* walk = static_cast<Walk*>(data);
    if (!filename) return 0;
    // Memory that cannot be had ends the walk with the routines found so
    // far (no exception may pass the reader of the debug information).
    try {
        std::string file = filename;
        const std::string root = KX_SOURCE_ROOT;
        if (root.empty() || file.compare(0, root.size(), root) != 0) return 0;
        std::string rel = file.substr(root.size());
        if (walk->toAttempt && rel == "common/errorstop.h") return 1;
        if (runtimeFile(rel)) return 0;
        walk->frames.push_back({rel, lineno, shortName(function)});
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

void ignoreError(void*, const char*, int) {}

// The routines active on this thread, innermost first; with toAttempt,
// only those of the work of the item being attempted.  Reading the debug
// information takes some tens of MB: where the memory for it cannot be had,
// the routines found so far (if any).
std::vector<Frame> activeRoutines(bool toAttempt = false) {
    const detail::ReportingMemory reportMemory;
    // The debug information is read once, by one thread at a time.
    static std::mutex reading;
    std::lock_guard<std::mutex> hold(reading);
    Walk walk;
    walk.toAttempt = toAttempt;
    static backtrace_state* state = backtrace_create_state(nullptr, 0, ignoreError, nullptr);
    if (state) backtrace_full(state, 0, collect, ignoreError, &walk);
    return walk.frames;
}

std::string routineLines(const std::vector<Frame>& frames) {
    std::string lines;
    for (const Frame& f : frames)
        lines += "      at line " + std::to_string(f.line) + " of " + f.file + " (" + f.routine + ")\r\n";
    return lines;
}

// The routine lines of this thread (with toAttempt, of the item's work);
// none where the memory for them cannot be had.
std::string routineLinesHere(bool toAttempt = false) {
    const detail::ReportingMemory reportMemory;
    try {
        return routineLines(activeRoutines(toAttempt));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Hands the message as the report shows it (shownInReport) to put(piece),
// piece by piece, without taking memory.
template <class Put>
void show(std::string_view message, Put put);

// Writes the report (the routines of the failed work, if any, then those of
// this thread) and ends the run.
[[noreturn]] void report(ErrorCode code, std::string_view message, const std::string& workRoutines) {
    // A fault while this thread reports a fault ends the run at once.
    static thread_local bool reporting = false;
    if (reporting) std::_Exit(3);
    // One report at a time: a thread that comes second waits while the
    // first ends the run.  (Nothing is held across the end of the run: a
    // harness that catches it goes on from there.)
    static std::atomic<bool> busy{false};
    while (busy.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reporting = true;
    // The first line takes no memory, so that it is written whatever the
    // memory left.  The routine lines come from the reserve kept for the
    // report where the system has none left, and go without where reading
    // them takes what is left; the report of memory that could not be had
    // names no routines (reading them takes some tens of MB).
    const detail::ReportingMemory reportMemory;
    Sink& con = consoleOut();
    if (!con.atLineStart()) con.write("\r\n");
    con.write("*ERR* ");
    con.write(errorTag(code));
    con.write(" ");
    show(message, [&](std::string_view piece) { con.write(piece); });
    con.write("\r\n");
    con.write(workRoutines);
    if (code != ErrorCode::Memory) con.write(routineLinesHere());
    finishRun();
    reporting = false;  // the report is out; a harness that catches the end of a run may start another
    busy.store(false);
    std::exit(kRunErrorStop);
}

}  // namespace

namespace {
// The attempts under way on this thread.
thread_local int attempts = 0;
// The place that the error stops of this thread name.
thread_local const ErrorPlace* namedPlace = nullptr;
}  // namespace

PlaceInReports::PlaceInReports(const ErrorPlace& place) : outer_(namedPlace) { namedPlace = &place; }
PlaceInReports::~PlaceInReports() { namedPlace = outer_; }

void detail::enterAttempt() { ++attempts; }
void detail::leaveAttempt() { --attempts; }

std::string errorTag(ErrorCode code) {
    switch (code) {
        case ErrorCode::EndOfInput: return "IO-01";
        case ErrorCode::BadValue: return "IO-02";
        case ErrorCode::IntegerRange: return "IO-03";
        case ErrorCode::FileFailure: return "IO-04";
        case ErrorCode::LineTooLong: return "IO-05";
        case ErrorCode::Bounds: return "AB-01";
        case ErrorCode::SquareRoot: return "MA-01";
        case ErrorCode::Logarithm: return "MA-02";
        case ErrorCode::Power: return "MA-03";
        case ErrorCode::IntegerDivide: return "MA-04";
        case ErrorCode::LayoutSyntax: return "LF-01";
        case ErrorCode::LayoutValue: return "LF-02";
        case ErrorCode::Memory: return "ME-01";
    }
    return "XX-00";
}

namespace {

// The length of the valid UTF-8 sequence at the start of `s` that does not
// encode a C1 control; 0 when there is none.
std::size_t printableSequence(std::string_view s) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(0);
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0x20 && lead < 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    else return 0;  // a control, DEL, a byte that cannot lead
    // No longer form than needed, no surrogate, nothing beyond U+10FFFF,
    // and no C1 control (C2 80 to C2 9F).
    if (lead == 0xC2) lo = 0xA0;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return n;
}

template <class Put>
void show(std::string_view message, Put put) {
    static const char hex[] = "0123456789abcdef";
    while (!message.empty()) {
        std::size_t n = printableSequence(message);
        if (n > 0) {
            put(message.substr(0, n));
        } else {
            const unsigned char b = static_cast<unsigned char>(message[0]);
            const char escaped[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
            put(std::string_view(escaped, sizeof escaped));
            n = 1;
        }
        message.remove_prefix(n);
    }
}

}  // namespace

std::string shownInReport(std::string_view message) {
    std::string shown;
    show(message, [&](std::string_view piece) { shown.append(piece); });
    return shown;
}

void errorStop(ErrorCode code, std::string_view message) { errorStop(code, message, {}); }

namespace {

// The message: the words, the place named (if any) and the detail.
std::string messageOf(std::string_view words, std::string_view detail) {
    std::string text(words);
    if (namedPlace) {
        const std::string where = namedPlace->describe();
        if (!where.empty()) text += " (" + where + ")";
    }
    if (!detail.empty()) text += " [" + std::string(detail) + "]";
    return text;
}

}  // namespace

void errorStop(ErrorCode code, std::string_view words, std::string_view detail) {
    std::string text = messageOf(words, detail);
    // Inside an item's work: the item is left and the stop recorded.
    if (attempts > 0) throw detail::StopRaised{code, std::move(text), routineLinesHere(true)};
    report(code, text, "");
}

void detail::memoryStop(std::string_view words) {
    std::string text = messageOf(words, {});
    if (attempts > 0) throw MemoryStop(StopRaised{ErrorCode::Memory, std::move(text), {}});
    report(ErrorCode::Memory, text, "");
}

void detail::memoryReport(std::string_view words) { report(ErrorCode::Memory, words, ""); }

void FirstStop::record(std::int64_t item, detail::StopRaised&& raised) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (item >= first()) return;
    raised_ = std::move(raised);
    first_.store(item, std::memory_order_release);
}

void FirstStop::stop() const {
    // Taken, not copied: the run ends here, and a copy would need memory
    // that may not be there.
    detail::StopRaised raised;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        raised = std::move(raised_);
    }
    report(raised.code, raised.message, raised.routines);
}

void prepareErrorReport() { activeRoutines(); }

int idiv(int a, int b) {
    if (b == 0) errorStop(ErrorCode::IntegerDivide, "Integer division by zero");
    return a / b;
}

int imod(int a, int b) {
    if (b == 0) errorStop(ErrorCode::IntegerDivide, "Integer division by zero");
    return a % b;
}

}  // namespace kx
