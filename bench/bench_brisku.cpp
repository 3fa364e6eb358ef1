// brisku: one broadcast to 99 buddies, and building a 100-node network.

#include "randomsource.h"
#include "zelvonode.h"
#include "zelvonodedriver.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace brisku;

namespace {

// Node 0 is everybody's buddy; the other pairs keep their random draws.
void makeNodeZeroEverybodysBuddy(ZelvoNodeDriver &driver)
{
    for (int i = 1; i < driver.MaxNumberOfNodes; ++i) {
        driver.buddyMatrix[0][i] = 1;
        driver.buddyMatrix[i][0] = 1;
    }
    for (ZelvoNode *node : driver.NodeList) {
        const QList<int> buddies = driver.GenerateAdjacencyList(node->getNodeID());
        node->List_Of_Buddies_State.clear();
        node->SetList_Of_Buddies(buddies);
        node->SetMaxNumberOfBuddy(static_cast<int>(buddies.size()));
    }
}

// Argument: the message drop rate in percent (5 is the window's default).
void BM_Brisku_Broadcast99(benchmark::State &state)
{
    RandomSource random;
    ZelvoNodeDriver driver(nullptr, &random);
    driver.setTable(ZelvoNodeDriver::NodeLimit);
    makeNodeZeroEverybodysBuddy(driver);
    driver.ChangeMessageDropRate(static_cast<int>(state.range(0)));
    if (driver.NodeList.at(0)->List_Of_Buddies.size() != 99) {
        state.SkipWithError("node 0 does not have 99 buddies");
        return;
    }
    for (auto _ : state)
        driver.NotifyBuddiesOnline(0);
    benchmark::DoNotOptimize(driver.NumberOfMessageSent);
    state.counters["dropped"] = driver.DroppedMessagesCount;
}
BENCHMARK(BM_Brisku_Broadcast99)->Arg(0)->Arg(5);

// A network of 100 built into an empty driver: 10,000 draws and 100 nodes.
// Taking the old one down is left out of the time.
void BM_Brisku_Build100(benchmark::State &state)
{
    RandomSource random;
    ZelvoNodeDriver driver(nullptr, &random);
    for (auto _ : state) {
        driver.setTable(ZelvoNodeDriver::NodeLimit);
        state.PauseTiming();
        driver.ClearTable();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("setTable(100)");
}
BENCHMARK(BM_Brisku_Build100)->Unit(benchmark::kMillisecond);

// The slider's step to 100 on a shown driver of 100: the old network goes,
// the new one is built. The repaint that follows is left out of the time.
void BM_Brisku_Rebuild100(benchmark::State &state)
{
    RandomSource random;
    ZelvoNodeDriver driver(nullptr, &random);
    driver.setTable(ZelvoNodeDriver::NodeLimit);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        driver.ChangeNumberOfZelvoNodes(ZelvoNodeDriver::NodeLimit);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("ChangeNumberOfZelvoNodes(100)");
}
BENCHMARK(BM_Brisku_Rebuild100)->Unit(benchmark::kMillisecond);

} // namespace
