/*
 * Tests ProgramFile on real files in a temporary folder, with expected bytes written out by hand.
 * Bytes go to disk through put(), ProgramFile::read turns them into text and a byte order mark
 * flag, and a Layout made of both gives the lines an editor holds and turns edited lines back into
 * bytes. bytesOf() then looks at the disk without ProgramFile, so that a fault in reading cannot
 * cover one in writing. Most tests share dir and odd, which initTestCase must set up first; the
 * two on leftover temporary files use folders of their own, because they depend on what else is
 * there.
 */
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/file.h>

#include "oddfiles.h"
#include "programfile.h"

// Reading and writing program files, and what is said about them.
class TestProgramFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others and their data functions, which already use dir and
    // odd; if it fails, the rest are not run.
    void initTestCase();
    void readsUtf8Whole_data();
    void readsUtf8Whole();
    void readFailures_data();
    void readFailures();
    void writeThenReadIsTheSameText();
    void writeFailureKeepsNothingHalfWritten();
    void savesNoMoreThanOpens_data();
    void savesNoMoreThanOpens();
    void editKeepsTheFilesBytes_data();
    void editKeepsTheFilesBytes();
    void unchangedTextSavesTheSameBytes();
    void saveKilledAtTheRenameIsClearedNextTime();
    void temporaryOfASaveGoingOnIsLeft();
    void lineCount_data();
    void lineCount();
    void longFileNote_data();
    void longFileNote();
    void messagesNameTheFile();

private:
    QString put(const QString &name, const QByteArray &bytes);
    // Declared before odd and so destroyed after it: the folder that odd's files are in outlasts
    // odd.
    QTemporaryDir dir;
    std::unique_ptr<OddFiles> odd;
};

void TestProgramFile::initTestCase()
{
    QVERIFY(dir.isValid());
    odd = std::make_unique<OddFiles>(dir.filePath("odd"));
    QVERIFY(odd->ok());
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Returns the full path, or an empty string if the file could not be opened or written whole. Data
// functions pass the result on unchecked, so the tests check for an empty path themselves.
QString TestProgramFile::put(const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    // f is closed as the function returns, which flushes it, so the caller finds all the bytes on
    // disk.
    return f.fileName();
}

void TestProgramFile::readsUtf8Whole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("lw $t0 0($t1)\nadd $t2 $t0 $t3\n")
                           << QString("lw $t0 0($t1)\nadd $t2 $t0 $t3\n");
    QTest::newRow("no final line break") << QByteArray("L:\nj L") << QString("L:\nj L");
    QTest::newRow("non-ASCII comment") << QByteArray("add R1 R2 R3 # \xc3\xa9t\xc3\xa9 \xe2\x86\x92\n")
                                       << QString::fromUtf8("add R1 R2 R3 # été →\n");
    // The three bytes EF BB BF at the start are the mark. They leave the text, and
    // ReadResult::byteOrderMark is what remembers them for a later save.
    QTest::newRow("byte order mark dropped") << QByteArray("\xef\xbb\xbfj L\n") << QString("j L\n");
    QTest::newRow("empty") << QByteArray() << QString();
    // Reading does not turn CRLF into LF; that is left to Layout::lines(), since a save needs to
    // know which break each line had.
    QTest::newRow("CRLF kept as written") << QByteArray("j L\r\nL:\r\n") << QString("j L\r\nL:\r\n");
}

void TestProgramFile::readsUtf8Whole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Named after the row, as in “ok-plain.s”, so each row reads a file of its own.
    const QString path = put(QString("ok-%1.s").arg(QTest::currentDataTag()), bytes);
    QVERIFY(!path.isEmpty());
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, text);
    QVERIFY(r.error.isEmpty());
}

