#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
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

    // Whether line `line` (from 0) shows as invalid now.
    bool isMarkedInvalid(int line) const;
    // Why the line under `pos` (in the viewport) is invalid, while it shows
    // red; empty elsewhere. The line's tooltip.
    QString invalidReasonAt(const QPoint &pos) const;

public slots:
    // One invalid line: marked, and the text cursor moved to it.
    void highlightLineByNumber(int num);
    // All the invalid lines of a run, in the order reported: marked in one
    // pass, while the text cursor and the view stay where they were, so that
    // a long file's thousands of lines cost one update of the editor.
    void highlightLinesByNumber(const QList<int> &lines);
    // Why each invalid line of a run was refused (`why` in the order of
    // `lines`, top to bottom), told once its lines are marked.
    void explainLines(const QList<int> &lines, const QStringList &why);
    void MakeEditable() override;

protected:
    // A red line's tooltip names its reason.
    bool viewportEvent(QEvent *event) override;

private:
    // Marks `lines`, in the order reported, and shows every mark.
    void markLines(const QList<int> &lines);

    // The reasons of the last run's invalid lines; a line that no longer
    // shows red is never told.
    QList<int> reasonLines;
    QStringList reasons;
    QString reasonOf(int line) const;
    // The accessible description lists the red lines and their reasons; it
    // is brought up to date once the marks of a run are made.
    bool describingQueued = false;
    void queueDescription();
    void describeInvalidLines();
};
