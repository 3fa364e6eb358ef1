#include "instructioneditor.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// Nothing on it to show in red: a stretch of red lines may run across it.
bool isBlank(const QTextBlock &block)
{
    const QString text = block.text();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// The extra selection that paints lines `first` to `last` in red `color`
// over the full width: on one line a cursor at its start; on more, a
// selection from the first one's start to the last one's end, set once, as
// setting it lays out the line it ends on.
QTextEdit::ExtraSelection markOf(const QColor &color, const QTextBlock &first, const QTextBlock &last)
{
    QTextEdit::ExtraSelection mark;
    mark.format.setForeground(color);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    mark.cursor = QTextCursor(first);
    if (last != first)
        mark.cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    return mark;
}

// Where position `at` goes when the `removed` characters from `position` on
// are replaced by `added` ones: as a text cursor goes, on past an insertion
// at it, to the edit's start from within removed text; left alone inside a
// change that keeps the length (as a new format is).
int followed(int at, int position, int removed, int added)
{
    if (at < position)
        return at;
    if (at >= position + removed)
        return at + added - removed;
    return std::min(at, position + added);
}

// The text control holds the marks of the lines in view and of two screens'
// worth of lines above and below, and never of fewer than this many each way.
constexpr int LeastMargin = 64;

} // namespace

InstructionEditor::InstructionEditor(QWidget *parent)
    : InstructionEditorBase(parent)
{
    // Moving the cursor takes the red marks away: the tint, set first, has
    // replaced them.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &InstructionEditor::marksReplaced);
    // An edit moves the lines under the marks, and under those the text
    // control holds; an edit or a new layout may bring other lines into view.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        followEdit(position, removed, added);
        // All the text gone, as when a new one is put in: no line is left to
        // mark.
        if (document()->isEmpty())
            forgetMarks();
        handedFirst = 0;
        handedLast = -1;
        queueHanding();
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &InstructionEditor::queueHanding);
}

const QList<InstructionEditor::InvalidMark> &InstructionEditor::shownMarks() const
{
    static const QList<InvalidMark> none;
    switch (showing) {
    case Showing::Collected:
        return extraSelections0;
    case Showing::Kept:
        return keptMarks;
    case Showing::Nothing:
        break;
    }
    return none;
}

bool InstructionEditor::shownInOrder() const
{
    return showing == Showing::Kept ? keptInOrder : collectedInOrder;
}

qsizetype InstructionEditor::firstShownEndingFrom(int position) const
{
    const QList<InvalidMark> &shown = shownMarks();
    if (!shownInOrder())
        return 0;
    const auto at = std::partition_point(shown.cbegin(), shown.cend(),
                                         [position](const InvalidMark &m) { return m.end < position; });
    return at - shown.cbegin();
}

void InstructionEditor::followEdit(int position, int removed, int added)
{
    for (QList<InvalidMark> *marks : {&extraSelections0, &keptMarks})
        for (InvalidMark &m : *marks) {
            m.start = followed(m.start, position, removed, added);
            m.end = followed(m.end, position, removed, added);
        }
}

void InstructionEditor::forgetMarks()
{
    extraSelections0.clear();
    collectedInOrder = true;
    marksReplaced();
}

void InstructionEditor::marksReplaced()
{
    showing = Showing::Nothing;
    keptMarks.clear();
    handedFirst = 0;
    handedLast = -1;
    queueDescription();
}

std::pair<int, int> InstructionEditor::linesInView() const
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return {0, -1};
    const int first = block.blockNumber();
    int last = first;
    const qreal bottom = viewport()->height();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    for (; block.isValid() && top < bottom; block = block.next()) {
        last = block.blockNumber();
        top += blockBoundingRect(block).height();
    }
    return {first, last};
}

