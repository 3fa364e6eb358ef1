// The window's view of a run: the seed box, the chart filled once a second,
// the dropped count and the CSV export, all from the driver's series.

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include "brisku_testing.h"
#include "buddygraph.h"
#include "randomsource.h"
#include "report.h"
#include "runchart.h"
#include "simulatorwindow.h"
#include "zelvonode.h"

using namespace brisku;

namespace {

// Switches every node once, so each second has messages to count.
void switchAll(SimulatorWindow &w)
{
    // The list is read again at each call, so after a rebuild it is the new network's nodes that
    // switch.
    for (ZelvoNode *n : w.SND.NodeList)
        fire(n, n->timer);
}

// The list comes back by value, a snapshot that later ticks don't change. Callers index it with
// at(), which needs the index in range, so they compare the count first.
QList<QPointF> points(const QLineSeries *s)
{
    return s->points();
}

// The tick labels the chart draws, by axis: each axis draws its labels in its
// line's colour, the seconds in black beside the legend's names and the title.
QMap<QRgb, QStringList> tickLabels(RunChart *chart, QStringList *cut)
{
    // The legend's names and the axis title are text items too, so they are left out by their
    // text. A tick label that read the same as one of them would be skipped with them.
    const QStringList others = {chart->rate->name(), chart->delay->name(), chart->stale->name(),
                                chart->seconds->titleText()};
    // The visible area is mapped into scene coordinates, the same ones sceneBoundingRect() uses
    // below, so the two rectangles can be compared.
    const QRectF shown = chart->mapToScene(chart->viewport()->rect()).boundingRect();
    QMap<QRgb, QStringList> labels;
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()
            || others.contains(text->toPlainText()))
            continue;
        const QString t = text->toPlainText();
        // A label is cut when it ends in an ellipsis, as three dots or as the single character, or
        // when any part of its rectangle lies outside the visible area. It is still filed under
        // its colour, so the counts per axis stay complete.
        if (t.endsWith("...") || t.endsWith(QChar(0x2026)) || !shown.contains(text->sceneBoundingRect()))
            *cut << t;
        // The colour is the key, so two axes of one colour would fall into one entry and the
        // caller's count of four would fail.
        labels[text->defaultTextColor().rgb()] << t;
    }
    return labels;
}

} // namespace

// Each test builds a window on a random source of its own and moves the run on by firing timers by
// hand, so no test waits for real seconds. The source is declared before the window, which holds a
// pointer to it, and so is destroyed after it.
class TestBriskuRunView : public QObject
{
    Q_OBJECT

private slots:
    void startState()
    {
        RandomSource random(50);
        SimulatorWindow w(&random);
        QCOMPARE(w.seed_caption->text(), QString("Seed"));
        QCOMPARE(w.SeedBox->value(), 1);
        QCOMPARE(w.SND.Seed, quint64(1));
        QCOMPARE(w.ExportCsvButton->text(), QString("Export CSV\u2026"));
        QVERIFY(!w.ExportCsvButton->isEnabled());
        QCOMPARE(w.dropped_messages->text(), QString("Dropped Messages: 0"));
        QCOMPARE(w.chart->rate->count(), 0);
        QVERIFY(!w.SeedBox->accessibleName().isEmpty());
    }

    void seedSetsTheNextBuild()
    {
        RandomSource random(51);
        SimulatorWindow w(&random);
        w.MaxNodeSlider->setValue(40);
        w.SeedBox->setValue(77);
        // The box reaches the driver at once, but the nodes compared below are those built by the
        // click on Start.
        QCOMPARE(w.SND.Seed, quint64(77));
        w.StartSimulationButton->click();
        const presence::BuddyGraph graph(40, 0.5, 77);
        for (int k = 0; k < 40; ++k) {
            // The expected buddies come from a graph built here with the same node count,
            // probability and seed. Comparing lists checks their order as well as their members.
            QList<int> expected;
            for (std::uint32_t i = 0; i < graph.degree(presence::NodeId(k)); ++i)
                expected << int(graph.buddiesOf(presence::NodeId(k))[i]);
            QCOMPARE(w.SND.NodeList.at(k)->List_Of_Buddies, expected);
        }
    }

