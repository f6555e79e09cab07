/*
 * Shows case in.ICASE through the layouts in cfg, then loops on the menu: Q ends the run, the
 * analysis letter returns, and L asks for another case number and shows that case.
 */
#include "case_menu.h"

namespace kx2samp {

using namespace kx;

void caseMenu(const IntakeConfig& cfg, Intake& in) {
    while (true) {
        Values display;
        display << in.TITLE << in.NCASE << in.NVAR << in.ICASE;
        cfg.caseValues(display, in);
        out.both(cfg.caseDisplay, display);
        out.both(cfg.closingRule);
        char ans;
        // Any other letter asks again without showing the case again.
        do {
            out.con(cfg.menuLayout, cfg.menuTexts[0], cfg.menuTexts[1]);
            ans = readAnswer1();
            if (isLetter(ans, 'Q')) stop();
            if (isLetter(ans, cfg.analysisLetter)) return;
        } while (!isLetter(ans, 'L'));
        int icase;
        // Asked until the number lies in 1..NCASE; the outer loop then shows the new case.
        do {
            out.con("(/,A,$)", " Which case? ");
            icase = readInt();
        } while (icase < 1 || icase > in.NCASE);
        in.ICASE = icase;
    }
}

}  // namespace kx2samp
