// brisku-cli: each option's effect on what is printed, the three formats,
// repeats and sweeps, standard error, and the errors for bad arguments.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>

namespace {

struct Result {
    int code;
    QByteArray out;
    QByteArray err;
};

Result run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(BRISKU_CLI), args);
    if (!p.waitForStarted())
        return {-1, {}, "did not start"};
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QJsonObject json(const QStringList &args)
{
    const Result r = run(args + QStringList{"--format", "json"});
    if (r.code != 0)
        qWarning("brisku-cli failed: %s", r.err.constData());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON (%s): %s", qPrintable(error.errorString()), r.out.left(300).constData());
    return doc.object();
}

QJsonObject summary(const QStringList &args)
{
    return json(args + QStringList{"--summary"}).value("summary").toObject();
}

const QStringList quick = {"--nodes", "40", "--seconds", "5"};

} // namespace

class TestBriskuCli : public QObject
{
    Q_OBJECT

private slots:
    void perSecondJson()
    {
        const QJsonObject doc = json(quick);
        const QJsonArray seconds = doc.value("seconds").toArray();
        QCOMPARE(seconds.size(), 5);
        const QStringList fields = {"second",  "online",          "switches", "sent",       "delivered",
                                    "dropped", "rate_per_minute", "delay_ms", "stale_share"};
        for (int i = 0; i < seconds.size(); ++i) {
            const QJsonObject row = seconds.at(i).toObject();
            QCOMPARE(row.keys().size(), fields.size());
            for (const QString &f : fields)
                QVERIFY2(row.contains(f), qPrintable(f));
            QCOMPARE(row.value("second").toInt(), i + 1);
            const QJsonObject d = row.value("delay_ms").toObject();
            QVERIFY(d.value("p50").toDouble() <= d.value("p95").toDouble());
            QVERIFY(d.value("p95").toDouble() <= d.value("p99").toDouble());
            QVERIFY(d.contains("mean"));
        }
        const QJsonObject s = doc.value("summary").toObject();
        for (const char *f :
             {"nodes", "edges", "wall_seconds", "events_per_second", "delivered", "stale_share"})
            QVERIFY2(s.contains(f), f);
        QCOMPARE(s.value("nodes").toInt(), 40);
        QCOMPARE(s.value("seconds").toInt(), 5);
        int delivered = 0;
        for (const QJsonValue &v : seconds)
            delivered += v.toObject().value("delivered").toInt();
        QCOMPARE(s.value("delivered").toInt(), delivered);
    }

    void csvAndText()
    {
        const Result csv = run(quick + QStringList{"--format", "csv"});
        QCOMPARE(csv.code, 0);
        const QList<QByteArray> lines = csv.out.split('\n');
        QCOMPARE(lines.at(0), QByteArray("second,online,switches,sent,delivered,dropped,rate_per_minute,"
                                         "delay_ms_mean,delay_ms_p50,delay_ms_p95,delay_ms_p99,stale_share"));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(lines.at(i).startsWith(QByteArray::number(i) + ","));
        QCOMPARE(lines.at(6), QByteArray());
        QVERIFY(lines.at(7).startsWith("seed,nodes,edges,"));
        QVERIFY(lines.at(7).endsWith(",wall_seconds,events_per_second"));
        QCOMPARE(lines.at(7).count(','), lines.at(8).count(','));

        const Result text = run(quick);
        QCOMPARE(text.code, 0);
        QVERIFY(text.out.startsWith("     second      online"));
        QVERIFY(text.out.contains("\nsummary\n"));
        QVERIFY(text.out.contains("  nodes               40\n"));
    }

