#pragma once

#include <QString>
#include <QWidget>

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

    void DisplayLocation(int x, int y, int w, int h);
    void setBColors(int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2);
    void setFColors(int r, int g, int b, int a);
    void setLabel(QString s);

    QPushButton *gb;
    // The normal background. Style sheets carry no alpha, so A1 and A2 never show.
    int R1 = 0, G1 = 0, B1 = 0, A1 = 255;
    int R2, G2, B2, A2;                   // the hover background
    int R3 = 0, G3 = 0, B3 = 0, A3 = 255; // the text
    QString buttonlabel;
    bool IsPixmap;

public slots:
    void GenericButtonChangeColor();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    static QString backgroundStyle(int r, int g, int b);
    void showNormal();
    void showHover();
};
