#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

namespace {
constexpr unsigned Placeable = Transfer | ThreeOperand | Lui | Jump | Nop | EndSlot;
// What a result in MEM counts as: an ALU result (register-register and
// immediate arithmetic) or a loaded value (loads and lui).
constexpr unsigned AluProducer = RegisterLogic | Immediate;
constexpr unsigned LoadProducer = Load | Lui;
// The mnemonic column is never an operand, so it marks "no column".
constexpr int NoColumn = RecordColumn::Op;
} // namespace

void PipelineModel::writeCell(int stage, int cycle, const QString &op, int instructionIndex)
{
    if (stage < 0 || stage >= Bounds::Stages || !inCycles(cycle))
        return;
    dirtyCycles = qMax(dirtyCycles, cycle + 1);
    Abstract_Pipelining_Table[stage][cycle] = op;
    Abstract_Pipelining_TableRow[stage][cycle] = isRecord(instructionIndex) ? instructionIndex : -1;
    cellKind[stage][cycle] = opKind;
    notePlacement(stage, cycle);
}

void PipelineModel::setColor(int stage, int cycle, const QColor &color)
{
    if (stage < 0 || stage >= Bounds::Stages || !inCycles(cycle))
        return;
    dirtyCycles = qMax(dirtyCycles, cycle + 1);
    Abstract_Pipelining_TableColor[stage][cycle] = color;
}

unsigned PipelineModel::kindAt(int stage, int cycle) const
{
    if (stage < 0 || stage >= Bounds::Stages || !inCycles(cycle))
        return None;
    return cellKind[stage][cycle];
}

void PipelineModel::PopulateAbstractPipeliningTable(const QString &op, int instructionIndex)
{
    const unsigned kind = kindOf(op);
    if (!(kind & Placeable))
        return; // a label occupies no cycle
    beginPlacement(op, isRecord(instructionIndex) ? instructionIndex : -1);
    opKind = kind;
    opIndex = instructionIndex;
    entryFetch = -1;
    entryOther = -1;
    if (opIsFiller) {
        // the driver's own entries: a delay slot, the bubble behind a
        // predicted fetch, or the empty slot at the end
        if (kind & EndSlot) {
            entryKind = CauseKind::EndSlot;
            entryOther = pendingBranch;
        } else if (pred_on) {
            entryKind = CauseKind::PredictionBubble;
            entryOther = wrongPathBranch;
        } else {
            entryKind = CauseKind::DelaySlot;
            entryOther = instructionIndex;
        }
    } else {
        entryKind = (kind & Nop) ? CauseKind::ProgramNop : CauseKind::Issued;
    }
    mainfontcolor = CellColor::normal();
    tmpCycle = abCycle;
    for (int stage = Fetch; stage <= WriteBack; ++stage) {
        while (!StageProcessed) {
            if (tmpCycle >= Bounds::Cycles) {
                // no room left in the stage table: the run is over anyway
                tmpCycle = Bounds::Cycles;
                return;
            }
            processOperation(op, stage, instructionIndex);
        }
        StageProcessed = false;
        if (stage == Fetch)
            ++abCycle;
    }
    // An entry counts in the column of its WB. A nop line on the wrong path
    // is a bubble and a flushed entry both.
    RunStatistics &counts = columnCounts[tmpCycle - 1];
    if (entryKind == CauseKind::Flushed || entryKind == CauseKind::Predicted)
        ++counts.flushed;
    else if (entryKind == CauseKind::Issued)
        ++counts.instructions;
    if (kind & Nop)
        ++counts.bubbles;
    if (delayedbranch && (kind & Branch))
        dlb_on = true;
}

bool PipelineModel::flowPlacesMore(int next, int takencount) const
{
    if (totakebranch)
        next = branchtakenindex;
    if (!isRecord(next))
        return false;
    // a pending branch target is fetched once the flow has run past the end
    if (takencount != -1)
        return true;
    for (int r = next; r < numValidInstructions; ++r)
        if (recordKind[r] & Placeable)
            return true;
    return false;
}

