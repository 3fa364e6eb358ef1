/*
 * Measures a diagram document, paints it, and writes it as an image, SVG, PDF or text file. One
 * measuring pass turns the texts into column widths, row height and a total size; size, cellRect
 * and paint each repeat it, so they agree only when given the same texts. The image, SVG and PDF
 * writers take that size first, set up their target to match and then run the shared paint
 * routine. The file writer picks a form by extension and replaces the target only after the whole
 * write has succeeded.
 */
#include "diagramfile.h"

#include "look.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace {

constexpr int Margin = 12;
// Added once to the widest text of a column, so centred text keeps about 8 pixels on either side.
constexpr int CellPadding = 16;
constexpr int LineGap = 4;
// PDF pages and SVG sizes are given at this many pixels per inch, so that
// one logical pixel of the picture is one pixel there too.
constexpr int PdfResolution = 96;

QFont font(int pixelSize, bool bold)
{
    QFont f(Look::fontFamily());
    // A pixel size, unlike a point size, does not depend on the device's resolution, so widths
    // measured without a painter also hold on the image, SVG and PDF.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont cellFont()
{
    return font(16, true);
}
QFont headFont()
{
    return font(14, false);
}
QFont legendFont()
{
    return font(14, true);
}

// Rounds up, so that a rectangle is not a fraction narrower than its text: 40.2 becomes 41.
int advance(const QFontMetricsF &fm, const QString &s)
{
    return int(std::ceil(fm.horizontalAdvance(s)));
}

// Where everything goes, in logical pixels.
struct Layout {
    int rowHeight = 0;
    int nameWidth = 0;
    // One width per cycle column, padding included; paint indexes it with the same column numbers.
    QList<int> columnWidth;
    // Name column plus cycle columns, without the margins.
    int tableWidth = 0;
    int tableHeight = 0;
    int legendLine = 0;
    QSize size;

    explicit Layout(const DiagramDocument &d)
    {
        const DiagramGrid &g = d.grid;
        const QFontMetricsF cell(cellFont()), head(headFont()), legend(legendFont());
        // Heading and cell rows share one height, so the taller of the two fonts decides it.
        rowHeight = int(std::ceil(qMax(cell.height(), head.height()))) + 10;
        nameWidth = advance(head, g.corner);
        for (const QString &r : g.rows)
            nameWidth = qMax(nameWidth, advance(head, r));
        nameWidth += CellPadding;
        tableWidth = nameWidth;
        for (int c = 0; c < g.columns; ++c) {
            int w = advance(head, QString::number(c + 1));
            // A row may hold fewer cells than there are columns; its missing cells do not count
            // towards the width.
            for (const QList<TableCell> &row : g.cells)
                if (c < row.size())
                    w = qMax(w, advance(cell, row[c].text));
            // A column is at least as wide as a row is high. With a row height of 31, a widest
            // text of 9 gives 25 and is raised to 31, while one of 20 gives 36.
            columnWidth.append(qMax(w + CellPadding, rowHeight));
            tableWidth += columnWidth.last();
        }
        tableHeight = rowHeight * int(g.rows.size() + 1);

        legendLine = int(std::ceil(legend.height())) + LineGap;
        int width = tableWidth;
        int height = tableHeight;
        const bool under = !d.legend.isEmpty() || !d.statistics.isEmpty();
        // The gap between table and legend; paint starts its first line below the table by the
        // same amount, so the two must change together.
        if (under)
            height += LineGap * 2;
        for (const LegendEntry &e : d.legend) {
            // A long line below the table widens the picture but not the table.
            width = qMax(width, advance(legend, e.text));
            height += legendLine;
        }
        if (!d.statistics.isEmpty()) {
            width = qMax(width, advance(QFontMetricsF(headFont()), d.statistics));
            height += legendLine;
        }
        size = QSize(width + 2 * Margin, height + 2 * Margin);
    }
};

} // namespace

QSize DiagramPicture::size(const DiagramDocument &d)
{
    return Layout(d).size;
}

