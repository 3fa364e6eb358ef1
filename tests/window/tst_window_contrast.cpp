/*
 * Builds real windows, runs a small program in them and measures the colours that the cells,
 * labels and buttons then carry. Helpers above the tests read those colours back from items, style
 * sheets and label text, and the tests hold them against a ratio of 4.5 or against the default
 * look. The choice is shared between windows through QSettings, so the settings are cleared before
 * every test function and data row. The last test looks at painted pixels instead, because an
 * empty cell has no text colour to measure.
 */
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "colourscheme.h"
#include "contrastswitch.h"
#include "litewindow.h"
#include "ownsettings.h"
#include "pacecontrols.h"
#include "wcag.h"
#include "windowdriver.h"

using namespace WindowDriver;

// "High contrast" in the windows: the contrast of every cell, legend line,
// note and button is measured on the live widgets, with the formula written
// out here; the specified look comes back when the box is unticked, and the
// choice is kept for the next start.
class TestWindowContrast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void specifiedLookByDefault();
    void everyTextReachesFourAndAHalf();
    void untickingRestoresTheSpecifiedLook();
    void steppedBackCellsFollow();
    void keptForTheNextStart();
    void liteCellsPassEitherWay();
    void emptyCellsAreNeverBlack_data();
    void emptyCellsAreNeverBlack();
};

namespace {

using Wcag::ratio;

const QColor white(255, 255, 255);

// A cell's text and background as the table paints them (white where it sets none).
double cellRatio(const QTableWidgetItem *item)
{
    // An unset background comes back as a default QBrush, whose style is NoBrush but whose colour
    // reads as black. Without the style check such a cell would be measured against black instead
    // of the white that shows.
    const QBrush bg = item->background();
    return ratio(item->foreground().color(), bg.style() == Qt::NoBrush ? white : bg.color());
}

// The colour of "background-color: rgb(r,g,b)" in a style sheet.
QColor styleColor(const QString &sheet)
{
    const QRegularExpressionMatch m = QRegularExpression(R"(rgb\((\d+),\s*(\d+),\s*(\d+)\))").match(sheet);
    // A sheet without an rgb(...) triple gives an invalid QColor. Only the first triple is read,
    // so a sheet that sets several colours is judged by whichever comes first.
    return m.hasMatch() ? QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                        : QColor();
}

// Background and text colour of a legend line in high contrast.
QPair<QColor, QColor> legendColors(const QLabel *label)
{
    // The match depends on this exact order and spacing and on lowercase hex digits. If the
    // label's markup changes, both captures are empty and the colours invalid, which the
    // comparison with the mark then reports.
    const QRegularExpressionMatch m =
        QRegularExpression("background-color:(#[0-9a-f]{6}); color:(#[0-9a-f]{6})").match(label->text());
    return {QColor(m.captured(1)), QColor(m.captured(2))};
}

// A run with forwarded cells, a written nop and a taken branch in it, every
// column shown: its wrong-path fetch is flushed, or predicted with prediction on.
void runEveryMark(TavrinWindow &w, bool prediction = true)
{
    w.Forwarding->setChecked(true);
    w.BranchPrediction->setChecked(prediction);
    // Only the first call on a window types the program. Later calls find text in the editor and
    // start the same program again, so a test can compare runs that differ in prediction alone.
    if (w.instruction_editor.toPlainText().isEmpty())
        runProgram(
            w, {"lw R1 0(R2)", "add R3 R1 R4", "beq R3 R3 L", "sub R5 R6 R7", "L:", "or R8 R3 R9", "nop"});
    else
        pressStart(w);
    QTest::mouseClick(w.paceControls->ShowAll.gb, Qt::LeftButton);
}

// Collects the cells that show text, row by row. The fixed order lets two calls on an unchanged
// table be compared entry by entry. The pointers still belong to the table, so the tests collect
// them afresh after each new run.
QList<QTableWidgetItem *> items(PipeliningTable &t)
{
    QList<QTableWidgetItem *> out;
    for (int r = 0; r < t.ptable->rowCount(); ++r)
        for (int c = 0; c < t.ptable->columnCount(); ++c)
            if (QTableWidgetItem *item = t.ptable->item(r, c))
                if (!item->text().isEmpty())
                    out << item;
    return out;
}

} // namespace

void TestWindowContrast::initTestCase()
{
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
    QVERIFY(!keepSettingsApart().isEmpty());
    // A default-constructed QSettings finds its storage through these two names, so they must be
    // set before init() clears it and before a window is built.
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_window_contrast");
}

