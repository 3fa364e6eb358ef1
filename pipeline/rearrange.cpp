#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

namespace {
using namespace RecordColumn;
// The mnemonic column is never an operand, so it marks "no column".
constexpr int NoColumn = Op;
} // namespace

// Which operand columns of a record a row writes and reads. Stores, branches,
// jumps and labels write no register; lui, j, jal and labels read none.
PipelineModel::RegisterUse PipelineModel::registerUse(int row) const
{
    RegisterUse use;
    if (!isRecord(row))
        return use;
    const unsigned k = recordKind[row];
    if (k & (RegisterLogic | Immediate | Load | Lui))
        use.written = First;
    if (k & RegisterLogic)
        use.read = {Second, Third};
    else if (k & (Immediate | Load))
        use.read = {Base, NoColumn};
    else if (k & (Store | Branch))
        use.read = {First, Second};
    else if (k & Jr)
        use.read = {First, NoColumn};
    return use;
}

// Branches and jumps stay where they are and end every search, and so does
// anything that is no instruction that may move: a label, "NOP", "_".
bool PipelineModel::isBlockKind(unsigned kind)
{
    return (kind & (Jump | Branch)) || !(kind & (ThreeOperand | Load | Store | Lui));
}

// Label rows never move, whatever they are named, so every target stays put.
bool PipelineModel::isBlockRow(int row) const
{
    return !isRecord(row) || recordIsLabel[row] || isBlockKind(recordKind[row]);
}

bool PipelineModel::IsBlockInstruction(const QString &op)
{
    return isBlockKind(kindOf(op));
}

// Whether s would wait for f: s reads the register f writes. A store waits
// only for its base register, as in the stall rules.
bool PipelineModel::HasDependence(int f, int s) const
{
    if (!isRecord(f) || !isRecord(s))
        return false;
    const RegisterUse producer = registerUse(f);
    if (!producer.written)
        return false;
    const QString &written = instr_abstract_table[f][producer.written];
    if (recordKind[s] & Store)
        return written == instr_abstract_table[s][RecordColumn::Base];
    for (int column : registerUse(s).read)
        if (column && written == instr_abstract_table[s][column])
            return true;
    return false;
}

// Whether row c may move above row k without changing what either computes:
// c reads nothing k writes, and writes nothing k reads or writes.
bool PipelineModel::canMoveAbove(int c, int k) const
{
    const RegisterUse uc = registerUse(c);
    const RegisterUse uk = registerUse(k);
    const QString *rc = instr_abstract_table[c];
    const QString *rk = instr_abstract_table[k];
    if (uk.written)
        for (int column : uc.read)
            if (column && rc[column] == rk[uk.written])
                return false;
    if (uc.written) {
        if (uk.written && rc[uc.written] == rk[uk.written])
            return false;
        for (int column : uk.read)
            if (column && rc[uc.written] == rk[column])
                return false;
    }
    return true;
}

int PipelineModel::find_replacement(int first, int second) const
{
    for (int c = second + 1; c < numValidInstructions && c < Bounds::Records; ++c) {
        if (isBlockRow(c))
            return -1; // never look past a branch, a jump or a label
        if (HasDependence(c, second) || HasDependence(first, c))
            continue;
        bool safe = true;
        for (int k = second; k < c && safe; ++k)
            safe = canMoveAbove(c, k);
        if (safe)
            return c;
    }
    return -1;
}

void PipelineModel::Inserting(int second, int third)
{
    for (int k = second; k < third; ++k)
        SwapInstruction(k, third);
}

void PipelineModel::SwapInstruction(int first, int second)
{
    if (!isRecord(first) || !isRecord(second) || first == second)
        return;
    for (int c = 0; c < Bounds::RecordColumns; ++c)
        instr_abstract_table[first][c].swap(instr_abstract_table[second][c]);
    std::swap(recordKind[first], recordKind[second]);
    std::swap(recordIsLabel[first], recordIsLabel[second]);
    recordLine[first].swap(recordLine[second]);
}

void PipelineModel::RearrangeInstructions()
{
    for (int i = 0; i < numValidInstructions - 1; ++i) {
        const int first = i;
        const int second = i + 1;
        if (isBlockRow(first) || isBlockRow(second))
            continue;
        if (!HasDependence(first, second))
            continue;
        const int third = find_replacement(first, second);
        if (third > -1 && third > second)
            Inserting(second, third);
    }
    // the new order, each line as it was typed
    for (int u = 0; u < numValidInstructions; ++u)
        news().dataDependence(recordLine[u]);
}
