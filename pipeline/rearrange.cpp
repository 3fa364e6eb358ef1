#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

bool PipelineModel::IsBlockInstruction(const QString &op)
{
    const unsigned kind = kindOf(op);
    if (kind & (Jump | Branch))
        return true;
    return !(kind & (ThreeOperand | Load | Store | Lui));
}

bool PipelineModel::HasDependence(int f, int s) const
{
    Q_UNUSED(f);
    Q_UNUSED(s);
    return false;
}

int PipelineModel::find_replacement(int first, int second) const
{
    Q_UNUSED(first);
    Q_UNUSED(second);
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
}

void PipelineModel::RearrangeInstructions()
{
    for (int u = 0; u < numValidInstructions; ++u)
        dataDependence(lineText(instr_abstract_table[u][4].toInt()));
}
