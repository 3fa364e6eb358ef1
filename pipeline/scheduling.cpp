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

void PipelineModel::writeCell(const Placement &p, int stage, int cycle, const QString &op)
{
    if (!Bounds::isCell(stage, cycle))
        return;
    dirtyCycles = qMax(dirtyCycles, cycle + 1);
    Abstract_Pipelining_Table[stage][cycle] = op;
    Abstract_Pipelining_TableRow[stage][cycle] = isRecord(p.index) ? p.index : -1;
    cellKind[stage][cycle] = p.kind;
    notePlacement(stage, cycle);
}

void PipelineModel::setColor(int stage, int cycle, const QColor &color)
{
    if (!Bounds::isCell(stage, cycle))
        return;
    dirtyCycles = qMax(dirtyCycles, cycle + 1);
    Abstract_Pipelining_TableColor[stage][cycle] = color;
}

unsigned PipelineModel::kindAt(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return None;
    return cellKind[stage][cycle];
}

PipelineModel::Placement PipelineModel::resumePlacement(const QString &op, int instructionIndex,
                                                        bool filler) const
{
    Placement p;
    p.kind = kindOf(op);
    p.index = instructionIndex;
    p.filler = filler;
    p.colour = mainfontcolor;
    p.stageProcessed = StageProcessed;
    p.forwarded = fwd_on;
    p.producer = fwdProducer;
    p.flushed = flushed;
    p.predicted = pred_on;
    p.delaySlot = dlb_on;
    p.redirect = totakebranch;
    p.resumeAt = branchtakenindex;
    p.wrongPathBranch = wrongPathBranch;
    return p;
}

void PipelineModel::keepMarks(const Placement &p)
{
    mainfontcolor = p.colour;
    StageProcessed = p.stageProcessed;
    fwd_on = p.forwarded;
    fwdProducer = p.producer;
    flushed = p.flushed;
    pred_on = p.predicted;
    dlb_on = p.delaySlot;
    totakebranch = p.redirect;
    branchtakenindex = p.resumeAt;
    wrongPathBranch = p.wrongPathBranch;
}

void PipelineModel::PopulateAbstractPipeliningTable(const QString &op, int instructionIndex)
{
    place(op, instructionIndex, false);
}

void PipelineModel::placeFiller(const QString &op, int instructionIndex)
{
    place(op, instructionIndex, true);
}

PipelineModel::Placement PipelineModel::place(const QString &op, int instructionIndex, bool filler)
{
    Placement p = resumePlacement(op, instructionIndex, filler);
    if (!(p.kind & Placeable))
        return p; // a label occupies no cycle
    beginPlacement(op, isRecord(instructionIndex) ? instructionIndex : -1);
    if (p.filler) {
        // the driver's own entries: a delay slot, the bubble behind a
        // predicted fetch, or the empty slot at the end
        if (p.kind & EndSlot) {
            p.cause = CauseKind::EndSlot;
            p.causeOther = pendingBranch;
        } else if (p.predicted) {
            p.cause = CauseKind::PredictionBubble;
            p.causeOther = p.wrongPathBranch;
        } else {
            p.cause = CauseKind::DelaySlot;
            p.causeOther = instructionIndex;
        }
    } else {
        p.cause = (p.kind & Nop) ? CauseKind::ProgramNop : CauseKind::Issued;
    }
    p.colour = CellColor::normal();
    tmpCycle = abCycle;
    for (int stage = Fetch; stage <= WriteBack; ++stage) {
        while (!p.stageProcessed) {
            if (tmpCycle >= Bounds::Cycles) {
                // no room left in the stage table: the run is over anyway
                tmpCycle = Bounds::Cycles;
                keepMarks(p);
                return p;
            }
            attemptStage(p, op, stage);
        }
        p.stageProcessed = false;
        if (stage == Fetch)
            ++abCycle;
    }
    // An entry counts in the column of its WB. A nop line on the wrong path
    // is a bubble and a flushed entry both.
    RunStatistics &counts = columnCounts[tmpCycle - 1];
    if (p.cause == CauseKind::Flushed || p.cause == CauseKind::Predicted)
        ++counts.flushed;
    else if (p.cause == CauseKind::Issued)
        ++counts.instructions;
    if (p.kind & Nop)
        ++counts.bubbles;
    if (delayedbranch && (p.kind & Branch))
        p.delaySlot = true;
    keepMarks(p);
    return p;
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
    Placement p = resumePlacement(op, instructionIndex, false);
    attemptStage(p, op, row);
    keepMarks(p);
}

void PipelineModel::attemptStage(Placement &p, const QString &op, int row)
{
    if (p.kind & (Nop | Jump))
        checkBranch(p, row);
    if (bubbleVertical(p, op, row))
        return;
    for (const ConsumerRule &rule : consumerRules)
        if (handleConsumer(p, rule, op, row))
            return;

    const int t = tmpCycle;
    writeCell(p, row, t, op);
    CauseKind why = p.cause;
    int other = p.causeOther;
    int otherStage = -1;
    const bool wrongPath = p.cause == CauseKind::Flushed || p.cause == CauseKind::Predicted;
    if (p.forwarded && !(p.kind & (Branch | Jr))) {
        setColor(row, t, CellColor::forwarded());
        if (!wrongPath) {
            why = CauseKind::Forwarded;
            other = p.producer;
            otherStage = stageOf(p.producer, t);
        }
    }
    if (p.flushed || p.predicted)
        setColor(row, t, p.colour);
    if (row == Fetch)
        p.fetch = t;
    setCause(p, row, t, why, other, false, otherStage);
    p.stageProcessed = true;
    p.forwarded = false;
    ++tmpCycle;
}

