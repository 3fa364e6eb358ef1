// brisku-cli under mpirun: the same bytes as one process for 1 to 4
// processes, errors said once, and a failing or killed process ending the
// whole run.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Result {
    int code;
    QByteArray out;
    QByteArray err;
};

// Open MPI refuses root unless told; CI runs as root. Oversubscribed, since a
// test machine may have fewer cores than processes; -q keeps mpirun's own
// notices off standard error.
QStringList mpirun(int processes)
{
    QStringList args = {"-q", "--oversubscribe", "-np", QString::number(processes)};
    if (geteuid() == 0)
        args << "--allow-run-as-root";
    return args;
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Containers often forbid the cross-process reads of shared-memory transfers.
    env.insert("OMPI_MCA_btl_vader_single_copy_mechanism", "none");
    // Under the sanitizers: Open MPI keeps what it allocates at start-up to the
    // end and unloads the plugins that allocated it, so LeakSanitizer can
    // neither tell those from leaks nor name them to be suppressed. The
    // engine's leaks are looked for in its own tests.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + ":detect_leaks=0");
    return env;
}

Result finish(QProcess &p, int seconds)
{
    if (!p.waitForStarted())
        return {-2, {}, "did not start"};
    p.closeWriteChannel();
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        p.waitForFinished();
        return {-3, p.readAllStandardOutput(), "still running after " + QByteArray::number(seconds) + " s"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

Result run(const QString &program, const QStringList &args, int seconds = 120,
           const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = program == QStringLiteral(MPIEXEC) ? environment() : extra;
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    if (program == QStringLiteral(MPIEXEC) || !extra.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    return finish(p, seconds);
}

Result alone(const QStringList &args)
{
    return run(QStringLiteral(BRISKU_CLI), args);
}

Result split(int processes, const QStringList &args)
{
    return run(QStringLiteral(MPIEXEC), mpirun(processes) + QStringList{QStringLiteral(BRISKU_CLI)} + args);
}

// The processes mpirun started: its children that are brisku-cli.
QList<qint64> ranksOf(qint64 mpirunPid)
{
    QList<qint64> pids;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(mpirunPid));
    if (!children.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &pid : children.readAll().split(' ')) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid.trimmed())));
        if (!pid.trimmed().isEmpty() && cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("brisku-cli"))
            pids << pid.trimmed().toLongLong();
    }
    return pids;
}

} // namespace

class TestBriskuMpi : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString graphPath;
    QString scenarioPath;

    // `args` print the same bytes alone and on 1 to 4 processes, without a
    // word on standard error.
    static void sameBytesOn1To4(const QStringList &args)
    {
        const Result one = alone(args);
        QVERIFY2(one.code == 0, one.err.constData());
        QVERIFY(!one.out.isEmpty());
        for (int processes = 1; processes <= 4; ++processes) {
            const Result many = split(processes, args);
            QVERIFY2(many.code == 0, many.err.constData());
            QCOMPARE(many.err, QByteArray());
            if (many.out != one.out)
                QFAIL(qPrintable(QStringLiteral("%1 processes printed other bytes:\n%2")
                                     .arg(processes)
                                     .arg(QString::fromUtf8(many.out.left(2000)))));
        }
    }

