/*
 * Carries a run through the steps that do not depend on the build: the program is handed over,
 * what the last run left is cleared, and the subclass's processCode then computes everything in
 * one call. The static helpers cut lines into tokens and write a record only once the whole line
 * fits. Cells get their owner from pairs of calls, beginPlacement naming an entry and
 * notePlacement binding cells to it, in that order. Counts are kept by column, so part of a run
 * can be totalled without running again.
 */
#include "runmodel.h"

#include <QTextDocument>

namespace {
RunListener nobody;
} // namespace

RunModel::RunModel()
    : listener(&nobody)
{
    // cellOwner has no initial values of its own, so its full width is set to -1 here; otherwise
    // cellPlacement would read indeterminate numbers before a first run.
    clearPlacements(Bounds::Cycles);
}

void RunModel::setListener(RunListener *l)
{
    listener = l ? l : &nobody;
}

void RunModel::StartAnimation()
{
    if (linesFollowDocument && ContentString)
        maxLineInstructions = ContentString->blockCount();
    ClearTable();
    ClearAbstractTable();
    startingRun();
    Cycle = -1;
    count = 0;
    abCycle = 0;
    labelcount = 0;
    numValidInstructions = 0;
    processCode();
    timerON = true;
    news().runComputed();
}

void RunModel::StopAnimation()
{
    timerON = false;
    news().animationStopped();
    ClearAbstractTable();
}

void RunModel::addcolumns(int cols)
{
    maxCycle = cols;
    news().columnsSet(cols);
}

void RunModel::ClearTable()
{
    timerON = false;
    StopAnimation();
    news().clearVisibleCells();
    clearCounters();
    news().animationStopped();
}

void RunModel::clearCounters()
{
    runStats = RunStatistics();
    // addUpStatistics sums every column, whatever the length of the run, so a count left here
    // would be added to a later, shorter run.
    for (RunStatistics &c : columnCounts)
        c = RunStatistics();
    count = 0;
    numValidInstructions = 0;
    abCycle = 0;
}

void RunModel::addUpStatistics(int cycles, bool truncated)
{
    runStats = RunStatistics();
    for (const RunStatistics &c : columnCounts)
        runStats.addCounts(c);
    runStats.cycles = cycles;
    runStats.truncated = truncated;
}

RunStatistics RunModel::statisticsOfColumns(int columns) const
{
    // This also bounds the loop below to columns of the run. With 12 cycles, 5 sums columns 0 to
    // 4, 12 or 40 returns the full figures, and -3 gives zero columns.
    if (columns >= runStats.cycles)
        return runStats;
    RunStatistics s;
    s.cycles = qMax(0, columns);
    for (int c = 0; c < s.cycles; ++c)
        s.addCounts(columnCounts[c]);
    return s;
}

// Starts a run at once, so the document or text has to be set before this call. With
// linesFollowDocument and a live document, the count given here is replaced by the block count.
void RunModel::SetNumberOfLines(int nl)
{
    maxLineInstructions = nl;
    StartAnimation();
}

void RunModel::SetContentString(QTextDocument *s)
{
    ContentString = s;
    ContentText = QString();
    contentIsText = false;
}

void RunModel::SetContentText(const QString &rawText)
{
    ContentString = nullptr;
    ContentText = rawText;
    contentIsText = true;
}

QString RunModel::programText() const
{
    if (contentIsText)
        return ContentText;
    return ContentString ? ContentString->toRawText() : QString();
}

void RunModel::OpenProgram(QTextDocument *s)
{
    SetContentString(s);
    ClearTable();
    news().removeRearrangedInstructions();
}

QString RunModel::cellText(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return QString();
    return Abstract_Pipelining_Table[stage][cycle];
}

CellCause RunModel::cellCause(int stage, int cycle) const
{
    CellCause c;
    const QString text = cellText(stage, cycle);
    if (text.isEmpty())
        return c;
    c.kind = CauseKind::Issued;
    c.stage = stage;
    c.op = text;
    return c;
}

// The views point into the line and hold only while its buffer lives. Its end and a '#' act as
// separators that also stop the loop, so the last token needs no case of its own: "add $1, $2,$3 #
// x" gives add, $1, $2 and $3. Neighbouring separators make no empty token, because start is null
// between words.
RunModel::LineTokens RunModel::tokenize(QStringView line)
{
    LineTokens tokens;
    const QChar *const begin = line.data();
    const QChar *const end = begin + line.size();
    const QChar *start = nullptr;
    for (const QChar *p = begin;; ++p) {
        const bool last = p == end || *p == QLatin1Char('#');
        if (last || p->isSpace() || *p == QLatin1Char(',')) {
            if (start) {
                tokens.at[tokens.count++] = QStringView(start, p);
                if (tokens.count == LineTokens::Max)
                    break;
            }
            start = nullptr;
            if (last)
                break;
        } else if (!start) {
            start = p;
        }
    }
    return tokens;
}