    void summaryOnly()
    {
        const Result r = run(quick + QStringList{"--summary", "--format", "csv"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count('\n'), 2);
        QVERIFY(r.out.startsWith("seed,nodes,"));
        QVERIFY(!json(quick + QStringList{"--summary"}).contains("seconds"));
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("nodes") << QStringList{"--nodes", "17"} << "nodes" << 17.0;
        QTest::newRow("no buddies") << QStringList{"--buddy-prob", "0"} << "edges" << 0.0;
        QTest::newRow("everyone buddies") << QStringList{"--buddy-prob", "1"} << "edges" << 40.0 * 39 / 2;
        QTest::newRow("degree above N-1 is complete")
            << QStringList{"--degree", "100"} << "edges" << 40.0 * 39 / 2;
        QTest::newRow("all dropped") << QStringList{"--drop-rate", "100"} << "delivered" << 0.0;
        QTest::newRow("none dropped") << QStringList{"--drop-rate", "0"} << "dropped" << 0.0;
        QTest::newRow("seconds") << QStringList{"--seconds", "3"} << "seconds" << 3.0;
        QTest::newRow("constant latency") << QStringList{"--latency", "const:7"} << "delay_ms.p99" << 7.0;
        QTest::newRow("switch every 2 s") << QStringList{"--switch-ms", "2000:2000", "--seconds", "5"}
                                          << "switches" << 80.0; // at 2 s and 4 s
        QTest::newRow("drop rate in summary") << QStringList{"--drop-rate=2.5"} << "drop_rate" << 2.5;
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QFETCH(double, expected);
        const QJsonObject s = summary(quick + args);
        const QStringList path = field.split('.');
        const QJsonValue v = path.size() == 2 ? s.value(path[0]).toObject().value(path[1]) : s.value(field);
        QVERIFY2(v.isDouble(), qPrintable(field));
        QCOMPARE(v.toDouble(), expected);
    }

    void degree()
    {
        const QJsonObject s = summary({"--nodes", "4000", "--degree", "20", "--seconds", "1"});
        // Mean degree of 4000 nodes: standard error about 0.1.
        QVERIFY2(std::abs(s.value("degree").toDouble() - 20) < 0.4,
                 qPrintable(QString::number(s.value("degree").toDouble())));
    }

    void sameSeedSameBytes()
    {
        const QStringList args = quick + QStringList{"--no-timing", "--drop-rate", "5"};
        const Result a = run(args), b = run(args), c = run(args + QStringList{"--seed", "2"});
        QCOMPARE(a.code, 0);
        QCOMPARE(a.out, b.out);
        QVERIFY(a.out != c.out);
        QVERIFY(!a.out.contains("wall_seconds"));
        QVERIFY(run(quick).out.contains("wall_seconds"));
    }

    void repeat()
    {
        const QJsonObject doc = json(quick + QStringList{"--repeat", "3", "--seed", "10"});
        const QJsonArray runs = doc.value("runs").toArray();
        QCOMPARE(runs.size(), 3);
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(runs.at(i).toObject().value("seed").toInt(), 10 + i);
            sum += runs.at(i).toObject().value("sent").toDouble();
        }
        const double mean = sum / 3;
        double sq = 0;
        for (const QJsonValue &r : runs)
            sq += std::pow(r.toObject().value("sent").toDouble() - mean, 2);
        QCOMPARE(doc.value("mean").toObject().value("sent").toDouble(), std::round(mean * 1000) / 1000);
        QVERIFY(std::abs(doc.value("stddev").toObject().value("sent").toDouble() - std::sqrt(sq / 2))
                < 0.001);
        // Each repeat is the run of its own seed.
        const QJsonObject eleven = summary(quick + QStringList{"--seed", "11"});
        QCOMPARE(runs.at(1).toObject().value("edges"), eleven.value("edges"));
        QCOMPARE(runs.at(1).toObject().value("sent"), eleven.value("sent"));

        const Result csv = run(quick + QStringList{"--repeat", "2", "--format", "csv"});
        const QList<QByteArray> lines = csv.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.at(3).startsWith("mean,"));
        QVERIFY(lines.at(4).startsWith("stddev,"));
    }

    void sweep_data()
    {
        QTest::addColumn<QString>("sweep");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("drop-rate") << "drop-rate=0:10:5"
                                   << "drop_rate" << QList<double>{0, 5, 10};
        QTest::newRow("nodes") << "nodes=10:30:10"
                               << "nodes" << QList<double>{10, 20, 30};
        QTest::newRow("seconds") << "seconds=1:2:1"
                                 << "seconds" << QList<double>{1, 2};
        QTest::newRow("degree") << "degree=0:0:1"
                                << "edges" << QList<double>{0};
    }
    void sweep()
    {
        QFETCH(QString, sweep);
        QFETCH(QString, field);
        QFETCH(QList<double>, values);
        const QJsonObject doc = json(quick + QStringList{"--sweep", sweep});
        QCOMPARE(doc.value("sweep").toString(), sweep.section('=', 0, 0));
        const QJsonArray points = doc.value("points").toArray();
        QCOMPARE(points.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QJsonObject run = points.at(i).toObject().value("runs").toArray().at(0).toObject();
            QCOMPARE(run.value(field).toDouble(), values.at(i));
        }
        const Result csv = run(quick + QStringList{"--sweep", sweep, "--format", "csv"});
        QCOMPARE(csv.out.trimmed().split('\n').size(), values.size() + 1);
        QVERIFY(csv.out.startsWith(sweep.section('=', 0, 0).toLatin1() + ",seed,nodes,"));
    }

    void sweepWithRepeat()
    {
        const Result r =
            run(quick + QStringList{"--sweep", "drop-rate=0:100:100", "--repeat", "2", "--format", "csv"});
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 2 * 4);
        QVERIFY(lines.at(3).startsWith("0,mean,"));
        QVERIFY(lines.at(8).startsWith("100,stddev,"));
    }

    void standardError()
    {
        // Not a terminal here: silent unless asked.
        const QStringList args = quick + QStringList{"--no-timing"};
        const Result quiet = run(args);
        QCOMPARE(quiet.code, 0);
        QCOMPARE(quiet.err, QByteArray());
        const Result loud = run(args + QStringList{"--progress"});
        QCOMPARE(loud.code, 0);
        QVERIFY(loud.err.contains("5/5 s simulated"));
        QVERIFY(loud.err.contains("events/s"));
        QCOMPARE(loud.out, quiet.out); // the progress stays off standard output
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("negative nodes") << QStringList{"--nodes", "-1"} << "--nodes";
        QTest::newRow("too many nodes") << QStringList{"--nodes", "100000001"} << "--nodes";
        QTest::newRow("nodes not a number") << QStringList{"--nodes", "ten"} << "--nodes";
        QTest::newRow("drop rate above 100") << QStringList{"--drop-rate", "101"} << "--drop-rate";
        QTest::newRow("drop rate below 0") << QStringList{"--drop-rate", "-0.5"} << "--drop-rate";
        QTest::newRow("switch A > B") << QStringList{"--switch-ms", "500:100"} << "--switch-ms";
        QTest::newRow("switch never") << QStringList{"--switch-ms", "0:0"} << "--switch-ms";
        QTest::newRow("switch too often for the run")
            << QStringList{"--switch-ms", "0:0.001", "--seconds", "10000"} << "--switch-ms";
        QTest::newRow("switch malformed") << QStringList{"--switch-ms", "100"} << "--switch-ms";
        QTest::newRow("latency malformed") << QStringList{"--latency", "fast"} << "--latency";
        QTest::newRow("latency A > B") << QStringList{"--latency", "uniform:9:1"} << "--latency";
        QTest::newRow("latency exp 0") << QStringList{"--latency", "exp:0"} << "--latency";
        QTest::newRow("probability above 1") << QStringList{"--buddy-prob", "1.5"} << "--buddy-prob";
        QTest::newRow("probability below 0") << QStringList{"--buddy-prob", "-0.1"} << "--buddy-prob";
        QTest::newRow("negative degree") << QStringList{"--degree", "-3"} << "--degree";
        QTest::newRow("degree and probability")
            << QStringList{"--degree", "3", "--buddy-prob", "0.1"} << "--degree";
        QTest::newRow("more memory than the machine")
            << QStringList{"--nodes", "100000000", "--degree", "5000"} << "--nodes";
        QTest::newRow("format") << QStringList{"--format", "xml"} << "--format";
        QTest::newRow("repeat 0") << QStringList{"--repeat", "0"} << "--repeat";
        QTest::newRow("sweep name") << QStringList{"--sweep", "colour=1:2:1"} << "--sweep";
        QTest::newRow("sweep step 0") << QStringList{"--sweep", "nodes=1:2:0"} << "--sweep";
        QTest::newRow("sweep backwards") << QStringList{"--sweep", "nodes=5:2:1"} << "--sweep";
        QTest::newRow("sweep out of range") << QStringList{"--sweep", "drop-rate=90:110:10"} << "--drop-rate";
        QTest::newRow("sweep fractional nodes") << QStringList{"--sweep", "nodes=1:2:0.5"} << "--sweep";
        QTest::newRow("seconds negative") << QStringList{"--seconds", "-5"} << "--seconds";
        QTest::newRow("seed negative") << QStringList{"--seed", "-5"} << "--seed";
        QTest::newRow("missing value") << QStringList{"--nodes"} << "--nodes";
        QTest::newRow("unknown option") << QStringList{"--colour"} << "--colour";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Result r = run(args);
        QCOMPARE(r.code, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("brisku-cli: "), r.err.constData());
        QVERIFY2(r.err.contains(named.toLatin1()), r.err.constData());
    }

    void help()
    {
        const Result r = run({"--help"});
        QCOMPARE(r.code, 0);
        for (const char *o :
             {"--nodes", "--degree", "--buddy-prob", "--drop-rate", "--seconds", "--seed", "--switch-ms",
              "--latency", "--format", "--summary", "--repeat", "--sweep", "--progress"})
            QVERIFY2(r.out.contains(o), o);
    }
};

QTEST_APPLESS_MAIN(TestBriskuCli)
#include "tst_brisku_cli.moc"
