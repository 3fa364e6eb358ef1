#pragma once

#include <QColor>
#include <QString>

#include "modelstagetable.h"
#include "pipelinemodel.h"

class QTextDocument;

// The full build's pipeline table: the model of a run and the widget that
// reveals it. The slots hand over to the model; the model's news come back
// through its hooks and leave as signals.
class PipeliningTable : public ModelStageTable<PipelineModel>
{
    Q_OBJECT
public:
    explicit PipeliningTable(QWidget *parent = nullptr);

    // SignalAnimationStopped() and the run slots are the shared table's.
signals:
    void SignalInvalidInstruction(int);
    void UncheckPrediction(bool);
    void UncheckDelayedBranch(bool);
    void SignalDataDependence(QString);
    void ShowRearrangedInstructions();
    void RemoveRearrangedInstructions();

public slots:
    void SetForwarding(int v) { PipelineModel::SetForwarding(v); }
    void SetBranchPrediction(int v) { PipelineModel::SetBranchPrediction(v); }
    void SetDependence(int v) { PipelineModel::SetDependence(v); }
    void SetDelayedBranch(int v) { PipelineModel::SetDelayedBranch(v); }
    void UpdateFontSize(int fs) { PipelineModel::UpdateFontSize(fs); }

protected:
    int cellPointSize() const override { return mainfontsize; }
    // The tick's recolouring, kept in the colour table.
    void prepareColumn(int cycle) override { recolourColumn(cycle); }
    void revealCell(int stage, int cycle) override;

    void invalidInstruction(int line) override { emit SignalInvalidInstruction(line); }
    void uncheckPrediction(bool checked) override { emit UncheckPrediction(checked); }
    void uncheckDelayedBranch(bool checked) override { emit UncheckDelayedBranch(checked); }
    void dataDependence(const QString &line) override { emit SignalDataDependence(line); }
    void showRearrangedInstructions() override { emit ShowRearrangedInstructions(); }
    void removeRearrangedInstructions() override { emit RemoveRearrangedInstructions(); }
};