void TestWindowContrast::init()
{
    // Qt drops this pattern when a test function ends, so it is set again here each time. A failed
    // string-based connect only prints a warning, which would otherwise go unnoticed.
    QTest::failOnWarning(QRegularExpression("QObject::connect"));
    QSettings().clear();
}

void TestWindowContrast::specifiedLookByDefault()
{
    TavrinWindow w(qApp);
    QCOMPARE(w.highContrast->text(), QString("High contrast"));
    QVERIFY(!w.highContrast->isChecked());
    QSet<QString> marks;
    // One run shows the wrong-path fetch either flushed or predicted, so the marks of both runs
    // are gathered before all five are looked for.
    for (bool prediction : {false, true}) {
        runEveryMark(w, prediction);
        for (QTableWidgetItem *item : items(w.pipeliningTable)) {
            marks << item->foreground().color().name();
            QCOMPARE(item->background().style(), Qt::NoBrush);
        }
    }
    // The run shows every mark, and yellow on white is what high contrast is for.
    for (const QColor &c : {CellColor::normal(), CellColor::forwarded(), CellColor::flushed(),
                            CellColor::delayed(), CellColor::predicted()})
        QVERIFY2(marks.contains(c.name()), qPrintable(c.name()));
    // By the WCAG formula pure yellow on white gives 1.05 / 0.978, about 1.07, hardly more than
    // the 1.0 of two equal colours.
    QVERIFY(ratio(CellColor::forwarded(), white) < 1.1);
    QCOMPARE(w.label_forwarding.text(), QString("-- FORWARDED INSTRUCTIONS"));
    QCOMPARE(w.label_forwarding.palette().color(QPalette::WindowText), CellColor::forwarded());
    for (GenericButton *b : w.window.findChildren<GenericButton *>()) {
        QCOMPARE(b->normalColor(), QColor(0, 0, 230));
        QCOMPARE(b->hoverColor(), QColor(30, 144, 255));
    }
}

void TestWindowContrast::everyTextReachesFourAndAHalf()
{
    TavrinWindow w(qApp);
    runEveryMark(w);
    // Clicks near the left edge, over the box itself, since the middle of a widget wider than its
    // label may not react. The next check confirms that the click landed.
    QTest::mouseClick(w.highContrast, Qt::LeftButton, {}, QPoint(8, w.highContrast->height() / 2));
    QVERIFY(w.highContrast->isChecked());

    const QList<QTableWidgetItem *> cells = items(w.pipeliningTable);
    // Guards the loop below, which would pass without measuring anything if the table were empty.
    QVERIFY(cells.size() > 20);
    for (const QTableWidgetItem *item : cells)
        QVERIFY2(cellRatio(item) >= 4.5, qPrintable(item->text() + " " + item->foreground().color().name()));
    // New cells come in the same scheme, flushed ones too.
    runEveryMark(w, false);
    bool flushedSeen = false;
    for (const QTableWidgetItem *item : items(w.pipeliningTable)) {
        QVERIFY(cellRatio(item) >= 4.5);
        // In high contrast the mark is the cell's background, whereas the default look carries it
        // in the text colour. The flag makes sure that the run without prediction really produced
        // a flushed cell.
        flushedSeen = flushedSeen || item->background().color() == CellColor::flushed();
    }
    QVERIFY(flushedSeen);

    const QList<QPair<QLabel *, QColor>> legend{{&w.label_forwarding, CellColor::forwarded()},
                                                {&w.label_flushed, CellColor::flushed()},
                                                {&w.label_delayed, CellColor::delayed()},
                                                {&w.label_prediction, CellColor::predicted()}};
    for (const auto &[label, mark] : legend) {
        const auto [bg, fg] = legendColors(label);
        // The key is the cells' own mark, under readable words.
        QCOMPARE(bg, mark);
        QVERIFY2(ratio(fg, bg) >= 4.5, qPrintable(label->text()));
        QVERIFY(label->text().contains(QString("-- ")));
    }
    QVERIFY(ratio(w.label_invalid->palette().color(QPalette::WindowText), white) >= 4.5);

    const QList<GenericButton *> buttons = w.window.findChildren<GenericButton *>();
    QVERIFY(buttons.size() >= 3 + 4 + 5);
    for (GenericButton *b : buttons) {
        // One text colour has to be readable on three grounds: the sheet's present colour, the
        // hover colour, and the colour that GenericButtonChangeColor() leaves in the sheet.
        const QColor text = b->gb->palette().color(b->gb->foregroundRole());
        QVERIFY(ratio(text, styleColor(b->gb->styleSheet())) >= 4.5);
        QVERIFY2(ratio(text, b->hoverColor()) >= 4.5, qPrintable(b->gb->text()));
        QTest::mouseClick(b->gb, Qt::LeftButton, {}, QPoint(-50, -50)); // off the button: no action
        b->GenericButtonChangeColor();
        QVERIFY(ratio(text, styleColor(b->gb->styleSheet())) >= 4.5);
    }
    // The header of the column revealed last.
    QVERIFY(ratio(QColor(Qt::black), StageTableWidget::markedHeaderColor()) >= 4.5);
}

