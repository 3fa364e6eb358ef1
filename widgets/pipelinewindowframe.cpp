/*
 * Builds the shared frame of a pipeline window and wires its buttons to the editor and the table.
 * The constructor makes the window, the command buttons and an empty column for rows of controls;
 * the caller adds the rest step by step. beginGrid() comes first among the grid functions, since
 * the others use the layout it makes. addPaceControls() has to precede the functions that append
 * to its row, and addFileControls() has to precede connectProgramOpen() and the first use of
 * exercises(). The pointers set by these steps are null until then.
 */
#include "pipelinewindowframe.h"

#include "exercisewindow.h"

#include "diagramcontrols.h"
#include "instructioneditorbase.h"
#include "look.h"
#include "stagetablewidget.h"
#include "windowfit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "contrastswitch.h"
#include "pacecontrols.h"
#include "programfiles.h"

// `window` is declared before the other members, so it exists when controlRows takes it as parent.
// The buttons, declared after it, are destroyed before it and leave its child list before it
// deletes its remaining children.
PipelineWindowFrame::PipelineWindowFrame()
    : controlRows(new QWidget(&window))
    , controlRowsLayout(new QVBoxLayout(controlRows))
{
    controlRowsLayout->setContentsMargins(0, 0, 0, 0);
    controlRowsLayout->setSpacing(0);
    window.resize(Look::WindowSize);
    QPalette pal;
    pal.setColor(window.backgroundRole(), QColor(255, 255, 255, 255));
    window.setPalette(pal);

    setUpButton(Start, QStringLiteral("Start Pipeline"));
    setUpButton(Clear, QStringLiteral("Clear Table"));
    setUpButton(Exit, QStringLiteral("Exit"));
}

void PipelineWindowFrame::setUpButton(GenericButton &button, const QString &label)
{
    // Both colours are passed as red, green, blue, alpha: the normal one first, then the one for
    // hovering.
    const QColor &n = Look::ButtonBlue;
    const QColor &h = Look::ButtonHoverBlue;
    button.setBColors(n.red(), n.green(), n.blue(), n.alpha(), h.red(), h.green(), h.blue(), h.alpha());
    button.setFColors(255, 255, 255, 255);
    button.setLabel(label);
}

QCheckBox *PipelineWindowFrame::makeOptionBox(const QString &text)
{
    return new QCheckBox(text, &window);
}

void PipelineWindowFrame::beginGrid()
{
    // The layout has no parent yet, so widgets added to it change parent when installGrid() hands
    // it to the window.
    gridLayout = new QGridLayout;
    gridLayout->addWidget(&Start, 0, 1);
    gridLayout->addWidget(&Clear, 0, 2);
    gridLayout->addWidget(&Exit, 0, 3);
}

void PipelineWindowFrame::placeOptionBoxes(QCheckBox *col1, QCheckBox *col2, QCheckBox *col3, QCheckBox *col4)
{
    gridLayout->addWidget(col1, 1, 1);
    gridLayout->addWidget(col2, 1, 2);
    gridLayout->addWidget(col3, 1, 3);
    gridLayout->addWidget(col4, 1, 4);
}

void PipelineWindowFrame::placeEditorAndTable(QWidget *editor, QWidget *table)
{
    // The editor takes rows 2 and 3, so the table starts at 2 + 2 = 4; a change to the editor's
    // row span has to move the table's row as well.
    gridLayout->addWidget(editor, 2, 0, 2, 5);
    gridLayout->addWidget(table, 4, 0, 5, 5);
}

void PipelineWindowFrame::installGrid()
{
    // Above the grid, so that its rows and cells stay as they are.
    gridLayout->setMenuBar(controlRows);
    window.setLayout(gridLayout);
    Look::fitWindowToScreen(window);
}

void PipelineWindowFrame::addFileControls(QPlainTextEdit *editor, const QList<Example> &examples)
{
    programFiles = new ProgramFiles(&window, editor, examples);
    controlRowsLayout->addWidget(programFiles);
}

void PipelineWindowFrame::addPaceControls(StageTableWidget *table)
{
    paceControls = new PaceControls(&window, &Start, table);
    controlRowsLayout->addWidget(paceControls);
}