bool PipelineModel::BubbleVertical(const QString &op, int row)
{
    Placement p = resumePlacement(op, -1, false);
    const bool waited = bubbleVertical(p, op, row);
    keepMarks(p);
    return waited;
}

bool PipelineModel::bubbleVertical(Placement &p, const QString &op, int row)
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
            writeCell(p, r, t, op); // held one stage back this cycle
            setCause(p, r, t, CauseKind::HeldBehind, -1, true, row);
            ++tmpCycle;
            return true;
        }
    }
    return false;
}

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
void PipelineModel::stallInId(const Placement &p, const QString &op, CauseKind why, int producer)
{
    writeCell(p, Decode, tmpCycle, op);
    setCause(p, Decode, tmpCycle, why, producer, true, stageOf(producer, tmpCycle));
    ++tmpCycle;
}

// Every hazard handler: its class only; the branch-outcome check on every
// stage; the stall decision when EX is about to be placed.
bool PipelineModel::handleConsumer(Placement &p, const ConsumerRule &rule, const QString &op, int row)
{
    if (!(p.kind & rule.kinds))
        return false;
    checkBranch(p, row);
    if (row != Execute)
        return false;
    return rule.neededIn == Decode ? handleIdConsumer(p, rule, op) : handleAluConsumer(p, rule, op);
}

bool PipelineModel::handleAluConsumer(Placement &p, const ConsumerRule &rule, const QString &op)
{
    const CauseKind stall = CauseKind::DataStall;
    if (waitsFor(AluProducer, rule, p.index)) {
        const int producer = cellRow(Memory, tmpCycle);
        if (!forwarding) {
            stallInId(p, op, stall, producer);
            return true;
        }
        setColor(Execute, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Execute, tmpCycle - 1, p.index);
        p.forwarded = true;
        p.producer = producer;
    }
    if (waitsFor(LoadProducer, rule, p.index)) {
        const int producer = cellRow(Memory, tmpCycle);
        stallInId(p, op, stall, producer);
        if (!forwarding) {
            stallInId(p, op, stall, producer);
            return true;
        }
        p.forwarded = true;
        p.producer = producer;
        setColor(Memory, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Memory, tmpCycle - 1, p.index);
        return rule.retryAfterLoad;
    }
    return false;
}

bool PipelineModel::handleIdConsumer(Placement &p, const ConsumerRule &rule, const QString &op)
{
    const CauseKind stall = CauseKind::BranchStall;
    if (waitsFor(AluProducer, rule, p.index)) {
        const int producer = cellRow(Memory, tmpCycle);
        if (!forwarding) {
            stallInId(p, op, stall, producer);
            stallInId(p, op, stall, producer);
            return true;
        }
        setColor(Execute, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Execute, tmpCycle - 1, p.index);
        setColor(Decode, tmpCycle, CellColor::forwarded());
        stallInId(p, op, stall, producer);
        markForwarded(p, Decode, tmpCycle - 1, producer, true);
        p.forwarded = true;
        p.producer = producer;
    }
    if (waitsFor(LoadProducer, rule, p.index)) {
        const int producer = cellRow(Memory, tmpCycle);
        stallInId(p, op, stall, producer);
        if (!forwarding) {
            stallInId(p, op, stall, producer);
            stallInId(p, op, stall, producer);
            return true;
        }
        // the operand arrives in the second stall cycle
        setColor(Memory, tmpCycle - 1, CellColor::forwarded());
        markForwardSource(Memory, tmpCycle - 1, p.index);
        setColor(Decode, tmpCycle, CellColor::forwarded());
        stallInId(p, op, stall, producer);
        markForwarded(p, Decode, tmpCycle - 1, producer, true);
        p.forwarded = true;
        p.producer = producer;
        return false;
    }
    return false;
}

bool PipelineModel::handleOnMarks(ConsumerClass rule, const QString &op, int row, int instructionIndex)
{
    Placement p = resumePlacement(op, instructionIndex, false);
    const bool handled = handleConsumer(p, consumerRules[rule], op, row);
    keepMarks(p);
    return handled;
}

bool PipelineModel::HandleArithmeticOperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(ArithmeticConsumer, op, row, instructionIndex);
}

bool PipelineModel::HandleBranchOperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(BranchConsumer, op, row, instructionIndex);
}

bool PipelineModel::HandleLoadOperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(LoadConsumer, op, row, instructionIndex);
}

bool PipelineModel::HandleImmediateOperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(ImmediateConsumer, op, row, instructionIndex);
}

bool PipelineModel::HandleLUIOperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(LuiConsumer, op, row, instructionIndex);
}

bool PipelineModel::HandleJROperations(const QString &op, int row, int instructionIndex)
{
    return handleOnMarks(JrConsumer, op, row, instructionIndex);
}
