// A stand-in for a program, for checking the dialogue fuzz target itself:
// each answer line names what the run does, so that every end the target
// must allow and every fault it must report can be shown to it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errorstop.h"
#include "io.h"

namespace {

// A store as large as a program's, written one element beyond its end when
// asked: the sanitizer must see it although the block may have been kept
// from an earlier run.
void useStore(bool beyond) {
    std::vector<float> store(100000);
    volatile std::size_t end = store.size() - (beyond ? 0 : 1);
    volatile float* element = store.data() + end;
    *element = 1.0f;
}

}  // namespace

int main() {
    for (char buf[64]; std::fgets(buf, sizeof buf, stdin);) {
        const std::string line(buf, std::strcspn(buf, "\n"));
        if (line == "stop") kx::stop();
        if (line == "failed") kx::stopFailed();
        if (line == "errorstop") kx::errorStop(kx::ErrorCode::BadValue, "a value that cannot be read");
        if (line == "status2") std::exit(2);
        if (line == "store") useStore(false);
        if (line == "overflow") useStore(true);
        if (line == "sort") {
            std::vector<float> values(100000);
            for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>((k * 7919) % 1000);
            std::stable_sort(values.begin(), values.end());
        }
        if (line == "log") std::fclose(std::fopen("KX.LOG", "w"));
        if (line == "loop")
            for (volatile int k = 0;; k = k + 1) {
            }
        if (line == "spew")
            while (true) std::printf("%s\n", "a line of output without end");
    }
    return 0;
}
