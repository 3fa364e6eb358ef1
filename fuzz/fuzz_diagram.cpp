// Fuzzes the diagram writers with any text a program line can bring: a grid
// of fuzzed row names and cells (in either layout, in every cell colour) is
// written in every form, and each must hold. The SVG is well-formed XML;
// HTML and Markdown carry no markup of the program's (Markdown decodes back
// to the texts); CSV parses back to the grid; TSV keeps one line per row;
// text made fit for a terminal keeps no control character.

#include "diagramfile.h"
#include "fuzzcheck.h"
#include "runmodel.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Fixed rather than fuzzed, so checkCsv can expect it unchanged as the single field of the last
// record.
const QString statistics = QStringLiteral("Cycles: 7   Instructions: 3   CPI: 2.33");

// Some strings as UTF-8 (what a file holds), some as raw UTF-16 units, so
// that lone surrogates and non-characters occur too.
QString fuzzedText(FuzzedDataProvider &in)
{
    const bool units = in.ConsumeBool();
    const std::string bytes = in.ConsumeRandomLengthString(48);
    if (!units)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString s;
    // Two bytes make one unit, low byte first: 0x00 0xD8 becomes the lone surrogate U+D800. An odd
    // last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return s;
}

QColor fuzzedColour(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 1:
        return CellColor::forwarded();
    case 2:
        return CellColor::flushed();
    case 3:
        return CellColor::delayed();
    case 4:
        return CellColor::predicted();
    case 5:
        // A colour outside the cell classes, for which markOf expects "?".
        return QColor(1, 2, 3);
    default:
        return CellColor::normal();
    }
}

// The letter the text forms put after a cell of `colour`, if any.
QString markOf(const QColor &colour)
{
    if (colour == CellColor::forwarded())
        return QStringLiteral("F");
    if (colour == CellColor::flushed())
        return QStringLiteral("X");
    if (colour == CellColor::delayed())
        return QStringLiteral("D");
    if (colour == CellColor::predicted())
        return QStringLiteral("P");
    if (colour == CellColor::normal())
        return QString();
    return QStringLiteral("?");
}

// What a text form should show for a cell. A forwarded "EX" is "EX:F" with instruction rows and
// "EXF" with stage rows; an empty cell gets no letter, whatever its colour.
QString markedText(const DiagramGrid &g, const TableCell &c)
{
    const QString mark = c.text.isEmpty() ? QString() : markOf(c.color);
    if (mark.isEmpty())
        return c.text;
    return g.layout == DiagramLayout::InstructionRows ? c.text + QLatin1Char(':') + mark : c.text + mark;
}

// The same grid with every text of the program's replaced by one letter:
// what the document's own markup looks like.
DiagramDocument tame(DiagramDocument d)
{
    // Empty texts stay empty, so a writer that treats empty cells differently produces the same
    // markup for both grids.
    d.grid = withTexts(d.grid, [](const QString &s) { return s.isEmpty() ? s : QStringLiteral("x"); });
    return d;
}

void checkSvg(const DiagramDocument &d)
{
    QBuffer svg;
    FUZZ_CHECK(svg.open(QIODevice::WriteOnly));
    FUZZ_CHECK(DiagramPicture::writeSvg(&svg, d));
    QXmlStreamReader xml(svg.data());
    QString root;
    // atEnd() also turns true on an error, so malformed XML ends the loop, and hasError()
    // afterwards tells the two endings apart.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && root.isEmpty())
            root = xml.name().toString();
    }
    if (xml.hasError())
        std::fprintf(stderr, "%s\n", qPrintable(xml.errorString()));
    FUZZ_CHECK(!xml.hasError());
    FUZZ_CHECK(root == QLatin1String("svg"));
}

// The program's text may add no tag, attribute or entity of its own.
void checkHtml(const DiagramDocument &d)
{
    const QString page = toHtmlDocument(d);
    const QString own = toHtmlDocument(tame(d));
    // A cell text "<b>" written raw would give the page one more "<" and ">" than the tame copy
    // has. Legend and statistics are the same in both, so only the grid's texts can make a
    // difference.
    for (const QChar c : {u'<', u'>', u'"'})
        FUZZ_CHECK(page.count(c) == own.count(c));
    // With the four known entities taken out, any "&" left over is either a raw one or starts some
    // other entity. A text "&lt;" written as "&amp;lt;" leaves just "lt;".
    QString rest = page;
    for (const char *entity : {"&lt;", "&gt;", "&amp;", "&quot;"})
        rest.remove(QLatin1String(entity));
    FUZZ_CHECK(!rest.contains(QLatin1Char('&')));
}

