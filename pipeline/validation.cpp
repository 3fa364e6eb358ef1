/*
 * Turns one tokenised source line into a record, or refuses it with a reason. isInstructionValid
 * offers the row at numValidInstructions and the slot at labelcount; storeRecord picks the layout
 * from the kind of the first token and fills them. The kind, the label flag and the counters
 * change only after storeRecord succeeds. The predicates at the top each test a mnemonic against
 * one kind mask.
 */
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

namespace {

// A label token names its label: "loop:", ":loop", "loop::" and "loop" all
// name loop; "a:b" and ":" name none (`pieces` says how many names they give).
bool labelName(QStringView token, QStringView *name, int *pieces)
{
    if (!token.contains(QLatin1Char(':'))) {
        *name = token;
        *pieces = 1;
        return true;
    }
    *pieces = 0;
    qsizetype start = 0;
    // The index runs one past the last character so that the end closes a piece as a colon does:
    // "a:b" closes a at 1 and b at 3, giving two pieces and a refusal. Empty pieces are not
    // counted, so "loop::" still gives one.
    for (qsizetype i = 0; i <= token.size(); ++i) {
        if (i < token.size() && token[i] != QLatin1Char(':'))
            continue;
        if (i > start) {
            *name = token.sliced(start, i - start);
            ++*pieces;
        }
        start = i + 1;
    }
    return *pieces == 1;
}

} // namespace

bool PipelineModel::storeRecord(const LineTokens &t, int textcount, int row,
                                QString (*records)[Bounds::RecordColumns], int label,
                                QString (*labels)[Bounds::LabelColumns], unsigned *kindOut, bool *isLabelOut,
                                LineRejection *why)
{
    if (!roomForRecord(t, row, why))
        return false;
    QString *rec = records[row];
    const unsigned kind = kindOf(t.at[0]);
    // Any first token outside these four groups is taken as a label, so a misspelt mnemonic ends
    // up in the label branch.
    const bool isLabel = !(kind & (Transfer | ThreeOperand | Jump | Lui));
    QStringView name;

    if (kind & Transfer) {
        if (!storeTransfer(t, rec, why))
            return false;
    } else if (kind & ThreeOperand) {
        if (!storeTokens(t, 4, rec, why))
            return false;
    } else if (kind & Jump) {
        if (!storeTokens(t, 2, rec, why))
            return false;
    } else if (kind & Lui) {
        // lui keeps its immediate in column 3, as a branch its label
        if (t.count != 3) {
            // The mnemonic is not an operand, hence the minus one: a line of two tokens is
            // reported as 2 expected, 1 found.
            reject(why, LineRejection::OperandCount, t.at[0], 2, t.count - 1);
            return false;
        }
        setText(rec[RecordColumn::Op], t.at[0]);
        setText(rec[RecordColumn::First], t.at[1]);
        // Emptied explicitly, since the row may still hold text from an earlier use.
        rec[RecordColumn::Second] = QString();
        setText(rec[RecordColumn::Third], t.at[2]);
    } else {
        if (!labelStandsAlone(t, why))
            return false;
        // Checked for label lines only; a full label table does not stop instructions from being
        // stored.
        if (label < 0 || label >= Bounds::Labels) {
            reject(why, LineRejection::TableFull, QStringView());
            return false;
        }
        int names = 0;
        if (!labelName(t.at[0], &name, &names)) {
            reject(why, LineRejection::LabelNames, t.at[0], 0, names);
            return false;
        }
        storeTokens(t, 1, rec);
        // Must follow storeTokens, so that the column ends up with the name without its colons.
        setText(rec[RecordColumn::Op], name);
    }
    storeLine(rec, textcount);
    *kindOut = isLabel ? kindOf(name) : kind;
    *isLabelOut = isLabel;
    if (isLabel) {
        setText(labels[label][LabelColumn::Name], name);
        setNumber(labels[label][LabelColumn::Record], row);
        setNumber(labels[label][LabelColumn::Line], textcount);
    }
    return true;
}

bool PipelineModel::isInstructionValid(QStringList *ql, int textcount, LineRejection *why)
{
    if (!ql)
        return false;
    const int row = numValidInstructions;
    unsigned kind = None;
    bool isLabel = false;
    if (!storeRecord(viewsOf(*ql), textcount, row, instr_abstract_table, labelcount, label_table, &kind,
                     &isLabel, why))
        return false;
    // A high-water mark one past the last row written: storing row 4 raises it to at least 5, and
    // it never drops here. numValidInstructions is left for the caller to advance.
    dirtyRecords = qMax(dirtyRecords, row + 1);
    recordKind[row] = kind;
    recordIsLabel[row] = isLabel;
    if (isLabel) {
        // Taken before the increment, while labelcount is still the index of the slot just filled.
        dirtyLabels = qMax(dirtyLabels, labelcount + 1);
        ++labelcount;
    }
    return true;
}
