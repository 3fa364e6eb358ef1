// Scenario files: their reading (every mistake refused with its line), the
// session lengths' draws, and each kind of phase against its own
// expectation in whole runs.

#include <QTest>

#include <cmath>
#include <memory>

#include "loadsimulation.h"
#include "randomstream.h"
#include "report.h"
#include "scenario.h"
#include "simulation.h"

using namespace presence;

namespace {

std::shared_ptr<const Scenario> scenarioOf(const std::string &text)
{
    auto sc = std::make_shared<Scenario>();
    const std::string why = readScenario(text, "test.toml", sc.get());
    if (!why.empty())
        qFatal("the fixture is refused: %s", why.c_str());
    return sc;
}

// A network whose own switching is so slow (a mean of 5000 s) that a
// second holds almost nothing but the scenario's messages.
Parameters quiet(std::int64_t nodes, double degree, const std::string &scenario)
{
    Parameters p;
    p.nodes = nodes;
    p.buddyProb = Parameters::probabilityForDegree(degree, nodes);
    p.dropRate = 0;
    p.seconds = 14;
    p.seed = 11;
    p.switchLow = 0;
    p.switchHigh = 10000000 * Millisecond;
    p.scenario = scenarioOf(scenario);
    return p;
}

// A drawn network of today's switching, with a scenario to come.
Parameters network(std::int64_t nodes, double degree, std::int64_t seconds, std::uint64_t seed)
{
    Parameters p;
    p.nodes = nodes;
    p.buddyProb = Parameters::probabilityForDegree(degree, nodes);
    p.seconds = seconds;
    p.seed = seed;
    return p;
}

struct Moments {
    double mean = 0, variance = 0;
};

template <typename Draw> Moments momentsOf(int n, Draw draw)
{
    double sum = 0, squares = 0;
    for (int k = 0; k < n; ++k) {
        const double v = draw();
        sum += v;
        squares += v * v;
    }
    Moments m;
    m.mean = sum / n;
    m.variance = (squares - sum * sum / n) / (n - 1);
    return m;
}

} // namespace

