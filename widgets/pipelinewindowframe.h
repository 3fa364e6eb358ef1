#pragma once

#include <QWidget>

#include "diagram.h"
#include "examples.h"
#include "exercise.h"
#include "genericbutton.h"

#include <functional>

class DiagramControls;
class ExerciseWindow;
class InstructionEditorBase;
class QCheckBox;
class QCoreApplication;
class QGridLayout;
class QString;
class QVBoxLayout;
class ContrastSwitch;
class PaceControls;
class ProgramFiles;
class QPlainTextEdit;
class StageTableWidget;

// What the windows of both pipeline programs have in common: the white
// 1200 x 1000 window, the three command buttons, and the grid cells of the
// buttons, the option boxes, the editor and the table. Each program adds its
// own widgets and wiring between these steps, in its own order.
class PipelineWindowFrame
{
public:
    PipelineWindowFrame();
    PipelineWindowFrame(const PipelineWindowFrame &) = delete;
    PipelineWindowFrame &operator=(const PipelineWindowFrame &) = delete;

    // An unchecked option box, child of the window.
    QCheckBox *makeOptionBox(const QString &text);

    // The grid, started with the buttons at row 0, columns 1 to 3.
    void beginGrid();
    // The option boxes at row 1, columns 1 to 4, in the order given.
    void placeOptionBoxes(QCheckBox *col1, QCheckBox *col2, QCheckBox *col3, QCheckBox *col4);
    // The editor at (2, 0) over 2 rows and 5 columns, the table below it at
    // (4, 0) over 5 x 5, so that no part of the editor lies under the table.
    void placeEditorAndTable(QWidget *editor, QWidget *table);
    void installGrid();
    // The rows of controls above the grid, beside none of its cells: the
    // program files (with the build's own examples), and the pace of the reveal.
    void addFileControls(QPlainTextEdit *editor, const QList<Example> &examples);
    void addPaceControls(StageTableWidget *table);
    // "High contrast", at the end of the pace row; the window restores it
    // once it has added what else it recolours.
    void addContrastSwitch(StageTableWidget *table);
    // A row of them for the diagram: the "Stage rows / Instruction rows"
    // switch, "Copy" and "Export…"; `legend` goes under an export.
    void addDiagramControls(StageTableWidget *table, const QList<LegendEntry> &legend);

    // "Exercise…" at the end of the pace row: an exercise file of `build`
    // opened beside the window (see ExerciseWindow); `setOptions` ticks the
    // option boxes as the exercise fixes them.
    void addExerciseControls(QPlainTextEdit *editor, ExerciseBuild build,
                             std::function<void(const RunOptions &)> setOptions);
    // The exercise window, made when first needed.
    ExerciseWindow *exercises();
    // The command line's --exercise FILE [--student ID].
    bool openExercise(const QString &path, const QString &student);

    // Pressing "Start Pipeline" resumes the reveal if it was paused and hands
    // the editor's document, then its line count, to the table, which starts
    // the run; the keyboard then goes back to the editor.
    void connectRunStart(InstructionEditorBase *editor, StageTableWidget *table);
    // The editor is editable again once the table stops animating.
    void connectEditorRelease(StageTableWidget *table, InstructionEditorBase *editor);
    // "Exit" quits; quitting closes the window, which first asks about unsaved changes.
    void connectExit(QCoreApplication *app);
    void connectClear(StageTableWidget *table);
    // A program opened into the editor is handed to the table, which clears
    // the last run's table, statistics and listing; a box ticked then re-runs it.
    void connectProgramOpen(InstructionEditorBase *editor, StageTableWidget *table);

    QWidget window;
    GenericButton Start;
    GenericButton Clear;
    GenericButton Exit;
    QGridLayout *gridLayout = nullptr;
    QWidget *controlRows;
    PaceControls *paceControls = nullptr;
    ProgramFiles *programFiles = nullptr;
    ContrastSwitch *highContrast = nullptr;
    DiagramControls *diagramControls = nullptr;
    GenericButton ExerciseButton;
    ExerciseWindow *exerciseWindow = nullptr; // until an exercise is first opened

    // A command button in the window's colours.
    static void setUpButton(GenericButton &button, const QString &label);

private:
    QVBoxLayout *controlRowsLayout;
    QPlainTextEdit *exerciseEditor = nullptr;
    ExerciseBuild exerciseBuild = ExerciseBuild::Full;
    std::function<void(const RunOptions &)> exerciseOptions;
};
