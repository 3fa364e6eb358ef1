/*
 * Copies a finished run out of either pipeline model into a plain RevealedTable, lays that out as
 * a DiagramGrid, and writes it as TSV, CSV, HTML, Markdown, padded text or JSON. Data goes one
 * way: captureRun reads the model once, diagramGrid cuts the columns and picks stage rows or
 * instruction rows, and the writers work on the result without going back to the model. The forms
 * that cannot show colour add letters from the `marks` table instead. Cycles and columns count
 * from 0 inside and are written from 1. The JSON exists twice, as a QJsonObject tree and as text
 * streamed straight to a buffer, so a change to one has to be matched in the other.
 */
#include "diagram.h"

#include "causetext.h"
#include "jsontext.h"
#include "litemodel.h"
#include "pipelinemodel.h"

#include <QJsonArray>

#include <cstring>

namespace {

// Both models are read through RunModel; only the colour of a cell differs, so it comes in as a
// callable taking stage and cycle. The invalid lines, their reasons and the rearranged lines are
// not filled here and stay as a new RevealedTable has them.
template <typename Colour>
RevealedTable capture(const RunModel &model, const QStringList &stages, const Colour &colour)
{
    RevealedTable t;
    // The clamp keeps every cycle index below Bounds::Cycles: a negative maxCycle gives an empty
    // table, one past the bound is cut to it.
    t.columns = qBound(0, model.maxCycle, Bounds::Cycles);
    t.stages = stages;
    for (int s = 0; s < stages.size(); ++s) {
        QList<TableCell> row;
        QList<int> owners;
        row.reserve(t.columns);
        owners.reserve(t.columns);
        for (int c = 0; c < t.columns; ++c) {
            row.append(TableCell{model.cellText(s, c), colour(s, c), model.cellCause(s, c)});
            owners.append(model.cellPlacement(s, c));
        }
        t.cells.append(row);
        t.placement.append(owners);
    }
    // The position in this list is the number that cellPlacement gives for a cell. diagramGrid
    // uses that number as a row index, so the labels must stay complete and in this order.
    for (int p = 0; p < model.placementCount(); ++p)
        t.placements.append(model.placementLabel(p));
    t.stats = model.statistics();
    return t;
}

// Both colours mark an entry on a wrong path; diagramGrid adds " (flushed)" to the name of a row
// that has either.
bool isFlushColour(const QColor &c)
{
    return c == CellColor::flushed() || c == CellColor::predicted();
}

} // namespace

RevealedTable captureRun(const PipelineModel &model)
{
    // The lambda holds the model by reference, which is enough because capture calls it only
    // before returning.
    return capture(model, stageHeadings(), [&model](int s, int c) { return model.revealedColor(s, c); });
}

RevealedTable captureRun(const LitePipelineModel &model)
{
    // Every cell gets the normal colour, so the text forms of such a run carry no letters and no
    // key.
    return capture(model, LitePipelineModel::stageHeadings(), [](int, int) { return CellColor::normal(); });
}

// The reference points into `t`, or to the static empty cell when stage or cycle is out of range.
// It must not outlive `t` or be kept across a change to its cells.
const TableCell &stageCell(const RevealedTable &t, int stage, int cycle)
{
    static const TableCell none{QString(), CellColor::normal(), CellCause()};
    if (stage < 0 || stage >= t.cells.size() || cycle < 0 || cycle >= t.cells[stage].size())
        return none;
    return t.cells[stage][cycle];
}

