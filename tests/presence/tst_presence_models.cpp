// The drawn networks besides G(n, p): Chung-Lu's power-law degrees, fitted
// by maximum likelihood, and the clustered households' clustering, measured;
// for both, that any range of nodes built on its own agrees with the whole
// network and that the seed alone decides it.

#include <QTest>

#include <cmath>
#include <vector>

#include "edgelist.h"
#include "graphmodel.h"
#include "parameters.h"
#include "simulation.h"

using presence::BuddyGraph;
using presence::GraphModel;
using presence::NodeId;
using presence::Parameters;

namespace {

Parameters modelRun(const char *model, std::int64_t nodes, double degree = 10, std::uint64_t seed = 1)
{
    Parameters p;
    p.nodes = nodes;
    p.seed = seed;
    p.buddyProb = Parameters::probabilityForDegree(degree, nodes);
    const std::string why = p.graphModel.parse(model);
    if (!why.empty())
        qFatal("bad model %s: %s", model, why.c_str());
    return p;
}

BuddyGraph whole(const Parameters &p)
{
    return presence::drawBuddies(p, 0, static_cast<NodeId>(p.nodes));
}

presence::ImportedGraph asImported(const BuddyGraph &g)
{
    presence::ImportedGraph out;
    out.offsets.assign(1, 0);
    for (NodeId u = g.first(); u < g.last(); ++u) {
        out.buddies.insert(out.buddies.end(), g.buddiesOf(u), g.buddiesOf(u) + g.degree(u));
        out.offsets.push_back(out.buddies.size());
    }
    return out;
}

// The Hurwitz zeta function sum over k >= 0 of (k + q)^-s, s > 1: the first
// terms summed, the rest by Euler-Maclaurin.
double hurwitzZeta(double s, double q)
{
    constexpr int Terms = 2000;
    double sum = 0;
    for (int k = 0; k < Terms; ++k)
        sum += std::pow(k + q, -s);
    const double x = Terms + q;
    return sum + std::pow(x, 1 - s) / (s - 1) + 0.5 * std::pow(x, -s) + s / 12 * std::pow(x, -s - 1);
}

// The exponent of the discrete power law P(d) = d^-a / zeta(a, xmin), d >=
// xmin, that is most likely to have given the degrees from xmin on.
double powerLawExponent(const std::vector<std::uint32_t> &degrees, std::uint32_t xmin, std::size_t *tail)
{
    double logSum = 0;
    std::size_t n = 0;
    for (const std::uint32_t d : degrees)
        if (d >= xmin) {
            logSum += std::log(static_cast<double>(d));
            ++n;
        }
    *tail = n;
    const auto logLikelihood = [&](double a) {
        return -a * logSum - static_cast<double>(n) * std::log(hurwitzZeta(a, xmin));
    };
    // Golden-section search: the log-likelihood is concave in a.
    double lo = 1.2, hi = 6.0;
    const double r = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
    double f1 = logLikelihood(x1), f2 = logLikelihood(x2);
    while (hi - lo > 1e-5) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = logLikelihood(x2);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = logLikelihood(x1);
        }
    }
    return (lo + hi) / 2;
}

void checkWellFormed(const BuddyGraph &g)
{
    for (NodeId u = g.first(); u < g.last(); ++u)
        for (std::uint32_t k = 0; k < g.degree(u); ++k) {
            const NodeId v = g.buddiesOf(u)[k];
            QVERIFY2(v != u, qPrintable(QString("node %1 is its own buddy").arg(u)));
            QVERIFY(v < g.nodeCount());
            if (k > 0)
                QVERIFY2(g.buddiesOf(u)[k - 1] < v, qPrintable(QString("list of %1 not ascending").arg(u)));
            QVERIFY2(g.find(v, u) != g.end(v), qPrintable(QString("%1-%2 one way only").arg(u).arg(v)));
        }
}

} // namespace

