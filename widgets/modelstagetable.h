#pragma once

#include <QStringList>

#include "stagetablewidget.h"

// A stage table that shows a pipeline model of its own: the reveal walks the
// model's cycle cursor up to its column count and stops the model at the end,
// clearing the model empties the visible cells, and the shared slots reach the
// model. Each build's PipeliningTable is one of these over its model; it adds
// its own signals and slots and says what a revealed cell looks like.
template <class Model> class ModelStageTable : public StageTableWidget, public Model
{
public:
    void StartAnimation() override
    {
        Model::StartAnimation();
        revealRestarted();
    }
    void StopAnimation() override { Model::StopAnimation(); }
    void addcolumns(int cols) override { sizeGrid(cols); }
    void ClearTable() override { Model::ClearTable(); }
    void SetNumberOfLines(int nl) override { Model::SetNumberOfLines(nl); }
    void SetContentString(QTextDocument *s) override { Model::SetContentString(s); }

protected:
    ModelStageTable(const QStringList &rowLabels, QWidget *parent)
        : StageTableWidget(rowLabels, parent)
    {
        Model::frameRate = 200;
        startClock(Model::frameRate);
    }

    // The model keeps the count; the grid follows it.
    void sizeGrid(int cols)
    {
        Model::addcolumns(cols);
        setUpGrid(cols);
    }

    int &revealedCycle() override { return Model::Cycle; }
    int columnCount() const override { return Model::maxCycle; }
    void revealFinished() override { Model::StopAnimation(); }
    void clockIntervalChanged(int ms) override { Model::frameRate = ms; }
    void clearVisibleCells() override { removeCells(); }
    void animationStopped() override { emit SignalAnimationStopped(); }
};
