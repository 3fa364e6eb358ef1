#include "zelvonodedriver.h"

#include "randomsource.h"
#include "zelvonode.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace brisku {

ZelvoNodeDriver::ZelvoNodeDriver(QWidget *parent, RandomSource *source)
    : QWidget(parent)
    , random(source ? source : &RandomSource::processDefault())
{
    clock.start();
    monotonicNanos = [this] { return clock.nsecsElapsed(); };

    timecounter = 0;
    NumberOfMessageSent = 0;
    SumOfNotificationTime = 0;
    NotificationTimeCount = 0;
    AverageNotificationTime = 0.0;
    setAutoFillBackground(true);

    gridLayout = new QGridLayout;
    setLayout(gridLayout);
}

void ZelvoNodeDriver::setTable(int numcells)
{
    // The buddy matrix holds at most NodeLimit nodes.
    numcells = qBound(0, numcells, NodeLimit);
    MaxNumberOfNodes = numcells;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(numcells))));

    // Each pair are buddies with probability one half, drawn by the engine
    // from the seed's streams; the matrix mirrors its lists.
    network =
        std::make_unique<presence::Partition>(engineParameters(numcells), 0, presence::NodeId(numcells));
    const presence::BuddyGraph &graph = network->buddies();
    for (int a = 0; a < numcells; ++a) {
        std::fill(buddyMatrix[a], buddyMatrix[a] + numcells, 0);
        for (std::uint32_t k = 0; k < graph.degree(presence::NodeId(a)); ++k)
            buddyMatrix[a][graph.buddiesOf(presence::NodeId(a))[k]] = 1;
    }

    // Column by column: node k sits at row k mod side, column k div side.
    int counter = 0;
    for (int c = 0; c < side; ++c) {
        for (int r = 0; r < side; ++r, ++counter) {
            if (counter >= numcells)
                continue;
            const int k = counter;
            auto *node = new ZelvoNode(nullptr, random);
            node->DrawText(QString::number(k));
            node->setNodeID(k);
            node->setXposition(r);
            node->setYposition(c);
            gridLayout->addWidget(node, r, c);
            const QList<int> buddies = GenerateAdjacencyList(k);
            node->SetList_Of_Buddies(buddies);
            node->SetMaxNumberOfBuddy(static_cast<int>(buddies.size()));
            connect(node, &ZelvoNode::StateChangedOffline, this, &ZelvoNodeDriver::NotifyBuddiesOffline);
            connect(node, &ZelvoNode::StateChangedOnline, this, &ZelvoNodeDriver::NotifyBuddiesOnline);
            NodeList.append(node);
        }
    }

    show();
}

void ZelvoNodeDriver::ChangeNumberOfZelvoNodes(int x)
{
    ClearTable();
    setTable(x);
}

void ZelvoNodeDriver::ChangeMessageDropRate(int x)
{
    MessageDropRate = x;
    if (network)
        network->setDropRate(qBound(0, x, 100));
}

void ZelvoNodeDriver::SetSeed(int seed)
{
    Seed = quint64(qMax(0, seed));
}

presence::Parameters ZelvoNodeDriver::engineParameters(int nodes) const
{
    presence::Parameters p;
    p.nodes = nodes;
    p.buddyProb = 0.5;
    p.dropRate = qBound(0, MessageDropRate, 100);
    p.seed = Seed;
    p.start = presence::Parameters::AllOnline; // every node ONLINE, as its badge starts
    return p;
}

