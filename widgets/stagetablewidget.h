#pragma once

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "revealpace.h"

#include "runmodel.h"

class QLabel;
class DiagramView;
class QTableWidget;
class QTableWidgetItem;
class QTextDocument;
class QResizeEvent;
struct TableCell;
class QTimerEvent;

// The visible side of a pipeline table, shared by both pipeline programs:
// five stage rows by one column per clock cycle, and a clock that reveals the
// finished stage table of the build's model one cycle column per tick. The
// model tells the table its news; the build says what a revealed cell shows.
class StageTableWidget : public QWidget, public StageIndex, protected RunListener
{
    Q_OBJECT
public:
    static constexpr int StageRows = Bounds::Stages;
    // The width the columns share, whatever their number.
    static constexpr int GridWidth = 960;

    ~StageTableWidget() override;

    QTableWidget *ptable;
    QBasicTimer timer;
    // One line under the table: what the columns revealed so far add up to,
    // the whole run once they all are; its accessible description is the
    // same line.
    QLabel *statisticsLabel;
    // The same run in instruction rows, revealed alongside; also what is
    // copied and exported, in whichever layout is shown.
    DiagramView *diagramView;

    // A centred cell of bold "Times" at `pointSize` (the font's default size
    // when below 1), marked in `clr` as the contrast setting draws it.
    QTableWidgetItem *newCell(const QColor &clr, const QString &instr, int pointSize) const;
    // The bold "Times" of the cells at `pointSize` (the font's default size
    // when below 1).
    static QFont cellFont(int pointSize);
    // The cell's tooltip and accessible description: why it holds what it
    // holds, the sentence for `cell`'s cause. Both layouts give theirs from
    // the captured run, so a cell says the same in either.
    static void explainItem(QTableWidgetItem *item, const TableCell &cell);

    // What both builds' tables answer to; a build adds its own signals and
    // slots on top. The run slots hand over to the model.
signals:
    void SignalAnimationStopped();
    // The reveal was paused (true) or resumed (false).
    void pausedChanged(bool paused);

public slots:
    void StartAnimation();
    void StopAnimation();
    void addcolumns(int cols);
    // A cell at the build's size (cellPointSize).
    void add_instruction_to_table(int r, int c, QColor clr, QString instr);
    void ClearTable();
    void SetNumberOfLines(int nl);
    void SetContentString(QTextDocument *s);
    // A program just opened into the editor whose document is `s`.
    void OpenProgram(QTextDocument *s);

    // The pace of the reveal (stagetablepace.cpp). Stepping pauses; a run
    // started while paused shows its first column and stays paused ("Start
    // Pipeline" resumes first).
    void togglePause();
    void setPaused(bool paused);
    void step();
    void stepBack();
    void showAll();
    // Cycles per second, RevealPace::MinSpeed to MaxSpeed.
    void setSpeed(double cyclesPerSecond);

public:
    const RevealPace &pace() const { return revealPace; }

    // Widgets of the window laid out below the table, over this widget's
    // lower part: the instruction rows, which may need more room than the
    // stage rows' five, reach down to the first of them.
    void setWidgetsBelow(const QList<QWidget *> &widgets);

    // Cells in the high-contrast scheme (on) or the specified one; the cells
    // shown and those stepped back over change at once.
    void setHighContrast(bool on);
    bool isHighContrast() const { return highContrast; }
    // Each cell keeps the colour its run gave it under this role.
    static constexpr int MarkRole = Qt::UserRole + 1;
    // The column whose header is marked as the one revealed last, -1 for none.
    int markedColumn() const { return marked; }
    static QColor markedHeaderColor() { return QColor(173, 216, 230); }
    // The narrowest column of `cols` that holds the widest stage name at the
    // cells' size, as the instruction rows show the names in their cells.
    int stageNamesWidth(int cols) const;
    // Moves the mark of the column revealed last in `table`'s header from
    // column `from` to column `to` (-1 for none).
    static void moveHeaderMark(QTableWidget *table, int from, int to);

protected:
    // rowLabels heads the stage rows, top to bottom.
    StageTableWidget(const QStringList &rowLabels, QWidget *parent);

