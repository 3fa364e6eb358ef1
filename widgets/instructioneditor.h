#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <utility>

#include "instructioneditorbase.h"

// The full build's editor: lines the model reports invalid show in red until
// the editor is made editable again.
class InstructionEditor : public InstructionEditorBase
{
    Q_OBJECT
public:
    explicit InstructionEditor(QWidget *parent = nullptr);

    // A red mark over a stretch of lines, by two positions in the document
    // that follow its edits as a text cursor would: one on the stretch's
    // first line and one on its last (when marked, the starts of the two),
    // and the text colour it shows in.
    struct InvalidMark {
        int start = 0;
        int end = 0;
        QColor color;
    };
    // The red marks of the invalid lines reported since the last MakeEditable:
    // one per stretch of neighbouring lines (blank lines between them taken
    // in), top to bottom as reported. They are plain positions, not cursors
    // on the document: a cursor stays on the document's list of cursors,
    // which never shrinks and is walked for every line a new text brings.
    // The text control is handed extra selections only for the lines about
    // the view (see handMarksInView): however many lines are red, it lays
    // out and paints, and the document carries, the marks of a few screens.
    QList<InvalidMark> extraSelections0;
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
    // Scrolling, a new size or font, and every paint bring the marks of the
    // lines then in view to the text control.
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Marks `lines`, in the order reported, and shows every mark.
    void markLines(const QList<int> &lines);

    // Which marks show red now, over the whole document: those collected
    // since the last MakeEditable, those of the run before (MakeEditable
    // leaves what is on screen alone), or none once the cursor's tint has
    // replaced them.
    enum class Showing { Nothing, Collected, Kept };
    Showing showing = Showing::Nothing;
    QList<InvalidMark> keptMarks;
    const QList<InvalidMark> &shownMarks() const;
    // Moves the marks' positions with an edit of the document, as the edit
    // moves a cursor's.
    void followEdit(int position, int removed, int added);
    // Whether the marks' starts and ends both rise from one to the next (as
    // a run reports its lines, top to bottom, and as edits keep them), so
    // that a line's marks are found by halving the list.
    bool collectedInOrder = true;
    bool keptInOrder = true;
    bool shownInOrder() const;
    // The first shown mark that ends at or after `position`, or the list's
    // end; with the marks out of order, the first of all.
    qsizetype firstShownEndingFrom(int position) const;

    // The lines whose marks the text control holds, `handedFirst` to
    // `handedLast`: those in view and a margin of lines above and below, so
    // that a short scroll finds its marks there already.
    int handedFirst = 0;
    int handedLast = -1;
    // Hands the text control the marks of the lines about the view when the
    // view has left the lines it holds, or always (`anew`) when the marks
    // have changed.
    void handMarksInView(bool anew);
    bool handing = false;
    bool handAgain = false;
    // Once the events at hand are done: after an edit or a new layout of
    // the document, what is in view may have moved under the marks.
    bool handingQueued = false;
    void queueHanding();
    // The first and last line in view.
    std::pair<int, int> linesInView() const;
    // The cursor's tint has taken the place of the marks.
    void marksReplaced();
    // No line is left to mark.
    void forgetMarks();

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