class TestPresenceScenario : public QObject
{
    Q_OBJECT

private slots:
    void mistakes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("not TOML") << "[[outage]]\nat = 1\nback = = 2\n" << 3 << "";
        QTest::newRow("unknown table") << "\n\n[outages]\nat = 1\n" << 3 << "'outages' is not one of";
        QTest::newRow("unknown key") << "[[wave]]\nat = 1\nshares = 0.5\n" << 3 << "'shares' is not one of";
        QTest::newRow("at missing") << "# x\n[[outage]]\nback = 3\n" << 2 << "'at' is missing";
        QTest::newRow("back missing") << "[[outage]]\nat = 3\n" << 1 << "'back' is missing";
        QTest::newRow("back before at") << "[[outage]]\nat = 3\nback = 2\n" << 3 << "comes before";
        QTest::newRow("negative time") << "[[wave]]\n\nat = -1\n" << 3 << "not a number of seconds";
        QTest::newRow("time as text") << "[[wave]]\nat = \"10\"\n" << 2 << "must be a number";
        QTest::newRow("share above 1") << "[[wave]]\nat = 1\nshare = 1.5\n" << 3 << "not a share";
        QTest::newRow("spread unknown") << "[[outage]]\nat = 1\nback = 2\nspread = \"normal\"\n"
                                        << 4 << "\"uniform\" or \"exponential\"";
        QTest::newRow("server negative") << "[[outage]]\nat = 1\nback = 2\nserver = -3\n" << 4 << "server";
        QTest::newRow("outage as table") << "[outage]\nat = 1\n" << 1 << "[[outage]]";
        QTest::newRow("session form") << "[sessions]\nonline = \"gauss:1:2\"\noffline = \"uniform:0:4\"\n"
                                      << 2 << "not uniform, lognormal";
        QTest::newRow("session missing") << "\n[sessions]\nonline = \"uniform:0:4\"\n" << 2 << "'offline'";
        QTest::newRow("pareto alpha 1") << "[sessions]\nonline = \"uniform:0:4\"\noffline = \"pareto:1:5\"\n"
                                        << 3 << "finite mean";
        QTest::newRow("lognormal sigma 0")
            << "[sessions]\nonline = \"lognormal:3:0\"\noffline = \"uniform:0:4\"\n"
            << 2 << "SIGMA";
        QTest::newRow("weibull one number")
            << "[sessions]\nonline = \"weibull:2\"\noffline = \"uniform:0:4\"\n"
            << 2 << "weibull:K:L";
        QTest::newRow("uniform reversed")
            << "[sessions]\nonline = \"uniform:5:4\"\noffline = \"uniform:0:4\"\n"
            << 2 << "A <= B";
        QTest::newRow("rate lengths") << "[rate]\nat = [0, 10]\nfactor = [1]\n"
                                      << 3 << "1 factors for 2 times";
        QTest::newRow("rate not rising") << "[rate]\nat = [0,\n 10,\n 10]\nfactor = [1, 2, 3]\n"
                                         << 4 << "rise";
        QTest::newRow("rate factor 0") << "[rate]\nat = [0]\nfactor = [\n0]\n" << 4 << "not above 0";
        QTest::newRow("rate not a list") << "[rate]\nat = 5\nfactor = [1]\n" << 2 << "list of seconds";
    }
    void mistakes()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        Scenario sc;
        sc.rate.push_back({7, 3.0}); // a refusal leaves what was there
        const std::string why = readScenario(text.toStdString(), "plan.toml", &sc);
        const QString got = QString::fromStdString(why);
        QVERIFY2(got.startsWith(QStringLiteral("plan.toml:%1: ").arg(line)), qPrintable(got));
        QVERIFY2(got.contains(says), qPrintable(got));
        QCOMPARE(sc.rate.size(), std::size_t(1));
    }

    void exampleParses()
    {
        const QString path = QFINDTESTDATA("../../examples/scenarios/restart-storm.toml");
        QVERIFY(!path.isEmpty());
        Scenario sc;
        const std::string why = readScenarioFile(path.toStdString(), &sc);
        QVERIFY2(why.empty(), why.c_str());
        QCOMPARE(sc.phases.size(), std::size_t(2));
        QCOMPARE(sc.phases[0].kind, Phase::Outage);
        QCOMPARE(sc.phases[0].at, 20 * Second);
        QCOMPARE(sc.phases[0].back, 30 * Second);
        QCOMPARE(sc.phases[1].kind, Phase::Wave);
        QVERIFY(sc.sessions);
        QCOMPARE(sc.online.kind, SessionLength::LogNormal);
        QCOMPARE(sc.rate.size(), std::size_t(2));
        QCOMPARE(sc.factorAt(49 * Second), 1.0);
        QCOMPARE(sc.factorAt(50 * Second), 0.5);
    }

    void phasesInTimeOrder()
    {
        const auto sc =
            scenarioOf("[[outage]]\nat = 9\nback = 10\n[[wave]]\nat = 2.5\n[[outage]]\nat = 4\nback = 4\n");
        QCOMPARE(sc->phases.size(), std::size_t(3));
        QCOMPARE(sc->phases[0].at, 2500 * Millisecond);
        QCOMPARE(sc->phases[0].kind, Phase::Wave);
        QCOMPARE(sc->phases[1].at, 4 * Second);
        QCOMPARE(sc->phases[2].at, 9 * Second);
        QCOMPARE(sc->firstEvent(), 2500 * Millisecond);
    }

    // Each form's mean, and the residual's E[X^2] / 2 E[X], within three
    // standard errors of many draws.
    void sessionMeans_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<double>("mean");   // ms
        QTest::addColumn<double>("square"); // E[X^2], ms^2
        const double mu = 2, sigma = 0.5;
        QTest::newRow("lognormal") << "lognormal:2:0.5" << std::exp(mu + sigma * sigma / 2)
                                   << std::exp(2 * mu + 2 * sigma * sigma);
        QTest::newRow("pareto") << "pareto:3.5:10" << 3.5 * 10 / 2.5 << 3.5 * 100 / 1.5;
        QTest::newRow("weibull") << "weibull:1.5:20" << 20 * std::tgamma(1 + 1 / 1.5)
                                 << 400 * std::tgamma(1 + 2 / 1.5);
        QTest::newRow("weibull below 1")
            << "weibull:0.7:20" << 20 * std::tgamma(1 + 1 / 0.7) << 400 * std::tgamma(1 + 2 / 0.7);
        QTest::newRow("uniform") << "uniform:100:300" << 200.0
                                 << (300.0 * 300 * 300 - 100.0 * 100 * 100) / 600;
    }
    void sessionMeans()
    {
        QFETCH(QString, form);
        QFETCH(double, mean);
        QFETCH(double, square);
        SessionLength l;
        QCOMPARE(l.parse(form.toStdString()), std::string());
        QVERIFY(std::fabs(l.meanMillis() - mean) < 1e-9 * mean);
        const int n = 400000;
        RandomStream s(streamKey(3, 99, 1));
        const Moments m = momentsOf(n, [&] { return static_cast<double>(l.draw(s)) / 1e6; });
        const double se = std::sqrt(m.variance / n);
        QVERIFY2(std::fabs(m.mean - mean) < 3 * se,
                 qPrintable(QStringLiteral("mean %1, expected %2 +- %3").arg(m.mean).arg(mean).arg(3 * se)));
        const double residual = square / (2 * mean);
        const Moments r = momentsOf(n, [&] { return static_cast<double>(l.drawResidual(s)) / 1e6; });
        const double rse = std::sqrt(r.variance / n);
        QVERIFY2(
            std::fabs(r.mean - residual) < 3 * rse,
            qPrintable(
                QStringLiteral("residual %1, expected %2 +- %3").arg(r.mean).arg(residual).arg(3 * rse)));
    }

    // A whole run with lognormal sessions: N nodes switch N T / m times in T
    // seconds, within three standard errors of a renewal count
    // (sqrt(N T s^2 / m^3), s^2 the sessions' variance).
    void lognormalSessionsInARun()
    {
        const double mu = std::log(1000.0), sigma = 0.5;
        Parameters p = network(20000, 4, 20, 4);
        p.scenario = scenarioOf("[sessions]\nonline = \"lognormal:6.907755278982137:0.5\"\n"
                                "offline = \"lognormal:6.907755278982137:0.5\"\n");
        const RunResult r = Simulation(p).run();
        const double m = std::exp(mu + sigma * sigma / 2) / 1000; // s
        const double var = (std::exp(sigma * sigma) - 1) * std::exp(2 * mu + sigma * sigma) / 1e6;
        const double nt = static_cast<double>(p.nodes) * static_cast<double>(p.seconds);
        const double expected = nt / m;
        const double se = std::sqrt(nt * var / (m * m * m));
        const double got = static_cast<double>(r.summary.switches);
        QVERIFY2(
            std::fabs(got - expected) < 3 * se,
            qPrintable(QStringLiteral("%1 switches, expected %2 +- %3").arg(got).arg(expected).arg(3 * se)));
        // The measured mean session: node-seconds over switches.
        QVERIFY(std::fabs(nt / got - m) < 3 * se * m / expected);
    }

    // An outage of share s of N nodes of degree K whose reconnects come
    // within one second: that second sends s N K messages (each reconnect
    // tells its K buddies), an exponential spread of mean 1 s the share
    // 1 - 1/e of them.
    void outagePeak_data()
    {
        QTest::addColumn<QString>("spread");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("within");
        QTest::newRow("uniform, a fifth") << "uniform" << 0.2 << 1.0;
        QTest::newRow("uniform, all") << "uniform" << 1.0 << 1.0;
        QTest::newRow("exponential, half") << "exponential" << 0.5 << 1 - std::exp(-1.0);
    }
    void outagePeak()
    {
        QFETCH(QString, spread);
        QFETCH(double, share);
        QFETCH(double, within);
        const std::int64_t n = 100000;
        const double k = 10;
        const Parameters p =
            quiet(n, k,
                  "[[outage]]\nat = 5\nback = 10\nwindow = 1\nspread = \"" + spread.toStdString()
                      + "\"\nshare = " + std::to_string(share) + "\n");
        const RunResult r = Simulation(p).run();
        const double expected = share * static_cast<double>(n) * k * within;
        const double got = static_cast<double>(r.rows[10].sent); // second 11: [10 s, 11 s)
        QVERIFY2(std::fabs(got - expected) <= 0.02 * expected,
                 qPrintable(QStringLiteral("%1 sent, expected %2").arg(got).arg(expected)));
        // Offline through the outage, online after it.
        const double down = static_cast<double>(r.rows[4].online) - static_cast<double>(r.rows[5].online);
        QVERIFY(r.rows[9].online + 50 < r.rows[4].online);
        QVERIFY(down > 0.4 * share * static_cast<double>(n)); // about half of them were online
        QVERIFY(r.rows[11].online > r.rows[9].online + static_cast<std::uint64_t>(0.8 * share * n * within));
        QVERIFY(r.summary.scenario.has_value());
        if (within == 1.0) {
            QCOMPARE(r.summary.scenario->peakSecond, std::int64_t(11));
            QCOMPARE(r.summary.scenario->peakSent, r.rows[10].sent);
        }
    }

    // A login wave of share s of the offline nodes within one second: that
    // second sends s K times the offline nodes' messages; spread
    // exponentially with a mean of the window, the share 1 - e^-x of the
    // logins come within x windows of its start, second by second.
    void wavePeak_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("spread");
        QTest::addColumn<double>("window");
        QTest::newRow("a third") << 1.0 / 3 << "uniform" << 1.0;
        QTest::newRow("all") << 1.0 << "uniform" << 1.0;
        QTest::newRow("exponential, all, mean 1 s") << 1.0 << "exponential" << 1.0;
        QTest::newRow("exponential, a half, mean 2 s") << 0.5 << "exponential" << 2.0;
    }
    void wavePeak()
    {
        QFETCH(double, share);
        QFETCH(QString, spread);
        QFETCH(double, window);
        const std::int64_t n = 100000;
        const double k = 8;
        const Parameters p =
            quiet(n, k,
                  "[[wave]]\nat = 6\nwindow = " + std::to_string(window) + "\nspread = \""
                      + spread.toStdString() + "\"\nshare = " + std::to_string(share) + "\n");
        const RunResult r = Simulation(p).run();
        const double offline = static_cast<double>(n) - static_cast<double>(r.rows[5].online);
        const bool exponential = spread == "exponential";
        // The share of the logins within seconds 7, 8 and 9: [6 s, 7 s) ...
        for (int s = 0; s < (exponential ? 3 : 1); ++s) {
            const double within = exponential ? std::exp(-s / window) - std::exp(-(s + 1) / window) : 1.0;
            // The logins of a second drawn at random: four of their standard
            // errors more (none when all of them land in the one second).
            const double q = share * within;
            const double logins = exponential ? 4 * std::sqrt(offline * q * (1 - q)) : 0.0;
            const double expected = share * offline * k * within;
            const double got = static_cast<double>(r.rows[6 + s].sent);
            QVERIFY2(
                std::fabs(got - expected) <= 0.02 * expected + k * logins,
                qPrintable(
                    QStringLiteral("second %1: %2 sent, expected %3").arg(7 + s).arg(got).arg(expected)));
            const double up =
                static_cast<double>(r.rows[6 + s].online) - static_cast<double>(r.rows[5 + s].online);
            QVERIFY2(std::fabs(up - share * offline * within) < 0.02 * share * offline * within + 20 + logins,
                     qPrintable(QStringLiteral("second %1: %2 came online").arg(7 + s).arg(up)));
        }
        QCOMPARE(r.summary.scenario->peakSecond, std::int64_t(7));
    }

    // From the factor's time on, delays are divided by it: once the delays
    // drawn before it have run out, the network switches that much faster.
    void rateProfile()
    {
        Parameters p = network(20000, 4, 25, 2);
        p.scenario = scenarioOf("[rate]\nat = [0, 10]\nfactor = [1, 2]\n");
        const RunResult r = Simulation(p).run();
        double before = 0, after = 0;
        for (int s = 0; s < 10; ++s) {
            before += static_cast<double>(r.rows[s].switches);
            after += static_cast<double>(r.rows[15 + s].switches);
        }
        QVERIFY2(std::fabs(after / before - 2) < 0.04, qPrintable(QString::number(after / before)));
    }

    // The scenario's draws are the node's own: the same rows however the
    // network is split into partitions, and another seed gives others.
    void sameForEverySplit()
    {
        Parameters p = network(3000, 6, 20, 9);
        p.dropRate = 3;
        p.scenario =
            scenarioOf("[sessions]\nonline = \"pareto:2.5:800\"\noffline = \"weibull:0.8:1500\"\n"
                       "[rate]\nat = [0, 8]\nfactor = [1, 3]\n"
                       "[[outage]]\nat = 3\nback = 6\nwindow = 2\nspread = \"exponential\"\nshare = 0.4\n"
                       "[[wave]]\nat = 12\nwindow = 0.5\nshare = 0.7\n");
        const auto text = [](const Parameters &q, int parts) {
            Simulation sim(q, parts);
            const RunResult r = sim.run();
            return report::single(Format::Csv, r.rows, r.summary, true, false);
        };
        const std::string one = text(p, 1);
        QCOMPARE(text(p, 3), one);
        QCOMPARE(text(p, 7), one);
        Parameters other = p;
        other.seed = 10;
        QVERIFY(text(other, 1) != one);
        QVERIFY(one.find("scenario") != std::string::npos);
    }

    // Recovery: the first second's end, once the outage's window has
    // passed, at which the stale share is within 10 % of its level before.
    // No losses and quick travel: the views agree again 1 ms after the last
    // comeback, and the level before is 0. Of 10000 comebacks spread over
    // [5 s, 7 s) some come within 1 ms of 7 s, whose messages still travel
    // then: the end of the next second, 8 s. With no window all come back
    // at 5 s, in the second that ends at 6 s.
    void recovery_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<double>("seconds");
        QTest::newRow("over 2 s") << "2" << 5.0;
        QTest::newRow("all at once") << "0" << 3.0;
    }
    void recovery()
    {
        QFETCH(QString, window);
        QFETCH(double, seconds);
        Parameters p = quiet(
            20000, 6, "[[outage]]\nat = 3\nback = 5\nwindow = " + window.toStdString() + "\nshare = 0.5\n");
        QVERIFY(p.latency.parse("const:1"));
        const RunResult r = Simulation(p).run();
        const auto recovered = static_cast<std::size_t>(3 + seconds) - 1; // the row of that second's end
        // Over a window the second before is still stale; all at once, it
        // is not stale yet, the comebacks not having come.
        QCOMPARE(r.rows[recovered - 1].staleShare > 0, window != "0");
        QCOMPARE(r.rows[recovered].staleShare, 0.0);
        QCOMPARE(r.summary.scenario->recoverySeconds, seconds);
        // Lost messages leave views stale until the node switches again,
        // which this network hardly does: not within the run.
        Parameters lossy = p;
        lossy.dropRate = 20;
        QCOMPARE(Simulation(lossy).run().summary.scenario->recoverySeconds, -1.0);
    }

    void serverOutageNeedsTheServer()
    {
        Parameters q;
        q.scenario = scenarioOf("\n[[outage]]\nat = 1\nback = 2\nserver = 3\n");
        QVERIFY2(q.check().rfind("--scenario: line 2: the outage of server 3 needs --servers", 0) == 0,
                 q.check().c_str());
        q.load.servers = 3;
        QVERIFY2(q.check().find("needs more than --servers 3") != std::string::npos, q.check().c_str());
        q.load.servers = 4;
        QCOMPARE(q.check(), std::string());
    }

    // The load model under a scenario: the outage of one server's nodes
    // takes exactly those offline, their comebacks within the second peak
    // at their degrees' sum, and with nothing else of the load model on the
    // rows are the plain model's to the byte.
    void serverOutage()
    {
        Parameters p = quiet(20000, 6, "[[outage]]\nat = 3\nback = 5\nwindow = 1\nserver = 2\n");
        p.seconds = 8;
        p.load.servers = 5;
        LoadSimulation sim(p);
        std::uint64_t homed = 0, degrees = 0;
        for (NodeId u = 0; u < 20000; ++u)
            if (sim.serverOf(u) == 2) {
                ++homed;
                degrees += sim.buddies().degree(u);
            }
        const RunResult r = sim.run();
        QVERIFY(homed > 3500 && homed < 4500);
        QCOMPARE(r.summary.scenario->peakSecond, std::int64_t(6));
        // Every notification of a comeback, and the few of the own switching.
        QVERIFY2(r.rows[5].sent >= degrees && r.rows[5].sent < degrees + degrees / 100,
                 qPrintable(QStringLiteral("%1 sent, %2 expected").arg(r.rows[5].sent).arg(degrees)));

        Parameters plain =
            quiet(3000, 6,
                  "[sessions]\nonline = \"lognormal:7:1\"\noffline = \"weibull:0.8:900\"\n"
                  "[rate]\nat = [0, 5]\nfactor = [1, 2]\n"
                  "[[outage]]\nat = 2\nback = 4\nwindow = 1.5\nspread = \"exponential\"\nshare = 0.3\n"
                  "[[wave]]\nat = 7\nwindow = 1\nshare = 0.5\n");
        plain.dropRate = 4;
        const auto csv = [](const RunResult &res) {
            return report::single(Format::Csv, res.rows, res.summary, true, false);
        };
        Parameters chosen = plain;
        chosen.load.chosen = true;
        RunResult loaded = LoadSimulation(chosen).run();
        loaded.summary.load.reset();
        for (SecondRow &row : loaded.rows)
            row.load.reset();
        QCOMPARE(csv(loaded), csv(Simulation(plain).run()));
    }
};

QTEST_APPLESS_MAIN(TestPresenceScenario)
#include "tst_presence_scenario.moc"
