#pragma once

#include <QCheckBox>
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include <functional>

#include "colourscheme.h"

class QLabel;
class StageTableWidget;

// The "High contrast" box of a pipeline window: the cells, the legend, the
// note and every command button take the high-contrast scheme while it is
// ticked. The choice is kept in the program's settings for the next start.
class ContrastSwitch : public QCheckBox
{
    Q_OBJECT
public:
    ContrastSwitch(QWidget *window, StageTableWidget *table);

    // A legend line: the key to the cells marked `mark`. In high contrast its
    // words stand on the mark, as the cells do (the line's cell spans the
    // grid, so only the words, not the label, are filled).
    void addLegend(QLabel *label, const QColor &mark);
    // A note drawn in the invalid lines' red.
    void addInvalidNote(QLabel *label);
    // What else the window recolours (its own parts), told the new state.
    std::function<void(bool highContrast)> alsoApply;

    // Takes the state the settings keep; the window calls it once built.
    void restore();

    // A legend line in high contrast: its words on the mark's colour.
    static QString legendHtml(const QString &text, const ColourScheme::TextLook &look);

private:
    void apply(bool on);

    struct Label {
        QLabel *label;
        QPalette specified;
        QString text;
        QColor mark;
        bool legend;
    };
    QList<Label> labels;
    QWidget *window;
    StageTableWidget *table;
};
