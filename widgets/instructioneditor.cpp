#include "instructioneditor.h"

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

// The red marks are the only selections that colour the text.
bool isRedMark(const QTextEdit::ExtraSelection &s)
{
    return s.format.hasProperty(QTextFormat::ForegroundBrush);
}

} // namespace

InstructionEditor::InstructionEditor(QWidget *parent)
    : InstructionEditorBase(parent)
{
    // moving the cursor takes the red marks away
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &InstructionEditor::queueDescription);
}

bool InstructionEditor::isMarkedInvalid(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid())
        return false;
    // a mark selects a stretch of lines, or stands at the start of its one line
    const int first = block.position();
    const int last = first + block.length() - 1;
    for (const QTextEdit::ExtraSelection &s : extraSelections())
        if (isRedMark(s) && s.cursor.selectionStart() <= last && s.cursor.selectionEnd() >= first)
            return true;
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
    const QList<QTextEdit::ExtraSelection> shown = extraSelections();
    if (std::none_of(shown.cbegin(), shown.cend(), isRedMark)) {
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
    };
    QList<Stretch> stretches;
    // The last mark may grow; the ones before it stay as they are.
    qsizetype from = extraSelections0.size();
    if (!extraSelections0.isEmpty()) {
        const QTextCursor &c = extraSelections0.last().cursor;
        const QTextBlock last = document()->findBlock(c.selectionEnd());
        stretches.append({document()->findBlock(c.selectionStart()), last, last.blockNumber()});
        --from;
    }
    // Lines come top to bottom: each is found by walking on from the last.
    QTextBlock block;
    int at = -1;
    for (int num : lines) {
        if (!block.isValid() || at > num) {
            block = document()->findBlockByNumber(num);
            at = num;
        }
        for (; block.isValid() && at < num; ++at)
            block = block.next();
        if (!block.isValid())
            continue;
        bool joins = !stretches.isEmpty() && stretches.last().lastLine < num;
        if (joins) {
            QTextBlock between = stretches.last().last.next();
            for (int n = stretches.last().lastLine + 1; joins && n < num && between.isValid();
                 ++n, between = between.next())
                joins = isBlank(between);
        }
        if (joins) {
            stretches.last().last = block;
            stretches.last().lastLine = num;
        } else {
            stretches.append({block, block, num});
        }
    }

    QTextEdit::ExtraSelection mark;
    mark.format.setForeground(invalidLineColor);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    extraSelections0.resize(from);
    extraSelections0.reserve(from + stretches.size());
    for (const Stretch &s : std::as_const(stretches)) {
        // One line is marked by a cursor on it; a stretch is selected from
        // its first line's start to its last line's end, set once, as setting
        // it lays out the line it ends on.
        mark.cursor = QTextCursor(s.first);
        if (s.last != s.first)
            mark.cursor.setPosition(s.last.position() + s.last.length() - 1, QTextCursor::KeepAnchor);
        extraSelections0.append(mark);
    }
    setExtraSelections(extraSelections0);
}

void InstructionEditor::MakeEditable()
{
    InstructionEditorBase::MakeEditable();
    // The marks on screen stay until the extra selections are next set.
    extraSelections0.clear();
}
