// The case display and case menu of the start-up dialogue, shown again when
// the set-up has to start over.
#pragma once

#include "intake.h"

namespace kx2samp {

// Shows case in.ICASE and runs the case menu until the analysis letter
// (return) or Q (end of the run).
void caseMenu(const kx::IntakeConfig& cfg, kx::Intake& in);

}  // namespace kx2samp
