// Every form a diagram is exported in, written and read back, and the ways
// writing can fail without harming what was there.

#include <QtGui>
#include <QtTest>

#include "diagramfile.h"
#include "modelgrid.h"

using namespace modeltest;

// The tests share two documents built once from the same program, one with stages as rows and one
// with instructions, and write into one temporary folder. The format tests write a file and
// examine its contents, the escape tests send small texts through a converter or the SVG writer,
// and failures() compares the folder before and after a refused write.
class TestDiagramFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formatByExtension_data();
    void formatByExtension();
    void png();
    void svg_data();
    void svg();
    void pdf();
    void csv();
    void html();
    void markdown();
    void visibleControls_data();
    void visibleControls();
    void svgControlCharacters_data();
    void svgControlCharacters();
    void markdownEscapes_data();
    void markdownEscapes();
    void lineBreaksInFields();
    void failures_data();
    void failures();
    void replacesAnExistingFile();

private:
    // Shared by all tests and not emptied between them, so a later test may find files of an
    // earlier one.
    QTemporaryDir dir;
    // Filled in initTestCase() and only read afterwards; a test that changed one would alter what
    // later tests expect.
    DiagramDocument stageDoc;
    DiagramDocument instructionDoc;
    // An empty name gives the folder itself, which failures() uses to list it.
    QString path(const QString &name) const { return dir.filePath(name); }
};

namespace {

const QString statistics = QStringLiteral("Cycles: 9   Instructions: 4");

// A taken branch with forwarding and prediction: forwarded, predicted and
// NOP cells all occur.
DiagramDocument documentOf(DiagramLayout layout)
{
    // add writes R1 and beq reads it right after, which calls for forwarding. beq compares R1 with
    // itself, so the branch is taken whatever the value, and the sub between it and L is jumped
    // over.
    auto run = runProgram({"add R1 R2 R3", "beq R1 R1 L", "sub R4 R5 R6", "L:", "or R7 R1 R8"}, "fwd+pred");
    return DiagramDocument{diagramGrid(snapshot(run->model), layout), pipelineLegend(), statistics};
}

QByteArray readAll(const QString &file)
{
    // A file that cannot be opened reads as empty, so the caller's comparison fails instead of the
    // test stopping here.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// All the texts a document shows: names, numbers, cells, legend, statistics.
QStringList shownTexts(const DiagramDocument &d)
{
    // Columns are numbered from 1, as the diagram shows them. Empty cells are left out because
    // they draw no text, and duplicates go because callers only ask whether a text is present.
    QStringList t{d.grid.corner};
    t += d.grid.rows;
    for (int c = 1; c <= d.grid.columns; ++c)
        t << QString::number(c);
    for (const QList<TableCell> &row : d.grid.cells)
        for (const TableCell &c : row)
            if (!c.text.isEmpty())
                t << c.text;
    for (const LegendEntry &e : d.legend)
        t << e.text;
    t << d.statistics;
    t.removeDuplicates();
    return t;
}

// The SVG's texts, each as one string, in the order drawn; false when the
// file is not well-formed XML.
bool svgTexts(const QByteArray &svg, QStringList *texts, QString *error)
{
    // The reader may deliver one text in several pieces, for instance around an entity, so the
    // pieces are gathered until the end tag. Outside a text element characters are ignored. A
    // syntax error also ends the loop, since atEnd() is then true, and hasError() tells the two
    // ends apart.
    QXmlStreamReader xml(svg);
    QString current;
    int depthInText = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
            ++depthInText;
            current.clear();
        } else if (xml.isCharacters() && depthInText > 0) {
            current += xml.text();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("text")) {
            --depthInText;
            *texts << current.trimmed();
        }
    }
    *error = xml.errorString();
    return !xml.hasError();
}

