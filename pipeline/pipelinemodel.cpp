#include "pipelinemodel.h"

#include "mnemonics.h"
#include "programtext.h"
#include "trace.h"

#include <QTextBlock>
#include <QTextDocument>

Q_LOGGING_CATEGORY(lcPipeline, "tavrin.pipeline", QtInfoMsg)

PipelineModel::PipelineModel()
    : mainfontcolor(CellColor::normal())
{
    // The tables start as ClearAbstractTable leaves them, so the first run
    // clears none of them.
    const QColor blue = CellColor::normal();
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < Bounds::Cycles; ++c) {
            Abstract_Pipelining_TableColor[s][c] = blue;
            Abstract_Pipelining_TableRow[s][c] = -1;
            cellKind[s][c] = Mnemonic::None;
        }
    for (int r = 0; r < Bounds::Records; ++r) {
        recordKind[r] = Mnemonic::None;
        recordIsLabel[r] = false;
    }
}

PipelineModel::~PipelineModel() = default;

void PipelineModel::startingRun()
{
    news().removeRearrangedInstructions();
    // A run that ended early (at a jr or a missing label) may leave a mark
    // set; the next run must not inherit it.
    StageProcessed = false;
    fwd_on = false;
    dlb_on = false;
    pred_on = false;
    flushed = false;
    fwdProducer = -1;
    wrongPathBranch = -1;
    pendingBranch = -1;
}

void PipelineModel::clearCounters()
{
    RunModel::clearCounters();
    tmpCycle = 0;
    totakebranch = false;
}

void PipelineModel::SetForwarding(int v)
{
    RunOptions o = options();
    o.forwarding = v == Qt::Checked;
    runWith(o);
}

void PipelineModel::SetDependence(int v)
{
    RunOptions o = options();
    o.dependence = v == Qt::Checked;
    runWith(o);
}

void PipelineModel::SetBranchPrediction(int v)
{
    const bool ticked = v == Qt::Checked;
    if (ticked) {
        // The view unticks the other box here, and the run its slot starts
        // already sees this option on.
        branchprediction = true;
        news().uncheckDelayedBranch(false);
    }
    runWith(options().withBranchPrediction(ticked));
}

void PipelineModel::SetDelayedBranch(int v)
{
    const bool ticked = v == Qt::Checked;
    if (ticked) {
        delayedbranch = true;
        news().uncheckPrediction(false);
    }
    runWith(options().withDelayedBranch(ticked));
}

RunOptions PipelineModel::options() const
{
    return {forwarding, branchprediction, delayedbranch, datadependence};
}

void PipelineModel::setOptions(const RunOptions &o)
{
    const RunOptions shown = o.asWindowLeavesIt();
    forwarding = shown.forwarding;
    branchprediction = shown.branchPrediction;
    delayedbranch = shown.delayedBranch;
    datadependence = shown.dependence;
}

void PipelineModel::runWith(const RunOptions &o)
{
    setOptions(o);
    StartAnimation();
}

void PipelineModel::UpdateFontSize(int fs)
{
    mainfontsize = fs;
    StartAnimation();
}

void PipelineModel::ClearAbstractTable()
{
    const QColor blue = CellColor::normal();
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < dirtyCycles; ++c) {
            Abstract_Pipelining_Table[s][c] = QString();
            Abstract_Pipelining_TableColor[s][c] = blue;
            Abstract_Pipelining_TableRow[s][c] = -1;
            cellKind[s][c] = Mnemonic::None;
            cellCauses[s][c] = CauseRecord();
        }
    for (int l = 0; l < dirtyLabels; ++l)
        for (QString &cell : label_table[l])
            cell = QString();
    for (int r = 0; r < dirtyRecords; ++r) {
        for (QString &cell : instr_abstract_table[r])
            cell = QString();
        recordLine[r] = QString();
        recordKind[r] = Mnemonic::None;
        recordIsLabel[r] = false;
    }
    clearPlacements(dirtyCycles);
    dirtyCycles = 0;
    dirtyRecords = 0;
    dirtyLabels = 0;
}

