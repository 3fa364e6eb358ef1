// Networks read from edge lists: the pairs kept and dropped, the numbering,
// the shape the summary reports, and the reasons for what is refused.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <unordered_set>

#include "buddygraph.h"
#include "edgelist.h"

using presence::BuddyGraph;
using presence::ImportedGraph;
using presence::NodeId;

namespace {

// Reads edge lists from memory and from disk and checks the resulting network: its counts,
// numbering, degree spread, clustering, and the message given on a refusal. Small texts go through
// parsed(), which passes "f" as the source name and hands back both the graph and the reason; an
// empty reason means success. The large case writes its own file while keeping a separate tally,
// reads it with readEdgeList(), then cuts the result into BuddyGraph ranges and compares them with
// the whole.
ImportedGraph parsed(const QByteArray &text, QString *why = nullptr)
{
    ImportedGraph g;
    const std::string reason = presence::parseEdgeList(text.constData(), std::size_t(text.size()), "f", &g);
    if (why)
        *why = QString::fromStdString(reason);
    return g;
}

// "degree:count" for each degree present, ascending.
QString histogram(const ImportedGraph &g)
{
    // The map is ordered, so the parts need no sorting: degrees 3 1 1 1 come out as "1:3 3:1".
    std::map<std::uint32_t, int> counts;
    for (NodeId u = 0; u < NodeId(g.nodeCount()); ++u)
        ++counts[g.degree(u)];
    QStringList parts;
    for (const auto &[d, c] : counts)
        parts << QString("%1:%2").arg(d).arg(c);
    return parts.join(' ');
}

} // namespace

