/*
 * Drives the reduced window through its public parts and checks layout, option boxes, wiring, exit
 * and program files. Each test builds its own LiteSession, so window, editor and table start
 * fresh; only application-wide state such as the settings outlasts a test. Input goes in as typing
 * and clicks, and the table's clock moves only through ticks(), which makes the number of revealed
 * columns exact. Results are then read straight from the window's members. One figure recurs: in
 * these short runs, n placed instructions give n + 5 columns, so two give 7.
 */
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "inview.h"
#include "litesession.h"
#include "oddfiles.h"
#include "ownsettings.h"
#include "programfile.h"
#include "programfiles.h"
#include "screenfit.h"

using Box = QCheckBox *lite::TavrinLiteWindow::*;
// The data tables hold their values as metatypes, so addColumn and QFETCH need this. A pointer to
// member is stored instead of a widget because the rows are filled in before the test's session,
// and so its window, exists.
Q_DECLARE_METATYPE(Box)

// The reduced window as main builds it: its parts and grid, the four boxes
// that do nothing, the six connections, and what it leaves out.
class TestLiteWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, and init() before each test and each data
    // row.
    void initTestCase();
    // A connect by name that finds no signal or slot only prints a warning, so this turns such a
    // warning into a failure. Qt Test forgets the pattern after each test function, which is why
    // it is set here and not once in initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect")); }
    void startUp();
    void neverWiderThanDesigned();
    void gridPlacement();
    void editorNeverCovered();
    void optionBoxes_data();
    void optionBoxes();
    void boxChangesNothing_data();
    void boxChangesNothing();
    void startHandsOverTheDocument();
    void clearEmptiesAndReleasesTheEditor();
    void editorMarksNoLine_data();
    void editorMarksNoLine();
    void noSliderLabelsOrResultWindow();
    void exitReturnsZero();
    void filesRowIsShared();
    void filesKeepTheirBytesAndOnlyRegularOnesOpen();
    void focusReturnsToTheEditor();
    void fitsTheScreen();
};

// The stage table stays within reach on a laptop's screen.
void TestLiteWindow::fitsTheScreen()
{
    LiteSession s;
    ScreenFit::check(s.w.window, &s.table);
}

void TestLiteWindow::startUp()
{
    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));

    QCOMPARE(s.w.window.size(), QSize(1200, 1000));
    QCOMPARE(s.w.window.palette().color(s.w.window.backgroundRole()), QColor(255, 255, 255, 255));
    QVERIFY(s.w.window.windowTitle().isEmpty());

    QCOMPARE(s.table.ptable->rowCount(), 5);
    QCOMPARE(s.table.ptable->columnCount(), 10);
    // Ten columns share 960 pixels, hence 96 each; the last column is asked because it would show
    // a rounding or stretching difference.
    QCOMPARE(s.table.ptable->columnWidth(9), 96);
    QCOMPARE(s.table.ptable->size(), QSize(1000, 180));
    // cells() writes "-" for a cell without an item, so 5 rows of 10 columns must give 50 of them:
    // the cells have no items at all, not items with empty text.
    QCOMPARE(s.cells(), QStringList(QVector<QString>(50, "-").toList()));

    QCOMPARE(s.editor.windowTitle(), QString("Instruction Editor"));
    QVERIFY(s.editor.isVisible());
    QVERIFY(!s.editor.isReadOnly());

    const QStringList labels{s.w.Start.gb->text(), s.w.Clear.gb->text(), s.w.Exit.gb->text()};
    QCOMPARE(labels, QStringList({"Start Pipeline", "Clear Table", "Exit"}));
    for (GenericButton *b : {&s.w.Start, &s.w.Clear, &s.w.Exit}) {
        QCOMPARE(b->gb->styleSheet(), QString("background-color: rgb(0,0,230)"));
        QCOMPARE(b->gb->palette().color(b->gb->foregroundRole()), QColor(255, 255, 255, 255));
    }

    // The window is all there is: no designer form, no second editor window.
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Top-level widgets include hidden ones. A QMainWindow therefore fails the test even if it is
    // never shown, while other hidden top-levels are tolerated.
    for (QWidget *top : tops) {
        QVERIFY(!qobject_cast<QMainWindow *>(top));
        QVERIFY(top == &s.w.window || !top->isVisible());
    }
}

