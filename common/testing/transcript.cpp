/*
 * Runs a built program in a throwaway folder and checks its output against expected text. runIn
 * forks the program with its channels redirected, its cores and limits set and a two-minute
 * deadline, and polls wait4 until it ends. runProgram seeds a fresh folder from a map of files and
 * returns everything the run wrote. runCase runs a case folder (answers, files, exit,
 * file_size_limit, console, KX.LOG, expect/) and reports each difference. Before any comparison,
 * maskDate replaces the banner's date lines with a fixed mask and withoutRoutineLines drops the
 * routine lines of an error report, so runs made at different times, or reaching the error stop by
 * different routines, compare equal.
 */
#include "transcript.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace kx::testing {

namespace {

// A CR is shown as \r, so a CR LF line and an LF line visibly differ in the report.
std::string visible(const std::string& line) {
    std::string v;
    for (char c : line) {
        if (c == '\r') v += "\\r";
        else v += c;
    }
    return v;
}

// The first place where two texts differ, with the lines around it.
std::string difference(const std::string& what, const std::string& want, const std::string& got) {
    // Each piece keeps its line end, and a last piece without one runs to the end, so "a\nb" gives
    // "a\n" and "b"; a missing final line end therefore differs from a present one.
    std::vector<std::string> a, b;
    auto split = [](const std::string& s, std::vector<std::string>& v) {
        std::size_t start = 0;
        while (start < s.size()) {
            std::size_t nl = s.find('\n', start);
            if (nl == std::string::npos) nl = s.size() - 1;
            v.push_back(s.substr(start, nl - start + 1));
            start = nl + 1;
        }
    };
    split(want, a);
    split(got, b);
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    std::ostringstream r;
    r << what << " differs at line " << k + 1 << "\n";
    std::size_t from = k >= 3 ? k - 3 : 0;
    for (std::size_t i = from; i < k; ++i) r << "    " << visible(a[i]) << "\n";
    for (std::size_t i = k; i < a.size() && i < k + 3; ++i) r << "  - " << visible(a[i]) << "\n";
    for (std::size_t i = k; i < b.size() && i < k + 3; ++i) r << "  + " << visible(b[i]) << "\n";
    // One text is a prefix of the other, so only one side has lines at k.
    if (k >= a.size()) r << "  (expected text ends here)\n";
    if (k >= b.size()) r << "  (actual text ends here)\n";
    return r.str();
}

}  // namespace

