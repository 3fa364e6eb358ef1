// The command-line front end: golden outputs for a few programs, the option
// and error rules, and standard input.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "tavrinversion.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

// Starts the command-line program as a child process for each check and compares its exit code,
// standard output and standard error with golden files or literal expectations. Qt Test pairs a
// slot ending in _data with the slot of the same name: the first fills a table, and the second
// runs once per row and fetches the row's columns. Most tests go through one of three helpers that
// return the same Result and differ in where the child's standard output goes: a pipe, a full or
// closed descriptor, or a pseudo-terminal. Tests that must control the timing or the kind of input
// set up the process themselves.
class TestCli : public QObject
{
    Q_OBJECT

    struct Result {
        // The exit code, or -1 when the program did not start or ended by a signal. A POSIX exit
        // code lies in 0 to 255, so -1 can't be mistaken for one the program returned.
        int code;
        QByteArray out;
        QByteArray err;
    };

    // The input is handed over whole and the channel then closed, so the child sees end of file
    // after the last byte. With the default empty input it sees end of file at once, which keeps a
    // call that reads standard input from waiting for text.
    static Result runCli(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess p;
        p.start(QStringLiteral(TAVRIN_CLI), args);
        if (!p.waitForStarted())
            return {-1, {}, "did not start"};
        // write() only queues the bytes, and closeWriteChannel() takes effect once the queue is
        // written. Both are carried out while waitForFinished() runs, which also collects the
        // child's output, so neither side blocks on a full pipe.
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        // The exit code means something only after a normal exit, so a crash is turned into -1
        // instead of being read as some code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    // Standard output as the caller leaves it: a pipe, a full device, closed.
    enum class Output { Pipe, Full, Closed };

    static Result runCliTo(Output output, const QStringList &args, const QString &inputFile = QString())
    {
        QProcess p;
        // Each write to /dev/full fails with ENOSPC, as on a disk without room. The output then
        // bypasses QProcess, so Result::out stays empty in this case.
        if (output == Output::Full)
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        // The modifier runs in the child after QProcess has set up its descriptors and before the
        // program is executed. Closing descriptor 1 any earlier would be undone by that set-up.
        // Only calls permitted between fork and exec may be added here; close() is one of them.
        if (output == Output::Closed)
            p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        if (!inputFile.isEmpty())
            p.setStandardInputFile(inputFile);
        p.start(QStringLiteral(TAVRIN_CLI), args);
        if (!p.waitForStarted())
            return {-1, {}, "did not start"};
        // Without an input file the child's standard input is a pipe held by this process. It has
        // to be closed, or a program reading it would wait for ever, and so would
        // waitForFinished(-1).
        if (inputFile.isEmpty())
            p.closeWriteChannel();
        p.waitForFinished(-1);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    // The program with its standard output on a terminal (a pseudo-terminal
    // in raw mode, so that the bytes arrive as written); standard error is
    // not read.
    static Result runOnTerminal(const QStringList &args)
    {
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return {-1, {}, "no pseudo-terminal"};
        termios raw{};
        tcgetattr(slave, &raw);
        // By default a terminal turns each "\n" written to it into "\r\n". terminal() refuses any
        // control byte but "\n", and terminalCleanText() compares byte for byte, so both rely on
        // raw mode. It is set before the fork so that it holds from the child's first byte.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // These arrays own the bytes that argv points into. The list must stay alive and unchanged
        // from the moment the pointers are taken until execv(), so add words before the loop that
        // fills argv, not after it.
        QList<QByteArray> words{QByteArray(TAVRIN_CLI)};
        for (const QString &a : args)
            words << a.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &w : words)
            argv.push_back(w.data());
        // execv() finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        // The argument list is complete before the fork, so the child has nothing left to
        // allocate. It makes only plain system calls up to execv(), as a lock held by another
        // thread at the fork would stay locked in the child.
        const pid_t pid = fork();
        if (pid < 0)
            return {-1, {}, "could not fork"};
        if (pid == 0) {
            dup2(slave, STDOUT_FILENO);
            // Opened for reading and writing because the one descriptor serves both as standard
            // input, where it gives end of file at once, and as standard error, where it swallows
            // what is written.
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDERR_FILENO);
            close(master);
            close(slave);
            execv(argv[0], argv.data());
            // Reached only if execv() failed. _exit() skips the exit handlers and the stdio
            // buffers copied from the test process, which exit() would run and write a second
            // time. The caller sees 127 as the exit code.
            _exit(127);
        }
        // The parent's copy of the slave end has to go before the read loop. While any copy is
        // open the terminal counts as in use, so the read on the master would block after the
        // program has ended instead of failing with EIO.
        close(slave);
        QByteArray out;
        char buf[4096];
        for (;;) {
            // The output is drained before waitpid(). A terminal buffers only a limited amount, so
            // a child with more to say would block in write() while the parent waited for its
            // exit. A read interrupted by a signal (EINTR) is tried again.
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
            else if (n == 0 || errno != EINTR)
                break; // EIO once the program has closed its side
        }
        close(master);
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, {}};
    }

    // A golden file that can't be opened yields a text naming its path instead of an empty array.
    // The comparison then fails with the path in its message, and can't pass against a program
    // that printed nothing.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
    }

