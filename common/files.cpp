#include "files.h"

#include <sys/stat.h>

#include "errorstop.h"
#include "free_read.h"

namespace kx {

namespace {

// A name holding a NUL byte would open the file named by what stands before
// it: such a name opens nothing.
bool unusable(const std::string& name) { return name.empty() || name.find('\0') != std::string::npos; }

}  // namespace

std::FILE* openExisting(const std::string& name) {
    if (unusable(name)) return nullptr;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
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
    if (unusable(name)) return nullptr;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        const FileIdentity& data = dataFileIdentity();
        if (data.known && st.st_dev == data.dev && st.st_ino == data.ino) return nullptr;
        if (isOpenFile(st, runLog().file())) return nullptr;
    }
    return std::fopen(name.c_str(), "wb");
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

ScratchFile::ScratchFile() : f_(std::tmpfile()), sink_(f_, kScratchFailure), src_(f_) {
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