// Whatever fonts stand in for "Times", a long run's table keeps the window
// at its 1200 pixels.
void TestLiteWindow::neverWiderThanDesigned()
{
    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    QStringList program;
    for (int i = 0; i < 25; ++i)
        program << QStringLiteral("sub $t%1 $t%2 $t%3").arg(i % 10).arg((i + 3) % 10).arg((i + 7) % 10);
    s.run(program);
    // One tick reveals one column, so maxCycle ticks bring out the whole run and the width is
    // measured with the texts in place.
    s.ticks(s.table.maxCycle);
    QCoreApplication::processEvents();
    // Forces the layout to be worked out now, so that the size hint read next belongs to the
    // filled table and not to an earlier state.
    s.w.gridLayout->activate();
    QVERIFY2(s.w.window.minimumSizeHint().width() <= 1200,
             qPrintable(QStringLiteral("needs %1 px").arg(s.w.window.minimumSizeHint().width())));
    // A window's layout makes it grow when its minimum exceeds the present size, so an unchanged
    // size confirms that this did not happen on the way.
    QCOMPARE(s.w.window.size(), QSize(1200, 1000));
}

void TestLiteWindow::gridPlacement()
{
    LiteSession s;
    lite::TavrinLiteWindow &w = s.w;
    QCOMPARE(w.window.layout(), w.gridLayout);
    // Widget, row, column, row span, column span, in the order added.
    const QList<QPair<QWidget *, QList<int>>> expected{
        {&w.Start, {0, 1, 1, 1}},
        {&w.Clear, {0, 2, 1, 1}},
        {&w.Exit, {0, 3, 1, 1}},
        {w.Forwarding, {1, 1, 1, 1}},
        {w.BranchPrediction, {1, 2, 1, 1}},
        {w.Dependence, {1, 3, 1, 1}},
        {w.Other, {1, 4, 1, 1}},
        {&w.instruction_editor, {2, 0, 2, 5}},
        {&w.pipeliningTable, {4, 0, 5, 5}},
    };
    QCOMPARE(w.gridLayout->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Layout items are indexed in the order they were added, so this list fixes the order as
        // well as the places. Adding a widget to the grid means adding it here at the same
        // position.
        QCOMPARE(w.gridLayout->itemAt(i)->widget(), expected[i].first);
        int row, column, rowSpan, columnSpan;
        w.gridLayout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), expected[i].second);
        // An empty alignment means that the widget fills its cells instead of sitting at its own
        // size within them.
        QCOMPARE(w.gridLayout->itemAt(i)->alignment(), Qt::Alignment());
    }
    // Nothing starts at the top-left cell.
    for (int i = 0; i < w.gridLayout->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        w.gridLayout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QVERIFY(row != 0 || column != 0);
    }
}

// Every line of a long program can be brought into view: the table does
// not lie over the editor.
void TestLiteWindow::editorNeverCovered()
{
    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    QStringList program;
    for (int i = 0; i < 110; ++i)
        program << QStringLiteral("sub $t%1 $t2 $t3").arg(i % 10);
    s.editor.setPlainText(program.join('\n'));
    s.click(s.w.Start);
    // Lines are numbered from 0, so 109 is the last of the 110. lineHidden() gives an empty string
    // when the line can be seen, and otherwise a text that becomes the failure message.
    for (int line : {0, 13, 20, 109}) {
        const QString hidden = lineHidden(&s.editor, &s.w.window, line);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
}

void TestLiteWindow::optionBoxes_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::newRow("Forwarding") << &lite::TavrinLiteWindow::Forwarding << "Forwarding" << 1;
    QTest::newRow("Branch Prediction")
        << &lite::TavrinLiteWindow::BranchPrediction << "Branch Prediction" << 2;
    QTest::newRow("Dependence Detection")
        << &lite::TavrinLiteWindow::Dependence << "Dependence Detection" << 3;
    QTest::newRow("Other") << &lite::TavrinLiteWindow::Other << "Other" << 4;
}

void TestLiteWindow::optionBoxes()
{
    QFETCH(Box, box);
    QFETCH(QString, text);
    QFETCH(int, column);

    LiteSession s;
    QCheckBox *b = s.w.*box;
    QCOMPARE(b->text(), text);
    QVERIFY(!b->isChecked());
    QCOMPARE(b->parentWidget(), &s.w.window);
    QCOMPARE(s.w.gridLayout->itemAtPosition(1, column)->widget(), b);
}