void InstructionEditor::handMarksInView(bool anew)
{
    if (showing == Showing::Nothing)
        return;
    // Handing them over lays lines out, which may move the scroll bar and
    // so ask again: that is done once this round is.
    if (handing) {
        handAgain = true;
        return;
    }
    handing = true;
    for (int round = 0; round < 3; ++round) {
        handAgain = false;
        const auto [first, last] = linesInView();
        if (!anew && handedFirst <= first && last <= handedLast)
            break;
        anew = false;
        const int margin = std::max(LeastMargin, 2 * (last - first + 1));
        const QTextBlock from = document()->findBlockByNumber(std::max(0, first - margin));
        QTextBlock to = document()->findBlockByNumber(std::min(blockCount() - 1, last + margin));
        if (!from.isValid() || !to.isValid())
            break;
        const int low = from.position();
        const int high = to.position() + to.length() - 1;
        const QList<InvalidMark> &shown = shownMarks();
        const bool inOrder = shownInOrder();
        QList<QTextEdit::ExtraSelection> handed;
        for (qsizetype i = firstShownEndingFrom(low); i < shown.size(); ++i) {
            const InvalidMark &m = shown.at(i);
            if (m.start > high) {
                if (inOrder)
                    break;
                continue;
            }
            if (m.end < low)
                continue;
            // of a stretch running on past the lines handed, the part among them
            handed.append(markOf(m.color, document()->findBlock(std::max(m.start, low)),
                                 document()->findBlock(std::min(m.end, high))));
        }
        handedFirst = from.blockNumber();
        handedLast = to.blockNumber();
        setExtraSelections(handed);
        if (!handAgain)
            break;
    }
    handing = false;
}

void InstructionEditor::queueHanding()
{
    if (handingQueued || showing == Showing::Nothing)
        return;
    handingQueued = true;
    QTimer::singleShot(0, this, [this] {
        handingQueued = false;
        handMarksInView(false);
    });
}

void InstructionEditor::scrollContentsBy(int dx, int dy)
{
    InstructionEditorBase::scrollContentsBy(dx, dy);
    if (dy)
        handMarksInView(false);
}

void InstructionEditor::resizeEvent(QResizeEvent *event)
{
    InstructionEditorBase::resizeEvent(event);
    handMarksInView(false);
}

void InstructionEditor::changeEvent(QEvent *event)
{
    InstructionEditorBase::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        handMarksInView(false);
}

void InstructionEditor::paintEvent(QPaintEvent *event)
{
    // whatever moved the view, it is painted with its marks
    handMarksInView(false);
    InstructionEditorBase::paintEvent(event);
}

bool InstructionEditor::isMarkedInvalid(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid())
        return false;
    // a mark has a position on the first and on the last line of its stretch
    const int first = block.position();
    const int last = first + block.length() - 1;
    const QList<InvalidMark> &shown = shownMarks();
    for (qsizetype i = firstShownEndingFrom(first); i < shown.size(); ++i) {
        const InvalidMark &m = shown.at(i);
        if (m.start <= last && m.end >= first)
            return true;
        // in order, the first mark ending on or after the line is the one
        if (shownInOrder())
            break;
    }
    return false;
}

QString InstructionEditor::reasonOf(int line) const
{
    const auto at = std::lower_bound(reasonLines.cbegin(), reasonLines.cend(), line);
    if (at == reasonLines.cend() || *at != line)
        return QString();
    return reasons.value(at - reasonLines.cbegin());
}

QString InstructionEditor::invalidReasonAt(const QPoint &pos) const
{
    const QTextBlock block = cursorForPosition(pos).block();
    if (!block.isValid())
        return QString();
    // on the line itself, not in the empty space below the last one
    const QRectF lines = blockBoundingGeometry(block).translated(contentOffset());
    if (pos.y() < lines.top() || pos.y() >= lines.bottom())
        return QString();
    if (!isMarkedInvalid(block.blockNumber()))
        return QString();
    return reasonOf(block.blockNumber());
}

void InstructionEditor::explainLines(const QList<int> &lines, const QStringList &why)
{
    reasonLines = lines;
    reasons = why;
    queueDescription();
}

bool InstructionEditor::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString why = invalidReasonAt(help->pos());
        if (why.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), why, viewport());
        }
        return true;
    }
    return InstructionEditorBase::viewportEvent(event);
}

void InstructionEditor::queueDescription()
{
    if (describingQueued)
        return;
    describingQueued = true;
    QTimer::singleShot(0, this, &InstructionEditor::describeInvalidLines);
}

void InstructionEditor::describeInvalidLines()
{
    describingQueued = false;
    // The marks on screen are those of the run the reasons came from, all of
    // them or none; the first few lines are told in full, the rest counted.
    if (shownMarks().isEmpty()) {
        setAccessibleDescription(QString());
        return;
    }
    constexpr qsizetype Told = 20;
    QStringList lines;
    for (qsizetype i = 0; i < reasonLines.size() && i < Told; ++i)
        lines << QStringLiteral("Line ") + QString::number(reasonLines.at(i) + 1)
                     + QStringLiteral(" is invalid: ") + reasons.value(i);
    if (reasonLines.size() > Told)
        lines << QStringLiteral("and ") + QString::number(reasonLines.size() - Told)
                     + QStringLiteral(" more invalid lines");
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
}

