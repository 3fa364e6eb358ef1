/*
 * Asks BesidePlacement::position for a top left corner, one data row at a time, and compares it
 * with a point worked out by hand. The rows run from ample room around the main frame to none at
 * all. A second check then asks that the placed frame lies within its screen.
 */
#include <QtTest>

#include "besideplacement.h"

// Where a window of the main window's opens, on screens of several sizes.
class TestBesidePlacement : public QObject
{
    Q_OBJECT
private slots:
    void position_data();
    void position();
};

void TestBesidePlacement::position_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QList<QRect>>("keepClear");
    QTest::addColumn<QPoint>("expected");
    const QRect main(0, 0, 1200, 1000);
    const QRect editor(10, 260, 1180, 200);
    const QList<QRect> none;
    // The points keep a gap of 8: on the right x = 1200 + 8 = 1208, on the left 500 - 8 - 350 =
    // 142, below y = 1000 + 8 = 1008.
    QTest::newRow("room on the right")
        << QSize(350, 150) << main << QRect(0, 0, 1600, 1200) << none << QPoint(1208, 0);
    QTest::newRow("room on the left only") << QSize(350, 150) << QRect(500, 100, 1200, 1000)
                                           << QRect(0, 0, 1700, 1200) << none << QPoint(142, 100);
    QTest::newRow("room below only") << QSize(880, 150) << main << QRect(0, 0, 1600, 1200) << none
                                     << QPoint(0, 1008);
    QTest::newRow("on the right, moved up to stay on the screen")
        << QSize(350, 400) << QRect(0, 900, 1200, 1000) << QRect(0, 0, 1600, 1200) << none
        << QPoint(1208, 800);
    // The editor ends at 260 + 200 = 460, so y = 468; the right edges align at x = 1200 - 880 =
    // 320.
    QTest::newRow("no room beside: under the editor, at the right")
        << QSize(880, 400) << main << QRect(0, 0, 1600, 1200) << QList<QRect>{editor} << QPoint(320, 468);
    QTest::newRow("no room beside nor under the editor: above it")
        << QSize(880, 200) << main << QRect(0, 0, 1200, 600) << QList<QRect>{QRect(10, 210, 1180, 200)}
        << QPoint(320, 0);
    QTest::newRow("no place clear: the bottom right corner")
        << QSize(700, 700) << main << QRect(0, 0, 800, 800) << QList<QRect>{QRect(0, 0, 800, 800)}
        << QPoint(100, 100);
    QTest::newRow("larger than the screen: its top left corner")
        << QSize(900, 900) << main << QRect(0, 0, 800, 800) << none << QPoint(0, 0);
    QTest::newRow("a second screen to the right") << QSize(350, 150) << QRect(1600, 0, 1200, 1000)
                                                  << QRect(1600, 0, 1920, 1080) << none << QPoint(2808, 0);
}

void TestBesidePlacement::position()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, mainFrame);
    QFETCH(QRect, screen);
    QFETCH(QList<QRect>, keepClear);
    QFETCH(QPoint, expected);
    const QPoint at = BesidePlacement::position(frame, mainFrame, screen, keepClear);
    QCOMPARE(at, expected);
    const QRect placed(at, frame);
    // A frame larger than the screen, as in the 900 by 900 row, cannot lie inside it, so there
    // only the corner counts.
    if (frame.width() <= screen.width() && frame.height() <= screen.height())
        QVERIFY(screen.contains(placed));
}

QTEST_MAIN(TestBesidePlacement)
#include "tst_widgets_placement.moc"
