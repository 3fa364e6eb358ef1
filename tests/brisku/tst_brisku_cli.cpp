// brisku-cli: each option's effect on what is printed, the three formats,
// repeats and sweeps, standard error, and the errors for bad arguments.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <unistd.h>

namespace {

// Runs the real brisku-cli as a child process and judges it only by exit status, standard output
// and standard error. Arguments go through run, which fills a Result; json, summary, csvRows and
// summaryFigure turn the printed bytes into figures, which the tests compare with exact values,
// with formulas or with a second run. Random figures are held to a few standard errors. Tests
// share no state beyond the constant quick, so they can run alone or in another order. A code of
// -1 stands for a child that did not start or did not exit normally, so it matches none of the
// statuses 0, 1 and 2 expected here.
struct Result {
    int code;
    QByteArray out;
    QByteArray err;
};

// Under an address-space limit of `limitKib` KiB (ulimit -v) when above 0,
// as a shell would start it.
Result run(const QStringList &args, int limitKib = 0)
{
    // Blocks until the child has ended and only then reads both channels, so the Result holds
    // everything it printed.
    QProcess p;
    // With sh -c, the first word after the script becomes $0 and the rest "$@", so the program's
    // path and the arguments reach exec unparsed by the shell, whatever blanks or control
    // characters they hold. exec puts brisku-cli in the shell's place, so the exit status is its
    // own, and && keeps it from running without the limit when ulimit fails.
    if (limitKib > 0)
        p.start("sh", QStringList{"-c", QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(limitKib),
                                  QStringLiteral(BRISKU_CLI)}
                          + args);
    else
        p.start(QStringLiteral(BRISKU_CLI), args);
    // Without this check a missing binary would look like a run that printed nothing. The text
    // goes into err because the tests show err when they fail.
    if (!p.waitForStarted())
        return {-1, {}, "did not start"};
    // Gives the child end-of-file on standard input, so a read there could not wait for ever on a
    // pipe nobody writes to.
    p.closeWriteChannel();
    // -1 lifts the 30-second default of waitForFinished; a slow run would otherwise be read half
    // done. The price is that a child that hangs hangs the test too.
    p.waitForFinished(-1);
    // exitCode means something only after a normal exit. A child killed by a signal becomes -1, so
    // a crash cannot pass for a refusal or a failed run.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The format is appended here, so callers leave --format out of args. A failed run or unreadable
// output gives an empty object and a warning rather than a failed check, because the QtTest macros
// return without a value and cannot be used in a function that returns one. The caller's own
// comparisons then have to catch it.
QJsonObject json(const QStringList &args)
{
    const Result r = run(args + QStringList{"--format", "json"});
    // Goes on after the warning: the output is still parsed, and the log shows the program's own
    // reason beside the comparison that fails later.
    if (r.code != 0)
        qWarning("brisku-cli failed: %s", r.err.constData());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    // Only the first 300 bytes are shown, enough to recognise the output without flooding the log
    // with a whole run.
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON (%s): %s", qPrintable(error.errorString()), r.out.left(300).constData());
    return doc.object();
}

// Adds --summary on top of json's --format, so callers pass neither. If the run fails the result
// is an empty object, whose figures all read as 0; a test that expects 0 must therefore check that
// the figure is there, as options does.
QJsonObject summary(const QStringList &args)
{
    return json(args + QStringList{"--summary"}).value("summary").toObject();
}

// Refused before anything runs: status 2, nothing printed, one line on
// standard error that names `named`, with `first` as the option at fault.
void refusedInOneLine(const Result &r, const QString &named, bool first)
{
    // A failing macro in a helper returns from the helper only, and the test that called it
    // carries on. Both callers make this their last statement, so nothing runs on a result already
    // found wrong.
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QByteArray());
    // Counting line ends also catches a reason that breaks over two lines or is followed by usage
    // text.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("brisku-cli: "), r.err.constData());
    QVERIFY2(r.err.contains(named.toLatin1()), r.err.constData());
    // The stricter form wants the option directly after the program's name, as in "brisku-cli:
    // --servers: ". Without it, named may stand anywhere in the line, which suits reasons that
    // name a file or a line number.
    if (first)
        QVERIFY2(r.err.startsWith(("brisku-cli: " + named + ": ").toUtf8()), r.err.constData());
}

// t(0.975, df) of Student's t, from the published table to 30 degrees of
// freedom and by the Cornish-Fisher expansion beyond.
double t975(int df)
{
    // Indexed from one degree of freedom, so table[0] is t for df = 1, that is for two runs. df
    // must be at least 1: 0 would read before the array.
    static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                   2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                   2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (df <= 30)
        return table[df - 1];
    // z is the normal distribution's own 0.975 quantile, which t approaches as df grows. v is a
    // double so that the divisions below are not done in whole numbers.
    const double z = 1.959964, v = df;
    // For 40 runs df is 39: 1.959964 + 9.489 / 156 + 270.96 / 146016 is about 2.0226, a little
    // below the 2.042 the table ends with.
    return z + (z * z * z + z) / (4 * v) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * v * v);
}

// The rows of a CSV table by their first cell (a seed, "mean"...), each a
// map from the header's names to the cells.
QList<QPair<QString, QHash<QString, double>>> csvRows(const QByteArray &out)
{
    // trimmed drops the final line end, which would otherwise split off an empty last row and
    // throw out the callers' row counts. It expects a single table, so callers with --format csv
    // also give --summary.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    const QList<QByteArray> header = lines.value(0).split(',');
    QList<QPair<QString, QHash<QString, double>>> rows;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> cells = line.split(',');
        QHash<QString, double> values;
        // Starts at 1 because cell 0 names the row and becomes the pair's first part. The two
        // bounds stop at the shorter of row and header, so a short line leaves names out of the
        // map instead of reading past its end.
        for (int i = 1; i < cells.size() && i < header.size(); ++i)
            values.insert(QString(header[i]), cells[i].toDouble());
        // A list of pairs keeps the printed order: rows.at(k) is the run of the k-th seed, and the
        // statistics rows follow the seeds. A hash by name would lose that.
        rows.append({QString(cells.value(0)), values});
    }
    return rows;
}

// A network small enough to run in many tests. Its numbers are built into expectations elsewhere:
// 40 nodes give 40 * 39 / 2 = 780 possible edges, and 5 seconds give five rows and the "5/5 s
// simulated" of the progress line. Tests append their own options after these, and a repeated
// option takes its last value.
const QStringList quick = {"--nodes", "40", "--seconds", "5"};

// A figure of a summary printed alone (--summary) as text or CSV; what is
// wrong with the output instead when it is not there.
QString summaryFigure(const QString &format, const QString &out, const QString &name)
{
    // Failures come back as text in parentheses, which cannot equal an expected figure, so the
    // caller's comparison fails and its message says what was missing.
    if (format == "csv") {
        // Empty parts are skipped because of the line end after the last row; what remains must be
        // the header and one row. More lines mean that --summary or a single run was not asked
        // for.
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        if (lines.size() != 2)
            return QStringLiteral("(%1 lines, not 2)").arg(lines.size());
        const int column = lines[0].split(',').indexOf(name);
        return column >= 0 ? lines[1].split(',').value(column) : QStringLiteral("(no column)");
    }
    // MultilineOption lets ^ and $ match at every line of the output. The two leading spaces and
    // the blank after the name make the match whole, so "degree" does not find "graph_degree_max".
    // The name goes into the pattern unescaped, so it must hold no character special to regular
    // expressions.
    const QRegularExpression row("^  " + name + " +(\\S+)$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = row.match(out);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(no line)");
}

// A figure over K seeds: its mean and the standard error of that mean.
struct Estimate {
    double mean = 0;
    // The error of the mean, not the spread of single runs: the standard deviation divided by the
    // root of the number of seeds.
    double error = 0;
};

// field is a key of the summary, or two keys joined by a dot for a nested figure such as
// "delay_ms.mean". The program does the averaging, so this trusts the rows that repeat() checks
// against the single runs.
Estimate overSeeds(const QStringList &args, int seeds, const QString &field)
{
    const QJsonObject doc = json(args + QStringList{"--summary", "--repeat", QString::number(seeds)});
    const QStringList path = field.split('.');
    // The "mean" and "stddev" objects have the same shape, so one lookup reads the figure from
    // either. A field that is missing from them reads as 0.
    const auto value = [&](const char *row) {
        const QJsonObject o = doc.value(row).toObject();
        return path.size() == 2 ? o.value(path[0]).toObject().value(path[1]).toDouble()
                                : o.value(field).toDouble();
    };
    // For 12 seeds the deviation is divided by 3.46. The deviation is the sample's, over K - 1, as
    // repeat() checks.
    return {value("mean"), value("stddev") / std::sqrt(double(seeds))};
}

// A uniform latency or switching range, in ms.
struct Range {
    // A constant is a range whose two ends are equal: {30, 30} has mean 30 and mean square 900.
    double low, high;
    double mean() const { return (low + high) / 2; }
    // The integral of x squared over the range divided by its length. For 5 to 50 ms it is (2500 +
    // 250 + 25) / 3 = 925, against a mean of 27.5.
    double meanSquare() const { return (high * high + high * low + low * low) / 3; }
};

// The share of stale views a network converges to (the README derives it):
// (d + (1 - d) l) / (1 + d), d the share of messages lost and l the chance
// that the newest message has not arrived yet, (E[L] - E[L^2] / 2B) / mean
// for switching uniform in [0, B) and E[L] / mean for a shortest switching
// delay above the longest latency.
double staleShareInTheory(Range switching, Range latency, double lost)
{
    // With switching in 0 to 4000 ms and latency in 5 to 50 ms this is (27.5 - 925 / 8000) / 2000,
    // about 0.0137. The correction applies only when switching can be as short as 0. A range with
    // a low end above 0 must keep that end above the longest latency, as 100 ms does over 50 ms
    // here, or neither branch holds.
    const double newestOnItsWay =
        (latency.mean() - (switching.low == 0 ? latency.meanSquare() / (2 * switching.high) : 0))
        / switching.mean();
    // With a tenth of the messages lost, the defaults give (0.1 + 0.9 * 0.0137) / 1.1, about
    // 0.102. lost is a share from 0 to 1, while the option takes a percentage.
    return (lost + (1 - lost) * newestOnItsWay) / (1 + lost);
}

// The message for a failed statistical check. Mean, error and theory together show whether a bound
// was just missed or the figure is wrong altogether.
QString within(const Estimate &e, double theory)
{
    return QString("%1 +- %2 against %3")
        .arg(e.mean, 0, 'g', 8)
        .arg(e.error, 0, 'g', 3)
        .arg(theory, 0, 'g', 8);
}

} // namespace

