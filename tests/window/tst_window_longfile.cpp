#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include "editormarks.h"
#include "programfiles.h"
#include "windowdriver.h"

using namespace WindowDriver;
using namespace EditorMarks;

// A long program in tavrin's window, its red lines far below the first
// screen: wherever the user takes the view, and however (the scroll bar, its
// handle, the wheel, a taller window, another font), every line in view is
// red exactly when it is invalid; a red line far down tells why where the
// pointer rests on it; typing there, then a new run, marks the lines anew
// with the view left where it was; and the marks leave the text document
// with no more cursors than those of the few screens' worth of marks handed
// to paint, so that opening another long file afterwards is as quick as the
// first time.
class TestWindowLongFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect")); }
    void redWhereverTheViewGoes_data();
    void redWhereverTheViewGoes();
    void farRedLineTellsWhy();
    void typingAfterScrollingMarksAnew();
    void documentCarriesFewCursors_data();
    void documentCarriesFewCursors();
};

namespace {

// 6,000 lines: records with a comment line between each two, so that past
// the hundredth record no two red lines are neighbours, and blank lines here
// and there; lines 3,001 to 3,600 records only, one stretch of red lines;
// lines 4,001 to 4,200 records with blank lines between, a stretch across
// the blanks; line 8 an unknown mnemonic. Past the hundredth record every
// record is red.
struct LongProgram {
    QString text;
    QList<int> red; // the lines with text that are invalid, top to bottom
};

constexpr int LineCount = 6000;
constexpr int StretchFrom = 3000;
constexpr int StretchTo = 3600;
constexpr int BlanksFrom = 4000;
constexpr int BlanksTo = 4200;

const QString tableFull = QStringLiteral(
    "Only the first 100 instructions and labels of a program are kept; this line comes after them");

LongProgram longProgram()
{
    LongProgram p;
    QStringList lines;
    int records = 0;
    for (int i = 0; i < LineCount; ++i) {
        QString line;
        bool record = false;
        if (i == 7) {
            line = "frob R1";
            p.red << i;
        } else if (i >= StretchFrom && i < StretchTo) {
            record = true;
        } else if (i >= BlanksFrom && i < BlanksTo) {
            record = i % 2 == 0;
        } else if (i % 2) {
            line = QString("# note %1").arg(i + 1);
        } else if (i % 10 == 4) {
            line = "";
        } else if (i % 46 == 0) {
            line = "   ";
        } else {
            record = true;
        }
        if (record) {
            line = QString("add R%1 R2 R3").arg(i % 30);
            if (records >= 100)
                p.red << i;
            ++records;
        }
        lines << line;
    }
    p.text = lines.join('\n') + '\n';
    return p;
}

// The window with the program opened, as a file is, and started; then the
// view moved by the scroll bar to line `scrollTo` (from 0).
int lineInViewWithText(InstructionEditor &e, const QList<int> &red, bool invalid);

struct LongFileWindow {
    const LongProgram p = longProgram();
    TavrinWindow w{qApp};
    InstructionEditor &e = w.instruction_editor;
    QScrollBar *bar = e.verticalScrollBar();

    [[nodiscard]] bool start(int scrollTo = 0)
    {
        takeOverClock(w.pipeliningTable);
        if (!showActive(&w.window) || !w.programFiles->openUntitled(p.text))
            return false;
        pressStart(w);
        bar->setValue(scrollTo);
        QCoreApplication::processEvents();
        return w.pipeliningTable.numValidInstructions == 100;
    }
    // The first line in view below its middle with text on it, red or not.
    int inView(bool red) { return lineInViewWithText(e, p.red, red); }
};

// Where line `line`'s first word lies, in the viewport and on the screen.
QPoint onLine(InstructionEditor &e, int line)
{
    QTextCursor c(e.document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 1);
    return e.cursorRect(c).center();
}

// The first line in view below its middle with text on it, red or not.
int lineInViewWithText(InstructionEditor &e, const QList<int> &red, bool invalid)
{
    const auto [first, last] = linesInView(&e);
    for (int n = (first + last) / 2; n < last; ++n)
        if (!isBlankLine(e.document()->findBlockByNumber(n))
            && std::binary_search(red.cbegin(), red.cend(), n) == invalid)
            return n;
    return -1;
}

void wheel(QWidget *w, int notches)
{
    const QPointF at = QRectF(w->rect()).center();
    for (int i = 0; i < notches; ++i) {
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
        QCoreApplication::processEvents();
    }
}

// Takes the scroll bar's handle with the mouse and drags it `dy` down.
void dragHandle(QScrollBar *bar, int dy)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QPoint handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(bar, handle + QPoint(0, dy * step / 10));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, handle + QPoint(0, dy));
}