// One row named `name` with one cell of `text`.
DiagramDocument oneCell(const QString &name, const QString &text)
{
    DiagramGrid g;
    // The smallest grid the writers accept here: one row, one column, no legend and no statistics,
    // so the output holds little besides the two texts under test.
    g.layout = DiagramLayout::InstructionRows;
    g.corner = QStringLiteral("instruction");
    g.rows = {name};
    g.columns = 1;
    g.cells = {{TableCell{text, CellColor::normal(), CellCause()}}};
    return DiagramDocument{g, {}, QString()};
}

// Whether some pixel inside `rect` (logical pixels) has exactly `colour`.
bool holdsColour(const QImage &img, const QRect &rect, const QColor &colour)
{
    // With a ratio of 2 a logical rectangle at (10, 20) sized 30 x 15 becomes device pixels from
    // (20, 40), sized 60 x 30. The rectangle must lie within the image, because pixelColor() has
    // no valid colour to give outside it.
    const qreal k = img.devicePixelRatio();
    const QRect device(QPoint(int(rect.left() * k), int(rect.top() * k)), rect.size() * k);
    // bottom() and right() are the last pixels inside a QRect, hence <=. The match is exact apart
    // from transparency, so a blended edge of a letter does not count; one pixel of full colour is
    // enough.
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (img.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

void TestDiagramFiles::initTestCase()
{
    quietTrace();
    QVERIFY(dir.isValid());
    stageDoc = documentOf(DiagramLayout::StageRows);
    instructionDoc = documentOf(DiagramLayout::InstructionRows);
    // One row for each pipeline stage; html() relies on this 5 for its counts of rows and cells.
    QCOMPARE(stageDoc.grid.rows.size(), 5);
    QVERIFY(instructionDoc.grid.rows.size() >= 4);
}

void TestDiagramFiles::formatByExtension_data()
{
    QTest::addColumn<QString>("name");
    // The enum travels as an int, so a mismatch is reported by number.
    QTest::addColumn<int>("format");
    QTest::newRow("png") << "a.png" << int(DiagramFormat::Png);
    // Case does not matter, and only what follows the last dot decides: a.b.csv is CSV, while
    // "png." has nothing after its dot and is unknown.
    QTest::newRow("upper case") << "A.PNG" << int(DiagramFormat::Png);
    QTest::newRow("svg") << "dir.x/a.svg" << int(DiagramFormat::Svg);
    QTest::newRow("pdf") << "a.pdf" << int(DiagramFormat::Pdf);
    QTest::newRow("csv") << "a.b.csv" << int(DiagramFormat::Csv);
    QTest::newRow("html") << "a.html" << int(DiagramFormat::Html);
    QTest::newRow("htm") << "a.htm" << int(DiagramFormat::Html);
    QTest::newRow("none") << "diagram" << int(DiagramFormat::Unknown);
    QTest::newRow("other") << "a.jpg" << int(DiagramFormat::Unknown);
    QTest::newRow("only a dot") << "png." << int(DiagramFormat::Unknown);
}

void TestDiagramFiles::formatByExtension()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(diagramFormatOf(name)), format);
}

