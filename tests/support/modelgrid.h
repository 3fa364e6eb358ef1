#pragma once
// Shared fixture of the pipeline-model tests: runs a program through a
// RecordingModel and renders the stage table compactly, so that an expected
// table reads like the picture and a failure prints the whole grid.
//
// A row is written as its cells joined with '|'. A cell is its text, followed
// by ":<letter>" when its colour is not the normal blue:
//   y forwarded (255,255,0)  o flushed (255,140,0)  g NOP (46,139,87)
//   p predicted (153,50,204) ? any other colour     - an invalid colour
// e.g. "||lw||add:y|sub|||" is the EX row of a forwarded load-use pair.

#include "runrecorder.h"

#include <QColor>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <memory>

namespace modeltest {

inline const char *stageName(int s)
{
    static const char *const names[Bounds::Stages] = {"IF", "ID", "EX", "MEM", "WB"};
    return names[s];
}

// Colours written out literally, so a wrong constant in the model shows.
inline QChar colourLetter(const QColor &c)
{
    if (!c.isValid())
        return QLatin1Char('-');
    const QRgb v = c.rgba();
    if (v == qRgba(0, 0, 255, 255))
        return QLatin1Char('b');
    if (v == qRgba(255, 255, 0, 255))
        return QLatin1Char('y');
    if (v == qRgba(255, 140, 0, 255))
        return QLatin1Char('o');
    if (v == qRgba(46, 139, 87, 255))
        return QLatin1Char('g');
    if (v == qRgba(153, 50, 204, 255))
        return QLatin1Char('p');
    return QLatin1Char('?');
}

inline QString renderCell(const PipelineModel &m, int s, int c)
{
    QString cell = m.Abstract_Pipelining_Table[s][c];
    const QChar letter = colourLetter(m.Abstract_Pipelining_TableColor[s][c]);
    if (letter != QLatin1Char('b'))
        cell += QLatin1Char(':') + letter;
    return cell;
}

// The five stage rows over the model's column count (kept inside the table).
inline QStringList renderRows(const PipelineModel &m)
{
    const int columns = qBound(0, m.maxCycle, int(Bounds::Cycles));
    QStringList rows;
    for (int s = 0; s < Bounds::Stages; ++s) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << renderCell(m, s, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline QString formatGrid(const QString &title, int columns, const QStringList &rows)
{
    QString out = QStringLiteral("%1 (%2 columns):\n").arg(title).arg(columns);
    for (int s = 0; s < rows.size(); ++s)
        out +=
            QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(stageName(s)).leftJustified(4), rows.at(s));
    return out;
}

// Empty when the stage table equals the expectation cell by cell (text and
// colour) with exactly `columns` columns and nothing written past them;
// otherwise a description with both grids.
inline QString gridMismatch(const PipelineModel &m, int columns, const QStringList &expected)
{
    if (expected.size() != Bounds::Stages)
        return QStringLiteral("malformed expectation: %1 rows instead of 5").arg(expected.size());
    for (int s = 0; s < Bounds::Stages; ++s) {
        const int n = int(expected.at(s).split(QLatin1Char('|')).size());
        if (n != columns)
            return QStringLiteral("malformed expectation: row %1 has %2 cells, not %3")
                .arg(QString::fromLatin1(stageName(s)))
                .arg(n)
                .arg(columns);
    }
    QStringList problems;
    if (m.maxCycle != columns)
        problems << QStringLiteral("column count %1, expected %2").arg(m.maxCycle).arg(columns);
    if (m.maxCycle != m.tmpCycle + 1)
        problems << QStringLiteral("column count %1 is not tmpCycle %2 + 1").arg(m.maxCycle).arg(m.tmpCycle);
    const QStringList actual = renderRows(m);
    for (int s = 0; s < Bounds::Stages; ++s)
        if (actual.at(s) != expected.at(s))
            problems << QStringLiteral("row %1 differs").arg(QString::fromLatin1(stageName(s)));
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = qBound(0, m.maxCycle, int(Bounds::Cycles)); c < Bounds::Cycles; ++c)
            if (!m.Abstract_Pipelining_Table[s][c].isEmpty())
                problems << QStringLiteral("stray cell %1 at column %2: \"%3\"")
                                .arg(QString::fromLatin1(stageName(s)))
                                .arg(c)
                                .arg(m.Abstract_Pipelining_Table[s][c]);
    if (problems.isEmpty())
        return QString();
    return problems.join(QStringLiteral("; ")) + QLatin1Char('\n')
           + formatGrid(QStringLiteral("expected"), columns, expected)
           + formatGrid(QStringLiteral("actual"), m.maxCycle, actual);
}

// Consistency that every finished run keeps, whatever the program: bounds,
// known colours, and each cell's occupant row agreeing with its text.
inline QString invariantProblems(const RecordingModel &m)
{
    QStringList p;
    if (m.maxCycle < 1 || m.maxCycle > Bounds::Cycles)
        p << QStringLiteral("column count %1 outside 1..100").arg(m.maxCycle);
    if (m.maxCycle != m.tmpCycle + 1)
        p << QStringLiteral("column count %1 is not tmpCycle %2 + 1").arg(m.maxCycle).arg(m.tmpCycle);
    if (m.numValidInstructions < 0 || m.numValidInstructions > Bounds::Records)
        p << QStringLiteral("%1 records").arg(m.numValidInstructions);
    if (m.labelcount < 0 || m.labelcount > m.numValidInstructions)
        p << QStringLiteral("%1 labels for %2 records").arg(m.labelcount).arg(m.numValidInstructions);
    for (int i = 1; i < m.invalidLines.size(); ++i)
        if (m.invalidLines.at(i) <= m.invalidLines.at(i - 1))
            p << QStringLiteral("invalid lines out of order");
    for (int s = 0; s < Bounds::Stages; ++s) {
        for (int c = 0; c < Bounds::Cycles; ++c) {
            const QString &text = m.Abstract_Pipelining_Table[s][c];
            const QChar letter = colourLetter(m.Abstract_Pipelining_TableColor[s][c]);
            if (letter == QLatin1Char('?') || letter == QLatin1Char('-'))
                p << QStringLiteral("unknown colour at %1/%2").arg(s).arg(c);
            if (!text.isEmpty() && c >= m.maxCycle)
                p << QStringLiteral("cell %1/%2 \"%3\" past the last column").arg(s).arg(c).arg(text);
            const int row = m.cellRow(s, c);
            // The empty fetch slot stands for no record.
            if (text == QLatin1String("_") && row == -1)
                continue;
            if (text.isEmpty()) {
                if (row != -1)
                    p << QStringLiteral("empty cell %1/%2 carries row %3").arg(s).arg(c).arg(row);
                continue;
            }
            if (row < 0 || row > m.numValidInstructions) {
                p << QStringLiteral("cell %1/%2 \"%3\" carries row %4").arg(s).arg(c).arg(text).arg(row);
                continue;
            }
            const bool filler =
                text.compare(QLatin1String("NOP"), Qt::CaseInsensitive) == 0 || text == QLatin1String("_");
            if (!filler && (row >= Bounds::Records || m.instr_abstract_table[row][0] != text))
                p << QStringLiteral("cell %1/%2 \"%3\" carries row %4 of another record")
                         .arg(s)
                         .arg(c)
                         .arg(text)
                         .arg(row);
        }
        for (int c : {-1, Bounds::Cycles, Bounds::Cycles + 5})
            if (!m.cellText(s, c).isEmpty())
                p << QStringLiteral("accessor reads text at %1/%2").arg(s).arg(c);
    }
    p.removeDuplicates();
    return p.join(QLatin1Char('\n'));
}

// The model's per-record debug trace would bury the test log.
inline void quietTrace()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

// "fwd", "pred", "delay" (or "" for none), joined with '+'.
inline RunOptions parseOptions(const QString &words)
{
    RunOptions o;
    for (const QString &word : words.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("fwd"))
            o.forwarding = true;
        else if (word == QLatin1String("pred"))
            o.branchPrediction = true;
        else if (word == QLatin1String("delay"))
            o.delayedBranch = true;
        else
            qFatal("unknown option word in test data: %s", qPrintable(word));
    }
    return o;
}

// The editor's document and the model that ran on it. The document outlives
// the model, which keeps a pointer to it.
struct Run {
    QTextDocument doc;
    RecordingModel model;
};

inline std::unique_ptr<Run> runProgram(const QStringList &lines, const RunOptions &options)
{
    auto r = std::make_unique<Run>();
    r->doc.setPlainText(lines.join(QLatin1Char('\n')));
    r->model.run(&r->doc, options);
    return r;
}

inline std::unique_ptr<Run> runProgram(const QStringList &lines, const QString &options)
{
    return runProgram(lines, parseOptions(options));
}

// First word of a program line, for naming the cells it will fill.
inline QString mnemonicOf(const QString &line)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return line.section(QLatin1Char('#'), 0, 0).split(separators, Qt::SkipEmptyParts).value(0);
}

// Cells of a row in which `entries` are fetched in successive cycles,
// starting at `first`; for the long tables of looping programs.
inline QString diagonalRow(int stage, int first, const QStringList &entries, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c) {
        const int k = c - stage - first;
        cells << ((k >= 0 && k < entries.size()) ? entries.at(k) : QString());
    }
    return cells.join(QLatin1Char('|'));
}

} // namespace modeltest