QStringList RunModel::tokenize(const QString &line)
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

RunModel::LineTokens RunModel::viewsOf(const QStringList &list)
{
    LineTokens tokens;
    for (const QString &t : list) {
        if (tokens.count == LineTokens::Max)
            break;
        tokens.at[tokens.count++] = t;
    }
    return tokens;
}

// The outputs are written together and only on success. In "4($sp)" the offset is [0, 1), the
// second piece starts at 2 and the base is [2, 5), giving "4" and "$sp"; what follows the ")" is
// ignored. "4" and "4()" fail with NoBase.
bool RunModel::cutMemoryOperand(QStringView operand, QStringView *offset, QStringView *base,
                                LineRejection::Kind *fault)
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
    if (offsetEnd == offsetStart) {
        if (fault)
            *fault = LineRejection::NoOffset;
        return false;
    }
    while (i < n && operand[i] == QLatin1Char('('))
        ++i;
    // the second piece runs to the next "("; its first part before a ")" is the base
    qsizetype pieceEnd = i;
    while (pieceEnd < n && operand[pieceEnd] != QLatin1Char('('))
        ++pieceEnd;
    qsizetype j = i;
    while (j < pieceEnd && operand[j] == QLatin1Char(')'))
        ++j;
    const qsizetype baseStart = j;
    while (j < pieceEnd && operand[j] != QLatin1Char(')'))
        ++j;
    if (j == baseStart) {
        // "($sp)" is a single piece: what stands in its parentheses is the
        // base, and no offset comes before them
        if (fault)
            *fault = offsetStart > 0 && offsetEnd == n ? LineRejection::NoOffset : LineRejection::NoBase;
        return false;
    }
    *offset = operand.sliced(offsetStart, offsetEnd - offsetStart);
    *base = operand.sliced(baseStart, j - baseStart);
    return true;
}

bool RunModel::cutMemoryOperand(const QString &operand, QString *offset, QString *base)
{
    QStringView o, b;
    if (!cutMemoryOperand(QStringView(operand), &o, &b))
        return false;
    *offset = o.toString();
    *base = b.toString();
    return true;
}

void RunModel::reject(LineRejection *why, LineRejection::Kind kind, QStringView word, int takes, int given)
{
    if (!why)
        return;
    why->kind = kind;
    why->word = word.toString();
    why->takes = takes;
    why->orTakes = 0;
    why->given = given;
}

// The row is checked before the tokens: at row 100 even a blank line is refused as TableFull. With
// room left, a blank or comment-only line returns false and leaves why untouched.
bool RunModel::roomForRecord(const LineTokens &t, int row, LineRejection *why)
{
    if (row < 0 || row >= Bounds::Records) {
        reject(why, LineRejection::TableFull, QStringView());
        return false;
    }
    return t.count > 0;
}

bool RunModel::labelStandsAlone(const LineTokens &t, LineRejection *why)
{
    if (t.count == 1)
        return true;
    const QStringView first = t.count > 0 ? t.at[0] : QStringView();
    reject(why,
           first.contains(QLatin1Char(':')) ? LineRejection::LabelNotAlone : LineRejection::UnknownMnemonic,
           first);
    return false;
}

// "lw $1, 4($2)" is stored as lw, $1, $2, 4, the base ahead of the offset. Both checks come before
// the first write, so a refused line leaves rec as it was.
bool RunModel::storeTransfer(const LineTokens &t, QString *rec, LineRejection *why)
{
    QStringView offset, base;
    if (t.count != 3) {
        reject(why, LineRejection::OperandCount, t.at[0], 2, t.count - 1);
        return false;
    }
    LineRejection::Kind fault = LineRejection::None;
    if (!cutMemoryOperand(t.at[2], &offset, &base, &fault)) {
        reject(why, fault, t.at[2]);
        return false;
    }
    setText(rec[RecordColumn::Op], t.at[0]);
    setText(rec[RecordColumn::First], t.at[1]);
    setText(rec[RecordColumn::Base], base);
    setText(rec[RecordColumn::Offset], offset);
    return true;
}