// Twice the picture's size, white around, grey headings, and each coloured
// cell drawn in its own colour.
void TestDiagramFiles::png()
{
    const DiagramDocument &d = stageDoc;
    // writeDiagramFile() returns an empty string for success and the message otherwise, so
    // comparing with QString() prints the reason when it fails.
    QCOMPARE(writeDiagramFile(path("d.png"), d), QString());
    QCOMPARE(readAll(path("d.png")).left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QImage img(path("d.png"));
    QVERIFY(!img.isNull());
    const QSize logical = DiagramPicture::size(d);
    QVERIFY(logical.width() > 200 && logical.height() > 100);
    QCOMPARE(img.size(), logical * 2);
    // The ratio is set by hand so that holdsColour() can take logical rectangles. It leaves
    // img.size() unchanged, and pixelColor() still counts device pixels, which is why the corner
    // check below multiplies by 2 itself.
    img.setDevicePixelRatio(2);

    QCOMPARE(img.pixelColor(1, 1), QColor(Qt::white));
    // Index -1 addresses the headings, so row -1 and column -1 meet in the corner cell. The point
    // looked at is 4 device pixels, or 2 logical ones, inside its edge.
    const QRect corner = DiagramPicture::cellRect(d, -1, -1);
    QCOMPARE(img.pixelColor(corner.left() * 2 + 4, corner.top() * 2 + 4), QColor(240, 240, 240));
    int checked = 0;
    for (int r = 0; r < d.grid.cells.size(); ++r)
        for (int c = 0; c < d.grid.columns; ++c) {
            const TableCell &cell = d.grid.cells[r][c];
            const QRect rect = DiagramPicture::cellRect(d, r, c);
            if (cell.text.isEmpty()) {
                // The rectangle is drawn in by 2 logical pixels on each side, so that lines along
                // the cell's border are not mistaken for text.
                QVERIFY2(!holdsColour(img, rect.adjusted(2, 2, -2, -2), CellColor::normal()),
                         qPrintable(QStringLiteral("empty cell %1/%2 has ink").arg(r).arg(c)));
                continue;
            }
            QVERIFY2(holdsColour(img, rect, cell.color),
                     qPrintable(QStringLiteral("cell %1/%2 \"%3\" lacks %4")
                                    .arg(r)
                                    .arg(c)
                                    .arg(cell.text, cell.color.name())));
            ++checked;
        }
    // Guards against a hollow pass: were nearly every cell empty, the loop above would have
    // compared almost no colours.
    QVERIFY(checked >= 20);
    // the legend's lines, each in its colour, under the table
    const QRect below(0, DiagramPicture::cellRect(d, int(d.grid.rows.size()), 0).top(), logical.width(),
                      logical.height() - DiagramPicture::cellRect(d, int(d.grid.rows.size()), 0).top());
    for (const LegendEntry &e : d.legend)
        QVERIFY2(holdsColour(img, below, e.color), qPrintable(e.text));
}

void TestDiagramFiles::svg_data()
{
    QTest::addColumn<bool>("instructions");
    QTest::newRow("stage rows") << false;
    QTest::newRow("instruction rows") << true;
}

// Well-formed XML, and every text the diagram shows present as text.
void TestDiagramFiles::svg()
{
    QFETCH(bool, instructions);
    const DiagramDocument &d = instructions ? instructionDoc : stageDoc;
    QCOMPARE(writeDiagramFile(path("d.svg"), d), QString());
    QXmlStreamReader xml(readAll(path("d.svg")));
    QStringList texts;
    QString root;
    // Gathers texts the way svgTexts() does, and also keeps the first element's name, which is the
    // root of the document.
    int depthInText = 0;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (root.isEmpty())
                root = xml.name().toString();
            if (xml.name() == QLatin1String("text")) {
                ++depthInText;
                current.clear();
            }
        } else if (xml.isCharacters() && depthInText > 0) {
            current += xml.text();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("text")) {
            --depthInText;
            texts << current.trimmed();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, QStringLiteral("svg"));
    // Only presence is checked: neither the order nor the number of times a text is drawn matters
    // here.
    for (const QString &t : shownTexts(d))
        QVERIFY2(texts.contains(t), qPrintable(QStringLiteral("\"%1\" is not a text of the SVG").arg(t)));
}

void TestDiagramFiles::pdf()
{
    QCOMPARE(writeDiagramFile(path("d.pdf"), instructionDoc), QString());
    const QByteArray bytes = readAll(path("d.pdf"));
    QVERIFY(bytes.startsWith("%PDF-1."));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    // The lookahead skips /Type /Pages, the node that lists the pages, so that only real page
    // objects are counted.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // decoding.
    QCOMPARE(QString::fromLatin1(bytes).count(page), 1);
    // one page the picture's size, in points at 96 pixels per inch
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(bytes));
    QVERIFY(m.hasMatch());
    const QSize logical = DiagramPicture::size(instructionDoc);
    // A point is 1/72 inch, so a pixel is 72 / 96 = 0.75 points: 400 pixels make 300 points. The
    // margin of 2 points allows for rounding of the page size.
    QVERIFY(qAbs(m.captured(1).toDouble() - logical.width() * 0.75) < 2);
    QVERIFY(qAbs(m.captured(2).toDouble() - logical.height() * 0.75) < 2);
}

