/*
 * Passes the model's news on as signals, holding back the collected invalid lines until the run is
 * computed.
 */
#include "pipeliningtable.h"

#include <utility>

PipeliningTable::PipeliningTable(QWidget *parent)
    : ModelStageTable(stageHeadings(), parent)
{
}

void PipeliningTable::revealCell(int stage, int cycle)
{
    add_instruction_to_table(stage, cycle, model.cellColor(stage, cycle), model.cellText(stage, cycle));
}

void PipeliningTable::runComputed()
{
    // Taking the list also empties it, so the next run starts afresh.
    const QList<int> lines = std::exchange(invalidLines, {});
    emit SignalInvalidInstructions(lines);
    emit SignalInvalidReasons(lines, std::exchange(invalidReasons, {}));
    ModelStageTable::runComputed();
}
