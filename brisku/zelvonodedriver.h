#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "partition.h"
#include "statistics.h"

class QGridLayout;
class QTableWidget;

namespace brisku {

class RandomSource;
class ZelvoNode;

// Owns the presence network: draws the buddy relation, lays the nodes out in a
// square grid, relays every switch to the switching node's buddies (dropping a
// share of the messages), and during a timed run publishes the time left, the
// message rate and the average notification time once a second.
//
// The buddy relation, the drop decisions and the run's per-second series come
// from the presence engine (`network`, `series`): the same code brisku-cli
// runs in simulated time, here driven by the nodes' real timers.
class ZelvoNodeDriver : public QWidget
{
    Q_OBJECT

public:
    static constexpr int NodeLimit = 100;

    explicit ZelvoNodeDriver(QWidget *parent = nullptr, RandomSource *source = nullptr);

    int MaxNumberOfNodes = 0;
    int MessageDropRate = 0;              // percent
    int SimulationTimer = 0;              // seconds in a run
    int DroppedMessagesCount = 0;         // in the broadcast under way
    int timecounter = 0;                  // ticks of the current run
    int NumberOfMessageSent = 0;          // delivered since the run started
    double AverageNotificationTime = 0.0; // ms
    qint64 SumOfNotificationTime = 0;     // ns, monotonic clock
    int NotificationTimeCount = 0;
    QList<QList<int>> AdjacencyList;
    int buddyMatrix[NodeLimit][NodeLimit] = {};
    QTableWidget *ptable = nullptr;
    QGridLayout *gridLayout = nullptr;
    QList<ZelvoNode *> NodeList; // index == node ID; the nodes are our children
    QBasicTimer timer;           // the 1 s run tick
    bool timerON = false;

    // Shared with every node made here.
    RandomSource *random;
    // Monotonic nanoseconds, for the delays and the run's elapsed time.
    std::function<qint64()> monotonicNanos;
    qint64 runStartedAt = 0;

    // Seed of the engine's streams for the next build: the buddy draw and
    // each node's drop decisions.
    quint64 Seed = 1;
    // The engine's view of the network: versions, views, counts.
    std::unique_ptr<presence::Partition> network;
    // One row per second of the current (or last) run.
    presence::RunTally series;

signals:
    // A second of the run was closed: series.rows() has one more row.
    void secondRecorded(int second);
    // A run began: the series is empty again.
    void runStarted();
    void countdownalert(const QString &text);
    void messagealert(const QString &text);
    void notificationtimealert(const QString &text);

public slots:
    void setTable(int numcells);
    void ChangeNumberOfZelvoNodes(int x);
    void ChangeMessageDropRate(int x);
    void ClearTable();
    QList<int> GenerateAdjacencyList(int NodeID);
    void NotifyBuddiesOnline(int NodeID);
    void NotifyBuddiesOffline(int NodeID);
    void SetSimulationTimer(int x);
    void StartSimulation();
    void StopSimulation();
    void SetSeed(int seed);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void broadcast(int NodeID, int state);
    bool dropsNextMessage(int NodeID);
    presence::Parameters engineParameters(int nodes) const;
    double secondsSinceRunStarted() const;

    QElapsedTimer clock;
};

} // namespace brisku
