// The set-up of KXMant1 after the choice of matrices: the groups of
// objects, the group difference variables and the design matrix with its
// copy in the file "MANT1.DAT".
#pragma once

#include <functional>
#include <string>

#include "array.h"
#include "io.h"
#include "real.h"

namespace kx::mant1 {

// Asks whether the randomization is to be restricted to groups and, if so,
// the group (1 to 10) of every object, until the groups are accepted and
// have no gap.  IGP(K) receives the group of object K.  Returns NGROUP, the
// largest group number.  `fits(NGROUP)` tells whether a design with that
// many groups leaves error degrees of freedom; groups for which it does
// not are asked again.
int askGroups(int NPOINT, Vec<int>& IGP, const std::function<bool(int)>& fits);

// The numbers of the group difference variables: JGRP(g,g) = 1, and the
// pairs of different groups, in the distance order (2,1), (3,1), (3,2),
// ..., get 2, 3, 4, ... in both JGRP(g,h) and JGRP(h,g).  Returns NGVAR,
// their number.
int groupVariables(int NGROUP, Mat<int>& JGRP);

// Writes the group difference variables and their matrix to both, then
// pauses.
void showGroupVariables(int NGVAR, int NGROUP, Mat<int>& JGRP);

// Builds the design: the NX regressor matrices from columns 1..NX of X to
// columns NGVAR+1..NGVAR+NX, and in the first NGVAR columns a 1.0 in the
// column of the pair of groups of each distance's two objects.  Writes the
// design to "MANT1.DAT" (when the file can be created) and its first rows
// to both, then pauses and closes the file.  Returns NDCOL.
int buildDesign(const std::string& TITLE, int NDIST, int NPOINT, int NGVAR, int NX, Mat<Real>& X, Vec<Real>& Y,
                Vec<int>& IGP, Mat<int>& JGRP);

// The failure to create an output file: said, and the analysis goes on
// without the file (the run ends with the status of a failed run).
void cannotCreate(const char* name);

// Closes an output file; when some of it did not reach the file, that is
// said on the console and in the run log, and the analysis goes on (the
// run ends with the status of a failed run).
void closeOutput(OutputFile& file, const char* name);

}  // namespace kx::mant1
