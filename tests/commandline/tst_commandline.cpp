/*
 * Starts the three programs as child processes and compares exit status, standard output and
 * standard error with what a table row expects. Each data function builds rows of programs,
 * arguments and expectations, and the test of the same name hands them to run(), which prepares
 * the child's environment and returns an Outcome. Answers are asked for without a display,
 * failures both with and without one, and the full help with one. The temporary folder and the odd
 * files made in initTestCase() serve the failure rows, so they must exist before those rows are
 * built.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "oddfiles.h"
#include "tavrinversion.h"

// tavrin, tavrin-lite and brisku started from a shell: --help and --version
// need no display and open no window; a wrong option or an unreadable FILE
// ends the program with one line on standard error, with a display or
// without; the toolkit's own options are left to the toolkit.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void failures_data();
    void failures();
    void helpAllListsTheToolkitsOptions_data();
    void helpAllListsTheToolkitsOptions();

private:
    struct Outcome {
        // The exit code, or -1 when the child did not start, crashed or ran out of time; no row
        // expects -1.
        int status;
        QString out, err;
    };
    Outcome run(const QString &program, const QStringList &args, bool display);
    // Doubles as the folder for test files, as XDG_RUNTIME_DIR for the children and as the FILE
    // that is a folder.
    QTemporaryDir dir;
    std::unique_ptr<OddFiles> odd;
};

namespace {

// Order matters: rows pick by index, 0 and 1 being the programs that take a FILE and 2 the one
// that takes none.
const QStringList programs{QStringLiteral(TAVRIN_BIN), QStringLiteral(TAVRIN_LITE_BIN),
                           QStringLiteral(BRISKU_BIN)};

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void TestCommandLine::initTestCase()
{
    QVERIFY(dir.isValid());
    odd = std::make_unique<OddFiles>(dir.filePath("odd"));
    QVERIFY(odd->ok());
}

TestCommandLine::Outcome TestCommandLine::run(const QString &program, const QStringList &args, bool display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display a window could not open: proof that none is needed.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The offscreen platform needs no display server. In the other branch an inherited setting
    // must go, or a test run that is itself offscreen would give the child a working platform.
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Keeps the toolkit's own notes about the runtime folder off standard error.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    p.setProcessEnvironment(env);
    p.start(program, args);
    // False after 30 seconds, and also when the program cannot be started. After kill() the second
    // wait lets the child end before the QProcess is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // a line of the output
    for (const QString &program : programs) {
        const QString name = nameOf(program);
        // The two literals join before + is applied, so the expected line is the name, one space
        // and the version.
        const QString version = name + " " TAVRIN_VERSION_STRING;
        QTest::addRow("%s --version", qPrintable(name)) << program << QStringList{"--version"} << version;
        QTest::addRow("%s -v", qPrintable(name)) << program << QStringList{"-v"} << version;
        QTest::addRow("%s --help", qPrintable(name)) << program << QStringList{"--help"} << "Options:";
        // Help wins over the unknown option before it: status 0 and nothing on standard error,
        // where an unknown option alone ends with 2.
        QTest::addRow("%s -h after a bad option", qPrintable(name))
            << program << QStringList{"--bogus", "-h"} << "Options:";
    }
    // The usage line repeats the path the program was started with, not just its file name.
    QTest::newRow("tavrin --help names FILE")
        << programs[0] << QStringList{"--help"} << "Usage: " + programs[0] + " [options] [FILE]";
}

void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    const Outcome o = run(program, args, false);
    QCOMPARE(o.status, 0);
    // A whole line must equal the expected text, so "Options:" inside a longer line would not
    // count.
    QVERIFY2(o.out.split('\n').contains(expected), qPrintable(o.out));
    QCOMPARE(o.err, QString());
}

void TestCommandLine::failures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Byte 0xe9 opens a three-byte UTF-8 sequence, but a line feed follows, so the file is invalid
    // UTF-8 in its first line. It stays in the folder for the runs that follow.
    QFile notText(dir.filePath("latin1.s"));
    QVERIFY(notText.open(QIODevice::WriteOnly));
    notText.write("add $t0 $t1 $t2 # caf\xe9\n");
    notText.close();
    const QString missing = dir.filePath("missing.s");

    for (const QString &program : programs) {
        const QString name = nameOf(program);
        // Status 2 stands for wrong usage, 1 for a file or exercise that cannot be used. The
        // message names the option without its dashes and value: --speed=3 gives 'speed'.
        QTest::addRow("%s unknown long option", qPrintable(name))
            << program << QStringList{"--speed=3"} << 2 << name + ": Unknown option 'speed'.";
        QTest::addRow("%s unknown short option", qPrintable(name))
            << program << QStringList{"-x"} << 2 << name + ": Unknown option 'x'.";
    }
    for (const QString &program : {programs[0], programs[1]}) {
        const QString name = nameOf(program);
        QTest::addRow("%s missing FILE", qPrintable(name))
            << program << QStringList{missing} << 1
            << name + ": Cannot open “" + missing + "”: No such file or directory.";
        QTest::addRow("%s FILE is a folder", qPrintable(name))
            << program << QStringList{dir.path()} << 1
            << name + ": Cannot open “" + dir.path() + "”: it is a folder, not a file.";
        QTest::addRow("%s FILE not UTF-8", qPrintable(name))
            << program << QStringList{notText.fileName()} << 1
            << name + ": Cannot open “" + notText.fileName() + "”: it is not UTF-8 text.";
        // Refused before anything could wait on them: the window never opens.
        const QList<QPair<QString, QString>> notFiles{{odd->fifo, "it is a pipe, not a file"},
                                                      {odd->zero, "it is a device, not a file"},
                                                      {odd->null, "it is a device, not a file"}};
        // A program that did wait on one would reach the time limit in run() and fail with -1
        // instead of blocking the tests.
        for (const auto &[path, reason] : notFiles)
            QTest::addRow("%s FILE %s", qPrintable(name), qPrintable(path))
                << program << QStringList{path} << 1
                << name + ": Cannot open “" + path + "”: " + reason + ".";
        // Neither file is created here, yet the status is 2 and not 1: the arguments are counted
        // before a file is opened.
        QTest::addRow("%s two files", qPrintable(name))
            << program << QStringList{"a.s", "b.s"} << 2 << name + ": one FILE at most, 2 given";
        // an exercise is read, and the student's identifier checked, before the window opens
        QTest::addRow("%s --exercise missing", qPrintable(name))
            << program << QStringList{"--exercise", missing} << 1
            << name + ": " + missing + ": cannot be read: No such file or directory";
        // This message gives the file name without its folder, then the line; the missing exercise
        // above is named by its full path.
        QTest::addRow("%s --exercise not TOML", qPrintable(name))
            << program << QStringList{"--exercise", notText.fileName()} << 1
            << name + ": latin1.s:1: Encountered invalid utf-8 sequence";
        QTest::addRow("%s --student refused", qPrintable(name))
            << program << QStringList{"--student", "a b"} << 2
            << name
                   + ": --student: a student's identifier is 1 to 64 letters, digits and . _ - @ +, not 'a "
                     "b'";
        QTest::addRow("%s --exercise without a value", qPrintable(name))
            << program << QStringList{"--exercise"} << 2 << name + ": Missing value after '--exercise'.";
    }
    QTest::newRow("brisku takes no FILE")
        << programs[2] << QStringList{"prog.s"} << 2 << "brisku: no arguments expected, \"prog.s\" given";

    // The toolkit's options with their values are not taken for FILEs.
    const QString cannotOpen = "tavrin: Cannot open “" + missing + "”: No such file or directory.";
    // If a value such as fusion counted as a FILE, there would be two files and status 2; status 1
    // with the message about the missing file proves it did not. -reverse has no value, so the
    // argument after it is the FILE.
    const QList<QStringList> toolkitOptions{{"-style", "fusion"},
                                            {"--style=fusion"},
                                            {"--platform", "offscreen"},
                                            {"-geometry", "100x100+0+0"},
                                            {"--qwindowtitle", "Pipeline"},
                                            {"-stylesheet", "none.qss"},
                                            {"-reverse"}};
    for (const QStringList &option : toolkitOptions)
        QTest::addRow("tavrin %s, missing FILE", qPrintable(option.join(' ')))
            << programs[0] << option + QStringList{missing} << 1 << cannotOpen;
    // Of the four arguments two belong to the toolkit, hence "2 given" and not 3 or 4.
    QTest::newRow("tavrin-lite -style fusion, two files")
        << programs[1] << QStringList{"-style", "fusion", "a.s", "b.s"} << 2
        << "tavrin-lite: one FILE at most, 2 given";
    QTest::newRow("brisku -style fusion, unknown option")
        << programs[2] << QStringList{"-style", "fusion", "--bogus"} << 2
        << "brisku: Unknown option 'bogus'.";
    QTest::newRow("brisku -reverse, an argument") << programs[2] << QStringList{"-reverse", "prog.s"} << 2
                                                  << "brisku: no arguments expected, \"prog.s\" given";
}

void TestCommandLine::failures()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    for (const bool display : {true, false}) {
        const Outcome o = run(program, args, display);
        // The arg() with two texts fills %2 and %3 in one step, so a percent sign in the program's
        // output is not taken for a place marker.
        QVERIFY2(o.status == status, qPrintable(QString("status %1 %2 a display: %3")
                                                    .arg(o.status)
                                                    .arg(display ? "with" : "without", o.err)));
        // An exact match, with one line feed at the end: a stray toolkit warning would fail the
        // row.
        QCOMPARE(o.err, message + "\n");
        QCOMPARE(o.out, QString());
    }
}

void TestCommandLine::helpAllListsTheToolkitsOptions_data()
{
    QTest::addColumn<QString>("program");
    for (const QString &program : programs)
        QTest::newRow(qPrintable(nameOf(program))) << program;
}

void TestCommandLine::helpAllListsTheToolkitsOptions()
{
    QFETCH(QString, program);
    const Outcome o = run(program, {"--help-all"}, true);
    QCOMPARE(o.status, 0);
    // Searched for in the whole output, not line by line as in answers(), so text after the option
    // does not matter.
    QVERIFY2(o.out.contains("--platform <platformName[:options]>"), qPrintable(o.out));
    QVERIFY(o.out.contains("--qwindowgeometry <geometry>"));
    QVERIFY(o.out.contains("--version"));
}

// No application object is needed here: run() blocks in waitForFinished() and relies on no event
// loop.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