void TestProgramFile::readFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << dir.filePath("nothing.s") << "No such file or directory";
    QTest::newRow("folder") << dir.path() << "it is a folder, not a file";
    // In UTF-8 the byte E9 opens a three-byte character, but a line break follows it here.
    QTest::newRow("Latin-1") << put("latin1.s", "add R1 R2 R3 # caf\xe9\n") << "it is not UTF-8 text";
    // The literal is split because the E would otherwise be taken as a further hex digit of \x7f.
    // The length is given because the eighth byte is zero: without it only the seven ASCII bytes
    // before would remain, and the invalid FF FE would be lost.
    QTest::newRow("binary") << put("binary.s", QByteArray("\x7f"
                                                          "ELF\x02\x01\x01\x00\xff\xfe",
                                                          10))
                            << "it is not UTF-8 text";
    // a file cut inside a character: its last bytes start one and end nothing
    QTest::newRow("cut in a character") << put("cut.s", "add R1 R2 R3 # caf\xc3") << "it is not UTF-8 text";
    // The first three bytes of a four-byte character.
    QTest::newRow("cut in a long character") << put("cut4.s", "nop # \xf0\x9f\x98") << "it is not UTF-8 text";
    // One byte over, the smallest size to be refused; a file of exactly MaxBytes is read in
    // savesNoMoreThanOpens.
    QTest::newRow("over 1 MiB") << put("big.s", QByteArray(ProgramFile::MaxBytes + 1, 'a'))
                                << "it is larger than 1 MiB";
    // Refused before anything could wait on them or read without end.
    QTest::newRow("named pipe") << odd->fifo << "it is a pipe, not a file";
    QTest::newRow("/dev/zero") << odd->zero << "it is a device, not a file";
    QTest::newRow("/dev/null") << odd->null << "it is a device, not a file";
    const QString link = dir.filePath("pipe-link.s");
    QFile::link(odd->fifo, link);
    // The reason is the one given for the pipe itself, so it is what the link leads to that
    // counts.
    QTest::newRow("link to a named pipe") << link << "it is a pipe, not a file";
}

void TestProgramFile::readFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // An empty path means that put() failed while the rows were being made.
    QVERIFY(!path.isEmpty());
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, reason);
    QVERIFY(r.text.isEmpty());
    QCOMPARE(odd->waits(), 0);
}

void TestProgramFile::writeThenReadIsTheSameText()
{
    const QString text = QString::fromUtf8("# λ loop\nL:\n  addi $t0 $t0 1\n  bne $t0 $t1 L\n");
    const QString path = dir.filePath("round.s");
    // write returns an empty string when it succeeds and the reason when it fails. Comparing with
    // QString() makes a failing test print that reason.
    QCOMPARE(ProgramFile::write(path, text), QString());
    QCOMPARE(ProgramFile::read(path).text, text);
    // Writing again replaces the whole file, however long it was.
    QCOMPARE(ProgramFile::write(path, "j L"), QString());
    QCOMPARE(ProgramFile::read(path).text, QString("j L"));
}

void TestProgramFile::writeFailureKeepsNothingHalfWritten()
{
    // A path below a plain file cannot be written, not even by root.
    const QString file = put("plain.s", "j L\n");
    // plain.s is used as if it were a folder, which the system refuses whatever the user's rights.
    const QString below = file + "/x.s";
    const QString why = ProgramFile::write(below, "add R1 R2 R3\n");
    QVERIFY(!why.isEmpty());
    QVERIFY(!QFileInfo::exists(below));
    // The file standing in the way must come through the failed save unchanged.
    QCOMPARE(ProgramFile::read(file).text, QString("j L\n"));
    QVERIFY(!ProgramFile::write(dir.filePath("no/such/folder/x.s"), "j L").isEmpty());
}

// What a save writes, an open reads: one limit for both.
void TestProgramFile::savesNoMoreThanOpens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("saved");
    // The limit counts bytes of UTF-8, not characters. MaxBytes - 1 letters and one “é” are
    // MaxBytes characters but MaxBytes + 1 bytes, so that text is refused.
    QTest::newRow("1 MiB") << QString(ProgramFile::MaxBytes, 'a') << true;
    QTest::newRow("1 MiB less one, then a two-byte character")
        << QString(ProgramFile::MaxBytes - 1, 'a') + QString::fromUtf8("\xc3\xa9") << false;
    QTest::newRow("1 MiB and one character") << QString(ProgramFile::MaxBytes, 'a') + "b" << false;
}