// mkdtemp replaces the XXXXXX in a writable, NUL-ended copy of the template and makes the folder;
// a failure throws, so every caller gets a new folder of its own.
fs::path freshFolder() {
    std::string templ = (fs::temp_directory_path() / "kxcase.XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
    return fs::path(buf.data());
}

fs::path freshFolderWith(const fs::path& examples) {
    const fs::path dir = freshFolder();
    // The copy lands in a subfolder named examples, so the run sees the data files under
    // examples/.
    fs::copy(examples, dir / "examples", fs::copy_options::recursive);
    return dir;
}

namespace {

// Keeps the first `cores` of the cores this process may run on.
bool keepCores(int cores) {
    // With allowed cores 0, 2, 4 and 6 and cores = 2, the count passes 2 at core 4, so 4 and 6 are
    // cleared and 0 and 2 are kept; unset cores never advance the count.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set) && ++kept > cores) CPU_CLR(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Sets the soft limit of `resource` to `bytes` (0: leaves it); false when
// it cannot.
bool limit(int resource, rlim_t bytes) {
    struct rlimit r;
    // Only the soft limit changes; a value above the hard limit makes setrlimit fail, and runIn
    // then exits with 126.
    if (bytes == 0) return true;
    if (getrlimit(resource, &r) != 0) return false;
    r.rlim_cur = bytes;
    return setrlimit(resource, &r) == 0;
}

// How a run in runIn ended.
struct Ended {
    int status = -1;  // the exit status, 128 + a signal, or -1 when it had to be killed
    // ru_maxrss as wait4 reports it for the ended child.
    long maxResidentKB = 0;
};

// Standard output as `settings` ask: a file of its own (`console`), the
// file they name, or a pipe that nobody reads; -1 when it cannot be had.
int outputFor(const fs::path& console, const RunSettings& settings) {
    // With the read end closed, any write to standard output raises SIGPIPE; the default action is
    // restored in the child so that the signal ends the program even if an ignored SIGPIPE was
    // inherited.
    if (settings.outputToClosedPipe) {
        int ends[2];
        if (pipe(ends) != 0) return -1;
        close(ends[0]);
        signal(SIGPIPE, SIG_DFL);
        return ends[1];
    }
    // A named output is opened without creating or truncating, so it may be a device or an
    // existing file.
    if (!settings.output.empty()) return open(settings.output.c_str(), O_WRONLY);
    return open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// Runs the binary in `dir` with stdin from `answers` (or settings.input),
// stdout to `console`, stderr to `errors` (if given), under `settings`.
Ended runIn(const fs::path& binary, const fs::path& dir, const fs::path& answers, const fs::path& console,
            const RunSettings& settings = {}, const fs::path& errors = {}) {
    // In the child, 125 means the cores could not be kept, 126 that the folder, a channel or a
    // limit could not be had, and 127 that exec failed. settings.input is opened after chdir, so a
    // relative name is looked up in the run folder.
    pid_t pid = fork();
    if (pid == 0) {
        if (settings.cores > 0 && !keepCores(settings.cores)) _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const fs::path input = settings.input.empty() ? answers : fs::path(settings.input);
        int in = open(input.c_str(), O_RDONLY);
        int outFd = outputFor(console, settings);
        // With no errors file, standard error stays the one the tests inherited.
        int errFd = errors.empty() ? 2 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || outFd < 0 || errFd < 0) _exit(126);
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Descriptors 0 to 2 are the channels themselves and must stay open.
        if (in > 2) close(in);
        if (outFd > 2) close(outFd);
        if (errFd > 2) close(errFd);
        // The signal of a write beyond the file size limit as a shell
        // leaves it: it would end the program, which must see to it
        // itself that such a write fails instead.
        signal(SIGXFSZ, SIG_DFL);
        // The limits are set after the channels are open and just before exec; a limit of 0 leaves
        // the inherited one.
        if (!limit(RLIMIT_FSIZE, settings.fileSizeLimit) || !limit(RLIMIT_AS, settings.addressSpaceLimit) ||
            !limit(RLIMIT_STACK, settings.stackLimit))
            _exit(126);
        // Closed last, after the dup2 calls, so the program starts with exactly these channels
        // closed.
        for (int fd : settings.closedChannels) close(fd);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polled every 2 ms; a run past two minutes is killed and returns the default Ended, with
    // status -1 and no memory figure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    struct rusage usage {};
    while (true) {
        pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

}  // namespace

// A file that cannot be opened reads as "", which runProgram relies on for a KX.LOG that was never
// written.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keys carry the examples/ prefix, so runProgram writes each file under examples/ in the run
// folder.
std::map<std::string, std::string> exampleDataFiles(const fs::path& examples) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(examples))
        if (e.path().extension() == ".dat") files["examples/" + e.path().filename().string()] = readFile(e.path());
    return files;
}

std::string exampleAnswers(const fs::path& examples, const std::string& program) {
    return readFile(examples / (program + ".answers"));
}

// Answers, console and errors go to a side folder, so they never appear among r.files, which holds
// only the regular files directly in the run folder, KX.LOG included.
Run runProgram(const fs::path& binary, const std::map<std::string, std::string>& files, const std::string& answers,
               const RunSettings& settings) {
    fs::path dir = freshFolder();
    for (const auto& [name, content] : files) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    const SideFolder side;
    const fs::path in = side / "answers";
    const fs::path console = side / "console";
    const fs::path errors = side / "errors";
    std::ofstream(in, std::ios::binary) << answers;
    Run r;
    const Ended ended = runIn(fs::absolute(binary), dir, in, console, settings, errors);
    r.status = ended.status;
    r.maxResidentKB = ended.maxResidentKB;
    r.console = readFile(console);
    r.errors = readFile(errors);
    r.log = readFile(dir / "KX.LOG");
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) r.files[e.path().filename().string()] = readFile(e.path());
    fs::remove_all(dir);
    return r;
}

// Every character that is not a letter or digit becomes '_': "KX2Samp-b" gives "KX2Samp_b", usable
// as a test name.
std::string testName(std::string name) {
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

namespace {

// The date line as the banner writes it: '#' stands for a digit, '?' for a
// digit or a blank (a day, month, hour or minute below 10).
constexpr std::string_view kDate = " Date: ?#/?#/####  Time: ?#:?#";
// The mask has the date's length, so masking keeps the text's length and line structure.
constexpr std::string_view kDateMask = " Date: DD/MM/YYYY  Time: HH:MM";
static_assert(kDate.size() == kDateMask.size());

bool dateAt(const std::string& text, std::size_t at) {
    if (text.size() - at < kDate.size()) return false;
    for (std::size_t k = 0; k < kDate.size(); ++k) {
        const char c = text[at + k];
        const bool digit = c >= '0' && c <= '9';
        // Each '#' needs a digit, each '?' a digit or blank, and every other character must match
        // exactly: " Date:  3/11/2024  Time:  9:05" passes.
        if (kDate[k] == '#' ? !digit : kDate[k] == '?' ? !digit && c != ' ' : c != kDate[k]) return false;
    }
    return true;
}

}  // namespace

std::string maskDate(const std::string& text) {
    std::string masked = text;
    // A " Date: " that is not followed by a date in this form is left as it stands.
    for (std::size_t at = masked.find(" Date: "); at != std::string::npos; at = masked.find(" Date: ", at + 1)) {
        if (dateAt(masked, at)) masked.replace(at, kDate.size(), kDateMask);
    }
    return masked;
}

namespace {

// "      at line <digits> of <file> (<routine>)", then CR LF (or the end):
// one routine line of an error stop's report.
bool routineLine(std::string_view line) {
    // The line end is dropped, LF first and then CR, so CR LF, LF alone, or no line end all match.
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    constexpr std::string_view at = "      at line ";
    if (!line.starts_with(at)) return false;
    line.remove_prefix(at.size());
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0 || !line.substr(digits).starts_with(" of ")) return false;
    line.remove_prefix(digits + 4);
    const std::size_t file = line.find(' ');
    if (file == 0 || file == std::string_view::npos) return false;
    line.remove_prefix(file + 1);
    return line.size() >= 2 && line.front() == '(' && line.back() == ')';
}

}  // namespace

// inReport starts at a line beginning "*ERR* " and, because skipped lines do not update it, holds
// through the routine lines that follow; the first line of any other kind ends it. Kept lines keep
// their line ends.
std::string withoutRoutineLines(const std::string& console) {
    std::string kept;
    bool inReport = false;
    std::size_t start = 0;
    while (start < console.size()) {
        std::size_t end = console.find('\n', start);
        end = end == std::string::npos ? console.size() : end + 1;
        const std::string line = console.substr(start, end - start);
        start = end;
        if (inReport && routineLine(line)) continue;
        inReport = line.rfind("*ERR* ", 0) == 0;
        kept += line;
    }
    return kept;
}

namespace {

// Why the case cannot run here: a link among its files that leads nowhere
// (a device this machine lacks), or a file size limit above the one the
// tests themselves run under.  "" when it can run.
std::string cannotRun(const fs::path& caseDir, rlim_t fileSizeLimit) {
    if (fs::exists(caseDir / "files")) {
        for (const auto& e : fs::recursive_directory_iterator(caseDir / "files"))
            if (e.is_symlink() && !fs::exists(e.path()))
                return e.path().filename().string() + " leads to " + fs::read_symlink(e.path()).string() +
                       ", which is not here";
    }
    struct rlimit r;
    // A hard limit below the case's limit could not be raised to it, so the case would not run as
    // written.
    if (fileSizeLimit != 0 && (getrlimit(RLIMIT_FSIZE, &r) != 0 || r.rlim_max < fileSizeLimit))
        return "files may not grow to the case's file size limit here";
    return "";
}

}  // namespace

int expectedStatus(const fs::path& caseDir) {
    // The exit file's number, read by stoi; surrounding white space such as a final line end does
    // no harm, and with no file the expected status is 0.
    return fs::exists(caseDir / "exit") ? std::stoi(readFile(caseDir / "exit")) : 0;
}

Outcome runCase(const fs::path& binary, const fs::path& caseDir, const fs::path& keep, int cores) {
    Outcome o;
    rlim_t fileSizeLimit = 0;
    if (fs::exists(caseDir / "file_size_limit"))
        fileSizeLimit = static_cast<rlim_t>(std::stoull(readFile(caseDir / "file_size_limit")));
    o.skipped = cannotRun(caseDir, fileSizeLimit);
    if (!o.skipped.empty()) return o;
    fs::path dir = freshFolder();
    const SideFolder side;
    const fs::path console = side / "console";
    // Links stay links: an output file may lead to a device.
    const auto copying =
        fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks;
    // overwrite_existing lets case files replace what the folder already holds; copy_symlinks
    // copies links as links.
    if (fs::exists(caseDir / "files")) fs::copy(caseDir / "files", dir, copying);
    RunSettings settings;
    settings.cores = cores;
    settings.fileSizeLimit = fileSizeLimit;
    // The answers path is made absolute because the child changes to the run folder before it
    // opens its input.
    int status = runIn(fs::absolute(binary), dir, fs::absolute(caseDir / "answers"), console, settings).status;

    const int wantStatus = expectedStatus(caseDir);
    if (status != wantStatus) {
        o.ok = false;
        o.report += "exit status " + std::to_string(status) + ", expected " + std::to_string(wantStatus) + "\n";
    }
    auto compare = [&](const std::string& what, const std::string& want, const std::string& got) {
        // Both sides are masked and cleaned, so expected text holding any date or any routine
        // lines still matches.
        std::string w = withoutRoutineLines(maskDate(want)), g = withoutRoutineLines(maskDate(got));
        if (w != g) {
            o.ok = false;
            o.report += difference(what, w, g);
        }
    };
    std::string gotConsole = readFile(console);
    compare("console", readFile(caseDir / "console"), gotConsole);
    // KX.LOG must be present in both places or in neither; when both exist, the texts are
    // compared.
    bool logExpected = fs::exists(caseDir / "KX.LOG");
    bool logThere = fs::exists(dir / "KX.LOG");
    if (logExpected && logThere) {
        compare("KX.LOG", readFile(caseDir / "KX.LOG"), readFile(dir / "KX.LOG"));
    } else if (logExpected != logThere) {
        o.ok = false;
        o.report += logExpected ? "no KX.LOG was written\n" : "a KX.LOG was written where none is expected\n";
    }
    // Only the files named in expect/ are checked; other files the run writes are not compared.
    if (fs::exists(caseDir / "expect")) {
        for (const auto& e : fs::directory_iterator(caseDir / "expect")) {
            fs::path got = dir / e.path().filename();
            if (!fs::exists(got)) {
                o.ok = false;
                o.report += e.path().filename().string() + " was not written\n";
                continue;
            }
            compare(e.path().filename().string(), readFile(e.path()), readFile(got));
        }
    }
    // The console and every entry of the run folder are copied to `keep` for inspection before the
    // folder is removed.
    if (!keep.empty()) {
        fs::remove_all(keep);  // nothing of an earlier run stays
        fs::create_directories(keep);
        fs::copy_file(console, keep / "console", fs::copy_options::overwrite_existing);
        for (const auto& e : fs::directory_iterator(dir)) fs::copy(e.path(), keep / e.path().filename(), copying);
    }
    fs::remove_all(dir);
    return o;
}

}  // namespace kx::testing