void TestLiteWindow::boxChangesNothing_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<bool>("afterRun");
    const QList<QPair<const char *, Box>> boxes{
        {"Forwarding", &lite::TavrinLiteWindow::Forwarding},
        {"Branch Prediction", &lite::TavrinLiteWindow::BranchPrediction},
        {"Dependence Detection", &lite::TavrinLiteWindow::Dependence},
        {"Other", &lite::TavrinLiteWindow::Other}};
    // Each box gets two rows, eight in all, since a box could be harmless on an empty table and
    // still disturb a run in progress.
    for (const auto &[name, box] : boxes) {
        QTest::addRow("%s, before any run", name) << box << false;
        QTest::addRow("%s, after a run", name) << box << true;
    }
}

void TestLiteWindow::boxChangesNothing()
{
    QFETCH(Box, box);
    QFETCH(bool, afterRun);

    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    s.type({"add $t0 $t1 $t2", "sub $t3 $t4 $t5"});
    if (afterRun) {
        s.click(s.w.Start);
        s.ticks(3); // part-way through the reveal
    }
    const QStringList shown = s.cells();
    const int cycle = s.table.Cycle;
    const int valid = s.table.numValidInstructions;
    const int columns = s.table.ptable->columnCount();
    // Two instructions make 7 columns. After 3 ticks 4 columns are still without items, so 5 * 4 =
    // 20 dashes are expected; before a run all 5 * 10 = 50 are. This makes sure the starting state
    // is the intended one before it is compared.
    QVERIFY(afterRun ? shown.count("-") == 5 * (columns - 3) : shown.count("-") == 5 * columns);

    // Every run begins by clearing the table, which reports a stop.
    QSignalSpy stopped(&s.table, &lite::PipeliningTable::SignalAnimationStopped);
    // The first click checks the box and the second unchecks it, so both directions are covered.
    for (int i = 0; i < 2; ++i) {
        LiteSession::tickBox(s.w.*box);
        QCOMPARE((s.w.*box)->isChecked(), i == 0);
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(s.cells(), shown);
        QCOMPARE(s.table.Cycle, cycle);
        QCOMPARE(s.table.numValidInstructions, valid);
        QCOMPARE(s.table.ptable->columnCount(), columns);
        QVERIFY(!s.editor.isReadOnly());
    }
}

void TestLiteWindow::startHandsOverTheDocument()
{
    LiteSession s;
    s.type({"lw $t0 4($sp)", "beq $t0 $t0 out", "out:"});
    QStringList order;
    // Slots run in the order they were connected. The window made its own connections when the
    // session was built, so these three lambdas are called after the window's receivers of the
    // same signal.
    QObject::connect(&s.editor, &lite::InstructionEditor::SignalTextContent, &s.table, [&](QTextDocument *d) {
        order << QString("document, read-only %1").arg(d == s.editor.document() && s.editor.isReadOnly());
    });
    QObject::connect(&s.table, &lite::PipeliningTable::SignalAnimationStopped, &s.editor,
                     [&] { order << QString("stopped"); });
    QObject::connect(&s.editor, &lite::InstructionEditor::SignalNumberofLines, &s.table,
                     [&](int n) { order << QString("lines %1").arg(n); });

    // All connections are direct, so the whole exchange is finished when the click returns and the
    // order can be read without waiting.
    s.click(s.w.Start);
    // The document is handed over first; the line count then reaches the
    // table, whose run stops and clears before this test hears of the count.
    QVERIFY(order.size() > 2);
    // The 1 means that both conditions held: the signal carried the editor's own document, and the
    // editor was read-only at that moment.
    QCOMPARE(order.first(), QString("document, read-only 1"));
    QCOMPARE(order.last(), QString("lines 3"));
    // Everything between the first and the last entry must be a stop. How many there are is left
    // open; the size check above only demands at least one.
    QCOMPARE(order.mid(1, order.size() - 2),
             QStringList(QVector<QString>(order.size() - 2, "stopped").toList()));
    QCOMPARE(s.table.ContentString, s.editor.document());
    QCOMPARE(s.table.maxLineInstructions, 3);
    // The label counts as a valid instruction but takes no column: 3 are valid, 2 are placed, and
    // 2 + 5 gives the 7 columns below.
    QCOMPARE(s.table.numValidInstructions, 3);
    QCOMPARE(s.table.ptable->columnCount(), 7);
    QVERIFY(!s.editor.isReadOnly());
}

