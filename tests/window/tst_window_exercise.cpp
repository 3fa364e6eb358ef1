// Exercises in the windows, driven where the user meets them: "Exercise…" at
// its place in the window, the predict table's cells typed, "Check", the
// tooltip of a wrong cell, "Reveal", and "Save Answer" read back by
// tavrin-cli check.

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "exercisewindow.h"
#include "litewindow.h"
#include "pacecontrols.h"
#include "programfiles.h"
#include "variant.h"
#include "windowdriver.h"

using namespace WindowDriver;

namespace {

QString sample(const QString &name)
{
    return QStringLiteral(EXERCISES_DIR "/") + name;
}

// Presses a button where it shows on the screen: what lies there must be it.
void pressAt(QAbstractButton *button)
{
    const QPoint centre = button->mapToGlobal(button->rect().center());
    QWidget *under = QApplication::widgetAt(centre);
    QVERIFY2(under == button,
             qPrintable(QStringLiteral("%1 is covered by %2")
                            .arg(button->text(), under ? under->metaObject()->className() : "nothing")));
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(centre));
}

// Types `text` into cell (r, c) as a user does: a click where it shows, the keys, Return.
void typeCell(QTableWidget *t, int r, int c, const QString &text)
{
    t->scrollToItem(t->item(r, c));
    const QPoint at = t->visualItemRect(t->item(r, c)).center();
    QWidget *under = QApplication::widgetAt(t->viewport()->mapToGlobal(at));
    QCOMPARE(under, t->viewport());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(t->currentRow(), r);
    QCOMPARE(t->currentColumn(), c);
    if (text.isEmpty())
        return;
    // the first key opens the cell's editor, which takes the keys after it
    QTest::keyClick(t->viewport(), text[0].toLatin1());
    // on X11 the editor takes the keyboard once the server has told it so
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == t->viewport());
    QWidget *editor = QApplication::focusWidget();
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // the editor hands its text over once the event loop runs
    QTRY_COMPARE(t->item(r, c)->text(), text);
}

// The tooltip that shows over cell (r, c).
QString tipOver(QTableWidget *t, int r, int c, int wait = 3000)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
        return QStringLiteral("the last tip stays");
    const QPoint at = t->visualItemRect(t->item(r, c)).center();
    QHelpEvent help(QEvent::ToolTip, at, t->viewport()->mapToGlobal(at));
    QApplication::sendEvent(t->viewport(), &help);
    QString shown;
    if (!QTest::qWaitFor([&] { return QToolTip::isVisible(); }, wait))
        return QString();
    shown = QToolTip::text();
    QToolTip::hideText();
    return shown;
}

// Cells of the window's table that show a text.
int shownTexts(PipeliningTable &t)
{
    int n = 0;
    for (int r = 0; r < t.ptable->rowCount(); ++r)
        for (int c = 0; c < t.ptable->columnCount(); ++c)
            n += t.ptable->item(r, c) && !t.ptable->item(r, c)->text().isEmpty() ? 1 : 0;
    return n;
}

int check(const QString &exercise, const QString &submission, QByteArray *out)
{
    QProcess p;
    p.start(QStringLiteral(TAVRIN_CLI), {QStringLiteral("check"), exercise, submission});
    p.waitForFinished(30000);
    *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode();
}

// "Save Answer" into a file, then tavrin-cli check on it: its exit status, -1 when nothing was saved.
int savedAndChecked(ExerciseWindow *x, const QString &exercise, QByteArray *out)
{
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("answer"));
    if (!x->saveAnswerTo(answer))
        return -1;
    return check(sample(exercise), answer, out);
}

} // namespace

class TestWindowExercise : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    void predictMode();
    void answerMode();
    void writeMode();
    void liteOpensItsOwn();
};

