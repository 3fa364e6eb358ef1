#include "comparewindow.h"

#include "optioncompare.h"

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
    move(300, 150);
}

void CompareWindow::showFor(QTextDocument *program)
{
    const QList<OptionSetResult> rows = compareOptionSets(program);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList texts = compareRowTexts(rows[r]);
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // the option columns read as words, the figures line up on the right
            item->setTextAlignment(c < 3 ? Qt::AlignLeft | Qt::AlignVCenter
                                         : Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    // as large as the rows need, over the main window's table
    const int frame = 2 * table->frameWidth();
    const QMargins m = layout()->contentsMargins();
    resize(table->horizontalHeader()->length() + frame + m.left() + m.right(),
           table->horizontalHeader()->height() + table->verticalHeader()->length() + frame + m.top()
               + m.bottom());
    show();
    raise();
    activateWindow();
}
