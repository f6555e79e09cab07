#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errorstop.h"
#include "free_read.h"

namespace kx {

namespace {

// A name holding a NUL byte would open the file named by what stands before
// it: such a name opens nothing.
bool unusable(const std::string& name) { return name.empty() || name.find('\0') != std::string::npos; }

// What a file opened by name may be besides a regular file.
enum class Besides {
    Nothing,
    // A device that takes characters: what is written to /dev/null or
    // /dev/full goes where the device sends it, and nothing waits.
    CharacterDevice,
};

// Opens `name` with the open flags `flags` as a stream of `mode`; nullptr
// when it does not open or leads to something else than a regular file
// (or, with `besides`, such a device).  The open does not wait, whatever
// the name leads to; only once it is known to be a file does the
// descriptor wait on its reads and writes as usual.  Nothing is cut.
std::FILE* openChecked(const std::string& name, int flags, const char* mode, Besides besides) {
    if (unusable(name)) return nullptr;
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    const int status = fcntl(fd, F_GETFL);
    const bool taken = fstat(fd, &st) == 0 &&
                       (S_ISREG(st.st_mode) || (besides == Besides::CharacterDevice && S_ISCHR(st.st_mode)));
    if (!taken || status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

}  // namespace

std::FILE* openExisting(const std::string& name) { return openChecked(name, O_RDONLY, "rb", Besides::Nothing); }

std::FILE* openAppend(const std::string& name) {
    return openChecked(name, O_RDWR | O_CREAT | O_APPEND, "a+b", Besides::CharacterDevice);
}

namespace {

// True when the file described by `named` is the one open as `f`.
bool isOpenFile(const struct stat& named, std::FILE* f) {
    struct stat open;
    return f && fstat(fileno(f), &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

bool sameFile(const std::string& name, std::FILE* f) {
    struct stat named;
    return f && stat(name.c_str(), &named) == 0 && isOpenFile(named, f);
}

bool sameFile(std::FILE* a, std::FILE* b) {
    struct stat st;
    return a && fstat(fileno(a), &st) == 0 && isOpenFile(st, b);
}

namespace {

// The data file of the run, by its place on disk (it may be closed by now).
struct FileIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

FileIdentity& dataFileIdentity() {
    static FileIdentity id;
    return id;
}

}  // namespace

void protectDataFile(std::FILE* f) {
    struct stat st;
    FileIdentity& id = dataFileIdentity();
    id = FileIdentity();
    if (f && fstat(fileno(f), &st) == 0) id = {true, st.st_dev, st.st_ino};
}

std::FILE* openReplace(const std::string& name) {
    std::FILE* f = openChecked(name, O_WRONLY | O_CREAT, "wb", Besides::CharacterDevice);
    if (!f) return nullptr;
    struct stat st;
    const FileIdentity& data = dataFileIdentity();
    const bool kept = fstat(fileno(f), &st) != 0 || (data.known && st.st_dev == data.dev && st.st_ino == data.ino) ||
                      isOpenFile(st, runLog().file());
    // The content goes only once the file is known to be one to replace; a
    // device has no content to cut.
    if (kept || (S_ISREG(st.st_mode) && ftruncate(fileno(f), 0) != 0)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool OutputFile::close() {
    std::FILE* f = sink_.file();
    if (!f) return true;
    sink_ = Sink(nullptr, nullptr);
    const bool ok = detail::flushed(f);
    return std::fclose(f) == 0 && ok;
}

std::string trimRight(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string readFileName() { return trimRight(readAnswerLine()); }

std::string fileNameTooLong() {
    return " File name longer than " + std::to_string(kMaxFileName) + " characters!";
}

std::string nameField(const std::string& name) {
    std::string field = name.substr(0, kMaxFileName);
    field.resize(kMaxFileName, ' ');
    return field;
}

namespace {

constexpr const char* kScratchFailure = "The scratch file could not be written";

}  // namespace

ScratchFile::ScratchFile() : f_(std::tmpfile()), sink_(f_, kScratchFailure), src_(f_, LineSource::Lines::Scratch) {
    if (!f_) errorStop(ErrorCode::FileFailure, "The scratch file could not be created");
}

ScratchFile::~ScratchFile() { close(); }

LineSource& ScratchFile::rewind() {
    if (!detail::flushed(f_)) errorStop(ErrorCode::FileFailure, kScratchFailure);
    std::rewind(f_);
    return src_;
}

void ScratchFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    sink_ = Sink();
    src_ = LineSource(nullptr);
}

}  // namespace kx
