#include "litewindow.h"

#include "contrastswitch.h"

#include "look.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTableWidget>

namespace lite {

TavrinLiteWindow::TavrinLiteWindow(QCoreApplication *app)
    : Forwarding(makeOptionBox(QStringLiteral("Forwarding")))
    , BranchPrediction(makeOptionBox(QStringLiteral("Branch Prediction")))
    , Dependence(makeOptionBox(QStringLiteral("Dependence Detection")))
    , Other(makeOptionBox(QStringLiteral("Other")))
{
    pipeliningTable.addcolumns(10);
    pipeliningTable.ptable->resize(Look::StageTableSize);
    instruction_editor.setWindowTitle(QCoreApplication::translate("TavrinLiteWindow", "Instruction Editor"));

    // Cell (0, 0) stays empty: there is no note on invalid lines to put there.
    beginGrid();
    placeOptionBoxes(Forwarding, BranchPrediction, Dependence, Other);
    placeEditorAndTable(&instruction_editor, &pipeliningTable);
    installGrid();

    connectRunStart(&instruction_editor, &pipeliningTable);
    connectEditorRelease(&pipeliningTable, &instruction_editor);
    connectExit(app);
    connectClear(&pipeliningTable);
    // Its own examples: tavrin's promise stalls and colours this build never shows.
    addFileControls(&instruction_editor, Examples::lite());
    connectProgramOpen(&instruction_editor, &pipeliningTable);
    addPaceControls(&pipeliningTable);
    // Every cell is an ordinary stage: no colours to explain.
    addDiagramControls(&pipeliningTable, {});
    addContrastSwitch(&pipeliningTable);
    // The reduced build's exercises: its model has no options to tick.
    addExerciseControls(&instruction_editor, ExerciseBuild::Lite, {});
    highContrast->restore();
}

} // namespace lite
