#include "runrecorder.h"

#include <QJsonArray>
#include <QTextDocument>

void RecordingModel::run(QTextDocument *doc, const RunOptions &options)
{
    invalidLines.clear();
    if (options.forwarding)
        SetForwarding(Qt::Checked);
    if (options.branchPrediction)
        SetBranchPrediction(Qt::Checked);
    if (options.delayedBranch)
        SetDelayedBranch(Qt::Checked);
    if (options.dependence)
        SetDependence(Qt::Checked);
    invalidLines.clear();
    SetContentString(doc);
    SetNumberOfLines(doc ? doc->blockCount() : 0);
    revealAll();
}

void RecordingLiteModel::run(QTextDocument *doc)
{
    invalidLines.clear();
    SetContentString(doc);
    SetNumberOfLines(doc ? doc->blockCount() : 0);
}

void RecordingModel::revealAll()
{
    for (int c = 0; c < maxCycle && c < Bounds::Cycles; ++c)
        recolourColumn(c);
}

RevealedTable snapshot(int columns, const QStringList &stages,
                       const std::function<TableCell(int stage, int cycle)> &cell)
{
    RevealedTable t;
    t.columns = qBound(0, columns, Bounds::Cycles);
    t.stages = stages;
    for (int s = 0; s < stages.size(); ++s) {
        QList<TableCell> row;
        row.reserve(t.columns);
        for (int c = 0; c < t.columns; ++c)
            row.append(cell(s, c));
        t.cells.append(row);
    }
    return t;
}

RevealedTable snapshot(const RecordingModel &model)
{
    static const QStringList stages = {"IF", "ID", "EX", "MEM", "WB"};
    RevealedTable t = snapshot(model.maxCycle, stages, [&model](int s, int c) {
        return TableCell{model.cellText(s, c), model.cellColor(s, c), model.cellCause(s, c)};
    });
    t.invalidLines = model.invalidLines;
    t.rearranged = model.rearranged;
    t.stats = model.statistics();
    return t;
}

RevealedTable snapshot(const RecordingLiteModel &model)
{
    static const QStringList stages = {"IF", "ID", "EX", "ALU", "WB"};
    RevealedTable t = snapshot(model.maxCycle, stages, [&model](int s, int c) {
        return TableCell{model.cellText(s, c), CellColor::normal(), model.cellCause(s, c)};
    });
    t.invalidLines = model.invalidLines;
    t.stats = model.statistics();
    return t;
}

QJsonObject toJson(const RevealedTable &t)
{
    QJsonArray rows;
    for (const QList<TableCell> &r : t.cells) {
        QJsonArray row;
        for (const TableCell &c : r) {
            QJsonObject cell{{"text", c.text}, {"color", c.color.name(QColor::HexRgb)}};
            if (c.cause.kind != CauseKind::None) {
                cell.insert("why", describeCause(c.cause));
                cell.insert("cause", causeToJson(c.cause));
            }
            row.append(cell);
        }
        rows.append(row);
    }
    QJsonArray invalid;
    for (int line : t.invalidLines)
        invalid.append(line);
    return QJsonObject{{"columns", t.columns},
                       {"stages", QJsonArray::fromStringList(t.stages)},
                       {"cells", rows},
                       {"invalid_lines", invalid},
                       {"rearranged", QJsonArray::fromStringList(t.rearranged)},
                       {"stats", statisticsToJson(t.stats)}};
}

QJsonObject causeToJson(const CellCause &c)
{
    QJsonObject o{{"kind", causeKindName(c.kind)}};
    if (!c.reg.isEmpty())
        o.insert("register", c.reg);
    if (c.otherLine >= 0)
        o.insert("line", c.otherLine + 1);
    if (!stageHeading(c.otherStage).isEmpty())
        o.insert("stage", stageHeading(c.otherStage));
    return o;
}

QJsonObject statisticsToJson(const RunStatistics &s)
{
    return QJsonObject{{"cycles", s.cycles},           {"instructions", s.instructions},
                       {"cpi", cpiText(s).toDouble()}, {"stall_cycles", s.stallCycles},
                       {"forwarded", s.forwarded},     {"flushed", s.flushed},
                       {"bubbles", s.bubbles}};
}

