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

    // The red marks of the invalid lines reported since the last MakeEditable:
    // one selection per stretch of neighbouring lines (blank lines between
    // them taken in), so that however many lines are red the editor compares,
    // lays out and paints a few selections.
    QList<QTextEdit::ExtraSelection> extraSelections0;
    // The text colour of an invalid line: red, darker in high contrast.
    QColor invalidLineColor = QColor(Qt::red);

public slots:
    // One invalid line: marked, and the text cursor moved to it.
    void highlightLineByNumber(int num);
    // All the invalid lines of a run, in the order reported: marked in one
    // pass, while the text cursor and the view stay where they were, so that
    // a long file's thousands of lines cost one update of the editor.
    void highlightLinesByNumber(const QList<int> &lines);
    void MakeEditable() override;

private:
    // Marks `lines`, in the order reported, and shows every mark.
    void markLines(const QList<int> &lines);
};
