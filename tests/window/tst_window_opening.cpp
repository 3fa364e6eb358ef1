#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "diagramcontrols.h"
#include "diagramview.h"
#include "editormarks.h"
#include "examples.h"
#include "litesession.h"
#include "ownsettings.h"
#include "programfile.h"
#include "programfiles.h"
#include "recentfiles.h"
#include "runrecorder.h"
#include "windowdriver.h"

using namespace WindowDriver;
using namespace EditorMarks;

// What opening a program does to the window around the editor, in both
// pipeline programs: it hands the document over (a tick then runs it) and
// clears the last program's run; a long program's invalid lines are marked
// in one pass, with the view kept; and the reduced build offers examples of
// its own and heads its fourth row ALU in its sentences too.
class TestWindowOpening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tickAfterOpeningRunsTheProgram_data();
    void tickAfterOpeningRunsTheProgram();
    void openingClearsTheLastRun_data();
    void openingClearsTheLastRun();
    void liteOpeningClearsTheLastRun_data();
    void liteOpeningClearsTheLastRun();
    void longFileMarkedInOnePassViewKept();
    void liteOffersItsOwnExamples();
    void liteSentencesNameTheAluRow();

private:
    QString put(const QString &name, const QString &text);
    QTemporaryDir dir;
};

namespace {

const QString program = QStringLiteral("lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\n");

void drop(QWidget *target, const QString &file)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

QString recentEntry(const QString &path)
{
    return QFileInfo(path).fileName() + QStringLiteral("  —  ") + path;
}

// Opens `file` into the window of `files` the way `how` names: the Open
// button (its chooser answered), the Recent button's menu, a drop on the
// editor, or (for "example") the Examples button's entry `file`.
bool openBy(const QString &how, ProgramFiles &files, QPlainTextEdit *editor, const QString &file)
{
    if (how == "Open") {
        files.chooseFileToOpen = [file](QWidget *, const QString &) { return file; };
        press(files.Open.gb);
        return files.path() == QFileInfo(file).absoluteFilePath();
    }
    if (how == "Recent") {
        QSettings settings;
        RecentFiles::add(settings, file);
        return chooseFromMenu(files.Recent.gb, recentEntry(file));
    }
    if (how == "drop") {
        drop(editor->viewport(), file);
        return files.path() == QFileInfo(file).absoluteFilePath();
    }
    return chooseFromMenu(files.ExamplesButton.gb, file);
}

// The table as a user sees it: cell texts row by row, "" for an empty cell.
QStringList shownRow(QTableWidget *t, int r)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

// Cells that show something.
int itemsIn(QTableWidget *t)
{
    int n = 0;
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            n += t->item(r, c) && !t->item(r, c)->text().isEmpty();
    return n;
}

} // namespace

void TestWindowOpening::initTestCase()
{
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_window_opening");
    QVERIFY(dir.isValid());
}

void TestWindowOpening::init()
{
    QTest::failOnWarning(QRegularExpression("QObject::connect"));
    QSettings().clear();
}

QString TestWindowOpening::put(const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    return ProgramFile::write(path, text).isEmpty() ? path : QString();
}

void TestWindowOpening::tickAfterOpeningRunsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("file"); // a file of `program`, or an example's title
    QTest::newRow("Open") << "Open"
                          << "open.s";
    QTest::newRow("Recent") << "Recent"
                            << "recent.s";
    QTest::newRow("drop") << "drop"
                          << "dropped.s";
    for (const Example &e : Examples::all())
        QTest::newRow(qPrintable("example " + e.fileName)) << "example" << e.title;
}