// QtTest runs the private slots one by one. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and reads the columns by name with
// QFETCH, so a column's name and type must agree in both. BRISKU_CLI and BRISKU_GOLDEN have to be
// string literals defined by the build, since they are joined to other literals in the code.
class TestBriskuCli : public QObject
{
    Q_OBJECT

private slots:
    // Checks the shape of the JSON output, then ties its two halves together: the rows of the
    // seconds must add up to the summary.
    void perSecondJson()
    {
        const QJsonObject doc = json(quick);
        const QJsonArray seconds = doc.value("seconds").toArray();
        QCOMPARE(seconds.size(), 5);
        const QStringList fields = {"second",  "online",          "switches", "sent",       "delivered",
                                    "dropped", "rate_per_minute", "delay_ms", "stale_share"};
        for (int i = 0; i < seconds.size(); ++i) {
            const QJsonObject row = seconds.at(i).toObject();
            // The equal count together with the contains checks below makes the set of keys exact,
            // so a field added to the rows fails here until it is listed.
            QCOMPARE(row.keys().size(), fields.size());
            for (const QString &f : fields)
                QVERIFY2(row.contains(f), qPrintable(f));
            // Seconds are numbered from 1, so row i covers the time from i to i + 1 seconds after
            // the start.
            QCOMPARE(row.value("second").toInt(), i + 1);
            const QJsonObject d = row.value("delay_ms").toObject();
            // Only the order of the percentiles is checked, because their values depend on the
            // draw. percentilesOfKnownLatencies checks the values.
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
        // A message is counted in the second it is delivered, and none may be counted twice or
        // lost between the rows and the total.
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
        // The timing columns come last, so --no-timing can leave them out without moving any other
        // column.
        QVERIFY(lines.at(7).endsWith(",wall_seconds,events_per_second"));
        // Equal numbers of commas mean that the summary's row has a cell for every name in its
        // header.
        QCOMPARE(lines.at(7).count(','), lines.at(8).count(','));

        const Result text = run(quick);
        QCOMPARE(text.code, 0);
        // The exact blanks pin the widths the columns are aligned to, for which the text format is
        // read by eye.
        QVERIFY(text.out.startsWith("     second      online"));
        QVERIFY(text.out.contains("\nsummary\n"));
        QVERIFY(text.out.contains("  nodes               40\n"));
    }

    // --summary leaves out the rows of the seconds: two lines in CSV, and no "seconds" array at
    // the top of the JSON. The summary object has a "seconds" figure of its own, which is why the
    // check looks at the top level.
    void summaryOnly()
    {
        const Result r = run(quick + QStringList{"--summary", "--format", "csv"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count('\n'), 2);
        QVERIFY(r.out.startsWith("seed,nodes,"));
        QVERIFY(!json(quick + QStringList{"--summary"}).contains("seconds"));
    }

    // Each row gives an option, the summary's figure it should move, and the exact value expected.
    // Only figures that do not depend on the draw are used, such as extremes where everything or
    // nothing happens.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("nodes") << QStringList{"--nodes", "17"} << "nodes" << 17.0;
        QTest::newRow("no buddies") << QStringList{"--buddy-prob", "0"} << "edges" << 0.0;
        QTest::newRow("everyone buddies") << QStringList{"--buddy-prob", "1"} << "edges" << 40.0 * 39 / 2;
        // A degree of 100 asks for more than the 39 buddies a node can have among 40, so the
        // result must be the complete network of 780 edges, not a refusal.
        QTest::newRow("degree above N-1 is complete")
            << QStringList{"--degree", "100"} << "edges" << 40.0 * 39 / 2;
        QTest::newRow("all dropped") << QStringList{"--drop-rate", "100"} << "delivered" << 0.0;
        QTest::newRow("none dropped") << QStringList{"--drop-rate", "0"} << "dropped" << 0.0;
        QTest::newRow("seconds") << QStringList{"--seconds", "3"} << "seconds" << 3.0;
        // With one travel time for all messages every percentile is that time, so interpolating
        // within a histogram bucket must still give exactly 7.
        QTest::newRow("constant latency") << QStringList{"--latency", "const:7"} << "delay_ms.p99" << 7.0;
        // Whatever the phase a node starts in, it switches twice in 4 s.
        QTest::newRow("switch every 2 s")
            << QStringList{"--switch-ms", "2000:2000", "--seconds", "4"} << "switches" << 80.0;
        // Also covers the other way to give a value, joined to the option by an equals sign.
        QTest::newRow("drop rate in summary") << QStringList{"--drop-rate=2.5"} << "drop_rate" << 2.5;
        // Below the smallest normal double: strtod says ERANGE, yet they are numbers in range.
        QTest::newRow("drop rate below a normal double")
            << QStringList{"--drop-rate", "1e-310"} << "drop_rate" << 0.0;
        QTest::newRow("degree below a normal double") << QStringList{"--degree", "1e-320"} << "edges" << 0.0;
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QFETCH(double, expected);
        // The row's options come after quick's, so "--nodes 17" takes over from the 40 given
        // first.
        const QJsonObject s = summary(quick + args);
        const QStringList path = field.split('.');
        const QJsonValue v = path.size() == 2 ? s.value(path[0]).toObject().value(path[1]) : s.value(field);
        // A missing figure would read as 0 and pass in the rows that expect 0, so its presence is
        // checked before its value.
        QVERIFY2(v.isDouble(), qPrintable(field));
        QCOMPARE(v.toDouble(), expected);
    }

    // From the first second on, the stale share is the steady one: the
    // mean over seeds within four standard errors of the formula.
    void steadyStaleShare_data()
    {
        // The rows vary one part of the formula at a time: no loss, loss, a shortest switching
        // delay above the longest latency, and a constant latency. The first has no warm-up, which
        // checks that the network starts in its steady state.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("theory");
        // These repeat the program's defaults for switching and latency. If the defaults change,
        // the rows that leave those options out need the new numbers here.
        const Range defaults{0, 4000}, slowest{100, 4000}, latency{5, 50};
        const QStringList network = {"--nodes", "10000", "--degree", "20", "--seconds", "10"};
        QTest::newRow("defaults, nothing lost, no warm-up")
            << network + QStringList{"--drop-rate", "0"} << staleShareInTheory(defaults, latency, 0);
        // The command line takes 10 as a percentage and the formula 0.1 as a share; the two must
        // be changed together.
        QTest::newRow("defaults, 10 % lost, warmed up")
            << network + QStringList{"--drop-rate", "10", "--warmup", "10"}
            << staleShareInTheory(defaults, latency, 0.1);
        QTest::newRow("switching never faster than a message, 20 % lost")
            << network + QStringList{"--drop-rate", "20", "--warmup", "10", "--switch-ms", "100:4000"}
            << staleShareInTheory(slowest, latency, 0.2);
        QTest::newRow("constant latency, quick switching")
            << network + QStringList{"--drop-rate", "0", "--switch-ms", "100:1000", "--latency", "const:30"}
            << staleShareInTheory({100, 1000}, {30, 30}, 0);
    }
    void steadyStaleShare()
    {
        QFETCH(QStringList, args);
        QFETCH(double, theory);
        // Seeds 40 to 51 are fixed, so the draw is the same on every run and the test either
        // passes or fails for good. A change in the order of random draws gives a new sample,
        // which may fall outside four errors by chance, though rarely.
        const Estimate e = overSeeds(args + QStringList{"--seed", "40"}, 12, "stale_share");
        // An error of 0 would mean that all seeds agree or that the figure was not found. The
        // bound below would then be 0 and its message would hide the cause.
        QVERIFY2(e.error > 0, qPrintable(within(e, theory)));
        QVERIFY2(std::abs(e.mean - theory) <= 4 * e.error, qPrintable(within(e, theory)));
    }

    // Each node switches 60000 / mean times a minute from the first second,
    // and a run of T s delivers (1 - d) of the messages sent before T - E[L].
    void steadyRates_data()
    {
        QTest::addColumn<QString>("switching");
        QTest::addColumn<double>("lost");
        QTest::newRow("defaults") << "0:4000" << 0.05;
        QTest::newRow("every 1 to 2 s, none lost") << "1000:2000" << 0.0;
    }
    void steadyRates()
    {
        QFETCH(QString, switching);
        QFETCH(double, lost);
        // Doubles, because they enter the formulas below. QString::number prints them with six
        // significant digits, so 5000 comes out as "5000", but 1000000 would become "1e+06" on the
        // command line.
        const double nodes = 5000, seconds = 10, seeds = 12;
        const QStringList args = {"--nodes",
                                  QString::number(nodes),
                                  "--degree",
                                  "10",
                                  "--seconds",
                                  QString::number(seconds),
                                  "--switch-ms",
                                  switching,
                                  "--drop-rate",
                                  QString::number(lost * 100),
                                  "--summary",
                                  "--repeat",
                                  QString::number(seeds)};
        // The same "A:B" text that goes to --switch-ms, read back into numbers so that the theory
        // and the run cannot drift apart.
        const Range sw{switching.section(':', 0, 0).toDouble(), switching.section(':', 1, 1).toDouble()};
        // Per seed: switches per node and minute, and deliveries per edge and
        // minute against 2 (1 - d) (T - E[L]) / (mean T) per ms.
        QList<double> switchRates, deliveryRates;
        // Uses the single runs rather than the printed mean and deviation, because the delivery
        // rate has to be divided by the edges of its own network, which differ from seed to seed.
        for (const QJsonValue &v : json(args).value("runs").toArray()) {
            const QJsonObject r = v.toObject();
            switchRates << r.value("switches").toDouble() / nodes / seconds * 60;
            deliveryRates << r.value("rate_per_minute").toDouble() / r.value("edges").toDouble();
        }
        // Fails when the command did not run: json then gives no runs, and the estimates below
        // would divide by zero.
        QCOMPARE(switchRates.size(), int(seeds));
        // Mean and its standard error from the sample: the squares are divided by n - 1 for the
        // variance and by n again for the variance of the mean.
        const auto estimate = [](const QList<double> &xs) {
            double sum = 0, sq = 0;
            for (double x : xs)
                sum += x;
            const double m = sum / double(xs.size());
            for (double x : xs)
                sq += (x - m) * (x - m);
            return Estimate{m, std::sqrt(sq / double(xs.size() - 1) / double(xs.size()))};
        };
        const Estimate switchRate = estimate(switchRates);
        // The defaults switch every 2000 ms on average, so 30 times a minute; 1000:2000 gives 40.
        const double perMinute = 60000 / sw.mean();
        QVERIFY2(std::abs(switchRate.mean - perMinute) <= 4 * switchRate.error,
                 qPrintable(within(switchRate, perMinute)));
        const Estimate deliveryRate = estimate(deliveryRates);
        // An edge carries the messages of both its ends, hence the 2. 27.5 is the mean of the
        // default latency of 5 to 50 ms: what is sent in about the last 27.5 ms is still under way
        // at the end. For the defaults, 2 * 0.95 * 9972.5 / 20000 * 60 is about 56.8 deliveries
        // per edge and minute.
        const double perEdge = 2 * (1 - lost) * (seconds * 1000 - 27.5) / (sw.mean() * seconds) * 60;
        QVERIFY2(std::abs(deliveryRate.mean - perEdge) <= 4 * deliveryRate.error,
                 qPrintable(within(deliveryRate, perEdge)));
    }

    // Quantiles of known latency distributions: within four standard errors
    // of the sample quantile, sqrt(q (1 - q) / n) / density, and a margin
    // of 0.05 % far below a bucket's width. The warm-up second makes the
    // counted messages' travel times those of the distribution: none sent
    // before the start is missing.
    void percentilesOfKnownLatencies_data()
    {
        QTest::addColumn<QString>("latency");
        QTest::addColumn<QList<double>>("quantiles"); // p50, p95, p99
        QTest::addColumn<QList<double>>("densities"); // at each, per ms
        // A share q of a uniform range lies below a + q (b - a). For 5 to 50 ms that is 27.5,
        // 47.75 and 49.55 for the three percentiles.
        const auto uniform = [](double a, double b) {
            return QList<double>{a + 0.5 * (b - a), a + 0.95 * (b - a), a + 0.99 * (b - a)};
        };
        // A uniform range of 45 ms has density 1/45 per ms all over, so the list holds three
        // copies of it.
        QTest::newRow("uniform:5:50") << "uniform:5:50" << uniform(5, 50) << QList<double>(3, 1 / 45.0);
        // Across the bucket widths' doublings at 128 and 256 ms.
        QTest::newRow("uniform:100:300")
            << "uniform:100:300" << uniform(100, 300) << QList<double>(3, 1 / 200.0);
        // The quantile of an exponential is its mean times ln(1 / (1 - q)), here about 13.9, 59.9
        // and 92.1 ms. Its density there is (1 - q) / mean, which is small at p99, so that
        // percentile is allowed the widest error.
        QTest::newRow("exp:20") << "exp:20"
                                << QList<double>{20 * std::log(2.0), 20 * std::log(20.0),
                                                 20 * std::log(100.0)}
                                << QList<double>{0.5 / 20, 0.05 / 20, 0.01 / 20};
        // A density of 0 marks a distribution with no spread; the test then leaves the sampling
        // error out and keeps only the relative margin.
        QTest::newRow("const:7") << "const:7" << QList<double>(3, 7.0) << QList<double>(3, 0.0);
    }
    void percentilesOfKnownLatencies()
    {
        QFETCH(QString, latency);
        QFETCH(QList<double>, quantiles);
        QFETCH(QList<double>, densities);
        // 10000 nodes with 20 buddies switching every 2 s on average send about 2 million messages
        // in 20 s. Nothing is lost, so nearly all of them are counted.
        const QJsonObject s = summary({"--nodes", "10000", "--degree", "20", "--seconds", "20", "--warmup",
                                       "1", "--drop-rate", "0", "--latency", latency});
        const double n = s.value("delivered").toDouble();
        // The bounds shrink with n, so a run with too few messages would pass on loose bounds. A
        // failed run, where n is 0, stops here too.
        QVERIFY(n > 1e6);
        const QJsonObject delay = s.value("delay_ms").toObject();
        const double qs[] = {0.5, 0.95, 0.99};
        const char *names[] = {"p50", "p95", "p99"};
        for (int i = 0; i < 3; ++i) {
            const double got = delay.value(names[i]).toDouble();
            // For the median of 5 to 50 ms with 2 million messages it is sqrt(0.25 / 2000000) *
            // 45, about 0.016 ms. Four of these are 0.064 ms, to which the margin adds 0.014 ms.
            // The test on the density avoids dividing by 0 for const:7.
            const double se = densities[i] > 0 ? std::sqrt(qs[i] * (1 - qs[i]) / n) / densities[i] : 0;
            QVERIFY2(std::abs(got - quantiles[i]) <= 4 * se + 0.0005 * quantiles[i],
                     qPrintable(
                         QString("%1 %2 against %3 +- %4").arg(names[i]).arg(got).arg(quantiles[i]).arg(se)));
        }
    }

    // Runs that differ in the drop rate share every other draw: the same
    // switches, the same messages sent, and each message lost at a lower
    // rate lost at every higher one.
    void dropRateLeavesTheRestAlone()
    {
        const QJsonObject doc =
            json({"--nodes", "2000", "--degree", "10", "--seconds", "8", "--sweep", "drop-rate=0:30:10"});
        const QJsonArray points = doc.value("points").toArray();
        QCOMPARE(points.size(), 4);
        // Hides the file's run function within this test: here run(i) is the only run of the i-th
        // drop rate.
        const auto run = [&](int i) {
            return points.at(i).toObject().value("runs").toArray().at(0).toObject();
        };
        for (int i = 1; i < points.size(); ++i) {
            // Exact equality, not closeness: the same seed must give the same events whatever the
            // drop rate. A loss decision that took its number from the stream used for switching
            // would shift every later draw and fail here.
            QCOMPARE(run(i).value("switches").toDouble(), run(0).value("switches").toDouble());
            QCOMPARE(run(i).value("sent").toDouble(), run(0).value("sent").toDouble());
            // Strictly more at each step of 10 %. With the same draw per message, those lost at 10
            // % are also among those lost at 20 %.
            QVERIFY(run(i).value("dropped").toDouble() > run(i - 1).value("dropped").toDouble());
        }
        // Nothing lost: the travel times of the messages are the same ones.
        const QJsonObject lossless =
            summary({"--nodes", "2000", "--degree", "10", "--seconds", "8", "--drop-rate", "0"});
        // Compares the whole object, mean and percentiles, with the sweep's first point, so a
        // point of a sweep is also shown to be the run that its value gives alone.
        QCOMPARE(lossless.value("delay_ms"), run(0).value("delay_ms"));
    }

    // The warm-up's seconds are run and left out of every figure: a run
    // after W warm-up seconds prints the last seconds of a run W longer.
    void warmupLeftOut()
    {
        const QStringList args = {"--nodes", "300", "--degree", "10", "--drop-rate", "10"};
        // Five seconds without a warm-up, to set beside 3 + 2 below: rows 3 and 4 here are the
        // same stretch of simulated time as rows 0 and 1 there.
        const QJsonArray whole = json(args + QStringList{"--seconds", "5"}).value("seconds").toArray();
        const QJsonObject warmed = json(args + QStringList{"--seconds", "2", "--warmup", "3"});
        const QJsonArray rows = warmed.value("seconds").toArray();
        QCOMPARE(rows.size(), 2);
        double delivered = 0;
        for (int i = 0; i < 2; ++i) {
            // Copies, because two fields are removed from them before the comparison.
            QJsonObject a = rows.at(i).toObject(), b = whole.at(3 + i).toObject();
            QCOMPARE(a.value("second").toInt(), i + 1);
            delivered += a.value("delivered").toDouble();
            // The rate runs from the end of the warm-up to the end of this second, not over this
            // second alone. It is exact only if the program starts its sum and its clock again
            // after the warm-up.
            QCOMPARE(a.value("rate_per_minute").toDouble(), delivered * 60 / (i + 1)); // since the warm-up
            // These two differ by design: the number of the second starts again at 1, and the rate
            // covers another span. Everything else in the row must agree to the last digit.
            for (const char *f : {"second", "rate_per_minute"}) {
                a.remove(f);
                b.remove(f);
            }
            QCOMPARE(a, b);
        }
        const QJsonObject s = warmed.value("summary").toObject();
        QCOMPARE(s.value("seconds").toInt(), 2);
        QCOMPARE(s.value("warmup").toInt(), 3);
        QCOMPARE(s.value("delivered").toDouble(), delivered);
    }

    // Parameters as given, the shortest text that reads back as the value.
    void parametersPrintedExactly_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("printed");
        QTest::newRow("0.125") << "0.125"
                               << "0.125";
        QTest::newRow("0.1") << "0.1"
                             << "0.1";
        QTest::newRow("whole") << "5"
                               << "5";
        QTest::newRow("trailing zeros") << "2.50"
                                        << "2.5";
        // Seventeen digits, as many as a double can need. Fewer would read back as another value.
        QTest::newRow("many digits") << "33.333333333333336"
                                     << "33.333333333333336";
        QTest::newRow("tiny") << "0.00001"
                              << "1e-05";
        QTest::newRow("all") << "100"
                             << "100";
    }
    void parametersPrintedExactly()
    {
        QFETCH(QString, rate);
        QFETCH(QString, printed);
        const QStringList args = quick + QStringList{"--drop-rate", rate, "--summary", "--no-timing"};
        const Result csv = run(args + QStringList{"--format", "csv"});
        const QList<QByteArray> lines = csv.out.split('\n');
        // indexOf gives -1 when the name is missing; the check that follows keeps that from being
        // used as a position.
        const int column = int(lines.at(0).split(',').indexOf("drop_rate"));
        QVERIFY(column > 0);
        QCOMPARE(QString(lines.at(1).split(',').at(column)), printed);
        const Result js = run(args + QStringList{"--format", "json"});
        // Looks for the text itself, because parsing would turn "2.5" and "2.50" into the same
        // number. The comma in the pattern relies on drop_rate not being the last key of its
        // object.
        QVERIFY2(js.out.contains("\"drop_rate\": " + printed.toLatin1() + ","), js.out.constData());
        const Result text = run(args);
        QVERIFY2(text.out.contains("  drop_rate           " + printed.toLatin1() + "\n"),
                 text.out.constData());
        // A swept value too, and its mean over repeats.
        const Result swept = run(quick
                                 + QStringList{"--sweep", "drop-rate=" + rate + ":" + rate + ":1", "--repeat",
                                               "3", "--format", "csv", "--no-timing"});
        // FROM equals TO, so the sweep has one point. With three repeats the table is a header,
        // three seeds, the mean, the deviation and the two ends of the interval: eight lines.
        const QList<QByteArray> rows = swept.out.trimmed().split('\n');
        QCOMPARE(rows.size(), 8);
        for (const QByteArray &row : rows.mid(1, 6))
            QCOMPARE(QString(row.split(',').at(0)), printed);
        QCOMPARE(QString(rows.at(4).split(',').at(column + 1)), printed);
    }

