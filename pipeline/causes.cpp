// The causes the scheduler records for its cells, told back with the texts
// they refer to, and the run's statistics counted from the same schedule.
#include "mnemonics.h"
#include "pipelinemodel.h"

void PipelineModel::setCause(const Placement &p, int stage, int cycle, CauseKind kind, int other, bool held,
                             int otherStage)
{
    if (!Bounds::isCell(stage, cycle))
        return;
    CauseRecord &r = cellCauses[stage][cycle];
    r.kind = kind;
    r.held = held;
    r.filler = p.filler;
    r.other = short(other);
    r.otherStage = static_cast<signed char>(otherStage);
    r.suppliesTo = -1;
}

void PipelineModel::markForwarded(const Placement &p, int stage, int cycle, int producer, bool held)
{
    setCause(p, stage, cycle, CauseKind::Forwarded, producer, held, stageOf(producer, cycle));
}

// A producer's result cell. It may have received an operand itself; it keeps
// that cause and also names where its own result goes.
void PipelineModel::markForwardSource(int stage, int cycle, int consumer)
{
    if (!Bounds::isCell(stage, cycle))
        return;
    CauseRecord &r = cellCauses[stage][cycle];
    if (r.kind != CauseKind::Forwarded)
        r.kind = CauseKind::ForwardSource;
    r.suppliesTo = short(consumer);
}

// The entry being placed was fetched behind a taken branch. Its fetch cell
// was written before the branch was decided; it belongs to the wrong path too.
void PipelineModel::markWrongPath(Placement &p, int branch)
{
    p.wrongPathBranch = branch;
    if (p.filler)
        return; // a delay slot stays a delay slot
    p.cause = branchprediction ? CauseKind::Predicted : CauseKind::Flushed;
    p.causeOther = branch;
    if (inCycles(p.fetch) && Abstract_Pipelining_TableRow[Fetch][p.fetch] == p.index
        && !cellCauses[Fetch][p.fetch].held)
        setCause(p, Fetch, p.fetch, p.cause, branch, false);
}

int PipelineModel::stageOf(int row, int cycle) const
{
    if (!isRecord(row) || !inCycles(cycle))
        return -1;
    for (int s = Bounds::Stages - 1; s >= Fetch; --s)
        if (Abstract_Pipelining_TableRow[s][cycle] == row && !cellCauses[s][cycle].filler
            && !Abstract_Pipelining_Table[s][cycle].isEmpty())
            return s;
    return -1;
}

int PipelineModel::recordLineNumber(int row) const
{
    if (!isRecord(row))
        return -1;
    // The column holds the digits setNumber wrote; anything else is read as
    // QString::toInt reads it.
    const QString &text = instr_abstract_table[row][RecordColumn::Line];
    if (!text.isEmpty() && text.size() <= 9) {
        int line = 0;
        qsizetype i = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            line = line * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return line;
    }
    bool ok = false;
    const int line = text.toInt(&ok);
    return ok ? line : -1;
}

int PipelineModel::entryLine(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle) || cellCauses[stage][cycle].filler)
        return -1;
    return recordLineNumber(Abstract_Pipelining_TableRow[stage][cycle]);
}

CellCause PipelineModel::cellCause(int stage, int cycle) const
{
    CellCause c;
    if (!Bounds::isCell(stage, cycle) || Abstract_Pipelining_Table[stage][cycle].isEmpty())
        return c;
    const CauseRecord &r = cellCauses[stage][cycle];
    const int row = Abstract_Pipelining_TableRow[stage][cycle];
    c.kind = r.kind == CauseKind::None ? CauseKind::Issued : r.kind;
    c.stage = stage;
    c.op = Abstract_Pipelining_Table[stage][cycle];
    c.line = entryLine(stage, cycle);
    c.held = r.held;
    const bool otherIsRecord = isRecord(r.other);
    switch (c.kind) {
    case CauseKind::DataStall:
    case CauseKind::BranchStall:
    case CauseKind::Forwarded:
        if (otherIsRecord)
            c.reg = instr_abstract_table[r.other][RecordColumn::First];
        c.otherStage = r.otherStage;
        break;
    case CauseKind::ForwardSource:
        break;
    case CauseKind::HeldBehind:
        // the entry ahead may be a driver's own, with no record of its own
        c.other = cellText(r.otherStage, cycle);
        c.otherLine = entryLine(r.otherStage, cycle);
        c.otherStage = r.otherStage;
        return c;
    default:
        break;
    }
    if (otherIsRecord && c.kind != CauseKind::ForwardSource) {
        c.other = instr_abstract_table[r.other][RecordColumn::Op];
        c.otherLine = recordLineNumber(r.other);
    }
    if (isRecord(r.suppliesTo)) {
        const QString written = isRecord(row) ? instr_abstract_table[row][RecordColumn::First] : QString();
        if (c.kind == CauseKind::ForwardSource) {
            c.reg = written;
            c.other = instr_abstract_table[r.suppliesTo][RecordColumn::Op];
            c.otherLine = recordLineNumber(r.suppliesTo);
        } else {
            c.forwardsReg = written;
            c.forwardsTo = instr_abstract_table[r.suppliesTo][RecordColumn::Op];
            c.forwardsToLine = recordLineNumber(r.suppliesTo);
        }
    }
    return c;
}

// The counts that are entries (instructions, flushed, bubbles) are kept as
// each entry is placed; the rest is read off the finished table.
void PipelineModel::countStatistics(bool truncated)
{
    int last = -1;
    const int columns = qBound(0, tmpCycle + 1, int(Bounds::Cycles));
    for (int c = 0; c < columns; ++c) {
        for (int s = 0; s < Bounds::Stages; ++s) {
            if (Abstract_Pipelining_Table[s][c].isEmpty())
                continue;
            last = c;
            const CauseRecord &r = cellCauses[s][c];
            if (r.kind == CauseKind::Forwarded)
                ++columnCounts[c].forwarded;
            if (s == Decode && r.held)
                ++columnCounts[c].stallCycles;
        }
    }
    addUpStatistics(last + 1, truncated);
}
