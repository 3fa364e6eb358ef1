// Start-up of tavrin and tavrin-lite beside the bare window.

#include "bench_gui.h"
#include "litewindow.h"
#include "tavrinwindow.h"

#include <QApplication>

namespace {

// qApp must already point to a live application when this is built, because the window takes it in
// its constructor.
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

using BenchGui::BareWindow;
using BenchGui::BM_Startup;

BENCH_STARTUP(BareWindow, "bare");
BENCH_STARTUP(TavrinProgram, "tavrin");
BENCH_STARTUP(LiteProgram, "tavrin-lite");

} // namespace

bool BenchGui::warmUp()
{
    // The && stops at the first failure: if bare does not paint, neither tavrin nor tavrin-lite is
    // tried.
    bool ok = paintsOnShow<BareWindow>("bare") && paintsOnShow<TavrinProgram>("tavrin");
    ok = ok && paintsOnShow<LiteProgram>("tavrin-lite");
    return ok;
}
