/*
 * Runs the real window through its file handling and checks what lands on disk, in the editor, in
 * the title and in the settings. A test usually writes its input with put(), builds a Session
 * around a window, sets the paths and the answer that its dialogs will give, then acts by clicks,
 * keys, menu actions or direct calls. The Session records the questions and errors that come back,
 * and the test compares them with what it expects. All tests share one temporary folder, so a file
 * written by one is still there for the next, while the settings are emptied before each. Where a
 * state must survive a restart, a first Session ends in its own block and a second one starts from
 * the disk and the settings alone.
 */
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "examples.h"
#include "oddfiles.h"
#include "ownsettings.h"
#include "programfile.h"
#include "programfiles.h"
#include "recentfiles.h"
#include "windowdriver.h"

using namespace WindowDriver;
using Button = QMessageBox::StandardButton;
// unsavedChanges_data() has a column of this type, and Qt Test stores and fetches column values by
// their metatype.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// Programs as files in the window: open, save, the title, the question
// before unsaved text goes, drops, failures, long files and the recent list.
// Every dialog is answered by the test; settings live in a test folder.
class TestWindowFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each data row too, not just once per test function.
    void init();
    void openEditSaveReopen();
    void titleNamesTheFile();
    void unsavedChanges_data();
    void unsavedChanges();
    void untitledTextIsSavedUnderANewName();
    void defaultQuestionIsAMessageBox();
    void droppedFileOpens();
    void droppedTextIsNoFile();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void unwritableFileChangesNothing();
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void saveKeepsTheFilesBytes_data();
    void saveKeepsTheFilesBytes();
    void saveRefusesWhatOpenWouldRefuse();
    void longFileOpensWhole();
    void recentListKeepsFive();
    void recentEntryOpens();
    void keysAndTooltips();
    void examplesOpenAndRun();
    void commandLineFileIsAdopted();
    void exampleAsksBeforeUnsavedTextGoes();

private:
    // Returns the full path of the written file, or an empty string if writing failed, so a failed
    // setup shows up as a path that cannot be opened.
    QString put(const QString &name, const QString &text);
    // Lives as long as the test object, and is removed with its contents when that goes. Tests
    // that reuse a file name overwrite each other's file, so each writes its input anew.
    QTemporaryDir dir;
};

namespace {

// The window with every question answered by the test.
struct Session {
    // Must stay the first member: `files` below is bound to an object reached through it, and
    // members are initialised in the order of their declaration.
    TavrinWindow w{qApp};
    ProgramFiles &files = *w.programFiles;
    // Holds the name as the question words it: “first.s” in curly quotes for a file, or plain "the
    // program" for text that has none.
    QStringList asked;  // names the save question was asked about
    QStringList errors; // messages shown
    // An empty path stands for a chooser that was cancelled; untitledTextIsSavedUnderANewName()
    // relies on this for toSave.
    QString toOpen, toSave;
    // Cancel by default, so a question that a test did not expect stops the action instead of
    // letting text go.
    Button answer = QMessageBox::Cancel;
    // Tells a save to the known path, which leaves this at 0, from one that had to ask for a name.
    int saveChooserCalls = 0;

    // The handlers capture `this`, so a Session must not be copied or moved. They read the paths
    // and the answer when they are called, which lets a test change them between two steps.
    Session()
    {
        takeOverClock(w.pipeliningTable);
        files.chooseFileToOpen = [this](QWidget *, const QString &) { return toOpen; };
        files.chooseFileToSave = [this](QWidget *, const QString &) {
            ++saveChooserCalls;
            return toSave;
        };
        files.askToSave = [this](QWidget *, const QString &name) {
            asked << name;
            return answer;
        };
        files.showError = [this](QWidget *, const QString &message) { errors << message; };
    }
    QString text() const { return w.instruction_editor.toPlainText(); }
    bool modified() const { return w.instruction_editor.document()->isModified(); }
    // Types through key events, so the text gets into the undo history and marks the document
    // modified as a user's typing does. The cursor is moved first because keys go in wherever it
    // stands.
    void typeAtEnd(const QString &s)
    {
        w.instruction_editor.moveCursor(QTextCursor::End);
        QTest::keyClicks(&w.instruction_editor, s);
    }
};

// Passes on the text alone, so a failed read is not told apart here; a test that needs to know
// checks `ok` on the result of ProgramFile::read() itself.
QString fileText(const QString &path)
{
    return ProgramFile::read(path).text;
}

// Sends the enter event before the drop, in the order of a real drag. The events do not take over
// `mime`: it stays the caller's to delete, and must live until this returns.
void drop(QWidget *target, QMimeData *mime)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

} // namespace