void InstructionEditor::highlightLineByNumber(int num)
{
    const QTextBlock block = document()->findBlockByNumber(num);
    if (!block.isValid())
        return;
    // Moving the cursor re-tints first; the red marks then replace the tint.
    setTextCursor(QTextCursor(block));
    markLines({num});
}

void InstructionEditor::highlightLinesByNumber(const QList<int> &lines)
{
    if (!lines.isEmpty())
        markLines(lines);
}

void InstructionEditor::markLines(const QList<int> &lines)
{
    struct Stretch {
        QTextBlock first, last;
        int lastLine;
        int end; // the position just past the last line
    };
    QList<Stretch> stretches;
    // The last mark may grow; the ones before it stay as they are.
    qsizetype from = extraSelections0.size();
    if (!extraSelections0.isEmpty()) {
        const InvalidMark &m = extraSelections0.last();
        const QTextBlock last = document()->findBlock(m.end);
        if (last.isValid()) {
            stretches.append(
                {document()->findBlock(m.start), last, last.blockNumber(), last.position() + last.length()});
            --from;
        }
    }
    // Whether a line between two red ones is blank is read from the text at
    // its position, known as the lines are walked: asking the line for its
    // text looks its position up again, which for tens of thousands of lines
    // takes longer than the rest of the marking.
    // (The text is read at the first such line, and only for a run's lines.)
    QString text;
    bool textRead = lines.size() < 2;
    const auto blankAt = [this, &text, &textRead](const QTextBlock &b, int position) {
        if (!textRead) {
            text = document()->toRawText();
            textRead = true;
        }
        const int length = b.length() - 1;
        if (text.isEmpty() || position < 0 || length < 0 || position + length > text.size())
            return isBlank(b);
        const QChar *c = text.constData() + position;
        return std::all_of(c, c + length, [](QChar ch) { return ch.isSpace(); });
    };
    // Lines come top to bottom: each is found by walking on from the last.
    QTextBlock block;
    int at = -1;
    int position = 0;
    for (int num : lines) {
        if (!block.isValid() || at > num) {
            block = document()->findBlockByNumber(num);
            at = num;
            position = block.position();
        }
        for (; block.isValid() && at < num; ++at) {
            position += block.length();
            block = block.next();
        }
        if (!block.isValid())
            continue;
        bool joins = !stretches.isEmpty() && stretches.last().lastLine < num;
        if (joins) {
            QTextBlock between = stretches.last().last.next();
            int betweenAt = stretches.last().end;
            for (int n = stretches.last().lastLine + 1; joins && n < num && between.isValid(); ++n) {
                joins = blankAt(between, betweenAt);
                betweenAt += between.length();
                between = between.next();
            }
        }
        const int end = position + block.length();
        if (joins) {
            stretches.last().last = block;
            stretches.last().lastLine = num;
            stretches.last().end = end;
        } else {
            stretches.append({block, block, num, end});
        }
    }

    extraSelections0.resize(from);
    extraSelections0.reserve(from + stretches.size());
    for (const Stretch &s : std::as_const(stretches))
        extraSelections0.append({s.first.position(), s.last.position(), invalidLineColor});
    for (qsizetype i = std::max<qsizetype>(from, 1); i < extraSelections0.size(); ++i) {
        const InvalidMark &before = extraSelections0.at(i - 1);
        const InvalidMark &after = extraSelections0.at(i);
        if (after.start < before.start || after.end < before.end)
            collectedInOrder = false;
    }
    showing = Showing::Collected;
    keptMarks.clear();
    handMarksInView(true);
}

void InstructionEditor::MakeEditable()
{
    InstructionEditorBase::MakeEditable();
    // The marks on screen stay until the extra selections are next set.
    if (showing == Showing::Collected) {
        keptMarks = std::exchange(extraSelections0, {});
        keptInOrder = collectedInOrder;
        showing = Showing::Kept;
    }
    extraSelections0.clear();
    collectedInOrder = true;
}
