#include "litemodel.h"

#include "mnemonics.h"
#include "programtext.h"

using namespace Mnemonic;

void LitePipelineModel::StartAnimation()
{
    ClearTable();
    ClearAbstractTable();
    Cycle = -1;
    count = 0;
    abCycle = 0;
    labelcount = 0;
    numValidInstructions = 0;
    // a run that places nothing shows one column, not the last run's count
    tmpCycle = 0;
    processCode();
    timerON = true;
}

void LitePipelineModel::StopAnimation()
{
    timerON = false;
    animationStopped();
    ClearAbstractTable();
}

void LitePipelineModel::addcolumns(int cols)
{
    maxCycle = cols;
}

void LitePipelineModel::ClearTable()
{
    timerON = false;
    StopAnimation();
    clearVisibleCells();
    count = 0;
    numValidInstructions = 0;
    abCycle = 0;
    animationStopped();
}

void LitePipelineModel::SetNumberOfLines(int nl)
{
    maxLineInstructions = nl;
    StartAnimation();
}

void LitePipelineModel::SetContentString(QTextDocument *s)
{
    ContentString = s;
}

void LitePipelineModel::ClearAbstractTable()
{
    for (auto &row : Abstract_Pipelining_Table)
        for (QString &cell : row)
            cell = QString();
}

QString LitePipelineModel::cellText(int stage, int cycle) const
{
    if (stage < 0 || stage >= Bounds::Stages || cycle < 0 || cycle >= Bounds::Cycles)
        return QString();
    return Abstract_Pipelining_Table[stage][cycle];
}

bool LitePipelineModel::isInstructionValid(QStringList *ql, int textcount)
{
    if (!ql || ql->isEmpty())
        return false;
    if (numValidInstructions < 0 || numValidInstructions >= Bounds::Records)
        return false;
    const QStringList &t = *ql;
    if (t.size() >= 5)
        return false;
    QString *rec = instr_abstract_table[numValidInstructions];
    const QString na = QStringLiteral("N/A");
    switch (liteKindOf(t[0])) {
    case LiteTransfer: {
        if (t.size() != 3)
            return false;
        QString offset, base;
        if (!PipelineModel::cutMemoryOperand(t[2], &offset, &base))
            return false;
        rec[0] = t[0];
        rec[1] = t[1];
        rec[2] = base;
        rec[3] = offset;
        break;
    }
    case LiteThreeOperand:
        if (t.size() != 4)
            return false;
        for (int i = 0; i < 4; ++i)
            rec[i] = t[i];
        break;
    case LiteTwoToken: // the jumps and lui
        if (t.size() != 2)
            return false;
        rec[0] = t[0];
        rec[1] = t[1];
        rec[2] = na;
        rec[3] = na;
        break;
    case LiteNone: // a label line, kept as typed
        if (t.size() != 1)
            return false;
        rec[0] = t[0];
        rec[1] = na;
        rec[2] = na;
        rec[3] = na;
        break;
    }
    rec[4] = QString::number(textcount);
    return true;
}

void LitePipelineModel::PopulateAbstractPipeliningTable(const QString &op)
{
    if (liteKindOf(op) == LiteNone)
        return;
    tmpCycle = abCycle;
    for (int stage = IF; stage <= MEM; ++stage) {
        if (tmpCycle >= 0 && tmpCycle < Bounds::Cycles)
            Abstract_Pipelining_Table[stage][tmpCycle] = op;
        ++tmpCycle;
    }
    ++abCycle;
}

void LitePipelineModel::processCode()
{
    readProgramLines(ContentString, maxLineInstructions, count, [this](const QString &, QStringList &tokens, int line) {
        if (isInstructionValid(&tokens, line))
            ++numValidInstructions;
        else
            invalidInstruction(line);
    });
    for (count = 0; count < numValidInstructions; ++count) {
        // the next instruction and the empty column behind it must fit the table
        if (abCycle + Bounds::Stages >= Bounds::Cycles)
            break;
        PopulateAbstractPipeliningTable(instr_abstract_table[count][0]);
    }
    addcolumns(qMin(tmpCycle + 1, Bounds::Cycles));
}