void TestWindowFiles::initTestCase()
{
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
    // Comes before the first QSettings is made in init(). The two names below matter as well,
    // since a default-constructed QSettings finds its store by organisation and application name.
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_window_files");
    QVERIFY(dir.isValid());
}

void TestWindowFiles::init()
{
    // Turns two kinds of Qt warning into failures: a connection that could not be made, and
    // setWindowModified() on a window whose title lacks the "[*]" placeholder.
    QTest::failOnWarning(QRegularExpression("QObject::connect|QWidget::setWindowModified"));
    // Empties the recent list, so that tests can compare it as a whole.
    QSettings().clear();
}

QString TestWindowFiles::put(const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    // ProgramFile::write() returns an error message, and an empty one means success.
    return ProgramFile::write(path, text).isEmpty() ? path : QString();
}

void TestWindowFiles::openEditSaveReopen()
{
    // The arrow is outside ASCII, so the round trip also shows that the text is written and read
    // back as UTF-8.
    const QString program = QString::fromUtf8("# load-use → stall\nlw R1 0(R2)\nadd R3 R1 R4\n");
    const QString path = put("roundtrip.s", program);
    QString saved;
    {
        // This window is gone before the second one opens the file, so the text compared at the
        // end can only have come from the disk.
        Session s;
        s.toOpen = path;
        QTest::mouseClick(s.files.Open.gb, Qt::LeftButton);
        QCOMPARE(s.text(), program);
        QCOMPARE(s.files.path(), path);
        QVERIFY(!s.modified());

        s.typeAtEnd("sub R5 R6 R7");
        QVERIFY(s.modified());
        QTest::mouseClick(s.files.Save.gb, Qt::LeftButton);
        QVERIFY(!s.modified());
        QCOMPARE(s.saveChooserCalls, 0);
        QCOMPARE(s.asked, QStringList());
        saved = s.text();
        QCOMPARE(fileText(path), saved);
        // A run reads what was saved.
        pressStart(s.w);
        // The lw, the add and the typed sub count; the comment line does not.
        QCOMPARE(s.w.pipeliningTable.numValidInstructions, 3);
    }
    Session again;
    QVERIFY(again.files.openFile(path));
    QCOMPARE(again.text(), saved);
    QCOMPARE(saved, program + "sub R5 R6 R7");
}

void TestWindowFiles::titleNamesTheFile()
{
    Session s;
    QCOMPARE(s.w.window.windowTitle(), QString());
    s.typeAtEnd("j L");
    // Text of no file: the title stays empty.
    QCOMPARE(s.w.window.windowTitle(), QString());
    // The typed text is unsaved, yet the flag stays off: with no "[*]" in the empty title, setting
    // it would raise the warning that init() makes a failure.
    QVERIFY(!s.w.window.isWindowModified());

    // The text typed above is still unsaved, and the default Cancel would stop the opening if the
    // question comes up.
    s.answer = QMessageBox::Discard;
    QVERIFY(s.files.openFile(put("title.s", "j L\n")));
    QCOMPARE(s.w.window.windowTitle(), QString("title.s[*]"));
    QVERIFY(!s.w.window.isWindowModified());
    s.typeAtEnd("L:");
    QVERIFY(s.w.window.isWindowModified());
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    // The native window has the title with the placeholder worked out: "title.s[*]" gives
    // "title.s*" while modified and "title.s" after the save. windowHandle() is null until the
    // native window exists, hence the show() above.
    QCOMPARE(s.w.window.windowHandle()->title(), QString("title.s*"));
    QVERIFY(s.files.save());
    QCOMPARE(s.w.window.windowHandle()->title(), QString("title.s"));
    // Undoing back to the saved text is no change.
    s.typeAtEnd("x");
    // One undo must take back just the "x". If it also took the "L:" typed before the save, the
    // document would differ from the saved one and still count as modified.
    s.w.instruction_editor.undo();
    QVERIFY(!s.w.window.isWindowModified());
}

