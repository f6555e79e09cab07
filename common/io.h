// Console and file input and output: the destinations of layouts, the run
// log handle, free-form reading and writing, answer lines, pauses and stops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "layout.h"
#include "real.h"

namespace kx {

// An output destination: a console, the run log or a file.  Lines arrive
// already rendered, CR LF included.
class Sink {
public:
    // The error stop's message when a write does not reach the file.
    static constexpr const char* kWriteFailure = "A file could not be written";

    Sink() = default;
    // A write that fails ends the run with the error stop and `failure`;
    // with no failure message the run goes on and the stream keeps the
    // failure for the file's owner, who learns of it at the close
    // (OutputFile).
    explicit Sink(std::FILE* f, const char* failure = kWriteFailure) : f_(f), failure_(failure) {}
    void write(std::string_view bytes);
    void flush();
    bool isOpen() const { return f_ != nullptr; }
    bool atLineStart() const { return atLineStart_; }
    std::FILE* file() const { return f_; }
    void attach(std::FILE* f) { f_ = f; }

private:
    std::FILE* f_ = nullptr;
    const char* failure_ = kWriteFailure;
    bool atLineStart_ = true;
};

// Lines of a text file or of the console, without their line ends (CR LF or
// LF alone).  Lines of any length are read whole.
class LineSource {
public:
    explicit LineSource(std::FILE* f) : f_(f) {}
    // False at the end of the input.
    bool next(std::string& line);
    // Called before every read from this source (the console flushes its
    // pending output so that a prompt is seen before the wait).
    void setBeforeRead(void (*hook)()) { beforeRead_ = hook; }

private:
    std::FILE* f_;
    void (*beforeRead_)() = nullptr;
};

// The standard channels.
Sink& consoleOut();
LineSource& consoleIn();
// The run log; not open until the log routine has opened it.
Sink& runLog();

// ---------------------------------------------------------------------------
// Free-form reading: one read statement fills the targets in order, starting
// on a new line and discarding the rest of the last line used.  Blanks, tabs
// and commas separate values; r*v repeats a value; r* and two commas in a row
// leave targets unchanged; a slash ends the read.  A value of the wrong form
// (a REAL beyond the range of single precision among them) or the end of the
// input ends the run with the error stop.

struct ReadTarget {
    enum class Kind { Int32, Int16, Real } kind;
    void* p;
    ReadTarget(std::int32_t& v) : kind(Kind::Int32), p(&v) {}  // NOLINT
    ReadTarget(std::int16_t& v) : kind(Kind::Int16), p(&v) {}  // NOLINT
    ReadTarget(Real& v) : kind(Kind::Real), p(&v) {}           // NOLINT
};

void readFree(LineSource& src, const ReadTarget* targets, std::size_t n);

// One read statement of n values whose targets are named one at a time, as
// each value arrives (a subscript out of bounds stops the read there).
using TargetFn = ReadTarget (*)(void* context, std::size_t k);
void readFreeEach(LineSource& src, std::size_t n, TargetFn target, void* context);

template <class F>
void readFreeEach(LineSource& src, std::size_t n, F&& target) {
    readFreeEach(
        src, n, [](void* c, std::size_t k) { return (*static_cast<std::remove_reference_t<F>*>(c))(k); },
        static_cast<void*>(&target));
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
// One-character answer: the first character of the next line (a blank for an
// empty line).
char readAnswer1();
// The first `n` characters of the next line of any source, blank-padded.
std::string readLine(LineSource& src, std::size_t n);

// ---------------------------------------------------------------------------
// Free-form writing: texts as they are, INTEGERs in 12 columns, REALs in 16;
// the write ends its line.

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

// ---------------------------------------------------------------------------
// Writing through layouts.

namespace detail {
template <class T>
constexpr bool isValues = std::is_same_v<std::decay_t<T>, Values>;

inline void gather(Values& v, const Values& more) {
    for (std::size_t k = 0; k < more.size(); ++k) v << more.data()[k];
}
inline void gather(Values& v, const Value& one) { v << one; }

template <class... A>
void render(LayoutRef l, std::string& buf, const A&... a) {
    if constexpr ((isValues<A> || ...)) {
        Values v;
        (gather(v, a), ...);
        l->render(v.data(), v.size(), buf);
    } else {
        const Value list[sizeof...(A) + 1] = {Value(a)...};
        l->render(list, sizeof...(A), buf);
    }
}
std::string& scratch();
}  // namespace detail

// Writes through a layout: `out.both("(/,A,F10.4)", " Data sum =", DSUM)`.
struct Output {
    template <class... A>
    void con(LayoutRef l, const A&... a) const {
        to(consoleOut(), l, a...);
    }
    template <class... A>
    void log(LayoutRef l, const A&... a) const {
        to(runLog(), l, a...);
    }
    // The console first, then the run log: same layout, same values.
    template <class... A>
    void both(LayoutRef l, const A&... a) const {
        std::string& buf = detail::scratch();
        buf.clear();
        detail::render(l, buf, a...);
        consoleOut().write(buf);
        runLog().write(buf);
    }
    // The lines appended to a text, for a file that is written whole.
    template <class... A>
    void text(std::string& buf, LayoutRef l, const A&... a) const {
        detail::render(l, buf, a...);
    }
    template <class... A>
    void to(Sink& sink, LayoutRef l, const A&... a) const {
        std::string& buf = detail::scratch();
        buf.clear();
        detail::render(l, buf, a...);
        sink.write(buf);
    }
};
inline constexpr Output out{};

// ---------------------------------------------------------------------------
// Pauses and stops.

// Writes the text without a line end and waits for ENTER; at the end of the
// console input it returns as if ENTER had been pressed.
void pause(std::string_view text);
// Ends the run quietly (files completed and closed).
[[noreturn]] void stop();
// Writes the text and a line end to the console, then ends the run.
[[noreturn]] void stopText(std::string_view text);
// Completes and closes every open file; called by every end of a run (the
// plain stop checks first that the run log took everything).
void finishRun();
// Completes and closes the run log before the end of a run; later writes to
// it are dropped.  A log that cannot take what it holds back ends the run
// with the error stop.
void closeRunLog();

// ---------------------------------------------------------------------------
// Files.

// Opens an existing file for reading; nullptr when it does not exist or is
// not a readable file.  Nothing is created.
std::FILE* openExisting(const std::string& name);
// True when `name` leads to the file that is open as `f` (the same file on
// disk, whatever the name it is reached by).
bool sameFile(const std::string& name, std::FILE* f);
// Remembers the file open as `f` as the data file of the run: the results
// of the run must never replace it.
void protectDataFile(std::FILE* f);
// Creates a file, or replaces the content of an existing one, for writing;
// nullptr when it cannot, and when the name leads to the data file of the
// run or to the run log, whose content is never replaced.
std::FILE* openReplace(const std::string& name);

// An output file of the run (opened by openReplace), written from its
// beginning through its sink and then closed.  A write that does not reach
// the file (a full disk, a file-size limit) does not end the run: close()
// tells of it, so that the program can say so and go on.  A small file
// fails only when it is flushed at its close.
class OutputFile {
public:
    // `f` may be nullptr (a file that could not be created): writes then go
    // nowhere and close() has nothing to tell.
    explicit OutputFile(std::FILE* f) : sink_(f, nullptr) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool isOpen() const { return sink_.isOpen(); }
    Sink& sink() { return sink_; }
    // Completes and closes the file; false when any byte written did not
    // reach it (a write, the last flush or the close failed).
    bool close();

private:
    Sink sink_;
};

// A typed name without its trailing blanks: the name a file is opened under.
std::string trimRight(const std::string& s);

// A nameless file written and read back in order; gone when closed or when
// the run ends.  A write that does not reach it (a full temporary folder, a
// file-size limit), found at the write or when it is flushed to be read
// back, ends the run with the error stop.
class ScratchFile {
public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    Sink& sink() { return sink_; }
    // Back to the beginning for reading, once every byte written is in
    // the file.
    LineSource& rewind();
    void close();

private:
    std::FILE* f_;
    Sink sink_;
    LineSource src_;
};

}  // namespace kx
