#include <QComboBox>
#include <QCursor>
#include <QSettings>
#include <QStandardPaths>
#include <QToolTip>
#include <QtTest>

#include "diagramcontrols.h"
#include "diagramview.h"
#include "inview.h"
#include "litesession.h"
#include "ownsettings.h"
#include "pacecontrols.h"
#include "windowdriver.h"

using namespace WindowDriver;

// What the pointer reaches on the pipeline table of either window: every
// cell of a run, in both layouts and at the small and the large cell size,
// lies under no other widget, and under a real pointer (X11 only) the tip
// that shows is that cell's sentence.
class TestWindowReach : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tavrinCellsReachThePointer_data();
    void tavrinCellsReachThePointer();
    void liteCellsReachThePointer_data();
    void liteCellsReachThePointer();
    void realPointerShowsEachRowsSentence_data();
    void realPointerShowsEachRowsSentence();
};

namespace {

// Forwarded cells in EX, MEM and WB, a flushed fetch, a written nop, and more
// instruction rows than the first two.
const QStringList everyMark{"lw R1 0(R2)", "add R3 R1 R4", "beq R3 R3 L", "sub R5 R6 R7",
                            "L:",          "or R8 R3 R9",  "nop",         "and R2 R8 R1"};

void showLayout(DiagramControls *controls, DiagramLayout layout)
{
    controls->layoutSwitch->setCurrentIndex(layout == DiagramLayout::InstructionRows ? 1 : 0);
}

// The table the user sees in `layout`.
QTableView *shownTable(StageTableWidget &t, DiagramLayout layout)
{
    return layout == DiagramLayout::InstructionRows ? static_cast<QTableView *>(t.diagramView) : t.ptable;
}

void addLayoutRows()
{
    QTest::addColumn<DiagramLayout>("layout");
    QTest::newRow("stage rows") << DiagramLayout::StageRows;
    QTest::newRow("instruction rows") << DiagramLayout::InstructionRows;
}

// Empty when the table is shown, holds at least `rows` rows and `columns`
// columns, and every cell reaches the pointer.
QString unreached(QTableView *table, int rows, int columns)
{
    if (!table->isVisible())
        return QStringLiteral("the table is hidden");
    if (table->model()->rowCount() < rows || table->model()->columnCount() < columns)
        return QStringLiteral("%1 rows and %2 columns")
            .arg(table->model()->rowCount())
            .arg(table->model()->columnCount());
    return cellsCovered(table);
}

void runEveryMark(TavrinWindow &w, int fontSize)
{
    w.slider.setValue(fontSize);
    runProgram(w, everyMark, w.Forwarding);
    QTest::mouseClick(w.paceControls->ShowAll.gb, Qt::LeftButton);
}

} // namespace

void TestWindowReach::initTestCase()
{
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_window_reach");
}

void TestWindowReach::init()
{
    QTest::failOnWarning(QRegularExpression("QObject::connect"));
    QSettings().clear();
}

void TestWindowReach::tavrinCellsReachThePointer_data()
{
    QTest::addColumn<DiagramLayout>("layout");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("stage rows, 8 pt") << DiagramLayout::StageRows << 8;
    QTest::newRow("stage rows, 14 pt") << DiagramLayout::StageRows << 14;
    QTest::newRow("instruction rows, 8 pt") << DiagramLayout::InstructionRows << 8;
    QTest::newRow("instruction rows, 14 pt") << DiagramLayout::InstructionRows << 14;
}

void TestWindowReach::tavrinCellsReachThePointer()
{
    QFETCH(DiagramLayout, layout);
    QFETCH(int, fontSize);
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    showLayout(w.diagramControls, layout);
    runEveryMark(w, fontSize);
    const QString problems = unreached(shownTable(w.pipeliningTable, layout), 5, 10);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestWindowReach::liteCellsReachThePointer_data()
{
    addLayoutRows();
}

void TestWindowReach::liteCellsReachThePointer()
{
    QFETCH(DiagramLayout, layout);
    LiteSession s;
    QVERIFY(showActive(&s.w.window));
    showLayout(s.w.diagramControls, layout);
    s.run({"lw $t0 4($sp)", "add $t1 $t0 $t0", "sub $t2 $t1 $t0", "or $t3 $t2 $t1", "and $t4 $t3 $t2",
           "nor $t5 $t4 $t3", "slt $t6 $t5 $t4"});
    s.click(s.w.paceControls->ShowAll);
    const QString problems = unreached(shownTable(s.table, layout), 5, 7);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestWindowReach::realPointerShowsEachRowsSentence_data()
{
    addLayoutRows();
}

// The pointer is moved as a user moves it, and the tip shown is read back:
// in each row, the first cell that has a sentence, and every forwarded one.
void TestWindowReach::realPointerShowsEachRowsSentence()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real pointer: runs under scripts/test --xvfb");
    QFETCH(DiagramLayout, layout);
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    showLayout(w.diagramControls, layout);
    runEveryMark(w, 8);
    auto *table = qobject_cast<QTableWidget *>(shownTable(w.pipeliningTable, layout));
    QVERIFY(table);

    QList<QTableWidgetItem *> visited;
    for (int r = 0; r < table->rowCount(); ++r) {
        bool rowVisited = false;
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem *item = table->item(r, c);
            if (!item || item->toolTip().isEmpty())
                continue;
            if (!rowVisited || item->foreground().color() == CellColor::forwarded())
                visited << item;
            rowVisited = true;
        }
        QVERIFY2(rowVisited, qPrintable(QStringLiteral("row %1 has no sentence").arg(r + 1)));
    }
    for (QTableWidgetItem *item : visited) {
        table->scrollToItem(item);
        QCoreApplication::processEvents();
        // from outside the table, once the last tip is gone, so that what
        // shows is this cell's tip
        QCursor::setPos(w.window.mapToGlobal(QPoint(5, 5)));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint centre = table->viewport()->mapToGlobal(table->visualItemRect(item).center());
        QCursor::setPos(centre);
        const QString where = QStringLiteral("%1 at row %2, column %3")
                                  .arg(item->text())
                                  .arg(item->row() + 1)
                                  .arg(item->column() + 1);
        QTRY_VERIFY2_WITH_TIMEOUT(
            QToolTip::isVisible() && QToolTip::text() == item->toolTip(),
            qPrintable(where + ": \"" + QToolTip::text() + "\", not \"" + item->toolTip() + "\""), 5000);
    }
    QToolTip::hideText();
}

QTEST_MAIN(TestWindowReach)

#include "tst_window_reach.moc"
