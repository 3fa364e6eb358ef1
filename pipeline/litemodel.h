#pragma once

#include "runmodel.h"

// The reduced build's model: a smaller instruction set checked by shape only,
// and every instruction issued one cycle after the previous one, with no
// hazards, branches, options or reordering.
class LitePipelineModel : public RunModel
{
public:
    LitePipelineModel() = default;

    void processCode() override;
    // Only the stage table; each run rewrites the records it uses.
    void ClearAbstractTable() override;
    // On false, `why` (when given) says what refused the line.
    bool isInstructionValid(QStringList *ql, int textcount, LineRejection *why = nullptr);
    // Places one record's five stages, one cycle apart (labels take none).
    void PopulateAbstractPipeliningTable(const QString &op);

    static constexpr int InstructionColumns = 5;
    QString instr_abstract_table[Bounds::Records][InstructionColumns];

    QString recordText(int record) const override;
    // Every entry is issued normally, in a stage named as the table heads it.
    CellCause cellCause(int stage, int cycle) const override;

    // The stage rows' headings, top to bottom: the fourth is the ALU.
    static const QStringList &stageHeadings();

protected:
    // A run that places nothing shows one column, not the last run's count.
    void startingRun() override { tmpCycle = 0; }
};
