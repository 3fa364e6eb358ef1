#include "litepipeliningtable.h"

namespace lite {

// Row 3 is the ALU stage here, not memory.
PipeliningTable::PipeliningTable(QWidget *parent)
    : ModelStageTable({QStringLiteral("IF"), QStringLiteral("ID"), QStringLiteral("EX"),
                       QStringLiteral("ALU"), QStringLiteral("WB")},
                      parent)
{
}

} // namespace lite
