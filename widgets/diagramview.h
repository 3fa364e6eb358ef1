#pragma once

#include <QTableWidget>

#include "diagram.h"

class QMimeData;
class StageTableWidget;

// The run as the window shows it in either layout. The stage rows are the
// stage table itself; the instruction rows are this table, laid over it in
// the same place and with its column widths, or wider where a stage name needs
// more room than the mnemonics, covering it while shown. Both
// are revealed by the same tick from the same captured run, so they always
// hold the same columns, colours and tooltips.
class DiagramView : public QTableWidget
{
    Q_OBJECT
public:
    // `stages` is the stage table of `tableOwner` this view stands beside; the
    // owner makes the cells of both.
    DiagramView(StageTableWidget *tableOwner, QTableWidget *stages);

    // A new run, captured as soon as it was computed; nothing is revealed yet.
    void setRun(const RevealedTable &run);
    // No run: nothing to reveal, copy or export but the stage names.
    void clearRun();
    const RevealedTable &run() const { return runShown; }
    int revealedColumns() const { return revealed; }

    // The grid has `cols` cycle columns, as the stage table does, each as
    // wide as the stage table's and never narrower than `width`, nor than the
    // stage names the cells show need. The names are measured only when the
    // instruction rows are shown: hidden (as at start) the view loads no font
    // for them.
    void setColumns(int cols, int width);
    // Shows cycle columns 0 .. count - 1 and no others, with the row of every
    // placement fetched by then; new cells in bold "Times" at `pointSize`
    // (the default size below 1). While the stage rows are shown, only the
    // count is kept; the cells are made when the instruction rows are shown.
    void showColumns(int count, int pointSize);

    // The column whose header is marked as the one revealed last, -1 for none.
    void markColumn(int column);

    // As wide as the stage table and where it is, but `height` tall: the
    // room the window leaves the instruction rows.
    void setHeight(int height);

    DiagramLayout diagramLayout() const { return layoutShown; }
    void setDiagramLayout(DiagramLayout layout);

    // What has been revealed so far, in the layout shown.
    DiagramGrid revealedGrid() const;
    // The whole run in the layout shown.
    DiagramGrid wholeGrid() const;
    // The revealed diagram as tab-separated text and as an HTML table.
    QMimeData *revealedMimeData() const;
    void copyToClipboard() const;

protected:
    // Ctrl+C on either table copies the revealed diagram.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StageTableWidget *owner;
    QTableWidget *stageTable;
    RevealedTable runShown;
    DiagramGrid whole;  // the instruction rows of the whole run
    int revealed = 0;   // columns revealed in the run
    int built = 0;      // columns whose cells this table holds
    int cellSize = 0;   // the point size of the cells made last
    int marked = -1;    // the column to mark
    int markShown = -1; // the column marked in this table's header
    int rowsShown = 0;
    int stageWidth = 0;   // the stage table's least column width
    int fittingWidth = 0; // no column is narrower
    bool fitted = false;  // fittingWidth counts the stage names
    int roomHeight = 0;   // 0 for the stage table's own
    bool rowsFitted = false;
    DiagramLayout layoutShown = DiagramLayout::StageRows;
    // Whether the headers that remember their sizes are in place (see
    // setDiagramLayout).
    bool headersMeasured = false;

    void followStageTable();
    // Rows as tall as the cells' font and the row names need, no taller.
    void fitRowHeight();
    // Gives every column its width, measuring the stage names if not yet done.
    void fitColumns();
    // Makes or removes cells until the table holds the revealed columns.
    void catchUp();
    void revealColumn(int cycle, int pointSize);
    void hideColumn(int cycle);
    // The cycle of a row's first cell, its fetch.
    int firstCycle(int row) const;
};