// Opened, never started: a tick of Forwarding runs what was opened, with
// forwarding, as Start would have.
void TestWindowOpening::tickAfterOpeningRunsTheProgram()
{
    QFETCH(QString, how);
    QFETCH(QString, file);
    TavrinWindow w(qApp);
    ProgramFiles &files = *w.programFiles;
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    QVERIFY(showActive(&w.window));
    QString text = program;
    if (how == "example") {
        for (const Example &e : Examples::all())
            if (e.title == file)
                text = e.text;
    } else {
        file = put(file, program);
    }
    QVERIFY(openBy(how, files, &w.instruction_editor, file));
    QCOMPARE(w.instruction_editor.toPlainText(), text);

    tickBox(w.Forwarding);
    QTextDocument doc(text);
    RecordingModel expected;
    RunOptions forwarding;
    forwarding.forwarding = true;
    expected.run(&doc, forwarding);
    const RevealedTable whole = snapshot(expected);
    QVERIFY(whole.columns > 1);
    QCOMPARE(t.ptable->columnCount(), whole.columns);
    tick(t, whole.columns);
    const QRegularExpression cycles(QString("\\bCycles: %1\\b").arg(whole.stats.cycles));
    QVERIFY2(t.statisticsLabel->text().contains(cycles), qPrintable(t.statisticsLabel->text()));
    for (int s = 0; s < 5; ++s) {
        QStringList want;
        for (const TableCell &c : whole.cells[s])
            want << c.text;
        QCOMPARE(shownRow(t.ptable, s), want);
    }
}

void TestWindowOpening::openingClearsTheLastRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Open") << "Open";
    QTest::newRow("Recent") << "Recent";
    QTest::newRow("drop") << "drop";
    QTest::newRow("example") << "example";
}

// A run on screen, its statistics and its reordered listing too: whatever
// way the next program comes in, none of it stays.
void TestWindowOpening::openingClearsTheLastRun()
{
    QFETCH(QString, how);
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    QVERIFY(showActive(&w.window));
    typeProgram(w, workedExample);
    tickBox(w.Dependence);
    pressStart(w);
    tick(t, 4);
    QVERIFY(itemsIn(t.ptable) > 0);
    QVERIFY(!t.statisticsLabel->text().isEmpty());
    QVERIFY(w.instructionResult.isVisible());
    w.instruction_editor.document()->setModified(false);

    const QString file = how == "example" ? Examples::all().first().title : put("next.s", "j L\nL:\n");
    QVERIFY(openBy(how, *w.programFiles, &w.instruction_editor, file));
    QCOMPARE(itemsIn(t.ptable), 0);
    QCOMPARE(itemsIn(t.diagramView), 0);
    QCOMPARE(t.statisticsLabel->text(), QString());
    QVERIFY(!w.instructionResult.isVisible());
    QCOMPARE(w.instructionResult.toPlainText(), QString());
    // nothing is run: the ticks go on over empty cells
    tick(t, 3);
    QCOMPARE(itemsIn(t.ptable), 0);
    QVERIFY(redLines(&w.instruction_editor).isEmpty());
}

void TestWindowOpening::liteOpeningClearsTheLastRun_data()
{
    openingClearsTheLastRun_data();
}

void TestWindowOpening::liteOpeningClearsTheLastRun()
{
    QFETCH(QString, how);
    LiteSession s;
    QVERIFY(showActive(&s.w.window));
    s.run({"add $t0 $t1 $t2", "sub $t3 $t4 $t5"});
    s.ticks(4);
    QVERIFY(itemsIn(s.table.ptable) > 0);
    QVERIFY(!s.table.statisticsLabel->text().isEmpty());
    s.editor.document()->setModified(false);

    const QString file =
        how == "example" ? Examples::lite().first().title : put("next-lite.s", "or $t0 $t1 $t2\n");
    QVERIFY(openBy(how, *s.w.programFiles, &s.editor, file));
    QCOMPARE(itemsIn(s.table.ptable), 0);
    QCOMPARE(itemsIn(s.table.diagramView), 0);
    QCOMPARE(s.table.statisticsLabel->text(), QString());
    s.ticks(3);
    QCOMPARE(itemsIn(s.table.ptable), 0);
}