DiagramGrid diagramGrid(const RevealedTable &t, DiagramLayout layout, int columns)
{
    DiagramGrid g;
    g.layout = layout;
    // A negative count means all columns, and a larger one than the table has is cut. With 12
    // columns in the table, -1 gives 12, 5 gives 5 and 20 gives 12.
    g.columns = columns < 0 ? t.columns : qMin(columns, t.columns);
    if (layout == DiagramLayout::StageRows) {
        g.corner = QStringLiteral("stage");
        g.rows = t.stages;
        for (int s = 0; s < t.stages.size(); ++s) {
            // value() yields an empty list for a stage without a row, and resize pads short rows,
            // so each stage row ends up with exactly g.columns cells.
            QList<TableCell> row = t.cells.value(s).mid(0, g.columns);
            row.resize(g.columns);
            g.cells.append(row);
        }
        return g;
    }

    g.corner = QStringLiteral("instruction");
    const int n = int(t.placements.size());
    const TableCell none{QString(), CellColor::normal(), CellCause()};
    // One row for each placement, all blank at first. Rows are sorted by placement number, not by
    // the order in which the stage scan meets them.
    QList<QList<TableCell>> rows(n, QList<TableCell>(g.columns, none));
    QList<bool> seen(n, false), flushed(n, false);
    for (int s = 0; s < t.cells.size() && s < t.placement.size(); ++s)
        for (int c = 0; c < g.columns && c < t.cells[s].size() && c < t.placement[s].size(); ++c) {
            // A cell whose number has no label belongs to no row and is left out.
            const int p = t.placement[s][c];
            if (p < 0 || p >= n)
                continue;
            const TableCell &cell = t.cells[s][c];
            // The axes are swapped here: the instruction moves to the row name and the stage
            // becomes the text. A cell at stage s, column 3, with placement 2 lands in row 2,
            // column 3, showing the heading of s. If a placement occupies two stages in one cycle,
            // the later stage overwrites the earlier one.
            rows[p][c] = TableCell{t.stages.value(s), cell.color, cell.cause};
            seen[p] = true;
            // One wrong-path cell is enough to mark the whole row, whatever colour its other cells
            // have.
            flushed[p] = flushed[p] || isFlushColour(cell.color);
        }
    for (int p = 0; p < n; ++p) {
        // With a column limit, a placement that first appears after the cut has no cell and gets
        // no row. From here on a row index is therefore not a placement number.
        if (!seen[p])
            continue;
        g.rows.append(flushed[p] ? t.placements[p] + QStringLiteral(" (flushed)") : t.placements[p]);
        g.cells.append(rows[p]);
    }
    return g;
}

// The grid is taken by value, so the caller's own stays as it was. The causes are not passed
// through `f`, and `f` should map an empty string to an empty string, because the writers
// recognise a blank cell by its empty text.
DiagramGrid withTexts(DiagramGrid g, QString (*f)(const QString &))
{
    g.corner = f(g.corner);
    for (QString &r : g.rows)
        r = f(r);
    for (QList<TableCell> &row : g.cells)
        for (TableCell &c : row)
            c.text = f(c.text);
    return g;
}

QList<LegendEntry> pipelineLegend()
{
    // These are the same four colours as in `marks`, in the same order; a new colour class needs
    // an entry in both.
    return {{QStringLiteral("-- FORWARDED INSTRUCTIONS"), CellColor::forwarded()},
            {QStringLiteral("-- FLUSHED INSTRUCTIONS"), CellColor::flushed()},
            {QStringLiteral("-- DELAYED INSTRUCTIONS"), CellColor::delayed()},
            {QStringLiteral("-- PREDICTED INSTRUCTIONS"), CellColor::predicted()}};
}

// --- text forms ---

QString withVisibleControls(const QString &text)
{
    // Tab and line feed pass through; carriage return does not and comes out as \x0d. The last two
    // values are the noncharacters U+FFFE and U+FFFF.
    const auto obeyed = [](char16_t u) {
        return (u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7f && u <= 0x9f) || u == 0xfffe
               || u == 0xffff;
    };
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A proper surrogate pair is one character and is copied whole, the second unit being
        // consumed by ++i. A surrogate without its partner falls through to the next branch and is
        // escaped.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text[i];
            out += text[++i];
        } else if (obeyed(u) || QChar::isSurrogate(u)) {
            out += u <= 0xff ? QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0')
                             : QStringLiteral("\\u") + QString::number(u, 16);
            changed = true;
        } else {
            out += text[i];
        }
    }
    return changed ? out : text;
}

namespace {

QString columnNumber(int c)
{
    return QString::number(c + 1);
}

} // namespace

