#include "stagetablewidget.h"

#include "colourscheme.h"
#include "measuredheader.h"

#include "diagramview.h"
#include "look.h"

#include <QAbstractItemView>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QTimerEvent>

#include <utility>

StageTableWidget::StageTableWidget(const QStringList &rowLabels, QWidget *parent)
    : QWidget(parent)
    , stageNames(rowLabels)
{
    setAutoFillBackground(true);
    ptable = new QTableWidget(this);
    MeasuredHeader::install(ptable);
    // Nothing reads cells back; typing into them would only mislead.
    ptable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Many cycles make narrow columns; the style's minimum would widen them.
    ptable->horizontalHeader()->setMinimumSectionSize(1);
    // The five stages share the height, so all of them stay in view when a
    // long run brings the horizontal scroll bar.
    ptable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    statisticsLabel = new QLabel(this);
    statisticsLabel->setFont(QFont(Look::fontFamily(), 12, QFont::DemiBold));
    statisticsLabel->setAccessibleName(QStringLiteral("Statistics of the run"));
    statisticsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // in a wide font a cut run's line folds rather than lose its end
    statisticsLabel->setWordWrap(true);
    statisticsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // its twin, never shown and no child, measures the lines it is to hold
    statisticsMeasure = std::make_unique<QLabel>();
    statisticsMeasure->setFont(statisticsLabel->font());
    statisticsMeasure->setWordWrap(true);
    statisticsMeasure->setTextInteractionFlags(statisticsLabel->textInteractionFlags());
    ptable->installEventFilter(this);
    diagramView = new DiagramView(this, ptable);
    diagramView->installEventFilter(this);
}

bool StageTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == ptable)
            fitInstructionRows();
        if (watched == ptable || watched == diagramView)
            placeStatisticsLine();
        else if (watched->isWidgetType() && widgetsBelow.contains(static_cast<QWidget *>(watched)))
            fitInstructionRows();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void StageTableWidget::placeStatisticsLine()
{
    const QRect table = diagramView->isVisibleTo(this) ? diagramView->geometry() : ptable->geometry();
    statisticsLabel->setGeometry(table.left(), table.bottom() + StatisticsGap, table.width(),
                                 statisticsLineHeight(table.width()));
}

int StageTableWidget::statisticsLineHeight(int width)
{
    // As tall as the run's longest line needs, from its first column on, so
    // that the line never grows under a table that has followed its newest
    // cell; and as its own text needs, whatever was put there.
    int height = statisticsHeightOf(statisticsLabel->text(), width);
    for (const QString &line : std::as_const(statisticsLongest))
        height = qMax(height, statisticsHeightOf(line, width));
    return height;
}

int StageTableWidget::statisticsHeightOf(const QString &text, int width)
{
    // Laying a text out for its height costs several reveal ticks. The
    // figures change every tick, but their digits are all of one width, so
    // lines of figures of one length fold alike at one width.
    if (text.contains(QLatin1Char('\n'))) {
        statisticsMeasure->setText(text);
        return statisticsMeasure->heightForWidth(width);
    }
    const quint64 key = (quint64(quint32(width)) << 32) | quint32(text.size());
    auto height = statisticsHeights.constFind(key);
    if (height == statisticsHeights.constEnd()) {
        if (statisticsHeights.size() > 256) // a few widths by a few lengths, as a rule
            statisticsHeights.clear();
        statisticsMeasure->setText(text);
        height = statisticsHeights.insert(key, statisticsMeasure->heightForWidth(width));
    }
    return *height;
}

void StageTableWidget::setWidgetsBelow(const QList<QWidget *> &widgets)
{
    widgetsBelow = widgets;
    for (QWidget *w : widgets)
        w->installEventFilter(this);
    fitInstructionRows();
}

void StageTableWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitInstructionRows();
}

