// The pace of the reveal: pausing, stepping either way, showing everything,
// the speed of the clock and the mark on the column revealed last.
#include "stagetablewidget.h"

#include "diagramview.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace {

// Whether `table` has a column `column`.
bool hasColumn(const QTableWidget *table, int column)
{
    return column >= 0 && column < table->columnCount();
}

} // namespace

StageTableWidget::~StageTableWidget() = default;

void StageTableWidget::togglePause()
{
    setPaused(!revealPace.paused());
}

void StageTableWidget::setPaused(bool paused)
{
    if (revealPace.paused() == paused)
        return;
    revealPace.setPaused(paused);
    emit pausedChanged(paused);
}

void StageTableWidget::step()
{
    const bool was = revealPace.paused();
    apply(revealPace.step(run().Cycle, run().maxCycle));
    if (!was)
        emit pausedChanged(true);
}

void StageTableWidget::stepBack()
{
    const bool was = revealPace.paused();
    apply(revealPace.stepBack(run().Cycle));
    if (!was)
        emit pausedChanged(true);
}

void StageTableWidget::showAll()
{
    for (int n = RevealPace::remaining(run().Cycle, run().maxCycle); n > 0; --n)
        apply(RevealPace::Action::ShowNext);
}

void StageTableWidget::setSpeed(double cyclesPerSecond)
{
    const int before = revealPace.intervalMs();
    revealPace.setSpeed(cyclesPerSecond);
    const int ms = revealPace.intervalMs();
    if (ms == before)
        return;
    timer.start(ms, this);
    run().frameRate = ms;
}

void StageTableWidget::revealRestarted()
{
    markColumn(-1);
    marking = true;
    if (revealPace.showFirstAtStart())
        apply(revealPace.step(run().Cycle, run().maxCycle));
}

void StageTableWidget::apply(RevealPace::Action action)
{
    switch (action) {
    case RevealPace::Action::ShowNext:
        showNextColumn();
        break;
    case RevealPace::Action::HideLast:
        hideLastColumn();
        break;
    case RevealPace::Action::Finish:
        run().StopAnimation();
        break;
    case RevealPace::Action::Nothing:
        break;
    }
}

void StageTableWidget::showNextColumn()
{
    const int cycle = ++run().Cycle;
    if (!hidden.empty() && hidden.back().column == cycle) {
        for (int s = 0; s < StageRows; ++s)
            ptable->setItem(s, cycle, hidden.back().items[s].release());
        hidden.pop_back();
    } else {
        prepareColumn(cycle);
        revealing = cycle;
        for (int s = 0; s < StageRows; ++s)
            revealCell(s, cycle);
        revealing = -1;
    }
    diagramView->showColumns(cycle + 1, cellPointSize());
    markColumn(cycle);
    showStatistics();
    // the column just revealed stays in view when the run is wider than the table
    if (hasColumn(ptable, cycle))
        ptable->scrollTo(ptable->model()->index(0, cycle));
}

void StageTableWidget::hideLastColumn()
{
    const int cycle = run().Cycle;
    HiddenColumn &column = hidden.emplace_back();
    column.column = cycle;
    for (int s = 0; s < StageRows; ++s)
        column.items[s].reset(ptable->takeItem(s, cycle));
    diagramView->showColumns(cycle, cellPointSize());
    markColumn(--run().Cycle);
    showStatistics();
}

void StageTableWidget::dropHiddenColumns()
{
    hidden.clear();
}

// Moves the mark of the column revealed last in `table`'s header from column
// `from` to column `to` (-1 for none).
void StageTableWidget::moveHeaderMark(QTableWidget *table, int from, int to)
{
    if (hasColumn(table, from)) {
        delete table->takeHorizontalHeaderItem(from);
        // Taking an item tells no one; the header would keep painting the mark.
        emit table->model()->headerDataChanged(Qt::Horizontal, from, from);
    }
    if (!hasColumn(table, to))
        return;
    // The header keeps the number it shows by default, in bold on a tint.
    auto *header = new QTableWidgetItem(QString::number(to + 1));
    QFont font = table->horizontalHeader()->font();
    font.setBold(true);
    header->setFont(font);
    header->setBackground(markedHeaderColor());
    header->setForeground(QColor(Qt::black));
    table->setHorizontalHeaderItem(to, header);
}

void StageTableWidget::markColumn(int column)
{
    // Only a run's columns are marked, not the empty ones of an idle table.
    if (!marking)
        column = -1;
    if (marked == column)
        return;
    const int to = hasColumn(ptable, column) ? column : -1;
    moveHeaderMark(ptable, marked, to);
    // The instruction rows show the same mark.
    diagramView->markColumn(to);
    marked = to;
}