// A tooltip the window shows where the pointer rests at `at` on the viewport
// (sent as the help event the pointer's rest makes; under X once more with
// the real pointer moved there).
QString tipAt(InstructionEditor &e, const QPoint &at)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible() && QToolTip::text().isEmpty(); }))
        return "a tip did not go";
    QWidget *under = QApplication::widgetAt(e.viewport()->mapToGlobal(at));
    if (under != e.viewport())
        return "the viewport is not under the pointer";
    QHelpEvent help(QEvent::ToolTip, at, e.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(under, &help);
    // a line with no reason shows no tip: that is waited for too
    static_cast<void>(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
    const QString sent = QToolTip::text();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return sent;
    QCursor::setPos(e.window()->mapToGlobal(QPoint(5, 5)));
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return "a tip did not go";
    QCursor::setPos(e.viewport()->mapToGlobal(at));
    static_cast<void>(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    const QString moved = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return moved == sent ? sent
                         : QStringLiteral("\"%1\" at the help event, \"%2\" at the pointer").arg(sent, moved);
}

// How many text cursors the editor's document carries: an edit at its very
// start moves every one of them (the probe's own among them), and the
// document tells of each that moved. The probe's character is taken out
// again; the edit moves the text cursor, so the marks give way to the tint.
qsizetype cursorsOn(QTextDocument *doc)
{
    qsizetype moved = 0;
    const auto counting =
        QObject::connect(doc, &QTextDocument::cursorPositionChanged, doc, [&moved] { ++moved; });
    QTextCursor probe(doc);
    probe.insertText(QStringLiteral("x"));
    QObject::disconnect(counting);
    probe.deletePreviousChar();
    return moved;
}

} // namespace

void TestWindowLongFile::redWhereverTheViewGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("first screen") << "";
    QTest::newRow("scroll bar to the middle") << "middle";
    QTest::newRow("scroll bar to the end") << "end";
    QTest::newRow("into one long stretch") << "stretch";
    QTest::newRow("onto the stretch across blank lines") << "blanks";
    QTest::newRow("page by page") << "pages";
    QTest::newRow("mouse wheel") << "wheel";
    QTest::newRow("handle dragged") << "drag";
    QTest::newRow("taller window") << "taller";
    QTest::newRow("smaller font") << "smaller";
    QTest::newRow("larger font") << "larger";
}

void TestWindowLongFile::redWhereverTheViewGoes()
{
    QFETCH(QString, how);
    LongFileWindow lf;
    QVERIFY(lf.start());
    const LongProgram &p = lf.p;
    InstructionEditor &e = lf.e;
    QScrollBar *bar = lf.bar;
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > LineCount / 2);

    const auto before = linesInView(&e);
    if (how == "middle") {
        bar->setValue(bar->maximum() / 2);
    } else if (how == "end") {
        bar->setValue(bar->maximum());
    } else if (how == "stretch") {
        bar->setValue(StretchFrom + 300);
    } else if (how == "blanks") {
        bar->setValue(BlanksFrom - 5);
    } else if (how == "pages") {
        bar->setValue(2000);
        QCoreApplication::processEvents();
        for (int i = 0; i < 12; ++i) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCoreApplication::processEvents();
        }
    } else if (how == "wheel") {
        bar->setValue(1000);
        QCoreApplication::processEvents();
        wheel(e.viewport(), 40);
    } else if (how == "drag") {
        dragHandle(bar, e.height() / 2);
    } else if (how == "taller" || how == "smaller" || how == "larger") {
        bar->setValue(2500);
        QCoreApplication::processEvents();
        const int shown = before.second - before.first;
        if (how == "taller") {
            lf.w.window.resize(lf.w.window.width(), lf.w.window.height() + 300);
        } else {
            QFont font = e.font();
            font.setPointSizeF(how == "smaller" ? font.pointSizeF() / 2 : font.pointSizeF() * 1.5);
            e.setFont(font);
        }
        QCoreApplication::processEvents();
        const auto after = linesInView(&e);
        if (how == "larger")
            QVERIFY2(after.second - after.first < shown, "no fewer lines in view");
        else
            QVERIFY2(after.second - after.first > shown, "no more lines in view");
    }
    QCoreApplication::processEvents();
    const int at = bar->value();
    if (!how.isEmpty())
        QVERIFY2(linesInView(&e).first > 500, "the view is still near the top");

    const QStringList faults = viewFaults(&e, p.red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    // what the editor holds red is the whole of it, wherever the view is
    QCOMPARE(redLines(&e), p.red);
    // and finding the marks for the view never scrolls it
    QCOMPARE(bar->value(), at);
}