bool StageTableWidget::event(QEvent *event)
{
    // A child's size hint changed, the statistics line's among them: a
    // longer line takes its room from the instruction rows.
    if (event->type() == QEvent::LayoutRequest) {
        fitInstructionRows();
        placeStatisticsLine();
    }
    return QWidget::event(event);
}

// Down to the first widget laid below the table, or this widget's own bottom,
// less the statistics line under it; never shorter than the stage rows.
void StageTableWidget::fitInstructionRows()
{
    int bottom = height();
    for (const QWidget *w : std::as_const(widgetsBelow)) {
        const QWidget *frame = w->parentWidget();
        if (frame && frame->isAncestorOf(this) && w->isVisibleTo(frame))
            bottom = qMin(bottom, mapFrom(frame, w->geometry().topLeft()).y());
    }
    const int room = bottom - ptable->y() - 2 * StatisticsGap - statisticsLineHeight(ptable->width());
    diagramView->setHeight(qMax(ptable->height(), room));
}

void StageTableWidget::explainItem(QTableWidgetItem *item, const TableCell &cell)
{
    const QString why = describeCause(cell.cause);
    item->setToolTip(why);
    item->setData(Qt::AccessibleDescriptionRole, why);
}

void StageTableWidget::clearVisibleCells()
{
    removeCells();
    statisticsLabel->clear();
    statisticsLabel->setAccessibleDescription(QString());
    statisticsLongest.clear();
}

void StageTableWidget::runComputed()
{
    // the longest lines of this run: the whole run's, and the columns' last
    // but one (" of N" makes a line of the columns longer)
    const RunModel &m = run();
    statisticsLongest = {statisticsLine(m.statistics()),
                         statisticsLine(m.statisticsOfColumns(m.statistics().cycles - 1), m.statistics())};
    showStatistics();
    fitInstructionRows();
    placeStatisticsLine();
    revealRestarted();
}

void StageTableWidget::showStatistics()
{
    const RunModel &m = run();
    const QString line = statisticsLine(m.statisticsOfColumns(m.Cycle + 1), m.statistics());
    if (line == statisticsLabel->text())
        return;
    statisticsLabel->setText(line);
    // the label's name says what it is; a screen reader hears the figures here
    statisticsLabel->setAccessibleDescription(line);
}

void StageTableWidget::startClock(int frameRate)
{
    timer.start(frameRate, this);
}

void StageTableWidget::setUpGrid(int cols)
{
    ptable->setRowCount(StageRows);
    ptable->setColumnCount(cols);
    // A new grid is a new run: nothing stepped back belongs to it.
    dropHiddenColumns();
    if (marked >= cols)
        marked = -1;
    const int width = cols > 0 ? columnWidthFor(cols) : 0;
    for (int c = 0; c < cols; ++c) {
        if (c < StageRows)
            ptable->setVerticalHeaderItem(c, new QTableWidgetItem(stageNames.value(c)));
        ptable->setColumnWidth(c, width);
    }
    diagramView->setColumns(cols, width);
}

int StageTableWidget::stageNamesWidth(int cols) const
{
    if (cols <= 0)
        return 0;
    // The instruction rows name the stages in their cells instead.
    const QFontMetrics cells(cellFont(cellPointSize()));
    int widestStage = 0;
    for (const QString &name : stageNames)
        widestStage = qMax(widestStage, cells.horizontalAdvance(name));
    return widthFitting(widestStage, cols);
}

// The columns share the grid's width, but none is ever narrower than the
// widest text of the run at the cells' size, nor than its number in the
// header in bold (as the mark shows it): no cell is cut to "...", and past
// the grid's width the table scrolls.
int StageTableWidget::columnWidthFor(int cols)
{
    const QFontMetrics cells(cellFont(cellPointSize()));
    int widest = 0;
    for (int s = 0; s < StageRows; ++s)
        for (int c = 0; c < cols; ++c)
            widest = qMax(widest, cells.horizontalAdvance(run().cellText(s, c)));
    return widthFitting(widest, cols);
}