// One field of a Markdown row back to its text; false where it holds markup.
bool decodeMarkdown(const QString &field, QString *text)
{
    // The characters a backslash may stand before. "<", ">" and "&" are not among them, as they
    // have to come as entities.
    static const QString escaped = QStringLiteral("\\`*_[]|~");
    // The characters that may not stand bare in a field.
    static const QString marks = QStringLiteral("<>`*_[]|~");
    text->clear();
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= field.size() || !escaped.contains(field[i + 1]))
                return false;
            *text += field[++i];
        } else if (c == QLatin1Char('&')) {
            bool known = false;
            for (const auto &[entity, letter] : {std::pair{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}})
                if (field.mid(i).startsWith(QLatin1String(entity))) {
                    *text += QLatin1Char(letter);
                    // Moves to the entity's closing ";", and the outer loop steps past it. The
                    // remaining entities are still tried, but none can match there because each
                    // starts with "&".
                    i += qsizetype(std::strlen(entity)) - 1;
                    known = true;
                }
            if (!known)
                return false;
        } else if (marks.contains(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A bare line break would end the table row early, so it counts as markup too.
            return false;
        } else {
            *text += c;
        }
    }
    return true;
}

// A row "| a | b |" split at its rules (a rule after a backslash is text).
QStringList markdownFields(const QString &line)
{
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
            // The backslash is kept with its character, because decodeMarkdown undoes the escape
            // later. The pair is taken together, so in "\\|" the second backslash is used up and
            // the rule still splits.
            current += line[i];
            current += line[++i];
        } else if (line[i] == QLatin1Char('|')) {
            fields << current;
            current.clear();
        } else {
            current += line[i];
        }
    }
    fields << current;
    return fields;
}

