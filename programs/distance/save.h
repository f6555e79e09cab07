// The distance file: the columns of the distance store saved as one KX data
// file whose cases are the pairs of cases and whose variables are the
// distance matrices, and the dialogue that names and writes it.
#pragma once

#include <cstdio>
#include <string>

#include "array.h"
#include "real.h"

namespace kx::dist {

// The text of the distance file: " DISTANCES FROM: " and the 20-character
// title, the counts NDIST and NCOL, one line for each row with the columns
// 1 to NCOL separated by commas, and a last line of one blank.
std::string distanceFile(const std::string& TITLE, const Mat<Real>& D, int NDIST, int NCOL);

// The save dialogue: the name of the distance file, asked again until a
// file opens (neither the data file, open as `dataFile`, nor the run log
// may be replaced), then the file written whole and the confirmation.  Ends
// the run.
[[noreturn]] void saveDistances(const std::string& TITLE, const Mat<Real>& D, int NDIST, int NCOL,
                                std::FILE* dataFile);

}  // namespace kx::dist