void PipelineModel::processOperation(const QString &op, int row, int instructionIndex)
{
    if (opKind & (Nop | Jump))
        ProcessBranchOperations(op, row, instructionIndex);
    if (BubbleVertical(op, row))
        return;
    if (HandleArithmeticOperations(op, row, instructionIndex)
        || HandleBranchOperations(op, row, instructionIndex)
        || HandleLoadOperations(op, row, instructionIndex)
        || HandleImmediateOperations(op, row, instructionIndex)
        || HandleLUIOperations(op, row, instructionIndex) || HandleJROperations(op, row, instructionIndex))
        return;

    const int t = tmpCycle;
    writeCell(row, t, op, instructionIndex);
    CauseKind why = entryKind;
    int other = entryOther;
    int otherStage = -1;
    const bool wrongPath = entryKind == CauseKind::Flushed || entryKind == CauseKind::Predicted;
    if (fwd_on && !(opKind & (Branch | Jr))) {
        setColor(row, t, CellColor::forwarded());
        if (!wrongPath) {
            why = CauseKind::Forwarded;
            other = fwdProducer;
            otherStage = stageOf(fwdProducer, t);
        }
    }
    if (flushed || pred_on)
        setColor(row, t, mainfontcolor);
    if (row == Fetch)
        entryFetch = t;
    setCause(row, t, why, other, false, otherStage);
    StageProcessed = true;
    fwd_on = false;
    ++tmpCycle;
}

bool PipelineModel::BubbleVertical(const QString &op, int row)
{
    const int t = tmpCycle;
    if (cellText(row, t).isEmpty())
        return false;
    if (row == Fetch) {
        ++tmpCycle; // the fetch waits a cycle
        return true;
    }
    for (int r = row - 1; r >= Fetch; --r) {
        if (cellText(r, t).isEmpty()) {
            writeCell(r, t, op, opIndex); // held one stage back this cycle
            setCause(r, t, CauseKind::HeldBehind, -1, true, row);
            ++tmpCycle;
            return true;
        }
    }
    return false;
}

// Each class of consumer: the operand columns it compares with the result of
// the entry in MEM, the stage it needs them in, and whether its EX stage is
// tried once more after a forwarded load. Stores compare their base and
// offset, not the register they store; lui reads no register.
const PipelineModel::ConsumerRule PipelineModel::consumerRules[] = {
    /* ArithmeticConsumer */ {
        RegisterLogic | Store, {RecordColumn::Second, RecordColumn::Third}, Execute, false},
    /* BranchConsumer */ {Branch, {RecordColumn::First, RecordColumn::Second}, Decode, false},
    /* LoadConsumer */ {Load, {RecordColumn::Base, NoColumn}, Execute, true},
    /* ImmediateConsumer */ {Immediate, {RecordColumn::Second, NoColumn}, Execute, true},
    /* LuiConsumer */ {Lui, {NoColumn, NoColumn}, Execute, true},
    /* JrConsumer */ {Jr, {RecordColumn::First, NoColumn}, Decode, false},
};

// Whether the entry in MEM now, of the given kind and not on a wrong path,
// writes the register one of the consumer's columns reads.
bool PipelineModel::waitsFor(unsigned producerKind, const ConsumerRule &rule, int consumerIndex) const
{
    const int t = tmpCycle;
    if (!(kindAt(Memory, t) & producerKind) || cellColor(Memory, t) == CellColor::flushed())
        return false;
    const int producer = cellRow(Memory, t);
    // a label row writes no register, whatever its name
    if (!isRecord(producer) || recordIsLabel[producer] || !isRecord(consumerIndex))
        return false;
    const QString &written = instr_abstract_table[producer][RecordColumn::First];
    for (int column : rule.reads)
        if (column != NoColumn && written == instr_abstract_table[consumerIndex][column])
            return true;
    return false;
}

