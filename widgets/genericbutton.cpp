#include "genericbutton.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

GenericButton::GenericButton(QWidget *parent)
    : QWidget(parent)
    , gb(new QPushButton)
{
    QFont font(QStringLiteral("Times"), 13, QFont::Bold);
    gb->setFont(font);
    gb->setMouseTracking(true);

    IsPixmap = false;
    R2 = 0;
    G2 = 0;
    B2 = 255;
    A2 = 255;

    if (!IsPixmap) {
        connect(gb, SIGNAL(clicked()), this, SLOT(GenericButtonChangeColor()));
        // Moves over gb are not taken by the push button and pass on to us.
        setMouseTracking(true);
    }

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
    R1 = r1;
    G1 = g1;
    B1 = b1;
    A1 = a1;
    R2 = r2;
    G2 = g2;
    B2 = b2;
    A2 = a2;
    if (!IsPixmap)
        showNormal();
}

void GenericButton::setFColors(int r, int g, int b, int a)
{
    R3 = r;
    G3 = g;
    B3 = b;
    A3 = a;
    if (!IsPixmap) {
        QPalette pal = gb->palette();
        pal.setColor(gb->foregroundRole(), QColor(R3, G3, B3, A3));
        gb->setPalette(pal);
    }
}

void GenericButton::setLabel(QString s)
{
    gb->setText(s);
}

void GenericButton::GenericButtonChangeColor()
{
    gb->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 200)"));
}

void GenericButton::mouseMoveEvent(QMouseEvent *event)
{
    if (gb->underMouse()) {
        if (!IsPixmap)
            showHover();
    } else {
        showNormal();
    }
    Q_UNUSED(event);
}

QString GenericButton::backgroundStyle(int r, int g, int b)
{
    return QLatin1String("background-color: rgb(") + QString::number(r) + QLatin1Char(',')
           + QString::number(g) + QLatin1Char(',') + QString::number(b) + QLatin1Char(')');
}

void GenericButton::showNormal()
{
    gb->setStyleSheet(backgroundStyle(R1, G1, B1));
}

void GenericButton::showHover()
{
    gb->setStyleSheet(backgroundStyle(R2, G2, B2));
}