void TestLiteWindow::clearEmptiesAndReleasesTheEditor()
{
    LiteSession s;
    s.run({"add $t0 $t1 $t2", "or $t3 $t4 $t5"});
    s.ticks(4);
    QCOMPARE(s.cells().count("-"), 5 * 3);
    // Set by hand because the editor is writable at this point; otherwise the last check would
    // pass even if "Clear Table" released nothing.
    s.editor.setReadOnly(true);

    QSignalSpy stopped(&s.table, &lite::PipeliningTable::SignalAnimationStopped);
    s.click(s.w.Clear);
    // Clearing removes the items but keeps the columns of the last run: 4 of 7 columns were
    // filled, leaving 15 dashes, and now all 35 cells are dashes.
    QCOMPARE(s.cells().count("-"), 5 * 7);
    QCOMPARE(s.table.ptable->columnCount(), 7);
    QVERIFY(stopped.count() > 0);
    QVERIFY(!s.editor.isReadOnly());
}

void TestLiteWindow::editorMarksNoLine_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::newRow("mnemonics the build does not know") << QStringList{"mult $t0 $t1 $t2", "addu $t0 $t1 $t2"};
    QTest::newRow("wrong token counts") << QStringList{"j L M", "add $t0 $t1", "lw $t0"};
    QTest::newRow("between valid lines") << QStringList{"add $t0 $t1 $t2", "frob a b c d", "sub $t0 $t1 $t2"};
}

void TestLiteWindow::editorMarksNoLine()
{
    QFETCH(QStringList, program);

    LiteSession s;
    s.run(program);
    QVERIFY(s.table.numValidInstructions < program.size());
    // One tick more than there are columns takes the run past its end, so a mark made only at the
    // stop would show up too.
    s.ticks(s.table.ptable->columnCount() + 1);
    // Only the tint of the cursor's line: nothing red.
    const QList<QTextEdit::ExtraSelection> marks = s.editor.extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].format.background().color(), QColor(Qt::yellow).lighter(160));
    QVERIFY(marks[0].format.foreground().color() != QColor(Qt::red));
    // Typing leaves the cursor on the last line, and blocks count from 0, so the tint belongs on
    // block size - 1.
    QCOMPARE(marks[0].cursor.blockNumber(), program.size() - 1);
    // Looking up the names in the meta-object shows that the slot and the signal do not exist
    // here, which is stronger than finding them unused.
    QCOMPARE(s.editor.metaObject()->indexOfSlot("highlightLineByNumber(int)"), -1);
    QCOMPARE(s.table.metaObject()->indexOfSignal("SignalInvalidInstruction(int)"), -1);
}

void TestLiteWindow::noSliderLabelsOrResultWindow()
{
    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    LiteSession::tickBox(s.w.Dependence);
    s.run({"add $t0 $t1 $t2", "sub $t3 $t0 $t4", "or $t5 $t6 $t7"});
    // Three instructions make 8 columns, so the ninth tick lies past the end and the statistics
    // line speaks of the whole run.
    s.ticks(9);

    QVERIFY(s.w.window.findChildren<QSlider *>().isEmpty());
    // No label of the window's own; the rows of controls above the grid have
    // theirs, and the table its statistics line, which counts one cycle per
    // instruction and nothing held.
    for (const QLabel *label : s.w.window.findChildren<QLabel *>())
        QVERIFY2(s.w.controlRows->isAncestorOf(label) || label == s.table.statisticsLabel,
                 qPrintable(label->text()));
    // Three instructions need 3 + 4 = 7 cycles, and 7 / 3 is 2.33. The "sub" reads the $t0 that
    // "add" writes, and "Dependence Detection" is checked, yet no stall is counted.
    QCOMPARE(s.table.statisticsLabel->text(),
             QString("Cycles: 7   Instructions: 3   CPI: 2.33   Stall cycles: 0   Forwarded operands: 0   "
                     "Flushed: 0   Bubbles: 0"));
    QCOMPARE(s.w.window.findChildren<QPlainTextEdit *>(), QList<QPlainTextEdit *>{&s.editor});
    int shownWindows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        shownWindows += top->isVisible();
    QCOMPARE(shownWindows, 1);
}

