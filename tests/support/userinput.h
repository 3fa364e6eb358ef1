#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// What a user does to a pipeline window: typing a program line by line,
// ticking a box where its mark is, pressing a button.

inline void typeProgram(QPlainTextEdit *editor, const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

inline void tickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

inline void press(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Shows a window and waits until it has the keyboard. Without a window
// manager nothing hands a new window the keyboard, so it asks for it.
[[nodiscard]] inline bool showActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses a button that opens a menu and clicks the entry whose text is
// `entry` where the menu shows it; false when no such menu or entry showed.
[[nodiscard]] inline bool chooseFromMenu(QAbstractButton *button, const QString &entry)
{
    bool chosen = false;
    QTimer::singleShot(0, button, [&chosen, entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == entry && a->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                chosen = true;
                return;
            }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return chosen;
}
