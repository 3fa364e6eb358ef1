#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

bool PipelineModel::isInstructionFormatTransfer(const QString &n)
{
    return is(n, Transfer);
}
bool PipelineModel::isInstructionFormatLoadTransfer(const QString &n)
{
    return is(n, Load);
}
bool PipelineModel::isInstructionFormatStoreTransfer(const QString &n)
{
    return is(n, Store);
}
bool PipelineModel::isInstructionFormatArithm_Brch_Logic(const QString &n)
{
    return is(n, ThreeOperand);
}
bool PipelineModel::isInstructionFormatArithmLogic(const QString &n)
{
    return is(n, RegisterLogic);
}
bool PipelineModel::isInstructionFormatArithm_Immediate_Logic(const QString &n)
{
    return is(n, Immediate);
}
bool PipelineModel::isInstructionFormatBranchLogic(const QString &n)
{
    return is(n, Branch);
}
bool PipelineModel::isInstructionFormatUnconditionJump(const QString &n)
{
    return is(n, Jump);
}
bool PipelineModel::isInstructionFormatLUI(const QString &n)
{
    return is(n, Lui);
}

bool PipelineModel::isInstructionValid(QStringList *ql, int textcount)
{
    if (!roomForRecord(ql))
        return false;
    const QStringList &t = *ql;
    const int row = numValidInstructions;
    QString *rec = instr_abstract_table[row];
    const unsigned kind = kindOf(t[0]);
    const bool label = !(kind & (Transfer | ThreeOperand | Jump | Lui));
    QString name;

    if (kind & Transfer) {
        if (!storeTransfer(t, rec))
            return false;
    } else if (kind & ThreeOperand) {
        if (!storeTokens(t, 4, rec))
            return false;
    } else if (kind & Jump) {
        if (!storeTokens(t, 2, rec))
            return false;
    } else if (kind & Lui) {
        // lui keeps its immediate in column 3, as a branch its label
        if (t.size() != 3)
            return false;
        rec[RecordColumn::Op] = t[0];
        rec[RecordColumn::First] = t[1];
        rec[RecordColumn::Second] = QString();
        rec[RecordColumn::Third] = t[2];
    } else {
        // a label line: "loop:", ":loop", "loop::" and "loop" all name loop
        if (t.size() != 1 || labelcount < 0 || labelcount >= Bounds::Labels)
            return false;
        name = t[0];
        if (name.contains(QLatin1Char(':'))) {
            const QStringList pieces = name.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (pieces.size() != 1)
                return false;
            name = pieces[0];
        }
        storeTokens(t, 1, rec);
        rec[RecordColumn::Op] = name;
    }
    dirtyRecords = qMax(dirtyRecords, row + 1);
    storeLine(rec, textcount);
    recordKind[row] = kindOf(rec[RecordColumn::Op]);
    recordIsLabel[row] = label;
    if (label) {
        dirtyLabels = qMax(dirtyLabels, labelcount + 1);
        label_table[labelcount][LabelColumn::Name] = name;
        label_table[labelcount][LabelColumn::Record] = QString::number(row);
        label_table[labelcount][LabelColumn::Line] = QString::number(textcount);
        ++labelcount;
    }
    return true;
}