void PipelineModel::recolourColumn(int cycle)
{
    if (!inCycles(cycle))
        return;
    for (int s = 0; s < Bounds::Stages; ++s) {
        const QColor c = revealedColor(s, cycle);
        if (c != Abstract_Pipelining_TableColor[s][cycle])
            setColor(s, cycle, c);
    }
}

QColor PipelineModel::revealedColor(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return CellColor::normal(); // an empty cell outside, never a NOP
    QColor c = Abstract_Pipelining_TableColor[stage][cycle];
    if (Abstract_Pipelining_Table[stage][cycle].compare(QLatin1String("NOP"), Qt::CaseInsensitive) == 0)
        c = CellColor::delayed();
    if (branchprediction && c == CellColor::flushed())
        c = CellColor::predicted();
    return c;
}

QString PipelineModel::recordText(int record) const
{
    return isRecord(record) ? recordLine[record] : QString();
}

QColor PipelineModel::cellColor(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return CellColor::normal();
    return Abstract_Pipelining_TableColor[stage][cycle];
}

int PipelineModel::cellRow(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return -1;
    return Abstract_Pipelining_TableRow[stage][cycle];
}

// Pass 1: read, validate and record every line handed over. Before the
// editor has handed over a document there is nothing to read. A run from the
// start reads into the kept pass (when the document changed) and copies it.
void PipelineModel::readProgram()
{
    const bool fromStart = numValidInstructions == 0 && labelcount == 0;
    if (fromStart) {
        if (!readPassIsCurrent())
            readIntoLastPass();
        restoreReadPass();
        return;
    }
    readRecords([this](QStringList &tokens, int line, LineRejection *why) {
        return isInstructionValid(&tokens, line, why);
    });
}

bool PipelineModel::readPassIsCurrent() const
{
    const ReadPass &r = lastRead;
    // a text handed over is read again every time (it has no revision)
    return !contentIsText && r.document == ContentString && r.lines == maxLineInstructions
           && r.revision == (ContentString ? ContentString->revision() : -1);
}

// The document's text at once, its lines as views into it. A line that reads
// as it did and stands where it stood makes the record it made last time,
// which is kept as it is; the others are cut into tokens and checked, into
// the cells the last reading left, so that an edit costs no allocation per
// line.
void PipelineModel::readIntoLastPass()
{
    ReadPass &r = lastRead;
    const int lastRecords = r.records;
    r.document = ContentString;
    // read from a text: no document's revision (nor none's, -1) matches it
    r.revision = contentIsText ? -2 : ContentString ? ContentString->revision() : -1;
    r.lines = maxLineInstructions;
    r.invalid.clear();
    r.rejections.clear();
    r.records = 0;
    r.labels = 0;
    const QString document = programText();
    if (document.isNull())
        return;
    QStringView rest(document);
    for (int line = 0; line < maxLineInstructions; ++line) {
        const int row = r.records;
        if (row < lastRecords && r.lineNumber[row] == line && (!r.isLabel[row] || r.labelRow[row] == r.labels)
            && rest.startsWith(r.line[row])
            && (rest.size() == r.line[row].size() || rest[r.line[row].size()] == QChar::ParagraphSeparator)) {
            ++r.records;
            r.labels += r.isLabel[row];
            if (rest.size() == r.line[row].size())
                break;
            rest = rest.sliced(r.line[row].size() + 1);
            continue;
        }
        const qsizetype end = rest.indexOf(QChar::ParagraphSeparator);
        const QStringView text = end < 0 ? rest : rest.first(end);
        if (!text.isEmpty()) {
            const LineTokens tokens = tokenize(text);
            if (tokens.count > 0) {
                unsigned kind = Mnemonic::None;
                bool isLabel = false;
                LineRejection why;
                if (storeRecord(tokens, line, row, r.table, r.labels, r.labelTable, &kind, &isLabel, &why)) {
                    r.kind[row] = kind;
                    r.isLabel[row] = isLabel;
                    setText(r.line[row], text);
                    r.lineNumber[row] = line;
                    r.labelRow[row] = r.labels;
                    ++r.records;
                    r.labels += isLabel;
                } else {
                    r.invalid.append(line);
                    r.rejections.append(why);
                }
            }
        }
        if (end < 0)
            break;
        rest = rest.sliced(end + 1);
    }
}