void TestWindowFiles::unsavedChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Button>("answer");
    // Three actions with three answers give nine rows, named like "open, Save".
    for (const char *action : {"open", "exit", "close"}) {
        QTest::addRow("%s, Save", action) << action << QMessageBox::Save;
        QTest::addRow("%s, Discard", action) << action << QMessageBox::Discard;
        QTest::addRow("%s, Cancel", action) << action << QMessageBox::Cancel;
    }
}

void TestWindowFiles::unsavedChanges()
{
    QFETCH(QString, action);
    QFETCH(Button, answer);
    // Both files are written again for each row, because a Save row leaves first.s changed.
    const QString first = put("first.s", "lw R1 0(R2)\n");
    const QString second = put("second.s", "j L\nL:\n");
    Session s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    QVERIFY(s.files.openFile(first));
    s.typeAtEnd("add R3 R1 R4");
    const QString edited = s.text();
    s.answer = answer;
    s.toOpen = second;

    bool went = false;
    if (action == "open") {
        went = s.files.open();
    } else if (action == "close") {
        // close() returns false when the window refuses to close, which is what Cancel must bring
        // about.
        went = s.w.window.close();
    } else {
        // A quit ends the loop at once; the loop still running 300 ms after the click has been
        // handled means no quit. The wait starts only then, so a slow machine cannot pass it first.
        QTimer noQuit;
        noQuit.setSingleShot(true);
        QObject::connect(&noQuit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        // The click has to happen inside the running loop, since a quit before exec() has no
        // effect. The zero timer holds it back until exec() is handling events.
        QTimer::singleShot(0, s.w.Exit.gb, [&s, &noQuit] {
            QTest::mouseClick(s.w.Exit.gb, Qt::LeftButton);
            noQuit.start(300);
        });
        // A quit from the button gives 0; the timer's exit code 7 marks a loop that went on
        // running, so `went` is false after Cancel.
        went = QCoreApplication::exec() == 0;
    }

    QCOMPARE(s.asked, QStringList{"“first.s”"});
    QCOMPARE(went, answer != QMessageBox::Cancel);
    // Only the answer Save may change the file on disk; after Discard and Cancel it still has its
    // single first line.
    QCOMPARE(fileText(first), answer == QMessageBox::Save ? edited : QString("lw R1 0(R2)\n"));
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(s.text(), edited);
        QVERIFY(s.modified());
        QCOMPARE(s.files.path(), first);
        QVERIFY(s.w.window.isVisible());
    } else if (action == "open") {
        QCOMPARE(s.text(), QString("j L\nL:\n"));
        QCOMPARE(s.files.path(), second);
    }
    QCOMPARE(s.errors, QStringList());
}

void TestWindowFiles::untitledTextIsSavedUnderANewName()
{
    Session s;
    s.typeAtEnd("beq R1 R1 L");
    s.answer = QMessageBox::Save;
    // Cancelling the name cancels what was asked for.
    s.toOpen = put("other.s", "j L\n");
    // The answer Save leads to the chooser, because the text has no file. The chooser returns the
    // empty toSave, so nothing is saved and the open is given up with the text still in place.
    QVERIFY(!s.files.open());
    QCOMPARE(s.asked, QStringList{"the program"});
    QCOMPARE(s.saveChooserCalls, 1);
    QCOMPARE(s.text(), QString("beq R1 R1 L"));

    s.toSave = dir.filePath("named.s");
    // The same question comes again and gets Save, but now the chooser has a name: the old text
    // goes to named.s first, and then other.s replaces it in the editor.
    QVERIFY(s.files.open());
    QCOMPARE(fileText(s.toSave), QString("beq R1 R1 L"));
    QCOMPARE(s.text(), QString("j L\n"));
}

