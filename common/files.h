// The files of a run besides the console: the data file opened by name, the
// output files created or replaced, and the nameless scratch file.
#pragma once

#include <cstdio>
#include <string>

#include "sinks.h"

namespace kx {

// Every open by name below never waits: a FIFO with nothing at its other
// end would hold an open for ever, so the name is opened without waiting
// and what it leads to is looked at before the file is used.

// Opens an existing file for reading; nullptr when it does not exist or is
// not a readable regular file (a folder, a FIFO, a device such as
// /dev/zero).  Nothing is created.
std::FILE* openExisting(const std::string& name);
// True when `name` leads to the file that is open as `f` (the same file on
// disk, whatever the name it is reached by).
bool sameFile(const std::string& name, std::FILE* f);
// True when `a` and `b` are open on the same file.
bool sameFile(std::FILE* a, std::FILE* b);
// Remembers the file open as `f` as the data file of the run: the results
// of the run must never replace it.
void protectDataFile(std::FILE* f);
// Creates a file, or replaces the content of an existing one, for writing;
// nullptr when it cannot, when the name leads to something that is neither
// a regular file nor a device that takes characters (a FIFO, a folder), and
// when it leads to the data file of the run or to the run log, whose
// content is never replaced.  Nothing is cut before these checks.
std::FILE* openReplace(const std::string& name);
// Opens a file for reading and appending, creating it when it does not
// exist; nullptr when it cannot, and when the name leads to something that
// is neither a regular file nor a device that takes characters.
std::FILE* openAppend(const std::string& name);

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

// The longest file name the programs take: their layouts show a name in 50
// columns.  A longer name is refused, never cut to fit (the first 50
// characters would name another file, to be read or replaced).
inline constexpr std::size_t kMaxFileName = 50;
// A file name answered at the console: the whole line, its trailing blanks
// removed.
std::string readFileName();
inline bool nameTooLong(const std::string& name) { return name.size() > kMaxFileName; }
// The notice that refuses a name longer than kMaxFileName.
std::string fileNameTooLong();
// The name in the 50 columns of a layout's field.
std::string nameField(const std::string& name);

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