void TestWindowExercise::predictMode()
{
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    ExerciseWindow *x = w.exercises();
    x->chooseExercise = [](QWidget *) { return sample(QStringLiteral("01-load-use-predict.toml")); };
    x->askStudent = [](QWidget *) { return QStringLiteral("s001"); };
    QStringList errors;
    x->showError = [&errors](QWidget *, const QString &m) { errors << m; };
    // beside the specified controls: "Exercise…" ends the pace row
    QCOMPARE(w.ExerciseButton.gb->text(), QStringLiteral("Exercise…"));
    QCOMPARE(w.ExerciseButton.parentWidget(), static_cast<QWidget *>(w.paceControls));
    pressAt(w.ExerciseButton.gb);
    QVERIFY(errors.isEmpty());
    QTRY_VERIFY(x->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(x));
    x->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(x));

    // the table shows nothing until the student asks for the run
    QCOMPARE(shownTexts(w.pipeliningTable), 0);
    // the student's variant in the editor, the exercise's options ticked, the task beside
    const Exercise &e = x->exercise();
    QCOMPARE(w.instruction_editor.toPlainText(), variantFor(e, QStringLiteral("s001")).program);
    QVERIFY(w.Forwarding->isChecked());
    QVERIFY(!w.BranchPrediction->isChecked());
    // the task's lines joined into one paragraph, which the window wraps
    QVERIFY(x->task->text().startsWith(
        QStringLiteral("Forwarding is on. Fill in the pipeline diagram of the program: "
                       "every cell's instruction, and its colour class")));
    QVERIFY(x->task->text().endsWith(QStringLiteral("\n\nStudent: s001")));
    QVERIFY(!x->frameGeometry().intersects(
        w.instruction_editor.geometry().translated(w.window.mapToGlobal(QPoint()))));

    // the table empty, as large as the run
    QTableWidget *t = x->cells;
    QVERIFY(t);
    const DiagramGrid key = predictKey(runVariant(e, QStringLiteral("s001")).table);
    QCOMPARE(t->rowCount(), 5);
    QCOMPARE(t->columnCount(), key.columns);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < key.columns; ++c)
            QVERIFY(t->item(r, c)->text().isEmpty());

    // every cell typed as the key has it, but EX 5 without its forwarding
    // letter, which the colour class menu then gives it
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < key.columns; ++c) {
            QString text = markedCell(key.cells[r][c]);
            if (r == 2 && c == 4) {
                QCOMPARE(text, QStringLiteral("subF"));
                text = QStringLiteral("sub");
            }
            if (!text.isEmpty())
                typeCell(t, r, c, text);
        }
    pressAt(x->Check.gb);
    QCOMPARE(x->summary->text(),
             QStringLiteral("%1 of %2 cells right").arg(5 * key.columns - 1).arg(5 * key.columns));
    QCOMPARE(t->item(2, 4)->background().color(), QColor(255, 200, 200));
    QCOMPARE(t->item(2, 3)->background().color(), QColor(200, 240, 200));
    const QString sentence = tipOver(t, 2, 4);
    QVERIFY2(
        sentence.startsWith(QStringLiteral("EX, cycle 5: should be \"subF\" (sub forwarded), not \"sub\": ")),
        qPrintable(sentence));
    QVERIFY(sentence.contains(describeCause(key.cells[2][4].cause)));
    QVERIFY(tipOver(t, 2, 3, 300).isEmpty());
    QCOMPARE(x->results->count(), 1);

    // Save Answer, read back by tavrin-cli check: one cell wrong
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("s001.tsv"));
    QString suggested;
    x->chooseAnswerFile = [&](QWidget *, const QString &name) {
        suggested = name;
        return answer;
    };
    pressAt(x->SaveAnswer.gb);
    QCOMPARE(suggested, QStringLiteral("s001.tsv"));
    QByteArray out;
    QCOMPARE(check(sample(QStringLiteral("01-load-use-predict.toml")), answer, &out), 1);
    QVERIFY2(out.contains("failed: EX, cycle 5: should be \"subF\""), out.constData());

    // the colour class from the menu puts it right
    typeCell(t, 2, 4, QString());
    const int forwarded = x->colourClass->findText(QStringLiteral("forwarded (F)"));
    QVERIFY(forwarded > 0);
    x->colourClass->setFocus();
    x->colourClass->setCurrentIndex(0);
    for (int i = 0; i < forwarded; ++i)
        QTest::keyClick(x->colourClass, Qt::Key_Down);
    QCOMPARE(t->item(2, 4)->text(), QStringLiteral("subF"));
    pressAt(x->Check.gb);
    QCOMPARE(x->results->count(), 0);
    QVERIFY(tipOver(t, 2, 4, 300).isEmpty());
    pressAt(x->SaveAnswer.gb);
    QCOMPARE(check(sample(QStringLiteral("01-load-use-predict.toml")), answer, &out), 0);
    QVERIFY2(out.contains("Score: 55/55"), out.constData());

    // Reveal plays the run as "Start Pipeline" does
    takeOverClock(w.pipeliningTable);
    QCOMPARE(shownTexts(w.pipeliningTable), 0);
    pressAt(x->Reveal.gb);
    tick(w.pipeliningTable, 40);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < key.columns; ++c) {
            const QTableWidgetItem *shown = cell(w.pipeliningTable, r, c);
            QCOMPARE(shown ? shown->text() : QString(), key.cells[r][c].text);
        }
}

