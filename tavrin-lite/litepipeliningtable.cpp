#include "litepipeliningtable.h"

namespace lite {

// Row 3 is the ALU stage here, not memory.
PipeliningTable::PipeliningTable(QWidget *parent)
    : ModelStageTable(LitePipelineModel::stageHeadings(), parent)
{
}

} // namespace lite
