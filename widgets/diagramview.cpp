#include "diagramview.h"

#include "measuredheader.h"
#include "stagetablewidget.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>

DiagramView::DiagramView(StageTableWidget *tableOwner, QTableWidget *stages)
    : QTableWidget(tableOwner)
    , owner(tableOwner)
    , stageTable(stages)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setMinimumSectionSize(1);
    hide();
    followStageTable();
    clearRun();
    stageTable->installEventFilter(this);
    installEventFilter(this);
    connect(stageTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { setColumnWidth(column, qMax(width, fittingWidth)); });
}

void DiagramView::setRun(const RevealedTable &run)
{
    runShown = run;
    whole = diagramGrid(runShown, DiagramLayout::InstructionRows);
    revealed = 0;
    built = 0;
    rowsShown = 0;
    setRowCount(0);
}

void DiagramView::clearRun()
{
    RevealedTable none;
    for (int s = 0; s < stageTable->rowCount(); ++s)
        if (const QTableWidgetItem *head = stageTable->verticalHeaderItem(s))
            none.stages << head->text();
    setRun(none);
}

void DiagramView::setColumns(int cols, int width)
{
    if (runShown.stages.isEmpty()) // the rows were not named before the first grid
        clearRun();
    stageWidth = width;
    fittingWidth = width;
    fitted = false;
    setColumnCount(cols);
    if (layoutShown == DiagramLayout::InstructionRows)
        fitColumns();
}

void DiagramView::fitColumns()
{
    if (!fitted) {
        fittingWidth = qMax(stageWidth, owner->stageNamesWidth(columnCount()));
        fitted = true;
    }
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, qMax(stageTable->columnWidth(c), fittingWidth));
}

void DiagramView::showColumns(int count, int pointSize)
{
    revealed = qMax(count, 0);
    if (pointSize != cellSize || !rowsFitted) {
        cellSize = pointSize;
        fitRowHeight();
    }
    // Hidden, the cells are made only once the instruction rows are shown.
    if (layoutShown == DiagramLayout::InstructionRows)
        catchUp();
}

void DiagramView::catchUp()
{
    const bool onwards = revealed > built;
    while (built < revealed)
        revealColumn(built++, cellSize);
    while (built > revealed)
        hideColumn(--built);
    if (markShown != marked) {
        StageTableWidget::moveHeaderMark(this, markShown, marked);
        markShown = marked;
    }
    // Like the stage rows, follow the column revealed last, and the newest
    // fetch: within the scroll ranges of the rows and columns just added, not
    // those the view had before them, which would leave them cut.
    if (onwards && rowsShown > 0 && built <= columnCount()) {
        updateGeometries();
        // and with the scroll bars those ranges call for, which narrow the
        // viewport when they appear
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &relayout);
        scrollTo(model()->index(rowsShown - 1, built - 1));
    }
}

void DiagramView::markColumn(int column)
{
    marked = column;
    if (layoutShown == DiagramLayout::InstructionRows)
        catchUp();
}

int DiagramView::firstCycle(int row) const
{
    const QList<TableCell> &cells = whole.cells.at(row);
    int first = 0;
    while (first < cells.size() && cells[first].text.isEmpty())
        ++first;
    return first;
}

void DiagramView::hideColumn(int cycle)
{
    if (cycle >= whole.columns || cycle >= columnCount())
        return;
    for (int r = 0; r < rowsShown; ++r)
        delete takeItem(r, cycle);
    while (rowsShown > 0 && firstCycle(rowsShown - 1) >= cycle)
        setRowCount(--rowsShown);
}

void DiagramView::revealColumn(int cycle, int pointSize)
{
    if (cycle >= whole.columns || cycle >= columnCount())
        return;
    // A placement's row appears with its fetch, its first cell.
    while (rowsShown < whole.cells.size()) {
        if (firstCycle(rowsShown) > cycle)
            break;
        setRowCount(rowsShown + 1);
        setVerticalHeaderItem(rowsShown, new QTableWidgetItem(whole.rows.value(rowsShown)));
        ++rowsShown;
    }
    for (int r = 0; r < rowsShown; ++r) {
        const TableCell &cell = whole.cells[r].at(cycle);
        if (cell.text.isEmpty())
            continue;
        QTableWidgetItem *item = owner->newCell(cell.color, cell.text, pointSize);
        StageTableWidget::explainItem(item, cell);
        setItem(r, cycle, item);
    }
}

void DiagramView::setDiagramLayout(DiagramLayout layout)
{
    const bool hadFocus = hasFocus() || stageTable->hasFocus();
    layoutShown = layout;
    followStageTable();
    const bool instructions = layout == DiagramLayout::InstructionRows;
    if (instructions && !headersMeasured) {
        // Hidden, the view is never laid out; its headers are replaced when
        // first shown, which keeps them out of the start-up.
        MeasuredHeader::install(this);
        horizontalHeader()->setMinimumSectionSize(1);
        fitRowHeight();
        headersMeasured = true;
    }
    if (instructions)
        fitColumns();
    // Laid over the stage table, which stays where it is and keeps its size
    // and its place in any layout.
    setVisible(instructions);
    // Shown first: a hidden view keeps the size it was last laid out at, and
    // following the column revealed last within that would scroll it too far.
    if (instructions) {
        raise();
        catchUp();
    }
    if (hadFocus)
        (instructions ? static_cast<QWidget *>(this) : stageTable)->setFocus();
}

DiagramGrid DiagramView::revealedGrid() const
{
    return diagramGrid(runShown, layoutShown, revealed);
}

DiagramGrid DiagramView::wholeGrid() const
{
    return diagramGrid(runShown, layoutShown);
}

QMimeData *DiagramView::revealedMimeData() const
{
    const DiagramGrid g = revealedGrid();
    auto *mime = new QMimeData;
    mime->setText(toTsv(g));
    mime->setHtml(toHtmlTable(g));
    return mime;
}

void DiagramView::copyToClipboard() const
{
    QGuiApplication::clipboard()->setMimeData(revealedMimeData());
}

bool DiagramView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == stageTable && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followStageTable();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copyToClipboard();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

void DiagramView::followStageTable()
{
    const QRect stages = stageTable->geometry();
    setGeometry(stages.x(), stages.y(), stages.width(), qMax(stages.height(), roomHeight));
}

void DiagramView::setHeight(int height)
{
    roomHeight = height;
    followStageTable();
}

void DiagramView::fitRowHeight()
{
    QFont names = verticalHeader()->font();
    names.setBold(true); // as the header measures them
    QStyle *s = style();
    const int header =
        QFontMetrics(names).height() + 2 * s->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int cells = QFontMetrics(StageTableWidget::cellFont(cellSize)).height() + 2;
    verticalHeader()->setMinimumSectionSize(1);
    // the row names with a little air (the stage rows have more), the cells
    // whole, and the grid line
    verticalHeader()->setDefaultSectionSize(qMax(header + 4, cells) + 1);
    rowsFitted = true;
}