class TestPresenceModels : public QObject
{
    Q_OBJECT

private slots:
    // The model's text as given on the command line.
    void parseModel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("shown");
        QTest::newRow("gnp") << "gnp" << true << "gnp";
        QTest::newRow("chung-lu") << "chung-lu:2.5" << true << "chung-lu:2.5";
        QTest::newRow("chung-lu steep") << "chung-lu:50" << true << "chung-lu:50";
        QTest::newRow("clustered") << "clustered:10:0.3" << true << "clustered:10:0.3";
        QTest::newRow("clustered, no clustering") << "clustered:4:0" << true << "clustered:4:0";
        QTest::newRow("exponent 2") << "chung-lu:2" << false << "";
        QTest::newRow("exponent above 50") << "chung-lu:50.5" << false << "";
        QTest::newRow("no exponent") << "chung-lu" << false << "";
        QTest::newRow("exponent not a number") << "chung-lu:x" << false << "";
        QTest::newRow("exponent infinite") << "chung-lu:inf" << false << "";
        QTest::newRow("clustered, one value") << "clustered:10" << false << "";
        QTest::newRow("clustered, clustering above 1") << "clustered:10:1.5" << false << "";
        QTest::newRow("clustered, negative degree") << "clustered:-1:0.2" << false << "";
        QTest::newRow("clustered, degree above 100000") << "clustered:100001:0.2" << false << "";
        QTest::newRow("clustered, degree 100000") << "clustered:100000:0.2" << true << "clustered:1e+05:0.2";
        QTest::newRow("clustered, extra value") << "clustered:10:0.2:1" << false << "";
        QTest::newRow("gnp with a value") << "gnp:1" << false << "";
        QTest::newRow("unknown") << "barabasi" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void parseModel()
    {
        QFETCH(QString, text);
        QFETCH(bool, good);
        QFETCH(QString, shown);
        GraphModel m;
        m.kind = GraphModel::ChungLu;
        m.exponent = 3.25;
        const std::string why = m.parse(text.toStdString());
        QCOMPARE(why.empty(), good);
        if (good)
            QCOMPARE(QString::fromStdString(m.text()), shown);
        else {
            // Refused: one sentence, quoting the text, and the model left as it was.
            QVERIFY(why.find("'" + text.toStdString() + "'") != std::string::npos);
            QCOMPARE(m.kind, GraphModel::ChungLu);
            QCOMPARE(m.exponent, 3.25);
        }
    }

    // Chung-Lu: the degrees from xmin = 30 on follow a discrete power law
    // whose maximum-likelihood exponent is GAMMA within 0.1, and the mean
    // degree is the one asked.
    void chungLuPowerLaw_data()
    {
        QTest::addColumn<double>("gamma");
        QTest::addColumn<double>("degree");
        QTest::addColumn<qint64>("nodes");
        QTest::newRow("2.5, degree 10, 10^6 nodes") << 2.5 << 10.0 << qint64(1000000);
        QTest::newRow("3, degree 10") << 3.0 << 10.0 << qint64(300000);
        QTest::newRow("2.2, degree 20") << 2.2 << 20.0 << qint64(300000);
    }
    void chungLuPowerLaw()
    {
        QFETCH(double, gamma);
        QFETCH(double, degree);
        QFETCH(qint64, nodes);
        const std::int64_t Nodes = nodes;
        const std::string model = "chung-lu:" + std::to_string(gamma);
        const BuddyGraph g = whole(modelRun(model.c_str(), Nodes, degree));
        std::vector<std::uint32_t> degrees(static_cast<std::size_t>(Nodes));
        double sum = 0;
        for (NodeId u = 0; u < static_cast<NodeId>(Nodes); ++u) {
            degrees[u] = g.degree(u);
            sum += degrees[u];
        }
        // The expected degree of a node is its weight less w^2 / sum w, its
        // pairs beyond probability 1 and with itself; a few percent at most.
        QVERIFY2(std::fabs(sum / Nodes - degree) < 0.03 * degree, qPrintable(QString::number(sum / Nodes)));
        std::size_t tail = 0;
        const double fitted = powerLawExponent(degrees, 30, &tail);
        QVERIFY2(tail > 5000, qPrintable(QString::number(tail)));
        QVERIFY2(std::fabs(fitted - gamma) <= 0.1,
                 qPrintable(QString("fitted %1 for %2 over %3 nodes").arg(fitted).arg(gamma).arg(tail)));
    }

    // A clustered network's mean clustering coefficient, measured on the
    // network drawn, is the one asked within 0.02, at the degree asked.
    void clusteredReachesClustering_data()
    {
        QTest::addColumn<double>("degree");
        QTest::addColumn<double>("clustering");
        QTest::newRow("degree 10, 0.05") << 10.0 << 0.05;
        QTest::newRow("degree 10, 0.2") << 10.0 << 0.2;
        QTest::newRow("degree 10, 0.45") << 10.0 << 0.45;
        QTest::newRow("degree 10, 0.7") << 10.0 << 0.7;
        QTest::newRow("degree 6, 0.3") << 6.0 << 0.3;
        QTest::newRow("degree 20, 0.6") << 20.0 << 0.6;
        QTest::newRow("degree 7.5, 0.5") << 7.5 << 0.5;
    }
    void clusteredReachesClustering()
    {
        QFETCH(double, degree);
        QFETCH(double, clustering);
        constexpr std::int64_t Nodes = 200000;
        const std::string model = "clustered:" + std::to_string(degree) + ":" + std::to_string(clustering);
        const Parameters p = modelRun(model.c_str(), Nodes);
        QCOMPARE(p.check(), std::string());
        const BuddyGraph g = whole(p);
        const presence::GraphShape shape = presence::shapeOf(asImported(g));
        QVERIFY2(std::fabs(shape.clustering - clustering) <= 0.02,
                 qPrintable(QString("clustering %1 for %2").arg(shape.clustering).arg(clustering)));
        QVERIFY2(std::fabs(shape.degreeMean - degree) <= 0.01 * degree,
                 qPrintable(QString("degree %1 for %2").arg(shape.degreeMean).arg(degree)));
    }

