#pragma once

#include <QColor>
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
    // The text colour of an invalid line: red, darker in high contrast.
    QColor invalidLineColor = QColor(Qt::red);

public slots:
    // The window wires the table's invalid lines here.
    void highlightLineByNumber(int num);
    void MakeEditable() override;
};
