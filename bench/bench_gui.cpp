#include "bench_gui.h"

#include <QWindow>

namespace {

// Counts the paints a widget receives; it only watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

void BenchGui::showAndPaint(QWidget &window)
{
    window.show();
    // The expose arrives through the event loop and paints the window
    // before isExposed turns true; one more pass takes any update it posted.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool BenchGui::paintsOnShow(QWidget &window, const char *name)
{
    PaintCounter counter;
    window.installEventFilter(&counter);
    showAndPaint(window);
    window.removeEventFilter(&counter);
    if (counter.paints == 0) {
        qWarning("%s: not painted when showAndPaint returned", name);
        return false;
    }
    return true;
}
