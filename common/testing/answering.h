// A program run as a user at the console would run it: each answer line is
// typed only when the program waits for one, so that the run tells how many
// answers the program took and whether it asked for more than it was given.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kx::testing {

struct AnsweredRun {
    int status = -1;            // exit status; 128 + signal; -1 when killed at the time limit
    std::string console;        // everything written to standard output
    std::size_t answersRead = 0;  // answer lines the program took
    bool askedForMore = false;  // it waited for an answer after the last one was taken
    bool timedOut = false;      // it neither ended nor waited within the time limit
    // What the program had written when it waited for each answer (the
    // answers typed and, with askedForMore, the one it waited for in vain):
    // positions in `console`.
    std::vector<std::size_t> waitedAt;

    // The output between two waits: what the user saw before answer k
    // (counting from 0).
    std::string before(std::size_t k) const;
};

// Runs `binary` in `dir` (which must exist), typing `answers` one line at a
// time.  Standard input stays open after the last answer: a program that
// reads again is found waiting and is ended (askedForMore).  A run longer
// than `limit` is ended as well (timedOut).
AnsweredRun runAnswering(const std::filesystem::path& binary, const std::filesystem::path& dir,
                         const std::vector<std::string>& answers, std::chrono::milliseconds limit);

// The lines of a text: every line end closes a line, a last line without
// one counts too.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace kx::testing
