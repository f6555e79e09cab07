// SYMINV: in-place inversion of the leading N x N block of a symmetric
// matrix held in full storage (Gauss-Jordan elimination in the Bauer-Reinsch
// form, on the lower triangle packed row by row, without pivot search).
//
// Only the lower triangle B(I,J), J <= I, of the block is read; on return
// both triangles of the block hold the inverse and everything outside the
// block is as it was.  A pivot that is exactly zero ends the program.
//
// The regression programs of the suite each invert with their own bound,
// work precision and zero-pivot message; one routine serves them all.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

struct SyminvVariant {
    int bound;        // largest order: the packed triangle and work vector are sized by it
    bool doubleWork;  // the elimination in double; B is widened when packed, rounded when unpacked
    bool reportOrder; // zero pivot: "Singular matrix! N =" and N written free-form, then a stop
};

// KXRegr: order up to 20, single precision, stop with "Singular matrix!".
inline constexpr SyminvVariant kSyminvRegr{20, false, false};
// KXMant: order up to 9, single precision, stop with "Singular matrix!".
inline constexpr SyminvVariant kSyminvMant{9, false, false};
// KXMant1: order up to 51, double-precision work, the order in the message.
inline constexpr SyminvVariant kSyminvMant1{51, true, true};

void SYMINV(Mat<Real>& B, int N, const SyminvVariant& variant = kSyminvRegr);

}  // namespace kx
