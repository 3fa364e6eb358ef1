#pragma once

#include <QList>
#include <QWidget>

#include "runrecorder.h"

class QTableWidget;
class QTextDocument;

// What each option buys, for the program in the editor: a read-only table of
// one row per option set with the statistics of its run, the row of the
// window's own options marked. A window of its own, beside the main window,
// which closes it.
class CompareWindow : public QWidget
{
public:
    explicit CompareWindow(QWidget *mainWindow);

    // Runs the document's program under every option set and shows the rows,
    // the row of `current` selected and in bold; opens beside the main window,
    // clear of `keepClear` where it has to lie over it.
    void showFor(QTextDocument *program, const RunOptions &current, const QList<const QWidget *> &keepClear);

    // Marks the row of `current` instead, as the window's options change
    // while the rows are shown.
    void markOptions(const RunOptions &current);

    QTableWidget *table;
    // The row of the options the window has, -1 before the first showFor.
    int markedRow() const { return marked; }

private:
    int marked = -1;
    QList<RunOptions> rowOptions; // of each row shown
};