void TestWindowContrast::untickingRestoresTheSpecifiedLook()
{
    TavrinWindow w(qApp);
    // The palettes are copied before the switch is touched, so the comparison at the end is with
    // the window's own starting look and not with fixed colours.
    const QPalette legendBefore = w.label_flushed.palette();
    const QPalette noteBefore = w.label_invalid->palette();
    runEveryMark(w);
    // Colour names are stored instead of item pointers, since a pointer would show only the colour
    // the item has now.
    QStringList before;
    for (QTableWidgetItem *item : items(w.pipeliningTable))
        before << item->foreground().color().name();

    w.highContrast->setChecked(true);
    w.highContrast->setChecked(false);
    QStringList after;
    for (QTableWidgetItem *item : items(w.pipeliningTable)) {
        after << item->foreground().color().name();
        QCOMPARE(item->background().style(), Qt::NoBrush);
    }
    QCOMPARE(after, before);
    QCOMPARE(w.label_flushed.text(), QString("-- FLUSHED INSTRUCTIONS"));
    QCOMPARE(w.label_flushed.textFormat(), Qt::AutoText);
    QCOMPARE(w.label_flushed.palette(), legendBefore);
    QCOMPARE(w.label_invalid->palette(), noteBefore);
    for (GenericButton *b : w.window.findChildren<GenericButton *>())
        QCOMPARE(b->hoverColor(), QColor(30, 144, 255));
    QCOMPARE(w.instruction_editor.invalidLineColor, QColor(Qt::red));
}

void TestWindowContrast::steppedBackCellsFollow()
{
    TavrinWindow w(qApp);
    runEveryMark(w);
    PipeliningTable &t = w.pipeliningTable;
    // Steps back maxCycle times before switching, so the scheme changes while the run is stepped
    // back. Cells that return with Show All must carry the new colours as well.
    for (int i = 0; i < t.maxCycle; ++i)
        QTest::mouseClick(w.paceControls->StepBack.gb, Qt::LeftButton);
    w.highContrast->setChecked(true);
    QTest::mouseClick(w.paceControls->ShowAll.gb, Qt::LeftButton);
    const QList<QTableWidgetItem *> cells = items(t);
    QVERIFY(cells.size() > 20);
    for (const QTableWidgetItem *item : cells)
        QVERIFY(cellRatio(item) >= 4.5);
}

void TestWindowContrast::keptForTheNextStart()
{
    {
        TavrinWindow w(qApp);
        w.highContrast->setChecked(true);
    }
    TavrinWindow w(qApp);
    QVERIFY(w.highContrast->isChecked());
    QVERIFY(w.pipeliningTable.isHighContrast());
    QVERIFY(w.label_delayed.text().contains("background-color"));
    // Against white, pure red reaches only 1.05 / 0.263, about 4.0, while this darker red reaches
    // about 6.5.
    QCOMPARE(w.instruction_editor.invalidLineColor, QColor(192, 0, 0));
    for (GenericButton *b : w.window.findChildren<GenericButton *>())
        QVERIFY(ratio(Qt::white, b->hoverColor()) >= 4.5);
    // The window is still alive when the next one is built, so the choice has to be stored when
    // the box changes, not when the window is destroyed.
    w.highContrast->setChecked(false);
    TavrinWindow again(qApp);
    QVERIFY(!again.highContrast->isChecked());
}

void TestWindowContrast::liteCellsPassEitherWay()
{
    lite::TavrinLiteWindow w(qApp);
    lite::PipeliningTable &t = w.pipeliningTable;
    // With a period of an hour, no tick of this timer comes due while the program is typed.
    t.timer.start(3600 * 1000, &t);
    QTest::keyClicks(&w.instruction_editor, "add $t0 $t1 $t2");
    QTest::mouseClick(w.Start.gb, Qt::LeftButton);
    QTest::mouseClick(w.paceControls->ShowAll.gb, Qt::LeftButton);
    for (bool on : {false, true}) {
        w.highContrast->setChecked(on);
        int n = 0;
        for (int c = 0; c < t.ptable->columnCount(); ++c)
            for (int r = 0; r < 5; ++r)
                if (const QTableWidgetItem *item = t.ptable->item(r, c); item && !item->text().isEmpty()) {
                    // Blue on white gives 1.05 / 0.122, about 8.6, so these cells need no other
                    // text colour in either scheme.
                    QCOMPARE(item->foreground().color(), QColor(Qt::blue));
                    QVERIFY(cellRatio(item) >= 4.5);
                    ++n;
                }
        // One instruction passes through five stages, so exactly five cells hold text. The count
        // also shows that the checks above ran.
        QCOMPARE(n, 5);
        // The comparison works both ways: the hover colour must fall short with the switch off and
        // pass with it on. White on (30, 144, 255), for example, gives about 3.2.
        for (GenericButton *b : w.window.findChildren<GenericButton *>())
            QCOMPARE(ratio(Qt::white, b->hoverColor()) >= 4.5, on);
    }
}