int StageTableWidget::widthFitting(int widestText, int cols) const
{
    QStyle *style = ptable->style();
    // the item's text margins, as the style draws them, and the grid line
    const int textMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ptable) + 1) + 1;
    QFont headerFont = ptable->horizontalHeader()->font();
    headerFont.setBold(true);
    const int header = QFontMetrics(headerFont).horizontalAdvance(QString::number(cols))
                       + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, ptable->horizontalHeader());
    return qMax(GridWidth / cols, qMax(widestText + textMargins, header) + CellPadding);
}

QFont StageTableWidget::cellFont(int pointSize)
{
    QFont font(Look::fontFamily());
    font.setBold(true);
    if (pointSize >= 1)
        font.setPointSize(pointSize);
    return font;
}

QTableWidgetItem *StageTableWidget::newCell(const QColor &clr, const QString &instr, int pointSize) const
{
    auto *item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    if (!cellFontKept || pointSize != cellFontSize) {
        cellFontMade = cellFont(pointSize);
        cellFontSize = pointSize;
        cellFontKept = true;
    }
    item->setFont(cellFontMade);
    item->setData(MarkRole, clr);
    item->setText(instr);
    paintCell(item);
    return item;
}

void StageTableWidget::placeCell(int r, int c, const QColor &clr, const QString &instr, int pointSize)
{
    QTableWidgetItem *item = newCell(clr, instr, pointSize);
    // Explained before it is placed, the cell tells the view of itself once.
    if (c == revealing)
        explainItem(item, stageCell(diagramView->run(), r, c));
    ptable->setItem(r, c, item);
}

void StageTableWidget::paintCell(QTableWidgetItem *item) const
{
    const QColor mark = item->data(MarkRole).value<QColor>();
    // An empty cell marks nothing, whatever colour its slot of the run was
    // left with: it keeps the table's white.
    if (!highContrast || item->text().isEmpty()) {
        item->setForeground(mark);
        item->setData(Qt::BackgroundRole, QVariant());
        return;
    }
    const ColourScheme::TextLook look = ColourScheme::cell(true, mark);
    item->setForeground(look.text);
    item->setBackground(look.background);
}

void StageTableWidget::setHighContrast(bool on)
{
    highContrast = on;
    for (int r = 0; r < ptable->rowCount(); ++r)
        for (int c = 0; c < ptable->columnCount(); ++c)
            if (QTableWidgetItem *item = ptable->item(r, c))
                paintCell(item);
    for (const HiddenColumn &column : hidden)
        for (const std::unique_ptr<QTableWidgetItem> &item : column.items)
            if (item)
                paintCell(item.get());
    for (int r = 0; r < diagramView->rowCount(); ++r)
        for (int c = 0; c < diagramView->columnCount(); ++c)
            if (QTableWidgetItem *item = diagramView->item(r, c))
                paintCell(item);
}

void StageTableWidget::add_instruction_to_table(int r, int c, QColor clr, QString instr)
{
    placeCell(r, c, clr, instr, cellPointSize());
}

void StageTableWidget::StartAnimation()
{
    run().StartAnimation();
}

void StageTableWidget::StopAnimation()
{
    run().StopAnimation();
}

void StageTableWidget::addcolumns(int cols)
{
    run().addcolumns(cols);
}

void StageTableWidget::ClearTable()
{
    run().ClearTable();
}

void StageTableWidget::SetNumberOfLines(int nl)
{
    run().SetNumberOfLines(nl);
}

void StageTableWidget::SetContentString(QTextDocument *s)
{
    run().SetContentString(s);
}

void StageTableWidget::OpenProgram(QTextDocument *s)
{
    run().OpenProgram(s);
}

void StageTableWidget::removeCells()
{
    ptable->clearContents();
    diagramView->clearRun();
    dropHiddenColumns();
    marking = false;
    markColumn(-1);
}

void StageTableWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    apply(revealPace.tick(run().Cycle, run().maxCycle));
    update();
}

void StageTableWidget::paintEvent(QPaintEvent * /*event*/) {}