void PipelineModel::restoreReadPass()
{
    const ReadPass &r = lastRead;
    for (int row = 0; row < r.records; ++row) {
        for (int c = 0; c < Bounds::RecordColumns; ++c)
            instr_abstract_table[row][c] = r.table[row][c];
        recordKind[row] = r.kind[row];
        recordIsLabel[row] = r.isLabel[row];
        recordLine[row] = r.line[row];
    }
    for (int l = 0; l < r.labels; ++l)
        for (int c = 0; c < Bounds::LabelColumns; ++c)
            label_table[l][c] = r.labelTable[l][c];
    dirtyRecords = qMax(dirtyRecords, r.records);
    dirtyLabels = qMax(dirtyLabels, r.labels);
    numValidInstructions = r.records;
    labelcount = r.labels;
    for (qsizetype i = 0; i < r.invalid.size(); ++i) {
        news().invalidInstruction(r.invalid.at(i));
        news().lineRejected(r.invalid.at(i), r.rejections.at(i));
    }
}

void PipelineModel::processCode()
{
    readProgram();
    if (datadependence) {
        RearrangeInstructions();
        if (numValidInstructions > 0)
            news().showRearrangedInstructions();
    }

    // Pass 2: issue the records in execution order.
    count = 0;
    int takencount = -1;
    bool truncated = false;
    while (count < numValidInstructions) {
        if (tmpCycle > Bounds::LastIssueCycle) {
            // the cycle limit: cut, unless the program was over anyway
            truncated = flowPlacesMore(count, takencount);
            break;
        }
        if (totakebranch) {
            count = branchtakenindex;
            takencount = -1;
            totakebranch = false;
            if (!isRecord(count))
                break;
        }

        const QString &op = instr_abstract_table[count][RecordColumn::Op];
        qCDebug(lcPipeline).noquote()
            << "operation" << (QLatin1Char('"') + op + QLatin1Char('"')) << "count" << count;
        if (place(op, count, false)
                .fellThroughToTarget) // fetched the pending target itself: nothing left to redirect
            takencount = -1;

        if (branchTaken(count)) {
            takencount = FindTakenBranch(instr_abstract_table[count][RecordColumn::BranchLabel]);
            pendingBranch = count;
        }

        // a label named like a jump is a position in the program, not a jump
        if ((recordKind[count] & Mnemonic::Jump) && !recordIsLabel[count]) {
            if (takencount == -1) {
                if (recordKind[count] & Mnemonic::Jr)
                    break;
                count = FindTakenBranch(instr_abstract_table[count][RecordColumn::JumpLabel]);
                if (count == -1)
                    break;
                count -= 1;
            } else {
                // a jump right behind a taken branch is on the wrong path
                count = takencount - 1;
                takencount = -1;
            }
        }

        if (pred_on || dlb_on) {
            // a predicted branch or a delay slot: one bubble, then the target
            placeFiller(QStringLiteral("NOP"), count);
            pred_on = false;
            dlb_on = false;
            if (totakebranch) {
                takencount = -1;
                if (branchtakenindex == -1)
                    break;
                count = branchtakenindex - 1;
                totakebranch = false;
            }
        }

        count += 1;
        if (takencount != -1 && count == numValidInstructions) {
            // the flow ran past the last record with a branch target pending
            if (!flushed)
                placeFiller(QStringLiteral("_"), count);
            count = takencount;
            takencount = -1;
        }
        flushed = false;
    }
    countStatistics(truncated);
    addcolumns(qMin(tmpCycle + 1, Bounds::Cycles));
}
