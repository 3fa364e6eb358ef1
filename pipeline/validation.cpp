#include "mnemonics.h"
#include "pipelinemodel.h"

using namespace Mnemonic;

QStringList PipelineModel::tokenize(const QString &line)
{
    QStringList tokens;
    tokens.reserve(4);
    qsizetype end = line.indexOf(QLatin1Char('#'));
    if (end < 0)
        end = line.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= end; ++i) {
        const bool separator = i == end || line[i].isSpace() || line[i] == QLatin1Char(',');
        if (separator) {
            if (start >= 0)
                tokens.append(line.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return tokens;
}

bool PipelineModel::cutMemoryOperand(const QString &operand, QString *offset, QString *base)
{
    // "4($sp)": the offset is the text before the first "(" (empty pieces
    // between parentheses do not count), the base the next piece up to ")".
    const qsizetype n = operand.size();
    qsizetype i = 0;
    while (i < n && operand[i] == QLatin1Char('('))
        ++i;
    const qsizetype offsetStart = i;
    while (i < n && operand[i] != QLatin1Char('('))
        ++i;
    const qsizetype offsetEnd = i;
    if (offsetEnd == offsetStart)
        return false;
    while (i < n && operand[i] == QLatin1Char('('))
        ++i;
    // the second piece runs to the next "(" ; its first non-empty part before a ")" is the base
    qsizetype pieceEnd = i;
    while (pieceEnd < n && operand[pieceEnd] != QLatin1Char('('))
        ++pieceEnd;
    qsizetype j = i;
    while (j < pieceEnd && operand[j] == QLatin1Char(')'))
        ++j;
    const qsizetype baseStart = j;
    while (j < pieceEnd && operand[j] != QLatin1Char(')'))
        ++j;
    if (j == baseStart)
        return false;
    *offset = operand.mid(offsetStart, offsetEnd - offsetStart);
    *base = operand.mid(baseStart, j - baseStart);
    return true;
}

bool PipelineModel::isInstructionFormatTransfer(const QString &n) { return is(n, Transfer); }
bool PipelineModel::isInstructionFormatLoadTransfer(const QString &n) { return is(n, Load); }
bool PipelineModel::isInstructionFormatStoreTransfer(const QString &n) { return is(n, Store); }
bool PipelineModel::isInstructionFormatArithm_Brch_Logic(const QString &n) { return is(n, ThreeOperand); }
bool PipelineModel::isInstructionFormatArithmLogic(const QString &n) { return is(n, RegisterLogic); }
bool PipelineModel::isInstructionFormatArithm_Immediate_Logic(const QString &n) { return is(n, Immediate); }
bool PipelineModel::isInstructionFormatBranchLogic(const QString &n) { return is(n, Branch); }
bool PipelineModel::isInstructionFormatUnconditionJump(const QString &n) { return is(n, Jump); }
bool PipelineModel::isInstructionFormatLUI(const QString &n) { return is(n, Lui); }

bool PipelineModel::isInstructionValid(QStringList *ql, int textcount)
{
    if (!ql || ql->isEmpty())
        return false;
    if (numValidInstructions < 0 || numValidInstructions >= Bounds::Records)
        return false;
    const QStringList &t = *ql;
    if (t.size() >= 5)
        return false;

    const int row = numValidInstructions;
    dirtyRecords = qMax(dirtyRecords, row + 1);
    QString *rec = instr_abstract_table[row];
    const unsigned kind = kindOf(t[0]);
    const QString na = QStringLiteral("N/A");

    if (kind & Transfer) {
        if (t.size() != 3)
            return false;
        QString offset, base;
        if (!cutMemoryOperand(t[2], &offset, &base))
            return false;
        rec[0] = t[0];
        rec[1] = t[1];
        rec[2] = base;
        rec[3] = offset;
    } else if (kind & ThreeOperand) {
        if (t.size() != 4)
            return false;
        for (int i = 0; i < 4; ++i)
            rec[i] = t[i];
    } else if (kind & Jump) {
        if (t.size() != 2)
            return false;
        rec[0] = t[0];
        rec[1] = t[1];
        rec[2] = na;
        rec[3] = na;
    } else if (kind & Lui) {
        if (t.size() != 3)
            return false;
        rec[0] = t[0];
        rec[1] = t[1];
        rec[2] = QString();
        rec[3] = t[2];
    } else {
        // a label line: "loop:", ":loop", "loop::" and "loop" all name loop
        if (t.size() != 1 || labelcount < 0 || labelcount >= Bounds::Labels)
            return false;
        QString name = t[0];
        if (name.contains(QLatin1Char(':'))) {
            const QStringList pieces = name.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (pieces.size() != 1)
                return false;
            name = pieces[0];
        }
        rec[0] = name;
        rec[1] = na;
        rec[2] = na;
        rec[3] = na;
        dirtyLabels = qMax(dirtyLabels, labelcount + 1);
        label_table[labelcount][0] = name;
        label_table[labelcount][1] = QString::number(row);
        label_table[labelcount][2] = QString::number(textcount);
        ++labelcount;
    }
    rec[4] = QString::number(textcount);
    recordKind[row] = kindOf(rec[0]);
    recordIsLabel[row] = !(kind & (Transfer | ThreeOperand | Jump | Lui));
    return true;
}
