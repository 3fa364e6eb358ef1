#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>

// What a user can see of a pipeline window, for the tests of both builds.

// What a user can read of a table's cells and headers: every cell's text
// whole (the style elides a text wider than the cell less its margins),
// every column number whole even in bold, and every row name whole in the
// column of row names. Empty when all holds.
inline QStringList cellsCutShort(QTableWidget *t)
{
    QStringList p;
    QStyle *style = t->style();
    const int textMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    const int gridLine = t->showGrid() ? 1 : 0;
    QFont headerFont = t->horizontalHeader()->font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    const int headerMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t->horizontalHeader());
    for (int c = 0; c < t->columnCount(); ++c) {
        const int width = t->columnWidth(c);
        const QString number = QString::number(c + 1);
        if (header.horizontalAdvance(number) + headerMargins > width)
            p << QStringLiteral("column %1 too narrow for its number (%2 px)").arg(c + 1).arg(width);
        for (int r = 0; r < t->rowCount(); ++r) {
            const QTableWidgetItem *item = t->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const QFontMetrics fm(item->font());
            const int room = width - gridLine - textMargins;
            if (fm.elidedText(item->text(), Qt::ElideRight, room) != item->text())
                p << QStringLiteral("\"%1\" cut at %2/%3 (%4 px, needs %5)")
                         .arg(item->text())
                         .arg(r)
                         .arg(c)
                         .arg(room)
                         .arg(fm.horizontalAdvance(item->text()));
        }
    }
    QHeaderView *rows = t->verticalHeader();
    QFont rowFont = rows->font();
    rowFont.setBold(true);
    const QFontMetrics names(rowFont);
    const int rowRoom = rows->width() - 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    for (int r = 0; r < t->rowCount(); ++r)
        if (const QTableWidgetItem *head = t->verticalHeaderItem(r))
            if (names.horizontalAdvance(head->text()) > rowRoom)
                p << QStringLiteral("row name \"%1\" cut (%2 px, needs %3)")
                         .arg(head->text())
                         .arg(rowRoom)
                         .arg(names.horizontalAdvance(head->text()));
    return p;
}

inline QString listedProblems(QStringList p)
{
    p.removeDuplicates();
    if (p.size() > 8)
        p = p.mid(0, 8) << QStringLiteral("...");
    return p.join(QLatin1Char('\n'));
}

// What a user can read of a stage table: every text whole (cellsCutShort),
// all five stage rows in view, and a horizontal scroll bar whenever the
// columns are wider than the table. Empty when all holds.
inline QString tableFitProblems(QTableWidget *t)
{
    QStringList p = cellsCutShort(t);
    int total = 0;
    for (int c = 0; c < t->columnCount(); ++c)
        total += t->columnWidth(c);
    const int last = t->rowCount() - 1;
    if (last >= 0 && t->rowViewportPosition(last) + t->rowHeight(last) > t->viewport()->height())
        p << QStringLiteral("the last stage row is cut (%1 + %2 > %3 px)")
                 .arg(t->rowViewportPosition(last))
                 .arg(t->rowHeight(last))
                 .arg(t->viewport()->height());
    if (total > t->viewport()->width() && t->horizontalScrollBar()->maximum() <= 0)
        p << QStringLiteral("%1 px of columns in %2 px and no way to scroll")
                 .arg(total)
                 .arg(t->viewport()->width());
    return listedProblems(p);
}

// Empty when column c of the table is (at least partly) in view sideways,
// whichever rows are scrolled into view.
inline QString columnOutOfView(QTableWidget *t, int c)
{
    const int left = t->columnViewportPosition(c);
    return left < t->viewport()->width() && left + t->columnWidth(c) > 0
               ? QString()
               : QStringLiteral("column %1 out of view").arg(c + 1);
}

// Empty when editor line `line`, scrolled into view, lies under no other
// widget of `window`.
inline QString lineHidden(QPlainTextEdit *editor, QWidget *window, int line)
{
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(line)));
    editor->ensureCursorVisible();
    const QRect r = editor->cursorRect();
    if (!editor->viewport()->rect().contains(r.center()))
        return QStringLiteral("line %1 cannot be scrolled into view").arg(line + 1);
    QWidget *top = window->childAt(editor->viewport()->mapTo(window, r.center() + QPoint(20, 0)));
    if (top == editor->viewport())
        return QString();
    return QStringLiteral("line %1 lies under %2")
        .arg(line + 1)
        .arg(top ? top->metaObject()->className() : "nothing");
}

// Empty when the pointer, resting at the centre of any cell of `t` (each
// scrolled into view first, as a user would), reaches the table itself:
// the widget there is its viewport, not anything laid over it.
inline QString cellsCovered(QTableView *t)
{
    QStringList p;
    QAbstractItemModel *model = t->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            t->scrollTo(index);
            QCoreApplication::processEvents();
            const QPoint centre = t->viewport()->mapToGlobal(t->visualRect(index).center());
            QWidget *hit = QApplication::widgetAt(centre);
            if (hit == t->viewport())
                continue;
            QString what =
                hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing");
            if (const auto *label = qobject_cast<const QLabel *>(hit))
                what += QStringLiteral(" \"") + label->text().left(30) + QStringLiteral("\"");
            p << QStringLiteral("row %1, column %2 lies under %3").arg(r + 1).arg(c + 1).arg(what);
        }
    return listedProblems(p);
}
