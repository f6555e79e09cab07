// A line source over fixed text, for tests of anything that reads.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "io.h"

namespace kx::testing {

class TextSource {
public:
    // With a name, the text is read as a data file of that name; without,
    // as answers typed at the console.
    explicit TextSource(const std::string& text, const std::string& name = "") : text_(text) {
        f_ = fmemopen(text_.data(), text_.size(), "r");
        src_ = name.empty() ? std::make_unique<LineSource>(f_) : std::make_unique<LineSource>(f_, name);
    }
    ~TextSource() { std::fclose(f_); }
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    LineSource& src() { return *src_; }

private:
    std::string text_;
    std::FILE* f_;
    std::unique_ptr<LineSource> src_;
};

}  // namespace kx::testing
