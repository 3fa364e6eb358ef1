#include <QPushButton>
#include <QtTest>

#include "genericbutton.h"
#include "keptpalettestyle.h"

// The three looks of the colour button, through real pointer moves and clicks.
class TestGenericButton : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts with the pointer away from where the last button stood.
    void init() { QCursor::setPos(QPoint(790, 790)); }
    void looks_data();
    void looks();
    void hoverBeforeAnyColours();
    void restyledOnlyWhenItsLookChanges();
    void labelGoesToThePushButtonOnly();
    void drawnAsWithoutTheKeptPalettes_data();
    void drawnAsWithoutTheKeptPalettes();

private:
    // Moves go to the window as the display would send them. (Moving over a
    // widget warps the pointer, whose events come back from an X server only
    // some time later.)
    static void moveOverButton(GenericButton &b)
    {
        QTest::mouseMove(b.windowHandle(), b.gb->mapTo(&b, b.gb->rect().center()));
    }
    // The layout margin around gb belongs to the wrapper alone.
    static void moveOverMargin(GenericButton &b) { QTest::mouseMove(b.windowHandle(), QPoint(2, 2)); }
};

void TestGenericButton::looks_data()
{
    QTest::addColumn<QList<int>>("colours"); // r1 g1 b1 a1 r2 g2 b2 a2
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("hover");

    QTest::newRow("window's buttons")
        << QList<int>{0, 0, 230, 255, 30, 144, 255, 255} << "background-color: rgb(0,0,230)"
        << "background-color: rgb(30,144,255)";
    QTest::newRow("alpha does not show")
        << QList<int>{0, 0, 230, 0, 30, 144, 255, 17} << "background-color: rgb(0,0,230)"
        << "background-color: rgb(30,144,255)";
    QTest::newRow("other colours") << QList<int>{7, 200, 13, 255, 250, 1, 99, 255}
                                   << "background-color: rgb(7,200,13)"
                                   << "background-color: rgb(250,1,99)";
}

void TestGenericButton::looks()
{
    QFETCH(QList<int>, colours);
    QFETCH(QString, normal);
    QFETCH(QString, hover);

    GenericButton b;
    b.setBColors(colours[0], colours[1], colours[2], colours[3], colours[4], colours[5], colours[6],
                 colours[7]);
    b.setLabel("Start Pipeline");
    QCOMPARE(b.gb->styleSheet(), normal);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));

    moveOverMargin(b);
    QCOMPARE(b.gb->styleSheet(), normal);
    moveOverButton(b);
    QCOMPARE(b.gb->styleSheet(), hover);

    QTest::mouseClick(b.gb, Qt::LeftButton);
    QCOMPARE(b.gb->styleSheet(), QString("background-color: rgb(0, 0, 200)"));

    moveOverMargin(b);
    QCOMPARE(b.gb->styleSheet(), normal);

    moveOverButton(b);
    QCOMPARE(b.gb->styleSheet(), hover);
}

void TestGenericButton::hoverBeforeAnyColours()
{
    GenericButton b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    moveOverMargin(b);
    moveOverButton(b);
    QCOMPARE(b.gb->styleSheet(), QString("background-color: rgb(0,0,255)"));
}

namespace {

// Counts the style changes a widget is told of: each one a style sheet
// parsed and the widget polished again.
class StyleChanges : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

} // namespace

// Every move of the pointer asks for the look it is over; a look already
// shown is not set again (the window's buttons are also given their colours
// twice at start, the same both times).
void TestGenericButton::restyledOnlyWhenItsLookChanges()
{
    GenericButton b;
    b.setBColors(0, 0, 230, 255, 30, 144, 255, 255);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    moveOverMargin(b);
    StyleChanges changes;
    b.gb->installEventFilter(&changes);

    b.setBColors(0, 0, 230, 255, 30, 144, 255, 255);
    moveOverMargin(b);
    QCOMPARE(changes.count, 0);
    for (int i = 0; i < 3; ++i) {
        moveOverButton(b);
        QCOMPARE(b.gb->styleSheet(), QString("background-color: rgb(30,144,255)"));
    }
    QCOMPARE(changes.count, 1);
    moveOverMargin(b);
    moveOverMargin(b);
    QCOMPARE(b.gb->styleSheet(), QString("background-color: rgb(0,0,230)"));
    QCOMPARE(changes.count, 2);
}

void TestGenericButton::labelGoesToThePushButtonOnly()
{
    GenericButton b;
    b.setFColors(255, 255, 255, 255);
    b.setLabel("Clear Table");
    QCOMPARE(b.gb->text(), QString("Clear Table"));
    QVERIFY(b.buttonlabel.isEmpty());
    QCOMPARE(b.gb->palette().color(b.gb->foregroundRole()), QColor(255, 255, 255, 255));
    QCOMPARE(b.gb->font().family(), QString("Times"));
    QCOMPARE(b.gb->font().pointSize(), 13);
    QCOMPARE(b.gb->font().weight(), QFont::Bold);
}

// The button draws through a style that hands equal palettes over as one,
// so that its paints stop adding to the style's pixmap cache: pixel for
// pixel it looks as a push button with the same style sheet does without.
void TestGenericButton::drawnAsWithoutTheKeptPalettes_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("normal") << "background-color: rgb(0,0,230)";
    QTest::newRow("hover") << "background-color: rgb(30,144,255)";
    QTest::newRow("clicked") << "background-color: rgb(0, 0, 200)";
}

void TestGenericButton::drawnAsWithoutTheKeptPalettes()
{
    QFETCH(QString, sheet);
    GenericButton b;
    b.setLabel("Start Pipeline");
    b.gb->setStyleSheet(sheet);
    // Inside a widget of its own too, as gb is.
    QWidget holder;
    auto *plain = new QPushButton("Start Pipeline", &holder);
    plain->setFont(b.gb->font());
    plain->setStyleSheet(sheet);
    b.resize(200, 60);
    const QImage once = b.gb->grab().toImage();
    plain->resize(b.gb->size());
    QVERIFY(b.gb->style() != plain->style());
    QCOMPARE(once, plain->grab().toImage());
    // Painted again, it draws the same from the kept palette.
    QCOMPARE(b.gb->grab().toImage(), once);
    QVERIFY(KeptPaletteStyle::instance()->kept() <= KeptPaletteStyle::MaxKept);
}

QTEST_MAIN(TestGenericButton)
#include "tst_widgets_genericbutton.moc"
