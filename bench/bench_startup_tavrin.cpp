// Start-up of tavrin and tavrin-lite beside the bare window.

#include "bench_gui.h"
#include "tavrinwindow.h"
#ifdef BENCH_HAVE_LITE
#include "litewindow.h"
#endif

#include <QApplication>

namespace {

struct TavrinProgram {
    TavrinProgram() : w(qApp) {}
    QWidget &window() { return w.window; }
    TavrinWindow w;
};

#ifdef BENCH_HAVE_LITE
struct LiteProgram {
    LiteProgram() : w(qApp) {}
    QWidget &window() { return w.window; }
    lite::TavrinLiteWindow w;
};
#endif

using BenchGui::BareWindow;
using BenchGui::BM_Startup;

BENCH_STARTUP(BareWindow, "bare");
BENCH_STARTUP(TavrinProgram, "tavrin");
#ifdef BENCH_HAVE_LITE
BENCH_STARTUP(LiteProgram, "tavrin-lite");
#endif

} // namespace

bool BenchGui::warmUp()
{
    bool ok = paintsOnShow<BareWindow>("bare") && paintsOnShow<TavrinProgram>("tavrin");
#ifdef BENCH_HAVE_LITE
    ok = ok && paintsOnShow<LiteProgram>("tavrin-lite");
#endif
    return ok;
}