QRect DiagramPicture::cellRect(const DiagramDocument &d, int row, int column)
{
    // Lays out the whole document on every call, which adds up when asked for many cells.
    const Layout l(d);
    int x = Margin;
    if (column >= 0)
        x += l.nameWidth;
    for (int c = 0; c < column && c < l.columnWidth.size(); ++c)
        x += l.columnWidth[c];
    // For a column past the last, value() gives width 0 and x stays at the table's right edge.
    const int width = column < 0 ? l.nameWidth : l.columnWidth.value(column);
    // The + 1 skips the heading row: row 0 starts one row height below the margin, and row -1 at
    // the margin itself.
    return QRect(x, Margin + (row + 1) * l.rowHeight, width, l.rowHeight);
}

void DiagramPicture::paint(QPainter &p, const DiagramDocument &d)
{
    const Layout l(d);
    const DiagramGrid &g = d.grid;
    // Paired with the restore at the end, so the caller gets its pen and font back.
    p.save();
    p.fillRect(QRect(QPoint(0, 0), l.size), Qt::white);

    // heading row and row names on grey
    const QColor headFill(240, 240, 240), rule(192, 192, 192);
    p.fillRect(QRect(Margin, Margin, l.tableWidth, l.rowHeight), headFill);
    p.fillRect(QRect(Margin, Margin, l.nameWidth, l.tableHeight), headFill);

    p.setFont(headFont());
    p.setPen(Qt::black);
    p.drawText(QRect(Margin, Margin, l.nameWidth, l.rowHeight), Qt::AlignCenter, g.corner);
    int x = Margin + l.nameWidth;
    for (int c = 0; c < g.columns; ++c) {
        p.drawText(QRect(x, Margin, l.columnWidth[c], l.rowHeight), Qt::AlignCenter, QString::number(c + 1));
        x += l.columnWidth[c];
    }
    for (int r = 0; r < g.rows.size(); ++r)
        p.drawText(QRect(Margin, Margin + (r + 1) * l.rowHeight, l.nameWidth, l.rowHeight), Qt::AlignCenter,
                   g.rows[r]);

    p.setFont(cellFont());
    for (int r = 0; r < g.cells.size(); ++r) {
        x = Margin + l.nameWidth;
        for (int c = 0; c < g.columns && c < g.cells[r].size(); ++c) {
            const TableCell &cell = g.cells[r][c];
            if (!cell.text.isEmpty()) {
                // A cell without a valid colour is drawn black.
                p.setPen(cell.color.isValid() ? cell.color : QColor(Qt::black));
                p.drawText(QRect(x, Margin + (r + 1) * l.rowHeight, l.columnWidth[c], l.rowHeight),
                           Qt::AlignCenter, cell.text);
            }
            x += l.columnWidth[c];
        }
    }

    // The rules come after the grey fills, which would otherwise cover them.
    p.setPen(QPen(rule, 1));
    // One more line than there are rows, heading included: 5 named rows need 7 lines, r from 0 to
    // 6.
    for (int r = 0; r <= g.rows.size() + 1; ++r)
        p.drawLine(Margin, Margin + r * l.rowHeight, Margin + l.tableWidth, Margin + r * l.rowHeight);
    x = Margin;
    // Draws the left edge of each column, with -1 for the name column; x then stands at the right
    // edge, which the line after the loop closes.
    for (int c = -1; c < g.columns; ++c) {
        p.drawLine(x, Margin, x, Margin + l.tableHeight);
        x += c < 0 ? l.nameWidth : l.columnWidth[c];
    }
    p.drawLine(x, Margin, x, Margin + l.tableHeight);

    int y = Margin + l.tableHeight + 2 * LineGap;
    p.setFont(legendFont());
    for (const LegendEntry &e : d.legend) {
        p.setPen(e.color);
        p.drawText(QRect(Margin, y, l.size.width() - 2 * Margin, l.legendLine),
                   Qt::AlignLeft | Qt::AlignVCenter, e.text);
        y += l.legendLine;
    }
    if (!d.statistics.isEmpty()) {
        p.setFont(headFont());
        p.setPen(Qt::black);
        p.drawText(QRect(Margin, y, l.size.width() - 2 * Margin, l.legendLine),
                   Qt::AlignLeft | Qt::AlignVCenter, d.statistics);
    }
    p.restore();
}

QImage DiagramPicture::image(const DiagramDocument &d, qreal scale)
{
    const QSize logical = size(d);
    // At scale 2 a 300 by 200 picture gets 600 by 400 pixels; the device pixel ratio lets paint
    // keep working in logical coordinates.
    QImage img(logical * scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, d);
    return img;
}

