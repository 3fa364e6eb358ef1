/*
 * Reads a program into records and lays its instructions out as a staircase, each one cycle after
 * the one before. processCode() drives it: the lines go through isInstructionValid(), which picks
 * the token count to demand from the mnemonic's class, then PopulateAbstractPipeliningTable()
 * fills one cell per stage and moves abCycle on. abCycle and tmpCycle carry the position between
 * the two methods, so records must be placed in program order.
 */
#include "litemodel.h"

#include "mnemonics.h"
#include "programtext.h"

using namespace Mnemonic;

void LitePipelineModel::ClearAbstractTable()
{
    for (auto &row : Abstract_Pipelining_Table)
        for (QString &cell : row)
            cell = QString();
    clearPlacements(Bounds::Cycles);
}

bool LitePipelineModel::isInstructionValid(QStringList *ql, int textcount, LineRejection *why)
{
    if (!ql)
        return false;
    const LineTokens t = viewsOf(*ql);
    if (!roomForRecord(t, numValidInstructions, why))
        return false;
    QString *rec = instr_abstract_table[numValidInstructions];
    bool fits = false;
    switch (liteKindOf(t.at[0])) {
    case LiteTransfer:
        fits = storeTransfer(t, rec, why);
        break;
    case LiteThreeOperand:
        fits = storeTokens(t, 4, rec, why);
        break;
    case LiteTwoToken:
        // a jump names one target; lui takes a register and its immediate,
        // and the form with the register alone is still accepted
        fits = storeTokens(t, 2, rec, why) || (is(t.at[0], Lui) && storeTokens(t, 3, rec));
        // The three-token try gets no why, so the refusal reported is that of the two-token form;
        // this adds the other form lui accepts.
        if (!fits && why && is(t.at[0], Lui))
            why->orTakes = 2;
        break;
    case LiteNone: // a label line, kept as typed
        fits = labelStandsAlone(t, why) && storeTokens(t, 1, rec, why);
        break;
    }
    if (fits)
        storeLine(rec, textcount);
    return fits;
}

void LitePipelineModel::PopulateAbstractPipeliningTable(const QString &op)
{
    // A label returns before abCycle moves, which is how processCode() knows that nothing was
    // placed.
    if (liteKindOf(op) == LiteNone)
        return;
    beginPlacement(op, count);
    tmpCycle = abCycle;
    for (int stage = Fetch; stage <= WriteBack; ++stage) {
        if (tmpCycle >= 0 && tmpCycle < Bounds::Cycles) {
            Abstract_Pipelining_Table[stage][tmpCycle] = op;
            notePlacement(stage, tmpCycle);
        }
        ++tmpCycle;
    }
    ++abCycle;
}

void LitePipelineModel::processCode()
{
    readRecords([this](QStringList &tokens, int line, LineRejection *why) {
        return isInstructionValid(&tokens, line, why);
    });
    int cycles = 0;
    bool truncated = false;
    for (count = 0; count < numValidInstructions; ++count) {
        // the next instruction and the empty column behind it must fit the table
        if (abCycle + Bounds::Stages >= Bounds::Cycles) {
            // Labels take no cycle, so the run counts as cut only if an instruction is among the
            // records left.
            for (int r = count; r < numValidInstructions && !truncated; ++r)
                truncated = liteKindOf(instr_abstract_table[r][RecordColumn::Op]) != LiteNone;
            break;
        }
        const int placed = abCycle;
        PopulateAbstractPipeliningTable(instr_abstract_table[count][RecordColumn::Op]);
        // An instruction placed at cycle 3 fills columns 3 to 7 and leaves tmpCycle at 8: it
        // counts in column 7, and the run is 8 cycles long so far.
        if (abCycle != placed) {
            // one cycle apart, nothing in the way: each entry ends one column
            // later, and counts in the column of its WB
            ++columnCounts[tmpCycle - 1].instructions;
            cycles = tmpCycle;
        }
    }
    addUpStatistics(cycles, truncated);
    addcolumns(qMin(tmpCycle + 1, Bounds::Cycles));
}

const QStringList &LitePipelineModel::stageHeadings()
{
    static const QStringList headings = [] {
        // Without the :: the name would mean this member, which would call itself while its own
        // static is being set up.
        QStringList h = ::stageHeadings();
        h[Memory] = QStringLiteral("ALU");
        return h;
    }();
    return headings;
}

CellCause LitePipelineModel::cellCause(int stage, int cycle) const
{
    CellCause c = RunModel::cellCause(stage, cycle);
    if (c.kind != CauseKind::None)
        c.heading = stageHeadings().value(c.stage);
    return c;
}

QString LitePipelineModel::recordText(int record) const
{
    // ClearAbstractTable() leaves the records alone, so rows from numValidInstructions on may
    // still hold an earlier program's lines.
    return record >= 0 && record < numValidInstructions ? recordLine[record] : QString();
}