    // More clustering than the degree allows is refused, naming the most.
    void clusteredBeyondReach_data()
    {
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<double>("degree");
        QTest::addColumn<double>("clustering");
        // Half the nodes in triangles, the others in pairs.
        QTest::newRow("degree 1.5") << qint64(1000) << 1.5 << 0.6;
        // Pairs and single nodes: no triangle.
        QTest::newRow("degree 0.5") << qint64(1000) << 0.5 << 0.1;
        QTest::newRow("degree 0") << qint64(1000) << 0.0 << 0.01;
    }
    void clusteredBeyondReach()
    {
        QFETCH(qint64, nodes);
        QFETCH(double, degree);
        QFETCH(double, clustering);
        presence::Households h;
        const std::string why = presence::householdsFor(nodes, degree, clustering, &h);
        QVERIFY2(why.find("is beyond the") != std::string::npos, why.c_str());
        // The limit named is within reach: asked for it, it is accepted.
        const auto at = why.find("beyond the ") + 11;
        const double most = std::stod(why.substr(at));
        QVERIFY(most < clustering);
        QCOMPARE(presence::householdsFor(nodes, degree, most, &h), std::string());
        Parameters p = modelRun("gnp", nodes);
        p.graphModel.kind = GraphModel::Clustered;
        p.graphModel.degree = degree;
        p.graphModel.clustering = clustering;
        QVERIFY(p.check().rfind("--graph-model: ", 0) == 0);
    }

    // Households tile the IDs: each node is in the one that says so, and
    // the sizes are the two allowed.
    void householdsTile()
    {
        presence::Households h;
        QCOMPARE(presence::householdsFor(1000, 10, 0.4, &h), std::string());
        QVERIFY(h.size >= 2);
        NodeId at = 0;
        while (at < 1000) {
            const auto home = h.around(at);
            QCOMPARE(home.first, at);
            const NodeId size = home.second - home.first;
            QVERIFY(size == h.size || size == h.size + 1 || home.second == 1000);
            for (NodeId u = home.first; u < home.second; ++u)
                QCOMPARE(h.around(u), home);
            at = home.second;
        }
    }

