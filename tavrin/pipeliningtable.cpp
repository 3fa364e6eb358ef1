#include "pipeliningtable.h"

#include <utility>

PipeliningTable::PipeliningTable(QWidget *parent)
    : ModelStageTable({QStringLiteral("IF"), QStringLiteral("ID"), QStringLiteral("EX"),
                       QStringLiteral("MEM"), QStringLiteral("WB")},
                      parent)
{
}

void PipeliningTable::revealCell(int stage, int cycle)
{
    add_instruction_to_table(stage, cycle, model.cellColor(stage, cycle), model.cellText(stage, cycle));
}

void PipeliningTable::runComputed()
{
    emit SignalInvalidInstructions(std::exchange(invalidLines, {}));
    ModelStageTable::runComputed();
}
