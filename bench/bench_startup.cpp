// Start-up of tavrin, tavrin-lite and brisku beside the bare window, all in
// one run so that every ratio has the same bare window under it.

#include "bench_gui.h"
#include "litewindow.h"
#include "randomsource.h"
#include "simulatorwindow.h"
#include "tavrinwindow.h"

#include <QApplication>

namespace {

struct TavrinProgram {
    TavrinProgram()
        : w(qApp)
    {
    }
    QWidget &window() { return w.window; }
    TavrinWindow w;
};

struct LiteProgram {
    LiteProgram()
        : w(qApp)
    {
    }
    QWidget &window() { return w.window; }
    lite::TavrinLiteWindow w;
};

struct BriskuProgram {
    QWidget &window() { return w.window; }
    // A fresh source each time: every start draws the same network.
    brisku::RandomSource random;
    brisku::SimulatorWindow w{&random};
};

using BenchGui::BareWindow;
using BenchGui::BM_Startup;

BENCH_STARTUP(BareWindow, "bare");
BENCH_STARTUP(TavrinProgram, "tavrin");
BENCH_STARTUP(LiteProgram, "tavrin-lite");
BENCH_STARTUP(BriskuProgram, "brisku");

} // namespace

bool BenchGui::warmUp()
{
    bool ok = paintsOnShow<BareWindow>("bare") && paintsOnShow<TavrinProgram>("tavrin");
    ok = ok && paintsOnShow<LiteProgram>("tavrin-lite") && paintsOnShow<BriskuProgram>("brisku");
    return ok;
}