    // In doubles 3 * 0.1 is 0.30000000000000004. The label and the drop_rate column must both show
    // the 0.3 that was meant, so the second check searches the whole output.
    void sweepValuesAsMeant()
    {
        const Result r =
            run(quick + QStringList{"--sweep", "drop-rate=0:0.3:0.1", "--format", "csv", "--no-timing"});
        QList<QByteArray> labels;
        for (const QByteArray &row : r.out.trimmed().split('\n').mid(1))
            labels << row.split(',').at(0);
        QCOMPARE(labels, (QList<QByteArray>{"0", "0.1", "0.2", "0.3"}));
        QVERIFY2(!r.out.contains("0.30000000000000004"), r.out.constData());
    }

    void degree()
    {
        // The number of edges has a mean of 40000 and a deviation of about 200. The mean degree is
        // twice the edges over 4000, so it deviates by 0.1 and the bound of 0.4 is four of those.
        const QJsonObject s = summary({"--nodes", "4000", "--degree", "20", "--seconds", "1"});
        // Mean degree of 4000 nodes: standard error about 0.1.
        QVERIFY2(std::abs(s.value("degree").toDouble() - 20) < 0.4,
                 qPrintable(QString::number(s.value("degree").toDouble())));
    }

    // Runs of the plain model keep their bytes as the model grows: each
    // file was printed by brisku-cli before servers, fan-out and
    // mitigations were added, and none of those options is given here.
    void plainModelBytesKept_data()
    {
        // The arguments must stay those each file was printed with. Between them the rows cover
        // the three formats, a warm-up, another latency, another switching range, and sweeps with
        // and without repeats.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("text") << "default-text.txt"
                              << QStringList{"--nodes", "300",         "--degree", "12",       "--seconds",
                                             "4",       "--drop-rate", "10",       "--format", "text"};
        QTest::newRow("csv, exp, warm-up")
            << "exp-warmup.csv" << QStringList{"--nodes",   "300",    "--degree", "12", "--seconds", "4",
                                               "--latency", "exp:20", "--warmup", "2",  "--format",  "csv"};
        QTest::newRow("json, switching")
            << "switching.json"
            << QStringList{"--nodes", "200", "--seconds", "3", "--switch-ms", "100:900", "--format", "json"};
        QTest::newRow("sweep with repeat")
            << "sweep-repeat.csv"
            << QStringList{"--nodes",           "150",      "--seconds", "3",        "--sweep",
                           "drop-rate=0:20:10", "--repeat", "2",         "--format", "csv"};
        QTest::newRow("sweep of nodes")
            << "sweep-nodes.json" << QStringList{"--nodes",         "150",      "--seconds", "3", "--sweep",
                                                 "nodes=50:150:50", "--format", "json"};
    }
    void plainModelBytesKept()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, args);
        QFile f(QStringLiteral(BRISKU_GOLDEN "/") + file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // The timing differs from run to run, so the files can be compared byte for byte only
        // without it.
        const Result r = run(args + QStringList{"--no-timing"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, f.readAll());
    }

    // gnp is the model drawn when none is named: named, it gives the same
    // bytes, with the network's shape added at the summary's end.
    void gnpNamedAddsItsShape()
    {
        // Uses the same arguments as the "text" row of plainModelBytesKept, so the file serves as
        // the reference for both.
        QFile f(QStringLiteral(BRISKU_GOLDEN "/default-text.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray golden = f.readAll();
        const Result r = run({"--nodes", "300", "--degree", "12", "--seconds", "4", "--drop-rate", "10",
                              "--format", "text", "--graph-model", "gnp", "--no-timing"});
        QCOMPARE(r.code, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        // The output ends with a line end, so the last part of the split is empty. The three lines
        // of the shape stand just before it, from the fourth part from the end.
        const QList<QByteArray> shape = lines.mid(lines.size() - 4, 3);
        // join puts line ends only between the lines, so the one after the last line is added back
        // before the bytes are compared.
        QCOMPARE(lines.mid(0, lines.size() - 4).join('\n') + "\n", golden);
        QVERIFY2(shape.value(0).startsWith("  graph_degree_variance "), r.out.right(300).constData());
        QVERIFY2(shape.value(1).startsWith("  graph_degree_max "), r.out.right(300).constData());
        QVERIFY2(shape.value(2).startsWith("  graph_clustering "), r.out.right(300).constData());
        QCOMPARE(lines.last(), QByteArray());
    }

    // A drawn network's shape, known by hand: clustered:2:1 on 10 nodes is
    // three triangles (households of 3 and nothing beyond) and node 9 alone:
    // mean degree 1.8, variance 4 * 0.9 - 1.8^2 = 0.36, clustering 9 / 10.
    // No pair lines are dropped from a drawn network, so none are told.
    void drawnShape_data() { graphFile_data(); }
    void drawnShape()
    {
        QFETCH(QString, format);
        // The order matters below: the first six entries are the network and its length, which the
        // load model's run takes over without the output options, since summary adds its own.
        const QStringList args = {"--graph-model", "clustered:2:1", "--nodes",  "10",  "--seconds", "2",
                                  "--summary",     "--no-timing",   "--format", format};
        const Result r = run(args);
        QVERIFY2(r.code == 0, r.err.constData());
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(!out.contains("duplicates") && !out.contains("self_loops"), r.out.constData());
        if (format == "json") {
            const QJsonObject s = QJsonDocument::fromJson(r.out).object().value("summary").toObject();
            const QJsonObject g = s.value("graph").toObject();
            QCOMPARE(s.value("edges").toInt(), 9);
            // QJsonObject gives its keys in alphabetical order, so the expected list is sorted
            // that way. Comparing the whole list also shows that no duplicates or self_loops were
            // added.
            QCOMPARE(g.keys(), (QStringList{"clustering", "degree_max", "degree_variance"}));
            QCOMPARE(g.value("degree_variance").toDouble(), 0.36);
            QCOMPARE(g.value("degree_max").toInt(), 2);
            QCOMPARE(g.value("clustering").toDouble(), 0.9);
            // The load model, on the same network, tells the same.
            const QJsonObject loaded = summary(args.mid(0, 6) + QStringList{"--servers", "2", "--no-timing"});
            QCOMPARE(loaded.value("graph").toObject(), g);
            return;
        }
        // Names and values by turns, read two at a time below. They are compared as text, so the
        // number of decimals is checked as well: 1.800, but 0.900000 for the clustering.
        const QStringList figures = {"edges",
                                     "9",
                                     "degree",
                                     "1.800",
                                     "graph_degree_variance",
                                     "0.360",
                                     "graph_degree_max",
                                     "2",
                                     "graph_clustering",
                                     "0.900000"};
        for (int k = 0; k < figures.size(); k += 2) {
            const QString value = summaryFigure(format, out, figures[k]);
            QVERIFY2(value == figures[k + 1], qPrintable(figures[k] + " = " + value + " in\n" + out));
        }
    }

    // The other models draw networks of the degree asked, other than gnp's,
    // in the plain model and in the load model alike.
    void graphModels_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("degree");
        QTest::newRow("chung-lu") << QStringList{"--degree", "12", "--graph-model", "chung-lu:2.5"} << 12.0;
        QTest::newRow("chung-lu, servers")
            << QStringList{"--degree", "12", "--graph-model", "chung-lu:2.5", "--servers", "2"} << 12.0;
        QTest::newRow("clustered") << QStringList{"--graph-model", "clustered:9:0.5"} << 9.0;
        QTest::newRow("clustered, servers")
            << QStringList{"--graph-model", "clustered:9:0.5", "--servers", "2"} << 9.0;
    }
    // Allows 2 % of the degree asked, 0.24 for a degree of 12. The network has 20000 nodes to
    // bring the chance deviation down to that size.
    void graphModels()
    {
        QFETCH(QStringList, args);
        QFETCH(double, degree);
        const QStringList common = {"--nodes", "20000", "--seconds", "2"};
        const QJsonObject s = summary(common + args);
        QVERIFY2(std::abs(s.value("degree").toDouble() - degree) < 0.02 * degree,
                 qPrintable(QString::number(s.value("degree").toDouble())));
        QVERIFY(s.value("delivered").toDouble() > 0);
        // The same degree from gnp: another network.
        QStringList gnp = common + QStringList{"--degree", QString::number(degree)};
        // The comparison must stay within one model, so the gnp run gets the servers that the row
        // has.
        if (args.contains("--servers"))
            gnp << "--servers"
                << "2";
        // A model name that was accepted and then ignored would give the same degree from the same
        // seed and the same edges as gnp. The count of edges tells them apart.
        QVERIFY(summary(gnp).value("edges") != s.value("edges"));
    }

    // --repeat adds the 95 % confidence interval of every figure's mean:
    // mean -/+ t(0.975, K - 1) sd / sqrt(K), the same in every format.
    void confidenceIntervals_data()
    {
        // Two runs have one degree of freedom and t = 12.706, five have four and 2.776. Forty have
        // 39, past the end of a table of 30, so they check the program's values for many runs as
        // well.
        QTest::addColumn<int>("repeat");
        QTest::newRow("2 runs") << 2;
        QTest::newRow("5 runs") << 5;
        QTest::newRow("40 runs") << 40;
    }
    void confidenceIntervals()
    {
        QFETCH(int, repeat);
        const QStringList args = {"--nodes",    "200",       "--degree",
                                  "8",          "--seconds", "2",
                                  "--summary",  "--repeat",  QString::number(repeat),
                                  "--no-timing"};
        const Result csv = run(args + QStringList{"--format", "csv"});
        QCOMPARE(csv.code, 0);
        const auto rows = csvRows(csv.out);
        // csvRows leaves out the header: the seeds come first, then mean, stddev, ci95_low and
        // ci95_high, in that order.
        QCOMPARE(rows.size(), repeat + 4);
        QCOMPARE(rows.at(repeat + 2).first, QStringLiteral("ci95_low"));
        QCOMPARE(rows.at(repeat + 3).first, QStringLiteral("ci95_high"));
        const QJsonObject doc = json(args);
        for (const QString figure : {"delivered", "sent", "edges", "stale_share", "delay_ms_mean"}) {
            double sum = 0, squares = 0;
            for (int k = 0; k < repeat; ++k)
                sum += rows.at(k).second.value(figure);
            const double mean = sum / repeat;
            for (int k = 0; k < repeat; ++k)
                squares += std::pow(rows.at(k).second.value(figure) - mean, 2);
            // The interval is worked out again from the printed rows of the seeds, not from the
            // printed deviation, so a fault in stddev would not hide one in the interval.
            const double half =
                t975(repeat - 1) * std::sqrt(squares / (repeat - 1)) / std::sqrt(double(repeat));
            // The five figures chosen differ from seed to seed. An interval of width 0 would mean
            // that a name was not found and read as 0 in every row.
            QVERIFY(half > 0);
            // The printed figures are rounded to 3 (6 for a share) decimals.
            const double within = 0.002 * half + 2e-3;
            QVERIFY2(std::abs(rows.at(repeat + 2).second.value(figure) - (mean - half)) <= within,
                     qPrintable(figure));
            QVERIFY2(std::abs(rows.at(repeat + 3).second.value(figure) - (mean + half)) <= within,
                     qPrintable(figure));
            // CSV flattens what JSON nests: delay_ms_mean is the key mean within delay_ms.
            const QStringList path =
                figure == "delay_ms_mean" ? QStringList{"delay_ms", "mean"} : QStringList{figure};
            const auto at = [&](const char *row) {
                QJsonValue v = doc.value(row);
                for (const QString &key : path)
                    v = v.toObject().value(key);
                return v.toDouble();
            };
            QVERIFY2(std::abs(at("ci95_low") - (mean - half)) <= within, qPrintable(figure));
            QVERIFY2(std::abs(at("ci95_high") - (mean + half)) <= within, qPrintable(figure));
        }
        // A parameter is its own interval.
        QCOMPARE(rows.at(repeat + 2).second.value("nodes"), 200.0);
        QCOMPARE(rows.at(repeat + 3).second.value("nodes"), 200.0);
    }

    // --until-ci runs seeds one after another and stops at the first count
    // n whose interval, t(0.975, n - 1) sd / sqrt(n) from the first n
    // seeds' figures, is within X of their mean: the count those seeds'
    // standard deviation predicts, the seeds' rows those of --repeat.
    void untilCiStops_data()
    {
        // The metrics and widths are chosen so that the runs stop at different counts, and after
        // more than three, which the test requires.
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("share");
        QTest::newRow("delivered within 5 %") << "delivered" << 0.05;
        QTest::newRow("delivered within 3 %") << "delivered" << 0.03;
        QTest::newRow("delivered within 2 %") << "delivered" << 0.02;
        QTest::newRow("mean delay within 0.5 %") << "delay_ms_mean" << 0.005;
        QTest::newRow("stale share within 4 %") << "stale_share" << 0.04;
    }
    void untilCiStops()
    {
        QFETCH(QString, metric);
        QFETCH(double, share);
        const QStringList args = {"--nodes", "200", "--degree",  "8",           "--seconds", "2",
                                  "--seed",  "11",  "--summary", "--no-timing", "--format",  "csv"};
        // The reference has to reach at least as many seeds as --until-ci will use, because its
        // rows are compared with these one by one.
        constexpr int Seeds = 150;
        const auto all = csvRows(run(args + QStringList{"--repeat", QString::number(Seeds)}).out);
        int predicted = 0;
        double sum = 0;
        for (int n = 1; n <= Seeds && predicted == 0; ++n) {
            sum += all.at(n - 1).second.value(metric);
            // One seed has no deviation, and t975(0) would read before its table, so the first
            // count that can stop is 2.
            if (n < 2)
                continue;
            const double mean = sum / n;
            double squares = 0;
            for (int k = 0; k < n; ++k)
                squares += std::pow(all.at(k).second.value(metric) - mean, 2);
            // The half-width for the first n seeds against a share of their mean; the loop ends at
            // the first n that meets it. The squares are summed anew each time because the mean
            // moves with every seed.
            if (t975(n - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(double(n)) <= share * std::abs(mean))
                predicted = n;
        }
        // Fails when the limit was not met within the reference, where predicted is still 0, and
        // when it is met so early that the rule is hardly tested.
        QVERIFY2(predicted > 3, qPrintable(QString::number(predicted)));

        const Result r = run(args + QStringList{"--until-ci", QString::number(share), "--metric", metric});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QByteArray());
        const auto rows = csvRows(r.out);
        const int runs = int(rows.size()) - 4;
        // One run either way is allowed: the prediction uses figures rounded for printing, so a
        // width close to the limit may fall on the other side of it.
        QVERIFY2(std::abs(runs - predicted) <= 1,
                 qPrintable(QString("%1 runs, %2 predicted").arg(runs).arg(predicted)));
        // Seeds count up from 11 and every figure must match, so stopping early changes how many
        // runs there are and nothing within them.
        for (int k = 0; k < runs; ++k) {
            QCOMPARE(rows.at(k).first, QString::number(11 + k));
            QCOMPARE(rows.at(k).second, all.at(k).second);
        }
        QCOMPARE(rows.at(runs).first, QStringLiteral("mean"));
    }

    // At the most runs allowed it stops and says the interval is wider.
    void untilCiCapped()
    {
        // A width of 0.001 % of the mean is out of reach in six runs, so the cap given by --repeat
        // ends them. That is still a success: status 0, the table in full, and one line on
        // standard error.
        const Result r = run({"--nodes", "100", "--seconds", "2", "--summary", "--no-timing", "--format",
                              "csv", "--until-ci", "0.00001", "--metric", "delivered", "--repeat", "6"});
        QCOMPARE(r.code, 0);
        QCOMPARE(csvRows(r.out).size(), 6 + 4);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("brisku-cli: --until-ci: after 6 runs the 95 % interval of delivered is "),
                 r.err.constData());
    }

    // --trace's lines: well-formed, within the run, and as many of each kind,
    // over the share kept, as the summary counts, within four standard
    // errors of a binomial sample (exactly, when everything is kept). Under
    // the load model a message is sent as its kind, and each line names the
    // server it happens at (servers homed by block: node u's is u S / N).
    void traceCountsAgree_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("servers");
        QTest::addColumn<QStringList>("kinds"); // those the run must have
        // The 3000 nodes appear again as a constant in the test, which uses it for node ranges and
        // home servers.
        const QStringList plain = {"--nodes", "3000", "--degree", "8", "--seconds", "4"};
        const QStringList sends = {"online", "offline", "send", "deliver"};
        const QStringList lost = sends + QStringList{"drop"};
        QTest::newRow("everything") << 1.0 << plain << 0 << sends;
        // A mean latency of 300 ms means that many messages sent during the warm-up arrive after
        // it, and some are under way at the end. The trace and the summary must draw the line at
        // the same place.
        QTest::newRow("everything, after a warm-up")
            << 1.0 << plain + QStringList{"--warmup", "2", "--latency", "exp:300"} << 0 << lost;
        QTest::newRow("a fifth") << 0.2 << plain << 0 << lost;
        QTest::newRow("2 %, a fifth lost") << 0.02 << plain + QStringList{"--drop-rate", "20"} << 0 << lost;
        QTest::newRow("chung-lu, a tenth")
            << 0.1 << plain + QStringList{"--graph-model", "chung-lu:2.5", "--drop-rate", "10"} << 0 << lost;
        const QStringList load = {"online", "offline", "notify", "drop", "deliver"};
        const QStringList homed = {"--servers", "5", "--homing", "block"};
        QTest::newRow("servers, everything, after a warm-up")
            << 1.0 << plain + homed + QStringList{"--warmup", "1"} << 5 << load;
        // Short queues and random service times make some queues overflow, which the row needs:
        // overload_drop is among the kinds that must appear.
        QTest::newRow("servers, a fifth, queues overflowing")
            << 0.2 << plain + homed + QStringList{"--service-us", "exp:150",     "--queue-limit",
                                                  "20",           "--drop-rate", "10"}
            << 5 << load + QStringList{"overload_drop"};
        QTest::newRow("servers, fan-out online, a third")
            << 1.0 / 3 << plain + homed + QStringList{"--fanout", "online", "--batch-ms", "20"} << 5
            << load + QStringList{"probe", "probe_reply"};
        QTest::newRow("fan-out online, no servers, a half")
            << 0.5 << plain + QStringList{"--fanout", "online", "--coalesce-ms", "30"} << 0
            << load + QStringList{"probe", "probe_reply"};
    }
    void traceCountsAgree()
    {
        QFETCH(double, share);
        QFETCH(QStringList, args);
        QFETCH(int, servers);
        QFETCH(QStringList, kinds);
        QTemporaryDir dir;
        const QString path = dir.filePath("trace.jsonl");
        // The trace and the counts come from the same run, so they can be compared without
        // allowing for another draw. A share of 1/3 is passed with six digits, a difference far
        // below the errors allowed.
        const QJsonObject s =
            summary(args + QStringList{"--trace", path, "--trace-share", QString::number(share)});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const bool loadModel = s.contains("notify");
        // Only the load model has "notify" in its summary. The row's kinds must agree, or the
        // wrong model ran for these arguments.
        QCOMPARE(loadModel, kinds.contains("notify"));
        const QStringList messageKinds =
            loadModel ? QStringList{"notify", "probe", "probe_reply", "drop", "overload_drop", "deliver"}
                      : QStringList{"send", "drop", "deliver"};
        const double nodes = 3000;
        // Must follow the program's block homing. With 3000 nodes and 5 servers, node 599 gives
        // 0.998 and server 0, and node 600 gives server 1.
        const auto homeOf = [&](double u) { return std::floor(u * servers / nodes); };
        QHash<QString, double> counted;
        const double seconds = args.at(args.indexOf("--seconds") + 1).toDouble();
        int lines = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            QJsonParseError error{};
            const QJsonObject e = QJsonDocument::fromJson(line, &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError && line.endsWith('\n'), line.constData());
            // The keys come out sorted. Every line has all five, with null where a field does not
            // apply, so a reader can rely on the same fields throughout.
            QCOMPARE(e.keys(), (QStringList{"buddy", "kind", "node", "server", "time"}));
            const QString kind = e.value("kind").toString();
            counted[kind] += 1;
            const double t = e.value("time").toDouble();
            // Times count from the end of the warm-up, so a line from the warm-up itself would be
            // negative or out of step with the counts below.
            QVERIFY2(t >= 0 && t < seconds, line.constData());
            const double node = e.value("node").toDouble();
            QVERIFY(node < nodes);
            const bool message = messageKinds.contains(kind);
            QVERIFY2(message || kind == "online" || kind == "offline", line.constData());
            // A switch concerns one node and has a null buddy; a message has one. Comparing the
            // two truth values checks both directions at once.
            QCOMPARE(e.value("buddy").isNull(), !message);
            const double buddy = e.value("buddy").toDouble();
            if (message)
                QVERIFY(buddy < nodes && e.value("buddy") != e.value("node"));
            // The sender's server, but for a delivery (the receiver's) and
            // an overload (the one whose queue was full).
            if (servers == 0) {
                QVERIFY2(e.value("server").isNull(), line.constData());
            } else if (kind == "deliver") {
                QVERIFY2(e.value("server").toDouble() == homeOf(buddy), line.constData());
            } else if (kind == "overload_drop") {
                // A message can pass through the queue of the sender's server and that of the
                // receiver's, so either of them may be the full one.
                const double at = e.value("server").toDouble();
                QVERIFY2(at == homeOf(node) || at == homeOf(buddy), line.constData());
            } else {
                QVERIFY2(e.value("server").toDouble() == homeOf(node), line.constData());
            }
            ++lines;
        }
        QVERIFY(lines > 0);
        // The summary counts switches and sent messages as a whole, while the trace has them by
        // kind. Kinds that the model at hand does not use count as 0.
        counted["switch"] = counted.value("online") + counted.value("offline");
        counted["sent"] = counted.value("send") + counted.value("notify") + counted.value("probe")
                          + counted.value("probe_reply");
        QList<QPair<QString, double>> expected = {{"sent", s.value("sent").toDouble()},
                                                  {"drop", s.value("dropped").toDouble()},
                                                  {"deliver", s.value("delivered").toDouble()},
                                                  {"switch", s.value("switches").toDouble()}};
        if (loadModel)
            expected += {{"notify", s.value("notify").toDouble()},
                         {"probe", s.value("probe").toDouble()},
                         {"probe_reply", s.value("probe_reply").toDouble()},
                         {"overload_drop", s.value("overload_dropped").toDouble()}};
        for (const auto &[kind, total] : expected) {
            const double scaled = counted.value(kind) / share;
            // The number kept of T events has the deviation sqrt(T s (1 - s)); dividing by s
            // scales it back to events. For 10000 events at a share of 0.2 that is 4 * 40 / 0.2 =
            // 800. At a share of 1 it is 0, so the counts must be equal.
            const double error = 4 * std::sqrt(total * share * (1 - share)) / share;
            QVERIFY2(
                std::abs(scaled - total) <= error,
                qPrintable(QString("%1: %2 scaled, %3 in the summary").arg(kind).arg(scaled).arg(total)));
        }
        // Zero traced and zero in the summary would agree above, so this makes sure that the row
        // really produced every kind it is meant to test.
        for (const QString &kind : kinds)
            QVERIFY2(counted.value(kind) > 0, qPrintable(kind + " never traced"));
    }

    // The same run keeps the same events; another seed, others.
    void traceIsTheSeeds()
    {
        QTemporaryDir dir;
        const auto traced = [&](const QString &seed, const QString &name) {
            const QString path = dir.filePath(name);
            const Result r = run({"--nodes", "300", "--seconds", "2", "--seed", seed, "--trace", path,
                                  "--trace-share", "0.3", "--no-timing"});
            QFile f(path);
            // Any failure gives empty bytes, which would make the first two traces equal; the
            // check below that the first is not empty rules that out.
            return r.code == 0 && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray a = traced("4", "a.jsonl"), b = traced("4", "b.jsonl"), c = traced("5", "c.jsonl");
        QVERIFY(!a.isEmpty());
        QCOMPARE(a, b);
        QVERIFY(a != c);
    }

    // The load model's figures in each format: its columns after the plain
    // model's, nested objects in JSON, and the plain columns of --fanout all
    // those of the plain model.
    void loadFiguresInEveryFormat()
    {
        const QStringList args = {"--nodes", "300", "--degree", "10", "--seconds", "3", "--no-timing"};
        const QStringList load = {"--servers", "3", "--service-us", "erlang:2:400", "--fanout", "online"};
        const Result csv = run(args + load + QStringList{"--format", "csv"});
        QCOMPARE(csv.code, 0);
        const QList<QByteArray> lines = csv.out.split('\n');
        const QByteArray header = lines.at(0);
        for (const char *column :
             {"notify", "probe", "probe_reply", "updates", "overload_dropped", "rate_deferred", "batches",
              "wait_ms", "service_ms", "link_ms", "utilisation_mean", "utilisation_max", "queue_mean",
              "queue_max", "peak_arrivals_100ms", "stale_ms_mean", "stale_ms_p99"})
            QVERIFY2(header.split(',').contains(column), column);
        QCOMPARE(lines.at(1).split(',').size(), header.split(',').size());
        // The summary table has them too.
        QVERIFY(lines.at(5).startsWith("seed,") && lines.at(5).contains(",utilisation_mean,"));

        const QJsonObject doc = json(args + load);
        const QJsonObject second = doc.value("seconds").toArray().at(1).toObject();
        QVERIFY(second.value("probe").toDouble() > 0);
        QVERIFY(second.value("utilisation").toObject().value("mean").toDouble() > 0);
        const QJsonObject s = doc.value("summary").toObject();
        // The load model counts what is sent by kind, and the kinds must leave nothing over.
        QCOMPARE(s.value("sent").toDouble(), s.value("notify").toDouble() + s.value("probe").toDouble()
                                                 + s.value("probe_reply").toDouble());
        // A message's delay is its waiting, its service and its time on the links. The four
        // figures are rounded to three decimals each, which can add up to 0.002, so the bound is a
        // little wider.
        QVERIFY(std::abs(s.value("delay_ms").toObject().value("mean").toDouble()
                         - s.value("wait_ms").toDouble() - s.value("service_ms").toDouble()
                         - s.value("link_ms").toDouble())
                < 0.003);
        QVERIFY(s.value("stale_ms").toObject().value("p99").toDouble() > 0);

        const Result text = run(args + load);
        QVERIFY(text.out.contains("peak_arrivals_100ms"));
        QVERIFY(text.out.contains("  utilisation_mean "));

        // The plain columns of --fanout all are the plain model's.
        const Result plain = run(args + QStringList{"--format", "csv", "--summary"});
        // --fanout all brings in the load model without changing who is told, and with no servers
        // there is no queue to wait in. The plain columns must therefore match cell for cell, with
        // the load columns only added after them.
        const Result all = run(args + QStringList{"--format", "csv", "--summary", "--fanout", "all"});
        const QList<QByteArray> p = plain.out.split('\n').at(1).split(','),
                                a = all.out.split('\n').at(1).split(',');
        QVERIFY(a.size() > p.size());
        QCOMPARE(a.mid(0, p.size()), p);
    }

    // A sweep of the coalescing window runs every point in the load model,
    // 0 (off) included, so that they share one table; more coalescing, fewer
    // updates.
    void coalescingSwept()
    {
        const Result r = run({"--nodes", "300", "--degree", "10", "--seconds", "5", "--no-timing", "--sweep",
                              "coalesce-ms=0:1000:500", "--format", "csv"});
        QCOMPARE(r.code, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        const int updates = lines.at(0).split(',').indexOf("updates");
        QVERIFY(updates > 0);
        // Starts above any count, so the first row passes and sets the mark that the next one has
        // to stay under.
        double before = HUGE_VAL;
        for (const QByteArray &line : lines.mid(1)) {
            const double u = line.split(',').at(updates).toDouble();
            // Strictly fewer for 0, 500 and 1000 ms. A window that had no effect would give equal
            // counts and fail.
            QVERIFY2(u < before, line.constData());
            before = u;
        }
    }

    // Hostile but valid: nothing crashes, and the run ends.
    void loadEdges_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no nodes") << QStringList{"--nodes", "0", "--servers", "3"};
        // Most of the servers have no node, so averages and maxima over servers must cope with
        // idle ones.
        QTest::newRow("more servers than nodes") << QStringList{"--nodes", "5", "--servers", "100000"};
        QTest::newRow("batches of 1 ns") << QStringList{"--servers", "2", "--batch-ms", "0.000001"};
        QTest::newRow("a billion updates a second") << QStringList{"--rate-limit", "1000000000"};
        QTest::newRow("one update a second, bounded queues")
            << QStringList{"--rate-limit", "1", "--servers", "1", "--queue-limit", "1"};
        QTest::newRow("every window an hour")
            << QStringList{"--coalesce-ms", "3600000", "--defer-offline-ms", "3600000",
                           "--servers",     "2",       "--batch-ms",         "3600000"};
        // The most stages accepted; 1001 is refused in loadOptionsRefused_data.
        QTest::newRow("erlang of 1000 stages")
            << QStringList{"--servers", "2", "--service-us", "erlang:1000:1"};
        QTest::newRow("no travel, all lost") << QStringList{"--servers",   "2",   "--latency", "const:0",
                                                            "--drop-rate", "100", "--fanout",  "online"};
    }
    void loadEdges()
    {
        QFETCH(QStringList, args);
        const Result r = run(args + QStringList{"--seconds", "4", "--format", "json", "--no-timing"});
        QVERIFY2(r.code == 0, r.err.constData());
        // "notify" is in the summary only under the load model, so this shows that the row's
        // options really reached it, not just that the program ended well.
        QVERIFY(QJsonDocument::fromJson(r.out).object().value("summary").toObject().contains("notify"));
    }

    void sameSeedSameBytes()
    {
        // Without --no-timing the two runs would differ in wall_seconds and events_per_second
        // although they simulate the same thing.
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
        // Three repeats from seed 10 are the runs of seeds 10, 11 and 12.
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
        // The printed mean has three decimals, and a mean of three whole numbers often has endless
        // thirds, so the expected value is rounded the same way.
        QCOMPARE(doc.value("mean").toObject().value("sent").toDouble(), std::round(mean * 1000) / 1000);
        // The sample's deviation: the squares are divided by 2, one less than the number of runs.
        // The intervals and the tests' own error bounds build on this.
        QVERIFY(std::abs(doc.value("stddev").toObject().value("sent").toDouble() - std::sqrt(sq / 2))
                < 0.001);
        // Each repeat is the run of its own seed.
        const QJsonObject eleven = summary(quick + QStringList{"--seed", "11"});
        QCOMPARE(runs.at(1).toObject().value("edges"), eleven.value("edges"));
        QCOMPARE(runs.at(1).toObject().value("sent"), eleven.value("sent"));

        const Result csv = run(quick + QStringList{"--repeat", "2", "--format", "csv"});
        const QList<QByteArray> lines = csv.out.trimmed().split('\n');
        // A header, two seeds and four rows of statistics. The order of those four is relied on by
        // the tests that read them by position.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines.at(3).startsWith("mean,"));
        QVERIFY(lines.at(4).startsWith("stddev,"));
        QVERIFY(lines.at(5).startsWith("ci95_low,"));
        QVERIFY(lines.at(6).startsWith("ci95_high,"));
    }

    // Values are compared after parsing, so these rows check which points are visited;
    // sweepValuesAsMeant checks how they are spelled.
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
        // 0.4 + 3 * 33.2 is 100.00000000000001 in doubles: TO itself, not past it.
        QTest::newRow("drop-rate, the last value rounded past TO")
            << "drop-rate=0.4:100:33.2"
            << "drop_rate" << QList<double>{0.4, 33.6, 66.8, 100};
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
            // Each point has an array of runs even when there is one run per value, so the shape
            // is the same with and without --repeat.
            const QJsonObject run = points.at(i).toObject().value("runs").toArray().at(0).toObject();
            QCOMPARE(run.value(field).toDouble(), values.at(i));
        }
        const Result csv = run(quick + QStringList{"--sweep", sweep, "--format", "csv"});
        // One line per value and a header. Without --repeat there are no statistics rows between
        // the values.
        QCOMPARE(csv.out.trimmed().split('\n').size(), values.size() + 1);
        QVERIFY(csv.out.startsWith(sweep.section('=', 0, 0).toLatin1() + ",seed,nodes,"));
    }

    void sweepWithRepeat()
    {
        const Result r =
            run(quick + QStringList{"--sweep", "drop-rate=0:100:100", "--repeat", "2", "--format", "csv"});
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 2 * 6);
        QVERIFY(lines.at(3).startsWith("0,mean,"));
        QVERIFY(lines.at(10).startsWith("100,stddev,"));
        QVERIFY(lines.at(12).startsWith("100,ci95_high,"));
    }

    // Standard error is a pipe under QProcess, so this covers the case where progress has to be
    // asked for.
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

    // The graph is drawn under the progress line too, and each stage says
    // about how long it has left.
    void progressCoversTheGraph()
    {
        // Four blocks of IDs: ten block pairs, each drawn twice.
        const QStringList args = {"--nodes", "200000",   "--degree", "4",         "--seconds",
                                  "2",       "--warmup", "1",        "--summary", "--no-timing"};
        const Result loud = run(args + QStringList{"--progress"});
        QCOMPARE(loud.code, 0);
        // The progress line is drawn again in place after a carriage return, so splitting there
        // gives one piece for each state it showed.
        const QList<QByteArray> lines = loud.err.split('\r');
        // Looks for a single state with both the start and the end. Checking the two separately
        // could find them in different states. trimmed removes blanks and line ends after the
        // text.
        const auto has = [&](const QByteArray &start, const QByteArray &end) {
            for (const QByteArray &l : lines)
                if (l.startsWith("brisku-cli: run 1/1, " + start) && l.trimmed().endsWith(end))
                    return true;
            return false;
        };
        // At 0 % and at 100 % there is no estimate of the time left, so these states end with the
        // percent sign.
        QVERIFY2(has("drawing the graph: 0 %", "%"), loud.err.constData());
        QVERIFY2(has("drawing the graph: ", "s left"), loud.err.constData());
        QVERIFY2(has("drawing the graph: 100 %", "%"), loud.err.constData());
        QVERIFY2(has("warm-up 1/1 s", "s left"), loud.err.constData());
        QVERIFY2(has("1/2 s simulated", "s left"), loud.err.constData());
        QVERIFY2(has("2/2 s simulated", "events/s"), loud.err.constData());
        // The same run without --progress must print the same bytes: showing progress may not
        // touch the draws.
        QCOMPARE(loud.out, run(args).out);
    }

    // A network read from a file: its size and shape in every format, the
    // drawn network's summary unchanged without it, and a malformed line
    // refused by number.
    void graphFile_data()
    {
        // Also used by drawnShape and scenarioFile, which have the same single column. A column
        // added here must suit all three.
        QTest::addColumn<QString>("format");
        QTest::newRow("text") << "text";
        QTest::newRow("csv") << "csv";
        QTest::newRow("json") << "json";
    }
    void graphFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("g.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A triangle 10 20 30 and 30-40; 20 10 repeats, 40 40 names 40 with itself.
        f.write("# a small network\n10 20\n20 30\n30 10\n30 40\n20 10\n40 40\n");
        // Closed before the run, since the text could still be in the buffer of this process when
        // the child opens the file.
        f.close();
        const Result r =
            run({"--graph", path, "--seconds", "3", "--summary", "--no-timing", "--format", format});
        QVERIFY2(r.code == 0, r.err.constData());
        const QString out = QString::fromUtf8(r.out);
        // By hand: the degrees are 2, 2, 3 and 1, with mean 2 and variance (0 + 0 + 1 + 1) / 4 =
        // 0.5. Nodes 10 and 20 have clustering 1. One of the three pairs of 30's buddies is
        // linked, which gives 1/3, and 40 has 0. The mean of these is 0.583333.
        const QStringList figures = {"nodes",
                                     "4",
                                     "edges",
                                     "4",
                                     "degree",
                                     "2.000",
                                     "graph_duplicates",
                                     "1",
                                     "graph_self_loops",
                                     "1",
                                     "graph_degree_variance",
                                     "0.500",
                                     "graph_degree_max",
                                     "3",
                                     "graph_clustering",
                                     "0.583333"};
        if (format == "json") {
            const QJsonObject s = QJsonDocument::fromJson(r.out).object().value("summary").toObject();
            const QJsonObject g = s.value("graph").toObject();
            QCOMPARE(s.value("nodes").toInt(), 4);
            QCOMPARE(s.value("edges").toInt(), 4);
            QCOMPARE(g.value("duplicates").toInt(), 1);
            QCOMPARE(g.value("self_loops").toInt(), 1);
            QCOMPARE(g.value("degree_variance").toDouble(), 0.5);
            QCOMPARE(g.value("degree_max").toInt(), 3);
            QCOMPARE(g.value("clustering").toDouble(), 0.583333);
        } else {
            for (int k = 0; k < figures.size(); k += 2) {
                const QString value = summaryFigure(format, out, figures[k]);
                QVERIFY2(value == figures[k + 1], qPrintable(figures[k] + " = " + value + " in\n" + out));
            }
        }
        // The load model runs on the same network.
        const QJsonObject loaded =
            summary({"--graph", path, "--servers", "2", "--seconds", "2", "--no-timing"});
        QCOMPARE(loaded.value("nodes").toInt(), 4);
        QCOMPARE(loaded.value("edges").toInt(), 4);
        QCOMPARE(loaded.value("graph").toObject().value("clustering").toDouble(), 0.583333);
        // The drawn network says nothing of its shape.
        const Result drawn = run(quick + QStringList{"--summary", "--format", format});
        // A reader of the plain summary must not find new figures there unless a graph was given,
        // so both words are looked for in the whole output.
        QVERIFY(!drawn.out.contains("graph") && !drawn.out.contains("clustering"));

        QVERIFY(f.open(QIODevice::Append));
        f.write("40 50\n40 fifty\n");
        f.close();
        const Result bad = run({"--graph", path});
        QCOMPARE(bad.code, 2);
        QCOMPARE(bad.out, QByteArray());
        QCOMPARE(QString::fromUtf8(bad.err),
                 "brisku-cli: --graph: " + path
                     + " line 9: '40 fifty' is not two node numbers (whole numbers "
                       "from 0 to 18446744073709551615) apart by spaces or tabs.\n");
    }

    // A scenario's figures in the summary: the busiest second and its
    // messages as the rows have them, in every format; a mistake refused
    // with the file and its line.
    void scenarioFile_data() { graphFile_data(); }
    void scenarioFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.toml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# everyone drops at 2 s and is back within 1 s from 4 s\n"
                "[[outage]]\nat = 2\nback = 4\nwindow = 1\n");
        f.close();
        // Switching at up to 1000 s makes ordinary switches rare within 8 s, so the outage decides
        // the figures. No loss and a latency of 1 ms leave little else to account for.
        const QStringList args = {"--nodes",   "2000",      "--degree",    "6",           "--switch-ms",
                                  "0:1000000", "--seconds", "8",           "--drop-rate", "0",
                                  "--latency", "const:1",   "--no-timing", "--scenario",  path};
        const Result json = run(args + QStringList{"--format", "json"});
        QVERIFY2(json.code == 0, json.err.constData());
        const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
        const QJsonArray rows = doc.value("seconds").toArray();
        QCOMPARE(rows.size(), 8);
        int busiest = 0;
        for (int k = 1; k < rows.size(); ++k)
            if (rows[k].toObject().value("sent").toInt() > rows[busiest].toObject().value("sent").toInt())
                busiest = k;
        QCOMPARE(busiest, 4); // the comebacks, in [4 s, 5 s)
        // Recovery: from 2 s to the end of second 6, since some of the
        // comebacks' messages still travel at 5 s.
        const double peak = rows[busiest].toObject().value("sent").toDouble();
        // All 2000 nodes come back within the window and tell 6 buddies on average: 12000
        // messages, here within 3 %, since the degree is the drawn network's.
        QVERIFY(peak > 2000 * 6 * 0.97 && peak < 2000 * 6 * 1.03);
        // The same seed and arguments as the run above, so the peak counted from its rows must be
        // the summary's to the last message.
        const Result r = run(args + QStringList{"--summary", "--format", format});
        QVERIFY2(r.code == 0, r.err.constData());
        const QString out = QString::fromUtf8(r.out);
        // The index 4 is the second printed as 5. The figures are in pairs, and the recovery, from
        // 2 s to 6 s, has three decimals.
        const QStringList figures = {"scenario_peak_sent",   QString::number(peak, 'f', 0),
                                     "scenario_peak_second", "5",
                                     "scenario_recovery_s",  "4.000"};
        for (int k = 0; k < figures.size(); k += 2) {
            QString value;
            if (format == "json") {
                const QJsonObject sc = QJsonDocument::fromJson(r.out)
                                           .object()
                                           .value("summary")
                                           .toObject()
                                           .value("scenario")
                                           .toObject();
                // mid(9) cuts "scenario_" off, because in JSON the object's name already says it.
                // k is 4 for the recovery, the one figure with decimals.
                value = QString::number(sc.value(figures[k].mid(9)).toDouble(), 'f', k == 4 ? 3 : 0);
            } else {
                value = summaryFigure(format, out, figures[k]);
            }
            QVERIFY2(value == figures[k + 1], qPrintable(figures[k] + " = " + value + " in\n" + out));
        }
        // Without a scenario the summary has none of it.
        QVERIFY(!run(quick + QStringList{"--summary", "--format", format}).out.contains("scenario"));

        QVERIFY(f.open(QIODevice::Append));
        f.write("[[wave]]\nat = 3\nshare = 2\n");
        f.close();
        const Result bad = run({"--scenario", path});
        QCOMPARE(bad.code, 2);
        QCOMPARE(bad.out, QByteArray());
        QCOMPARE(QString::fromUtf8(bad.err),
                 "brisku-cli: --scenario: " + path + ":8: wave.share: 2 is not a share from 0 to 1\n");
    }

    // named is text that must stand somewhere in the reason: mostly the option, but the path or
    // the line number where that says more. Each row should have one mistake only, or it would not
    // be clear which one was caught.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("negative nodes") << QStringList{"--nodes", "-1"} << "--nodes";
        // The limit is 100000000, so this is the first number refused.
        QTest::newRow("too many nodes") << QStringList{"--nodes", "100000001"} << "--nodes";
        QTest::newRow("nodes not a number") << QStringList{"--nodes", "ten"} << "--nodes";
        QTest::newRow("drop rate above 100") << QStringList{"--drop-rate", "101"} << "--drop-rate";
        QTest::newRow("drop rate below 0") << QStringList{"--drop-rate", "-0.5"} << "--drop-rate";
        QTest::newRow("switch A > B") << QStringList{"--switch-ms", "500:100"} << "--switch-ms";
        QTest::newRow("switch never") << QStringList{"--switch-ms", "0:0"} << "--switch-ms";
        // A mean of 0.0005 ms over 10000 s would be 20 billion switches per node.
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
        // Within the limits of each option taken alone; only the estimate of the whole run's
        // memory can refuse it.
        QTest::newRow("more memory than the machine")
            << QStringList{"--nodes", "100000000", "--degree", "5000"} << "--nodes";
        QTest::newRow("format") << QStringList{"--format", "xml"} << "--format";
        QTest::newRow("repeat 0") << QStringList{"--repeat", "0"} << "--repeat";
        QTest::newRow("sweep name") << QStringList{"--sweep", "colour=1:2:1"} << "--sweep";
        QTest::newRow("sweep step 0") << QStringList{"--sweep", "nodes=1:2:0"} << "--sweep";
        QTest::newRow("sweep backwards") << QStringList{"--sweep", "nodes=5:2:1"} << "--sweep";
        // The sweep itself is well formed, so the reason names the option whose range the value
        // leaves.
        QTest::newRow("sweep out of range") << QStringList{"--sweep", "drop-rate=90:110:10"} << "--drop-rate";
        QTest::newRow("sweep fractional nodes") << QStringList{"--sweep", "nodes=1:2:0.5"} << "--sweep";
        QTest::newRow("seconds negative") << QStringList{"--seconds", "-5"} << "--seconds";
        QTest::newRow("seed negative") << QStringList{"--seed", "-5"} << "--seed";
        QTest::newRow("warm-up negative") << QStringList{"--warmup", "-1"} << "--warmup";
        QTest::newRow("warm-up NaN") << QStringList{"--warmup", "nan"} << "--warmup";
        QTest::newRow("warm-up a fraction") << QStringList{"--warmup", "1.5"} << "--warmup";
        QTest::newRow("warm-up beyond the longest run") << QStringList{"--warmup", "10000001"} << "--warmup";
        QTest::newRow("warm-up past 64 bits")
            << QStringList{"--warmup", "99999999999999999999"} << "--warmup";
        // The warm-up's switches count against a node's numbering too.
        QTest::newRow("switch too often for the warm-up and the run")
            << QStringList{"--switch-ms", "0:0.001", "--seconds", "5000", "--warmup", "5000"}
            << "--switch-ms";
        QTest::newRow("missing value") << QStringList{"--nodes"} << "--nodes";
        QTest::newRow("graph, no value") << QStringList{"--graph"} << "--graph";
        // An empty value given with an equals sign is a different case from no value at all, and
        // must not end in opening a file with no name.
        QTest::newRow("graph, empty name") << QStringList{"--graph="} << "--graph";
        QTest::newRow("graph, no such file")
            << QStringList{"--graph", "/nonexistent/g.txt"} << "/nonexistent/g.txt";
        QTest::newRow("graph, a folder") << QStringList{"--graph", "/"} << "--graph";
        // Uses the program's own binary as a file that is surely there and is not text.
        QTest::newRow("graph, binary") << QStringList{"--graph", BRISKU_CLI} << "line 1";
        // /dev/null can be opened and read, so the file itself gives no reason to refuse; what is
        // left is that the two options exclude each other.
        QTest::newRow("graph and nodes") << QStringList{"--graph", "/dev/null", "--nodes", "5"} << "--nodes";
        QTest::newRow("graph and degree")
            << QStringList{"--degree", "3", "--graph", "/dev/null"} << "--degree";
        QTest::newRow("graph and probability")
            << QStringList{"--graph", "/dev/null", "--buddy-prob", "0.1"} << "--buddy-prob";
        QTest::newRow("graph, nodes swept")
            << QStringList{"--graph", "/dev/null", "--sweep", "nodes=1:3:1"} << "nodes cannot be swept";
        QTest::newRow("scenario, no value") << QStringList{"--scenario"} << "--scenario";
        QTest::newRow("scenario, no such file")
            << QStringList{"--scenario", "/nonexistent/s.toml"} << "/nonexistent/s.toml";
        QTest::newRow("scenario, a folder") << QStringList{"--scenario", "/"} << "--scenario";
        QTest::newRow("scenario, binary") << QStringList{"--scenario", BRISKU_CLI} << ":1: ";
        QTest::newRow("scenario, a server beyond --servers")
            << QStringList{"--scenario", QFINDTESTDATA("../../examples/scenarios/server-restart.toml"),
                           "--servers", "2"}
            << "--scenario: line 4: the outage of server 3 needs more than --servers 2";
        QTest::newRow("graph model unknown") << QStringList{"--graph-model", "ba"} << "--graph-model";
        QTest::newRow("graph model, exponent 2")
            << QStringList{"--graph-model", "chung-lu:2"} << "--graph-model";
        QTest::newRow("graph model, clustering above 1")
            << QStringList{"--graph-model", "clustered:8:1.2"} << "--graph-model";
        QTest::newRow("graph model, clustering out of reach")
            << QStringList{"--graph-model", "clustered:1.5:0.9", "--nodes", "1000"} << "is beyond the";
        // Among 20 nodes a node can have at most 19 buddies, so a mean degree of 50 cannot be
        // reached.
        QTest::newRow("graph model, degree beyond the nodes")
            << QStringList{"--graph-model", "clustered:50:0.5", "--nodes", "20"} << "--graph-model";
        QTest::newRow("graph model, more memory than the machine")
            << QStringList{"--graph-model", "clustered:5000:0.5", "--nodes", "100000000"}
            << "--nodes/--graph-model";
        QTest::newRow("graph model and graph")
            << QStringList{"--graph", "/dev/null", "--graph-model", "gnp"} << "--graph-model";
        QTest::newRow("clustered and degree")
            << QStringList{"--graph-model", "clustered:8:0.2", "--degree", "3"} << "--degree";
        QTest::newRow("clustered and probability")
            << QStringList{"--buddy-prob", "0.1", "--graph-model", "clustered:8:0.2"} << "--buddy-prob";
        QTest::newRow("clustered, degree swept")
            << QStringList{"--graph-model", "clustered:8:0.2", "--sweep", "degree=1:3:1"}
            << "degree cannot be swept";
        QTest::newRow("until-ci without a metric") << QStringList{"--until-ci", "0.01"} << "--until-ci";
        QTest::newRow("metric without until-ci") << QStringList{"--metric", "delivered"} << "--metric";
        QTest::newRow("until-ci 0") << QStringList{"--until-ci", "0", "--metric", "sent"} << "--until-ci";
        QTest::newRow("until-ci above 1")
            << QStringList{"--until-ci", "1.5", "--metric", "sent"} << "--until-ci";
        QTest::newRow("until-ci, unknown metric")
            << QStringList{"--until-ci", "0.01", "--metric", "speed"} << "--metric";
        QTest::newRow("until-ci, a load figure without servers")
            << QStringList{"--until-ci", "0.01", "--metric", "utilisation_mean"} << "--metric";
        QTest::newRow("until-ci and a sweep")
            << QStringList{"--until-ci", "0.01", "--metric", "sent", "--sweep", "nodes=1:3:1"}
            << "--until-ci";
        QTest::newRow("trace, no such folder") << QStringList{"--trace", "/nonexistent/t.jsonl"} << "--trace";
        QTest::newRow("trace with repeat") << QStringList{"--trace", "t.jsonl", "--repeat", "2"} << "--trace";
        QTest::newRow("trace share without trace") << QStringList{"--trace-share", "0.5"} << "--trace-share";
        QTest::newRow("trace share above 1")
            << QStringList{"--trace", "t.jsonl", "--trace-share", "1.5"} << "--trace-share";
        // --trace takes the next argument as its value, whatever it is. Checking the name's ending
        // catches a forgotten value that would otherwise swallow the next option and create a file
        // called --nodes.
        QTest::newRow("trace, not a JSON-lines name") << QStringList{"--trace", "--nodes"} << "--trace";
        QTest::newRow("unknown option") << QStringList{"--colour"} << "--colour";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        refusedInOneLine(run(args), named, false);
    }

    // The load model's options are refused alike, each naming the option at
    // fault first.
    void loadOptionsRefused_data()
    {
        // Every reason here must begin with the text in named. Where two options together are at
        // fault, they are joined by a slash as the program prints them.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("no servers") << QStringList{"--servers", "0"} << "--servers";
        QTest::newRow("too many servers") << QStringList{"--servers", "100001"} << "--servers";
        QTest::newRow("servers not a number") << QStringList{"--servers", "two"} << "--servers";
        QTest::newRow("homing unknown") << QStringList{"--servers", "2", "--homing", "hash"} << "--homing";
        QTest::newRow("homing without servers") << QStringList{"--homing", "block"} << "--homing";
        QTest::newRow("service without servers") << QStringList{"--service-us", "exp:5"} << "--service-us";
        QTest::newRow("erlang of no stage")
            << QStringList{"--servers", "1", "--service-us", "erlang:0:5"} << "--service-us";
        QTest::newRow("erlang of 1001 stages")
            << QStringList{"--servers", "1", "--service-us", "erlang:1001:5"} << "--service-us";
        // Too large for a double, so it reads as infinity. It must be refused as out of range, not
        // carried into the service times.
        QTest::newRow("service of 10^400 us")
            << QStringList{"--servers", "1", "--service-us", "const:1e400"} << "--service-us";
        // 2000000000 us is 2000 s, twice what is allowed, though an ordinary number for a double.
        QTest::newRow("service above 1000 s")
            << QStringList{"--servers", "1", "--service-us", "const:2000000000"} << "--service-us";
        QTest::newRow("queue limit 0")
            << QStringList{"--servers", "1", "--queue-limit", "0"} << "--queue-limit";
        QTest::newRow("queue limit without servers") << QStringList{"--queue-limit", "5"} << "--queue-limit";
        QTest::newRow("fanout unknown") << QStringList{"--fanout", "some"} << "--fanout";
        QTest::newRow("coalescing below 0") << QStringList{"--coalesce-ms", "-1"} << "--coalesce-ms";
        QTest::newRow("coalescing past an hour")
            << QStringList{"--coalesce-ms", "3600001"} << "--coalesce-ms";
        QTest::newRow("coalescing not a number") << QStringList{"--coalesce-ms", "nan"} << "--coalesce-ms";
        QTest::newRow("deferral infinite")
            << QStringList{"--defer-offline-ms", "inf"} << "--defer-offline-ms";
        QTest::newRow("rate limit 0") << QStringList{"--rate-limit", "0"} << "--rate-limit";
        QTest::newRow("rate limit huge")
            << QStringList{"--rate-limit", "99999999999999999999"} << "--rate-limit";
        QTest::newRow("batches without servers") << QStringList{"--batch-ms", "10"} << "--batch-ms";
        // The first two values, 3599999 and 3600000, are allowed; the third is one past the hour.
        // All values are checked before the first run starts.
        QTest::newRow("swept coalescing past an hour")
            << QStringList{"--sweep", "coalesce-ms=3599999:3600002:1"} << "--coalesce-ms";
        // About 50000 switches a second to 50 buddies each are 2.5 million messages a second,
        // against the 1000 that one server handles at 1 ms each. Without a queue limit the backlog
        // grows for the whole run.
        QTest::newRow("overloaded queues without bound: memory")
            << QStringList{"--nodes", "100000",    "--degree", "50",           "--seconds",
                           "10000",   "--servers", "1",        "--service-us", "const:1000"}
            << "--service-us/--queue-limit";
    }
    void loadOptionsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        refusedInOneLine(run(args), named, true);
    }

    // What cannot be run is refused before anything runs, with one line: the
    // exact line, or a pattern where it holds this machine's figures.
    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("limitKib"); // ulimit -v, 0 for none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // The column holds a regular expression, so fixed lines are escaped; rows with figures of
        // the machine write their pattern out and escape brackets and dots themselves.
        const auto exact = [](const char *text) {
            return QRegularExpression::escape(QString::fromUtf8(text));
        };
        // 5 + 1e-300 is 5 in doubles, so stepping would not advance. It is refused even though
        // FROM equals TO and one value would do.
        QTest::newRow("sweep step below the value's resolution")
            << QStringList{"--sweep", "drop-rate=5:5:1e-300"} << 0 << 2
            << exact("brisku-cli: --sweep: the step 1e-300 does not move the value from 5");
        QTest::newRow("sweep of seconds, step lost")
            << QStringList{"--sweep", "seconds=1:1:1e-300"} << 0 << 2
            << exact("brisku-cli: --sweep: the step 1e-300 does not move the value from 1");
        // 2^53 - 2, 2^53 - 1, 2^53, and 2^53 + 1 rounds back to 2^53.
        QTest::newRow("sweep step lost in rounding on the way")
            << QStringList{"--sweep", "degree=9007199254740990:9007199254741000:1"} << 0 << 2
            << exact("brisku-cli: --sweep: the step 1 does not move the value from 9007199254740992");
        // From 0 to 100 by 0.01 are 10001 values, which alone are allowed; times 100000 repeats
        // they make 1000100000 runs.
        QTest::newRow("sweep times repeats, 10^9 runs")
            << QStringList{"--sweep", "drop-rate=0:100:0.01", "--repeat", "100000"} << 0 << 2
            << exact("brisku-cli: --sweep/--repeat: 10001 values times 100000 repeats are 1000100000 runs, "
                     "more than the 100000 allowed");
        // 2 * 50001 is 100002, the nearest that two values can come above the limit.
        // runsUpToTheLimit runs the 100000 just below.
        QTest::newRow("one run over the limit")
            << QStringList{"--repeat", "50001", "--sweep", "seconds=1:2:1"} << 0 << 2
            << exact("brisku-cli: --sweep/--repeat: 2 values times 50001 repeats are 100002 runs, more than "
                     "the 100000 allowed");
        // Converting 1e20 to a 64-bit integer is undefined in C++, so the range has to be checked
        // on the double. The step of 1e5 is well above the spacing of doubles there, 16384, so the
        // row is not refused for its step instead.
        QTest::newRow("swept nodes beyond a long")
            << QStringList{"--sweep", "nodes=1e20:1e20:1e5"} << 0 << 2
            << exact("brisku-cli: --nodes: '1e+20' is not a whole number from 0 to 100000000 (in --sweep)");
        QTest::newRow("swept nodes below a long")
            << QStringList{"--sweep", "nodes=-1e19:-1e19:1e5"} << 0 << 2
            << exact("brisku-cli: --nodes: '-1e+19' is not a whole number from 0 to 100000000 (in --sweep)");
        QTest::newRow("swept seconds beyond a long")
            << QStringList{"--sweep", "seconds=1e19:1e19:1e5"} << 0 << 2
            << exact("brisku-cli: --seconds: '1e+19' is not a whole number from 0 to 10000000 (in --sweep)");
        // A swept value is refused in the words of its option given alone.
        QTest::newRow("swept drop rate above 100")
            << QStringList{"--sweep", "drop-rate=90:110:10"} << 0 << 2
            << exact("brisku-cli: --drop-rate: '110' is not a percentage from 0 to 100 (in --sweep)");
        QTest::newRow("swept nodes not whole")
            << QStringList{"--sweep", "nodes=1:2:0.5"} << 0 << 2
            << exact("brisku-cli: --nodes: '1.5' is not a whole number from 0 to 100000000 (in --sweep)");
        // A flag with a value must not be taken as the plain flag: --summary=no would then do the
        // opposite of what it says.
        QTest::newRow("flag given a value: summary")
            << QStringList{"--summary=no"} << 0 << 2
            << exact("brisku-cli: --summary: takes no value ('--summary=no' given)");
        QTest::newRow("flag given a value: no-timing")
            << QStringList{"--no-timing=false"} << 0 << 2
            << exact("brisku-cli: --no-timing: takes no value ('--no-timing=false' given)");
        QTest::newRow("flag given a value: progress")
            << QStringList{"--progress=0"} << 0 << 2
            << exact("brisku-cli: --progress: takes no value ('--progress=0' given)");
        QTest::newRow("flag given a value: help")
            << QStringList{"--help=me"} << 0 << 2
            << exact("brisku-cli: --help: takes no value ('--help=me' given)");
        // Printed raw, the newline would make a second line that looks like one of the program's
        // own. As \x0a it stays within the one line.
        QTest::newRow("newline in an argument")
            << QStringList{"--nodes=1\nbrisku-cli: all is well"} << 0 << 2
            << exact("brisku-cli: --nodes: '1\\x0abrisku-cli: all is well' is not a whole number from 0 to "
                     "100000000");
        QTest::newRow("terminal escape as an option")
            << QStringList{"\x1b]0;owned\x07"} << 0 << 2
            << exact("brisku-cli: \\x1b]0;owned\\x07: unknown option");
        // U+009B, the one-character CSI of terminals that read C1 controls.
        QTest::newRow("C1 control as an option") << QStringList{QString::fromUtf8("--\u009b2J")} << 0 << 2
                                                 << exact("brisku-cli: --\\xc2\\x9b2J: unknown option");
        // A name refused only once the runs are planned is quoted as harmlessly.
        QTest::newRow("terminal escape as a metric")
            << QStringList{"--until-ci", "0.05", "--metric", "delay\x1b[2J", "--repeat", "30"} << 0 << 2
            << "brisku-cli: --metric: 'delay\\\\x1b\\[2J' is not a figure of these runs' summary "
               "\\([a-z_0-9., ]+\\)";
        // The quotes in the reason make an empty argument visible; without them nothing would
        // stand between the colons.
        QTest::newRow("empty argument")
            << QStringList{""} << 0 << 2 << exact("brisku-cli: '': unknown option");
        QTest::newRow("swept degree below 0")
            << QStringList{"--sweep", "degree=-1:1:1"} << 0 << 2
            << exact("brisku-cli: --degree: '-1' is not a number of 0 or more (in --sweep)");
        // Both figures depend on the machine or the estimate, so the pattern fixes the words and
        // units and leaves the numbers open.
        QTest::newRow("more memory than is available")
            << QStringList{"--nodes", "100000000", "--degree", "5000"} << 0 << 2
            << "brisku-cli: --nodes/--degree: the run needs about [0-9.]+ GiB, more than the [0-9.]+ [GM]iB "
               "available on this machine";
        QTest::newRow("more memory than is available, by probability")
            << QStringList{"--nodes", "100000000", "--buddy-prob", "0.001"} << 0 << 2
            << "brisku-cli: --nodes/--buddy-prob: the run needs about [0-9.]+ GiB, more than the [0-9.]+ "
               "[GM]iB "
               "available on this machine";