// The pointer resting on a red line far down, after a scroll, shows why it
// is red; on a line that is not red, nothing.
void TestWindowLongFile::farRedLineTellsWhy()
{
    LongFileWindow lf;
    QVERIFY(lf.start(5000));
    InstructionEditor &e = lf.e;
    const int red = lf.inView(true);
    const int notRed = lf.inView(false);
    QVERIFY(red > 4000 && notRed > 4000);
    QCOMPARE(tipAt(e, onLine(e, red)), tableFull);
    QCOMPARE(tipAt(e, onLine(e, notRed)), QString());

    // further down by the scroll bar's arrow, one line at a time
    for (int i = 0; i < 200; ++i)
        lf.bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    const int further = lf.inView(true);
    QVERIFY(further > red + 150);
    QCOMPARE(tipAt(e, onLine(e, further)), tableFull);
}

// Far down, the user clicks a comment line and types an instruction into it,
// clicks a red line and turns it into a comment, and starts again: the two
// lines have swapped colours, all else is as it was, the view stays where it
// was. (Past the hundredth record the table is full whatever the line says.)
void TestWindowLongFile::typingAfterScrollingMarksAnew()
{
    LongFileWindow lf;
    QVERIFY(lf.start(5000));
    const LongProgram &p = lf.p;
    InstructionEditor &e = lf.e;
    QScrollBar *bar = lf.bar;
    const int at = bar->value();

    const int comment = lineInViewWithText(e, p.red, false);
    const int red = lineInViewWithText(e, p.red, true);
    QVERIFY(comment > 4000 && red > 4000);
    QVERIFY(e.document()->findBlockByNumber(comment).text().startsWith("# note"));
    auto clickOn = [&e](int line) {
        const QPoint where = onLine(e, line);
        QWidget *under = QApplication::widgetAt(e.viewport()->mapToGlobal(where));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(e.viewport(), where));
        return under == e.viewport();
    };
    QVERIFY(clickOn(comment));
    // the click's tint takes the marks away, in view and anywhere
    QVERIFY(redLines(&e).isEmpty());
    QStringList faults = viewFaults(&e, {});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    QTest::keyClick(&e, Qt::Key_Home);
    QTest::keyClicks(&e, "frob R1 ");
    QVERIFY(clickOn(red));
    QTest::keyClick(&e, Qt::Key_Home);
    QTest::keyClicks(&e, "# ");
    QCOMPARE(bar->value(), at);

    QList<int> now = p.red;
    now.removeOne(red);
    now.insert(std::lower_bound(now.begin(), now.end(), comment), comment);
    pressStart(lf.w);
    QCOMPARE(bar->value(), at);
    QCOMPARE(redLines(&e), now);
    faults = viewFaults(&e, now);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    QCOMPARE(tipAt(e, onLine(e, comment)), tableFull);
    QCOMPARE(tipAt(e, onLine(e, red)), QString());
    QCOMPARE(bar->value(), at);
}

void TestWindowLongFile::documentCarriesFewCursors_data()
{
    // how far down the scroll bar is taken, then what is opened (the same
    // text, started again, or another one)
    QTest::addColumn<double>("down");
    QTest::addColumn<QString>("opened");
    QTest::newRow("started") << 0.0 << "";
    QTest::newRow("started, scrolled to the middle") << 0.5 << "";
    QTest::newRow("started, scrolled to the end") << 1.0 << "";
    QTest::newRow("started, opened again and started") << 0.0 << "again";
    QTest::newRow("started, another file opened") << 0.0 << "other";
}

// Thousands of red stretches; the text document is given one cursor for
// each mark handed to the text control (a few screens' worth), the text
// cursor and a spare few, never one for each stretch.
void TestWindowLongFile::documentCarriesFewCursors()
{
    QFETCH(double, down);
    QFETCH(QString, opened);
    LongFileWindow lf;
    QVERIFY(lf.start());
    InstructionEditor &e = lf.e;
    QVERIFY2(e.extraSelections0.size() > 1000, qPrintable(QString::number(e.extraSelections0.size())));
    QVERIFY(!handedRedStretches(&e).isEmpty());
    lf.bar->setValue(int(lf.bar->maximum() * down));
    QList<int> red = lf.p.red;
    if (opened == "again") {
        QVERIFY(lf.w.programFiles->openUntitled(lf.p.text));
        pressStart(lf.w);
    } else if (opened == "other") {
        QVERIFY(lf.w.programFiles->openUntitled(QString(lf.p.text).replace("add", "sub")));
        red.clear();
    }
    QCoreApplication::processEvents();
    QCOMPARE(redLines(&e), red);
    const QStringList faults = viewFaults(&e, red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    const qsizetype handed = e.extraSelections().size();
    constexpr qsizetype Spare = 4;
    const qsizetype cursors = cursorsOn(e.document());
    QVERIFY2(
        cursors <= handed + Spare,
        qPrintable(QStringLiteral("%1 cursors on the document, %2 marks handed").arg(cursors).arg(handed)));
}

QTEST_MAIN(TestWindowLongFile)

#include "tst_window_longfile.moc"
