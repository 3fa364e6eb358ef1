#pragma once

#include <QPointer>
#include <QStringList>

#include "diagram.h"
#include "diagramview.h"
#include "stagetablewidget.h"

class QTextDocument;

// A stage table that holds the model whose runs it shows and hears its news.
// The model's run state is shown read-only under its own names; the model
// itself changes only through the slots. Each build's PipeliningTable is one
// of these over its model; it adds its own signals and slots and says what a
// revealed cell looks like.
template <class Model> class ModelStageTable : public StageTableWidget
{
public:
    const Model &pipelineModel() const { return model; }
    QString cellText(int stage, int cycle) const { return model.cellText(stage, cycle); }

protected:
    Model model;

public:
    const bool &timerON = model.timerON;
    const int &Cycle = model.Cycle;
    const int &abCycle = model.abCycle;
    const int &tmpCycle = model.tmpCycle;
    const int &count = model.count;
    const int &maxCycle = model.maxCycle;
    const int &maxLineInstructions = model.maxLineInstructions;
    const int &numValidInstructions = model.numValidInstructions;
    const int &frameRate = model.frameRate;
    const int &labelcount = model.labelcount;
    const QPointer<QTextDocument> &ContentString = model.ContentString;
    const QString (&label_table)[Bounds::Labels][Bounds::LabelColumns] = model.label_table;
    const QString (&Abstract_Pipelining_Table)[Bounds::Stages][Bounds::Cycles] =
        model.Abstract_Pipelining_Table;

protected:
    ModelStageTable(const QStringList &rowLabels, QWidget *parent)
        : StageTableWidget(rowLabels, parent)
    {
        model.setListener(this);
        // the editor stays live between runs
        model.linesFollowDocument = true;
        startClock(model.frameRate);
    }
    ~ModelStageTable() override { model.setListener(nullptr); }

    RunModel &run() override { return model; }

    // The run is kept for the instruction rows and the exports as soon as it
    // is computed: the model empties its tables when the reveal ends.
    void runComputed() override
    {
        diagramView->setRun(captureRun(model));
        StageTableWidget::runComputed();
    }
};
