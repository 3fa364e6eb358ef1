#include "genericbutton.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "keptpalettestyle.h"

GenericButton::GenericButton(QWidget *parent)
    : QWidget(parent)
    , gb(new QPushButton)
{
    // Before any style sheet, which draws through it.
    gb->setStyle(KeptPaletteStyle::instance());
    gb->setFont(QFont(Look::fontFamily(), 13, QFont::Bold));
    gb->setMouseTracking(true);

    connect(gb, &QPushButton::clicked, this, &GenericButton::GenericButtonChangeColor);
    // Moves over gb are not taken by the push button and pass on to us.
    setMouseTracking(true);

    auto *layout = new QVBoxLayout;
    layout->addWidget(gb);
    setLayout(layout);
}

void GenericButton::DisplayLocation(int x, int y, int w, int h)
{
    gb->setGeometry(x, y, w, h);
}

void GenericButton::setBColors(int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2)
{
    normal = QColor(r1, g1, b1, a1);
    hover = QColor(r2, g2, b2, a2);
    showNormal();
}

void GenericButton::setFColors(int r, int g, int b, int a)
{
    text = QColor(r, g, b, a);
    QPalette pal = gb->palette();
    pal.setColor(gb->foregroundRole(), text);
    gb->setPalette(pal);
}

void GenericButton::setLabel(QString s)
{
    gb->setText(s);
}

void GenericButton::GenericButtonChangeColor()
{
    const QColor &c = Look::ButtonClickedBlue;
    setSheet(QStringLiteral("background-color: rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()));
}

void GenericButton::mouseMoveEvent(QMouseEvent * /*event*/)
{
    if (gb->underMouse())
        showHover();
    else
        showNormal();
}

QString GenericButton::backgroundStyle(const QColor &c)
{
    return QLatin1String("background-color: rgb(") + QString::number(c.red()) + QLatin1Char(',')
           + QString::number(c.green()) + QLatin1Char(',') + QString::number(c.blue()) + QLatin1Char(')');
}

// A sheet set again, even the same, is parsed and polished again: every
// window sets each button's colours twice at start (its own, then the
// contrast's), and every move of the pointer over a button asks for one.
void GenericButton::setSheet(const QString &sheet)
{
    if (gb->styleSheet() != sheet)
        gb->setStyleSheet(sheet);
}

void GenericButton::showNormal()
{
    setSheet(backgroundStyle(normal));
}

void GenericButton::showHover()
{
    setSheet(backgroundStyle(hover));
}