void TestProgramFile::savesNoMoreThanOpens()
{
    QFETCH(QString, text);
    QFETCH(bool, saved);
    // Written anew for each row, so that a refused save can be seen to leave the old contents
    // alone.
    const QString path = put("limit.s", "j L\n");
    const QString why = ProgramFile::write(path, text);
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    if (saved) {
        QCOMPARE(why, QString());
        QCOMPARE(r.text, text);
    } else {
        QCOMPARE(why, QString("it would be larger than 1 MiB, more than a program file may hold"));
        QCOMPARE(r.text, QString("j L\n"));
    }
    // The same text for a name not yet in use: a refused save must not create the file either.
    const QString fresh = dir.filePath("fresh-limit.s");
    QCOMPARE(ProgramFile::write(fresh, text).isEmpty(), saved);
    QCOMPARE(QFileInfo::exists(fresh), saved);
    // Without this, the file of a saved row would still exist when a refused row checks that there
    // is none.
    QFile::remove(fresh);
}

// A file read, one thing edited in the lines as the editor holds them, and
// saved: every other byte is as it was.
void TestProgramFile::editKeepsTheFilesBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("from"); // the first place of `from` in the lines...
    QTest::addColumn<QString>("to");   // ...becomes `to`
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("LF") << QByteArray("j L\nL:\n") << "L:"
                        << "L2:" << QByteArray("j L\nL2:\n");
    QTest::newRow("CRLF") << QByteArray("j L\r\nL:\r\n") << "L:"
                          << "L2:" << QByteArray("j L\r\nL2:\r\n");
    // A break typed in the editor is a plain \n; in a file of CRLF breaks it has to be saved as
    // CRLF.
    QTest::newRow("CRLF, a line added") << QByteArray("j L\r\nL:\r\n") << "L:"
                                        << "L:\nadd R1 R2 R3" << QByteArray("j L\r\nL:\r\nadd R1 R2 R3\r\n");
    // Each break belongs to its line: the lone LF goes away with b, while a and c keep their CRLF.
    QTest::newRow("CRLF, a line taken away") << QByteArray("a\r\nb\nc\r\n") << "b\n"
                                             << "" << QByteArray("a\r\nc\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << "b"
                             << "bb" << QByteArray("a\rbb\r");
    QTest::newRow("mixed, each kept") << QByteArray("a\r\nb\nc\rd") << "b"
                                      << "B" << QByteArray("a\r\nB\nc\rd");
    // Two CRLF against one LF, so the break typed after d becomes CRLF, though the nearest one,
    // after c, is LF and stays so.
    QTest::newRow("mixed, a new line takes the most common") << QByteArray("a\r\nb\r\nc\nd") << "d"
                                                             << "d\ne" << QByteArray("a\r\nb\r\nc\nd\r\ne");
    QTest::newRow("no final break stays so") << QByteArray("a\r\nb") << "b"
                                             << "bc" << QByteArray("a\r\nbc");
    // The last line had no break to keep, so the one typed takes the file's CRLF.
    QTest::newRow("a final break typed is the file's") << QByteArray("a\r\nb") << "b"
                                                       << "b\n"
                                                       << QByteArray("a\r\nb\r\n");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfj L\n") << "j L"
                                     << "j M" << QByteArray("\xef\xbb\xbfj M\n");
    // Only the first mark is taken off; the second stays in the text as a character and must be
    // written back. The literals are split before a and b because both are hex digits.
    QTest::newRow("a second byte order mark is text") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                                                                    "a\n")
                                                      << "a"
                                                      << "b"
                                                      << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                                                                    "b\n");
    QTest::newRow("no-break space") << QByteArray("add\xc2\xa0R1 R2 R3\n") << "R3"
                                    << "R4" << QByteArray("add\xc2\xa0R1 R2 R4\n");
    // The separator U+2028 does not end the line it is in, and must survive an edit further down.
    QTest::newRow("line separator in a line") << QByteArray("a\xe2\x80\xa8"
                                                            "b\nc\n")
                                              << "c"
                                              << "d"
                                              << QByteArray("a\xe2\x80\xa8"
                                                            "b\nd\n");
    // The separator U+2029 does stand between lines, and must not come back as \n.
    QTest::newRow("paragraph separators between lines") << QByteArray("a\xe2\x80\xa9"
                                                                      "b\xe2\x80\xa9")
                                                        << "a"
                                                        << "A"
                                                        << QByteArray("A\xe2\x80\xa9"
                                                                      "b\xe2\x80\xa9");
    QTest::newRow("every kind at once") << QByteArray("\xef\xbb\xbf"
                                                      "a\xc2\xa0"
                                                      "b\r\nc\xe2\x80\xa8"
                                                      "d\re\xe2\x80\xa9"
                                                      "f\n")
                                        << "e"
                                        << "E"
                                        << QByteArray("\xef\xbb\xbf"
                                                      "a\xc2\xa0"
                                                      "b\r\nc\xe2\x80\xa8"
                                                      "d\rE\xe2\x80\xa9"
                                                      "f\n");
}

