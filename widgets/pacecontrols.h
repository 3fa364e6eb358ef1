#pragma once

#include <QWidget>

#include "genericbutton.h"

class QDoubleSpinBox;
class QHBoxLayout;
class QKeySequence;
class QShortcut;
class StageTableWidget;

// The row that sets the pace of the reveal: "Pause" (then "Resume"),
// "Step Back", "Step", "Show All" and the speed in cycles per second, with
// their shortcuts on the whole window. Every button's tooltip names its key.
class PaceControls : public QWidget
{
    Q_OBJECT
public:
    // `window` takes the shortcuts; Ctrl+Return presses `start`.
    PaceControls(QWidget *window, GenericButton *start, StageTableWidget *table);

    GenericButton Pause;
    GenericButton StepBack;
    GenericButton Step;
    GenericButton ShowAll;
    QDoubleSpinBox *speed;

    QShortcut *startKey;
    QShortcut *pauseKey;
    QShortcut *stepKey;
    QShortcut *stepBackKey;
    QShortcut *showAllKey;

    static QString pauseLabel(bool paused);
    // Another control at the end of the row.
    void addTrailing(QWidget *widget);

private:
    QHBoxLayout *row;
    QShortcut *addShortcut(QWidget *window, const QKeySequence &keys, QWidget *described,
                           const QString &what);
};
