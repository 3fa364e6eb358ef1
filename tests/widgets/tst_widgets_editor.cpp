#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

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

private:
    static QString lines(int n)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QString("add $t%1 $t1 $t2").arg(i);
        return l.join('\n');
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
    e.resize(400, 300);
    e.setPlainText(lines(7));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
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

QTEST_MAIN(TestInstructionEditor)
#include "tst_widgets_editor.moc"
