/*
 * Runs the editor's program under each option set and shows the results as table rows. showFor()
 * fills the table and, beside it, a list of each row's options; markOptions() then finds the
 * current options in that list, so it can move the mark later without running anything again.
 */
#include "comparewindow.h"

#include "besideplacement.h"
#include "optioncompare.h"
#include "run.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

CompareWindow::CompareWindow(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window)
    , table(new QTableWidget(this))
{
    setWindowTitle(QCoreApplication::translate("CompareWindow", "Compare Options"));
    const QStringList headings = compareHeadings();
    table->setColumnCount(int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
}

void CompareWindow::showFor(QTextDocument *program, const RunOptions &current,
                            const QList<const QWidget *> &keepClear)
{
    const QList<OptionSetResult> rows = compareOptionSets(programLines(program));
    table->setRowCount(int(rows.size()));
    // Row r of the table and entry r here must describe the same option set, so both are rebuilt
    // together.
    rowOptions.clear();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList texts = compareRowTexts(rows[r]);
        rowOptions << rows[r].options;
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // the option columns read as words, the figures line up on the right
            item->setTextAlignment(c < 3 ? Qt::AlignLeft | Qt::AlignVCenter
                                         : Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // calls do not pile up items.
            table->setItem(r, c, item);
        }
    }
    // Comes after the filling, as it needs the items, and before the sizing, as bold text can
    // widen a column.
    markOptions(current);
    // as large as the rows need, beside the main window
    const int frame = 2 * table->frameWidth();
    const QMargins m = layout()->contentsMargins();
    resize(table->horizontalHeader()->length() + frame + m.left() + m.right(),
           table->horizontalHeader()->height() + table->verticalHeader()->length() + frame + m.top()
               + m.bottom());
    // Placed only when opening, once its size is set; a window already open stays where the user
    // moved it.
    if (!isVisible())
        BesidePlacement::place(this, parentWidget(), keepClear);
    show();
    raise();
    activateWindow();
}

void CompareWindow::markOptions(const RunOptions &current)
{
    table->clearSelection();
    // Stays -1, with no row selected or bold, when no row has these options.
    marked = -1;
    for (int r = 0; r < table->rowCount() && r < rowOptions.size(); ++r) {
        const bool mark = rowOptions[r] == current;
        if (mark)
            marked = r;
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem *item = table->item(r, c)) {
                QFont f = item->font();
                f.setBold(mark);
                item->setFont(f);
            }
    }
    // The window's own options: selected, so that a screen reader hears
    // which row they are, and in bold, which stays when another is selected.
    if (marked >= 0) {
        table->setCurrentCell(marked, 0);
        table->selectRow(marked);
    }
}
