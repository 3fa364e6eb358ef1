#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

int PipelineModel::FindTakenBranch(const QString &label_to_jump_to) const
{
    const int labels = qBound(0, labelcount, Bounds::Labels);
    for (int i = 0; i < labels; ++i) {
        if (label_table[i][LabelColumn::Name].compare(label_to_jump_to, Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int row = label_table[i][LabelColumn::Record].toInt(&ok);
            return ok ? row + 1 : -1;
        }
    }
    return -1;
}

// Registers have no values: a beq is taken when its two operands are written
// the same way, a bne when they differ.
bool PipelineModel::branchTaken(int row) const
{
    // a label row is a position in the program, even when named like a branch
    if (!isRecord(row) || recordIsLabel[row])
        return false;
    const unsigned kind = recordKind[row];
    const bool same =
        instr_abstract_table[row][RecordColumn::First] == instr_abstract_table[row][RecordColumn::Second];
    return ((kind & Beq) && same) || ((kind & Bne) && !same);
}

void PipelineModel::ProcessBranchOperations(const QString &op, int row, int instructionIndex)
{
    Q_UNUSED(op);
    if (row != Decode)
        return;
    const int t = tmpCycle;
    int examined = -1;
    if (opIsFiller) {
        // A bubble the driver placed carries the row it follows. The bubble
        // behind a predicted wrong-path fetch follows that fetch, which
        // decides nothing.
        if (pred_on)
            return;
        examined = instructionIndex;
    } else {
        // The branch actually in EX now; a wrong-path one decides nothing.
        if (!(kindAt(Execute, t) & Branch) || cellColor(Execute, t) == CellColor::flushed())
            return;
        examined = cellRow(Execute, t);
    }
    if (!branchTaken(examined))
        return;

    const int target = FindTakenBranch(instr_abstract_table[examined][RecordColumn::BranchLabel]);
    if (!opIsFiller && target == instructionIndex && isRecord(target)) {
        // the fetch behind the branch is its target: no wrong path at all
        fellThroughToTarget = true;
        return;
    }
    markWrongPath(examined);
    mainfontcolor = CellColor::flushed();
    if (branchprediction)
        pred_on = true;
    else
        flushed = true;
    totakebranch = true;
    branchtakenindex = target;
}
