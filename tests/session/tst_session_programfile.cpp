#include <QTemporaryDir>
#include <QtTest>

#include "programfile.h"

// Reading and writing program files, and what is said about them.
class TestProgramFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void readsUtf8Whole_data();
    void readsUtf8Whole();
    void readFailures_data();
    void readFailures();
    void writeThenReadIsTheSameText();
    void writeFailureKeepsNothingHalfWritten();
    void lineCount_data();
    void lineCount();
    void longFileNote_data();
    void longFileNote();
    void messagesNameTheFile();

private:
    QString put(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

QString TestProgramFile::put(const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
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
    QTest::newRow("byte order mark dropped") << QByteArray("\xef\xbb\xbfj L\n") << QString("j L\n");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("CRLF kept as written") << QByteArray("j L\r\nL:\r\n") << QString("j L\r\nL:\r\n");
}

void TestProgramFile::readsUtf8Whole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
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
    QTest::newRow("Latin-1") << put("latin1.s", "add R1 R2 R3 # caf\xe9\n") << "it is not UTF-8 text";
    QTest::newRow("binary") << put("binary.s", QByteArray("\x7f"
                                                          "ELF\x02\x01\x01\x00\xff\xfe",
                                                          10))
                            << "it is not UTF-8 text";
    QTest::newRow("over 1 MiB") << put("big.s", QByteArray(ProgramFile::MaxBytes + 1, 'a'))
                                << "it is larger than 1 MiB";
}

void TestProgramFile::readFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QVERIFY(!path.isEmpty());
    const ProgramFile::ReadResult r = ProgramFile::read(path);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, reason);
    QVERIFY(r.text.isEmpty());
}

void TestProgramFile::writeThenReadIsTheSameText()
{
    const QString text = QString::fromUtf8("# λ loop\nL:\n  addi $t0 $t0 1\n  bne $t0 $t1 L\n");
    const QString path = dir.filePath("round.s");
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
    const QString below = file + "/x.s";
    const QString why = ProgramFile::write(below, "add R1 R2 R3\n");
    QVERIFY(!why.isEmpty());
    QVERIFY(!QFileInfo::exists(below));
    QCOMPARE(ProgramFile::read(file).text, QString("j L\n"));
    QVERIFY(!ProgramFile::write(dir.filePath("no/such/folder/x.s"), "j L").isEmpty());
}

void TestProgramFile::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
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
    QTest::newRow("exactly 100") << 100 << "";
    QTest::newRow("101") << 101 << "“long.s” has 101 lines; a run records only its first 100 valid lines.";
    QTest::newRow("140") << 140 << "“long.s” has 140 lines; a run records only its first 100 valid lines.";
}

void TestProgramFile::longFileNote()
{
    QFETCH(int, lines);
    QFETCH(QString, note);
    QCOMPARE(ProgramFile::longFileNote("/some/where/long.s", lines), note);
}

void TestProgramFile::messagesNameTheFile()
{
    QCOMPARE(ProgramFile::readFailure("/a/b.s", "Permission denied"),
             QString("Cannot open “/a/b.s”: Permission denied."));
    QCOMPARE(ProgramFile::writeFailure("/a/b.s", "No space left on device"),
             QString("Cannot save “/a/b.s”: No space left on device."));
}

QTEST_APPLESS_MAIN(TestProgramFile)
#include "tst_session_programfile.moc"