void TestDiagramFiles::csv()
{
    QCOMPARE(writeDiagramFile(path("d.csv"), instructionDoc), QString());
    const QStringList lines = QString::fromUtf8(readAll(path("d.csv"))).split('\n');
    const DiagramGrid &g = instructionDoc.grid;
    // With 5 rows that is 9 pieces: split() yields an empty last one after the final newline.
    QCOMPARE(lines.size(), g.rows.size() + 4); // heading, rows, blank, statistics, final newline
    QStringList heading{"instruction"};
    for (int c = 1; c <= g.columns; ++c)
        heading << QString::number(c);
    QCOMPARE(lines[0], heading.join(','));
    // Names and cells are joined as they are, which holds as long as the sample program has no
    // text that CSV must quote; lineBreaksInFields() covers quoting. Row r stands at line r + 1,
    // after the heading.
    for (int r = 0; r < g.rows.size(); ++r) {
        QStringList row{g.rows[r]};
        for (const TableCell &c : g.cells[r])
            row << c.text;
        QCOMPARE(lines[r + 1], row.join(','));
    }
    QCOMPARE(lines[g.rows.size() + 1], QString());
    QCOMPARE(lines[g.rows.size() + 2], statistics);
    QCOMPARE(lines.last(), QString());
}

void TestDiagramFiles::html()
{
    QCOMPARE(writeDiagramFile(path("d.htm"), stageDoc), QString());
    const QString page = QString::fromUtf8(readAll(path("d.htm")));
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    // The heading row and the five stage rows.
    QCOMPARE(page.count("<tr>"), 6);
    // The space after td restricts the count to cells with attributes, and the total leaves no
    // room for row names or headings written that way.
    QCOMPARE(page.count("<td "), 5 * stageDoc.grid.columns);
    QVERIFY(page.contains(">add</td>"));
    // Colours are matched as lower-case hex, the form QColor::name() gives, so the case of the
    // digits matters in this search.
    QVERIFY(page.contains("color:#ffff00")); // forwarded
    QVERIFY(page.contains("color:#9932cc")); // predicted
    QVERIFY(page.contains("color:#2e8b57")); // NOP
    // The whole end of the style is matched, so changing the order or spacing of its properties in
    // the writer means changing this text too.
    for (const LegendEntry &e : stageDoc.legend)
        QVERIFY(page.contains(
            QStringLiteral("color:%1;font-weight:bold;font-family:Times,serif;margin:4px 0\">%2</p>")
                .arg(e.color.name(), e.text)));
    QVERIFY(page.contains(">" + statistics + "</p>"));
}

void TestDiagramFiles::markdown()
{
    const QStringList lines = toMarkdown(instructionDoc).split('\n');
    const DiagramGrid &g = instructionDoc.grid;
    // The row names add one column, and n fields in a line need n + 1 bars: 9 cycles give 10
    // fields and 11 bars.
    QCOMPARE(lines[0].count('|'), g.columns + 2);
    QVERIFY(lines[1].startsWith("|---|:-:|"));
    QCOMPARE(lines.mid(2, g.rows.size()).filter(QRegularExpression("^\\| .* \\|$")).size(), g.rows.size());
    // One line of letters explains the marks here, where the other forms have a legend in colour.
    QVERIFY(lines.contains("F=forwarded  D=delayed (NOP)  P=predicted"));
    QVERIFY(lines.contains(statistics));
}

