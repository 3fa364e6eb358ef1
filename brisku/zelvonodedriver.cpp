#include "zelvonodedriver.h"

#include "randomsource.h"
#include "zelvonode.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QTimerEvent>

#include <cmath>

ZelvoNodeDriver::ZelvoNodeDriver(QWidget *parent, RandomSource *random)
    : QWidget(parent)
    , random(random ? random : &RandomSource::processDefault())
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

    // The draw at (b, a) overwrites the one at (a, b): each pair keeps one fair bit.
    for (int c = 0; c < numcells; ++c) {
        for (int r = 0; r < numcells; ++r) {
            buddyMatrix[c][r] = random->below(2);
            buddyMatrix[r][c] = buddyMatrix[c][r];
        }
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
}

void ZelvoNodeDriver::ClearTable()
{
    while (QLayoutItem *item = gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    NodeList.clear();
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

bool ZelvoNodeDriver::dropsNextMessage()
{
    // The extremes need no draw: 0 % drops nothing, 100 % everything.
    if (MessageDropRate <= 0)
        return false;
    if (MessageDropRate >= 100)
        return true;
    return random->below(100) < MessageDropRate;
}

void ZelvoNodeDriver::broadcast(int NodeID, int state)
{
    const qint64 t1 = monotonicNanos();
    if (NodeID < 0 || NodeID >= NodeList.size())
        return;

    // Each message takes its own chance; a buddy that misses one keeps its old view.
    const QList<int> &buddies = NodeList.at(NodeID)->List_Of_Buddies;
    DroppedMessagesCount = 0;
    for (const int buddy : buddies) {
        if (dropsNextMessage()) {
            ++DroppedMessagesCount;
            continue;
        }
        NodeList.at(buddy)->updateNodeStatus(NodeID, state);
        ++NumberOfMessageSent;
        ++NotificationTimeCount;
        // Later buddies of a broadcast wait longer: the delay runs from its start.
        SumOfNotificationTime += monotonicNanos() - t1;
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
    // Every press begins a full run.
    timecounter = 0;
    runStartedAt = monotonicNanos();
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

    if (timecounter >= SimulationTimer) {
        StopSimulation();
        timecounter = 0;
        timerON = false;
    }
    ++timecounter;

    const int left = SimulationTimer - timecounter + 1;
    const double rate = NumberOfMessageSent * 60.0 / secondsSinceRunStarted();
    AverageNotificationTime = NotificationTimeCount > 0
                                  ? static_cast<double>(SumOfNotificationTime) / 1e6 / NotificationTimeCount
                                  : 0.0;

    emit countdownalert(QStringLiteral("Time Left: ") + QString::number(left) + QStringLiteral(" seconds"));
    emit messagealert(QStringLiteral("Message Rate: ") + QString::number(rate, 'g', 6)
                      + QStringLiteral(" messages/minute"));
    emit notificationtimealert(QStringLiteral("Average Notification Time: ")
                               + QString::number(AverageNotificationTime, 'g', 6) + QStringLiteral(" ms"));
}
