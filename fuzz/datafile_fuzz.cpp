// The data-file reader fed arbitrary files: the title, the two counts and the
// values, into the vector store and into each matrix store the programs use,
// then the case display of the first and the last case.  The file is read
// as a data file under a name, so that the reports name their place in it
// and a CR alone ends a line.  A read must end normally or in the error
// stop (a count beyond a store is an index outside its bounds); any other
// end, and any fault the sanitizers see, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "array.h"
#include "datafile.h"
#include "intake.h"
#include "errorstop.h"
#include "io.h"
#include "support.h"
#include "text_source.h"

namespace {

using namespace kx;

const char* const kDisplay =
    "(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('='),/,4(4X,'V',I2,G12.4,:))";

struct Stores {
    Vec<Real> DATA{"DATA", 50000};
    Vec<Real> X{"X", 5000};
    // The matrix stores, one row a case: KXMant, KXMant1, KXDist.
    Mat<Real> M1{"X", 31125, 10};
    Mat<Real> M2{"X", 4950, 51};
    Mat<Real> M3{"X", 250, 100};
};

void display(Intake& in, const std::function<void(Values&, const Intake&)>& caseValues) {
    for (int ICASE : {1, in.NCASE}) {
        if (ICASE < 1) continue;
        in.ICASE = ICASE;
        Values v;
        v << in.TITLE << in.NCASE << in.NVAR << in.ICASE;
        caseValues(v, in);
        std::string lines;
        Layout(kDisplay).render(v.data(), v.size(), lines);
    }
}

}  // namespace

// The debug information of the error report read once, before the first
// input, so that the first error stop is not counted as a slow input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kx::prepareErrorReport();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stores s;
    kx::fuzz::silenceConsole();
    // Byte 0 chooses the store; the rest is the file.
    if (size < 1) return 0;
    const int store = data[0] % 4;
    kx::testing::TextSource t(std::string(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.dat");
    const int status = kx::fuzz::runCatching([&] {
        Intake in;
        in.TITLE = readTitle(t.src());
        if (in.TITLE.size() != 20) std::abort();
        readCounts(t.src(), in.NCASE, in.NVAR);
        in.src.reset(new LineSource(t.src()));
        switch (store) {
            case 0:
                intoVector(s.DATA)(in);
                display(in, caseFromVector(s.DATA, s.X));
                break;
            case 1:
                intoMatrix(s.M1)(in);
                display(in, caseFromMatrix(s.M1));
                break;
            case 2:
                intoMatrix(s.M2)(in);
                display(in, caseFromMatrix(s.M2));
                break;
            default:
                intoMatrix(s.M3)(in);
                display(in, caseFromMatrix(s.M3));
                break;
        }
    });
    if (status != -1 && status != 2) std::abort();
    return 0;
}
