#include "instructioneditor.h"

#include <QTextBlock>

#include <algorithm>

namespace {

// Nothing on it to show in red: a stretch of red lines may run across it.
bool isBlank(const QTextBlock &block)
{
    const QString text = block.text();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

InstructionEditor::InstructionEditor(QWidget *parent)
    : InstructionEditorBase(parent)
{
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