void TestWindowExercise::answerMode()
{
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    ExerciseWindow *x = w.exercises();
    QVERIFY(x->open(sample(QStringLiteral("03-branch-answer.toml"))));
    QVERIFY(w.BranchPrediction->isChecked());
    QVERIFY(!x->cells);
    QVERIFY(!x->Reveal.isVisible());
    // a field for every figure asked, the hidden one too
    QCOMPARE(x->figures.size(), 3);
    QTest::keyClicks(x->figures[0], QStringLiteral("11"));
    QTest::keyClicks(x->figures[1], QStringLiteral("3.5"));
    QTest::keyClicks(x->figures[2], QStringLiteral("7"));
    pressAt(x->Check.gb);
    // the hidden check is left to grading; a wrong figure's right value is not told
    QCOMPARE(x->results->count(), 2);
    QCOMPARE(x->results->item(0)->text(), QStringLiteral("passed: cycles: right"));
    QCOMPARE(x->results->item(1)->text(), QStringLiteral("failed: cpi: wrong"));
    QCOMPARE(x->summary->text(), QStringLiteral("1 of 2 checks passed"));

    QByteArray out;
    QCOMPARE(savedAndChecked(x, QStringLiteral("03-branch-answer.toml"), &out), 1);
    QVERIFY2(
        out.contains(
            "passed: cycles: right\nfailed: cpi: 3.67, not 3.5\nfailed: flushed: 1, not 7 (hidden check)\n"
            "Score: 1/3"),
        out.constData());
}

void TestWindowExercise::writeMode()
{
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    ExerciseWindow *x = w.exercises();
    QVERIFY(x->open(sample(QStringLiteral("05-reorder-write.toml"))));
    QVERIFY(w.Forwarding->isChecked());
    // the given program, stalls and all: three visible checks, one failing
    pressAt(x->Check.gb);
    QCOMPARE(x->results->count(), 3);
    QCOMPARE(x->results->item(2)->text(), QStringLiteral("failed: at most 0 stall cycles: 2 stall cycles"));
    // the student's reordering, typed
    w.instruction_editor.selectAll();
    QTest::keyClick(&w.instruction_editor, Qt::Key_Delete);
    typeProgram(w,
                {"lw $t0 0($t1)", "lw $t4 4($t1)", "or $t7 $t8 $t9", "add $t2 $t0 $t3", "sub $t5 $t4 $t6"});
    pressAt(x->Check.gb);
    QCOMPARE(x->summary->text(), QStringLiteral("3 of 3 checks passed"));
    QByteArray out;
    QCOMPARE(savedAndChecked(x, QStringLiteral("05-reorder-write.toml"), &out), 0);
    QVERIFY2(out.contains("Score: 4/4"), out.constData());
}

void TestWindowExercise::liteOpensItsOwn()
{
    lite::TavrinLiteWindow w(qApp);
    QVERIFY(showActive(&w.window));
    ExerciseWindow *x = w.exercises();
    QStringList errors;
    x->showError = [&errors](QWidget *, const QString &m) { errors << m; };
    QVERIFY(!x->open(sample(QStringLiteral("01-load-use-predict.toml")), QStringLiteral("s1")));
    QCOMPARE(errors, QStringList{QStringLiteral("This exercise is for tavrin, the full build.")});
    QVERIFY(!x->isVisible());
    x->chooseExercise = [](QWidget *) { return sample(QStringLiteral("02-lite-predict.toml")); };
    pressAt(w.ExerciseButton.gb);
    QTRY_VERIFY(x->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(x));
    QCOMPARE(x->cells->rowCount(), 5);
    QCOMPARE(x->cells->verticalHeaderItem(3)->text(), QStringLiteral("ALU"));
    x->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(x));
    typeCell(x->cells, 0, 0, QStringLiteral("addi"));
    pressAt(x->Check.gb);
    // the one typed and the empty ones are right
    const DiagramGrid key = predictKey(runVariant(x->exercise(), QString()).table);
    int empty = 0;
    for (const QList<TableCell> &row : key.cells)
        for (const TableCell &c : row)
            empty += c.text.isEmpty() ? 1 : 0;
    QCOMPARE(x->summary->text(), QStringLiteral("%1 of 45 cells right").arg(empty + 1));
    QCOMPARE(x->results->count(), 45 - empty - 1);
}

QTEST_MAIN(TestWindowExercise)
#include "tst_window_exercise.moc"