QStringList explanationLines(const RevealedTable &t)
{
    QStringList lines;
    for (int c = 0; c < t.columns; ++c) {
        // the entry furthest along first: what holds the others comes first
        QStringList told;
        for (qsizetype s = t.cells.size() - 1; s >= 0; --s) {
            const QList<TableCell> &row = t.cells[s];
            if (c < row.size() && row[c].cause.kind != CauseKind::None
                && row[c].cause.kind != CauseKind::Issued)
                told << describeCause(row[c].cause);
        }
        if (!told.isEmpty())
            lines << QStringLiteral("cycle ") + QString::number(c + 1) + QStringLiteral(": ")
                         + told.join(QStringLiteral("; "));
    }
    return lines;
}

static QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString toCsv(const RevealedTable &t)
{
    QString out = QStringLiteral("stage");
    for (int c = 1; c <= t.columns; ++c)
        out += QLatin1Char(',') + QString::number(c);
    out += QLatin1Char('\n');
    for (int s = 0; s < t.cells.size(); ++s) {
        out += csvField(t.stages.value(s));
        for (const TableCell &c : t.cells[s])
            out += QLatin1Char(',') + csvField(c.text);
        out += QLatin1Char('\n');
    }
    return out;
}

namespace {
struct Mark {
    QColor color;
    QChar letter;
    const char *legend;
};
const Mark marks[] = {
    {CellColor::forwarded(), 'F', "forwarded"},
    {CellColor::flushed(), 'X', "flushed"},
    {CellColor::delayed(), 'D', "delayed (NOP)"},
    {CellColor::predicted(), 'P', "predicted"},
};

QString markOf(const TableCell &c)
{
    if (c.text.isEmpty() || c.color == CellColor::normal())
        return QString();
    for (const Mark &m : marks)
        if (m.color == c.color)
            return QString(m.letter);
    return QStringLiteral("?");
}
} // namespace

QString toText(const RevealedTable &t, bool explain)
{
    // every column as wide as its widest cell, marks included
    QList<int> width(t.columns, 0);
    for (int c = 0; c < t.columns; ++c) {
        width[c] = QString::number(c + 1).size();
        for (const QList<TableCell> &row : t.cells)
            if (c < row.size())
                width[c] = qMax(width[c], int((row[c].text + markOf(row[c])).size()));
    }
    int stageWidth = 0;
    for (const QString &s : t.stages)
        stageWidth = qMax(stageWidth, int(s.size()));

    QString out = QString(stageWidth, QLatin1Char(' '));
    for (int c = 0; c < t.columns; ++c)
        out += QLatin1Char(' ') + QString::number(c + 1).leftJustified(width[c]);
    out += QLatin1Char('\n');
    QList<bool> used(std::size(marks), false);
    for (int s = 0; s < t.cells.size(); ++s) {
        QString line = t.stages.value(s).leftJustified(stageWidth);
        for (int c = 0; c < t.cells[s].size(); ++c) {
            const TableCell &cell = t.cells[s][c];
            const QString mark = markOf(cell);
            for (size_t m = 0; m < std::size(marks); ++m)
                if (!cell.text.isEmpty() && cell.color == marks[m].color)
                    used[m] = true;
            line += QLatin1Char(' ')
                    + (cell.text.isEmpty() ? QStringLiteral(".") : cell.text + mark).leftJustified(width[c]);
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    QStringList legend;
    for (size_t m = 0; m < std::size(marks); ++m)
        if (used[m])
            legend << QString(marks[m].letter) + QLatin1Char('=') + QLatin1String(marks[m].legend);
    if (!legend.isEmpty())
        out += QStringLiteral("\n") + legend.join(QStringLiteral("  ")) + QLatin1Char('\n');
    if (!t.invalidLines.isEmpty()) {
        QStringList lines;
        for (int l : t.invalidLines)
            lines << QString::number(l);
        out += QStringLiteral("\ninvalid lines (from 0): ") + lines.join(QStringLiteral(", "))
               + QLatin1Char('\n');
    }
    if (!t.rearranged.isEmpty()) {
        out += QStringLiteral("\nrearranged:\n");
        for (const QString &l : t.rearranged)
            out += QStringLiteral("  ") + l + QLatin1Char('\n');
    }
    if (explain) {
        const QStringList lines = explanationLines(t);
        if (!lines.isEmpty())
            out += QStringLiteral("\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    out += QStringLiteral("\n") + statisticsLine(t.stats) + QLatin1Char('\n');
    return out;
}

QString normalizeProgramText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines.join(QLatin1Char('\n'));
}
