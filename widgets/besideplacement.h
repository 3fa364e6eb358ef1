#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of the main window's opens: beside the main window, not
// over what it would hide there.
namespace BesidePlacement {

// The top-left corner, on `screen`, for a window whose frame is `frame`:
// right of `mainFrame`, else left of it, below it or above it, wholly on the
// screen. Where none of these has the room, over the main window, clear of
// each of `keepClear`, as close to its right edge and to the top of the
// screen as that allows; where no place is clear, the screen's bottom right
// corner.
QPoint position(const QSize &frame, const QRect &mainFrame, const QRect &screen,
                const QList<QRect> &keepClear);

// Moves `window` there, beside `mainWindow`, clear of the part of it that
// the widgets `keepClear` span together.
void place(QWidget *window, const QWidget *mainWindow, const QList<const QWidget *> &keepClear);

} // namespace BesidePlacement