void ZelvoNodeDriver::ClearTable()
{
    while (QLayoutItem *item = gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    NodeList.clear();
    network.reset();
}

QList<int> ZelvoNodeDriver::GenerateAdjacencyList(int NodeID)
{
    QList<int> buddies;
    if (NodeID < 0 || NodeID >= NodeLimit)
        return buddies;
    for (int i = 0; i < MaxNumberOfNodes; ++i) {
        if (buddyMatrix[NodeID][i] == 1 && i != NodeID)
            buddies.append(i);
    }
    return buddies;
}

void ZelvoNodeDriver::NotifyBuddiesOnline(int NodeID)
{
    broadcast(NodeID, 1);
}

void ZelvoNodeDriver::NotifyBuddiesOffline(int NodeID)
{
    broadcast(NodeID, 0);
}

bool ZelvoNodeDriver::dropsNextMessage(int NodeID)
{
    // The sender's own stream decides, as in the engine's runs.
    return network->dropsMessage(presence::NodeId(NodeID));
}

void ZelvoNodeDriver::broadcast(int NodeID, int state)
{
    const qint64 t1 = monotonicNanos();
    if (NodeID < 0 || NodeID >= NodeList.size() || !network || NodeID >= qint64(network->last()))
        return;

    // A switch is a new version of the node; a repeated announcement of the
    // same state resends the current one.
    const auto u = presence::NodeId(NodeID);
    if (network->online(u) != (state == 1))
        network->switchNode(u);
    const std::uint32_t version = network->version(u);
    const presence::BuddyGraph &graph = network->buddies();

    // Each message takes its own chance; a buddy that misses one keeps its old view.
    const QList<int> &buddies = NodeList.at(NodeID)->List_Of_Buddies;
    DroppedMessagesCount = 0;
    network->countSent(std::uint64_t(buddies.size()));
    // The node's list is the engine's, entry for entry, unless someone rewired it.
    const std::uint64_t first = graph.begin(u);
    const bool sameList = graph.degree(u) == std::uint32_t(buddies.size());
    for (qsizetype k = 0; k < buddies.size(); ++k) {
        const int buddy = buddies.at(k);
        if (dropsNextMessage(NodeID)) {
            ++DroppedMessagesCount;
            network->countDropped();
            continue;
        }
        NodeList.at(buddy)->updateNodeStatus(NodeID, state);
        ++NumberOfMessageSent;
        ++NotificationTimeCount;
        // Later buddies of a broadcast wait longer: the delay runs from its start.
        const qint64 delay = monotonicNanos() - t1;
        SumOfNotificationTime += delay;
        const std::uint64_t entry =
            sameList && graph.buddy(first + std::uint64_t(k)) == presence::NodeId(buddy)
                ? first + std::uint64_t(k)
                : graph.find(u, presence::NodeId(buddy));
        if (entry < graph.end(u))
            network->deliver(u, entry, version);
        network->countDelivery(delay);
    }
}

void ZelvoNodeDriver::SetSimulationTimer(int x)
{
    SimulationTimer = x;
    emit countdownalert(QStringLiteral("Time Left: ") + QString::number(x) + QStringLiteral(" seconds"));
}

void ZelvoNodeDriver::StartSimulation()
{
    timerON = true;
    timer.start(1000, this);
    ChangeNumberOfZelvoNodes(MaxNumberOfNodes);
    NumberOfMessageSent = 0;
    NotificationTimeCount = 0;
    SumOfNotificationTime = 0;
    series = presence::RunTally();
    // Every press begins a full run.
    timecounter = 0;
    runStartedAt = monotonicNanos();
    emit runStarted();
}

void ZelvoNodeDriver::StopSimulation()
{
    timerON = false;
    ClearTable();
}

double ZelvoNodeDriver::secondsSinceRunStarted() const
{
    const double seconds = static_cast<double>(monotonicNanos() - runStartedAt) / 1e9;
    return seconds < 1.0 ? 1.0 : seconds;
}

void ZelvoNodeDriver::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId() || !timerON) {
        QWidget::timerEvent(event);
        return;
    }

    // The rate divides by the time since the run started, the status text's
    // and the chart's alike.
    const double elapsed = secondsSinceRunStarted();
    const bool ending = timecounter >= SimulationTimer;
    if (ending) {
        StopSimulation();
        timecounter = 0;
        timerON = false;
    } else {
        // The second that just passed, in the engine's counts; an empty
        // network counts nothing.
        const presence::SecondCounts counts = network ? network->takeSecond() : presence::SecondCounts();
        series.close(counts, elapsed);
    }
    ++timecounter;

    const int left = SimulationTimer - timecounter + 1;
    const double rate = NumberOfMessageSent * 60.0 / elapsed;
    AverageNotificationTime = NotificationTimeCount > 0
                                  ? static_cast<double>(SumOfNotificationTime) / 1e6 / NotificationTimeCount
                                  : 0.0;

    emit countdownalert(QStringLiteral("Time Left: ") + QString::number(left) + QStringLiteral(" seconds"));
    emit messagealert(QStringLiteral("Message Rate: ") + QString::number(rate, 'g', 6)
                      + QStringLiteral(" messages/minute"));
    emit notificationtimealert(QStringLiteral("Average Notification Time: ")
                               + QString::number(AverageNotificationTime, 'g', 6) + QStringLiteral(" ms"));
    if (!ending)
        emit secondRecorded(int(series.rows().size()));
}

} // namespace brisku
