#pragma once

#include <QColor>
#include <QString>

#include "modelstagetable.h"
#include "pipelinemodel.h"

class QTextDocument;

// The full build's pipeline table: the model of a run and the widget that
// reveals it. The slots hand over to the model; the model's news come back
// through its hooks and leave as signals.
class PipeliningTable : public ModelStageTable<PipelineModel> {
    Q_OBJECT
public:
    explicit PipeliningTable(QWidget *parent = nullptr);

signals:
    void SignalAnimationStopped();
    void SignalInvalidInstruction(int);
    void UncheckPrediction(bool);
    void UncheckDelayedBranch(bool);
    void SignalDataDependence(QString);
    void ShowRearrangedInstructions();
    void RemoveRearrangedInstructions();

public slots:
    void StartAnimation() { PipelineModel::StartAnimation(); }
    void StopAnimation() { PipelineModel::StopAnimation(); }
    void addcolumns(int cols) override { sizeGrid(cols); }
    void add_instruction_to_table(int r, int c, QColor clr, QString instr);
    void ClearTable() { PipelineModel::ClearTable(); }
    void SetNumberOfLines(int nl) { PipelineModel::SetNumberOfLines(nl); }
    void SetContentString(QTextDocument *s) { PipelineModel::SetContentString(s); }
    void SetForwarding(int v) { PipelineModel::SetForwarding(v); }
    void SetBranchPrediction(int v) { PipelineModel::SetBranchPrediction(v); }
    void SetDependence(int v) { PipelineModel::SetDependence(v); }
    void SetDelayedBranch(int v) { PipelineModel::SetDelayedBranch(v); }
    void UpdateFontSize(int fs) { PipelineModel::UpdateFontSize(fs); }

protected:
    // The tick's recolouring, kept in the colour table.
    void prepareColumn(int cycle) override { recolourColumn(cycle); }
    void revealCell(int stage, int cycle) override;

    void animationStopped() override { emit SignalAnimationStopped(); }
    void invalidInstruction(int line) override { emit SignalInvalidInstruction(line); }
    void uncheckPrediction(bool checked) override { emit UncheckPrediction(checked); }
    void uncheckDelayedBranch(bool checked) override { emit UncheckDelayedBranch(checked); }
    void dataDependence(const QString &line) override { emit SignalDataDependence(line); }
    void showRearrangedInstructions() override { emit ShowRearrangedInstructions(); }
    void removeRearrangedInstructions() override { emit RemoveRearrangedInstructions(); }
};