// Without a stand-in the question is a real message box: found and answered here.
void TestWindowFiles::defaultQuestionIsAMessageBox()
{
    // Built without a Session, whose constructor would replace askToSave and keep the real box
    // from appearing.
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(w.programFiles->openFile(put("box.s", "j L\n")));
    w.instruction_editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&w.instruction_editor, "L:");
    QString shown;
    QList<QMessageBox::StandardButton> buttons;
    // close() does not return while the modal box is open, so the answer is queued beforehand and
    // runs in the box's own event loop.
    QTimer::singleShot(0, &w.window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        for (QAbstractButton *b : box->buttons())
            buttons << box->standardButton(b);
        box->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!w.window.close());
    QCOMPARE(shown, QString("Save the changes to “box.s”?"));
    // The order of the buttons in a message box depends on the platform's style, so both lists are
    // sorted before they are compared.
    std::sort(buttons.begin(), buttons.end());
    QList<QMessageBox::StandardButton> expected{QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(buttons, expected);
    // No handler is left to answer a further box, so the text is marked unmodified before the
    // window goes.
    w.instruction_editor.document()->setModified(false);
}

void TestWindowFiles::droppedFileOpens()
{
    const QString path = put("dropped.asm", "lw R1 0(R2)\nadd R3 R1 R4\n");
    Session s;
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    // In a scroll area such as the editor, the viewport is the widget under the pointer and so the
    // one that gets drag events.
    drop(s.w.instruction_editor.viewport(), mime);
    QCOMPARE(s.text(), QString("lw R1 0(R2)\nadd R3 R1 R4\n"));
    QCOMPARE(s.files.path(), path);
    QCOMPARE(s.w.window.windowTitle(), QString("dropped.asm[*]"));
    delete mime;
}

void TestWindowFiles::droppedTextIsNoFile()
{
    Session s;
    auto *mime = new QMimeData;
    mime->setText("addi R1 R1 4");
    drop(s.w.instruction_editor.viewport(), mime);
    // The dropped data holds text but no URL, so the window must neither take on a path nor report
    // a file it could not open.
    QCOMPARE(s.files.path(), QString());
    QCOMPARE(s.errors, QStringList());
    delete mime;
}

void TestWindowFiles::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString missing = dir.filePath("missing.s");
    QTest::newRow("missing") << missing << "Cannot open “" + missing + "”: No such file or directory.";
    QTest::newRow("folder") << dir.path() << "Cannot open “" + dir.path() + "”: it is a folder, not a file.";
    QFile latin1(dir.filePath("latin1.s"));
    QVERIFY(latin1.open(QIODevice::WriteOnly));
    // The byte E9 is "é" in Latin-1. In UTF-8 it opens a three-byte sequence, and the line break
    // after it cannot continue one, so the text is invalid.
    latin1.write("j L # caf\xe9\n");
    latin1.close();
    QTest::newRow("not UTF-8") << latin1.fileName()
                               << "Cannot open “" + latin1.fileName() + "”: it is not UTF-8 text.";
}

void TestWindowFiles::unreadableFileChangesNothing()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    const QString good = put("good.s", "j L\n");
    Session s;
    QVERIFY(s.files.openFile(good));
    s.typeAtEnd("L:");
    // Discard gets past the question, so that the refusal can come only from the file itself.
    s.answer = QMessageBox::Discard;
    const QStringList recentBefore = RecentFiles::load(QSettings());

    s.toOpen = path;
    QVERIFY(!s.files.open());
    QCOMPARE(s.errors, QStringList{message});
    // The edit survives although its loss was agreed to: text, path, modified state and title may
    // change only once the new file has been read.
    QCOMPARE(s.text(), QString("j L\nL:"));
    QCOMPARE(s.files.path(), good);
    QVERIFY(s.modified());
    QCOMPARE(s.w.window.windowTitle(), QString("good.s[*]"));
    QCOMPARE(RecentFiles::load(QSettings()), recentBefore);
}