    void chartFilledEachSecond()
    {
        RandomSource random(52);
        SimulatorWindow w(&random);
        w.MaxNodeSlider->setValue(30);
        w.SimulationTimeSlider->setValue(5);
        w.StartSimulationButton->click();
        // Each pass is one second of the run: the nodes switch first, so that there is something
        // to count, then the driver's tick adds one point.
        for (int s = 1; s <= 3; ++s) {
            switchAll(w);
            fire(&w.SND, w.SND.timer);
            QCOMPARE(w.chart->rate->count(), s);
        }
        const std::vector<presence::SecondRow> &rows = w.SND.series.rows();
        QCOMPARE(int(rows.size()), 3);
        for (int i = 0; i < 3; ++i) {
            // Seconds are plotted from 1 while rows are indexed from 0, so row 0 is drawn at x =
            // 1. The stale share is a fraction in the row and a percentage on the chart: 0.25 is
            // drawn as 25.
            QCOMPARE(points(w.chart->rate).at(i), QPointF(i + 1, rows[i].ratePerMinute));
            QCOMPARE(points(w.chart->delay).at(i), QPointF(i + 1, rows[i].delay.mean));
            QCOMPARE(points(w.chart->stale).at(i), QPointF(i + 1, rows[i].staleShare * 100));
        }
        QVERIFY(rows[0].delivered > 0);
        QCOMPARE(w.chart->seconds->max(), 5.0); // the run's length
        QVERIFY(w.chart->rateAxis->max() >= rows[2].ratePerMinute);

        // A new run starts an empty chart.
        w.StartSimulationButton->click();
        QCOMPARE(w.chart->rate->count(), 0);
        QVERIFY(!w.ExportCsvButton->isEnabled());
    }