    void wellFormed_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("nodes");
        QTest::newRow("chung-lu") << "chung-lu:2.5" << qint64(20000);
        QTest::newRow("chung-lu, tiny") << "chung-lu:2.1" << qint64(30);
        QTest::newRow("clustered") << "clustered:10:0.3" << qint64(20000);
        QTest::newRow("clustered, one household") << "clustered:5:1" << qint64(6);
    }
    void wellFormed()
    {
        QFETCH(QString, model);
        QFETCH(qint64, nodes);
        const BuddyGraph g = whole(modelRun(model.toLatin1().constData(), nodes, 8));
        checkWellFormed(g);
        QVERIFY(g.entries() > 0);
    }

    // Any range built on its own has the very lists of the whole network.
    void rangesAgree_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<NodeId>("first");
        QTest::addColumn<NodeId>("last");
        QTest::newRow("chung-lu, the hubs") << "chung-lu:2.5" << qint64(100000) << NodeId(0) << NodeId(50);
        QTest::newRow("chung-lu, the middle")
            << "chung-lu:2.5" << qint64(100000) << NodeId(33333) << NodeId(66667);
        QTest::newRow("chung-lu, the end")
            << "chung-lu:3" << qint64(100000) << NodeId(75000) << NodeId(100000);
        QTest::newRow("clustered, a household cut")
            << "clustered:10:0.4" << qint64(100000) << NodeId(33333) << NodeId(70001);
        QTest::newRow("clustered, one node")
            << "clustered:10:0.4" << qint64(100000) << NodeId(99999) << NodeId(100000);
    }
    void rangesAgree()
    {
        QFETCH(QString, model);
        QFETCH(qint64, nodes);
        QFETCH(NodeId, first);
        QFETCH(NodeId, last);
        const Parameters p = modelRun(model.toLatin1().constData(), nodes);
        const BuddyGraph all = whole(p);
        const BuddyGraph part = presence::drawBuddies(p, first, last);
        QCOMPARE(part.first(), first);
        QCOMPARE(part.last(), last);
        std::uint64_t entries = 0;
        for (NodeId u = first; u < last; ++u) {
            const std::vector<NodeId> a(all.buddiesOf(u), all.buddiesOf(u) + all.degree(u));
            const std::vector<NodeId> b(part.buddiesOf(u), part.buddiesOf(u) + part.degree(u));
            QVERIFY2(a == b, qPrintable(QString("node %1").arg(u)));
            entries += a.size();
        }
        QCOMPARE(part.entries(), entries);
        QVERIFY(entries > 0);
    }

    // The seed decides the network, and nothing else does.
    void seedDecides_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("chung-lu") << "chung-lu:2.5";
        QTest::newRow("clustered") << "clustered:8:0.3";
    }
    void seedDecides()
    {
        QFETCH(QString, model);
        const auto lists = [&](std::uint64_t seed) {
            const BuddyGraph g = whole(modelRun(model.toLatin1().constData(), 5000, 8, seed));
            return asImported(g).buddies;
        };
        QVERIFY(lists(7) == lists(7));
        QVERIFY(lists(7) != lists(8));
    }

    // A drawn network's shape in the summary: that of the same network
    // written out as an edge list and read back, and that of a count of each
    // node's buddy pairs that are buddies, however the run is partitioned.
    void drawnShapeInTheSummary_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<int>("partitions");
        QTest::newRow("gnp") << "gnp" << qint64(3000) << 1;
        QTest::newRow("gnp, 3 partitions") << "gnp" << qint64(3001) << 3;
        QTest::newRow("chung-lu, hubs") << "chung-lu:2.2" << qint64(5000) << 1;
        QTest::newRow("chung-lu, 4 partitions") << "chung-lu:2.5" << qint64(5003) << 4;
        QTest::newRow("clustered, 2 partitions") << "clustered:8:0.4" << qint64(4003) << 2;
        QTest::newRow("clustered, some alone") << "clustered:2:0.6" << qint64(1000) << 3;
    }
    void drawnShapeInTheSummary()
    {
        QFETCH(QString, model);
        QFETCH(qint64, nodes);
        QFETCH(int, partitions);
        Parameters p = modelRun(model.toLatin1().constData(), nodes, 8);
        p.seconds = 1;
        p.drawnShape = true;
        const presence::Summary s = presence::Simulation(p, partitions).run().summary;
        QVERIFY(s.shapeShown);
        QVERIFY(!s.linesShown);

        const BuddyGraph g = whole(p);
        std::string text = "# the drawn network\n";
        double local = 0;
        for (NodeId u = 0; u < g.last(); ++u) {
            const NodeId *b = g.buddiesOf(u);
            const std::uint32_t d = g.degree(u);
            if (d == 0)
                text += std::to_string(u) + " " + std::to_string(u) + "\n"; // a node with no buddies
            std::uint64_t closed = 0;
            for (std::uint32_t i = 0; i < d; ++i) {
                if (b[i] > u)
                    text += std::to_string(u) + " " + std::to_string(b[i]) + "\n";
                for (std::uint32_t j = i + 1; j < d; ++j)
                    closed += g.find(b[i], b[j]) != g.end(b[i]);
            }
            if (d >= 2)
                local += static_cast<double>(closed) / (d * (d - 1.0) / 2);
        }
        const double counted = local / static_cast<double>(nodes);
        presence::ImportedGraph back;
        QCOMPARE(presence::parseEdgeList(text.data(), text.size(), "drawn", &back), std::string());
        QCOMPARE(back.nodeCount(), nodes);
        QCOMPARE(back.edgeCount(), s.edges);
        QCOMPARE(s.degreeMax, back.shape.degreeMax);
        QCOMPARE(s.degreeVariance, back.shape.degreeVariance);
        QVERIFY2(std::fabs(s.clustering - back.shape.clustering) < 1e-12,
                 qPrintable(QString("%1 against %2 read back").arg(s.clustering).arg(back.shape.clustering)));
        QVERIFY2(std::fabs(s.clustering - counted) < 1e-12,
                 qPrintable(QString("%1 against %2 counted").arg(s.clustering).arg(counted)));
        QVERIFY(s.degreeMax > 0);
        QVERIFY(s.degreeVariance > 0);
        QVERIFY(s.clustering > 0);
    }
};

QTEST_APPLESS_MAIN(TestPresenceModels)
#include "tst_presence_models.moc"