void TestWindowContrast::emptyCellsAreNeverBlack_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<bool>("lite");
    QTest::newRow("ticked before a run") << false << false;
    QTest::newRow("on at start") << true << false;
    QTest::newRow("tavrin-lite, ticked before a run") << false << true;
    QTest::newRow("tavrin-lite, on at start") << true << true;
}

// The idle table reveals its empty columns at start, and a run leaves cells
// empty too: whatever the scheme, what shows there is the table's white.
void TestWindowContrast::emptyCellsAreNeverBlack()
{
    QFETCH(bool, remembered);
    QFETCH(bool, lite);
    // Has to be written before the window is built, which is when the remembered choice is taken
    // up. init() has cleared the key, so the other rows start with the switch off.
    if (remembered)
        QSettings().setValue(ColourScheme::SettingsKey, true);
    std::unique_ptr<TavrinWindow> full;
    std::unique_ptr<lite::TavrinLiteWindow> reduced;
    if (lite)
        reduced = std::make_unique<lite::TavrinLiteWindow>(qApp);
    else
        full = std::make_unique<TavrinWindow>(qApp);
    // Just one of the two pointers is set, and the conditional dereferences only that one. The
    // casts to a common base let the rest of the test serve both builds.
    PipelineWindowFrame &w = lite ? static_cast<PipelineWindowFrame &>(*reduced) : *full;
    StageTableWidget &t = lite ? static_cast<StageTableWidget &>(reduced->pipeliningTable)
                               : static_cast<StageTableWidget &>(full->pipeliningTable);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    takeOverClock(t);
    if (!remembered)
        QTest::mouseClick(w.highContrast, Qt::LeftButton, {}, QPoint(8, w.highContrast->height() / 2));
    QVERIFY(w.highContrast->isChecked());

    // Returns the empty cells that are not painted near white, as "row/column" with rows from 0
    // and columns from 1: "0/3" is the first row's third column. An empty string means that none
    // was found.
    auto blackCells = [&t] {
        QStringList black;
        const QImage shown = t.ptable->viewport()->grab().toImage();
        for (int r = 0; r < t.ptable->rowCount(); ++r)
            for (int c = 0; c < t.ptable->columnCount(); ++c) {
                const QTableWidgetItem *item = t.ptable->item(r, c);
                if (item && !item->text().isEmpty())
                    continue;
                const QRect cell(t.ptable->columnViewportPosition(c), t.ptable->rowViewportPosition(r),
                                 t.ptable->columnWidth(c), t.ptable->rowHeight(r));
                // The grabbed image is in device pixels while cell positions are in logical ones:
                // at a ratio of 2 a centre of (50, 10) is pixel (100, 20).
                const QPoint at = cell.center() * shown.devicePixelRatio();
                // Cells scrolled out of view have no pixel in the image and are passed over. White
                // on white gives 1 and black on white 21, so 1.5 leaves room for slight shades
                // only.
                if (shown.rect().contains(at) && ratio(shown.pixelColor(at), white) > 1.5)
                    black << QStringLiteral("%1/%2").arg(r).arg(c + 1);
            }
        return black.join(' ');
    };
    // the start-up ticks reveal the idle table's ten empty columns
    tick(t, 12);
    // An item in the last column shows that the ticks reached it; otherwise the pixel check could
    // pass on columns not yet revealed.
    QVERIFY(t.ptable->item(0, t.ptable->columnCount() - 1));
    QCOMPARE(blackCells(), QString());
    // a run's empty cells, every column shown
    typeProgram(lite ? static_cast<QPlainTextEdit *>(&reduced->instruction_editor)
                     : static_cast<QPlainTextEdit *>(&full->instruction_editor),
                {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"});
    press(w.Start.gb);
    QTest::mouseClick(w.paceControls->ShowAll.gb, Qt::LeftButton);
    QCOMPARE(blackCells(), QString());
}

QTEST_MAIN(TestWindowContrast)
#include "tst_window_contrast.moc"