private slots:
    void initTestCase()
    {
        // A network read from a file: 2,001 scattered numbers, about 8 buddies
        // each, repeats and self-pairs among them.
        QVERIFY(dir.isValid());
        graphPath = dir.filePath("pairs.txt");
        QFile f(graphPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        std::uint64_t x = 7;
        QByteArray text = "# u v\n";
        for (int k = 0; k < 8000; ++k) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t a = (x >> 33) % 2001, b = (x >> 13) % 2001;
            text += QByteArray::number(qulonglong(a * 977 + 5)) + " "
                    + QByteArray::number(qulonglong(b * 977 + 5)) + "\n";
        }
        QCOMPARE(f.write(text), text.size());

        // Every kind of phase, heavy-tailed sessions and a pace that changes.
        scenarioPath = dir.filePath("storm.toml");
        QFile sc(scenarioPath);
        QVERIFY(sc.open(QIODevice::WriteOnly));
        const QByteArray storm =
            "[sessions]\nonline = \"lognormal:7:1\"\noffline = \"pareto:1.8:400\"\n"
            "[rate]\nat = [0, 3]\nfactor = [1, 2.5]\n"
            "[[outage]]\nat = 1.5\nback = 3\nwindow = 1\nspread = \"exponential\"\nshare = 0.4\n"
            "[[wave]]\nat = 4\nwindow = 0.5\nshare = 0.6\n";
        QCOMPARE(sc.write(storm), storm.size());
    }

    void sameBytesAsOneProcess_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("1 node") << QStringList{"--nodes", "1", "--seconds", "3"};
        QTest::newRow("7 nodes, 5 % lost") << QStringList{"--nodes", "7", "--seconds", "20"};
        QTest::newRow("1,000 nodes, none lost, csv") << QStringList{
            "--nodes", "1000", "--degree", "12", "--drop-rate", "0", "--seconds", "6", "--format", "csv"};
        QTest::newRow("1,000 nodes, all lost, json") << QStringList{
            "--nodes", "1000", "--degree", "12", "--drop-rate", "100", "--seconds", "4", "--format", "json"};
        // 1,001 divides by none of 2, 3 and 4; exponential travel times may be
        // as short as nothing.
        QTest::newRow("1,001 nodes, exponential latency")
            << QStringList{"--nodes", "1001",        "--buddy-prob", "0.02",      "--latency",
                           "exp:20",  "--switch-ms", "100:900",      "--seconds", "5"};
        // Ranges that cut a block of the graph's drawing in two.
        QTest::newRow("70,001 nodes, two graph blocks")
            << QStringList{"--nodes", "70001", "--degree", "4", "--seconds", "2", "--summary"};
        // The warm-up's seconds are added up across processes and then left out.
        QTest::newRow("1,001 nodes, warmed up") << QStringList{
            "--nodes", "1001", "--degree", "6", "--drop-rate", "10", "--warmup", "3", "--seconds", "2"};
        QTest::newRow("repeats and a sweep") << QStringList{
            "--nodes",          "300",      "--degree", "8",        "--seconds", "3", "--sweep",
            "drop-rate=0:10:5", "--repeat", "2",        "--format", "csv"};
        // Drawn by the other models: hubs in the first process's range, and
        // households cut by the ranges' ends.
        QTest::newRow("chung-lu") << QStringList{"--nodes",       "5001",         "--degree",  "8",
                                                 "--graph-model", "chung-lu:2.5", "--seconds", "3"};
        // The drawn network's shape: its triangles cross the ranges.
        QTest::newRow("chung-lu, shape of hubs")
            << QStringList{"--nodes",       "20011",        "--degree",  "12", "--summary",
                           "--graph-model", "chung-lu:2.2", "--seconds", "1"};
        QTest::newRow("gnp named, its shape, csv") << QStringList{
            "--nodes", "3001", "--degree", "10", "--graph-model", "gnp", "--seconds", "2", "--format", "csv"};
        QTest::newRow("clustered, json summary")
            << QStringList{"--nodes",   "4003",     "--graph-model", "clustered:8:0.4", "--seconds", "3",
                           "--summary", "--format", "json"};
        // Every process makes the same choice to stop.
        QTest::newRow("until the interval is narrow")
            << QStringList{"--nodes",    "500",  "--degree", "6",         "--seconds", "2",
                           "--until-ci", "0.03", "--metric", "delivered", "--format",  "csv"};
        // GRAPH stands for the file initTestCase writes.
        QTest::newRow("imported graph") << QStringList{"--graph", "GRAPH", "--seconds", "4"};
        QTest::newRow("imported graph, json summary, warmed up") << QStringList{
            "--graph", "GRAPH", "--seconds", "3", "--warmup", "2", "--summary", "--format", "json"};
        // SCENARIO stands for the timeline initTestCase writes.
        QTest::newRow("scenario, 1,001 nodes")
            << QStringList{"--nodes", "1001", "--degree", "8", "--seconds", "7", "--scenario", "SCENARIO"};
        QTest::newRow("scenario on the imported graph, json") << QStringList{
            "--graph", "GRAPH", "--seconds", "6", "--scenario", "SCENARIO", "--format", "json"};
    }
    void sameBytesAsOneProcess()
    {
        QFETCH(QStringList, args);
        args.replaceInStrings(QRegularExpression("^GRAPH$"), graphPath);
        args.replaceInStrings(QRegularExpression("^SCENARIO$"), scenarioPath);
        args << "--no-timing";
        sameBytesOn1To4(args);
    }

    // Told once, by the first process.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("help") << "--help";
        QTest::newRow("version") << "--version";
    }
    void helpAndVersion()
    {
        QFETCH(QString, option);
        const Result one = alone({option});
        const Result many = split(3, {option});
        QCOMPARE(many.code, 0);
        QCOMPARE(many.out, one.out);
    }

    // The trace is one process's: refused by every one of several, written
    // by one alone under mpirun as without it, of either model.
    void traceInOneProcess_data()
    {
        QTest::addColumn<QStringList>("model");
        QTest::newRow("plain") << QStringList();
        QTest::newRow("servers") << QStringList{"--servers", "3", "--latency", "uniform:5:50"};
    }
    void traceInOneProcess()
    {
        QFETCH(QStringList, model);
        const QString path = dir.filePath("trace.jsonl");
        const QStringList args =
            QStringList{"--nodes", "300", "--seconds", "2", "--trace", path, "--no-timing"} + model;
        const Result many = split(2, args);
        QCOMPARE(many.code, 2);
        QCOMPARE(many.out, QByteArray());
        QVERIFY2(many.err.startsWith("brisku-cli: --trace: records a run in one process only"),
                 many.err.constData());
        QCOMPARE(many.err.count('\n'), 1);
        const Result one = split(1, args);
        QCOMPARE(one.code, 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray underMpi = f.readAll();
        f.close();
        QCOMPARE(alone(args).out, one.out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), underMpi);
        QVERIFY(!underMpi.isEmpty());
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("negative nodes") << QStringList{"--nodes", "-1"} << "--nodes";
        QTest::newRow("latency malformed") << QStringList{"--latency", "fast"} << "--latency";
        QTest::newRow("unknown option") << QStringList{"--processes", "4"} << "--processes";
        QTest::newRow("sweep beyond the nodes allowed")
            << QStringList{"--sweep", "nodes=99999999:100000001:2"} << "--nodes";
        QTest::newRow("more memory than the machine has")
            << QStringList{"--nodes", "100000000", "--degree", "100000"} << "--nodes/--degree";
        QTest::newRow("sweep whose step does not move the value")
            << QStringList{"--sweep", "drop-rate=5:5:1e-300"} << "--sweep";
        QTest::newRow("flag given a value") << QStringList{"--summary=no"} << "--summary";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Result one = alone(args);
        const Result many = split(3, args);
        QCOMPARE(many.code, 2);
        QCOMPARE(many.out, QByteArray());
        QCOMPARE(many.err.count('\n'), 1);
        QVERIFY2(many.err.startsWith(("brisku-cli: " + named).toUtf8()), many.err.constData());
        // The memory the machine has available changes from one moment to the next.
        const auto steady = [](const QByteArray &err) {
            return QString::fromUtf8(err).replace(QRegularExpression("[0-9.]+ [GM]iB available"),
                                                  "N available");
        };
        if (named != "--nodes/--degree")
            QCOMPARE(steady(many.err), steady(one.err));
    }

    // The load model split across processes by its servers: messages cross
    // between them, the views of a node are kept where its buddies are, and
    // every option on still prints the bytes of one process. Constant travel
    // and service times make ties in time everywhere, which must fall the
    // same way whichever process holds the events.
    void loadModelSameBytes_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList everything = {
            "--servers",    "4",  "--fanout",           "online", "--coalesce-ms", "30", "--batch-ms", "10",
            "--rate-limit", "20", "--defer-offline-ms", "100",    "--queue-limit", "50"};
        QTest::newRow("every option, 2,000 nodes, csv")
            << everything
                   + QStringList{"--nodes", "2000", "--degree", "20", "--seconds", "4", "--format", "csv"};
        QTest::newRow("every option, constant times, ties")
            << everything + QStringList{"--nodes",      "1500",      "--degree",    "15",
                                        "--seconds",    "3",         "--latency",   "const:5",
                                        "--service-us", "const:200", "--drop-rate", "0"};
        QTest::newRow("servers homed by block, fewer than the processes")
            << QStringList{"--servers", "3",       "--homing",     "block",     "--batch-ms",   "5",
                           "--latency", "const:5", "--service-us", "const:200", "--rate-limit", "30",
                           "--fanout",  "online",  "--nodes",      "1500",      "--degree",     "15",
                           "--seconds", "3",       "--summary"};
        QTest::newRow("no servers, the mitigations") << QStringList{
            "--fanout",           "online", "--coalesce-ms", "20",       "--rate-limit", "10",
            "--defer-offline-ms", "50",     "--latency",     "const:10", "--nodes",      "1500",
            "--degree",           "15",     "--seconds",     "3"};
        QTest::newRow("warmed up, travel of 1 to 3 ms, json") << QStringList{"--servers", "7",
                                                                             "--nodes",   "1001",
                                                                             "--degree",  "8",
                                                                             "--seconds", "3",
                                                                             "--warmup",  "2",
                                                                             "--latency", "uniform:1:3",
                                                                             "--format",  "json",
                                                                             "--summary", "--queue-limit",
                                                                             "3",         "--service-us",
                                                                             "exp:2000"};
        // Each process draws its own range's lists and they are put together:
        // the network one process draws, whichever the model.
        QTest::newRow("power-law network, servers")
            << QStringList{"--servers", "3",      "--graph-model", "chung-lu:2.3", "--nodes",   "1700",
                           "--degree",  "12",     "--latency",     "uniform:2:9",  "--seconds", "2",
                           "--fanout",  "online", "--format",      "csv"};
        QTest::newRow("households, servers by block")
            << QStringList{"--servers",        "4",       "--homing", "block",     "--graph-model",
                           "clustered:10:0.3", "--nodes", "1300",     "--latency", "const:4",
                           "--seconds",        "2",       "--summary"};
        QTest::newRow("a swept coalescing")
            << QStringList{"--servers", "5",           "--nodes",  "1500",    "--degree",
                           "15",        "--seconds",   "2",        "--sweep", "coalesce-ms=0:40:20",
                           "--latency", "uniform:2:9", "--format", "csv"};
    }
    void loadModelSameBytes()
    {
        QFETCH(QStringList, args);
        args << "--no-timing";
        QVERIFY(alone(args).out.size() > 200);
        sameBytesOn1To4(args);
    }

    // BRISKU_TIMINGS: each process of a run of the load model tells where its
    // time went, one line on standard error; what is printed stays the same.
    // Turns of 5 ms: 200 a simulated second.
    void timingsPerProcess()
    {
        const QStringList args = {"--servers", "4",       "--nodes",   "1200", "--degree",  "12",
                                  "--latency", "const:5", "--seconds", "3",    "--summary", "--no-timing"};
        const Result one = alone(args);
        QVERIFY2(one.code == 0, one.err.constData());
        QProcessEnvironment timed;
        timed.insert("BRISKU_TIMINGS", "1");
        const Result many = run(QStringLiteral(MPIEXEC),
                                mpirun(3) + QStringList{QStringLiteral(BRISKU_CLI)} + args, 120, timed);
        QVERIFY2(many.code == 0, many.err.constData());
        QCOMPARE(many.out, one.out);
        const QRegularExpression line(
            "^brisku-cli: process ([0-2]) of 3: drawing [0-9.]+ s, start [0-9.]+ s, "
            "events [0-9.]+ s, 600 turns ([0-9.]+) s \\(([0-9.]+) MiB out, ([0-9.]+) "
            "MiB in; waiting ([0-9.]+) s, moving ([0-9.]+) s, unpacking ([0-9.]+) s\\), figures [0-9.]+ s$");
        QStringList seen;
        for (const QByteArray &text : many.err.trimmed().split('\n')) {
            const auto m = line.match(QString::fromUtf8(text));
            QVERIFY2(m.hasMatch(), text.constData());
            QVERIFY2(m.captured(3).toDouble() > 0 && m.captured(4).toDouble() > 0, text.constData());
            // The swaps' parts lie within the swaps' time (each rounded to 0.01 s).
            const double parts =
                m.captured(5).toDouble() + m.captured(6).toDouble() + m.captured(7).toDouble();
            QVERIFY2(parts <= m.captured(2).toDouble() + 0.03, text.constData());
            seen << m.captured(1);
        }
        seen.sort();
        QCOMPARE(seen, (QStringList{"0", "1", "2"}));
        const Result quiet = alone(args);
        QCOMPARE(quiet.err, QByteArray());
        const Result single = run(QStringLiteral(BRISKU_CLI), args, 120, timed);
        QCOMPARE(single.out, one.out);
        QVERIFY2(single.err.startsWith("brisku-cli: process 0 of 1: drawing "), single.err.constData());
        QVERIFY2(single.err.contains(" 0 turns "), single.err.constData());
    }

    // The processes take turns of the least travel time: a latency that can
    // take nothing leaves them none, and the run is refused at once in one
    // line, as is one under a scenario; alone, or with one process, it runs.
    void loadModelNeedsLeastTravel_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        const QString none = QStringLiteral("--latency: %1 may take no time");
        QTest::newRow("servers, exponential travel")
            << QStringList{"--servers", "2", "--latency", "exp:20"} << none.arg("exp:20");
        QTest::newRow("servers, constant 0")
            << QStringList{"--servers", "2", "--latency", "const:0"} << none.arg("const:0");
        QTest::newRow("servers, uniform from 0")
            << QStringList{"--servers", "2", "--latency", "uniform:0:10"} << none.arg("uniform:0:10");
        QTest::newRow("fan-out, exponential travel")
            << QStringList{"--fanout", "online", "--latency", "exp:5"} << none.arg("exp:5");
        QTest::newRow("a sweep that turns coalescing on")
            << QStringList{"--sweep", "coalesce-ms=0:100:50", "--latency", "exp:20"} << none.arg("exp:20");
        // A scenario's phases take nodes of every process at once.
        QTest::newRow("servers under a scenario")
            << QStringList{"--servers", "2", "--latency", "const:5", "--scenario", "SCENARIO"}
            << "--scenario: a scenario with servers, fan-out or mitigations runs in one process only";
    }
    void loadModelNeedsLeastTravel()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        args.replaceInStrings(QRegularExpression("^SCENARIO$"), scenarioPath);
        args << "--nodes"
             << "200"
             << "--seconds"
             << "2"
             << "--no-timing";
        const Result one = alone(args);
        QVERIFY2(one.code == 0, one.err.constData());
        const Result single = split(1, args);
        QCOMPARE(single.code, 0);
        QCOMPARE(single.out, one.out);
        for (int processes : {2, 4}) {
            const Result many = split(processes, args);
            QCOMPARE(many.code, 2);
            QCOMPARE(many.out, QByteArray());
            QCOMPARE(many.err.count('\n'), 1);
            QVERIFY2(many.err.startsWith(("brisku-cli: " + said).toUtf8()), many.err.constData());
        }
    }

    // One process cannot get the memory for its part of the network: it says
    // so, and every process ends instead of waiting for it. Its address
    // space is limited (ulimit -v): the size check sees it, and what the
    // estimate misses ends the run.
    void processOutOfMemory_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("limitKib");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("its part beyond its limit")
            << QStringList{"--nodes", "2000000", "--degree", "40", "--seconds", "1", "--summary"} << 200000
            << 2
            << "brisku-cli: --nodes/--degree: the run needs about 734 MiB, 367 MiB of it in each process, "
               "more "
               "than the [0-9]+ MiB this process may still map \\(its address-space limit, ulimit -v\\)";
        // The load model's processes each hold the whole graph: all of the
        // estimate is in each one.
        QTest::newRow("the load model's whole network beyond its limit")
            << QStringList{"--nodes", "1000000",      "--degree",  "40", "--seconds",
                           "1",       "--summary",    "--servers", "2",  "--latency",
                           "const:5", "--service-us", "exp:0.05"}
            << 600000 << 2
            << "brisku-cli: --nodes/--degree: the run needs about ([0-9]+) MiB, \\1 MiB of it in each "
               "process, more than the [0-9]+ MiB this process may still map \\(its address-space limit, "
               "ulimit -v\\)";
        // Messages in flight take twice their estimate and more: two lists that grow.
        QTest::newRow("its messages beyond its limit")
            << QStringList{"--nodes",   "2000",       "--degree",  "50", "--switch-ms", "0:20",
                           "--latency", "const:5000", "--seconds", "3",  "--summary"}
            << 900000 << 1 << QRegularExpression::escape("brisku-cli: process 1 of 2: out of memory");
    }
    void processOutOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer needs the address space that ulimit -v takes away");
