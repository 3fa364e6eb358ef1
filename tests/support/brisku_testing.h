#pragma once

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "clockdriver.h"

// What brisku's tests look at besides the clocks: tips and badges.

// The tooltip window while one is shown.
inline QWidget *visibleTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// Where a node's label shows its badge, as drawn: every pixel that differs
// from the background at the far end of a label wider than its badge.
inline QRect badgeOf(QWidget *node)
{
    const QImage shot = node->grab().toImage();
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() / 2);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

inline QRect onScreen(const QWidget *widget, const QRect &r)
{
    return QRect(widget->mapToGlobal(r.topLeft()), r.size());
}