// One stall cycle: the consumer is shown in ID once more, waiting for the
// result of `producer`.
void PipelineModel::stallInId(const QString &op, int instructionIndex, CauseKind why, int producer)
{
    writeCell(Decode, tmpCycle, op, instructionIndex);
    setCause(Decode, tmpCycle, why, producer, true, stageOf(producer, tmpCycle));
    ++tmpCycle;
}

// Every hazard handler: its class only; the branch-outcome check on every
// stage; the stall decision when EX is about to be placed.
bool PipelineModel::handleConsumer(const ConsumerRule &rule, const QString &op, int row, int instructionIndex)
{
    if (!(opKind & rule.kinds))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != Execute)
        return false;
    return rule.neededIn == Decode ? handleIdConsumer(rule, op, instructionIndex)
                                   : handleAluConsumer(rule, op, instructionIndex);
}

bool PipelineModel::handleAluConsumer(const ConsumerRule &rule, const QString &op, int instructionIndex)
{
    const CauseKind stall = CauseKind::DataStall;
    if (waitsFor(AluProducer, rule, instructionIndex)) {
        const int producer = cellRow(Memory, tmpCycle);
        if (!forwarding) {
            stallInId(op, instructionIndex, stall, producer);
            return true;
        }
        setColor(Execute, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Execute, tmpCycle - 1, instructionIndex);
        fwd_on = true;
        fwdProducer = producer;
    }
    if (waitsFor(LoadProducer, rule, instructionIndex)) {
        const int producer = cellRow(Memory, tmpCycle);
        stallInId(op, instructionIndex, stall, producer);
        if (!forwarding) {
            stallInId(op, instructionIndex, stall, producer);
            return true;
        }
        fwd_on = true;
        fwdProducer = producer;
        setColor(Memory, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Memory, tmpCycle - 1, instructionIndex);
        return rule.retryAfterLoad;
    }
    return false;
}

bool PipelineModel::handleIdConsumer(const ConsumerRule &rule, const QString &op, int instructionIndex)
{
    const CauseKind stall = CauseKind::BranchStall;
    if (waitsFor(AluProducer, rule, instructionIndex)) {
        const int producer = cellRow(Memory, tmpCycle);
        if (!forwarding) {
            stallInId(op, instructionIndex, stall, producer);
            stallInId(op, instructionIndex, stall, producer);
            return true;
        }
        setColor(Execute, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Execute, tmpCycle - 1, instructionIndex);
        setColor(Decode, tmpCycle, CellColor::forwarded());
        stallInId(op, instructionIndex, stall, producer);
        markForwarded(Decode, tmpCycle - 1, producer, true);
        fwd_on = true;
        fwdProducer = producer;
    }
    if (waitsFor(LoadProducer, rule, instructionIndex)) {
        const int producer = cellRow(Memory, tmpCycle);
        stallInId(op, instructionIndex, stall, producer);
        if (!forwarding) {
            stallInId(op, instructionIndex, stall, producer);
            stallInId(op, instructionIndex, stall, producer);
            return true;
        }
        // the operand arrives in the second stall cycle
        setColor(Memory, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Memory, tmpCycle - 1, instructionIndex);
        setColor(Decode, tmpCycle, CellColor::forwarded());
        stallInId(op, instructionIndex, stall, producer);
        markForwarded(Decode, tmpCycle - 1, producer, true);
        fwd_on = true;
        fwdProducer = producer;
        return false;
    }
    return false;
}

bool PipelineModel::HandleArithmeticOperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[ArithmeticConsumer], op, row, instructionIndex);
}

bool PipelineModel::HandleBranchOperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[BranchConsumer], op, row, instructionIndex);
}

bool PipelineModel::HandleLoadOperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[LoadConsumer], op, row, instructionIndex);
}

bool PipelineModel::HandleImmediateOperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[ImmediateConsumer], op, row, instructionIndex);
}

bool PipelineModel::HandleLUIOperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[LuiConsumer], op, row, instructionIndex);
}

bool PipelineModel::HandleJROperations(const QString &op, int row, int instructionIndex)
{
    return handleConsumer(consumerRules[JrConsumer], op, row, instructionIndex);
}
