// A test-only program whose routine reaches past the end of its array; the
// error stop must name this file and the line of the faulty access, and the
// calling routine after it.
#include "array.h"
#include "real.h"

namespace {

kx::Real SUMUP(kx::Vec<kx::Real>& A, int N) {
    kx::Real S = 0.0f;
    for (int I = 1; I <= N; ++I) {
        S += A(I);  // the faulty access
    }
    return S;
}

}  // namespace

int main() {
    kx::Vec<kx::Real> A("A", 10);
    kx::Real S = SUMUP(A, 11);  // the call
    return S.f() > 0.0f ? 1 : 0;
}
