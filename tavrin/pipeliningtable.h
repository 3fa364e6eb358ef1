#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "modelstagetable.h"
#include "pipelinemodel.h"

class QTextDocument;

// The full build's pipeline table: the widget that holds the model of a run
// and reveals it. The slots hand over to the model; the model's news come
// back and leave as signals.
class PipeliningTable : public ModelStageTable<PipelineModel>
{
    Q_OBJECT
public:
    explicit PipeliningTable(QWidget *parent = nullptr);

    // The full model's options and tables, read-only.
    const bool &totakebranch = model.totakebranch;
    const int &mainfontsize = model.mainfontsize;
    const bool &forwarding = model.forwarding;
    const bool &datadependence = model.datadependence;
    const bool &branchprediction = model.branchprediction;
    const bool &delayedbranch = model.delayedbranch;
    const bool &flushed = model.flushed;
    const QString (&instr_abstract_table)[Bounds::Records][Bounds::RecordColumns] =
        model.instr_abstract_table;
    const QColor (&Abstract_Pipelining_TableColor)[Bounds::Stages][Bounds::Cycles] =
        model.Abstract_Pipelining_TableColor;

    QColor cellColor(int stage, int cycle) const { return model.cellColor(stage, cycle); }

    // SignalAnimationStopped() and the run slots are the shared table's.
signals:
    void SignalInvalidInstruction(int);
    // Every invalid line of the run just computed, in the order reported,
    // once the run is complete.
    void SignalInvalidInstructions(const QList<int> &lines);
    // Why each of them was refused, one sentence each in the same order;
    // right after SignalInvalidInstructions.
    void SignalInvalidReasons(const QList<int> &lines, const QStringList &why);
    void UncheckPrediction(bool);
    void UncheckDelayedBranch(bool);
    void SignalDataDependence(QString);
    void ShowRearrangedInstructions();
    void RemoveRearrangedInstructions();

public slots:
    void SetForwarding(int v) { model.SetForwarding(v); }
    void SetBranchPrediction(int v) { model.SetBranchPrediction(v); }
    void SetDependence(int v) { model.SetDependence(v); }
    void SetDelayedBranch(int v) { model.SetDelayedBranch(v); }
    void UpdateFontSize(int fs) { model.UpdateFontSize(fs); }

protected:
    int cellPointSize() const override { return model.mainfontsize; }
    // The tick's recolouring, kept in the colour table.
    void prepareColumn(int cycle) override { model.recolourColumn(cycle); }
    void revealCell(int stage, int cycle) override;

    void invalidInstruction(int line) override
    {
        invalidLines.append(line);
        emit SignalInvalidInstruction(line);
    }
    void lineRejected(int /*line*/, const LineRejection &why) override
    {
        invalidReasons.append(describeRejection(why));
    }
    void runComputed() override;
    void uncheckPrediction(bool checked) override { emit UncheckPrediction(checked); }
    void uncheckDelayedBranch(bool checked) override { emit UncheckDelayedBranch(checked); }
    void dataDependence(const QString &line) override { emit SignalDataDependence(line); }
    void showRearrangedInstructions() override { emit ShowRearrangedInstructions(); }
    void removeRearrangedInstructions() override { emit RemoveRearrangedInstructions(); }

private:
    // The invalid lines reported so far by the run being computed.
    QList<int> invalidLines;
    // Why each was refused, in the same order.
    QStringList invalidReasons;
};
