// Test helper: what a piece of code writes to the console and to the run
// log, captured in temporary files and read back.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "io.h"

namespace kx::testing {

struct Captured {
    std::string console, log;
};

template <class F>
Captured captured(F&& call) {
    std::FILE* console = std::tmpfile();
    std::FILE* log = std::tmpfile();
    consoleOut().flush();
    std::FILE* was = consoleOut().file();
    consoleOut().attach(console);
    runLog().attach(log);
    std::forward<F>(call)();
    consoleOut().flush();
    runLog().flush();
    consoleOut().attach(was);
    runLog().attach(nullptr);
    auto read = [](std::FILE* f) {
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        return text;
    };
    return {read(console), read(log)};
}

}  // namespace kx::testing
