// The free-form reader fed arbitrary lines, for every kind of value the
// programs read: INTEGER, 16-bit INTEGER and REAL lists, a one-character
// answer and a text answer.  The first bytes of an input choose the reads,
// the rest is the text read.  Every read must end normally or in the error
// stop; any other end, and any fault the sanitizers see, is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "errorstop.h"
#include "io.h"
#include "support.h"
#include "text_source.h"

namespace {

using namespace kx;

// One read as the programs make them.
void readOne(LineSource& src, std::uint8_t how) {
    const int n = 1 + (how >> 3) % 4;  // values in one read
    switch (how % 5) {
        case 0: {
            std::int32_t v[4] = {7, 7, 7, 7};
            ReadTarget t[4] = {v[0], v[1], v[2], v[3]};
            readFree(src, t, static_cast<std::size_t>(n));
            break;
        }
        case 1: {
            std::int16_t v[4] = {7, 7, 7, 7};
            ReadTarget t[4] = {v[0], v[1], v[2], v[3]};
            readFree(src, t, static_cast<std::size_t>(n));
            break;
        }
        case 2: {
            Real v[4] = {7.0f, 7.0f, 7.0f, 7.0f};
            ReadTarget t[4] = {v[0], v[1], v[2], v[3]};
            readFree(src, t, static_cast<std::size_t>(n));
            // A REAL read is a number: never an infinity or a not-a-number.
            // The values read go on to be written, as the programs do.
            for (int k = 0; k < n; ++k) {
                if (!std::isfinite(v[k].f())) std::abort();
                (void)freeReal(v[k].f());
            }
            break;
        }
        case 3:
            if (readLine(src, 1).size() != 1) std::abort();
            break;
        default: {
            const std::size_t width = how & 0x80 ? 50 : 20;
            if (readLine(src, width).size() != width) std::abort();
            break;
        }
    }
}

}  // namespace

// The debug information of the error report read once, before the first
// input, so that the first error stop is not counted as a slow input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kx::prepareErrorReport();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kx::fuzz::silenceConsole();
    // Byte 0: the number of reads (1 to 8); then one byte a read.
    if (size < 1) return 0;
    const std::size_t reads = 1 + data[0] % 8;
    if (size < 1 + reads) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1 + reads), size - 1 - reads);
    kx::testing::TextSource t(text);
    const int status = kx::fuzz::runCatching([&] {
        for (std::size_t k = 0; k < reads; ++k) readOne(t.src(), data[1 + k]);
    });
    if (status != -1 && status != 2) std::abort();  // only the error stop may end a read
    return 0;
}