void TestProgramFile::editKeepsTheFilesBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QByteArray, saved);
    const QString path = put("layout.s", bytes);
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The text alone is not enough: read has taken the byte order mark off it, so the flag must be
    // handed over too.
    const ProgramFile::Layout read(r.text, r.byteOrderMark);
    // Handing back the lines untouched must give the file's own bytes, before any edit is tried.
    QCOMPARE(read.edited(read.lines()).bytes(), bytes);

    QString lines = read.lines();
    QVERIFY(!lines.contains('\r'));
    // In the row “CRLF” the lines are "j L\nL:\n" and L: is found at 4. The replacement gives "j
    // L\nL2:\n", which edited() turns into "j L\r\nL2:\r\n".
    const qsizetype at = lines.indexOf(from);
    QVERIFY(at >= 0);
    lines.replace(at, from.size(), to);
    // edited() is given the whole new text, not the place of the change, so it must work out
    // itself which lines kept their breaks. It returns a new Layout and read stays as it was.
    const ProgramFile::Layout edited = read.edited(lines);
    QCOMPARE(ProgramFile::write(path, edited), QString());
    QCOMPARE(bytesOf(path), saved);
    // Saved again, the layout of what was written holds.
    QCOMPARE(edited.edited(lines).bytes(), saved);
}

// Seeded random files of every break, mixed, with and without a byte order
// mark: read and saved without an edit, each is what it was, byte for byte.
void TestProgramFile::unchangedTextSavesTheSameBytes()
{
    // Neighbouring pieces can join: "\r" followed by "\n" makes one CRLF, and "\r\r\n" is a lone
    // CR before a CRLF. No piece is U+FEFF, so a text never starts with a mark of its own and the
    // flag must equal bom.
    const QStringList pieces{"\n",
                             "\r\n",
                             "\r",
                             QString(QChar::ParagraphSeparator),
                             QString(QChar(0xfdd0)),
                             "add",
                             " ",
                             "\u00a0",
                             "\u2028",
                             "\r\r\n",
                             "L:",
                             ""};
    // The seed is fixed, so each run tries the same 500 files and a failure can be repeated.
    QRandomGenerator rng(20251219);
    for (int file = 0; file < 500; ++file) {
        QString text;
        // From 0 to 11 pieces, so empty files come up as well, and files that are nothing but a
        // byte order mark.
        const int n = int(rng.bounded(12));
        for (int i = 0; i < n; ++i)
            text += pieces[int(rng.bounded(int(pieces.size())))];
        const bool bom = rng.bounded(2) == 1;
        const QByteArray bytes = (bom ? QByteArray("\xef\xbb\xbf") : QByteArray()) + text.toUtf8();
        // decode takes the bytes directly, so no file has to be written in each round.
        const ProgramFile::ReadResult r = ProgramFile::decode(bytes);
        QVERIFY(r.ok);
        QCOMPARE(r.byteOrderMark, bom);
        const ProgramFile::Layout read(r.text, r.byteOrderMark);
        // Shown in hex, since the breaks that differ would be invisible in print.
        QVERIFY2(read.edited(read.lines()).bytes() == bytes, qPrintable(bytes.toHex(' ')));
    }
}

