/*
 * Moves program text between files, examples and the editor, and keeps the window title and the
 * recent list in step. Opening, dropping a file or choosing an example first passes maySetAside(),
 * then ends in setText(); adopt() goes to setText() without asking. Both ways of saving end in
 * writeTo(). The document's modified flag decides whether there is anything to lose, while
 * currentPath, suggestedName and layout describe where the text came from and how to write it
 * back. They change after a read or write has succeeded, so a failure leaves the editor as it was.
 */
#include "programfiles.h"

#include "look.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

#include "examples.h"
#include "pipelinewindowframe.h"
#include "programfile.h"
#include "recentfiles.h"

namespace {

QString chooseToOpen(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open Program"), folder,
                                        ProgramFile::nameFilter());
}

QString chooseToSave(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Save Program As"), suggested, ProgramFile::nameFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix: "loop" comes back as "loop.s", while "loop.txt"
    // stays as it is.
    dialog.setDefaultSuffix(QStringLiteral("s"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QMessageBox::StandardButton askSaveDiscardCancel(QWidget *parent, const QString &name)
{
    return QMessageBox::warning(
        parent, QStringLiteral("Unsaved Changes"), QStringLiteral("Save the changes to %1?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

void warn(QWidget *parent, const QString &message)
{
    QMessageBox::warning(parent, QStringLiteral("Program File"), message);
}

// The local file a drag carries, empty for anything else.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    // The first local file wins, so dropping several files at once opens one of them.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

// Gives, for example, "Save the program (Ctrl+S)", with the key written the way the platform
// writes it.
QString withKey(const QString &what, const QShortcut *key)
{
    return what + QStringLiteral(" (") + key->key().toString(QKeySequence::NativeText) + QStringLiteral(")");
}

} // namespace

ProgramFiles::ProgramFiles(QWidget *w, QPlainTextEdit *e, const QList<Example> &examples)
    : chooseFileToOpen(chooseToOpen)
    , chooseFileToSave(chooseToSave)
    , askToSave(askSaveDiscardCancel)
    , showError(warn)
    , recentMenu(new QMenu(this))
    , examplesMenu(new QMenu(this))
    , note(new QLabel)
    , openKey(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), w))
    , saveKey(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), w))
    , saveAsKey(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), w))
    , window(w)
    , editor(e)
    , editorViewport(e->viewport())
{
    PipelineWindowFrame::setUpButton(Open, QStringLiteral("Open…"));
    PipelineWindowFrame::setUpButton(Save, QStringLiteral("Save"));
    PipelineWindowFrame::setUpButton(SaveAs, QStringLiteral("Save As…"));
    PipelineWindowFrame::setUpButton(Recent, QStringLiteral("Recent"));
    Open.gb->setToolTip(withKey(QStringLiteral("Open a program file"), openKey));
    Save.gb->setToolTip(withKey(QStringLiteral("Save the program"), saveKey));
    SaveAs.gb->setToolTip(withKey(QStringLiteral("Save the program under a new name"), saveAsKey));
    Recent.gb->setToolTip(QStringLiteral("The last %1 program files").arg(RecentFiles::Max));
    Recent.gb->setMenu(recentMenu);
    PipelineWindowFrame::setUpButton(ExamplesButton, QStringLiteral("Examples"));
    ExamplesButton.gb->setToolTip(QStringLiteral("Short programs, each showing one thing"));
    ExamplesButton.gb->setMenu(examplesMenu);
    // QMenu does not show the tooltips of its actions unless told to.
    examplesMenu->setToolTipsVisible(true);
    for (const Example &example : examples) {
        QAction *a = examplesMenu->addAction(example.title);
        a->setToolTip(example.summary);
        a->setData(example.fileName);
        // The example is captured by value, so the entry does not depend on the list passed in.
        // openUntitled() asks about unsaved changes before replacing the text.
        connect(a, &QAction::triggered, this,
                [this, example] { openUntitled(example.text, example.fileName); });
    }
    note->setFont(QFont(Look::fontFamily(), 10, QFont::DemiBold));
    note->hide();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(&Open);
    row->addWidget(&Save);
    row->addWidget(&SaveAs);
    row->addWidget(&Recent);
    row->addWidget(&ExamplesButton);
    row->addSpacing(12);
    row->addWidget(note);
    row->addStretch(1);
    setLayout(row);

    connect(Open.gb, &QPushButton::clicked, this, &ProgramFiles::open);
    connect(Save.gb, &QPushButton::clicked, this, &ProgramFiles::save);
    connect(SaveAs.gb, &QPushButton::clicked, this, &ProgramFiles::saveAs);
    connect(openKey, &QShortcut::activated, this, &ProgramFiles::open);
    connect(saveKey, &QShortcut::activated, this, &ProgramFiles::save);
    connect(saveAsKey, &QShortcut::activated, this, &ProgramFiles::saveAs);
    // The list is read from the settings each time the menu opens, so files remembered by another
    // running instance appear too.
    connect(recentMenu, &QMenu::aboutToShow, this, &ProgramFiles::fillRecentMenu);
    // Bound to the document the editor has now. setPlainText() keeps that document; calling
    // setDocument() on the editor would leave the title following the old one.
    connect(editor->document(), &QTextDocument::modificationChanged, this, &ProgramFiles::updateTitle);
    fillRecentMenu();

    // The window is watched for its close event, the viewport for drags and drops.
    window->installEventFilter(this);
    editorViewport->installEventFilter(this);
    editor->setAcceptDrops(true);
}