void checkMarkdown(const DiagramDocument &d)
{
    const DiagramGrid &g = d.grid;
    const QStringList lines = toMarkdown(d).split(QLatin1Char('\n'));
    // The heading, the line under it and the rows are the least there can be; further lines may
    // follow the table and are not looked at.
    FUZZ_CHECK(lines.size() >= g.rows.size() + 2);
    const auto expectRow = [&](const QString &line, const QStringList &texts) {
        const QStringList fields = markdownFields(line);
        // The line starts and ends with a rule, so the split yields an empty field at each end: "|
        // a | b |" gives "", " a ", " b " and "".
        FUZZ_CHECK(fields.size() == texts.size() + 2);
        FUZZ_CHECK(fields.first().isEmpty() && fields.last().isEmpty());
        for (int k = 0; k < texts.size(); ++k) {
            const QString &f = fields[k + 1];
            // One space pads each side, so an empty text is two spaces. The size test stops a
            // single space from counting as both.
            FUZZ_CHECK(f.startsWith(QLatin1Char(' ')) && f.endsWith(QLatin1Char(' ')) && f.size() >= 2);
            QString text;
            FUZZ_CHECK(decodeMarkdown(f.mid(1, f.size() - 2), &text));
            // Each break character becomes its own space, so "a\r\nb" is expected with two spaces
            // between the letters.
            QString expected = texts[k];
            expected.replace(QLatin1Char('\n'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '));
            FUZZ_CHECK(text == expected);
        }
    };
    QStringList heading{g.corner};
    for (int c = 0; c < g.columns; ++c)
        heading << QString::number(c + 1);
    expectRow(lines[0], heading);
    for (int r = 0; r < g.rows.size(); ++r) {
        QStringList texts{g.rows[r]};
        for (const TableCell &c : g.cells[r])
            texts << markedText(g, c);
        // Row r is two lines down, past the heading and the line under it.
        expectRow(lines[r + 2], texts);
    }
}

// RFC 4180 records; false where a field is malformed.
bool parseCsv(const QString &csv, QList<QStringList> *records)
{
    QStringList record;
    QString field;
    qsizetype i = 0;
    while (i < csv.size()) {
        if (csv[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= csv.size())
                    return false;
                if (csv[i] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted field stands for one quote, so "a""b" in
                    // quotes reads as a"b; a single one closes the field.
                    if (i + 1 < csv.size() && csv[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += csv[i];
            }
            // After the closing quote only a separator or the end of the text may follow. The loop
            // below then stops at once and adds nothing to the field.
            if (i < csv.size() && csv[i] != QLatin1Char(',') && csv[i] != QLatin1Char('\n'))
                return false;
        }
        while (i < csv.size() && csv[i] != QLatin1Char(',') && csv[i] != QLatin1Char('\n')) {
            // Quotes and carriage returns are accepted only inside a quoted field.
            if (csv[i] == QLatin1Char('"') || csv[i] == QLatin1Char('\r'))
                return false;
            field += csv[i++];
        }
        record << field;
        field.clear();
        if (i < csv.size() && csv[i] == QLatin1Char('\n')) {
            *records << record;
            record.clear();
        }
        ++i;
    }
    // Only a line feed hands a record over, so fields still held here mean that the last line was
    // not ended.
    return record.isEmpty();
}

void checkCsv(const DiagramDocument &d)
{
    const DiagramGrid &g = d.grid;
    QList<QStringList> records;
    FUZZ_CHECK(parseCsv(toCsv(d), &records));
    // Besides the rows there are the heading, a blank line and the statistics.
    FUZZ_CHECK(records.size() == g.rows.size() + 3);
    QStringList heading{g.corner};
    for (int c = 0; c < g.columns; ++c)
        heading << QString::number(c + 1);
    FUZZ_CHECK(records[0] == heading);
    for (int r = 0; r < g.rows.size(); ++r) {
        QStringList row{g.rows[r]};
        // Unlike the Markdown check, this expects the bare text, with no colour letter.
        for (const TableCell &c : g.cells[r])
            row << c.text;
        FUZZ_CHECK(records[r + 1] == row);
    }
    // The parser reads a blank line as a record of one empty field, not as a record without
    // fields.
    FUZZ_CHECK(records[g.rows.size() + 1] == QStringList{QString()});
    FUZZ_CHECK(records[g.rows.size() + 2] == QStringList{d.statistics});
}

void checkTsv(const DiagramGrid &g)
{
    const QStringList lines = toTsv(g).split(QLatin1Char('\n'));
    // Each line ends in a line feed, so the split leaves an empty string after the last row; with
    // the heading that makes two more than the rows.
    FUZZ_CHECK(lines.size() == g.rows.size() + 2 && lines.last().isEmpty());
    for (int r = 0; r <= g.rows.size(); ++r) {
        // A row name and its cells are separated by exactly as many tabs as there are columns, so
        // a tab or line break surviving from a text shows up here. Row 0 is the heading.
        FUZZ_CHECK(lines[r].count(QLatin1Char('\t')) == g.columns);
        FUZZ_CHECK(!lines[r].contains(QLatin1Char('\r')));
    }
}

void checkTerminalText(const DiagramDocument &d)
{
    const QString shown = withVisibleControls(toText(d));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t u = shown[i].unicode();
        FUZZ_CHECK(u >= 0x20 || u == u'\t' || u == u'\n');
        // Shuts out DEL and the C1 controls, 0x7f to 0x9f, which the test above lets through.
        FUZZ_CHECK(u < 0x7f || u > 0x9f);
        FUZZ_CHECK(u != 0xfffe && u != 0xffff);
        if (QChar::isHighSurrogate(u)) {
            FUZZ_CHECK(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
            // Skips the low half of a checked pair, which the branch below would otherwise reject
            // as a lone one.
            ++i;
        } else {
            FUZZ_CHECK(!QChar::isLowSurrogate(u));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The SVG needs fonts, so a GUI application, with nothing shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.debug=false"));
    // Static, so that the one application outlives this call and serves every input. It is built
    // after the environment variable is set, because Qt picks its platform plugin at construction.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The order of the reads below decides what an input means, so changing it gives saved inputs
    // another grid. Once the bytes run out, reads return empty strings and the lowest values, so
    // short inputs still make a complete grid.
    FuzzedDataProvider in(data, size);
    DiagramDocument d;
    DiagramGrid &g = d.grid;
    g.layout = in.ConsumeBool() ? DiagramLayout::InstructionRows : DiagramLayout::StageRows;
    const int rows = in.ConsumeIntegralInRange(0, 6);
    // Rows and columns may both be zero, which leaves a grid of the corner text alone.
    g.columns = in.ConsumeIntegralInRange(0, 8);
    if (in.ConsumeBool())
        d.legend = pipelineLegend();
    d.statistics = statistics;
    g.corner = fuzzedText(in);
    for (int r = 0; r < rows; ++r) {
        g.rows << fuzzedText(in);
        QList<TableCell> row;
        for (int c = 0; c < g.columns; ++c) {
            const QColor colour = fuzzedColour(in);
            row.append(TableCell{fuzzedText(in), colour, CellCause()});
        }
        // Each row gets exactly g.columns cells and one name, the shape that the field counts in
        // the checks rely on.
        g.cells.append(row);
    }

    checkSvg(d);
    checkHtml(d);
    checkMarkdown(d);
    checkCsv(d);
    checkTsv(g);
    checkTerminalText(d);
    return 0;
}