void TestWindowFiles::unwritableFileChangesNothing()
{
    const QString good = put("kept.s", "j L\n");
    Session s;
    QVERIFY(s.files.openFile(good));
    s.typeAtEnd("L:");
    // Below a plain file nothing can be written, not even by root.
    s.toSave = good + "/inside.s";
    QVERIFY(!s.files.saveAs());
    QCOMPARE(s.errors.size(), 1);
    QVERIFY2(s.errors[0].startsWith("Cannot save “" + s.toSave + "”: "), qPrintable(s.errors[0]));
    // The reason's wording comes from the system, so only its presence is checked: the message
    // must be longer than the same sentence with nothing between the colon and the full stop.
    QVERIFY(s.errors[0].size() > QString("Cannot save “" + s.toSave + "”: .").size());
    QCOMPARE(s.files.path(), good);
    QVERIFY(s.modified());
    QCOMPARE(fileText(good), QString("j L\n"));
    // The path that failed must not enter the list, which still holds just the file opened at the
    // start.
    QCOMPARE(RecentFiles::load(QSettings()), QStringList{good});
}

// A named pipe, a folder or a device, by every way a file comes in, is
// refused with its reason before anything waits on it; the window's text,
// file and recent list stay as they were.
void TestWindowFiles::onlyRegularFilesOpen_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    const QString fifo = dir.filePath("odd/pipe.s");
    const QString folder = dir.filePath("odd/folder.s");
    // Three ways with four paths give twelve rows.
    for (const char *way : {"Open", "Recent", "drop"}) {
        QTest::addRow("%s, a named pipe", way) << way << fifo << "it is a pipe, not a file";
        QTest::addRow("%s, a folder", way) << way << folder << "it is a folder, not a file";
        QTest::addRow("%s, /dev/zero", way) << way << "/dev/zero"
                                            << "it is a device, not a file";
        // Unlike /dev/zero, which never ends, this one reads as empty at once. It would open as an
        // empty program if the kind of file were not checked.
        QTest::addRow("%s, /dev/null", way) << way << "/dev/null"
                                            << "it is a device, not a file";
    }
}

void TestWindowFiles::onlyRegularFilesOpen()
{
    QFETCH(QString, way);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const OddFiles odd(dir.filePath("odd"));
    QVERIFY(odd.ok());
    const QString good = put("regular.s", "j L\n");
    Session s;
    QVERIFY(s.files.openFile(good));
    QSettings settings;
    // Gives the "Recent" way an entry to trigger. It is added for the other ways too, and the last
    // check shows that a refusal neither drops entries nor reorders them.
    RecentFiles::add(settings, path);
    const QStringList recentBefore = RecentFiles::load(settings);

    if (way == "Open") {
        s.toOpen = path;
        QTest::mouseClick(s.files.Open.gb, Qt::LeftButton);
    } else if (way == "Recent") {
        // A menu sends this signal just before it opens; sending it by hand brings the entries up
        // to date without showing the menu.
        emit s.files.recentMenu->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *a : s.files.recentMenu->actions())
            if (a->data().toString() == path)
                entry = a;
        QVERIFY(entry);
        entry->trigger();
    } else {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        drop(s.w.instruction_editor.viewport(), mime);
        delete mime;
    }
    QCOMPARE(s.errors, QStringList{"Cannot open “" + path + "”: " + reason + "."});
    // Opening a named pipe for reading normally blocks until something opens it for writing, so
    // the refusal has to come before any such open.
    QCOMPARE(odd.waits(), 0);
    QCOMPARE(s.text(), QString("j L\n"));
    QCOMPARE(s.files.path(), good);
    QCOMPARE(RecentFiles::load(settings), recentBefore);
}

