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
    Placement p = resumePlacement(op, instructionIndex, false);
    checkBranch(p, row);
    keepMarks(p);
}

// The branch-outcome check, made while ID is placed. A taken branch puts the
// entry being placed on its wrong path and says where the flow resumes.
void PipelineModel::checkBranch(Placement &p, int row)
{
    if (row != Decode)
        return;
    const int t = tmpCycle;
    int examined = -1;
    if (p.filler) {
        // A bubble the driver placed carries the row it follows. The bubble
        // behind a predicted wrong-path fetch follows that fetch, which
        // decides nothing.
        if (p.predicted)
            return;
        examined = p.index;
    } else {
        // The branch actually in EX now; a wrong-path one decides nothing.
        if (!(kindAt(Execute, t) & Branch) || cellColor(Execute, t) == CellColor::flushed())
            return;
        examined = cellRow(Execute, t);
    }
    if (!branchTaken(examined))
        return;

    const int target = FindTakenBranch(instr_abstract_table[examined][RecordColumn::BranchLabel]);
    if (!p.filler && target == p.index && isRecord(target)) {
        // the fetch behind the branch is its target: no wrong path at all
        p.fellThroughToTarget = true;
        return;
    }
    markWrongPath(p, examined);
    p.colour = CellColor::flushed();
    if (branchprediction)
        p.predicted = true;
    else
        p.flushed = true;
    p.redirect = true;
    p.resumeAt = target;
}
