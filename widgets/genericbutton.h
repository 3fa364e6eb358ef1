#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "look.h"

class QMouseEvent;
class QPushButton;

// A push button with its own colours: a normal and a hover background, a text
// colour, and a dark blue background once clicked. Users connect to gb's
// clicked() signal directly.
class GenericButton : public QWidget
{
    Q_OBJECT
public:
    explicit GenericButton(QWidget *parent = nullptr);

    // Places gb inside the wrapper; the windows leave it to the layout.
    void DisplayLocation(int x, int y, int w, int h);
    // The normal and the hover background. Style sheets carry no alpha, so
    // a1 and a2 are kept but never show.
    void setBColors(int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2);
    void setFColors(int r, int g, int b, int a);
    // The text goes to gb; buttonlabel stays empty.
    void setLabel(QString s);

    QColor normalColor() const { return normal; }
    QColor hoverColor() const { return hover; }
    QColor textColor() const { return text; }

    QPushButton *gb;
    // Part of the button's interface, never filled.
    QString buttonlabel;
    // This button never shows a picture.
    static constexpr bool IsPixmap = false;

public slots:
    void GenericButtonChangeColor();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    static QString backgroundStyle(const QColor &c);
    void setSheet(const QString &sheet);
    void showNormal();
    void showHover();

    QColor normal = QColor(0, 0, 0);
    QColor hover = Look::Blue;
    QColor text = QColor(0, 0, 0);
};
