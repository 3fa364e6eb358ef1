#pragma once

#include "litepipeliningtable.h"
#include "pipelinewindowframe.h"

class QCheckBox;
class QCoreApplication;

namespace lite {

// The reduced visualiser's window, built and wired: what main shows. The
// option boxes are only shown; the reduced model has no options to switch.
class TavrinLiteWindow : public PipelineWindowFrame
{
public:
    explicit TavrinLiteWindow(QCoreApplication *app);

    QCheckBox *Forwarding;
    QCheckBox *BranchPrediction;
    QCheckBox *Dependence;
    QCheckBox *Other;
    PipeliningTable pipeliningTable;
    InstructionEditor instruction_editor;
};

} // namespace lite