// A long file: past the hundredth record every line with tokens is red, a
// comment or blank line is not, and the editor stays where the user had it,
// view and cursor. What the red lines are is read both from the editor's
// selections, line by line, and from the pixels painted where the view is.
void TestWindowOpening::longFileMarkedInOnePassViewKept()
{
    QStringList lines;
    QList<int> expected;
    int records = 0;
    for (int i = 0; i < 400; ++i) {
        QString line;
        bool invalid = false;
        if (i == 7) {
            line = "frob R1"; // no mnemonic
            invalid = true;
        } else if (i % 50 == 20) {
            line = "# a comment";
        } else if (i % 37 == 5) {
            line = "";
        } else if (i % 41 == 3) {
            line = "   ";
        } else {
            line = QString("add R%1 R2 R3").arg(i % 30);
            invalid = records >= 100;
            ++records;
        }
        if (invalid)
            expected << i;
        lines << line;
    }
    const QString path = put("long.s", lines.join('\n') + '\n');

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    InstructionEditor &e = w.instruction_editor;
    takeOverClock(t);
    QVERIFY(showActive(&w.window));
    QVERIFY(openBy("Open", *w.programFiles, &e, path));
    // where the user reads: around the hundredth record, cursor on line 105
    e.setTextCursor(QTextCursor(e.document()->findBlockByNumber(105)));
    QScrollBar *bar = e.verticalScrollBar();
    bar->setValue(95);
    QCoreApplication::processEvents();
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    const int cursorAt = e.textCursor().position();

    pressStart(w);
    QCOMPARE(t.numValidInstructions, 100);
    QCOMPARE(redLines(&e), expected);
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(e.textCursor().position(), cursorAt);

    // Painted: the lines in view are red exactly where expected.
    e.viewport()->repaint();
    const QImage shot = e.viewport()->grab().toImage();
    int seen = 0;
    for (QTextBlock b = e.cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
        const QRect line = e.cursorRect(QTextCursor(b));
        if (line.bottom() > e.viewport()->height())
            break;
        if (b.text().trimmed().isEmpty())
            continue;
        const Ink ink = inkOf(&e, shot, b);
        if (expected.contains(b.blockNumber()))
            QVERIFY2(ink.red > 0 && ink.dark == 0, qPrintable(QString("line %1").arg(b.blockNumber())));
        else
            QVERIFY2(ink.red == 0 && ink.dark > 0, qPrintable(QString("line %1").arg(b.blockNumber())));
        ++seen;
    }
    QVERIFY(seen >= 5);

    // The next run marks afresh, as many lines.
    tickBox(w.Forwarding);
    QCOMPARE(redLines(&e), expected);
    QCOMPARE(bar->value(), scrolled);
}

// The reduced build's own examples under its Examples button, each run as
// its comment says: no stall, one cycle apart.
void TestWindowOpening::liteOffersItsOwnExamples()
{
    const QList<Example> own = Examples::lite();
    QVERIFY(own.size() >= 4);
    LiteSession s;
    QVERIFY(showActive(&s.w.window));
    QStringList offered;
    for (QAction *a : s.w.programFiles->examplesMenu->actions())
        offered << a->text();
    QStringList titles;
    for (const Example &e : own)
        titles << e.title;
    QCOMPARE(offered, titles);
    for (const Example &e : Examples::all())
        QVERIFY2(!offered.contains(e.title), qPrintable(e.title));

    for (const Example &e : own) {
        s.editor.document()->setModified(false);
        QVERIFY(chooseFromMenu(s.w.programFiles->ExamplesButton.gb, e.title));
        QCOMPARE(s.editor.toPlainText(), e.text);
        s.click(s.w.Start);
        QTextDocument doc(e.text);
        RecordingLiteModel expected;
        expected.run(&doc);
        QCOMPARE(s.table.ptable->columnCount(), snapshot(expected).columns);
    }
}

// Row 3 is headed ALU, and so is it named when a cell tells why it holds
// what it holds: in the stage rows and in the instruction rows.
void TestWindowOpening::liteSentencesNameTheAluRow()
{
    LiteSession s;
    QVERIFY(showActive(&s.w.window));
    s.run({"add $t0 $t1 $t2"});
    s.ticks(5);
    QCOMPARE(s.table.ptable->verticalHeaderItem(3)->text(), QString("ALU"));
    QVERIFY(s.table.ptable->item(3, 3) && s.table.ptable->item(2, 2));
    QCOMPARE(s.table.ptable->item(3, 3)->toolTip(), QString("add is in ALU, issued normally"));
    QCOMPARE(s.table.ptable->item(2, 2)->toolTip(), QString("add is in EX, issued normally"));

    s.w.diagramControls->layoutSwitch->setCurrentIndex(1);
    QVERIFY(s.table.diagramView->isVisible());
    QTableWidgetItem *alu = s.table.diagramView->item(0, 3);
    QVERIFY(alu);
    QCOMPARE(alu->text(), QString("ALU"));
    QCOMPARE(alu->toolTip(), QString("add is in ALU, issued normally"));
}

QTEST_MAIN(TestWindowOpening)
#include "tst_window_opening.moc"
