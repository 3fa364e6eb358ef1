/*
 * Measures the colours that ColourScheme hands out, in the specified scheme (false) and in high
 * contrast (true). formula() comes first: it holds Wcag::ratio to known figures, and
 * ColourScheme::contrast to Wcag::ratio. The later tests take ratio alone as their measure, so a
 * mistake in ColourScheme's own arithmetic cannot hide itself. Marks are judged as the pair of
 * text and background that ColourScheme::cell returns for them.
 */
#include <QtTest>

#include "colourscheme.h"
#include "look.h"
#include "runmodel.h"
#include "wcag.h"

// The colour schemes, measured here with the WCAG 2 formula written out
// again: the specified scheme fails where it is known to, and in high
// contrast every text reaches 4.5:1.
class TestColourScheme : public QObject
{
    Q_OBJECT
private slots:
    void formula_data();
    void formula();
    void specifiedSchemeIsAsSpecified();
    void cellsReachFourAndAHalf_data();
    void cellsReachFourAndAHalf();
    void buttonsAndNoteReachFourAndAHalf();
};

namespace {

using Wcag::ratio;

// Colours that come without a background of their own, such as ColourScheme::invalid, are measured
// against this one.
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

} // namespace

void TestColourScheme::formula_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("expected");
    // The ratio is (lighter + 0.05) / (darker + 0.05) in luminance: 1.05 / 0.05 = 21 is the
    // largest there is, and a colour on itself gives 1, the smallest.
    QTest::newRow("black on white") << black << white << 21.0;
    QTest::newRow("same colour") << QColor(46, 139, 87) << QColor(46, 139, 87) << 1.0;
    // The figures this scheme is about.
    QTest::newRow("yellow on white") << CellColor::forwarded() << white << 1.07;
    QTest::newRow("blue on white") << CellColor::normal() << white << 8.59;
    // Pure red has luminance 0.2126, so 1.05 / 0.2626 gives about 3.998.
    QTest::newRow("red on white") << QColor(255, 0, 0) << white << 4.0;
}

void TestColourScheme::formula()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, expected);
    // The expected figures are rounded, hence 0.01; two computations of one formula must agree far
    // more closely.
    QVERIFY2(std::abs(ratio(a, b) - expected) < 0.01, qPrintable(QString::number(ratio(a, b))));
    QVERIFY(std::abs(ColourScheme::contrast(a, b) - ratio(a, b)) < 1e-9);
    // The order of the two colours must not matter, so contrast has to find the lighter one
    // itself.
    QVERIFY(std::abs(ColourScheme::contrast(b, a) - ratio(a, b)) < 1e-9);
}

void TestColourScheme::specifiedSchemeIsAsSpecified()
{
    for (const QColor &mark : {CellColor::normal(), CellColor::forwarded(), CellColor::flushed(),
                               CellColor::delayed(), CellColor::predicted()}) {
        const ColourScheme::TextLook look = ColourScheme::cell(false, mark);
        QCOMPARE(look.text, mark);
        QCOMPARE(look.background, white);
    }
    const ColourScheme::ButtonLook b = ColourScheme::buttons(false);
    QCOMPARE(b.normal, QColor(0, 0, 230));
    QCOMPARE(b.hover, QColor(30, 144, 255));
    QCOMPARE(b.clicked, QColor(0, 0, 200));
    QCOMPARE(b.text, white);
    QCOMPARE(ColourScheme::invalid(false), QColor(255, 0, 0));
    // What high contrast is for: these fail in the specified scheme.
    QVERIFY(ratio(CellColor::forwarded(), white) < 4.5);
    QVERIFY(ratio(CellColor::flushed(), white) < 4.5);
    QVERIFY(ratio(CellColor::delayed(), white) < 4.5);
    QVERIFY(ratio(b.text, b.hover) < 4.5);
    QVERIFY(ratio(ColourScheme::invalid(false), white) < 4.5);
}

void TestColourScheme::cellsReachFourAndAHalf_data()
{
    QTest::addColumn<QColor>("mark");
    QTest::newRow("ordinary") << CellColor::normal();
    QTest::newRow("forwarded") << CellColor::forwarded();
    QTest::newRow("flushed") << CellColor::flushed();
    QTest::newRow("delayed") << CellColor::delayed();
    QTest::newRow("predicted") << CellColor::predicted();
    // Not one of CellColor's marks: the choice of text and background must hold for a colour it
    // has no name for.
    QTest::newRow("any other") << QColor(200, 200, 40);
}

void TestColourScheme::cellsReachFourAndAHalf()
{
    QFETCH(QColor, mark);
    const ColourScheme::TextLook look = ColourScheme::cell(true, mark);
    QVERIFY2(ratio(look.text, look.background) >= 4.5,
             qPrintable(QString("%1 on %2: %3")
                            .arg(look.text.name(), look.background.name())
                            .arg(ratio(look.text, look.background))));
    // The mark still shows: as the text, or as the background.
    QVERIFY(look.text == mark || look.background == mark);
}

void TestColourScheme::buttonsAndNoteReachFourAndAHalf()
{
    const ColourScheme::ButtonLook b = ColourScheme::buttons(true);
    // One text colour serves all three states, so it must be readable on each background.
    for (const QColor &bg : {b.normal, b.hover, b.clicked})
        QVERIFY2(ratio(b.text, bg) >= 4.5, qPrintable(bg.name()));
    // Hovering still shows.
    QVERIFY(b.hover != b.normal);
    QVERIFY(ratio(ColourScheme::invalid(true), white) >= 4.5);
}

QTEST_APPLESS_MAIN(TestColourScheme)
#include "tst_session_colourscheme.moc"