void TestDiagramFiles::visibleControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("clean text stays") << "lw R1 0(R2)\tx\n"
                                      << "lw R1 0(R2)\tx\n";
    // The literal is split after \x07 because a hex escape takes every hex digit that follows:
    // \x07b would be the single character 0x7b.
    QTest::newRow("a title sequence") << "a\x1b]0;pwned\x07"
                                         "b"
                                      << "a\\x1b]0;pwned\\x07b";
    QTest::newRow("clear screen") << "\x1b[2J"
                                  << "\\x1b[2J";
    // Built from QChar(0), since a plain literal would end at the NUL when turned into a QString.
    QTest::newRow("NUL and CR") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("\rb"))
                                << "a\\x00\\x0db";
    QTest::newRow("DEL and C1 CSI") << QString(QChar(0x7f)) + QChar(0x9b) << "\\x7f\\x9b";
    QTest::newRow("non-characters") << QString(QChar(0xfffe)) + QChar(0xffff) << "\\ufffe\\uffff";
    // Half a pair is no character and is escaped, while in the next row both halves together form
    // one and stay.
    QTest::newRow("a lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("x") << "\\ud800x";
    QTest::newRow("a surrogate pair stays") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    QTest::newRow("other letters stay") << QStringLiteral("ä → ü\u00a0") << QStringLiteral("ä → ü\u00a0");
}

void TestDiagramFiles::visibleControls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(withVisibleControls(text), shown);
}

void TestDiagramFiles::svgControlCharacters_data()
{
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ESC") << "\x1b[2J"
                         << "\\x1b[2J";
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "a\\x00b";
    QTest::newRow("BEL in a title sequence") << "\x1b]0;x\x07"
                                             << "\\x1b]0;x\\x07";
    // (tab is kept; line feed to carriage return end the editor's line)
    QTest::newRow("every C0 character a line can hold")
        <<
        [] {
            // From 1 to 0x1f there are 31 characters; without tab and the four from line feed to
            // carriage return 26 remain, 8 before the gap and 18 after it, as in the expected
            // text.
            QString s;
            for (char16_t u = 1; u < 0x20; ++u)
                if (u != u'\t' && (u < u'\n' || u > u'\r'))
                    s += QChar(u);
            return s;
        }()
        << "\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x0e\\x0f\\x10\\x11\\x12"
           "\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d\\x1e\\x1f";
    QTest::newRow("U+FFFE") << QString(QChar(0xfffe)) << "\\ufffe";
}

// A program line's control characters still give a file XML can read, in
// which they stand as visible escapes.
void TestDiagramFiles::svgControlCharacters()
{
    QFETCH(QString, operand);
    QFETCH(QString, shown);
    auto run = runProgram({"add R1 R2 R3", "sub R4 R5 " + operand}, "");
    const DiagramDocument d{diagramGrid(snapshot(run->model), DiagramLayout::InstructionRows),
                            pipelineLegend(), statistics};
    // The grid must still hold the raw characters, which shows that the escapes found below come
    // from the writing and not from the model. value(1) gives an empty text if the row is absent,
    // so the comparison fails without an index error.
    QCOMPARE(d.grid.rows.value(1), "sub R4 R5 " + operand);
    QCOMPARE(writeDiagramFile(path("c.svg"), d), QString());
    QStringList texts;
    QString error;
    QVERIFY2(svgTexts(readAll(path("c.svg")), &texts, &error), qPrintable(error));
    QVERIFY2(texts.contains("sub R4 R5 " + shown), qPrintable(texts.join(" / ")));
}

void TestDiagramFiles::markdownEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("a script") << "<script>alert(1)</script>"
                              << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // The ampersand of a ready-made entity is escaped once more, so a reader sees &amp; as typed.
    // In the script row &lt; keeps a single ampersand, so what the escaping itself adds must not
    // be escaped again.
    QTest::newRow("an entity") << "&amp;"
                               << "&amp;amp;";
    QTest::newRow("emphasis") << "*a* _b_"
                              << "\\*a\\* \\_b\\_";
    QTest::newRow("code") << "`x`"
                          << "\\`x\\`";
    // Escaping the brackets is enough to stop both link and image, so the exclamation mark and the
    // parentheses stay as they are.
    QTest::newRow("a link and an image") << "![i](u) [a](b)"
                                         << "!\\[i\\](u) \\[a\\](b)";
    QTest::newRow("strike-through") << "~~s~~"
                                    << "\\~\\~s\\~\\~";
    QTest::newRow("a column rule") << "a|b"
                                   << "a\\|b";
    QTest::newRow("a backslash") << "a\\b"
                                 << "a\\\\b";
    // Each break becomes one space, because a Markdown table row must stay on one line.
    QTest::newRow("line breaks") << "a\nb\rc"
                                 << "a b c";
    QTest::newRow("a program line stays") << "lw R1 0(R2)"
                                          << "lw R1 0(R2)";
}