#if !defined(__SANITIZE_ADDRESS__)
        // The address space a process may take: ulimit -v.
        QTest::newRow("nodes beyond the address-space limit")
            << QStringList{"--nodes", "100000000", "--degree", "1", "--seconds", "1"} << 3000000 << 2
            << "brisku-cli: --nodes: the run needs about 5\\.3 GiB, more than the 2\\.[0-9] GiB this process "
               "may "
               "still map \\(its address-space limit, ulimit -v\\)";
        // 1000 nodes switching every 10 ms on average send 2.5 million messages a second to 25
        // buddies each. At 20 s of travel about 50 million are under way at once, so the reason
        // names switching and latency, not the nodes.
        QTest::newRow("messages in flight beyond the limit")
            << QStringList{"--nodes", "1000",      "--degree",    "25",        "--switch-ms",
                           "0:20",    "--latency", "const:20000", "--seconds", "30"}
            << 400000 << 2
            << "brisku-cli: --switch-ms/--latency: the run needs about [0-9.]+ GiB, more than the [0-9]+ MiB "
               "this process may still map \\(its address-space limit, ulimit -v\\)";
        // With no nodes there is no network and no message; the ten million rows kept for the
        // seconds are the whole need.
        QTest::newRow("rows of the seconds beyond the limit")
            << QStringList{"--nodes", "0", "--seconds", "10000000"} << 400000 << 2
            << "brisku-cli: --seconds: the run needs about 3\\.3 GiB, more than the [0-9]+ MiB this process "
               "may still map \\(its address-space limit, ulimit -v\\)";
        // Within the estimate, but the messages' lists grow past it.
        QTest::newRow("out of memory while running")
            << QStringList{"--nodes", "1000",      "--degree",   "25",        "--switch-ms",
                           "0:20",    "--latency", "const:5000", "--seconds", "3"}
            << 400000 << 1 << exact("brisku-cli: out of memory");