    // The build's model, whose run this table shows.
    virtual RunModel &run() = 0;
    // The cell font's point size; below 1 keeps the font's default size.
    virtual int cellPointSize() const { return 0; }
    // The column about to be shown, before its cells are made.
    virtual void prepareColumn(int /*cycle*/) {}
    // Shows stage row `stage` of the column being revealed.
    virtual void revealCell(int stage, int cycle) = 0;

    // The clock runs for the widget's whole life.
    void startClock(int frameRate);

    // Five rows and `cols` columns of 960 / cols pixels, or wider where the
    // run's texts need it. Rows below `cols` are (re)labelled; the others
    // keep the labels they had.
    void setUpGrid(int cols);
    // A new cell (see newCell), replacing whatever stood there. A cell of the
    // column being revealed tells why it holds what it holds: its tooltip and
    // its accessible description are the sentence for it in the captured run
    // (the instruction rows'), which the model's run was captured into.
    void placeCell(int r, int c, const QColor &clr, const QString &instr, int pointSize);
    // Empties every cell; rows, columns, widths and labels stay.
    void removeCells();

    // One tick: the next column while columns are left, else the end.
    void timerEvent(QTimerEvent *event) override;
    // Everything is drawn by ptable.
    void paintEvent(QPaintEvent *event) override;

    // A run has just been computed: the reveal starts again at its pace.
    void revealRestarted();

    // The model's news that both builds show alike. A run just computed
    // starts the reveal again at its pace.
    void clearVisibleCells() override;
    void columnsSet(int cols) override { setUpGrid(cols); }
    void animationStopped() override { emit SignalAnimationStopped(); }
    void runComputed() override;

    // The statistics line keeps to the bottom edge of the table shown; the
    // instruction rows follow the widgets below.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QStringList stageNames;
    QList<QWidget *> widgetsBelow;
    // Between the table and the statistics line, and under that line.
    static constexpr int StatisticsGap = 5;
    void placeStatisticsLine();
    // The line's height at `width`: enough for the run's longest lines and
    // for its text now. Heights are kept by width and length of the text.
    int statisticsLineHeight(int width);
    int statisticsHeightOf(const QString &text, int width);
    QStringList statisticsLongest;
    std::unique_ptr<QLabel> statisticsMeasure;
    QHash<quint64, int> statisticsHeights;
    void fitInstructionRows();
    // Room beside a cell's text, on top of the style's own margins.
    static constexpr int CellPadding = 6;
    int columnWidthFor(int cols);
    // The width of each of `cols` columns whose widest text is `widestText`
    // pixels wide at the cells' size.
    int widthFitting(int widestText, int cols) const;

    void apply(RevealPace::Action action);
    // The statistics line of the columns revealed so far.
    void showStatistics();
    void showNextColumn();
    void hideLastColumn();
    void markColumn(int column);
    void dropHiddenColumns();

    void paintCell(QTableWidgetItem *item) const;

    RevealPace revealPace;
    // The column whose cells are being made, -1 between ticks.
    int revealing = -1;
    // The cells' font at cellFontSize, made once rather than for every cell.
    mutable QFont cellFontMade;
    mutable int cellFontSize = 0;
    mutable bool cellFontKept = false;
    bool highContrast = false;
    int marked = -1;
    bool marking = false;
    // Columns hidden by stepping back, the last hidden on top, owning the
    // cells taken out of the grid. The model forgets its stage table once the
    // reveal ends, so a column shown again comes back from here.
    struct HiddenColumn {
        int column;
        std::array<std::unique_ptr<QTableWidgetItem>, StageRows> items;
    };
    std::vector<HiddenColumn> hidden;
};
