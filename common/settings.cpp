/*
 * Turns typed answers into NRAND, ISKIP and ISEED under the rule each program picks, asking again
 * where the check requires; askSeed also seeds RAND.
 */
#include "settings.h"

namespace kx {

void Prompt::ask() const {
    if (text) {
        out.con(layout, text);
    } else {
        out.con(layout);
    }
}

int askNRAND(const Prompt& p, NrandCheck check, int least) {
    while (true) {
        p.ask();
        int NRAND = readInt();
        if (check == NrandCheck::None) return NRAND;
        // More than the counts can hold is asked for again, whatever the check.
        if (NRAND > kMaxNRAND) continue;
        if (check == NrandCheck::SetToOne) return NRAND < 1 ? 1 : NRAND;
        if (NRAND >= least) return NRAND;
    }
}

int skipFrom(Real answer) {
    // An answer of 2500.7 gives 1000; 0.4 truncates to 0, which is raised to 1.
    int ISKIP = ifix(min(answer, Real(1000.0f)));
    return ISKIP < 1 ? 1 : ISKIP;
}

int askSKIP(const Prompt& p) {
    p.ask();
    return skipFrom(readReal());
}

int seedFrom(Real SEED, SeedRule rule) {
    if (rule == SeedRule::TruncateForce) {
        int ISEED = ifix(SEED);
        // Truncating first means 0.9 becomes 0 and then 30000.
        return ISEED < 1 || ISEED > 30000 ? 30000 : ISEED;
    }
    if (SEED < Real(1.0f) || SEED > Real(30000.0f)) SEED = Real(30000.0f);
    // With ClampRound, 12.6 gives 13; with ClampTruncate, 12.
    return rule == SeedRule::ClampRound ? ifix(SEED + Real(0.5f)) : ifix(SEED);
}

int askSeed(const Prompt& p, SeedRule rule) {
    p.ask();
    int ISEED = seedFrom(readReal(), rule);
    RAND.seed(ISEED);
    return ISEED;
}

}  // namespace kx
