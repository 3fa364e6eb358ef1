#pragma once

#include "diagram.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;
class QPainter;

// A diagram drawn as a picture: the table (row names, numbered cycle columns,
// each cell's text bold in its colour), the legend and the statistics line
// under it, on white. Needs a QGuiApplication for its fonts; no widgets.
namespace DiagramPicture {
// Size in logical pixels.
QSize size(const DiagramDocument &d);
// Where cell (row, column) of the grid is drawn; row and column -1 are the
// heading row and the column of row names.
QRect cellRect(const DiagramDocument &d, int row, int column);
void paint(QPainter &painter, const DiagramDocument &d);
// The picture at `scale` device pixels per logical pixel.
QImage image(const DiagramDocument &d, qreal scale);
// Each drawn text stays text in the SVG (searchable, selectable).
bool writeSvg(QIODevice *device, const DiagramDocument &d);
// One page the size of the picture.
bool writePdf(QIODevice *device, const DiagramDocument &d);
} // namespace DiagramPicture

enum class DiagramFormat { Png, Svg, Pdf, Csv, Html, Unknown };
// By the file name's extension, in any letter case.
DiagramFormat diagramFormatOf(const QString &fileName);

// Writes the diagram to `fileName` in the form its extension names: PNG at
// twice the picture's size, SVG, PDF, CSV (the statistics line after a blank
// row) or HTML. Empty on success, else a message for the user; on failure an
// existing file of that name is left as it was.
QString writeDiagramFile(const QString &fileName, const DiagramDocument &d);
