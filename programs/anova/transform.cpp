/*
 * Replaces X in place by its log, square root, cube root or reciprocal, as ITRAN 1 to 4 selects,
 * and returns false with X unchanged when X lies outside that transform's domain.
 */
#include "anova.h"

namespace kx::anova {

bool transform(int ITRAN, Real& X) {
    switch (ITRAN) {
        case 1:
            // The negated comparison also refuses a NaN X, which fails every comparison.
            if (!(X > Real(0.0f))) return false;
            X = log(X);
            return true;
        case 2:
            if (!(X >= Real(0.0f))) return false;
            X = sqrt(X);
            return true;
        case 3:
            // 0.33333334 is the single-precision value nearest to 1/3; the
            // power leaves 0 at 0.
            if (!(X >= Real(0.0f))) return false;
            X = pow(X, Real(0.33333334f));
            return true;
        case 4:
            if (X == Real(0.0f)) return false;
            X = Real(1.0f) / X;
            return true;
        // Any other ITRAN leaves X as it is and accepts it.
        default:
            return true;
    }
}

}  // namespace kx::anova
