#pragma once

#include <QColor>

#include "instructioneditorbase.h"
#include "litemodel.h"
#include "modelstagetable.h"

// The reduced build lives in a namespace of its own, so that its classes never
// meet the full build's namesakes in one binary.
namespace lite {

// The reduced editor is the shared one as it stands: no invalid line is marked.
using InstructionEditor = InstructionEditorBase;

// The reduced build's pipeline table. Its signal and slots are the shared
// ones; the model reports nothing but the end of an animation.
class PipeliningTable : public ModelStageTable<LitePipelineModel>
{
    Q_OBJECT
public:
    explicit PipeliningTable(QWidget *parent = nullptr);

    static constexpr int CellPointSize = 15;

protected:
    int cellPointSize() const override { return CellPointSize; }
    // No hazards, so no colour to tell: every stage is an ordinary one.
    void revealCell(int stage, int cycle) override
    {
        add_instruction_to_table(stage, cycle, CellColor::normal(), model.cellText(stage, cycle));
    }
};

} // namespace lite
