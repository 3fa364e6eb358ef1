#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <algorithm>
#include <random>

#include "editormarks.h"
#include "instructioneditor.h"

// Stands in for the pipeline table: reports lines and stops, records handovers.
class FakeTable : public QObject
{
    Q_OBJECT
public:
    QStringList received;
    QTextDocument *document = nullptr;
signals:
    void SignalInvalidInstruction(int);
    void SignalAnimationStopped();
public slots:
    void SetContentString(QTextDocument *d)
    {
        document = d;
        received << "document";
    }
    void SetNumberOfLines(int n) { received << QString("lines %1").arg(n); }
};

class TestInstructionEditor : public QObject
{
    Q_OBJECT
private slots:
    void gutterWidth_data();
    void gutterWidth();
    void invalidLinesOfOneRunShowRedUntilReset();
    void clickReplacesRedByTint();
    void handoverIsDocumentThenLineCount();
    void readOnlyShowsNoTint();
    void marksFarApartInAnyOrder_data();
    void marksFarApartInAnyOrder();
    void marksFollowAnEditAwayFromTheCursor();
    void marksFollowEachKindOfEdit_data();
    void marksFollowEachKindOfEdit();
    void newTextLetsGoOfTheMarks();
    void stretchRunsAcrossBlankLinesOnly();

private:
    static QString lines(int n)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QString("add $t%1 $t1 $t2").arg(i);
        return l.join('\n');
    }
    // The editor on screen, 400 x 300, holding `n` lines.
    [[nodiscard]] static bool showLines(InstructionEditor &e, int n)
    {
        e.resize(400, 300);
        e.setPlainText(lines(n));
        e.show();
        return QTest::qWaitForWindowExposed(&e);
    }
    static void wire(FakeTable &t, InstructionEditor &e)
    {
        QObject::connect(&t, &FakeTable::SignalInvalidInstruction, &e,
                         &InstructionEditor::highlightLineByNumber);
        QObject::connect(&t, &FakeTable::SignalAnimationStopped, &e, &InstructionEditor::MakeEditable);
    }
    static bool isRedLine(const QTextEdit::ExtraSelection &s)
    {
        return s.format.foreground().color() == QColor(Qt::red)
               && s.format.property(QTextFormat::FullWidthSelection).toBool();
    }
    static bool isTint(const QTextEdit::ExtraSelection &s)
    {
        return s.format.background().color() == QColor(Qt::yellow).lighter(160)
               && s.format.property(QTextFormat::FullWidthSelection).toBool() && !s.cursor.hasSelection();
    }
};

void TestInstructionEditor::gutterWidth_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("digits");
    QTest::newRow("empty document") << 0 << 1;
    QTest::newRow("9 lines") << 9 << 1;
    QTest::newRow("10 lines") << 10 << 2;
    QTest::newRow("99 lines") << 99 << 2;
    QTest::newRow("100 lines") << 100 << 3;
}

void TestInstructionEditor::gutterWidth()
{
    QFETCH(int, lineCount);
    QFETCH(int, digits);
    InstructionEditor e;
    e.resize(300, 200);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.setPlainText(lines(lineCount));

    const int expected = 3 + digits * e.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    QCOMPARE(e.lineNumberAreaWidth(), expected);
    auto *gutter = e.findChild<LineNumberArea *>();
    QVERIFY(gutter);
    QCOMPARE(gutter->sizeHint().width(), expected);
    QCOMPARE(e.viewport()->geometry().left(), e.contentsRect().left() + expected);
    QCOMPARE(gutter->width(), expected);
}

void TestInstructionEditor::invalidLinesOfOneRunShowRedUntilReset()
{
    InstructionEditor e;
    FakeTable t;
    wire(t, e);
    e.setPlainText(lines(7));

    emit t.SignalInvalidInstruction(2);
    emit t.SignalInvalidInstruction(5);
    QList<QTextEdit::ExtraSelection> shown = e.extraSelections();
    QCOMPARE(shown.size(), 2);
    QVERIFY(isRedLine(shown[0]) && isRedLine(shown[1]));
    QCOMPARE(shown[0].cursor.blockNumber(), 2);
    QCOMPARE(shown[1].cursor.blockNumber(), 5);
    QCOMPARE(e.textCursor().blockNumber(), 5);

    // The next run starts by stopping the animation: its marks start afresh.
    e.setReadOnly(true);
    emit t.SignalAnimationStopped();
    QVERIFY(!e.isReadOnly());
    QVERIFY(e.extraSelections0.isEmpty());
    emit t.SignalInvalidInstruction(3);
    shown = e.extraSelections();
    QCOMPARE(shown.size(), 1);
    QVERIFY(isRedLine(shown[0]));
    QCOMPARE(shown[0].cursor.blockNumber(), 3);
}