void RunModel::beginPlacement(const QString &op, int record)
{
    openOp = op;
    openRecord = record;
    open = true;
}

// The first cell inside the table turns the open entry into a counted placement, and later cells
// share its index: with two already made, the next entry's cells get 2. Once Bounds::Cycles
// placements exist, an entry stays open and its cells get -1 rather than the previous index.
void RunModel::notePlacement(int stage, int cycle)
{
    if (!Bounds::isCell(stage, cycle))
        return;
    if (open && placements < Bounds::Cycles) {
        placedOp[placements] = openOp;
        placedRecord[placements] = openRecord;
        ++placements;
        open = false;
    }
    cellOwner[stage][cycle] = open ? -1 : placements - 1;
}

// The range has to cover the columns written so far: cells beyond it keep their old index, which
// the next run would give to another placement. placedRecord needs no reset, because
// placementRecord checks the index against placements.
void RunModel::clearPlacements(int cycles)
{
    for (auto &row : cellOwner)
        for (int c = 0; c < cycles && c < Bounds::Cycles; ++c)
            row[c] = -1;
    for (int p = 0; p < placements; ++p)
        placedOp[p] = QString();
    placements = 0;
    open = false;
}

int RunModel::cellPlacement(int stage, int cycle) const
{
    if (!Bounds::isCell(stage, cycle))
        return -1;
    return cellOwner[stage][cycle];
}

QString RunModel::placementOp(int placement) const
{
    return placement >= 0 && placement < placements ? placedOp[placement] : QString();
}

int RunModel::placementRecord(int placement) const
{
    return placement >= 0 && placement < placements ? placedRecord[placement] : -1;
}

QString RunModel::placementLabel(int placement) const
{
    const QString op = placementOp(placement);
    const QString line = recordText(placementRecord(placement));
    QStringView code(line);
    const qsizetype comment = code.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        code.truncate(comment);
    // the first word read in place; the label is built only when it names the op
    const LineTokens tokens = tokenize(code);
    // An entry that is not the first word of its record's line, such as "_", is labelled by its
    // own text. With op "add", the line "add  $1,$2 # sum" becomes "add $1,$2".
    if (tokens.count == 0 || tokens.at[0] != op)
        return op;
    if (comment < 0 && isSimplified(line))
        return line; // as simplified() would give it, without a copy
    return (comment >= 0 ? code.toString() : line).simplified();
}

bool RunModel::isSimplified(QStringView text)
{
    // QString::simplified: no white space at either end, none but single spaces inside
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSpace())
            continue;
        if (text[i] != QLatin1Char(' ') || i == 0 || i + 1 == text.size() || text[i + 1].isSpace())
            return false;
    }
    return true;
}

// The count includes the mnemonic, so the reason reports one less, and it should not exceed 4, the
// columns filled here. "jr $31" with tokens 2 is stored as jr, $31, N/A, N/A.
bool RunModel::storeTokens(const LineTokens &t, int tokens, QString *rec, LineRejection *why)
{
    if (t.count != tokens) {
        reject(why, LineRejection::OperandCount, t.count > 0 ? t.at[0] : QStringView(), tokens - 1,
               t.count - 1);
        return false;
    }
    // Cells set to N/A share this one string; setText finds them not detached and gives them a new
    // string instead of writing into it.
    static const QString na = QStringLiteral("N/A");
    for (int i = RecordColumn::Op; i <= RecordColumn::Third; ++i) {
        if (i < tokens)
            setText(rec[i], t.at[i]);
        else
            rec[i] = na;
    }
    return true;
}

void RunModel::setText(QString &cell, QStringView text)
{
    // Most lines of a run after an edit read as they did before.
    if (cell.size() == text.size() && std::equal(text.begin(), text.end(), cell.constData()))
        return;
    if (!cell.isDetached() || cell.capacity() < text.size()) {
        cell = text.toString();
        return;
    }
    cell.resize(text.size());
    std::copy(text.begin(), text.end(), cell.data());
}

void RunModel::setNumber(QString &cell, int n)
{
    char16_t digits[12];
    char16_t *end = digits + 12;
    char16_t *p = end;
    // Negating as unsigned keeps the lowest int from overflowing; its 11 characters, sign
    // included, fit the buffer.
    unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    // Digits are written from the back, 42 as 2 and then 4; the body runs once even for 0, which
    // gives "0".
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        *--p = u'-';
    setText(cell, QStringView(p, end - p));
}