    // One message rate: the status text's and the chart's are the deliveries
    // since the run started per minute of the time since then, when the
    // ticks come late as well as on time.
    void oneRateForTextAndChart_data()
    {
        QTest::addColumn<qint64>("tickNs");
        QTest::newRow("on time") << qint64(1'000'000'000);
        QTest::newRow("late ticks") << qint64(1'250'000'000);
    }
    void oneRateForTextAndChart()
    {
        QFETCH(qint64, tickNs);
        RandomSource random(56);
        SimulatorWindow w(&random);
        FakeClock clock;
        w.SND.monotonicNanos = [&clock] { return clock(); };
        w.MaxNodeSlider->setValue(30);
        // Nothing is dropped at 0, so the switches below give deliveries to count.
        w.MessageDropRateSlider->setValue(0);
        w.StartSimulationButton->click();
        for (int s = 1; s <= 3; ++s) {
            switchAll(w);
            // The clock has to move before the tick, which reads it to find the time since the
            // start.
            clock.now += tickNs;
            fire(&w.SND, w.SND.timer);
            // With late ticks, two of them make 2.5 seconds, so 50 deliveries are 50 * 60 / 2.5 =
            // 1200 a minute. Counting ticks as seconds would give 1500.
            const double rate = w.SND.NumberOfMessageSent * 60.0 / (double(s * tickNs) / 1e9);
            QCOMPARE(w.number_of_messages_per_minute->text(),
                     "Message Rate: " + QString::number(rate, 'g', 6) + " messages/minute");
            QCOMPARE(points(w.chart->rate).at(s - 1).y(), rate);
            QCOMPARE(w.SND.series.rows().back().ratePerMinute, rate);
        }
        QVERIFY(w.SND.NumberOfMessageSent > 0);
        // What the chart's delay line is.
        QCOMPARE(w.chart->delay->name(), QString("Notification ms"));
    }

    void axisLabelsReadable_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("runLength");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("started");
        QTest::newRow("before a run") << 10 << 60 << 0 << false;
        QTest::newRow("started, nothing counted") << 100 << 60 << 0 << true;
        QTest::newRow("10 nodes, running") << 10 << 60 << 3 << true;
        QTest::newRow("100 nodes, running") << 100 << 60 << 3 << true;
        QTest::newRow("100 nodes, run over") << 100 << 4 << 4 << true;
        QTest::newRow("100 nodes, short run") << 100 << 1 << 1 << true;
        QTest::newRow("100 nodes, longest run") << 100 << 1800 << 2 << true;
    }

    // Every tick label whole and in the chart, and no axis printing one value twice.
    void axisLabelsReadable()
    {
        QFETCH(int, nodes);
        QFETCH(int, runLength);
        QFETCH(int, seconds);
        QFETCH(bool, started);
        RandomSource random(55);
        SimulatorWindow w(&random);
        w.MaxNodeSlider->setValue(nodes);
        w.SimulationTimeSlider->setValue(runLength);
        // Labels are laid out for the chart's real size, so the window has to be on screen before
        // they are read.
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        if (started)
            w.StartSimulationButton->click();
        for (int s = 0; s < seconds; ++s) {
            switchAll(w);
            fire(&w.SND, w.SND.timer);
        }
        // One point for each tick fired, and none for the rows that fire no tick.
        QCOMPARE(w.chart->rate->count(), seconds);
        // Pending layout and redraw events run first, so the labels read are the final ones.
        QCoreApplication::processEvents();

        QStringList cut;
        const QMap<QRgb, QStringList> labels = tickLabels(w.chart, &cut);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(' ')));
        QCOMPARE(labels.size(), 4); // seconds, rate, delay, stale
        for (const QStringList &axis : labels) {
            // A single label gives no scale to read, so each axis needs two or more.
            QVERIFY2(axis.size() >= 2, qPrintable(axis.join(' ')));
            // A set keeps equal texts once: "0", "1", "1" leaves two of three, and the sizes
            // differ. That happens when the ticks are closer together than the label's format can
            // show.
            QVERIFY2(QSet<QString>(axis.begin(), axis.end()).size() == axis.size(),
                     qPrintable(axis.join(' ')));
        }
    }

    void droppedCount()
    {
        RandomSource random(53);
        SimulatorWindow w(&random);
        w.MaxNodeSlider->setValue(20);
        // At 100 every message is lost, so one switch of every node drops as many messages as the
        // buddy lists have entries. Lists of 3, 2 and 4 buddies would give 9.
        w.MessageDropRateSlider->setValue(100);
        w.StartSimulationButton->click();
        // Summed after the click on Start, because that click builds the network the messages go
        // through.
        int sent = 0;
        for (ZelvoNode *n : w.SND.NodeList)
            sent += int(n->List_Of_Buddies.size());
        switchAll(w);
        QCOMPARE(w.dropped_messages->text(), QString("Dropped Messages: 0")); // shown once a second
        fire(&w.SND, w.SND.timer);
        QVERIFY(sent > 0);
        QCOMPARE(w.dropped_messages->text(), QString("Dropped Messages: %1").arg(sent));
        // With dropping off, another round of switches must leave the figure as it was: it is a
        // total for the run and doesn't fall back to the last second's count.
        w.MessageDropRateSlider->setValue(0);
        switchAll(w);
        fire(&w.SND, w.SND.timer);
        QCOMPARE(w.dropped_messages->text(), QString("Dropped Messages: %1").arg(sent));
        w.StartSimulationButton->click();
        QCOMPARE(w.dropped_messages->text(), QString("Dropped Messages: 0"));
    }

    void exportCsv()
    {
        RandomSource random(54);
        SimulatorWindow w(&random);
        w.MaxNodeSlider->setValue(25);
        w.StartSimulationButton->click();
        for (int s = 0; s < 2; ++s) {
            switchAll(w);
            fire(&w.SND, w.SND.timer);
        }
        QVERIFY(w.ExportCsvButton->isEnabled());

        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        // The button takes its path from this function, so it must be set before the click. No
        // dialog then waits for an answer.
        w.askCsvPath = [&] { return path; };
        w.ExportCsvButton->click();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file ends with a line feed, so the split yields an empty last element, which counts
        // as the fourth line.
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two seconds, the final line feed
        // The window's delays are wall-clock notification times, named apart
        // from brisku-cli's simulated travel times.
        QCOMPARE(lines.at(0), QByteArray("second,online,switches,sent,delivered,dropped,rate_per_minute,"
                                         "notification_ms_mean,notification_ms_p50,notification_ms_p95,"
                                         "notification_ms_p99,stale_share"));
        const presence::SecondRow &first = w.SND.series.rows().at(0);
        const QList<QByteArray> cells = lines.at(1).split(',');
        QCOMPARE(cells.at(0), QByteArray("1"));
        // The cell numbers follow the header above: 3 is sent and 4 is delivered.
        QCOMPARE(cells.at(3).toULongLong(), first.sent);
        QCOMPARE(cells.at(4).toULongLong(), first.delivered);
        // Joining with the character used for the split restores the file byte for byte, so this
        // compares all of it with the table made from the same rows.
        QCOMPARE(QByteArray(presence::report::csvTable(w.SND.series.rows(), "notification_ms").c_str()),
                 lines.join('\n'));

        // No path chosen: nothing written.
        QVERIFY(QFile::remove(path));
        // An empty path stands for a cancelled choice. The earlier file was removed first, so any
        // file in the folder now would come from this click.
        w.askCsvPath = [] { return QString(); };
        w.ExportCsvButton->click();
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        // A folder that does not exist: an error text, no crash.
        QVERIFY(!w.exportCsv(dir.filePath("missing/run.csv")).isEmpty());
    }
};

// The macro supplies main() with an application object, which widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBriskuRunView)
#include "tst_brisku_runview.moc"