#endif
    }
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, limitKib);
        QFETCH(int, code);
        QFETCH(QString, line);
        const QStringList all = QStringList{"--summary", "--no-timing"} + args;
        const Result r = run(all, limitKib);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QByteArray());
        // Anchored at both ends, so standard error must be this one line with its line end and
        // nothing before or after it.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(line + "\n"));
        QVERIFY2(pattern.match(QString::fromUtf8(r.err)).hasMatch(), r.err.constData());
    }

    // A run that fails after its progress was shown says why on a line of its
    // own, not at the end of the last progress line.
    void progressThenOutOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer needs the address space that ulimit -v takes away");
#endif
        // The same run as "out of memory while running" in refused_data, with the progress shown.
        // A change to one most likely applies to the other.
        const Result r = run({"--summary", "--no-timing", "--progress", "--nodes", "1000", "--degree", "25",
                              "--switch-ms", "0:20", "--latency", "const:5000", "--seconds", "3"},
                             400000);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.startsWith("\rbrisku-cli: run 1/1, "), r.err.constData());
        // Shows that memory ran out after at least one simulated second, so there really was a
        // progress line to end.
        QVERIFY2(r.err.contains("1/3 s simulated"), r.err.constData());
        const QByteArray line = "brisku-cli: out of memory\n";
        // The newline before the reason is what moves it off the progress line, which ends without
        // one. The count below makes sure that the reason is not given twice.
        QVERIFY2(r.err.endsWith("\n" + line), r.err.constData());
        QCOMPARE(r.err.count(line), 1);
    }

    // Bytes that are not UTF-8 are shown as \xNN too, so that the reason
    // stays text. A shell passes them, as QProcess cannot.
    void notUtf8()
    {
        QProcess p;
        // The octal escapes are the bytes ff, c0 and af, none of which can stand there in valid
        // UTF-8. The outer shell makes them with printf and then hands its place to brisku-cli, so
        // the exit code is the program's.
        p.start("sh", {"-c", "exec \"$0\" \"$(printf '\\377\\300\\257-x')\"", QStringLiteral(BRISKU_CLI)});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitCode(), 2);
        QCOMPARE(p.readAllStandardError(), QByteArray("brisku-cli: \\xff\\xc0\\xaf-x: unknown option\n"));
    }

    // The machine's figure is what it has available, not all it has.
    void availableMemory()
    {
        // Asks for far more than a machine has, because the refusal is where the program tells how
        // much is available.
        const Result r = run({"--nodes", "100000000", "--degree", "5000"});
        QCOMPARE(r.code, 2);
        const QRegularExpressionMatch m =
            QRegularExpression("more than the ([0-9.]+) GiB available on this machine\n$").match(r.err);
        QVERIFY2(m.hasMatch(), r.err.constData());
        QFile meminfo("/proc/meminfo");
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch kib =
            QRegularExpression("MemAvailable:\\s+([0-9]+) kB").match(QString::fromLatin1(meminfo.readAll()));
        QVERIFY(kib.hasMatch());
        // /proc/meminfo counts in units of 1024 bytes although it writes kB, so two divisions by
        // 1024 give GiB.
        const double said = m.captured(1).toDouble(),
                     available = kib.captured(1).toDouble() / (1024.0 * 1024.0);
        // The two readings are taken one after the other while other processes come and go, so 15
        // % and 0.1 GiB are allowed between them.
        QVERIFY2(std::abs(said - available) < 0.15 * available + 0.1,
                 qPrintable(QStringLiteral("said %1 GiB, MemAvailable %2 GiB").arg(said).arg(available)));
    }

    // The most runs allowed still run.
    void runsUpToTheLimit()
    {
        // Two values times 50000 repeats are exactly the 100000 allowed. No nodes and no seconds
        // keep each run almost free, so what is tested is the counting.
        const Result r = run({"--nodes", "0", "--seconds", "0", "--sweep", "drop-rate=0:1:1", "--repeat",
                              "50000", "--format", "csv", "--no-timing"});
        QCOMPARE(r.code, 0);
        // The header, then for each value 50000 seeds and the four rows of statistics.
        QCOMPARE(r.out.count('\n'), 1 + 2 * (50000 + 4));
    }

    void help()
    {
        const Result r = run({"--help"});
        QCOMPARE(r.code, 0);
        // A list of options that must be mentioned, not a full one: an option missing from it can
        // be missing from the help without failing here.
        for (const char *o :
             {"--nodes", "--degree", "--buddy-prob", "--drop-rate", "--seconds", "--seed", "--switch-ms",
              "--latency", "--format", "--summary", "--repeat", "--sweep", "--progress", "--warmup"})
            QVERIFY2(r.out.contains(o), o);
        // The limits of a command line, stated where the options are.
        QVERIFY(r.out.contains("at most 10001 values; with --repeat at most 100000 runs in all"));
        QVERIFY(r.out.contains("ulimit -v"));
        // What the percentiles can be trusted to.
        QVERIFY(r.out.contains("interpolated within histogram buckets under 0.8 % wide"));
    }

    // What was printed but never reached standard output (a full disk, a
    // closed descriptor) ends the run with one line saying so.
    void outputFailures_data()
    {
        // Each kind of output is tried with both failures, since --help and --version print by a
        // different way from the runs.
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("args");
        const QList<QPair<const char *, QStringList>> runs = {
            {"text", quick},
            {"csv", quick + QStringList{"--format", "csv"}},
            {"json", quick + QStringList{"--format", "json"}},
            {"summary", quick + QStringList{"--summary"}},
            {"sweep", quick + QStringList{"--sweep", "drop-rate=0:10:10", "--format", "csv"}},
            {"help", {"--help"}},
            {"version", {"--version"}},
        };
        for (const auto &[name, args] : runs) {
            QTest::addRow("%s, /dev/full", name) << false << args;
            QTest::addRow("%s, closed", name) << true << args;
        }
    }

    void outputFailures()
    {
        QFETCH(bool, closed);
        QFETCH(QStringList, args);
        QProcess p;
        // Runs in the child between fork and exec, where only calls that are allowed after a fork
        // may be made; close is one of them. Closing the descriptor there leaves this process's
        // own standard output alone.
        if (closed)
            p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        else
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(BRISKU_CLI), args);
        QVERIFY(p.waitForStarted());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The run itself went well, but its result was lost, so it must not end with 0; a script
        // that checks the status would take a cut file for a whole one.
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 closed ? QByteArray("brisku-cli: cannot write the output: standard output is closed\n")
                        : QByteArray("brisku-cli: cannot write the output: No space left on device\n"));
    }
};

// No application object is needed, because QProcess is used here only through its blocking waits
// and no event loop runs. The moc file is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestBriskuCli)
#include "tst_brisku_cli.moc"
