// Where lines go and where answers come from: the console, the run log and
// the files of a run as destinations of layouts, text files and the console
// as sources of lines, and the pauses and stops that end a wait or a run.
// (The run log's own life, shared with other runs: run_log.h.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "layout.h"
#include "run_log.h"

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
    // A sink that writes whole lines only: what arrives is held until a
    // block of lines is complete, and the block, up to its last line end,
    // goes to the file in one write of its own (writeLineBlock).  On a file
    // opened for appending, two runs writing at once then interleave only
    // between whole lines.  The file always ends at a whole line: a block
    // is written with the signals that end a run held back
    // (EndingSignalsHeld), and a write that fails part-way (a full disk) is
    // cut back to the end of the last whole line that reached the file.  A
    // write that fails ends the run with the error stop and `failure`.
    static Sink wholeLines(std::FILE* f, const char* failure);
    // The console's standard output: a write or flush that fails is told
    // on standard error and ends the run (standardOutputFailed).
    static Sink standardOutput(std::FILE* f);
    void write(std::string_view bytes);
    // Passes on what is held back (a whole-lines sink: its complete lines).
    void flush();
    // Passes on everything held back, an unfinished last line included;
    // false when it did not all reach the file (the run goes on).
    bool complete();
    bool isOpen() const { return f_ != nullptr; }
    // Where a whole-lines sink's blocks lie in its file.
    const BlocksWritten& written() const { return written_; }
    bool atLineStart() const { return atLineStart_; }
    std::FILE* file() const { return f_; }
    // Writes to `f` from now on, through its stream.
    void attach(std::FILE* f) {
        f_ = f;
        wholeLines_ = false;
        held_.clear();
        written_ = BlocksWritten();
    }

private:
    void writeLines();
    // A write or flush that failed, the system's error number `why`.
    void failed(int why);
    std::FILE* f_ = nullptr;
    const char* failure_ = kWriteFailure;
    bool atLineStart_ = true;
    bool wholeLines_ = false;
    bool standardOutput_ = false;
    std::string held_;  // a whole-lines sink's bytes not yet written
    BlocksWritten written_;
};

// Lines of a text file or of the console, without their line ends (CR LF,
// LF alone, or a CR at the end of the input).  A line of a file is read
// whole; an answer line typed at the console holds its first kAnswerLength
// characters, and the rest of it is read and dropped.  A line that runs
// past kLongestLine characters, its line end not counted (a file of zeros,
// say, or no line ends at all), ends the run with the error stop, and so
// does a read that fails.
class LineSource {
public:
    static constexpr std::size_t kAnswerLength = 1024;
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

    // What the lines are: they say how much of a line is kept and what
    // ends one.
    enum class Lines {
        Answers,   // typed at the console
        DataFile,  // a data file named by the user
        Scratch,   // the scratch file, written by the run itself
    };

    explicit LineSource(std::FILE* f, Lines what = Lines::Answers) : f_(f), what_(what) {}
    // A data file, read under `name`: the reports of what is wrong in it
    // name the file and the line, and a CR alone ends a line as well (a
    // file saved with the line ends of old Macintosh systems).
    LineSource(std::FILE* f, std::string name) : f_(f), what_(Lines::DataFile), name_(std::move(name)) {}
    // False at the end of the input.
    bool next(std::string& line);
    // Called before every read from this source (the console flushes its
    // pending output so that a prompt is seen before the wait).
    void setBeforeRead(void (*hook)()) { beforeRead_ = hook; }
    // The data file's name; empty for the console and the scratch file.
    const std::string& name() const { return name_; }
    // The number of lines read so far.
    long lines() const { return lines_; }

private:
    [[noreturn]] void tooLong();
    // The error stop of a read that failed (`why`: the system's error
    // number), which says what could not be read and why.
    [[noreturn]] void cannotRead(int why);
    std::FILE* f_;
    Lines what_;
    std::string name_;
    long lines_ = 0;
    void (*beforeRead_)() = nullptr;
};

// The start of every run, before it opens any file.  A program started
// with one of the standard channels closed would open its first file as
// that channel (the run log taking the prompts as standard output, say):
// every one that is closed is opened on /dev/null, once.  And a limit on
// the size of the files a run writes makes a write that passes it fail, as
// on a full disk, instead of ending the run with a signal in the middle of
// a line: the run log is then cut back to its last whole line and the run
// ends with the error stop, and an output file is said to be one that
// could not be written.
void startRun();
Sink& consoleOut();
LineSource& consoleIn();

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
// Writes out what a stream holds back; false when that, or any write to
// the stream before it, did not reach the file.  A short text fails only
// here, when the stream first passes it on.
bool flushed(std::FILE* f);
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

// The exit status of a run tells a script how it ended.
enum RunEnd : int {
    kRunDone = 0,       // after its analyses, or where the user chose to end it
    kRunFailed = 1,     // the program ended it after saying that it cannot go
                        // on, or it said that a file could not be written
    kRunErrorStop = 2,  // the error stop, or standard output that could
                        // not be written (standardOutputFailed)
};

// Writes the text without a line end and waits for ENTER; at the end of the
// console input it returns as if ENTER had been pressed.
void pause(std::string_view text);
// Ends the run quietly (files completed and closed), with kRunDone, or
// with kRunFailed when the run has said that a file could not be written.
[[noreturn]] void stop();
// Ends the run quietly after the program has said that it cannot go on:
// kRunFailed.
[[noreturn]] void stopFailed();
// Writes the text and a line end to the console, then ends the run; every
// such text says why the run cannot go on: kRunFailed.
[[noreturn]] void stopText(std::string_view text);
// The run has said that a file could not be written; it goes on, and ends
// with kRunFailed.
void noteFileFailure();
// Standard output could not take a write or a flush (`why`: the system's
// error number): standard error is told so, in one line ("KX2Samp:
// standard output could not be written: No space left on device"), nothing
// more goes to standard output, and the run ends at once with
// kRunErrorStop, its run log completed as at every end.  Where the run is
// already ending (an error report among them) it goes on to its end, which
// is then kRunErrorStop.  A closed pipe never gets here: its signal ends
// the run as it ends any program.
void standardOutputFailed(int why);
// The error report's lines (its "*ERR*" line first) to the console, passed
// on at once; where standard output cannot take them, to standard error.
void writeErrorReport(std::string_view lines);
// Forgets what a run noted (a file that could not be written, standard
// output that could not be written, that the run was ending) and gives the
// console standard output again: a run started afresh in the same process
// (as the fuzz runtime serves runs) ends as its own answers make it end.
void forgetRun();
// Completes and closes every open file; called by every end of a run (the
// plain stop checks first that the run log took everything).
void finishRun();

}  // namespace kx