// Opened, one thing typed, saved: the bytes not typed are the file's own.
void TestWindowFiles::saveKeepsTheFilesBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");      // at the end of this line (from 0)...
    QTest::addColumn<QString>("typed"); // ...this is typed, "\n" as Return
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CRLF") << QByteArray("lw R1 0(R2)\r\nadd R3 R1 R4\r\n") << 1 << "5"
                          << QByteArray("lw R1 0(R2)\r\nadd R3 R1 R45\r\n");
    // The new line break must take the file's own form: Return in a CRLF file is saved as "\r\n",
    // not as a bare "\n".
    QTest::newRow("CRLF, a line typed") << QByteArray("lw R1 0(R2)\r\nadd R3 R1 R4\r\n") << 0 << "\nj L"
                                        << QByteArray("lw R1 0(R2)\r\nj L\r\nadd R3 R1 R4\r\n");
    QTest::newRow("lone CR") << QByteArray("lw R1 0(R2)\radd R3 R1 R4\r") << 0 << "x"
                             << QByteArray("lw R1 0(R2)x\radd R3 R1 R4\r");
    // Three different endings in one file, and a last line with none. Each has to come back as it
    // was, so one ending remembered for the whole file would not do.
    QTest::newRow("mixed") << QByteArray("a:\r\nb:\nc:\rd:") << 3 << "x" << QByteArray("a:\r\nb:\nc:\rd:x");
    // The mark belongs to the file, not to the first line's text: it is still in front after the
    // save, and the "2" lands after "j L".
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfj L\n") << 0 << "2"
                                     << QByteArray("\xef\xbb\xbfj L2\n");
    // QTextDocument's plain text turns a no-break space into an ordinary one. Saving that text
    // alone would change C2 A0 to 20 on a line nobody touched.
    QTest::newRow("no-break space") << QByteArray("add\xc2\xa0R1 R2 R3\nj L\n") << 1 << "2"
                                    << QByteArray("add\xc2\xa0R1 R2 R3\nj L2\n");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                  "b\nj L\n")
                                    << 1 << "2"
                                    << QByteArray("a\xe2\x80\xa8"
                                                  "b\nj L2\n");
    QTest::newRow("paragraph separator") << QByteArray("a:\xe2\x80\xa9"
                                                       "b:\xe2\x80\xa9")
                                         << 1 << "x"
                                         << QByteArray("a:\xe2\x80\xa9"
                                                       "b:x\xe2\x80\xa9");
    QTest::newRow("LF") << QByteArray("a:\nb:\n") << 1 << "\nc:" << QByteArray("a:\nb:\nc:\n");
}

void TestWindowFiles::saveKeepsTheFilesBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    const QString path = dir.filePath("bytes.s");
    {
        // Written as raw bytes and without QIODevice::Text, so no line ending is translated on the
        // way. The block closes the file before the window opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    Session s;
    s.toOpen = path;
    QTest::mouseClick(s.files.Open.gb, Qt::LeftButton);
    QCOMPARE(s.files.path(), path);
    // The editor keeps one block per line, numbered from 0 like the `line` column.
    QTextCursor at(s.w.instruction_editor.document()->findBlockByNumber(line));
    at.movePosition(QTextCursor::EndOfBlock);
    s.w.instruction_editor.setTextCursor(at);
    // "\nj L" splits into an empty part and "j L": nothing is typed, then Return is pressed, then
    // "j L" is typed. Text without "\n" is one part and gets no Return.
    const QStringList parts = typed.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            QTest::keyClick(&s.w.instruction_editor, Qt::Key_Return);
        QTest::keyClicks(&s.w.instruction_editor, parts[i]);
    }
    QTest::mouseClick(s.files.Save.gb, Qt::LeftButton);
    QCOMPARE(s.errors, QStringList());
    QVERIFY(!s.modified());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
}

// A program of 1 MiB and one more character is not saved, since it could
// not be opened again; the text stays unsaved and the file as it was.
void TestWindowFiles::saveRefusesWhatOpenWouldRefuse()
{
    QString program;
    while (program.size() < ProgramFile::MaxBytes)
        program += QString("add R1 R2 R%1\n").arg(program.size() % 32);
    // The loop overshoots the limit by part of a line. Cutting to MaxBytes - 1 and adding the line
    // break gives exactly MaxBytes, as each character here is one byte in UTF-8.
    program.truncate(ProgramFile::MaxBytes - 1);
    program += '\n';
    const QString path = put("full.s", program);
    // A program of exactly the limit is still accepted, both for writing here and for opening
    // below.
    QVERIFY(!path.isEmpty());
    Session s;
    s.toOpen = path;
    QTest::mouseClick(s.files.Open.gb, Qt::LeftButton);
    QCOMPARE(s.errors, QStringList());
    // One character more takes the text to MaxBytes + 1.
    s.typeAtEnd("j");
    QTest::mouseClick(s.files.Save.gb, Qt::LeftButton);
    QCOMPARE(s.errors, QStringList{"Cannot save “" + path
                                   + "”: it would be larger than 1 MiB, more than a program file may hold."});
    QVERIFY(s.modified());
    QCOMPARE(fileText(path), program);

    // Back at the limit the save goes through; the error count of 1 is the earlier refusal, with
    // nothing added.
    QTest::keyClick(&s.w.instruction_editor, Qt::Key_Backspace);
    QTest::mouseClick(s.files.Save.gb, Qt::LeftButton);
    QCOMPARE(s.errors.size(), 1);
    QVERIFY(!s.modified());
    QVERIFY(ProgramFile::read(path).ok);
}