bool ProgramFiles::open()
{
    // Asks before the file dialog appears. Choosing Discard leaves the modified flag set, so
    // cancelling the dialog afterwards keeps the text and still counts it as unsaved.
    if (!maySetAside())
        return false;
    const QString folder = currentPath.isEmpty() ? QString() : QFileInfo(currentPath).absolutePath();
    const QString chosen = chooseFileToOpen(window, folder);
    return !chosen.isEmpty() && readFrom(chosen);
}

bool ProgramFiles::openFile(const QString &path)
{
    return maySetAside() && readFrom(path);
}

bool ProgramFiles::readFrom(const QString &path)
{
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    if (!r.ok) {
        showError(window, ProgramFile::readFailure(path, r.error));
        return false;
    }
    setText(path, r.text, r.byteOrderMark);
    return true;
}

// Replaces the text without asking, so the caller must know that nothing in the editor is worth
// keeping.
void ProgramFiles::adopt(const QString &path, const QString &text, bool byteOrderMark)
{
    setText(path, text, byteOrderMark);
}

bool ProgramFiles::openUntitled(const QString &text, const QString &suggested)
{
    if (!maySetAside())
        return false;
    setText(QString(), text);
    // Has to follow setText(), which clears the suggested name.
    suggestedName = suggested;
    return true;
}

void ProgramFiles::setText(const QString &path, const QString &text, bool byteOrderMark)
{
    suggestedName.clear();
    layout = ProgramFile::Layout(text, byteOrderMark);
    // Set before the editor is touched, because a change of the modified flag calls updateTitle(),
    // which reads this path.
    currentPath = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    editor->setPlainText(text);
    editor->document()->setModified(false);
    const QString line =
        path.isEmpty() ? QString() : ProgramFile::longFileNote(path, ProgramFile::lineCount(text));
    note->setText(line);
    note->setVisible(!line.isEmpty());
    if (!path.isEmpty())
        remember(path);
    // Called directly because modificationChanged is not emitted when the flag keeps its value, as
    // when one unmodified file replaces another.
    updateTitle();
    emit programOpened();
}

bool ProgramFiles::save()
{
    if (currentPath.isEmpty())
        return saveAs();
    return writeTo(currentPath);
}

bool ProgramFiles::saveAs()
{
    // An open file suggests its own path, an example its file name, and anything else "program.s".
    const QString suggested = !currentPath.isEmpty()    ? currentPath
                              : suggestedName.isEmpty() ? QStringLiteral("program.s")
                                                        : suggestedName;
    const QString chosen = chooseFileToSave(window, suggested);
    if (chosen.isEmpty())
        return false;
    return writeTo(chosen);
}

bool ProgramFiles::writeTo(const QString &path)
{
    // The text as typed: no-break spaces and line separators stay what they are.
    QString lines = editor->document()->toRawText();
    // toRawText() ends paragraphs with U+2029, which must become a newline before the layout sees
    // the text.
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const ProgramFile::Layout saved = layout.edited(lines);
    const QString why = ProgramFile::write(path, saved);
    if (!why.isEmpty()) {
        showError(window, ProgramFile::writeFailure(path, why));
        return false;
    }
    // Reached after a successful write. On failure the old path, layout and modified flag stay, so
    // the text still counts as unsaved. After Save As, later saves go to the new file.
    layout = saved;
    currentPath = QFileInfo(path).absoluteFilePath();
    editor->document()->setModified(false);
    remember(path);
    updateTitle();
    return true;
}

bool ProgramFiles::maySetAside()
{
    if (!editor->document()->isModified())
        return true;
    switch (askToSave(window, displayName())) {
    case QMessageBox::Save:
        // A save that fails, or whose name dialog is cancelled, returns false, and the text stays.
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void ProgramFiles::remember(const QString &path)
{
    // QSettings without arguments uses the organization and application names of QCoreApplication.
    // The constructor already loads the list, so the names must be set before a ProgramFiles is
    // made.
    QSettings settings;
    RecentFiles::add(settings, path);
    fillRecentMenu();
}

void ProgramFiles::fillRecentMenu()
{
    recentMenu->clear();
    const QStringList files = RecentFiles::load(QSettings());
    for (const QString &file : files) {
        QAction *a = recentMenu->addAction(QFileInfo(file).fileName() + QStringLiteral("  —  ") + file);
        a->setData(file);
        connect(a, &QAction::triggered, this, [this, file] { openFile(file); });
    }
    if (files.isEmpty())
        recentMenu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
}

void ProgramFiles::updateTitle()
{
    // Text without a file shows no mark in the title, even when edited; maySetAside() still asks,
    // since it looks at the document.
    if (currentPath.isEmpty()) {
        window->setWindowModified(false);
        window->setWindowTitle(QString());
        return;
    }
    // Qt puts the asterisk where "[*]" stands, giving "loop.s*". The title is set before the flag
    // because Qt warns when a window is marked modified and its title lacks the placeholder.
    window->setWindowTitle(QFileInfo(currentPath).fileName() + QStringLiteral("[*]"));
    window->setWindowModified(editor->document()->isModified());
}

QString ProgramFiles::displayName() const
{
    return currentPath.isEmpty() ? QStringLiteral("the program")
                                 : QStringLiteral("“%1”").arg(QFileInfo(currentPath).fileName());
}

bool ProgramFiles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Close) {
        if (!maySetAside()) {
            // Returning true keeps the event from the window, but the event starts out accepted,
            // so without ignore() the window would close anyway.
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == editorViewport) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Drags without
            // a local file return false and are left to the editor, such as text being moved.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (droppedFile(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString file = droppedFile(drop->mimeData());
            if (file.isEmpty())
                return false;
            drop->acceptProposedAction();
            openFile(file);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