QString csvField(const QString &s)
{
    // a line break of either kind ends a record unless quoted
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
    // doubled too: say "hi" becomes "say ""hi""".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

// A tab or a line break of either kind inside a field would split the row.
QString tsvField(const QString &text)
{
    QString s = text;
    // Each character is replaced by one space, so the length is kept and a CR LF pair turns into
    // two spaces.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// A program's text stays text: no tag, entity, emphasis, code, link or
// strike-through of its own, and a line break would end the table row.
QString markdownField(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // Working through the input one character at a time keeps the added backslashes and entities
    // from being escaped again. For example, a_b|c becomes a\_b\|c.
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '|':
        case '~':
            out += QLatin1Char('\\') + c;
            break;
        case '\n':
        case '\r':
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Ties a cell colour to the letter that stands for it where colour is lost, and to the word that
// explains the letter in the key.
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

// A blank cell has no letter even if it carries a colour, so the padding of the table stays blank.
QString markOf(const TableCell &c)
{
    return c.text.isEmpty() ? QString() : cellClassLetter(c.color);
}

// A cell's text with its letter; a stage name keeps a colon before it.
QString markedText(const DiagramGrid &g, const TableCell &c)
{
    const QString mark = markOf(c);
    if (mark.isEmpty())
        return c.text;
    // Stage rows hold instruction names and give "addF"; instruction rows hold stage names and
    // give "MEM:F".
    return g.layout == DiagramLayout::InstructionRows ? c.text + QLatin1Char(':') + mark : c.text + mark;
}

// The key to the letters that occur in the grid, in the order of `marks`.
QStringList usedMarks(const DiagramGrid &g)
{
    QStringList legend;
    for (const Mark &m : marks) {
        bool used = false;
        // Only cells with text count, matching markOf, so the key never explains a letter that the
        // table does not show.
        for (const QList<TableCell> &row : g.cells)
            for (const TableCell &c : row)
                used = used || (!c.text.isEmpty() && c.color == m.color);
        if (used)
            legend << QString(m.letter) + QLatin1Char('=') + QLatin1String(m.legend);
    }
    return legend;
}

QString htmlColour(const QColor &c)
{
    // The style attribute always needs a usable colour, so an invalid QColor is written as black.
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("#000000");
}

} // namespace

QString cellClassLetter(const QColor &color)
{
    if (color == CellColor::normal())
        return QString();
    for (const Mark &m : marks)
        if (m.color == color)
            return QString(m.letter);
    // A colour that `marks` does not know shows up as a question mark rather than passing for a
    // normal cell. usedMarks has no key entry for it.
    return QStringLiteral("?");
}

namespace {
// A heading row of cycle numbers, then one line per row, fields made safe by `field`.
QString delimited(const DiagramGrid &g, QChar separator, QString (*field)(const QString &))
{
    // Names and texts go through `field`; the column numbers are bare digits and need no
    // treatment.
    QString out = field(g.corner);
    for (int c = 0; c < g.columns; ++c)
        out += separator + columnNumber(c);
    out += QLatin1Char('\n');
    for (int r = 0; r < g.cells.size(); ++r) {
        // value() gives an empty name if there are fewer names than rows, so the cells still start
        // in the second field.
        out += field(g.rows.value(r));
        for (const TableCell &c : g.cells[r])
            out += separator + field(c.text);
        out += QLatin1Char('\n');
    }
    return out;
}
} // namespace

QString toTsv(const DiagramGrid &g)
{
    return delimited(g, QLatin1Char('\t'), tsvField);
}

QString toCsv(const DiagramGrid &g)
{
    return delimited(g, QLatin1Char(','), csvField);
}

QString toCsv(const DiagramDocument &d)
{
    QString out = toCsv(d.grid);
    // The table already ends its last line, so the extra line feed makes a blank line before the
    // statistics. They go through csvField to remain a single field even with commas in them.
    if (!d.statistics.isEmpty())
        out += QLatin1Char('\n') + csvField(d.statistics) + QLatin1Char('\n');
    return out;
}

QString toHtmlTable(const DiagramGrid &g)
{
    // The styles are inline on each element, so the fragment keeps its look when put into a page
    // without a style sheet.
    const QString head = QStringLiteral("<th style=\"background:#f0f0f0;border:1px solid #c0c0c0;"
                                        "padding:2px 6px\">");
    QString out = QStringLiteral("<table style=\"border-collapse:collapse;font-family:Times,serif\">\n");
    out += QStringLiteral("<tr>") + head + g.corner.toHtmlEscaped() + QStringLiteral("</th>");
    for (int c = 0; c < g.columns; ++c)
        out += head + columnNumber(c) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < g.cells.size(); ++r) {
        out += QStringLiteral("<tr>") + head + g.rows.value(r).toHtmlEscaped() + QStringLiteral("</th>");
        for (const TableCell &c : g.cells[r]) {
            // A blank cell still needs its td, or the cells after it would slide to the left.
            if (c.text.isEmpty()) {
                out += QStringLiteral("<td style=\"border:1px solid #c0c0c0\"></td>");
                continue;
            }
            // arg() runs on the fixed template alone, before any program text is appended, so a
            // "%1" in an instruction is not taken for a placeholder.
            out += QStringLiteral("<td style=\"color:%1;font-weight:bold;text-align:center;"
                                  "border:1px solid #c0c0c0;padding:2px 6px\"")
                       .arg(htmlColour(c.color));
            // The explanation becomes the tooltip. toHtmlEscaped also escapes double quotes, which
            // keeps the sentence inside the attribute.
            const QString why = describeCause(c.cause);
            if (!why.isEmpty())
                out += QStringLiteral(" title=\"") + why.toHtmlEscaped() + QLatin1Char('"');
            out += QLatin1Char('>') + c.text.toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    return out;
}

QString toHtmlDocument(const DiagramDocument &d)
{
    // The head declares UTF-8, so whoever stores this string has to encode it that way.
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<title>Pipeline diagram</title>\n</head>\n<body>\n");
    out += toHtmlTable(d.grid);
    for (const LegendEntry &e : d.legend)
        out += QStringLiteral("<p style=\"color:%1;font-weight:bold;font-family:Times,serif;margin:4px 0\">")
                   .arg(htmlColour(e.color))
               + e.text.toHtmlEscaped() + QStringLiteral("</p>\n");
    if (!d.statistics.isEmpty())
        out += QStringLiteral("<p style=\"font-family:Times,serif\">") + d.statistics.toHtmlEscaped()
               + QStringLiteral("</p>\n");
    out += QStringLiteral("</body>\n</html>\n");
    return out;
}

QString toMarkdown(const DiagramDocument &d)
{
    const DiagramGrid &g = d.grid;
    QString out = QStringLiteral("| ") + markdownField(g.corner) + QStringLiteral(" |");
    // The rule must have as many cells as the heading row for Markdown to see a table. Two cycles
    // give |---|:-:|:-:|, with the first column for the names and the cycles centred.
    QString rule = QStringLiteral("|---|");
    for (int c = 0; c < g.columns; ++c) {
        out += QLatin1Char(' ') + columnNumber(c) + QStringLiteral(" |");
        rule += QStringLiteral(":-:|");
    }
    out += QLatin1Char('\n') + rule + QLatin1Char('\n');
    for (int r = 0; r < g.cells.size(); ++r) {
        out += QStringLiteral("| ") + markdownField(g.rows.value(r)) + QStringLiteral(" |");
        for (const TableCell &c : g.cells[r])
            out += QLatin1Char(' ') + markdownField(markedText(g, c)) + QStringLiteral(" |");
        out += QLatin1Char('\n');
    }
    const QStringList legend = usedMarks(g);
    // The blank line ends the table; without it the key would be read as one more row. The key is
    // built from the colours in the grid, not from d.legend.
    if (!legend.isEmpty())
        out += QLatin1Char('\n') + legend.join(QStringLiteral("  ")) + QLatin1Char('\n');
    if (!d.statistics.isEmpty())
        out += QLatin1Char('\n') + d.statistics + QLatin1Char('\n');
    return out;
}

namespace {
// The table padded into columns, and the key to its letters.
QString textTable(const DiagramGrid &g)
{
    // every column as wide as its widest cell, marks included
    QList<int> width(g.columns, 0);
    for (int c = 0; c < g.columns; ++c) {
        // The width starts from the column number, so it is at least 1 and the dot of a blank cell
        // always fits. Column 10 holding "addF" becomes 4 wide and its heading is padded to match.
        width[c] = int(columnNumber(c).size());
        for (const QList<TableCell> &row : g.cells)
            if (c < row.size())
                width[c] = qMax(width[c], int(markedText(g, row[c]).size()));
    }
    int nameWidth = 0;
    for (const QString &s : g.rows)
        nameWidth = qMax(nameWidth, int(s.size()));

    // The corner text is not written here; spaces as wide as the longest row name take its place.
    QString out = QString(nameWidth, QLatin1Char(' '));
    for (int c = 0; c < g.columns; ++c)
        out += QLatin1Char(' ') + columnNumber(c).leftJustified(width[c]);
    out += QLatin1Char('\n');
    for (int r = 0; r < g.cells.size(); ++r) {
        QString line = g.rows.value(r).leftJustified(nameWidth);
        for (int c = 0; c < g.cells[r].size() && c < g.columns; ++c) {
            const TableCell &cell = g.cells[r][c];
            // A dot marks a blank cell so that the eye can follow the columns in a fixed-width
            // font.
            line +=
                QLatin1Char(' ')
                + (cell.text.isEmpty() ? QStringLiteral(".") : markedText(g, cell)).leftJustified(width[c]);
        }
        // The padding of the last column would otherwise leave blanks at the end of each row.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    const QStringList legend = usedMarks(g);
    if (!legend.isEmpty())
        out += QStringLiteral("\n") + legend.join(QStringLiteral("  ")) + QLatin1Char('\n');
    return out;
}
} // namespace

QString toText(const DiagramDocument &d)
{
    QString out = textTable(d.grid);
    if (!d.statistics.isEmpty())
        out += QStringLiteral("\n") + d.statistics + QLatin1Char('\n');
    return out;
}

// toJsonText writes these members too, by hand and in name order. A member added here has to be
// added there at its sorted place for the two to agree.
QJsonObject toJson(const RevealedTable &t, DiagramLayout layout)
{
    const DiagramGrid g = diagramGrid(t, layout);
    QJsonArray rows;
    for (const QList<TableCell> &r : g.cells) {
        QJsonArray row;
        for (const TableCell &c : r) {
            QJsonObject cell{{"text", c.text}, {"color", c.color.name(QColor::HexRgb)}};
            // A cell without a cause has neither "why" nor "cause", so readers must treat both as
            // optional.
            if (c.cause.kind != CauseKind::None) {
                cell.insert("why", describeCause(c.cause));
                cell.insert("cause", causeToJson(c.cause));
            }
            row.append(cell);
        }
        rows.append(row);
    }
    QJsonArray invalid;
    // These line numbers are passed on counting from 0, while the "line" inside a cause counts
    // from 1.
    for (int line : t.invalidLines)
        invalid.append(line);
    QJsonObject o{{"columns", g.columns},
                  {"cells", rows},
                  {"invalid_lines", invalid},
                  {"invalid_reasons", QJsonArray::fromStringList(t.invalidReasons)},
                  {"rearranged", QJsonArray::fromStringList(t.rearranged)},
                  {"stats", statisticsToJson(t.stats)}};
    // Only the instruction layout names itself: it has "layout" and "rows", while the stage layout
    // has "stages" and no "layout" member.
    if (layout == DiagramLayout::StageRows) {
        o.insert(QStringLiteral("stages"), QJsonArray::fromStringList(g.rows));
    } else {
        o.insert(QStringLiteral("layout"), QStringLiteral("instructions"));
        o.insert(QStringLiteral("rows"), QJsonArray::fromStringList(g.rows));
    }
    return o;
}

namespace {

// One member of the object being written: its name, then its value.
template <qsizetype N, class Value>
void member(IndentedJsonWriter &w, const char (&name)[N], const Value &value)
{
    w.key(name);
    w.value(value);
}

// The members of each object in the order QJsonObject keeps them, by name.
void writeCause(IndentedJsonWriter &w, const CellCause &c)
{
    // The order is kind, line, register, stage; causeToJson may insert in another order because
    // QJsonObject sorts by name. Lines count from 0 inside, so 0 is written as 1, and a negative
    // one means there is no line and drops the member.
    w.beginObject();
    member(w, "kind", causeKindName(c.kind));
    if (c.otherLine >= 0)
        member(w, "line", c.otherLine + 1);
    if (!c.reg.isEmpty())
        member(w, "register", c.reg);
    const QString stage = stageHeading(c.otherStage);
    if (!stage.isEmpty())
        member(w, "stage", stage);
    w.end();
}

void writeStatistics(IndentedJsonWriter &w, const RunStatistics &s)
{
    w.beginObject();
    member(w, "bubbles", s.bubbles);
    member(w, "cpi", cpiText(s).toDouble());
    member(w, "cycles", s.cycles);
    member(w, "flushed", s.flushed);
    member(w, "forwarded", s.forwarded);
    member(w, "instructions", s.instructions);
    member(w, "stall_cycles", s.stallCycles);
    member(w, "truncated", s.truncated);
    w.end();
}

void writeStrings(IndentedJsonWriter &w, const QStringList &list)
{
    w.beginArray();
    for (const QString &s : list)
        w.value(s);
    w.end();
}

// A cell's sentence told into the JSON string being written.
struct JsonSentence {
    // Has the three calls that CauseText::tell expects of its `out`. It only borrows the writer,
    // and must be used between beginString and endString, since its pieces are parts of one
    // string.
    IndentedJsonWriter &w;
    void text(QStringView t) { w.stringPart(t); }
    void ascii(const char *piece) { w.stringAscii(piece, qsizetype(std::strlen(piece))); }
    void number(int n) { w.stringNumber(n); }
};

// "#rrggbb", as QColor::name(QColor::HexRgb) writes it.
void writeColour(IndentedJsonWriter &w, const QColor &c)
{
    static const char digits[] = "0123456789abcdef";
    const QRgb rgb = c.rgb();
    char16_t name[7] = {u'#'};
    // Takes four bits at a time from the top of red down to the bottom of blue: the shift is 20
    // for i = 0 and 0 for i = 5. The alpha bits lie above bit 23 and are masked away, so
    // 0xffff8000 gives "#ff8000".
    for (int i = 0; i < 6; ++i)
        name[1 + i] = char16_t(digits[(rgb >> (20 - 4 * i)) & 0xf]);
    // The array has no terminating zero, so the view is given its length.
    w.value(QStringView(name, 7));
}

} // namespace

QByteArray toJsonText(const RevealedTable &t, DiagramLayout layout)
{
    // The stage rows are the table's own, cut or padded to its columns as
    // diagramGrid lays them out, read in place; the instruction rows are regrouped.
    const bool stageRows = layout == DiagramLayout::StageRows;
    // In the stage layout this stays empty and `cells` refers to the table itself, which avoids
    // copying every cell and its cause.
    const DiagramGrid regrouped = stageRows ? DiagramGrid() : diagramGrid(t, layout);
    const QList<QList<TableCell>> &cells = stageRows ? t.cells : regrouped.cells;
    const qsizetype rowCount = stageRows ? t.stages.size() : regrouped.cells.size();
    const int columns = stageRows ? qMax(0, t.columns) : regrouped.columns;
    // Stands in wherever a row is missing or too short. Its default QColor has the RGB value 0, so
    // it is written as "#000000".
    static const TableCell none{QString(), QColor(), CellCause()};
    // about 270 bytes a filled cell, 70 an empty one: one allocation for most runs
    qsizetype filled = 0;
    for (qsizetype row = 0; row < rowCount && row < cells.size(); ++row)
        for (int column = 0; column < columns && column < cells[row].size(); ++column)
            filled += cells[row][column].cause.kind != CauseKind::None;
    // The size is an estimate, not a limit that the loops check. Five rows of 20 columns with 60
    // filled cells give 1024 + 8000 + 13200 = 22224 bytes.
    IndentedJsonWriter w(1024 + 80 * rowCount * columns + 220 * filled);
    w.beginObject();
    // The writer is fed strictly in sequence, so the keys from here to "stats", and those within a
    // cell, have to be written in name order by hand.
    w.key("cells");
    w.beginArray();
    for (qsizetype row = 0; row < rowCount; ++row) {
        // A heading without a row in the table still gets a full row of blank cells, as in
        // diagramGrid.
        const QList<TableCell> *r = row < cells.size() ? &cells[row] : nullptr;
        w.beginArray();
        for (int column = 0; column < columns; ++column) {
            const TableCell &c = r && column < r->size() ? r->at(column) : none;
            const bool told = c.cause.kind != CauseKind::None;
            w.beginObject();
            if (told) {
                w.key("cause");
                writeCause(w, c.cause);
            }
            w.key("color");
            writeColour(w, c.color);
            w.key("text");
            w.value(c.text);
            if (told) {
                // describeCause's sentence, written straight into the text
                w.key("why");
                w.beginString();
                JsonSentence sentence{w};
                CauseText::tell(sentence, c.cause);
                w.endString();
            }
            w.end();
        }
        w.end();
    }
    w.end();
    w.key("columns");
    // The loops use a count that is never negative; the member repeats t.columns itself, the
    // number that toJson gets from diagramGrid.
    w.value(stageRows ? t.columns : columns);
    w.key("invalid_lines");
    w.beginArray();
    for (int line : t.invalidLines)
        w.value(line);
    w.end();
    w.key("invalid_reasons");
    writeStrings(w, t.invalidReasons);
    if (!stageRows) {
        w.key("layout");
        w.value(QStringLiteral("instructions"));
    }
    w.key("rearranged");
    writeStrings(w, t.rearranged);
    // Both names sort between "rearranged" and "stats", so the two layouts can share this place
    // and the list that follows.
    if (stageRows)
        w.key("stages");
    else
        w.key("rows");
    writeStrings(w, stageRows ? t.stages : regrouped.rows);
    w.key("stats");
    writeStatistics(w, t.stats);
    w.end();
    return w.take();
}

QJsonObject causeToJson(const CellCause &c)
{
    QJsonObject o{{"kind", causeKindName(c.kind)}};
    if (!c.reg.isEmpty())
        o.insert("register", c.reg);
    // A line of 0 is a real line, the first one; only negative values mean none.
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
                       {"bubbles", s.bubbles},         {"truncated", s.truncated}};
}

QStringList explanationLines(const RevealedTable &t)
{
    QStringList lines;
    for (int c = 0; c < t.columns; ++c) {
        // the entry furthest along first: what holds the others comes first
        QStringList told;
        for (qsizetype s = t.cells.size() - 1; s >= 0; --s) {
            const QList<TableCell> &row = t.cells[s];
            // Blank cells and normally issued entries are passed over, so a cycle in which nothing
            // was held, forwarded or discarded gets no line at all.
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

// Writes the table only; the statistics are added by the overload that takes a DiagramDocument.
QString toCsv(const RevealedTable &t, DiagramLayout layout)
{
    return toCsv(diagramGrid(t, layout));
}

QString toText(const RevealedTable &t, DiagramLayout layout, bool explain)
{
    QString out = textTable(diagramGrid(t, layout));
    if (!t.invalidLines.isEmpty()) {
        QStringList lines;
        // Written as stored, counting from 0 as the heading says, unlike the cycle numbers and the
        // lines named in explanations.
        for (int l : t.invalidLines)
            lines << QString::number(l);
        out += QStringLiteral("\ninvalid lines (from 0): ") + lines.join(QStringLiteral(", "))
               + QLatin1Char('\n');
        if (explain)
            for (qsizetype i = 0; i < t.invalidLines.size() && i < t.invalidReasons.size(); ++i)
                out += QStringLiteral("  ") + lines.at(i) + QStringLiteral(": ") + t.invalidReasons.at(i)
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
    // The statistics close the text whether or not `explain` is set.
    out += QStringLiteral("\n") + statisticsLine(t.stats) + QLatin1Char('\n');
    return out;
}
