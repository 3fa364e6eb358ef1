#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "brisku_testing.h"
#include "randomsource.h"
#include "simulatorwindow.h"
#include "soakconfig.h"
#include "zelvonode.h"

using namespace brisku;

// brisku's window under a long, seeded random session: node counts, drop
// rates and run lengths set through the sliders, start presses during and
// between runs, and nodes switching all the while. Every timer event is sent
// by the test, so a seed replays the same session.
class TestSoakBrisku : public QObject
{
    Q_OBJECT

private slots:
    void randomSession();
};

namespace {

constexpr quint32 DefaultSeed = 20240612;
constexpr int DefaultActions = 1000;

// What the session expects of the run, kept apart from the driver's own state.
struct RunModel {
    bool running = false;
    int ticks = 0;        // run ticks since the last press
    bool cleared = false; // a run ended and took the network down
};

QString networkFault(const ZelvoNodeDriver &d, const RunModel &run)
{
    if (d.NumberOfMessageSent < 0 || d.NotificationTimeCount < 0 || d.SumOfNotificationTime < 0
        || d.timecounter < 0 || d.DroppedMessagesCount < 0)
        return QString("negative counter: sent %1, delays %2, delay sum %3, ticks %4, dropped %5")
            .arg(d.NumberOfMessageSent)
            .arg(d.NotificationTimeCount)
            .arg(d.SumOfNotificationTime)
            .arg(d.timecounter)
            .arg(d.DroppedMessagesCount);
    if (d.NotificationTimeCount != d.NumberOfMessageSent)
        return QString("%1 delays measured for %2 messages")
            .arg(d.NotificationTimeCount)
            .arg(d.NumberOfMessageSent);
    if (d.timerON != run.running)
        return QString("driver %1 a run, expected %2")
            .arg(d.timerON ? "in" : "not in", run.running ? "one" : "none");

    const int n = d.MaxNumberOfNodes;
    if (n < 0 || n > ZelvoNodeDriver::NodeLimit)
        return QString("node count %1").arg(n);
    const int expected = run.cleared ? 0 : n;
    if (d.NodeList.size() != expected)
        return QString("%1 nodes listed, expected %2 (node count %3%4)")
            .arg(d.NodeList.size())
            .arg(expected)
            .arg(n)
            .arg(run.cleared ? ", network cleared by the end of a run" : "");

    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (d.buddyMatrix[a][b] != d.buddyMatrix[b][a])
                return QString("buddy relation not symmetric at (%1, %2)").arg(a).arg(b);

    for (int k = 0; k < d.NodeList.size(); ++k) {
        const ZelvoNode *node = d.NodeList.at(k);
        if (node->NodeID != k || node->getNodeID() != k)
            return QString("node at %1 has ID %2").arg(k).arg(node->NodeID);
        if (node->State != 0 && node->State != 1)
            return QString("node %1 in state %2").arg(k).arg(node->State);
        QList<int> buddies;
        for (int i = 0; i < n; ++i)
            if (i != k && d.buddyMatrix[k][i] == 1)
                buddies.append(i);
        if (node->List_Of_Buddies != buddies)
            return QString("node %1 lists %2 buddies, the relation gives %3")
                .arg(k)
                .arg(node->List_Of_Buddies.size())
                .arg(buddies.size());
        if (node->List_Of_Buddies_State.size() != node->List_Of_Buddies.size())
            return QString("node %1 keeps %2 views of %3 buddies")
                .arg(k)
                .arg(node->List_Of_Buddies_State.size())
                .arg(node->List_Of_Buddies.size());
    }
    return QString();
}

} // namespace