// A program's text is shown as written, never read as markup, in the row
// names and the cells alike.
void TestDiagramFiles::markdownEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const QStringList lines = toMarkdown(oneCell(text, text)).split('\n');
    QCOMPARE(lines.value(2), "| " + written + " | " + written + " |");
}

// A carriage return inside a field would end the record for a reader: CSV
// quotes it, the clipboard's tab-separated text makes it a space.
void TestDiagramFiles::lineBreaksInFields()
{
    const DiagramDocument d = oneCell("a\rb", "c\nd");
    // Inside the quotes both breaks are kept as they are. Only the grid is passed, so no
    // statistics follow the row.
    QCOMPARE(toCsv(d.grid), QStringLiteral("instruction,1\n\"a\rb\",\"c\nd\"\n"));
    QCOMPARE(toTsv(d.grid), QStringLiteral("instruction\t1\na b\tc d\n"));
}

void TestDiagramFiles::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The names refer to what failures() puts in the folder: folder.svg is a directory and
    // plain.txt a file, so a path below plain.txt cannot exist. The last row aims at plain.txt
    // itself, which the refused write must leave alone.
    QTest::newRow("no such folder") << "missing/d.png"
                                    << "Could not write";
    QTest::newRow("a folder of that name") << "folder.svg"
                                           << "Could not write";
    QTest::newRow("a file as folder") << "plain.txt/d.pdf"
                                      << "Could not write";
    QTest::newRow("unknown extension") << "plain.txt"
                                       << "must end in .png, .svg, .pdf, .csv or .html";
}

// A clear message, and nothing created or changed: the folder stays a
// folder, the file keeps its bytes.
void TestDiagramFiles::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Runs again for every row: mkpath() also succeeds when the folder is already there, and
    // plain.txt is written anew, so no row depends on the one before.
    QDir(path(QString())).mkpath("folder.svg");
    QFile plain(path("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("kept\n");
    plain.close();
    // Hidden entries are listed too, so a temporary file left behind by a failed write would show
    // up in the second listing.
    const QStringList before =
        QDir(path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const QString error = writeDiagramFile(path(name), stageDoc);
    QVERIFY2(error.contains(message), qPrintable(error));
    // The message must name the file, but need not give its folder.
    QVERIFY2(error.contains(QFileInfo(name).fileName()), qPrintable(error));
    QCOMPARE(QDir(path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(readAll(path("plain.txt")), QByteArray("kept\n"));
    QVERIFY(QFileInfo(path("folder.svg")).isDir());
}

void TestDiagramFiles::replacesAnExistingFile()
{
    QFile f(path("old.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old contents that are longer than the new ones would be, old contents, old contents\n");
    f.close();
    QCOMPARE(writeDiagramFile(path("old.csv"), stageDoc), QString());
    // Comparing the whole file with toCsv() proves that none of the old bytes are left, before or
    // after the new ones.
    QCOMPARE(QString::fromUtf8(readAll(path("old.csv"))), toCsv(stageDoc));
}

// Unlike a test without an application object, this one draws text into pictures, and Qt needs a
// running GUI application for its fonts.
QTEST_MAIN(TestDiagramFiles)
#include "tst_diagram_files.moc"
