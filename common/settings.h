// The randomization settings every test asks for (number of randomizations,
// SKIP factor, seed), the listing rule and the counting rule.  Each program
// asks them in its own order with its own texts; the rules that turn the
// answers into NRAND, ISKIP and ISEED live here once.
#pragma once

#include "io.h"
#include "layout.h"
#include "random.h"
#include "real.h"

namespace kx {

// A question written to the console: a layout, with one text when the
// layout takes one (e.g. "(/,A,$)" and " How many randomizations? ").
struct Prompt {
    LayoutRef layout;
    const char* text = nullptr;
    void ask() const;
};

// The most randomizations a test can make: its counts are REALs, which grow
// one at a time only up to 2**24; past that, adding 1 leaves a count as it
// is and the significance levels come out wrong.
inline constexpr int kMaxNRAND = 16777216;

// What happens to a number of randomizations below 1 (or below the least
// number a test can use, where askNRAND is given one).  A number above
// kMaxNRAND is asked for again, without a message, except with None.
enum class NrandCheck {
    AskAgain,  // the question again, without a message
    SetToOne,  // taken as 1, without a message
    None,      // kept as typed: the caller checks it
};

// How the real answer to the seed question becomes ISEED in 1..30000.
enum class SeedRule {
    ClampRound,     // outside 1.0..30000.0 becomes 30000.0, then INT(SEED + 0.5)
    ClampTruncate,  // outside 1.0..30000.0 becomes 30000.0, then INT(SEED)
    TruncateForce,  // INT(SEED), then outside 1..30000 becomes 30000
};

// With AskAgain the question comes again while the answer is below `least`
// or above kMaxNRAND; with SetToOne while it is above kMaxNRAND.
int askNRAND(const Prompt& p, NrandCheck check, int least = 1);
// SKIP: the integer part of the smaller of the answer and 1000, at least 1.
int askSKIP(const Prompt& p);
int skipFrom(Real answer);
// Asks the seed, converts it and sets all three words of RAND to it.
int askSeed(const Prompt& p, SeedRule rule);
int seedFrom(Real answer, SeedRule rule);

// Run-log echo of the three settings used by several programs.
inline constexpr const char* kSettingsEcho =
    "(/,' Number of Randomizations =',I6,', SKIP factor =',I5,/,' Random Number Seed =',I6)";

// A randomized result is listed when its number is a multiple of ISKIP.
inline bool listed(int IRAND, int ISKIP) { return IRAND % ISKIP == 0; }

// A count as a percentage of the divisor: (count x 100.0) / REAL(divisor),
// the product first.
inline Real percent(Real count, int divisor) { return (count * Real(100.0f)) / real(divisor); }
inline Real percent(int count, int divisor) { return percent(real(count), divisor); }

// The significance level of a statistic whose observed value is `observed`:
// its count as a percentage of the divisor.  An observed statistic that is
// not a number (0/0) lies below every number, so the comparisons count it
// as extreme as nothing or as everything; it was tested against nothing,
// and its level is not a number either (printed as such in the level's
// field).  A statistic that is a number, an infinity included, gets its
// percentage: randomized values that are not numbers have counted below
// every number.
inline Real level(Real count, int divisor, Real observed) {
    return isNaN(observed) ? Real(0.0f) / Real(0.0f) : percent(count, divisor);
}
inline Real level(int count, int divisor, Real observed) { return level(real(count), divisor, observed); }

}  // namespace kx
