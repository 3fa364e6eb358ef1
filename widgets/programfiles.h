#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

#include "examples.h"
#include "genericbutton.h"
#include "programfile.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QShortcut;

// Programs as files for a pipeline window: "Open…", "Save", "Save As…", the
// "Recent" list and the "Examples" in a row of their own, drops of a file on
// the editor, and
// the window title (the file's name, with a * while the text has unsaved
// changes). Text with unsaved changes is never dropped without asking.
//
// What asks the user is held in the function members below, so that tests
// can answer without a dialog; by default they are the toolkit's dialogs.
class ProgramFiles : public QWidget
{
    Q_OBJECT
public:
    // `examples` are offered under "Examples".
    ProgramFiles(QWidget *window, QPlainTextEdit *editor, const QList<Example> &examples);

    // The file being edited, empty for text that came from no file.
    QString path() const { return currentPath; }

    // Each asks first if the text has unsaved changes; false when nothing
    // was opened (cancelled, or the file could not be read).
    bool open();
    bool openFile(const QString &path);
    // A file's text already read (the command line's FILE).
    void adopt(const QString &path, const QString &text, bool byteOrderMark = false);
    // Text that belongs to no file, such as an example: saving asks for a
    // name, `suggested` to begin with.
    bool openUntitled(const QString &text, const QString &suggested = QString());
    // False when the text was not saved (cancelled or failed).
    bool save();
    bool saveAs();
    // True when the text may be replaced or dropped: nothing unsaved, or
    // the user saved it or chose to discard it.
    bool maySetAside();

    std::function<QString(QWidget *parent, const QString &folder)> chooseFileToOpen;
    std::function<QString(QWidget *parent, const QString &suggested)> chooseFileToSave;
    // Save, Discard or Cancel for the text of `name`.
    std::function<QMessageBox::StandardButton(QWidget *parent, const QString &name)> askToSave;
    std::function<void(QWidget *parent, const QString &message)> showError;

    GenericButton Open;
    GenericButton Save;
    GenericButton SaveAs;
    GenericButton Recent;
    QMenu *recentMenu;
    // The example programs shipped inside the program.
    GenericButton ExamplesButton;
    QMenu *examplesMenu;
    // One line about the file last opened, when there is something to say.
    QLabel *note;

    QShortcut *openKey;
    QShortcut *saveKey;
    QShortcut *saveAsKey;

signals:
    // Another program is in the editor: a file (opened, dropped, from the
    // recent list or the command line) or an example.
    void programOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool readFrom(const QString &path);
    void setText(const QString &path, const QString &text, bool byteOrderMark = false);
    bool writeTo(const QString &path);
    void remember(const QString &path);
    void fillRecentMenu();
    void updateTitle();
    QString displayName() const;

    QWidget *window;
    QPlainTextEdit *editor;
    // Where drops arrive. Kept apart from the editor, which may be half
    // destroyed already when its viewport's last events pass the filter.
    QWidget *editorViewport;
    QString currentPath;
    QString suggestedName;
    // How the text lay in its file, for the next save to keep.
    ProgramFile::Layout layout;
};
