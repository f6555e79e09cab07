#include "errorstop.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <algorithm>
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
#include "shown_text.h"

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
        "common/errorstop.cpp", "common/errorstop.h", "common/sinks.cpp",      "common/sinks.h",
        "common/run_log.cpp",   "common/run_log.h",   "common/free_read.cpp",  "common/free_read.h",
        "common/free_write.cpp", "common/free_write.h", "common/files.cpp",    "common/files.h",
        "common/real.cpp",      "common/real.h",      "common/array.h",        "common/layout.cpp",
        "common/layout.h",      "common/user_words.cpp", "common/user_words.h", "common/memory.cpp",
        "common/memory.h"};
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

// The report's first line made without taking memory, in room kept for it
// (a message longer than the room is cut): for a run whose memory is all
// taken.
std::string_view firstLineInPlace(ErrorCode code, std::string_view message) {
    static char line[1024];
    std::size_t used = 0;
    const auto put = [&](std::string_view piece) {
        const std::size_t n = std::min(piece.size(), sizeof line - 2 - used);
        std::memcpy(line + used, piece.data(), n);
        used += n;
    };
    put("*ERR* ");
    put(errorTag(code));  // five characters: kept in the string itself
    put(" ");
    show(message, put);
    line[used++] = '\r';
    line[used++] = '\n';
    return std::string_view(line, used);
}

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
    // The report of memory that could not be had is made without taking
    // memory, and names no routines (reading them takes some tens of MB).
    // Any other report takes the memory it needs from the reserve kept for
    // it where the system has none left, and goes without the routine lines
    // where reading them takes what is left.
    const detail::ReportingMemory reportMemory;
    std::string text;
    std::string_view lines;
    if (code == ErrorCode::Memory) {
        lines = firstLineInPlace(code, message);
    } else {
        try {
            text = "*ERR* " + errorTag(code) + " " + shownInReport(message) + "\r\n";
            try {
                text += workRoutines;
                text += routineLinesHere();
            } catch (const std::bad_alloc&) {
                // The report goes without the routine lines that could not be had.
            }
            lines = text;
        } catch (const std::bad_alloc&) {
            lines = firstLineInPlace(code, message);
        }
    }
    writeErrorReport(lines);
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
        case ErrorCode::Range: return "MA-05";
        case ErrorCode::LayoutSyntax: return "LF-01";
        case ErrorCode::LayoutValue: return "LF-02";
        case ErrorCode::Memory: return "ME-01";
    }
    return "XX-00";
}

namespace {

template <class Put>
void show(std::string_view message, Put put) {
    static const char hex[] = "0123456789abcdef";
    while (!message.empty()) {
        const TextPiece piece = firstPiece(message);
        if (piece.kind == PieceKind::Printable) {
            put(message.substr(0, piece.length));
        } else {
            for (std::size_t k = 0; k < piece.length; ++k) {
                const auto b = static_cast<unsigned char>(message[k]);
                const char escaped[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
                put(std::string_view(escaped, sizeof escaped));
            }
        }
        message.remove_prefix(piece.length);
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