namespace {
// The document with every text as XML allows it: a program line's control
// characters become visible escapes instead of making the file unreadable.
DiagramDocument xmlSafe(DiagramDocument d)
{
    d.grid = withTexts(d.grid, withVisibleControls);
    for (LegendEntry &e : d.legend)
        e.text = withVisibleControls(e.text);
    d.statistics = withVisibleControls(d.statistics);
    return d;
}
} // namespace

bool DiagramPicture::writeSvg(QIODevice *device, const DiagramDocument &original)
{
    const DiagramDocument d = xmlSafe(original);
    // Measured on the escaped texts, because an escape such as "\x1b" is wider than the character
    // it replaces.
    const QSize logical = size(d);
    QSvgGenerator svg;
    svg.setOutputDevice(device);
    svg.setSize(logical);
    svg.setViewBox(QRect(QPoint(0, 0), logical));
    svg.setTitle(QStringLiteral("Pipeline diagram"));
    svg.setResolution(PdfResolution);
    QPainter p;
    if (!p.begin(&svg))
        return false;
    paint(p, d);
    // Ended explicitly so that a failure to finish is reported; the painter's destructor would
    // drop the result.
    return p.end();
}

bool DiagramPicture::writePdf(QIODevice *device, const DiagramDocument &d)
{
    const QSize logical = size(d);
    QPdfWriter pdf(device);
    pdf.setTitle(QStringLiteral("Pipeline diagram"));
    pdf.setResolution(PdfResolution);
    // A point is 1/72 inch and a pixel here 1/96, so 960 pixels become 720 points.
    const QSizeF points = QSizeF(logical) * 72.0 / PdfResolution;
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // ExactMatch keeps the page from being swapped for a standard size that is merely close. The
    // page must be set before the painter begins, since it shapes the first page.
    if (!pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch)))
        return false;
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    paint(p, d);
    return p.end();
}

DiagramFormat diagramFormatOf(const QString &fileName)
{
    // Only the part after the last dot counts: "run.v2.PNG" gives "png", and a name without a dot
    // ends up as Unknown.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("png"))
        return DiagramFormat::Png;
    if (ext == QLatin1String("svg"))
        return DiagramFormat::Svg;
    if (ext == QLatin1String("pdf"))
        return DiagramFormat::Pdf;
    if (ext == QLatin1String("csv"))
        return DiagramFormat::Csv;
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return DiagramFormat::Html;
    return DiagramFormat::Unknown;
}

QString writeDiagramFile(const QString &fileName, const DiagramDocument &d)
{
    const QString shown = QFileInfo(fileName).fileName();
    const DiagramFormat format = diagramFormatOf(fileName);
    // Decided before anything is opened, so an unsupported name touches no file.
    if (format == DiagramFormat::Unknown)
        return QStringLiteral(
                   "Could not export to \"%1\": the name must end in .png, .svg, .pdf, .csv or .html.")
            .arg(shown);
    const auto failed = [&](const QString &why) {
        return QStringLiteral("Could not write \"%1\": %2.").arg(fileName, why);
    };

    // Written beside the target and moved over it only once complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    bool made = false;
    switch (format) {
    case DiagramFormat::Png:
        made = DiagramPicture::image(d, 2).save(&file, "PNG");
        break;
    case DiagramFormat::Svg:
        made = DiagramPicture::writeSvg(&file, d);
        break;
    case DiagramFormat::Pdf:
        made = DiagramPicture::writePdf(&file, d);
        break;
    case DiagramFormat::Csv:
        // write() returns -1 on failure.
        made = file.write(toCsv(d).toUtf8()) >= 0;
        break;
    case DiagramFormat::Html:
        made = file.write(toHtmlDocument(d).toUtf8()) >= 0;
        break;
    // Already turned away above; listed to keep the switch complete.
    case DiagramFormat::Unknown:
        break;
    }
    // Both are checked, because the file can hold a write error even when the writer reported
    // success.
    if (!made || file.error() != QFileDevice::NoError) {
        // Read before cancelWriting, which sets an error of its own and would hide the real
        // reason.
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("the document could not be made");
        file.cancelWriting();
        return failed(why);
    }
    // The target is replaced here, and this step can still fail.
    if (!file.commit())
        return failed(file.errorString());
    return QString();
}
