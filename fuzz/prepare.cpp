// Prepares the fuzz targets' inputs from the sources and the tests:
//   kx_fuzz_prepare <source folder> <output folder> [<Program>[=<cases folder>]]...
// writes
//   layouts.txt             every layout of the programs and the common
//                           routines, one a line: the string literals of
//                           their sources (adjacent literals joined) that
//                           start with "(", end with ")" and parse as layouts;
//   seeds/freeform/         the answers of every transcript case and every
//                           example, with reads of each kind in front;
//   seeds/datafile/         every data file of the cases and the examples,
//                           once for each store;
//   seeds/layout/           one input for each layout;
//   seeds/dialogue-<P>/     each case of program P and its example as a data
//                           file and answers (the data file renamed data.dat);
//   seeds/<target>/found-*  the inputs of fuzz/found/<target>/: faults the
//                           fuzzing found once (fixed, and kept as seeds);
// and makes the corpus folders: corpus/<target>/ (kept from run to run, for
// the long runs) and short/<target>/ (emptied, for the short runs of the
// tests, which start from the seeds alone).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The string literals of a C++ source, adjacent literals joined.
std::vector<std::string> literals(const std::string& src) {
    std::vector<std::string> found;
    std::string current;
    bool open = false;  // a literal was read and may continue
    std::size_t i = 0;
    const std::size_t n = src.size();
    auto flush = [&] {
        if (open) found.push_back(current);
        current.clear();
        open = false;
    };
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string::npos) i = n;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            i = i == std::string::npos ? n : i + 2;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(src[i - 1])))) {
            flush();
            for (++i; i < n && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c == 'R' && i + 1 < n && src[i + 1] == '"') {  // raw literal R"d(...)d"
            const std::size_t paren = src.find('(', i + 2);
            if (paren == std::string::npos) break;
            const std::string end = ")" + src.substr(i + 2, paren - i - 2) + "\"";
            const std::size_t stop = src.find(end, paren + 1);
            if (stop == std::string::npos) break;
            current += src.substr(paren + 1, stop - paren - 1);
            open = true;
            i = stop + end.size();
            continue;
        }
        if (c == '"') {
            for (++i; i < n && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < n) {
                    const char e = src[++i];
                    current += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    current += src[i];
                }
            }
            ++i;
            open = true;
            continue;
        }
        flush();
        ++i;
    }
    flush();
    return found;
}

bool parsesAsLayout(const std::string& text) {
    return kx::fuzz::runCatching([&] { kx::Layout l(text); }) == -1;
}

std::vector<std::string> collectLayouts(const fs::path& root) {
    std::set<std::string> layouts;
    for (const char* top : {"common", "programs"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string path = e.path().generic_string();
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            if (path.find("/tests/") != std::string::npos || path.find("/testing/") != std::string::npos ||
                path.find("/bench/") != std::string::npos)
                continue;
            for (const std::string& lit : literals(readAll(e.path()))) {
                if (lit.size() < 2 || lit.front() != '(' || lit.back() != ')') continue;
                if (lit.find('\n') != std::string::npos || !parsesAsLayout(lit)) continue;
                layouts.insert(lit);
            }
        }
    }
    return {layouts.begin(), layouts.end()};
}

// Lines that name `from` become data.dat.
std::string renameDataFile(const std::string& answers, const std::string& from) {
    std::string out;
    std::istringstream in(answers);
    for (std::string line; std::getline(in, line);) {
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r') bare.pop_back();
        out += (bare == from ? std::string("data.dat") : line) + "\n";
    }
    return out;
}

struct Run {
    std::string data, dataName, answers;
};