void TestSoakBrisku::randomSession()
{
    const quint32 seed = soak::seedFromEnvironment("BRISKU_SOAK_SEED", DefaultSeed);
    const int actions = soak::actionsFromEnvironment("BRISKU_SOAK_ACTIONS", DefaultActions);
    QRandomGenerator rng(seed);
    auto below = [&rng](int n) { return int(rng.bounded(quint32(n))); };
    RandomSource random(seed);

    SimulatorWindow w(&random);
    ZelvoNodeDriver &d = w.SND;
    QTest::failOnWarning(QRegularExpression(".+"));

    RunModel run;
    QStringList recent;
    int step = 0;
    int switches = 0;
    int delivered = 0;
    int dropped = 0;
    QSet<int> nodeCounts, dropRates, runLengths;
    QMap<QString, int> done;

    auto note = [&](const QString &kind, const QString &what) {
        ++done[kind];
        recent.append(QString("#%1 %2").arg(step).arg(what));
        if (recent.size() > 12)
            recent.removeFirst();
    };
    auto report = [&](const QString &fault) {
        return QString("%1 after action %2 (seed %3; rerun with BRISKU_SOAK_SEED=%3)\nlast actions:\n  %4")
            .arg(fault)
            .arg(step)
            .arg(seed)
            .arg(recent.join("\n  "));
    };
    // Moving a slider rebuilds only when its value changes.
    auto slide = [&](QSlider *slider, int value) {
        const bool changes = slider->value() != value;
        slider->setValue(value);
        return changes;
    };
    // One switch of node k, checked against the drop rate.
    auto switchNode = [&](int k) -> QString {
        ZelvoNode *node = d.NodeList.at(k);
        const int before = node->State;
        const int sent = d.NumberOfMessageSent;
        const int buddies = int(node->List_Of_Buddies.size());
        fire(node, node->timer);
        ++switches;
        if (d.NodeList.value(k) != node)
            return QString("node %1 replaced by its own switch").arg(k);
        if (node->State != 1 - before)
            return QString("node %1 stayed in state %2").arg(k).arg(before);
        const int got = d.NumberOfMessageSent - sent;
        delivered += got;
        dropped += d.DroppedMessagesCount;
        if (got + d.DroppedMessagesCount != buddies)
            return QString("node %1 switched: %2 delivered + %3 dropped of %4 buddies")
                .arg(k)
                .arg(got)
                .arg(d.DroppedMessagesCount)
                .arg(buddies);
        if (d.MessageDropRate == 0 && d.DroppedMessagesCount != 0)
            return QString("%1 messages dropped at rate 0").arg(d.DroppedMessagesCount);
        if (d.MessageDropRate == 100 && got != 0)
            return QString("%1 messages delivered at rate 100").arg(got);
        if (d.MessageDropRate == 0)
            for (int b : node->List_Of_Buddies) {
                const ZelvoNode *buddy = d.NodeList.at(b);
                const qsizetype at = buddy->List_Of_Buddies.indexOf(k);
                if (at < 0 || buddy->List_Of_Buddies_State.value(at, -1) != node->State)
                    return QString("buddy %1 did not hear node %2 go %3").arg(b).arg(k).arg(node->State);
            }
        return QString();
    };

    {
        const QString fault = networkFault(d, run);
        QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
    }
    for (step = 1; step <= actions; ++step) {
        const int kind = below(100);
        if (kind < 14) {
            static const int special[] = {0, 1, 100, 2, 99};
            const int v = below(3) == 0 ? special[below(5)] : below(101);
            if (slide(w.MaxNodeSlider, v))
                run.cleared = false;
            nodeCounts.insert(v);
            note("nodes", QString("node count %1").arg(v));
        } else if (kind < 24) {
            const int v = below(3) == 0 ? (below(2) ? 0 : 100) : below(101);
            slide(w.MessageDropRateSlider, v);
            dropRates.insert(v);
            note("drop", QString("drop rate %1").arg(v));
        } else if (kind < 34) {
            const int v = below(20) == 0 ? w.SimulationTimeSlider->maximum() : below(6);
            slide(w.SimulationTimeSlider, v);
            runLengths.insert(v);
            note("length", QString("run length %1").arg(v));
        } else if (kind < 46) {
            note(run.running ? "start during run" : "start between runs", "Start Simulation");
            QTest::mouseClick(w.StartSimulationButton, Qt::LeftButton);
            run = RunModel{true, 0, false};
        } else if (kind < 64) {
            const int n = 1 + below(6);
            note("run ticks", QString("%1 run ticks").arg(n));
            for (int i = 0; i < n; ++i) {
                const bool wasRunning = run.running;
                fire(&d, d.timer);
                if (!wasRunning)
                    continue;
                if (run.ticks >= d.SimulationTimer)
                    run = RunModel{false, 0, true};
                ++run.ticks;
                // A run of S seconds counts S, S - 1, ..., 1, then ends.
                const QString left = QString("Time Left: %1 seconds").arg(d.SimulationTimer - run.ticks + 1);
                QVERIFY2(w.countdown->text() == left,
                         qPrintable(report(
                             QString("countdown reads '%1', expected '%2'").arg(w.countdown->text(), left))));
                const QString fault = networkFault(d, run);
                QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
            }
        } else if (kind < 90) {
            const int n = d.NodeList.isEmpty() ? 0 : 1 + below(8);
            note("switches", QString("%1 switches").arg(n));
            for (int i = 0; i < n; ++i) {
                const QString fault = switchNode(below(int(d.NodeList.size())));
                QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
            }
        } else if (kind < 92) {
            const int v = below(4);
            w.SeedBox->setValue(v);
            note("seed", QString("seed %1").arg(v));
        } else {
            // Every node switches once, in a random order.
            QList<int> order;
            for (int k = 0; k < d.NodeList.size(); ++k)
                order.insert(below(int(order.size()) + 1), k);
            note("all switch", QString("all %1 nodes switch").arg(order.size()));
            for (int k : order) {
                const QString fault = switchNode(k);
                QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
            }
        }
        // Nodes keep switching between the user's actions.
        for (int i = below(3); i > 0 && !d.NodeList.isEmpty(); --i) {
            const QString fault = switchNode(below(int(d.NodeList.size())));
            QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
        }

        QString fault = networkFault(d, run);
        if (fault.isEmpty() && d.MaxNumberOfNodes != w.MaxNodeSlider->value())
            fault = QString("node count %1, slider %2").arg(d.MaxNumberOfNodes).arg(w.MaxNodeSlider->value());
        if (fault.isEmpty() && d.MessageDropRate != w.MessageDropRateSlider->value())
            fault = QString("drop rate %1, slider %2")
                        .arg(d.MessageDropRate)
                        .arg(w.MessageDropRateSlider->value());
        if (fault.isEmpty() && d.SimulationTimer != w.SimulationTimeSlider->value())
            fault = QString("run length %1, slider %2")
                        .arg(d.SimulationTimer)
                        .arg(w.SimulationTimeSlider->value());
        // The engine's count of stale views against the badges' own views.
        if (fault.isEmpty() && d.network) {
            std::uint64_t stale = 0;
            for (const ZelvoNode *node : d.NodeList)
                for (qsizetype k = 0; k < node->List_Of_Buddies.size(); ++k)
                    stale += node->List_Of_Buddies_State.at(k)
                             != d.NodeList.at(node->List_Of_Buddies.at(k))->State;
            if (stale != d.network->staleViews())
                fault = QString("engine counts %1 stale views, the badges %2")
                            .arg(d.network->staleViews())
                            .arg(stale);
        }
        QVERIFY2(fault.isEmpty(), qPrintable(report(fault)));
    }

    QStringList kinds;
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        kinds << QString("%1 %2").arg(it.key()).arg(it.value());
    qInfo().noquote() << QString("seed %1: %2 actions, %3 switches, %4 messages delivered, %5 dropped")
                             .arg(seed)
                             .arg(actions)
                             .arg(switches)
                             .arg(delivered)
                             .arg(dropped);
    qInfo().noquote() << "actions by kind:" << kinds.join(", ");

    // The session reached what it was meant to reach.
    if (actions >= DefaultActions) {
        for (int v : {0, 1, 100})
            QVERIFY2(nodeCounts.contains(v), qPrintable(QString("node count %1 never set").arg(v)));
        QVERIFY(dropRates.contains(0) && dropRates.contains(100));
        QVERIFY(runLengths.contains(0));
        QVERIFY(done.value("start during run") > 0 && done.value("start between runs") > 0);
        QVERIFY(done.value("run ticks") > 0 && switches > 0 && dropped > 0 && delivered > 0);
    }
}

QTEST_MAIN(TestSoakBrisku)
#include "tst_soak_brisku.moc"