class TestPresenceEdgeList : public QObject
{
    Q_OBJECT

private slots:
    void pairsKeptAndDropped_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<qint64>("edges");
        QTest::addColumn<qint64>("duplicates");
        QTest::addColumn<qint64>("selfLoops");
        QTest::addColumn<QString>("histogram");
        QTest::addColumn<double>("variance");
        QTest::addColumn<double>("clustering");
        QTest::newRow("empty") << QByteArray() << 0ll << 0ll << 0ll << 0ll << "" << 0.0 << 0.0;
        QTest::newRow("comments and blanks only") << QByteArray("# FromNodeId\tToNodeId\n% konect\n\n   \n")
                                                  << 0ll << 0ll << 0ll << 0ll << "" << 0.0 << 0.0;
        // Degrees 3 1 1 1: mean 1.5, mean square 3, variance 0.75.
        QTest::newRow("star, no final newline")
            << QByteArray("5 6\n5 7\n5 8") << 4ll << 3ll << 0ll << 0ll << "1:3 3:1" << 0.75 << 0.0;
        // A triangle 0 1 2 and a tail 2-3: local coefficients 1, 1, 1/3, 0.
        QTest::newRow("triangle and tail") << QByteArray("0 1\n1 2\n2 0\n2 3\n") << 4ll << 4ll << 0ll << 0ll
                                           << "1:1 2:2 3:1" << 0.5 << (2 + 1.0 / 3) / 4;
        // The first three lines all name the pair 1-2, giving one edge and two duplicates; 3 3 is
        // the self-pair and 2 3 the second edge. Degrees 1 2 1 have mean 4/3 and mean square 2, so
        // the variance is 2 - 16/9 = 2/9.
        QTest::newRow("repeats both ways, a self-pair, CRLF, tabs")
            << QByteArray("1 2\r\n2 1\r\n\t1\t2 \r\n3 3\r\n2 3\r\n") << 3ll << 2ll << 2ll << 1ll << "1:2 2:1"
            << 2.0 / 9 << 0.0;
        // The largest value 64 bits hold is a valid number; the next one up is refused in
        // malformed().
        QTest::newRow("numbers up to 2^64 - 1")
            << QByteArray("18446744073709551615 0\n") << 2ll << 1ll << 0ll << 0ll << "1:2" << 0.0 << 0.0;
        // Each node has degree 3, so the variance is 0, and each pair of its buddies is linked, so
        // the clustering is 1.
        QTest::newRow("complete on 4") << QByteArray("0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n") << 4ll << 6ll << 0ll
                                       << 0ll << "3:4" << 0.0 << 1.0;
    }
    void pairsKeptAndDropped()
    {
        QFETCH(QByteArray, text);
        QString why;
        const ImportedGraph g = parsed(text, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTEST(qint64(g.nodeCount()), "nodes");
        QTEST(qint64(g.edgeCount()), "edges");
        QTEST(qint64(g.duplicates), "duplicates");
        QTEST(qint64(g.selfLoops), "selfLoops");
        QTEST(histogram(g), "histogram");
        QFETCH(double, variance);
        QFETCH(double, clustering);
        QVERIFY2(std::abs(g.shape.degreeVariance - variance) < 1e-12,
                 qPrintable(QString::number(g.shape.degreeVariance)));
        QVERIFY2(std::abs(g.shape.clustering - clustering) < 1e-12,
                 qPrintable(QString::number(g.shape.clustering)));
    }

    // Nodes are numbered in ascending order of the file's numbers, whatever
    // the order of the lines.
    void numberedInAscendingOrder()
    {
        const ImportedGraph g = parsed("900 30\n30 7000\n");
        QCOMPARE(g.nodeCount(), 3);
        // 30 -> 0, 900 -> 1, 7000 -> 2.
        QCOMPARE(g.degree(0), 2u);
        // A node's buddies start at buddies[offsets[node]]. Nodes 1 and 2 have one buddy each, the
        // shared number 30, which is node 0.
        QCOMPARE(g.buddies[g.offsets[1]], NodeId(0));
        QCOMPARE(g.buddies[g.offsets[2]], NodeId(0));
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("one number") << QByteArray("1 2\n3\n") << 2;
        QTest::newRow("three numbers") << QByteArray("# c\n1 2 3\n") << 2;
        QTest::newRow("a word") << QByteArray("1 2\n2 3\n\n3 x\n") << 4;
        QTest::newRow("negative") << QByteArray("-1 2\n") << 1;
        QTest::newRow("fraction") << QByteArray("1.5 2\n") << 1;
        QTest::newRow("past 2^64") << QByteArray("18446744073709551616 1\n") << 1;
        QTest::newRow("comma separated") << QByteArray("1,2\n") << 1;
        QTest::newRow("no separator") << QByteArray("12\n") << 1;
        // The length is given because the constructor would otherwise stop at the NUL: 4 bytes for
        // the first line, 5 for the second. The literal is split since "\02" would be read as a
        // single octal escape.
        QTest::newRow("a NUL byte") << QByteArray("1 2\n1 \0"
                                                  "2\n",
                                                  9)
                                    << 2;
        // A comment has to take up a whole line; a mark after a pair makes the line malformed.
        QTest::newRow("a late comment mark") << QByteArray("1 2 # a note\n") << 1;
    }
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QString why;
        const ImportedGraph g = parsed(text, &why);
        // The form of a refusal: source name, line number, then one sentence on a single line,
        // closed by a full stop.
        QVERIFY2(why.startsWith(QString("f line %1: ").arg(line)), qPrintable(why));
        QVERIFY(!why.contains('\n'));
        QVERIFY(why.endsWith('.'));
        // A refusal leaves no partial network, even where good pairs came before the bad line, as
        // in "1 2\n3\n".
        QCOMPARE(g.nodeCount(), 0);
    }

    // A file of 10^6 pairs among scattered 40-bit numbers, some repeated
    // either way round and some self-pairs: read back to the exact pairs
    // and degrees an independent count finds, and any range of it agrees.
    void generatedFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("pairs.txt");
        constexpr int Pool = 300000;
        constexpr int Lines = 1000000;
        // Because this mapping ascends, the order of pool indices is also the order of the numbers
        // in the file, and so the order in which nodes are numbered. The expected degrees below
        // rely on that.
        const auto raw = [](std::uint64_t i) { return i * 2654435761ull + 12345; }; // ascending in i
        std::mt19937_64 random(42);
        std::unordered_set<std::uint64_t> pairs;
        std::vector<std::uint32_t> degreeOf(Pool, 0);
        // Marks each index that appears on a line, self-pairs included: a number met only in a
        // self-pair is still a node, with degree 0.
        std::vector<char> named(Pool, 0);
        std::uint64_t duplicates = 0, selfLoops = 0;
        {
            // The inner block destroys the QFile at its end, which flushes and closes it before
            // readEdgeList() opens the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray chunk;
            chunk += "# generated: u v\n";
            for (int k = 0; k < Lines; ++k) {
                const std::uint64_t a = random() % Pool;
                const std::uint64_t b = k % 1000 == 0 ? a : random() % Pool;
                named[a] = named[b] = 1;
                chunk += QByteArray::number(qulonglong(raw(a))) + (k % 3 ? " " : "\t")
                         + QByteArray::number(qulonglong(raw(b))) + "\n";
                // Putting the smaller index first gives both directions one key: 7 2 and 2 7 both
                // become 2 * 300000 + 7 = 600007. Both indices are below Pool, so different pairs
                // cannot share a key, and a failed insert means a repeat.
                if (a == b) {
                    ++selfLoops;
                } else if (pairs.insert(std::min(a, b) * Pool + std::max(a, b)).second) {
                    ++degreeOf[a];
                    ++degreeOf[b];
                } else {
                    ++duplicates;
                }
                if (chunk.size() > (1 << 20)) {
                    QCOMPARE(f.write(chunk), chunk.size());
                    chunk.clear();
                }
            }
            QCOMPARE(f.write(chunk), chunk.size());
        }
        ImportedGraph g;
        const std::string why = presence::readEdgeList(path.toStdString(), &g);
        QVERIFY2(why.empty(), why.c_str());
        // The generated comment line is not included in this count; the million pair lines are.
        QCOMPARE(g.lines, std::uint64_t(Lines));
        QCOMPARE(g.edgeCount(), std::uint64_t(pairs.size()));
        QCOMPARE(g.duplicates, duplicates);
        QCOMPARE(g.selfLoops, selfLoops);
        // Leaving out indices that were never written closes the gaps, so position u in this list
        // is node u of the network.
        std::vector<std::uint32_t> expected;
        for (int i = 0; i < Pool; ++i)
            if (named[i])
                expected.push_back(degreeOf[i]);
        QCOMPARE(g.nodeCount(), qint64(expected.size()));
        int wrong = 0;
        for (NodeId u = 0; u < NodeId(expected.size()); ++u)
            wrong += g.degree(u) != expected[u];
        QCOMPARE(wrong, 0);

        // Each range of the network is the whole network's slice.
        const NodeId n = NodeId(g.nodeCount());
        // The whole, the first third, the rest without the last node, and the last node alone. The
        // ranges are half-open, and nodes keep their network-wide numbers inside a part.
        for (const auto &[first, last] :
             {std::pair<NodeId, NodeId>{0, n}, {0, n / 3}, {n / 3, n - 1}, {n - 1, n}}) {
            const BuddyGraph part(g, first, last);
            QCOMPARE(part.first(), first);
            QCOMPARE(part.last(), last);
            for (NodeId u = first; u < last; ++u) {
                // The degrees are compared first: memcmp takes its length from the whole network's
                // degree, which fits the part's list only if the two agree.
                if (part.degree(u) != g.degree(u)
                    || std::memcmp(part.buddiesOf(u), g.buddies.data() + g.offsets[u],
                                   sizeof(NodeId) * g.degree(u))
                           != 0)
                    QFAIL(qPrintable(QString("node %1 differs in range %2..%3").arg(u).arg(first).arg(last)));
            }
        }
    }

    void fileFaults()
    {
        ImportedGraph g;
        const std::string missing = presence::readEdgeList("/nonexistent/pairs.txt", &g);
        QCOMPARE(QString::fromStdString(missing),
                 QString("/nonexistent/pairs.txt cannot be read: No such file or directory."));
        // On Linux a directory can be opened for reading and fail at the read itself, so the
        // wording after the common beginning is left unchecked.
        const std::string folder = presence::readEdgeList("/", &g);
        QVERIFY2(QString::fromStdString(folder).startsWith("/ cannot be read"), folder.c_str());

        // A line longer than any pair, cut across the reader's chunks.
        QTemporaryDir dir;
        const QString path = dir.filePath("long.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1 2\n");
        f.write(QByteArray(3 << 20, '7'));
        f.close();
        const std::string longLine = presence::readEdgeList(path.toStdString(), &g);
        // The line is quoted from its first digits and numbered 2, although its 3 MiB do not end
        // in a newline.
        QVERIFY2(QString::fromStdString(longLine).startsWith(path + " line 2: '777"), longLine.c_str());
        QCOMPARE(g.nodeCount(), 0);
    }
};

QTEST_APPLESS_MAIN(TestPresenceEdgeList)
#include "tst_presence_edgelist.moc"
