// The checks with which the test routine refuses a design before any output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "mulreg.h"

namespace {

using namespace kx;

struct Design {
    int NCASE, NX;
    const char* stop;  // expected stop text, or nullptr when the fit goes ahead
};

// Every fit needs at least one error degree of freedom: NCASE >= NX + 2.
const Design kDesigns[] = {
    {3, 2, "^Check number of cases!\r\n$"},       // no error degree of freedom
    {2, 1, "^Check number of cases!\r\n$"},
    {21, 20, "^Check number of cases!\r\n$"},
    {5001, 1, "^Check number of cases!\r\n$"},
    {4, 2, nullptr},                               // one error degree of freedom
    {3, 1, nullptr},
    {10, 0, "^Check number of variables!\r\n$"},
    {30, 21, "^Check number of variables!\r\n$"},
};

TEST(MULREG, RefusesDesignsWithoutErrorDegreesOfFreedom) {
    for (const Design& d : kDesigns) {
        // Data that give a regular fit: X(I,J) = I**J, Y with a residual.
        Mat<Real> X("X", 5001, 21);
        Vec<Real> Y("Y", 5001);
        for (int I = 1; I <= 5001; ++I) {
            Real p = 1.0f;
            for (int J = 1; J <= 21; ++J) X(I, J) = p = p * real(I % 7 + 1);
            Y(I) = real(I % 3);
        }
        if (d.stop) {
            EXPECT_EXIT(
                {
                    ::dup2(2, 1);
                    MULREG(d.NCASE, d.NX, X, Y, 1, 1, 1);
                },
                ::testing::ExitedWithCode(0), d.stop)
                << d.NCASE << " cases, " << d.NX << " regressors";
        } else {
            EXPECT_EXIT(
                {
                    ::dup2(2, 1);
                    std::freopen("/dev/null", "r", stdin);
                    MULREG(d.NCASE, d.NX, X, Y, 1, 1, 1);
                    std::fflush(stdout);
                    std::_Exit(7);
                },
                ::testing::ExitedWithCode(7), "REGRESSION FOR OBSERVED DATA")
                << d.NCASE << " cases, " << d.NX << " regressors";
        }
    }
}

}  // namespace
