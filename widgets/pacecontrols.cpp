/*
 * Lays out the controls that pace the table's reveal and gives them keys in the window. Buttons,
 * speed box and keys call slots of the table, except the start key, which clicks the start button.
 * The way back is one signal: the table reports whether it is paused, and the pause button's label
 * follows.
 */
#include "pacecontrols.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

#include "pipelinewindowframe.h"
#include "stagetablewidget.h"

PaceControls::PaceControls(QWidget *window, GenericButton *start, StageTableWidget *table)
    : speed(new QDoubleSpinBox)
{
    PipelineWindowFrame::setUpButton(Pause, pauseLabel(false));
    PipelineWindowFrame::setUpButton(StepBack, QStringLiteral("Step Back"));
    PipelineWindowFrame::setUpButton(Step, QStringLiteral("Step"));
    PipelineWindowFrame::setUpButton(ShowAll, QStringLiteral("Show All"));

    speed->setRange(RevealPace::MinSpeed, RevealPace::MaxSpeed);
    speed->setSingleStep(0.5);
    speed->setDecimals(1);
    // Range and decimals come first because setValue clamps and rounds to them; the connection is
    // made later, so this does not call setSpeed.
    speed->setValue(table->pace().speed());
    speed->setPrefix(QStringLiteral("Speed: "));
    speed->setSuffix(QStringLiteral(" cycles/s"));
    speed->setToolTip(QStringLiteral("Clock cycles revealed per second"));
    speed->setAccessibleName(QStringLiteral("Speed in cycles per second"));

    row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(&Pause);
    row->addWidget(&StepBack);
    row->addWidget(&Step);
    row->addWidget(&ShowAll);
    row->addSpacing(12);
    row->addWidget(speed);
    // Must stay the last item: addTrailing inserts in front of it.
    row->addStretch(1);
    setLayout(row);

    connect(Pause.gb, &QPushButton::clicked, table, &StageTableWidget::togglePause);
    connect(StepBack.gb, &QPushButton::clicked, table, &StageTableWidget::stepBack);
    connect(Step.gb, &QPushButton::clicked, table, &StageTableWidget::step);
    connect(ShowAll.gb, &QPushButton::clicked, table, &StageTableWidget::showAll);
    connect(speed, &QDoubleSpinBox::valueChanged, table, &StageTableWidget::setSpeed);
    // Taking the label from the table, not from the click, keeps it right when the space key
    // pauses.
    connect(table, &StageTableWidget::pausedChanged, this,
            [this](bool paused) { Pause.setLabel(pauseLabel(paused)); });

    // The tooltip takes the button's text as it is now. The key goes through click(), which does
    // nothing while the button is disabled.
    startKey = addShortcut(window, QKeySequence(Qt::CTRL | Qt::Key_Return), start->gb, start->gb->text());
    connect(startKey, &QShortcut::activated, start->gb, &QPushButton::click);
    // Keys the editor uses itself (space, arrows, End) reach it first while it has focus.
    pauseKey = addShortcut(window, QKeySequence(Qt::Key_Space), Pause.gb, QStringLiteral("Pause or resume"));
    connect(pauseKey, &QShortcut::activated, table, &StageTableWidget::togglePause);
    stepKey = addShortcut(window, QKeySequence(Qt::Key_Right), Step.gb, QStringLiteral("One column on"));
    connect(stepKey, &QShortcut::activated, table, &StageTableWidget::step);
    stepBackKey =
        addShortcut(window, QKeySequence(Qt::Key_Left), StepBack.gb, QStringLiteral("Hide the last column"));
    connect(stepBackKey, &QShortcut::activated, table, &StageTableWidget::stepBack);
    showAllKey = addShortcut(window, QKeySequence(Qt::Key_End), ShowAll.gb, QStringLiteral("Every column"));
    connect(showAllKey, &QShortcut::activated, table, &StageTableWidget::showAll);
}

void PaceControls::addTrailing(QWidget *widget)
{
    // With 7 items the stretch is at 6: the gap goes in there, the stretch moves to 7, and the
    // widget then takes 7, ahead of it.
    row->insertSpacing(row->count() - 1, 12);
    row->insertWidget(row->count() - 1, widget);
}

QString PaceControls::pauseLabel(bool paused)
{
    // Names what the next press does, not the present state.
    return paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

// The window owns the shortcut, and the caller connects it. Any earlier tooltip of `described` is
// replaced, by one such as "Every column (End)".
QShortcut *PaceControls::addShortcut(QWidget *window, const QKeySequence &keys, QWidget *described,
                                     const QString &what)
{
    auto *shortcut = new QShortcut(keys, window);
    described->setToolTip(what + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText)
                          + QStringLiteral(")"));
    return shortcut;
}
