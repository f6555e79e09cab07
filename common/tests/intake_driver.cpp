// A test-only program: the shared start-up and intake dialogue with the
// words of the time-series program, followed by its randomization
// settings, so that both can be run end to end on their own.
#include "array.h"
#include "intake.h"
#include "kxts.h"

int main() {
    using namespace kx;
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> X("X", 5000);
    runIntake(ts::intakeConfig(DATA, X));
    ts::askSettings();
    stop();
}
