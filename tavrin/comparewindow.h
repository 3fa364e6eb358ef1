#pragma once

#include <QWidget>

class QTableWidget;
class QTextDocument;

// What each option buys, for the program in the editor: a read-only table of
// one row per option set with the statistics of its run. A window of its own,
// over the main window, which closes it.
class CompareWindow : public QWidget
{
public:
    explicit CompareWindow(QWidget *mainWindow);

    // Runs the document's program under every option set and shows the rows.
    void showFor(QTextDocument *program);

    QTableWidget *table;
};