void TestWindowFiles::longFileOpensWhole()
{
    QString program;
    for (int i = 0; i < 140; ++i)
        program += QString("addi R%1 R%1 1\n").arg(i % 30);
    const QString path = put("long.s", program);
    Session s;
    QVERIFY(s.files.openFile(path));
    QCOMPARE(s.text(), program);
    // isVisibleTo() asks whether the note would show if the window did. The window is never shown
    // in this test, so isVisible() would be false either way.
    QVERIFY(s.files.note->isVisibleTo(&s.w.window));
    // The text ends with a line break, which leaves an empty 141st line in the editor; the note
    // does not count it.
    QCOMPARE(s.files.note->text(),
             QString("“long.s” has 140 lines; a run records only its first 100 valid lines."));
    pressStart(s.w);
    QCOMPARE(s.w.pipeliningTable.numValidInstructions, 100);

    // A short file clears the note.
    s.answer = QMessageBox::Discard;
    QVERIFY(s.files.openFile(put("short.s", "j L\n")));
    QVERIFY(!s.files.note->isVisibleTo(&s.w.window));
}

void TestWindowFiles::recentListKeepsFive()
{
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths << put(QString("r%1.s").arg(i), "j L\n");
    {
        Session s;
        for (const QString &p : paths)
            QVERIFY(s.files.openFile(p));
        QVERIFY(s.files.openFile(paths[4])); // again: moves to the front, once
    }
    // After r0 to r6 the list is r6, r5, r4, r3, r2, as r0 and r1 have dropped out. Opening r4
    // again moves it to the front without a second entry: r4, r6, r5, r3, r2.
    const QStringList expected{paths[4], paths[6], paths[5], paths[3], paths[2]};
    QCOMPARE(RecentFiles::load(QSettings()), expected);

    // A new window (a new start) offers the same list.
    Session s;
    emit s.files.recentMenu->aboutToShow();
    QStringList offered;
    for (QAction *a : s.files.recentMenu->actions())
        offered << a->data().toString();
    QCOMPARE(offered, expected);
}

void TestWindowFiles::recentEntryOpens()
{
    const QString path = put("again.s", "lw R1 0(R2)\n");
    {
        Session s;
        QVERIFY(s.files.openFile(path));
    }
    Session s;
    // A new window remembers the file in its list but does not open it by itself.
    QVERIFY(s.files.path().isEmpty());
    emit s.files.recentMenu->aboutToShow();
    QCOMPARE(s.files.recentMenu->actions().size(), 1);
    s.files.recentMenu->actions().first()->trigger();
    QCOMPARE(s.files.path(), path);
    QCOMPARE(s.text(), QString("lw R1 0(R2)\n"));
}

