// Reading a KX data file: a title line (its first 20 characters), the number
// of cases and of variables, then the values case by case, all free-form.
#pragma once

#include <string>

#include "array.h"
#include "io.h"
#include "real.h"

namespace kx {

// Line 1 as the 20-character title.
std::string readTitle(LineSource& src);
// NCASE and NVAR, from the next line on.
void readCounts(LineSource& src, int& NCASE, int& NVAR);
// The NCASE x NVAR values in one read, case-major: case I, variable J into
// store((I-1) x NVAR + J).
void readVector(LineSource& src, Vec<Real>& store, int NCASE, int NVAR);
// The values in one read into the rows of a matrix: case I, variable J into
// X(I, J).
void readMatrix(LineSource& src, Mat<Real>& X, int NCASE, int NVAR);

}  // namespace kx