void PipelineWindowFrame::addDiagramControls(StageTableWidget *table, const QList<LegendEntry> &legend)
{
    diagramControls = new DiagramControls(table, legend, &window);
    controlRowsLayout->addWidget(diagramControls);
}

void PipelineWindowFrame::connectRunStart(InstructionEditorBase *editor, StageTableWidget *table)
{
    // A run asked for plays, even when the last one was paused; the boxes and
    // the slider re-run at the pace they find.
    QObject::connect(Start.gb, &QPushButton::clicked, table, [table] { table->setPaused(false); });
    // Qt calls the slots of one signal in the order they were connected. The table is therefore
    // unpaused before the editor is locked, and the focus returns to the editor last. Keep this
    // order when adding a connection.
    QObject::connect(Start.gb, &QPushButton::clicked, editor, &InstructionEditorBase::MakeUneditable);
    QObject::connect(editor, &InstructionEditorBase::SignalTextContent, table,
                     &StageTableWidget::SetContentString);
    QObject::connect(editor, &InstructionEditorBase::SignalNumberofLines, table,
                     &StageTableWidget::SetNumberOfLines);
    QObject::connect(Start.gb, &QPushButton::clicked, editor,
                     [editor] { editor->setFocus(Qt::OtherFocusReason); });
}

void PipelineWindowFrame::connectEditorRelease(StageTableWidget *table, InstructionEditorBase *editor)
{
    QObject::connect(table, &StageTableWidget::SignalAnimationStopped, editor,
                     &InstructionEditorBase::MakeEditable);
}

void PipelineWindowFrame::connectExit(QCoreApplication *app)
{
    // The close event that quitting sends to the window passes through
    // ProgramFiles::eventFilter(), which ignores it when the user cancels.
    QObject::connect(Exit.gb, &QPushButton::clicked, app, &QCoreApplication::quit);
}

void PipelineWindowFrame::connectClear(StageTableWidget *table)
{
    QObject::connect(Clear.gb, &QPushButton::clicked, table, &StageTableWidget::ClearTable);
}

void PipelineWindowFrame::connectProgramOpen(InstructionEditorBase *editor, StageTableWidget *table)
{
    // programOpened is emitted at the end of ProgramFiles::setText(), so document() already holds
    // the new text here.
    QObject::connect(programFiles, &ProgramFiles::programOpened, table,
                     [editor, table] { table->OpenProgram(editor->document()); });
}

void PipelineWindowFrame::addExerciseControls(QPlainTextEdit *editor, ExerciseBuild build,
                                              std::function<void(const RunOptions &)> setOptions)
{
    // These are kept for exercises(), which needs them when the button is first pressed or when
    // openExercise() is called, whichever comes first.
    exerciseEditor = editor;
    exerciseBuild = build;
    exerciseOptions = std::move(setOptions);
    setUpButton(ExerciseButton, QStringLiteral("Exercise…"));
    ExerciseButton.gb->setToolTip(QCoreApplication::translate(
        "PipelineWindowFrame", "Open an exercise file: its task beside the window, "
                               "your program in the editor"));
    paceControls->addTrailing(&ExerciseButton);
    QObject::connect(ExerciseButton.gb, &QPushButton::clicked, &window,
                     [this] { exercises()->chooseAndOpen(); });
}

ExerciseWindow *PipelineWindowFrame::exercises()
{
    // Later calls return the same window. Its last argument clicks Start, so a run begun from an
    // exercise goes through the connections of connectRunStart() just like a press by hand.
    if (!exerciseWindow)
        exerciseWindow = new ExerciseWindow(&window, programFiles, exerciseEditor, exerciseBuild,
                                            exerciseOptions, [this] { Start.gb->click(); });
    return exerciseWindow;
}

bool PipelineWindowFrame::openExercise(const QString &path, const QString &student)
{
    return exercises()->open(path, student);
}

void PipelineWindowFrame::addContrastSwitch(StageTableWidget *table)
{
    highContrast = new ContrastSwitch(&window, table);
    paceControls->addTrailing(highContrast);
}