void TestLiteWindow::exitReturnsZero()
{
    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    // Fires once exec() below is running. A click made before that would be lost, since asking an
    // application to quit has no effect until its event loop has started.
    QTimer::singleShot(0, s.w.Exit.gb, [&s] { s.click(s.w.Exit); });
    // Guards against a hang if "Exit" were not wired; never reached otherwise.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestLiteWindow::initTestCase()
{
    // Opening a file adds it to the recent list: kept in a test folder.
    QVERIFY(!keepSettingsApart().isEmpty());
    // QSettings built without arguments finds its store through these two names. They, and the
    // test folder above, must be set before clear(), or it would empty some other store.
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_litewindow_main");
    QSettings().clear();
}

// The reduced window has the same program files row: a file opens, runs
// and is saved back, and the title follows it.
void TestLiteWindow::filesRowIsShared()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lite.s");
    QCOMPARE(ProgramFile::write(path, "add $t0 $t1 $t2\nsub $t3 $t4 $t5\n"), QString());
    LiteSession s;
    ProgramFiles &files = *s.w.programFiles;
    // Stands in for the file dialog, which would block the test. It refers to path, which is
    // declared before the session and so outlives it.
    files.chooseFileToOpen = [&](QWidget *, const QString &) { return path; };
    s.click(files.Open);
    // The "[*]" is Qt's placeholder for the modified mark; windowTitle() returns it as it was set.
    QCOMPARE(s.w.window.windowTitle(), QString("lite.s[*]"));
    s.click(s.w.Start);
    QCOMPARE(s.table.maxCycle, 7);
    // The file ends in a newline, so the end of the document is an empty third line and the text
    // typed there becomes an instruction of its own.
    s.editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&s.editor, "or $t6 $t7 $t8");
    QVERIFY(s.w.window.isWindowModified());
    s.click(files.Save);
    QVERIFY(!s.w.window.isWindowModified());
    QCOMPARE(ProgramFile::read(path).text, QString("add $t0 $t1 $t2\nsub $t3 $t4 $t5\nor $t6 $t7 $t8"));
}

// The reduced window saves a file's bytes as they were but for what was
// typed, and refuses a named pipe without waiting on it.
void TestLiteWindow::filesKeepTheirBytesAndOnlyRegularOnesOpen()
{
    QTemporaryDir dir;
    const OddFiles odd(dir.path());
    QVERIFY(odd.ok());
    const QString path = dir.filePath("crlf.s");
    {
        // The inner block closes the file, which puts the bytes on disk before "Open" reads them.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A UTF-8 byte order mark, a no-break space and CRLF line ends, each easily lost on a load
        // and save. The literal is split because a hex escape takes in every hex digit after it,
        // and "add" consists of nothing else.
        f.write("\xef\xbb\xbf"
                "add\xc2\xa0$t0 $t1 $t2\r\nsub $t3 $t4 $t5\r\n");
    }
    LiteSession s;
    ProgramFiles &files = *s.w.programFiles;
    QStringList errors;
    files.showError = [&](QWidget *, const QString &message) { errors << message; };
    // Captured by reference below, so assigning another path later changes what the next click on
    // "Open" chooses.
    QString chosen = path;
    files.chooseFileToOpen = [&](QWidget *, const QString &) { return chosen; };
    s.click(files.Open);
    // Block 1 is the second line; a "6" typed at its end turns $t5 into $t56, the only difference
    // allowed in the saved bytes.
    QTextCursor at(s.editor.document()->findBlockByNumber(1));
    at.movePosition(QTextCursor::EndOfBlock);
    s.editor.setTextCursor(at);
    QTest::keyClicks(&s.editor, "6");
    s.click(files.Save);
    QCOMPARE(errors, QStringList());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xef\xbb\xbf"
                                     "add\xc2\xa0$t0 $t1 $t2\r\nsub $t3 $t4 $t56\r\n"));

    chosen = odd.fifo;
    s.click(files.Open);
    QCOMPARE(errors, QStringList{"Cannot open “" + odd.fifo + "”: it is a pipe, not a file."});
    QCOMPARE(odd.waits(), 0);
    // A refused file leaves the one opened before as the current file, so a later save still goes
    // there.
    QCOMPARE(files.path(), path);
}

// A click on "Start Pipeline" leaves the keyboard with the editor.
void TestLiteWindow::focusReturnsToTheEditor()
{
    LiteSession s;
    // The application has a focus widget only while one of its windows is active, so without this
    // the last comparison could not succeed.
    QVERIFY(showActive(&s.w.window));
    s.editor.setFocus();
    s.run({"add $t0 $t1 $t2"});
    QCOMPARE(QApplication::focusWidget(), &s.editor);
}

// Creates the QApplication before any test runs, which LiteSession relies on when it passes qApp
// to the window. The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestLiteWindow)
#include "tst_litewindow_main.moc"