#endif
        QFETCH(QStringList, args);
        QFETCH(int, limitKib);
        QFETCH(int, code);
        QFETCH(QString, line);
        const QString cli = QStringLiteral(BRISKU_CLI);
        const QString limited =
            QStringLiteral("ulimit -v %1; exec ").arg(limitKib) + cli + " " + args.join(' ');
        const Result r =
            run(QStringLiteral(MPIEXEC),
                mpirun(1) + QStringList{cli} + args + QStringList{":", "-np", "1", "sh", "-c", limited});
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(line + "\n"))
                     .match(QString::fromUtf8(r.err))
                     .hasMatch(),
                 r.err.constData());
    }

    // Processes given different arguments would wait for each other at
    // different exchanges, or split networks that disagree: process 0's are
    // compared with every other's before anything else.
    void differentArguments_data()
    {
        QTest::addColumn<QList<QStringList>>("groups"); // -np N, then the arguments
        QTest::addColumn<QString>("line");
        const QString two =
            "brisku-cli: process 1 of 2 was given other arguments than process 0; every process "
            "needs the same\n";
        QTest::newRow("other lengths") << QList<QStringList>{{"1", "--nodes", "50", "--seconds", "5"},
                                                             {"1", "--nodes", "50", "--seconds", "10"}}
                                       << two;
        QTest::newRow("help on one") << QList<QStringList>{{"1", "--help"},
                                                           {"1", "--nodes", "50", "--seconds", "1"}}
                                     << two;
        QTest::newRow("help on the other")
            << QList<QStringList>{{"1", "--nodes", "50", "--seconds", "1"}, {"1", "--help"}} << two;
        QTest::newRow("other networks") << QList<QStringList>{{"1", "--nodes", "1000", "--seconds", "2"},
                                                              {"1", "--nodes", "2000", "--seconds", "2"}}
                                        << two;
        QTest::newRow("one more argument")
            << QList<QStringList>{{"1", "--nodes", "50", "--seconds", "2"},
                                  {"1", "--nodes", "50", "--seconds", "2", "--summary"}}
            << two;
        QTest::newRow("the third of three")
            << QList<QStringList>{{"2", "--nodes", "50", "--seconds", "2"},
                                  {"1", "--nodes", "50", "--seconds", "2", "--seed", "2"}}
            << "brisku-cli: process 2 of 3 was given other arguments than process 0; every process needs the "
               "same\n";
    }
    void differentArguments()
    {
        QFETCH(QList<QStringList>, groups);
        QFETCH(QString, line);
        QStringList args = mpirun(groups.at(0).at(0).toInt());
        for (int g = 0; g < groups.size(); ++g) {
            if (g > 0)
                args << ":"
                     << "-np" << groups.at(g).at(0);
            args << QStringLiteral(BRISKU_CLI) << groups.at(g).mid(1);
        }
        const Result r = run(QStringLiteral(MPIEXEC), args, 30);
        QCOMPARE(r.code, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err), line);
    }

    // A process killed in the middle of a run takes the others with it. The run
    // lasts for half an hour through fast switches rather than many seconds,
    // whose rows every process keeps: 10 million seconds needed 10 GiB free.
    void processKilled()
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(MPIEXEC),
                mpirun(3)
                    + QStringList{QStringLiteral(BRISKU_CLI), "--nodes", "3000", "--degree", "10",
                                  "--seconds", "100000", "--switch-ms", "0:40", "--progress"});
        QVERIFY(p.waitForStarted());
        // Running once the first second is reported.
        QDeadlineTimer deadline(60000);
        QByteArray err;
        while (!err.contains("s simulated") && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("s simulated"), err.constData());
        const QList<qint64> ranks = ranksOf(p.processId());
        QCOMPARE(ranks.size(), 3);
        QCOMPARE(::kill(static_cast<pid_t>(ranks.at(1)), SIGKILL), 0);
        const Result r = finish(p, 60);
        QVERIFY2(r.code != 0 && r.code != -3, r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestBriskuMpi)
#include "tst_brisku_mpi.moc"
