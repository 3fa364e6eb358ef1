// Start-up of brisku beside the bare window.

#include "bench_gui.h"
#include "randomsource.h"
#include "simulatorwindow.h"

namespace {

struct BriskuProgram {
    QWidget &window() { return w.window; }
    // A fresh source each time: every start draws the same network.
    RandomSource random;
    SimulatorWindow w{&random};
};

using BenchGui::BareWindow;
using BenchGui::BM_Startup;

BENCH_STARTUP(BareWindow, "bare");
BENCH_STARTUP(BriskuProgram, "brisku");

} // namespace

bool BenchGui::warmUp()
{
    return paintsOnShow<BareWindow>("bare") && paintsOnShow<BriskuProgram>("brisku");
}
