#pragma once

#include "explanation.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class RunModel;
class PipelineModel;
class LitePipelineModel;

// The two ways of drawing one run: one row per stage (the window's table),
// or one row per placement in the order the run made them, each cell naming
// the stage the entry is in during that cycle, as textbooks draw it.
enum class DiagramLayout { StageRows, InstructionRows };

// One cell as it stands once revealed: its text, its colour and why it holds
// what it holds (its tooltip is the sentence for the cause).
struct TableCell {
    QString text;
    QColor color;
    CellCause cause;
};

// A run's diagram once every column has been revealed. Both layouts are
// drawn from it: the instruction rows are its stage cells regrouped by the
// placement that wrote them.
struct RevealedTable {
    int columns = 0;
    QStringList stages;
    QList<QList<TableCell>> cells; // one list per stage row, `columns` cells each
    QList<QList<int>> placement;   // the placement that wrote each cell, -1 for none
    QStringList placements;        // what each placement is called, in the order made
    QList<int> invalidLines;
    QStringList invalidReasons; // why each of them was refused
    QStringList rearranged;
    RunStatistics stats;
};

// The cell of stage row `stage` in cycle `cycle` of a captured run; an empty
// cell (no text, no cause) outside it.
const TableCell &stageCell(const RevealedTable &t, int stage, int cycle);

// The stage table of a model whose run has just been computed, cells in the
// colours the reveal gives them. The model's tables are emptied once the
// reveal ends, so a view keeps this instead.
RevealedTable captureRun(const PipelineModel &model);
// The reduced build draws every cell blue under "IF", "ID", "EX", "ALU", "WB".
RevealedTable captureRun(const LitePipelineModel &model);

// A diagram laid out as rows and cycle columns, ready to be written.
struct DiagramGrid {
    DiagramLayout layout = DiagramLayout::StageRows;
    QString corner;                // heads the column of row names
    QStringList rows;              // row names, top to bottom
    int columns = 0;               // cycle columns, numbered from 1
    QList<QList<TableCell>> cells; // [row][column]
};

// The diagram in `layout`, cut to its first `columns` columns (all when
// negative). In the instruction rows only placements that hold a cell in
// those columns have a row; a placement with a flushed or predicted cell
// has " (flushed)" after its name.
DiagramGrid diagramGrid(const RevealedTable &t, DiagramLayout layout, int columns = -1);
// The grid with its corner, row names and cell texts each put through `f`.
DiagramGrid withTexts(DiagramGrid g, QString (*f)(const QString &));

// A key to the cell colours, shown under a written diagram.
struct LegendEntry {
    QString text;
    QColor color;
};
// The window's legend: forwarded, flushed, delayed and predicted.
QList<LegendEntry> pipelineLegend();

// A diagram with what goes under it, as the writers take it.
struct DiagramDocument {
    DiagramGrid grid;
    QList<LegendEntry> legend;
    QString statistics;
};

// `text` with the characters a terminal would obey or XML does not allow
// written out where they stood: U+0000 to U+001F but tab and line feed, and
// U+007F to U+009F, as "\x1b"; U+FFFE, U+FFFF and a surrogate without its
// pair as "\ufffe". Other text comes back as it was.
QString withVisibleControls(const QString &text);

// The letter the text forms put after a cell's text for its colour: F
// forwarded, X flushed, D delayed, P predicted; none for an ordinary cell.
QString cellClassLetter(const QColor &color);

// A field of a comma-separated row: quoted, its quotes doubled, where it holds
// a comma, a quote or a line break.
QString csvField(const QString &s);

// Tab-separated rows with a heading row of cycle numbers (for pasting into a
// spreadsheet).
QString toTsv(const DiagramGrid &g);
// Comma-separated, quoted where a field needs it; the heading row is the
// corner name and the cycle numbers.
QString toCsv(const DiagramGrid &g);
// The same, and the statistics line as one field after a blank row.
QString toCsv(const DiagramDocument &d);
// An HTML table with the cell colours (the clipboard's rich form).
QString toHtmlTable(const DiagramGrid &g);
// A whole HTML page: the table, the legend and the statistics line.
QString toHtmlDocument(const DiagramDocument &d);
// A Markdown table; colours become the letters of the text form (F, X, D, P;
// after a colon in the instruction rows, "EX:F") with their key and the
// statistics line under it.
QString toMarkdown(const DiagramDocument &d);
// Columns padded to their widest cell, "." for an empty one, the same
// letters and their key, then the statistics line.
QString toText(const DiagramDocument &d);

// The command line's forms of a whole run, the lines it skipped and its
// rearranged listing included. JSON: the stage layout as "stages" and
// "cells", the instruction layout as "layout": "instructions", "rows" and
// "cells"; every filled cell carries `why` (its sentence) and `cause`
// (causeToJson), the statistics come as `stats`.
QJsonObject toJson(const RevealedTable &t, DiagramLayout layout = DiagramLayout::StageRows);
// The same object as indented JSON text, byte for byte what
// QJsonDocument(toJson(t, layout)).toJson(QJsonDocument::Indented) gives,
// written directly without building the object first.
QByteArray toJsonText(const RevealedTable &t, DiagramLayout layout = DiagramLayout::StageRows);
QString toCsv(const RevealedTable &t, DiagramLayout layout = DiagramLayout::StageRows);
// The table, its legend and notes, and a closing line of statistics. With
// `explain`, why each invalid line was refused, and one line per cycle in
// which anything but normal issue happened.
QString toText(const RevealedTable &t, DiagramLayout layout = DiagramLayout::StageRows, bool explain = false);

// `kind`, and where they apply `register`, `line` (of the other instruction,
// counted from 1 as the editor shows it) and `stage` (where that one is).
QJsonObject causeToJson(const CellCause &c);
QJsonObject statisticsToJson(const RunStatistics &s);
// "cycle 4: add waits in ID: ...; sub waits in IF: ..." for each such cycle.
QStringList explanationLines(const RevealedTable &t);