void TestInstructionEditor::clickReplacesRedByTint()
{
    InstructionEditor e;
    FakeTable t;
    wire(t, e);
    QVERIFY(showLines(e, 7));
    emit t.SignalInvalidInstruction(2);
    emit t.SignalInvalidInstruction(5);

    const QRect line0 = e.cursorRect(QTextCursor(e.document()->findBlockByNumber(0)));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, line0.center() + QPoint(20, 0));
    const QList<QTextEdit::ExtraSelection> shown = e.extraSelections();
    QCOMPARE(shown.size(), 1);
    QVERIFY(isTint(shown[0]));
    QCOMPARE(shown[0].cursor.blockNumber(), 0);
}

void TestInstructionEditor::handoverIsDocumentThenLineCount()
{
    InstructionEditor e;
    FakeTable t;
    QPushButton start;
    QObject::connect(&start, &QPushButton::clicked, &e, &InstructionEditor::MakeUneditable);
    QObject::connect(&e, &InstructionEditor::SignalTextContent, &t, &FakeTable::SetContentString);
    QObject::connect(&e, &InstructionEditor::SignalNumberofLines, &t, &FakeTable::SetNumberOfLines);
    e.setPlainText(lines(7));

    QTest::mouseClick(&start, Qt::LeftButton);
    QCOMPARE(t.received, (QStringList{"document", "lines 7"}));
    QCOMPARE(t.document, e.document());
    QVERIFY(e.isReadOnly());
}

void TestInstructionEditor::readOnlyShowsNoTint()
{
    InstructionEditor e;
    e.setPlainText(lines(3));
    QCOMPARE(e.extraSelections().size(), 1);
    QVERIFY(isTint(e.extraSelections()[0]));

    QPushButton start;
    QObject::connect(&start, &QPushButton::clicked, &e, &InstructionEditor::MakeUneditable);
    QTest::mouseClick(&start, Qt::LeftButton);
    e.moveCursor(QTextCursor::End);
    QVERIFY(e.extraSelections().isEmpty());
}

// Invalid lines far apart in a long text, and a stretch of neighbours,
// reported one by one or in one list, in any order, some twice: wherever the
// view goes, each line in view is red exactly when it was reported, and
// stays so once the editor is made editable again, until a click.
void TestInstructionEditor::marksFarApartInAnyOrder_data()
{
    QTest::addColumn<bool>("oneByOne");
    QTest::addColumn<QList<int>>("reported");
    QList<int> lines{5};
    for (int n = 1000; n < 2990; n += 7)
        lines << n;
    for (int n = 2000; n < 2050; ++n)
        if (!lines.contains(n))
            lines << n;
    std::sort(lines.begin(), lines.end());
    QList<int> upwards = lines;
    std::reverse(upwards.begin(), upwards.end());
    QList<int> shuffled = lines;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(22));
    QList<int> twice = lines;
    twice << 1500 << 2020 << 5;
    QTest::newRow("one by one, downwards") << true << lines;
    QTest::newRow("one by one, upwards") << true << upwards;
    QTest::newRow("one list, downwards") << false << lines;
    QTest::newRow("one list, shuffled") << false << shuffled;
    QTest::newRow("one list, some twice") << false << twice;
}

void TestInstructionEditor::marksFarApartInAnyOrder()
{
    QFETCH(bool, oneByOne);
    QFETCH(QList<int>, reported);
    QList<int> red = reported;
    std::sort(red.begin(), red.end());
    red.erase(std::unique(red.begin(), red.end()), red.end());

    InstructionEditor e;
    FakeTable t;
    wire(t, e);
    QVERIFY(showLines(e, 3000));
    if (oneByOne)
        for (int n : std::as_const(reported))
            emit t.SignalInvalidInstruction(n);
    else
        e.highlightLinesByNumber(reported);
    QCOMPARE(EditorMarks::redLines(&e), red);

    QScrollBar *bar = e.verticalScrollBar();
    for (int at : {0, 1000, 1503, 2010, bar->maximum(), 3}) {
        bar->setValue(at);
        QCoreApplication::processEvents();
        const QStringList faults = EditorMarks::viewFaults(&e, red);
        QVERIFY2(faults.isEmpty(), qPrintable(QString("at %1: ").arg(at) + faults.mid(0, 10).join('\n')));
    }

    // The next run starts by stopping the animation: the marks on screen
    // stay where the view goes, until the cursor moves.
    emit t.SignalAnimationStopped();
    QVERIFY(e.extraSelections0.isEmpty());
    bar->setValue(2020);
    QCoreApplication::processEvents();
    QStringList faults = EditorMarks::viewFaults(&e, red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    QCOMPARE(EditorMarks::redLines(&e), red);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, QPoint(40, e.viewport()->height() / 2));
    QCOMPARE(EditorMarks::redLines(&e), QList<int>());
    faults = EditorMarks::viewFaults(&e, {});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
}

