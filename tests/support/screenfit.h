#pragma once

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>

// A main window on the screen it opens on. Where the available area holds
// 1200 x 1000, the window has that size and no scroll area, as it always had.
// On a smaller screen (the laptop screen of the *_small_screen tests) it lies
// within the available area, its content scrolls, and `farthest`, scrolled
// to, is under the pointer where it is drawn.
namespace ScreenFit {

inline bool screenHoldsTheWindow(const QWidget &window)
{
    const QRect area = window.screen()->availableGeometry();
    return area.width() >= 1200 && area.height() >= 1000;
}

inline void check(QWidget &window, QWidget *farthest)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("windowScrollArea"));
    if (screenHoldsTheWindow(window)) {
        QCOMPARE(window.size(), QSize(1200, 1000));
        QVERIFY(!scroll);
        return;
    }
    const auto where = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(area.contains(window.frameGeometry()),
             qPrintable(where(window.frameGeometry()) + " outside " + where(area)));
    QVERIFY(scroll);
    QVERIFY(scroll->isAncestorOf(farthest));
    // The content as in a full window; it scrolls up and down only.
    QCOMPARE(scroll->widget()->size(), QSize(1200, 1000));
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());

    // Out of sight at first, there once scrolled to, and the pointer finds it
    // (somewhere: other widgets may lie over parts of it, as in a full window).
    const auto reachable = [&] {
        const QRect r = farthest->rect();
        for (int y = r.top() + r.height() / 10; y < r.bottom(); y += std::max(1, r.height() / 10))
            for (int x = r.left() + r.width() / 10; x < r.right(); x += std::max(1, r.width() / 10)) {
                const QPoint at = farthest->mapToGlobal(QPoint(x, y));
                QWidget *hit = QApplication::widgetAt(at);
                if (window.geometry().contains(at) && hit && (hit == farthest || farthest->isAncestorOf(hit)))
                    return true;
            }
        return false;
    };
    QVERIFY(farthest->mapTo(&window, QPoint(0, farthest->height())).y() > window.height());
    scroll->ensureWidgetVisible(farthest, 0, 0);
    QCoreApplication::processEvents();
    QVERIFY(reachable());
}

} // namespace ScreenFit
