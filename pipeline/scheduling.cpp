#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

namespace {
constexpr unsigned Placeable = Transfer | ThreeOperand | Lui | Jump | Nop | EndSlot;
// What a result in MEM counts as: an ALU result (register-register and
// immediate arithmetic) or a loaded value (loads and lui).
constexpr unsigned AluProducer = RegisterLogic | Immediate;
constexpr unsigned LoadProducer = Load | Lui;
} // namespace

void PipelineModel::writeCell(int stage, int cycle, const QString &op, int instructionIndex)
{
    if (stage < 0 || stage >= Bounds::Stages || !inCycles(cycle))
        return;
    dirtyCycles = qMax(dirtyCycles, cycle + 1);
    Abstract_Pipelining_Table[stage][cycle] = op;
    Abstract_Pipelining_TableRow[stage][cycle] = isRecord(instructionIndex) ? instructionIndex : -1;
    cellKind[stage][cycle] = opKind;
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
    opKind = kind;
    opIndex = instructionIndex;
    mainfontcolor = CellColor::normal();
    tmpCycle = abCycle;
    for (int stage = IF; stage <= MEM; ++stage) {
        while (!StageProcessed) {
            if (tmpCycle >= Bounds::Cycles) {
                // no room left in the stage table: the run is over anyway
                tmpCycle = Bounds::Cycles;
                return;
            }
            processOperation(op, stage, instructionIndex);
        }
        StageProcessed = false;
        if (stage == IF)
            ++abCycle;
    }
    if (delayedbranch && (kind & Branch))
        dlb_on = true;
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
    if (fwd_on && !(opKind & (Branch | Jr)))
        setColor(row, t, CellColor::forwarded());
    if (flushed || pred_on)
        setColor(row, t, mainfontcolor);
    StageProcessed = true;
    fwd_on = false;
    ++tmpCycle;
}

bool PipelineModel::BubbleVertical(const QString &op, int row)
{
    const int t = tmpCycle;
    if (cellText(row, t).isEmpty())
        return false;
    if (row == IF) {
        ++tmpCycle; // the fetch waits a cycle
        return true;
    }
    for (int r = row - 1; r >= IF; --r) {
        if (cellText(r, t).isEmpty()) {
            writeCell(r, t, op, opIndex); // held one stage back this cycle
            ++tmpCycle;
            return true;
        }
    }
    return false;
}

// Whether the entry in MEM now, of the given kind and not on a wrong path,
// writes the register one of the consumer's columns reads.
bool PipelineModel::waitsFor(unsigned producerKind, int consumerIndex, const int *columns, int ncolumns) const
{
    const int t = tmpCycle;
    if (!(kindAt(ALU, t) & producerKind) || cellColor(ALU, t) == CellColor::flushed())
        return false;
    const int producer = cellRow(ALU, t);
    // a label row writes no register, whatever its name
    if (!isRecord(producer) || recordIsLabel[producer] || !isRecord(consumerIndex))
        return false;
    const QString &written = instr_abstract_table[producer][1];
    for (int i = 0; i < ncolumns; ++i)
        if (written == instr_abstract_table[consumerIndex][columns[i]])
            return true;
    return false;
}

// One stall cycle: the consumer is shown in ID once more.
void PipelineModel::stallInId(const QString &op, int instructionIndex)
{
    writeCell(ID, tmpCycle, op, instructionIndex);
    ++tmpCycle;
}

bool PipelineModel::handleAluConsumer(const QString &op, int instructionIndex, const int *columns,
                                      int ncolumns, bool reexamineAfterLoad)
{
    if (waitsFor(AluProducer, instructionIndex, columns, ncolumns)) {
        if (!forwarding) {
            stallInId(op, instructionIndex);
            return true;
        }
        setColor(EX, tmpCycle - 1, CellColor::forwarded());
        fwd_on = true;
    }
    if (waitsFor(LoadProducer, instructionIndex, columns, ncolumns)) {
        stallInId(op, instructionIndex);
        if (!forwarding) {
            stallInId(op, instructionIndex);
            return true;
        }
        fwd_on = true;
        setColor(ALU, tmpCycle - 1, CellColor::forwarded());
        return reexamineAfterLoad;
    }
    return false;
}

bool PipelineModel::handleIdConsumer(const QString &op, int instructionIndex, const int *columns,
                                     int ncolumns)
{
    if (waitsFor(AluProducer, instructionIndex, columns, ncolumns)) {
        if (!forwarding) {
            stallInId(op, instructionIndex);
            stallInId(op, instructionIndex);
            return true;
        }
        setColor(EX, tmpCycle - 1, CellColor::forwarded());
        setColor(ID, tmpCycle, CellColor::forwarded());
        stallInId(op, instructionIndex);
        fwd_on = true;
    }
    if (waitsFor(LoadProducer, instructionIndex, columns, ncolumns)) {
        stallInId(op, instructionIndex);
        if (!forwarding) {
            stallInId(op, instructionIndex);
            stallInId(op, instructionIndex);
            return true;
        }
        // the operand arrives in the second stall cycle
        setColor(ALU, tmpCycle - 1, CellColor::forwarded());
        setColor(ID, tmpCycle, CellColor::forwarded());
        stallInId(op, instructionIndex);
        fwd_on = true;
        return false;
    }
    return false;
}

// Register-register arithmetic and logic, and stores (on base and offset).
bool PipelineModel::HandleArithmeticOperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & (RegisterLogic | Store)))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != EX)
        return false;
    static const int columns[] = {2, 3};
    return handleAluConsumer(op, instructionIndex, columns, 2, false);
}

bool PipelineModel::HandleBranchOperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & Branch))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != EX)
        return false;
    static const int columns[] = {1, 2};
    return handleIdConsumer(op, instructionIndex, columns, 2);
}

bool PipelineModel::HandleLoadOperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & Load))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != EX)
        return false;
    static const int columns[] = {2};
    return handleAluConsumer(op, instructionIndex, columns, 1, true);
}

bool PipelineModel::HandleImmediateOperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & Immediate))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != EX)
        return false;
    static const int columns[] = {2};
    return handleAluConsumer(op, instructionIndex, columns, 1, true);
}

// lui reads no register, so it never waits on data.
bool PipelineModel::HandleLUIOperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & Lui))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    return false;
}

bool PipelineModel::HandleJROperations(const QString &op, int row, int instructionIndex)
{
    if (!(opKind & Jr))
        return false;
    ProcessBranchOperations(op, row, instructionIndex);
    if (row != EX)
        return false;
    static const int columns[] = {1};
    return handleIdConsumer(op, instructionIndex, columns, 1);
}