// Lines put in above the view, not where the cursor is (so the marks stay):
// the marks move down with their lines, and what comes into view under the
// same scroll position shows its own marks.
void TestInstructionEditor::marksFollowAnEditAwayFromTheCursor()
{
    InstructionEditor e;
    QVERIFY(showLines(e, 3000));
    QList<int> red;
    for (int n = 400; n < 3000; n += 3)
        red << n;
    e.highlightLinesByNumber(red);
    QScrollBar *bar = e.verticalScrollBar();
    bar->setValue(1000);
    QCoreApplication::processEvents();
    QStringList faults = EditorMarks::viewFaults(&e, red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));

    const int cursorAt = e.textCursor().position();
    QTextCursor above(e.document()->findBlockByNumber(1));
    above.insertText(QString("# put in\n").repeated(500));
    QCOMPARE(e.textCursor().position(), cursorAt);
    for (int &n : red)
        n += 500;
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 1000);
    QCOMPARE(EditorMarks::redLines(&e), red);
    faults = EditorMarks::viewFaults(&e, red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
}

void TestInstructionEditor::marksFollowEachKindOfEdit_data()
{
    // The text from line `from`'s start (moved by `offset` characters) to
    // line `to`'s start is replaced by `put`; no `to`, nothing taken out.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("put");
    QTest::addColumn<QList<int>>("red");
    const int none = -1;
    QTest::newRow("a line put in inside the stretch") << 6 << 0 << none << "# put in\n"
                                                      << QList<int>{5, 6, 7, 8, 11};
    QTest::newRow("a line taken out above") << 2 << 0 << 3 << "" << QList<int>{4, 5, 6, 9};
    QTest::newRow("lines taken out across the stretch's start") << 4 << 0 << 6 << "" << QList<int>{4, 5, 8};
    QTest::newRow("a red line joined to the one above") << 10 << -1 << 10 << "" << QList<int>{5, 6, 7, 9};
    QTest::newRow("typed at a red line's start") << 10 << 0 << none << "frob " << QList<int>{5, 6, 7, 10};
    QTest::newRow("a red line's text replaced") << 10 << 0 << 11 << "sub $t1 $t2 $t3\n"
                                                << QList<int>{5, 6, 7, 10};
}

// Lines 5 to 7 and line 10 red, the text cursor on the first line: an edit
// elsewhere takes the marks with their lines, on screen as well.
void TestInstructionEditor::marksFollowEachKindOfEdit()
{
    QFETCH(int, from);
    QFETCH(int, offset);
    QFETCH(int, to);
    QFETCH(QString, put);
    QFETCH(QList<int>, red);
    InstructionEditor e;
    QVERIFY(showLines(e, 12));
    e.highlightLinesByNumber({5, 6, 7, 10});
    QCOMPARE(e.extraSelections0.size(), 2);
    const QTextDocument *doc = e.document();
    QTextCursor edit(doc->findBlockByNumber(from));
    edit.setPosition(edit.position() + offset);
    if (to >= 0)
        edit.setPosition(doc->findBlockByNumber(to).position(), QTextCursor::KeepAnchor);
    edit.insertText(put);
    QCOMPARE(e.textCursor().position(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(EditorMarks::redLines(&e), red);
    const QStringList faults = EditorMarks::viewFaults(&e, red);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
}

// A text put in place of the marked one (as a file is opened) leaves no
// mark behind, shown or collected: none of them is a line of the new text.
void TestInstructionEditor::newTextLetsGoOfTheMarks()
{
    InstructionEditor e;
    e.setPlainText(lines(3000));
    QList<int> red;
    for (int n = 100; n < 3000; n += 2)
        red << n;
    e.highlightLinesByNumber(red);
    QCOMPARE(e.extraSelections0.size(), red.size());
    e.setPlainText(lines(3000));
    QVERIFY(e.extraSelections0.isEmpty());
    QCOMPARE(EditorMarks::redLines(&e), QList<int>());
    QCOMPARE(e.extraSelections().size(), 1); // the cursor's tint alone
}

// Red lines with only blank lines between them are one mark; a line with
// text between (a comment) parts them.
void TestInstructionEditor::stretchRunsAcrossBlankLinesOnly()
{
    InstructionEditor e;
    e.setPlainText("add $t0 $t1 $t2\n\n \t \nadd $t0 $t1 $t2\n# note\nadd $t0 $t1 $t2\n\nadd $t0 $t1 $t2");
    e.highlightLinesByNumber({0, 3, 5, 7});
    QCOMPARE(e.extraSelections0.size(), 2);
    const QTextDocument *doc = e.document();
    QCOMPARE(doc->findBlock(e.extraSelections0[0].start).blockNumber(), 0);
    QCOMPARE(doc->findBlock(e.extraSelections0[0].end).blockNumber(), 3);
    QCOMPARE(doc->findBlock(e.extraSelections0[1].start).blockNumber(), 5);
    QCOMPARE(doc->findBlock(e.extraSelections0[1].end).blockNumber(), 7);
    QCOMPARE(EditorMarks::redLines(&e), QList<int>({0, 3, 5, 7}));
}

QTEST_MAIN(TestInstructionEditor)
#include "tst_widgets_editor.moc"