// A save killed between writing its temporary file and renaming it over
// the file leaves that temporary file behind; the next save of the same
// file takes it away.
void TestProgramFile::saveKilledAtTheRenameIsClearedNextTime()
{
    // A folder of its own, so that the files in it can be counted.
    QTemporaryDir here;
    QVERIFY(here.isValid());
    const QString path = here.filePath("prog.s");
    QCOMPARE(ProgramFile::write(path, "j L\n"), QString());
    const QString kept = here.filePath("prog.s.orig");
    QVERIFY(QFile::copy(path, kept)); // a name of the user's own like a temporary one

    QProcess save;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process only: there the library's rename functions come before the C
    // library's and kill the process on the first call.
    env.insert("LD_PRELOAD", KILLATRENAME_LIB);
    // AddressSanitizer would refuse to start with another library loaded ahead of its own. The
    // option is appended, so settings already in the environment still apply.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    save.setProcessEnvironment(env);
    save.start(SAVEPROGRAM_BIN, {path, "add R1 R2 R3\n"});
    QVERIFY(save.waitForFinished(30000));
    // A process ended by a signal counts as a crash. If the save had merely failed, saveprogram
    // would have exited normally with 1, so this shows that the rename was reached.
    QCOMPARE(save.exitStatus(), QProcess::CrashExit);
    QCOMPARE(bytesOf(path), QByteArray("j L\n"));
    // Hidden is needed to list names that start with a dot, as a temporary file's may.
    const QDir::Filters all = QDir::Files | QDir::Hidden | QDir::System;
    QCOMPARE(QDir(here.path()).entryList(all).size(), 3); // the file, the user's, the one left

    QCOMPARE(ProgramFile::write(path, "sub R1 R2 R3\n"), QString());
    // entryList sorts by name, so the order is fixed. Comparing the names and not just their
    // number shows that the user's copy was spared.
    QCOMPARE(QDir(here.path()).entryList(all), QStringList({"prog.s", "prog.s.orig"}));
    QCOMPARE(bytesOf(path), QByteArray("sub R1 R2 R3\n"));
}

// Another window saving the same file at the same moment keeps its own
// temporary file: it holds a lock on it, which a killed save no longer does.
void TestProgramFile::temporaryOfASaveGoingOnIsLeft()
{
    QTemporaryDir here;
    QVERIFY(here.isValid());
    const QString path = here.filePath("prog.s");
    // The name must be one that write takes for a temporary file of prog.s, or the removal
    // expected at the end would not happen.
    const QString going = here.filePath(".prog.s.tavrin-Ab12Cd");
    QFile other(going);
    QVERIFY(other.open(QIODevice::WriteOnly));
    // flock ties the lock to this opening of the file, not to the process. A second opening meets
    // it even here, so one process can play both windows.
    QCOMPARE(::flock(other.handle(), LOCK_EX), 0);
    QCOMPARE(ProgramFile::write(path, "j L\n"), QString());
    QVERIFY(QFileInfo::exists(going));
    // Closing gives up the lock, as the end of a killed process does; the same save now has to
    // remove the file.
    other.close();
    QCOMPARE(ProgramFile::write(path, "j L\n"), QString());
    QVERIFY(!QFileInfo::exists(going));
}

void TestProgramFile::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    // A break ends a line and does not begin another: "a\n\n" is 2 lines, while "a\n\nb" has 3,
    // the last without a break.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one, no break") << "j L" << 1;
    QTest::newRow("one, with break") << "j L\n" << 1;
    QTest::newRow("an empty line inside") << "a\n\nb" << 3;
    QTest::newRow("two breaks at the end") << "a\n\n" << 2;
}

void TestProgramFile::lineCount()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QCOMPARE(ProgramFile::lineCount(text), lines);
}

void TestProgramFile::longFileNote_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("note");
    QTest::newRow("short") << 12 << "";
    // The note starts at 101 lines, because a file of 100 loses nothing in a run.
    QTest::newRow("exactly 100") << 100 << "";
    QTest::newRow("101") << 101 << "“long.s” has 101 lines; a run records only its first 100 valid lines.";
    QTest::newRow("140") << 140 << "“long.s” has 140 lines; a run records only its first 100 valid lines.";
}

void TestProgramFile::longFileNote()
{
    QFETCH(int, lines);
    QFETCH(QString, note);
    // Of the path, only the last part appears in the note. The number of lines is the caller's to
    // supply.
    QCOMPARE(ProgramFile::longFileNote("/some/where/long.s", lines), note);
}

void TestProgramFile::messagesNameTheFile()
{
    // The message adds the full stop itself, so a reason must come without one, as the reasons
    // from read and write do. Unlike the note on long files, it gives the whole path.
    QCOMPARE(ProgramFile::readFailure("/a/b.s", "Permission denied"),
             QString("Cannot open “/a/b.s”: Permission denied."));
    QCOMPARE(ProgramFile::writeFailure("/a/b.s", "No space left on device"),
             QString("Cannot save “/a/b.s”: No space left on device."));
}

// No application object is created, so the tests cannot count on an event loop; the child process
// is waited for with waitForFinished, which needs none.
QTEST_APPLESS_MAIN(TestProgramFile)
#include "tst_session_programfile.moc"
