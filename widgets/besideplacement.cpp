#include "besideplacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace BesidePlacement {

namespace {

// A gap between the two windows' frames.
constexpr int Gap = 8;

bool clear(const QRect &r, const QRect &screen, const QList<QRect> &keepClear)
{
    return screen.contains(r) && std::none_of(keepClear.begin(), keepClear.end(), [&r](const QRect &k) {
               return k.intersects(r);
           });
}

// Kept on the screen, as far as it is large enough.
int within(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

QPoint position(const QSize &frame, const QRect &mainFrame, const QRect &screen,
                const QList<QRect> &keepClear)
{
    const int w = frame.width(), h = frame.height();
    const int top = within(mainFrame.top(), screen.top(), screen.bottom() + 1 - h);
    const int left = within(mainFrame.left(), screen.left(), screen.right() + 1 - w);
    const QList<QPoint> outside{{mainFrame.right() + 1 + Gap, top},
                                {mainFrame.left() - Gap - w, top},
                                {left, mainFrame.bottom() + 1 + Gap},
                                {left, mainFrame.top() - Gap - h}};
    for (const QPoint &p : outside)
        if (clear(QRect(p, frame), screen, {}))
            return p;
    // Over the main window: under any of the parts to keep clear, or at the
    // top, right-aligned with the main window, else with the screen.
    QList<int> ys{screen.top()};
    for (const QRect &k : keepClear)
        ys << k.bottom() + 1 + Gap;
    std::sort(ys.begin(), ys.end());
    for (int y : ys)
        for (int x : {mainFrame.right() + 1 - w, screen.right() + 1 - w, mainFrame.left(), screen.left()}) {
            const QPoint p(x, y);
            if (clear(QRect(p, frame), screen, keepClear))
                return p;
        }
    return {std::max(screen.left(), screen.right() + 1 - w), std::max(screen.top(), screen.bottom() + 1 - h)};
}

void place(QWidget *window, const QWidget *mainWindow, const QList<const QWidget *> &keepClear)
{
    const QRect mainFrame = mainWindow->frameGeometry();
    // A window never shown has no frame yet: it will get one like the main window's.
    const QSize frame = window->isVisible() ? window->frameGeometry().size()
                                            : window->size() + (mainFrame.size() - mainWindow->size());
    QRect span;
    for (const QWidget *k : keepClear)
        if (k->isVisible())
            span |= QRect(k->mapToGlobal(QPoint(0, 0)), k->size());
    const QScreen *screen = mainWindow->screen();
    const QPoint at = position(frame, mainFrame, screen->availableGeometry(),
                               span.isValid() ? QList<QRect>{span} : QList<QRect>{});
    window->move(at);
}

} // namespace BesidePlacement