// A transcript case as a data file and answers.
Run fromCase(const fs::path& dir) {
    Run r;
    r.answers = readAll(dir / "answers");
    if (fs::exists(dir / "files")) {
        for (const auto& f : fs::directory_iterator(dir / "files")) {
            if (!f.is_regular_file() || f.path().filename() == "KX.LOG") continue;
            r.dataName = f.path().filename().string();
            r.data = readAll(f.path());
            r.answers = renameDataFile(r.answers, r.dataName);
            break;
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: kx_fuzz_prepare <source folder> <output folder> [<Program>[=<cases folder>]]...\n";
        return 1;
    }
    kx::fuzz::silenceConsole();
    const fs::path root = argv[1], out = argv[2];

    const std::vector<std::string> layouts = collectLayouts(root);
    {
        std::ofstream list(out / "layouts.txt", std::ios::trunc);
        for (const std::string& l : layouts) list << l << "\n";
    }

    std::map<std::string, std::vector<Run>> byProgram;
    std::vector<Run> all;
    for (int k = 3; k < argc; ++k) {
        const std::string arg = argv[k];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {  // a program without cases
            byProgram[arg];
            continue;
        }
        if (!fs::is_directory(arg.substr(eq + 1))) continue;
        const std::string program = arg.substr(0, eq);
        for (const auto& c : fs::directory_iterator(arg.substr(eq + 1)))
            if (c.is_directory() && fs::exists(c.path() / "answers")) byProgram[program].push_back(fromCase(c.path()));
    }
    for (const auto& e : fs::directory_iterator(root / "examples")) {
        if (e.path().extension() != ".answers") continue;
        const std::string program = e.path().stem().string();
        Run r;
        r.dataName = "examples/" + program + ".dat";
        r.data = readAll(root / r.dataName);
        r.answers = renameDataFile(readAll(e.path()), r.dataName);
        byProgram[program].push_back(r);
    }
    for (const auto& [program, runs] : byProgram) all.insert(all.end(), runs.begin(), runs.end());

    const fs::path seeds = out / "seeds";
    fs::remove_all(seeds);
    fs::remove_all(out / "short");
    int k = 0;
    for (const Run& r : all) {
        // Free-form reads of every kind over the answers and the data file.
        for (int v = 0; v < 3; ++v) {
            std::string head(1, '\x07');
            for (int j = 0; j < 8; ++j) head += static_cast<char>((v * 3 + j) % 5 | (j & 3) << 3 | (j & 1) << 7);
            writeAll(seeds / "freeform" / ("answers-" + std::to_string(k) + "-" + std::to_string(v)), head + r.answers);
            if (!r.data.empty())
                writeAll(seeds / "freeform" / ("data-" + std::to_string(k) + "-" + std::to_string(v)), head + r.data);
        }
        if (!r.data.empty())
            for (int store = 0; store < 4; ++store)
                writeAll(seeds / "datafile" / (std::to_string(k) + "-" + std::to_string(store)),
                         std::string(1, static_cast<char>(store)) + r.data);
        ++k;
    }
    // One input a layout: the index, mode 0, then values: small and huge
    // integers, REALs with every kind of bits, short texts.
    const unsigned char values[] = {0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0xC0, 0, 0, 0x80, 0, 0, 0,
                                    0x7F, 0xC0, 0, 0, 0xFF, 0x80, 0, 0, 0, 0, 0, 1, 0x4E, 0x6E, 0x6B, 0x28,
                                    5, 'T', 'i', 't', 'l', 'e', 0x7F, 0xFF, 0xFF, 0xFF, 0x42, 0xC8, 0, 0};
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        std::string in{static_cast<char>(i >> 8), static_cast<char>(i & 0xFF), '\0'};
        in.append(reinterpret_cast<const char*>(values), sizeof values);
        writeAll(seeds / "layout" / std::to_string(i), in);
    }
    for (const auto& [program, runs] : byProgram) {
        int j = 0;
        for (const Run& r : runs)
            writeAll(seeds / ("dialogue-" + program) / std::to_string(j++), r.data + std::string(1, '\0') + r.answers);
        for (const char* kept : {"seeds", "corpus", "short"})
            fs::create_directories(out / kept / ("dialogue-" + program));
    }
    for (const char* t : {"freeform", "datafile", "layout"})
        for (const char* kept : {"seeds", "corpus", "short"}) fs::create_directories(out / kept / t);
    if (fs::is_directory(root / "fuzz" / "found"))
        for (const auto& t : fs::directory_iterator(root / "fuzz" / "found"))
            if (t.is_directory() && fs::is_directory(seeds / t.path().filename()))
                for (const auto& f : fs::directory_iterator(t.path()))
                    writeAll(seeds / t.path().filename() / ("found-" + f.path().filename().string()),
                             readAll(f.path()));
    std::cout << layouts.size() << " layouts, " << all.size() << " runs of " << byProgram.size()
              << " programs\n";
    return 0;
}
