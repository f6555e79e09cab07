// The layout engine over every layout the programs use (the list that
// kx_fuzz_prepare collects from the sources), with arbitrary values of the
// kinds the fields take: INTEGERs over the whole range, REALs from arbitrary
// bits (infinities, NaNs of every sign and payload, -0, denormals) and texts
// of any length; fewer or more values than fields, and now and then a value
// of the wrong kind.  An input can also bring a layout text of its own.  A
// layout must end normally or in the error stop (a bad layout text, a value
// of the wrong kind); any other end, and any fault the sanitizers see, is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "errorstop.h"
#include "layout.h"
#include "support.h"

namespace {

using namespace kx;

std::vector<std::string>& layouts() {
    static std::vector<std::string> list;
    return list;
}

// The kinds of the fields of a layout in the order written ('I', 'R' for
// F, E and G, 'A'), literals skipped.
std::string fieldKinds(const std::string& layout) {
    std::string kinds;
    bool quoted = false;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        char c = layout[k];
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == 'I') kinds += 'I';
        if (c == 'F' || c == 'E' || c == 'G') kinds += 'R';
        if (c == 'A') kinds += 'A';
    }
    return kinds;
}

class Bytes {
public:
    Bytes(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool empty() const { return n_ == 0; }
    std::uint8_t byte() { return n_ ? (--n_, *p_++) : 0; }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w = w << 8 | byte();
        return w;
    }
    std::string text(std::size_t len) {
        len = std::min(len, n_);
        std::string s(reinterpret_cast<const char*>(p_), len);
        p_ += len;
        n_ -= len;
        return s;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* path = std::getenv("KX_FUZZ_LAYOUTS");
    std::ifstream in(path ? path : KX_FUZZ_LAYOUTS_FILE);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) layouts().push_back(line);
    if (layouts().empty()) layouts().push_back("(/,' Data sum =',F10.4)");
    // The debug information of the error report read now: the first error
    // stop is not then counted as a slow input.
    kx::prepareErrorReport();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kx::fuzz::silenceConsole();
    Bytes b(data, size);
    // Bytes 0-1: which layout; byte 2: the mode (bit 7: the layout text
    // comes from the input, its length in the next byte).
    std::string text = layouts()[(b.byte() << 8 | b.byte()) % layouts().size()];
    const std::uint8_t mode = b.byte();
    if (mode & 0x80) text = b.text(b.byte());
    const std::string kinds = fieldKinds(text);

    std::vector<std::string> texts;  // the values refer to these
    texts.reserve(size);
    std::vector<Value> values;
    for (std::size_t k = 0; !b.empty() && values.size() < 400; ++k) {
        char kind = kinds.empty() ? 'R' : kinds[k % kinds.size()];
        if ((mode & 0x40) && b.byte() < 16) kind = "IRA"[b.byte() % 3];  // now and then the wrong kind
        if (kind == 'I') {
            values.emplace_back(static_cast<std::int32_t>(b.word()));
        } else if (kind == 'R') {
            const std::uint32_t bits = b.word();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            values.emplace_back(f);
        } else {
            texts.push_back(b.text(b.byte()));
            values.emplace_back(std::string_view(texts.back()));
        }
    }
    std::string out;
    const int status = kx::fuzz::runCatching([&] {
        Layout l(text);
        l.render(values.data(), values.size(), out);
    });
    if (status != -1 && status != 2) std::abort();
    return 0;
}