void TestWindowFiles::keysAndTooltips()
{
    const QString a = put("keys-a.s", "j L\n");
    Session s;
    // Qt matches a widget's shortcuts only in the active window, so showing the window is not
    // enough for the keys below.
    QVERIFY(showActive(&s.w.window));
    s.w.instruction_editor.setFocus();
    s.toOpen = a;
    QTest::keyClick(&s.w.instruction_editor, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(s.files.path(), a);
    s.typeAtEnd("L:");
    QTest::keyClick(&s.w.instruction_editor, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileText(a), QString("j L\nL:"));
    s.toSave = dir.filePath("keys-b.s");
    QTest::keyClick(&s.w.instruction_editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // After Save As the window belongs to the new file, and a later plain save would go there.
    QCOMPARE(s.files.path(), s.toSave);
    QCOMPARE(fileText(s.toSave), QString("j L\nL:"));

    const QList<QPair<GenericButton *, QString>> tips{
        {&s.files.Open, "(Ctrl+O)"}, {&s.files.Save, "(Ctrl+S)"}, {&s.files.SaveAs, "(Ctrl+Shift+S)"}};
    for (const auto &[button, key] : tips)
        QVERIFY2(button->gb->toolTip().endsWith(key), qPrintable(button->gb->toolTip()));
    QCOMPARE(s.files.Open.gb->text(), QString("Open…"));
    QCOMPARE(s.files.SaveAs.gb->text(), QString("Save As…"));
}

// Every example is offered by its title and opens as text of no file; the
// window's table is then the one the model gives.
void TestWindowFiles::examplesOpenAndRun()
{
    const QList<Example> shipped = Examples::all();
    Session s;
    const QList<QAction *> offered = s.files.examplesMenu->actions();
    QCOMPARE(offered.size(), shipped.size());
    // Compares by position, so the menu has to keep the order of Examples::all(); the steps below
    // also count on action 0 being example 0.
    for (int i = 0; i < shipped.size(); ++i) {
        QCOMPARE(offered[i]->text(), shipped[i].title);
        QCOMPARE(offered[i]->toolTip(), shipped[i].summary);
    }

    offered[0]->trigger();
    QCOMPARE(s.text(), shipped[0].text);
    QCOMPARE(s.files.path(), QString());
    QCOMPARE(s.w.window.windowTitle(), QString());
    QVERIFY(!s.modified());
    pressStart(s.w);
    PipeliningTable &t = s.w.pipeliningTable;
    tick(t, t.maxCycle);
    QCOMPARE(t.maxCycle, 10);
    QStringList decode;
    // Reads the ID row over the first six columns. A cell that is there but empty gives "", a
    // missing one "-". In column 0 the lw is still in IF, and the add then holds ID for three
    // columns, which is two cycles of waiting.
    for (int c = 0; c < 6; ++c)
        decode << (cell(t, 1, c) ? cell(t, 1, c)->text() : "-");
    QCOMPARE(decode, QStringList({"", "lw", "add", "add", "add", "sub"}));

    // Saved, it asks for a name, the example's own to begin with.
    QString suggested;
    // Replaces the Session's own handler to catch the suggested name. It refers to a local
    // variable, so it must not be called after this test ends.
    s.files.chooseFileToSave = [&](QWidget *, const QString &name) {
        suggested = name;
        return dir.filePath("mine.s");
    };
    QVERIFY(s.files.save());
    QCOMPARE(suggested, shipped[0].fileName);
    QCOMPARE(fileText(dir.filePath("mine.s")), shipped[0].text);
    QCOMPARE(s.w.window.windowTitle(), QString("mine.s[*]"));
}

void TestWindowFiles::exampleAsksBeforeUnsavedTextGoes()
{
    Session s;
    s.typeAtEnd("add R1 R2 R3");
    s.answer = QMessageBox::Cancel;
    // Cancel must stop an example just as it stops a file; the same action is triggered again
    // below with Discard and then replaces the text.
    s.files.examplesMenu->actions().last()->trigger();
    QCOMPARE(s.asked, QStringList{"the program"});
    QCOMPARE(s.text(), QString("add R1 R2 R3"));
    s.answer = QMessageBox::Discard;
    s.files.examplesMenu->actions().last()->trigger();
    QCOMPARE(s.text(), Examples::all().last().text);
}

// What main does with `tavrin FILE`: the text read before the window opened.
void TestWindowFiles::commandLineFileIsAdopted()
{
    const QString path = put("started.s", "lw R1 0(R2)\n");
    Session s;
    // The text is handed over already read, but the window must end up as after an ordinary open:
    // titled, unmodified, in the recent list, and with a path that save() uses without asking.
    s.files.adopt(path, ProgramFile::read(path).text);
    QCOMPARE(s.text(), QString("lw R1 0(R2)\n"));
    QCOMPARE(s.w.window.windowTitle(), QString("started.s[*]"));
    QVERIFY(!s.w.window.isWindowModified());
    QCOMPARE(RecentFiles::load(QSettings()), QStringList{path});
    s.typeAtEnd("add R3 R1 R4");
    QVERIFY(s.files.save());
    QCOMPARE(s.saveChooserCalls, 0);
    QCOMPARE(fileText(path), QString("lw R1 0(R2)\nadd R3 R1 R4"));
}

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
