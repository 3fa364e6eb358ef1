#pragma once

#include <QList>
#include <QTextEdit>

#include "instructioneditorbase.h"

// The full build's editor: lines the model reports invalid show in red until
// the editor is made editable again.
class InstructionEditor : public InstructionEditorBase
{
    Q_OBJECT
public:
    explicit InstructionEditor(QWidget *parent = nullptr);

    // The red marks of the invalid lines reported since the last MakeEditable.
    QList<QTextEdit::ExtraSelection> extraSelections0;

public slots:
    // The window wires the table's invalid lines here.
    void highlightLineByNumber(int num);
    void MakeEditable() override;
};