private slots:
    // Each row gives the options, a program under CLI_DATA/programs and the expected output under
    // CLI_DATA/golden. golden() appends the program's path itself, so args holds options only.
    void golden_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("golden");
        // An option and its value are two arguments here. Other rows use the joined form, such as
        // --layout=instructions and --format=markdown, so both spellings are covered.
        const QStringList json = {"--format", "json"};
        QTest::newRow("load-use") << json << "load-use.s"
                                  << "load-use.json";
        QTest::newRow("load-use forwarding") << (QStringList{"--forwarding"} + json) << "load-use.s"
                                             << "load-use-forwarding.json";
        QTest::newRow("taken branch") << json << "taken-branch.s"
                                      << "taken-branch.json";
        QTest::newRow("taken branch predicted")
            << (QStringList{"--branch-prediction"} + json) << "taken-branch.s"
            << "taken-branch-prediction.json";
        QTest::newRow("taken branch delayed") << (QStringList{"--delayed-branch"} + json) << "taken-branch.s"
                                              << "taken-branch-delayed.json";
        QTest::newRow("nop line behind a taken branch, predicted")
            << QStringList{"--branch-prediction"} << "nop-behind-branch.s"
            << "nop-behind-branch-prediction.txt";
        QTest::newRow("endless loop csv") << QStringList{"--format", "csv"} << "endless-loop.s"
                                          << "endless-loop.csv";
        QTest::newRow("reorder json") << (QStringList{"--dependence"} + json) << "reorder.s"
                                      << "reorder-dependence.json";
        QTest::newRow("reorder text") << QStringList{"--dependence"} << "reorder.s"
                                      << "reorder-dependence.txt";
        // Lines that can't be run are part of the normal output, not a failure: golden() expects
        // exit code 0 and an empty standard error for this row as for the others.
        QTest::newRow("invalid lines text, CRLF") << QStringList{} << "invalid-lines.s"
                                                  << "invalid-lines.txt";
        QTest::newRow("empty program") << (QStringList{"--dependence"} + json) << "empty.s"
                                       << "empty-dependence.json";
        // why each cell holds what it holds, and what each option buys
        const QStringList explain = {"--explain"};
        QTest::newRow("load-use explained") << explain << "load-use.s"
                                            << "load-use-explain.txt";
        QTest::newRow("load-use forwarding explained")
            << (QStringList{"--forwarding"} + explain) << "load-use.s"
            << "load-use-forwarding-explain.txt";
        QTest::newRow("taken branch predicted explained")
            << (QStringList{"--branch-prediction"} + explain) << "taken-branch.s"
            << "taken-branch-prediction-explain.txt";
        QTest::newRow("stalls on data and a branch, explained") << explain << "chain-branch.s"
                                                                << "chain-branch-explain.txt";
        QTest::newRow("forwarded chain and branch json")
            << (QStringList{"--forwarding"} + json) << "chain-branch.s"
            << "chain-branch-forwarding.json";
        QTest::newRow("compare text") << QStringList{"--compare"} << "taken-branch.s"
                                      << "taken-branch-compare.txt";
        QTest::newRow("compare csv") << QStringList{"--compare", "--format", "csv"} << "load-use.s"
                                     << "load-use-compare.csv";
        QTest::newRow("compare json") << (QStringList{"--compare"} + json) << "reorder.s"
                                      << "reorder-compare.json";
        const QStringList instructions = {"--layout", "instructions"};
        QTest::newRow("instruction rows text") << instructions << "load-use.s"
                                               << "load-use-instructions.txt";
        QTest::newRow("instruction rows, predicted, json")
            << (QStringList{"--layout=instructions", "--branch-prediction"} + json) << "taken-branch.s"
            << "taken-branch-prediction-instructions.json";
        QTest::newRow("instruction rows csv, endless loop")
            << (instructions + QStringList{"--format", "csv"}) << "endless-loop.s"
            << "endless-loop-instructions.csv";
        QTest::newRow("instruction rows text, reordered")
            << (instructions + QStringList{"--dependence"}) << "reorder.s"
            << "reorder-dependence-instructions.txt";
        QTest::newRow("html, forwarding") << QStringList{"--format", "html", "--forwarding"} << "load-use.s"
                                          << "load-use-forwarding.html";
        QTest::newRow("markdown instruction rows, delayed")
            << (instructions + QStringList{"--format=markdown", "--delayed-branch"}) << "taken-branch.s"
            << "taken-branch-delayed-instructions.md";
        QTest::newRow("markdown, lite") << QStringList{"--format", "markdown", "--lite"} << "load-use.s"
                                        << "load-use-lite.md";
        QTest::newRow("instruction rows explained")
            << (instructions + QStringList{"--forwarding"} + explain) << "load-use.s"
            << "load-use-forwarding-explain-instructions.txt";
        // why each red line is refused, by each build's own validator
        QTest::newRow("invalid lines explained") << explain << "invalid-lines.s"
                                                 << "invalid-lines-explain.txt";
        QTest::newRow("invalid lines explained, lite")
            << (explain + QStringList{"--lite"}) << "invalid-lines.s"
            << "invalid-lines-lite-explain.txt";
        // labels named like jumps are positions; what follows them runs
        QTest::newRow("labels named like jumps") << QStringList{} << "label-named-jump.s"
                                                 << "label-named-jump.txt";
        // a run cut at the cycle limit says so
        QTest::newRow("endless loop text") << QStringList{} << "endless-loop.s"
                                           << "endless-loop.txt";
    }

    void golden()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, program);
        QFETCH(QString, golden);
        const Result r = runCli(args + QStringList{QStringLiteral(CLI_DATA "/programs/") + program});
        // Standard error is compared first. If the program refuses something, the failure shows
        // its message and not just an unexpected exit code.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        // Both sides are decoded so that a failure prints readable text. The comparison covers the
        // whole output, so a change in spacing or in the final newline fails the row too.
        QCOMPARE(QString::fromUtf8(r.out),
                 QString::fromUtf8(readFile(QStringLiteral(CLI_DATA "/golden/") + golden)));
    }

    // The load-use example, read from standard input with "-" and without a
    // file: the add waits two cycles in ID.
    void standardInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{"--format", "json"};
        QTest::newRow("dash") << QStringList{"--format", "json", "-"};
    }

    void standardInput()
    {
        QFETCH(QStringList, args);
        // The options are the only difference between the rows; the program text arrives on
        // standard input in both, and both must give the same table.
        const Result r = runCli(args, "lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\n");
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("columns").toInt(), 10);
        // Cells are indexed by stage, then by column, and row 1 is ID. With columns counted from
        // 0, lw is in ID in column 1 and add arrives in column 2. Columns 3 and 4 are its two
        // waiting cycles, and sub gets the stage in column 5.
        const auto id = o.value("cells").toArray().at(1).toArray();
        QCOMPARE(id.at(3).toObject().value("text").toString(), QStringLiteral("add"));
        QCOMPARE(id.at(4).toObject().value("text").toString(), QStringLiteral("add"));
        QCOMPARE(id.at(5).toObject().value("text").toString(), QStringLiteral("sub"));
    }

    // A program that arrives in pieces (typed, or from a slow writer) is
    // read to its end: the second piece is written only once the program
    // has taken the first, and both lines are run.
    void standardInputInPieces()
    {
        // pipeEnds carries the program's input and outEnds its output. The test makes the pipes
        // itself because it needs the descriptor of the input pipe to ask how many bytes are still
        // unread.
        int pipeEnds[2], outEnds[2];
        QCOMPARE(pipe(pipeEnds), 0);
        QCOMPARE(pipe(outEnds), 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            dup2(pipeEnds[0], STDIN_FILENO);
            dup2(outEnds[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            // After dup2() the child needs none of the four originals. Its copy of pipeEnds[1]
            // matters most: a process that holds the write end of its own standard input never
            // sees end of file there.
            for (const int fd : {pipeEnds[0], pipeEnds[1], outEnds[0], outEnds[1]})
                close(fd);
            execl(TAVRIN_CLI, TAVRIN_CLI, "--format", "json", static_cast<char *>(nullptr));
            _exit(127);
        }
        // The parent drops the ends that belong to the child. With pipeEnds[0] still open here, a
        // write after the program has gone would succeed instead of failing, and with outEnds[1]
        // open the read loop at the end would never get its 0.
        close(pipeEnds[0]);
        close(outEnds[1]);
        const auto writeAll = [&](const char *text) {
            // The texts are a few bytes long and fit in the pipe, where such a short write goes in
            // whole or fails. Any positive count therefore means that all of the text was written.
            return ::write(pipeEnds[1], text, std::strlen(text)) > 0;
        };
        QVERIFY(writeAll("lw R1 0(R2)\n"));
        // the pipe is empty once the program has read the first line
        int unread = 1;
        // FIONREAD gives the number of bytes waiting in the pipe. The loop allows up to 3000 waits
        // of 10 ms, about 30 seconds, and the comparison after it tells a program that never read
        // from one that emptied the pipe.
        for (int tries = 0; unread > 0 && tries < 3000; ++tries) {
            QCOMPARE(ioctl(pipeEnds[1], FIONREAD, &unread), 0);
            if (unread > 0)
                QTest::qWait(10);
        }
        QCOMPARE(unread, 0);
        // An empty pipe shows only that the first line was taken. The pause gives a program that
        // treats one short read as the end of its input time to act on it before the second piece
        // arrives.
        QTest::qWait(50);
        // a program that stopped reading has gone; writing then is no failure of the test
        std::signal(SIGPIPE, SIG_IGN);
        // The result is kept and checked only after the child has been waited for, so a failed
        // write leaves no unreaped process behind and a bad exit status is reported first.
        const bool second = writeAll("add R3 R1 R4\n");
        // This gives the program its end of file. Without it the program would go on waiting for a
        // third piece, and waitpid() would not return.
        close(pipeEnds[1]);
        int status = 0;
        // Nothing reads the output pipe during this wait. That works only while the whole output
        // fits in the pipe; with a longer program the child would block in write() and never exit,
        // so keep the input short.
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(second, "the program stopped reading after the first line");
        QByteArray out; // a few kilobytes, all in the pipe by now
        char buf[4096];
        for (ssize_t n; (n = ::read(outEnds[0], buf, sizeof buf)) > 0;)
            out.append(buf, n);
        close(outEnds[0]);
        const QJsonObject stats = QJsonDocument::fromJson(out).object().value("stats").toObject();
        // Two instructions and two stalls prove that both pieces were run together: the add waits
        // for the value loaded by the line before it. Had only the first piece been read, the
        // counts would be 1 and 0.
        QCOMPARE(stats.value("instructions").toInt(), 2);
        QCOMPARE(stats.value("stall_cycles").toInt(), 2);
    }

    // JSON says whether a run was cut at the cycle limit, and why each
    // invalid line was refused, in the order of `invalid_lines`.
    void cutAndReasons_data()
    {
        // The lines column holds line numbers counted from 0, and reasons has one text for each of
        // them in the same order. In the three-line program below, the first and the last line are
        // refused, which gives 0 and 2.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QStringList>("reasons");
        const QStringList json = {"--format", "json"};
        QTest::newRow("endless loop")
            << json << QByteArray("L:\nj L\n") << true << QList<int>{} << QStringList{};
        QTest::newRow("ends by itself")
            << json << QByteArray("add R1 R2 R3\n") << false << QList<int>{} << QStringList{};
        QTest::newRow("invalid lines")
            << json << QByteArray("add R1\nsub R1 R2 R3\nlw R1 4()\n") << false << QList<int>{0, 2}
            << QStringList{"add takes 3 operands; the line has 1",
                           "The memory operand 4() needs a base register in parentheses, as in 4($sp)"};
        QTest::newRow("lite, invalid line")
            << (json + QStringList{"--lite"}) << QByteArray("mult R1 R2 R3\nadd R1 R2 R3\n") << false
            << QList<int>{0} << QStringList{"mult is not a known mnemonic"};
        // The 96 adds write R1 but read only R2 and R3, so none waits for another. By the formula
        // in hazardRules_data that makes 4 + 96 = 100 cycles, and the row expects the run to be
        // cut under --lite.
        QTest::newRow("lite, too long for the table")
            << (json + QStringList{"--lite"}) << QByteArray("add R1 R2 R3\n").repeated(96) << true
            << QList<int>{} << QStringList{};
    }

    void cutAndReasons()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, program);
        QFETCH(bool, truncated);
        QFETCH(QList<int>, lines);
        QFETCH(QStringList, reasons);
        const Result r = runCli(args, program);
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // toBool() gives false for a key that isn't there, which would satisfy the rows that
        // expect false. The type is checked first so that the key has to exist; invalid_reasons
        // gets the same treatment below, as toArray() gives an empty array.
        QVERIFY(o.value("stats").toObject().value("truncated").isBool());
        QCOMPARE(o.value("stats").toObject().value("truncated").toBool(), truncated);
        QList<int> gotLines;
        for (const QJsonValue &v : o.value("invalid_lines").toArray())
            gotLines << v.toInt();
        QCOMPARE(gotLines, lines);
        QVERIFY(o.value("invalid_reasons").isArray());
        QStringList gotReasons;
        for (const QJsonValue &v : o.value("invalid_reasons").toArray())
            gotReasons << v.toString();
        QCOMPARE(gotReasons, reasons);
    }

    // The README's table of hazard rules, row by row: two or three lines,
    // and the statistics line tavrin-cli prints for them, without and with
    // forwarding.
    void hazardRules_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("stats");
        // Builds the expected statistics line for a program without flushes or bubbles. For two
        // instructions and one stall the cycles are 4 + 2 + 1 = 7, and the CPI is 7 / 2, printed
        // as 3.50. The cast to double keeps the division from dropping the fraction.
        auto line = [](int cycles, int instructions, int stalls, int forwarded) {
            return QStringLiteral("Cycles: %1   Instructions: %2   CPI: %3   Stall cycles: %4   Forwarded "
                                  "operands: %5   Flushed: 0   Bubbles: 0")
                .arg(cycles)
                .arg(instructions)
                .arg(QString::number(double(cycles) / instructions, 'f', 2))
                .arg(stalls)
                .arg(forwarded);
        };
        // name, program, stalls without and with forwarding (instructions in
        // a row, so the cycles are 4 + instructions + stalls)
        struct Rule {
            const char *name;
            const char *program;
            // Counts instructions only, not label lines: an add, a beq and "L:" make 2. It is also
            // the divisor of the CPI, so it must not be 0.
            int instructions;
            int stalls;
            int stallsForwarded;
        };
        // Wherever a stall is expected, the reader directly follows the producer; with one
        // instruction between them the row expects none. The branches here fall through, since
        // they compare different registers or use bne on one and the same, and their label is the
        // next line, so no flush mixes with the stalls. In the last row r1 and R1 count as
        // different registers.
        const Rule rules[] = {
            {"ALU result read in EX", "add R1 R2 R3\nsub R4 R1 R5\n", 2, 1, 0},
            {"immediate result read in EX", "addi R1 R2 4\nadd R3 R1 R4\n", 2, 1, 0},
            {"ALU result as a load's base", "add R1 R2 R3\nlw R4 0(R1)\n", 2, 1, 0},
            {"ALU result as a store's base", "add R1 R2 R3\nsw R5 0(R1)\n", 2, 1, 0},
            {"loaded value read in EX", "lw R1 0(R2)\nadd R3 R1 R4\n", 2, 2, 1},
            {"lui value read in EX", "lui R1 100\nadd R3 R1 R4\n", 2, 2, 1},
            {"loaded value as a store's base", "lw R1 0(R2)\nsw R5 0(R1)\n", 2, 2, 1},
            {"ALU result read by beq in ID", "add R1 R2 R3\nbeq R1 R6 L\nL:\n", 2, 2, 1},
            {"ALU result read by jr in ID", "add R1 R2 R3\njr R1\n", 2, 2, 1},
            {"loaded value read by bne in ID", "lw R1 0(R2)\nbne R1 R1 L\nL:\n", 2, 3, 2},
            {"loaded value read by jr in ID", "lw R1 0(R2)\njr R1\n", 2, 3, 2},
            {"producer two ahead", "lw R1 0(R2)\nor R9 R7 R8\nbeq R1 R6 L\nL:\n", 3, 0, 0},
            {"the register a store stores", "add R1 R2 R3\nsw R1 0(R4)\n", 2, 0, 0},
            {"lui after a write of its register", "lw R5 0(R7)\nlui R5 100\n", 2, 0, 0},
            {"a store writes nothing", "sw R1 0(R2)\nadd R3 R1 R4\n", 2, 0, 0},
            {"registers compared as written", "ADD R1 R2 R3\nsub R4 r1 R5\n", 2, 0, 0},
        };
        // Each rule becomes two rows, one without options and one with --forwarding, so a new
        // entry needs both stall counts.
        for (const Rule &r : rules) {
            QTest::addRow("%s", r.name) << QStringList{} << QByteArray(r.program)
                                        << line(4 + r.instructions + r.stalls, r.instructions, r.stalls, 0);
            // An operand counts as forwarded only where forwarding saves a stall. A loaded value
            // read in EX goes from 2 stalls to 1 and counts 1; the register a store stores has 0
            // stalls either way and counts 0.
            QTest::addRow("%s, forwarding", r.name)
                << QStringList{"--forwarding"} << QByteArray(r.program)
                << line(4 + r.instructions + r.stallsForwarded, r.instructions, r.stallsForwarded,
                        r.stalls > r.stallsForwarded ? 1 : 0);
        }

        // branches are decided in EX; what each mode costs against the 7
        // cycles of three instructions in a row
        const QByteArray taken("sub R4 R5 R6\nbeq R1 R1 L\nadd R7 R8 R9\nL:\nor R10 R11 R12\n");
        // Differs from the taken program only in the registers compared: beq R1 R1 jumps, while
        // beq R1 R2 falls through, so the add runs as a fourth instruction. No instruction reads a
        // register that another one writes, so every extra cycle comes from the branch.
        const QByteArray untaken("sub R4 R5 R6\nbeq R1 R2 L\nadd R7 R8 R9\nL:\nor R10 R11 R12\n");
        // The sub, the beq and the or run, which takes 4 + 3 = 7 cycles, and the add fetched
        // behind the branch is flushed for one more. That gives 8 cycles and a CPI of 8 / 3 =
        // 2.67.
        const QString flushed =
            "Cycles: 8   Instructions: 3   CPI: 2.67   Stall cycles: 0   Forwarded operands: "
            "0   Flushed: 1   Bubbles: 0";
        QTest::newRow("taken branch") << QStringList{} << taken << flushed;
        QTest::newRow("taken branch, forwarding") << QStringList{"--forwarding"} << taken << flushed;
        // The prediction pays for the flushed add and for a bubble: 7 + 1 + 1 = 9 cycles, so the
        // CPI is 9 / 3 = 3.00. The untaken program costs nothing extra in this mode.
        QTest::newRow("taken branch, predicted") << QStringList{"--branch-prediction"} << taken
                                                 << "Cycles: 9   Instructions: 3   CPI: 3.00   Stall cycles: "
                                                    "0   Forwarded operands: 0   Flushed: 1   "
                                                    "Bubbles: 1";
        // The delayed mode puts in one bubble whether or not the branch is taken: 7 + 1 = 8 cycles
        // here, and 8 + 1 = 9 for the four instructions of the untaken program, a CPI of 9 / 4 =
        // 2.25.
        QTest::newRow("taken branch, delayed") << QStringList{"--delayed-branch"} << taken
                                               << "Cycles: 8   Instructions: 3   CPI: 2.67   Stall cycles: 0 "
                                                  "  Forwarded operands: 0   Flushed: 0   "
                                                  "Bubbles: 1";
        const QString straight =
            "Cycles: 8   Instructions: 4   CPI: 2.00   Stall cycles: 0   Forwarded operands: "
            "0   Flushed: 0   Bubbles: 0";
        QTest::newRow("untaken branch") << QStringList{} << untaken << straight;
        QTest::newRow("untaken branch, predicted")
            << QStringList{"--branch-prediction"} << untaken << straight;
        QTest::newRow("untaken branch, delayed") << QStringList{"--delayed-branch"} << untaken
                                                 << "Cycles: 9   Instructions: 4   CPI: 2.25   Stall cycles: "
                                                    "0   Forwarded operands: 0   Flushed: 0   "
                                                    "Bubbles: 1";
        // An unconditional jump costs nothing: the add behind it is neither run nor counted as
        // flushed, so three instructions take 4 + 3 = 7 cycles, a CPI of 7 / 3 = 2.33.
        QTest::newRow("jump")
            << QStringList{} << QByteArray("sub R4 R5 R6\nj L\nadd R7 R8 R9\nL:\nor R10 R11 R12\n")
            << "Cycles: 7   Instructions: 3   CPI: 2.33   Stall cycles: 0   Forwarded operands: 0   "
               "Flushed: 0   Bubbles: 0";
    }

    void hazardRules()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, program);
        QFETCH(QString, stats);
        const Result r = runCli(args, program);
        QCOMPARE(r.code, 0);
        // The statistics are the last line of the text output. Empty parts are dropped because the
        // final newline would otherwise leave an empty string at the end of the list.
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // value() returns an empty string for an index out of range, so a program that printed
        // nothing fails the comparison instead of stopping the test run.
        QCOMPARE(lines.value(lines.size() - 1), stats);
    }

    // Each option set's row of --compare says whether its run was cut.
    void compareSaysWhichRunsWereCut()
    {
        const Result r = runCli({"--compare", "--format", "json"}, "L:\nj L\n");
        QCOMPARE(r.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(r.out).object().value("option_sets").toArray();
        // The number of rows is checked before the loop, which would pass without testing anything
        // if the array were empty or absent.
        QCOMPARE(rows.size(), 12);
        for (const QJsonValue &row : rows)
            QCOMPARE(row.toObject().value("stats").toObject().value("truncated").toBool(), true);
    }

    // Code 2 stands for a command line that can't be accepted and code 1 for an input that can't
    // be read. The two-file row expects 2, so the count of files has to be refused before either
    // is opened.
    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown option") << QStringList{"--fast"} << 2;
        QTest::newRow("both branch modes")
            << QStringList{"--branch-prediction", "--delayed-branch", "-"} << 2;
        QTest::newRow("unknown format") << QStringList{"--format", "xml", "-"} << 2;
        QTest::newRow("format without value") << QStringList{"--format"} << 2;
        QTest::newRow("unknown layout") << QStringList{"--layout", "sideways", "-"} << 2;
        QTest::newRow("layout without value") << QStringList{"--layout"} << 2;
        QTest::newRow("a picture format the command line does not write")
            << QStringList{"--format=png", "-"} << 2;
        QTest::newRow("two files") << QStringList{"a.s", "b.s"} << 2;
        QTest::newRow("compare with an option") << QStringList{"--compare", "--forwarding", "-"} << 2;
        QTest::newRow("compare the reduced build") << QStringList{"--compare", "--lite", "-"} << 2;
        QTest::newRow("missing file") << QStringList{"/nonexistent/program.s"} << 1;
        QTest::newRow("a folder") << QStringList{"/"} << 1;
        // An empty argument counts as a file name that can't be opened. It must not be taken for
        // no file at all, which would read standard input and succeed.
        QTest::newRow("an empty file name") << QStringList{""} << 1;
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const Result r = runCli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith("tavrin-cli: "), r.err.constData());
        // one line, and for a usage error the pointer to --help
        QCOMPARE(r.err.count('\n'), code == 2 ? 2 : 1);
        // A refused call leaves standard output empty, so whatever reads it gets no partial table.
        QCOMPARE(r.out, QByteArray());
    }

    // The SVG is well-formed XML whose texts, with their colours, are those
    // of the golden list: the picture's coordinates depend on the fonts, its
    // texts do not.
    void svg_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("golden");
        QTest::newRow("stage rows, forwarding") << QStringList{"--forwarding"} << "load-use.s"
                                                << "load-use-forwarding.svg.texts";
        QTest::newRow("instruction rows, predicted")
            << QStringList{"--layout", "instructions", "--branch-prediction"} << "taken-branch.s"
            << "taken-branch-prediction-instructions.svg.texts";
    }

    void svg()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, program);
        QFETCH(QString, golden);
        // The format is set here for all rows, so args holds only the options that change the
        // picture.
        const Result r = runCli(QStringList{"--format", "svg"} + args
                                + QStringList{QStringLiteral(CLI_DATA "/programs/") + program});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QXmlStreamReader xml(r.out);
        QStringList texts;
        // atEnd() also turns true when the reader meets an error, so malformed XML ends the loop
        // early. The check of hasError() after it tells that apart from the real end of the
        // document.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
                // The colour is read before the text because readElementText() moves the reader on
                // to the closing tag, where the attributes are no longer available. It also raises
                // an error if an element is nested inside the text.
                const QString fill = xml.attributes().value("fill").toString();
                texts << fill + QLatin1Char(' ') + xml.readElementText().trimmed();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Each golden line is a colour, a space and the text, in document order. join() puts
        // newlines only between the entries, so the one that ends the golden file is added here.
        QCOMPARE(texts.join('\n') + '\n',
                 QString::fromUtf8(readFile(QStringLiteral(CLI_DATA "/golden/") + golden)));
    }

    void helpAndVersion()
    {
        const Result help = runCli({"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("--branch-prediction"));
        QVERIFY(help.out.contains("--explain"));
        QVERIFY(help.out.contains("--compare"));
        const Result version = runCli({"--version"});
        QCOMPARE(version.code, 0);
        // The version is compared in full with the macro this test was compiled with, so a program
        // built with a different version of the header fails here.
        QCOMPARE(version.out, QByteArray("tavrin-cli " TAVRIN_VERSION_STRING "\n"));
    }

    // The issue trace goes to standard error only when asked for: one line
    // per record issued.
    void trace()
    {
        const QByteArray program = "add R1 R2 R3\nsub R4 R5 R6\n";
        const Result quiet = runCli({"-"}, program);
        QCOMPARE(quiet.err, QByteArray());
        const Result traced = runCli({"--trace", "-"}, program);
        QCOMPARE(traced.code, 0);
        QVERIFY2(traced.err.contains("operation \"add\" count 0"), traced.err.constData());
        QVERIFY2(traced.err.contains("operation \"sub\" count 1"), traced.err.constData());
        // The count in the trace starts at 0 and goes up with each record, and asking for the
        // trace must not change a byte of standard output.
        QCOMPARE(traced.out, quiet.out);
    }

    // Input is read as the windows read a file: at most 1 MiB, UTF-8 only,
    // from a file, standard input or a named FIFO alike.
    void inputLimits_data()
    {
        QTest::addColumn<QString>("from"); // "file", "stdin" or "fifo"
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        // The first line and the "#" take 14 bytes, so 1048576 - 14 - 1 = 1048561 fillers and a
        // newline bring the file to exactly 1 MiB. One more newline makes the smallest input that
        // is too large. The long line isn't counted as an instruction, which is why inputLimits()
        // expects just one.
        const qsizetype limit = 1024 * 1024;
        QByteArray atLimit = "add R1 R2 R3\n#";
        atLimit += QByteArray(limit - atLimit.size() - 1, 'x') + '\n';
        const QByteArray pastLimit = atLimit + '\n';
        const QByteArray large = "it is larger than 1 MiB";
        // The bytes 0xff and 0xfe occur nowhere in UTF-8. The valid first line shows that the
        // whole input is refused, not only the line that holds them.
        const QByteArray notUtf8 = "add R1 R2 R3\nsub R4 R5 \xff\xfe\n";
        const QByteArray notText = "it is not UTF-8 text";
        // /dev/zero never ends, so the limit has to be applied while reading; a program that first
        // read everything would not finish. Zero bytes are valid UTF-8, which leaves the size as
        // the only reason to refuse them.
        QTest::newRow("/dev/zero as FILE") << "file"
                                           << "/dev/zero" << QByteArray() << 1 << large;
        QTest::newRow("/dev/zero on standard input") << "stdin"
                                                     << "/dev/zero" << QByteArray() << 1 << large;
        QTest::newRow("one byte past the limit") << "file" << QString() << pastLimit << 1 << large;
        QTest::newRow("one byte past the limit, piped") << "stdin" << QString() << pastLimit << 1 << large;
        QTest::newRow("one byte past the limit, a FIFO") << "fifo" << QString() << pastLimit << 1 << large;
        QTest::newRow("at the limit") << "file" << QString() << atLimit << 0 << QByteArray();
        QTest::newRow("at the limit, piped") << "stdin" << QString() << atLimit << 0 << QByteArray();
        QTest::newRow("not UTF-8") << "file" << QString() << notUtf8 << 1 << notText;
        QTest::newRow("not UTF-8, piped") << "stdin" << QString() << notUtf8 << 1 << notText;
        QTest::newRow("a program in a FIFO")
            << "fifo" << QString() << QByteArray("add R1 R2 R3\n") << 0 << QByteArray();
    }

    void inputLimits()
    {
        QFETCH(QString, from);
        QFETCH(QString, device);
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A row with a device reads it in place; the others get a path in the temporary directory,
        // which is removed with its contents when the slot returns.
        QString path = device;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("program.s"));
            if (from == QLatin1String("fifo")) {
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                // The file object lives only in this block, so it is flushed and closed before the
                // program starts. Left open, it could still hold part of the content in its
                // buffer.
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
            }
        }
        QProcess p;
        if (from == QLatin1String("stdin"))
            p.setStandardInputFile(path);
        p.start(QStringLiteral(TAVRIN_CLI),
                from == QLatin1String("stdin") ? QStringList() : QStringList{path});
        QVERIFY(p.waitForStarted());
        if (from == QLatin1String("fifo")) {
            // the writer's end opens once the program has opened its own
            int fd = -1;
            for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
                // A non-blocking open for writing fails until some process has the FIFO open for
                // reading. Trying up to 1000 times, 10 ms apart, ends after about 10 seconds if
                // the program never opens it, where a blocking open would hang.
                fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    QTest::qWait(10);
            }
            QVERIFY(fd >= 0);
            // Clears O_NONBLOCK, which only the open needed. The content can be larger than the
            // FIFO holds, and a write to a full one must now wait for the reader instead of
            // failing.
            fcntl(fd, F_SETFL, 0);
            // write() may take only part of what it is given, so the loop goes on from the bytes
            // already accepted.
            for (qsizetype done = 0; done < content.size();) {
                const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
                QVERIFY(n > 0);
                done += n;
            }
            ::close(fd);
        }
        // The wait is limited to 60 seconds because the /dev/zero rows would otherwise never end
        // if the program read without a limit.
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), code);
        if (code == 0) {
            QCOMPARE(err, QByteArray());
            QVERIFY(p.readAllStandardOutput().contains("Instructions: 1"));
        } else {
            // Standard input is named '-' in the message, even though the program was started
            // without any argument.
            const QString shown = from == QLatin1String("stdin") ? QStringLiteral("-") : path;
            QCOMPARE(err, "tavrin-cli: cannot read '" + shown.toUtf8() + "': " + reason + "\n");
            QCOMPARE(p.readAllStandardOutput(), QByteArray());
        }
    }

    // Output that did not reach standard output is a failure, said in one
    // line, whatever was printed.
    void outputFailures_data()
    {
        // The enum travels through the table as an int and is turned back into Output by a cast in
        // outputFailures().
        QTest::addColumn<int>("output");
        QTest::addColumn<QStringList>("args");
        const QString program = QStringLiteral(CLI_DATA "/programs/load-use.s");
        // Help and version are listed beside the table formats because they too print to standard
        // output and must report a failed write. The 12 entries give 24 rows, one for each kind of
        // broken output.
        const QList<QPair<const char *, QStringList>> runs = {
            {"text", {program}},
            {"csv", {"--format", "csv", program}},
            {"json", {"--format", "json", program}},
            {"svg", {"--format", "svg", program}},
            {"html", {"--format", "html", program}},
            {"markdown", {"--format", "markdown", program}},
            {"instruction rows", {"--layout", "instructions", "--explain", program}},
            {"compare text", {"--compare", program}},
            {"compare csv", {"--compare", "--format", "csv", program}},
            {"compare json", {"--compare", "--format", "json", program}},
            {"help", {"--help"}},
            {"version", {"--version"}},
        };
        for (const auto &[name, args] : runs) {
            QTest::addRow("%s, /dev/full", name) << int(Output::Full) << args;
            QTest::addRow("%s, closed", name) << int(Output::Closed) << args;
        }
    }

    void outputFailures()
    {
        QFETCH(int, output);
        QFETCH(QStringList, args);
        const Result r = runCliTo(Output(output), args);
        QCOMPARE(r.code, 1);
        // The full device is reported with the system's text for the failed write, while a closed
        // output has a message of its own. The whole of standard error is compared, so a second
        // line would fail the row.
        QCOMPARE(r.err, output == int(Output::Full)
                            ? QByteArray("tavrin-cli: cannot write the output: No space left on device\n")
                            : QByteArray("tavrin-cli: cannot write the output: standard output is closed\n"));
    }

    // On a terminal a program line's escape sequences are shown, not
    // obeyed; into a file or a pipe they are written as they are.
    void terminal_data()
    {
        QTest::addColumn<QStringList>("args");
        // These rows use the instruction layout, where the program's own lines appear as row
        // titles. The last row has the default layout and reaches the same lines through the
        // reordering listing.
        const QStringList rows = {"--layout", "instructions"};
        QTest::newRow("text") << rows;
        QTest::newRow("csv") << (rows + QStringList{"--format", "csv"});
        QTest::newRow("markdown") << (rows + QStringList{"--format", "markdown"});
        QTest::newRow("html") << (rows + QStringList{"--format", "html"});
        QTest::newRow("the reordering listing") << QStringList{"--dependence"};
    }

    void terminal()
    {
        QFETCH(QStringList, args);
        const QStringList all = args + QStringList{QStringLiteral(CLI_DATA "/programs/control-characters.s")};
        const Result shown = runOnTerminal(all);
        QCOMPARE(shown.code, 0);
        // Only the newline is allowed below 0x20, so a tab or a carriage return fails as well. The
        // cast is needed because char may be signed: the bytes of a non-ASCII character would then
        // be negative and be taken for control characters.
        for (const char c : shown.out)
            QVERIFY2(uchar(c) >= 0x20 || c == '\n', qPrintable(QString::fromUtf8(shown.out)));
        // (Markdown has a backslash before the brackets)
        for (const char *escaped : {"sub R4 R5 \\x1b", "]0;pwned\\x07", "or R6 R7 \\x1b", "[2J",
                                    "and R8 R9 a\\x00b", "add R10 R11 \\ufffe"})
            QVERIFY2(shown.out.contains(escaped), shown.out.constData());
        // The same command through a pipe has to deliver the raw bytes, which shows that the
        // escaping depends on where the output goes and not on the format.
        const Result piped = runCli(all);
        QCOMPARE(piped.code, 0);
        QVERIFY(piped.out.contains("sub R4 R5 \x1b"));
        QVERIFY(piped.out.contains("pwned\x07"));
    }

    // JSON escapes C0 controls itself; on a terminal DEL, C1 controls
    // (U+009B is a one-character ESC [) and U+FFFE are escaped too, and the
    // JSON still reads back as the program's text.
    void terminalJson()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("c1.s"));
        // The literal is split because a hexadecimal escape takes in every hex digit that follows,
        // and both "2" and "b" are such digits. The bytes c2 9b are U+009B and ef bf be are U+FFFE
        // in UTF-8.
        const QByteArray line = "sub R4 R5 a\xc2\x9b"
                                "2J\x7f"
                                "b\xef\xbf\xbe";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("add R1 R2 R3\n" + line + "\n") > 0);
        // Closed explicitly because the object stays in scope: until then the content may sit in
        // its buffer, and the program would read an incomplete file.
        f.close();
        const QStringList args = {"--format", "json", "--layout", "instructions", path};
        const Result shown = runOnTerminal(args);
        QCOMPARE(shown.code, 0);
        // The check runs on decoded characters, not on bytes. In UTF-8 a byte such as 0x9b also
        // occurs inside ordinary characters, so a search by bytes would refuse harmless text.
        const QString text = QString::fromUtf8(shown.out);
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x7f || (c.unicode() > 0x9f && c.unicode() != 0xfffe),
                     qPrintable(QString::number(c.unicode(), 16)));
        QVERIFY2(text.contains(QLatin1String("a\\u009b2J\\u007fb\\ufffe")), shown.out.constData());
        const QJsonArray rows = QJsonDocument::fromJson(shown.out).object().value("rows").toArray();
        // Parsing turns the escapes back into characters, so the second row must equal the source
        // line exactly. Escaping in any other notation than JSON's would break this.
        QCOMPARE(rows.at(1).toString(), QString::fromUtf8(line));
        const Result piped = runCli(args);
        // Both outputs must parse to the same document although their bytes differ: the piped one
        // holds the line unescaped, as the next check shows.
        QCOMPARE(QJsonDocument::fromJson(piped.out), QJsonDocument::fromJson(shown.out));
        QVERIFY(piped.out.contains(line));
    }

    // A clean program looks on a terminal exactly as in its file.
    void terminalCleanText()
    {
        const QStringList args = {"--forwarding", "--explain",
                                  QStringLiteral(CLI_DATA "/programs/load-use.s")};
        const Result shown = runOnTerminal(args);
        QCOMPARE(shown.code, 0);
        // golden() compares this same golden file with the piped output, so together the two tests
        // show that terminal and pipe get identical bytes when there is nothing to escape.
        QCOMPARE(shown.out, readFile(QStringLiteral(CLI_DATA "/golden/load-use-forwarding-explain.txt")));
    }

    // Control characters in program lines still give XML, with each one
    // shown as an escape where it stood.
    void svgControlCharacters()
    {
        const Result r = runCli({"--format", "svg", "--layout", "instructions",
                                 QStringLiteral(CLI_DATA "/programs/control-characters.s")});
        QCOMPARE(r.code, 0);
        QXmlStreamReader xml(r.out);
        QStringList texts;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text"))
                texts << xml.readElementText().trimmed();
        }
        // XML 1.0 doesn't allow U+001B, U+0007, U+0000 or U+FFFE in a document, not even as
        // character references. One of them left in a text would end the parse with an error here.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The list is searched for whole entries, so each program line must be the complete
        // content of one text element, with nothing lost or added around the escapes.
        for (const char *row : {"sub R4 R5 \\x1b]0;pwned\\x07", "or R6 R7 \\x1b[2J", "and R8 R9 a\\x00b",
                                "add R10 R11 \\ufffe"})
            QVERIFY2(texts.contains(QLatin1String(row)), row);
    }

    // Markup in a program line is shown as text in the Markdown table.
    void markdownMarkup()
    {
        const Result r = runCli({"--format", "markdown", "--layout", "instructions",
                                 QStringLiteral(CLI_DATA "/programs/markup.s")});
        QCOMPARE(r.code, 0);
        // The cell borders are part of the expected text, so the line has to fill its cell
        // exactly. Angle brackets become entities and asterisks get a backslash, because Markdown
        // would otherwise read them as HTML and emphasis.
        QVERIFY2(r.out.contains("| add R1 R2 &lt;script&gt;alert(1)&lt;/script&gt; |"), r.out.constData());
        QVERIFY2(r.out.contains("| sub R3 R1 \\*x\\* |"), r.out.constData());
        // Looks through the whole output, as the line could also turn up unescaped outside its own
        // row title.
        QVERIFY(!r.out.contains("<script>"));
    }
};

// Creates a QCoreApplication, which is enough for QProcess and qWait(), so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
