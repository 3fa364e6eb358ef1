/*
 * Draws line numbers beside a plain-text editor and tints the cursor's line. The gutter widget
 * keeps nothing but a pointer to its editor and passes paint and width requests back to it, since
 * the editor knows where its blocks lie. The editor's own signals keep margin, gutter and tint up
 * to date as blocks are added, the view scrolls or the cursor moves. MakeUneditable locks the text
 * and hands it on; MakeEditable unlocks it.
 */
#include "instructioneditorbase.h"

#include <QPainter>
#include <QTextBlock>

LineNumberArea::LineNumberArea(InstructionEditorBase *editor)
    : QWidget(editor)
    , instrEditor(editor)
{
}

QSize LineNumberArea::sizeHint() const
{
    return QSize(instrEditor->lineNumberAreaWidth(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    instrEditor->lineNumberAreaPaintEvent(event);
}

InstructionEditorBase::InstructionEditorBase(QWidget *parent)
    : QPlainTextEdit(parent)
    , lineNumberArea(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            &InstructionEditorBase::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &InstructionEditorBase::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &InstructionEditorBase::highlightCurrentLine);
    // The connections answer only later changes, so the first margin and tint are set by hand.
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

int InstructionEditorBase::lineNumberAreaWidth()
{
    int digits = 1;
    int max = qMax(1, blockCount());
    // One more digit per division by ten: 120 goes to 12, then 1, giving 3 digits.
    while (max >= 10) {
        max /= 10;
        ++digits;
    }
    return 3 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void InstructionEditorBase::updateLineNumberAreaWidth(int /*newBlockCount*/)
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void InstructionEditorBase::updateLineNumberArea(const QRect &rect, int dy)
{
    // A scroll shifts the numbers already painted; otherwise just the strip beside the changed
    // text is repainted.
    if (dy)
        lineNumberArea->scroll(0, dy);
    else
        lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());

    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void InstructionEditorBase::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    lineNumberArea->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void InstructionEditorBase::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(QColor(Qt::yellow).lighter(160));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        // Without a selection the full-width tint covers the cursor's line alone, even while
        // several lines are selected.
        selection.cursor.clearSelection();
        selections.append(selection);
    }
    // Replaces the whole list, so a cursor move in a read-only editor clears every extra
    // selection.
    setExtraSelections(selections);
}

void InstructionEditorBase::MakeUneditable()
{
    setReadOnly(true);
    emit SignalTextContent(document());
    emit SignalNumberofLines(MaxNumberofLines());
}

void InstructionEditorBase::MakeEditable()
{
    setReadOnly(false);
}

int InstructionEditorBase::MaxNumberofLines()
{
    return blockCount();
}

void InstructionEditorBase::lineNumberAreaPaintEvent(QPaintEvent *event)
{
    QPainter painter(lineNumberArea);
    painter.fillRect(event->rect(), Qt::lightGray);

    QTextBlock block = firstVisibleBlock();
    int blockNumber = block.blockNumber();
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());

    while (block.isValid() && top <= event->rect().bottom()) {
        // Blocks that end above the area to repaint are not drawn, but still carry top and bottom
        // onward.
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(Qt::black);
            painter.drawText(0, top, lineNumberArea->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(blockNumber + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++blockNumber;
    }
}
