#include "instructioneditor.h"

#include <QTextBlock>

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

    QTextEdit::ExtraSelection selection;
    selection.format.setForeground(invalidLineColor);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    extraSelections0.append(selection);
    setExtraSelections(extraSelections0);
}

void InstructionEditor::MakeEditable()
{
    InstructionEditorBase::MakeEditable();
    // The marks on screen stay until the extra selections are next set.
    extraSelections0.clear();
}
