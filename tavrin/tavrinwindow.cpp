#include "tavrinwindow.h"

#include "besideplacement.h"
#include "contrastswitch.h"

#include "look.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Label colours all go through the one palette, recoloured for each label.
void setLabelLook(QLabel &label, const QString &text, int pointSize, int weight, QPalette &pal,
                  const QColor &colour)
{
    label.setText(text);
    label.setFont(QFont(Look::fontFamily(), pointSize, weight));
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::WindowText, colour);
    label.setPalette(pal);
}

} // namespace

TavrinWindow::TavrinWindow(QCoreApplication *app)
    : Forwarding(makeOptionBox(QStringLiteral("Forwarding")))
    , BranchPrediction(makeOptionBox(QStringLiteral("Branch Prediction")))
    , Dependence(makeOptionBox(QStringLiteral("Dependence Detection")))
    , DelayedBranch(makeOptionBox(QStringLiteral("Delayed Branch")))
    , slider(Qt::Horizontal)
    , label_invalid(new QLabel(&window))
{
    // Set before anything is connected, so start-up runs nothing.
    slider.setRange(Look::FontSizeMin, Look::FontSizeMax);
    slider.setValue(Look::CellFontSize);

    QPalette pal(QColor(255, 0, 255, 255));
    setLabelLook(*label_invalid, QStringLiteral("Invalid Instructions (in red) are skipped!"), 10,
                 QFont::DemiBold, pal, QColor(255, 0, 0, 255));
    setLabelLook(
        label_fontsize,
        QStringLiteral("Use the slider below to adjust the font size. This is useful if you see dots or "
                       "empty boxes."),
        14, QFont::DemiBold, pal, QColor(0, 0, 0, 255));
    // One line of it is wider than the window in some serif fonts: it wraps
    // rather than pushing the columns it spans out of the window.
    label_fontsize.setWordWrap(true);
    slider.setPalette(pal);

    // The legend: the colours the table gives its cells.
    setLabelLook(label_forwarding, QStringLiteral("-- FORWARDED INSTRUCTIONS"), 10, QFont::Bold, pal,
                 CellColor::forwarded());
    setLabelLook(label_flushed, QStringLiteral("-- FLUSHED INSTRUCTIONS"), 10, QFont::Bold, pal,
                 CellColor::flushed());
    setLabelLook(label_delayed, QStringLiteral("-- DELAYED INSTRUCTIONS"), 10, QFont::Bold, pal,
                 CellColor::delayed());
    setLabelLook(label_prediction, QStringLiteral("-- PREDICTED INSTRUCTIONS"), 10, QFont::Bold, pal,
                 CellColor::predicted());

    pipeliningTable.addcolumns(10);
    pipeliningTable.ptable->resize(Look::StageTableSize);

    instruction_editor.setWindowTitle(QCoreApplication::translate("TavrinWindow", "Instruction Editor"));
    instructionResult.setWindowTitle(
        QCoreApplication::translate("TavrinWindow", "Instruction Resulting from Dependence"));
    instructionResult.resize(Look::RearrangedSize);
    instructionResult.move(Look::RearrangedPosition);
    // A listing, not an input; and it does not keep the program running once
    // the main window is closed.
    instructionResult.setReadOnly(true);
    instructionResult.setAttribute(Qt::WA_QuitOnClose, false);

    setUpButton(Compare, QStringLiteral("Compare"));

    placeInGrid();
    // The instruction rows reach down to the legend.
    pipeliningTable.setWidgetsBelow(
        {&label_forwarding, &label_flushed, &label_delayed, &label_prediction, &label_fontsize, &slider});
    connectAll(app);
    addFileControls(&instruction_editor, Examples::all());
    connectProgramOpen(&instruction_editor, &pipeliningTable);
    addPaceControls(&pipeliningTable);
    addDiagramControls(&pipeliningTable, pipelineLegend());
    addContrastSwitch(&pipeliningTable);
    addExerciseControls(&instruction_editor, ExerciseBuild::Full, [this](const RunOptions &o) {
        // the boxes that go off first, so that the two branch modes never meet
        const QList<QPair<QCheckBox *, bool>> boxes = {{Forwarding, o.forwarding},
                                                       {BranchPrediction, o.branchPrediction},
                                                       {DelayedBranch, o.delayedBranch},
                                                       {Dependence, o.dependence}};
        for (const auto &[box, on] : boxes)
            if (!on)
                box->setChecked(false);
        for (const auto &[box, on] : boxes)
            if (on)
                box->setChecked(true);
    });
    highContrast->addLegend(&label_forwarding, CellColor::forwarded());
    highContrast->addLegend(&label_flushed, CellColor::flushed());
    highContrast->addLegend(&label_delayed, CellColor::delayed());
    highContrast->addLegend(&label_prediction, CellColor::predicted());
    highContrast->addInvalidNote(label_invalid);
    highContrast->alsoApply = [this](bool on) {
        instruction_editor.invalidLineColor = ColourScheme::invalid(on);
    };
    highContrast->restore();
}

void TavrinWindow::placeInGrid()
{
    beginGrid();
    gridLayout->addWidget(label_invalid, 0, 0);
    placeOptionBoxes(Forwarding, BranchPrediction, DelayedBranch, Dependence);
    placeEditorAndTable(&instruction_editor, &pipeliningTable);
    // The spans overlap, the table's too; the legend and the slider sit as
    // the layout makes them. A label would fill its whole span, over the
    // table's lower rows, and take their pointer: each is only as tall as
    // its text, centred in its span where it draws that text anyway. The
    // slider is that already.
    gridLayout->addWidget(&label_forwarding, 5, 0, 4, 4, Qt::AlignVCenter);
    gridLayout->addWidget(&label_flushed, 5, 1, 4, 4, Qt::AlignVCenter);
    gridLayout->addWidget(&label_delayed, 6, 0, 3, 3, Qt::AlignVCenter);
    gridLayout->addWidget(&label_prediction, 6, 1, 3, 3, Qt::AlignVCenter);
    gridLayout->addWidget(&label_fontsize, 7, 0, 3, 3, Qt::AlignVCenter);
    gridLayout->addWidget(&slider, 7, 1, 4, 4);
    // Beside the command buttons, in the one free cell of their row.
    gridLayout->addWidget(&Compare, 0, 4, Qt::AlignLeft);
    installGrid();
}

void TavrinWindow::connectAll(QCoreApplication *app)
{
    PipeliningTable *table = &pipeliningTable;
    InstructionEditor *result = &instructionResult;

    connectRunStart(&instruction_editor, table);
    QObject::connect(Forwarding, &QCheckBox::stateChanged, table, &PipeliningTable::SetForwarding);
    QObject::connect(Dependence, &QCheckBox::stateChanged, table, &PipeliningTable::SetDependence);
    QObject::connect(DelayedBranch, &QCheckBox::stateChanged, table, &PipeliningTable::SetDelayedBranch);
    // Each branch box, once ticked, unticks the other: the two modes exclude each other.
    QObject::connect(table, &PipeliningTable::UncheckPrediction, BranchPrediction, &QCheckBox::setChecked);
    QObject::connect(BranchPrediction, &QCheckBox::stateChanged, table,
                     &PipeliningTable::SetBranchPrediction);
    QObject::connect(table, &PipeliningTable::UncheckDelayedBranch, DelayedBranch, &QCheckBox::setChecked);
    connectEditorRelease(table, &instruction_editor);
    // A run's invalid lines are marked together once it is computed, however many.
    QObject::connect(table, &PipeliningTable::SignalInvalidInstructions, &instruction_editor,
                     &InstructionEditor::highlightLinesByNumber);
    QObject::connect(table, &PipeliningTable::SignalInvalidReasons, &instruction_editor,
                     &InstructionEditor::explainLines);
    connectExit(app);
    connectClear(table);
    QObject::connect(&slider, &QSlider::valueChanged, table, &PipeliningTable::UpdateFontSize);
    QObject::connect(table, &PipeliningTable::SignalDataDependence, result,
                     &InstructionEditor::appendPlainText);
    // Each time it opens, it opens beside the main window, or else where it
    // hides none of the controls above the editor, the pace buttons among them.
    QObject::connect(table, &PipeliningTable::ShowRearrangedInstructions, result, [this] {
        if (!instructionResult.isVisible())
            BesidePlacement::place(&instructionResult, &window, {controlRows, Dependence});
    });
    QObject::connect(table, &PipeliningTable::ShowRearrangedInstructions, result, &InstructionEditor::show);
    // Emptied first, then hidden.
    QObject::connect(table, &PipeliningTable::RemoveRearrangedInstructions, result,
                     &InstructionEditor::clear);
    QObject::connect(table, &PipeliningTable::RemoveRearrangedInstructions, result, &InstructionEditor::hide);
    // The program as the editor holds it now, whether or not it was started.
    QObject::connect(Compare.gb, &QPushButton::clicked, &window, [this] {
        // made at the first press, so that start-up does not pay for it
        if (!compareWindow)
            compareWindow = new CompareWindow(&window);
        compareWindow->showFor(instruction_editor.document(), currentOptions(), {&instruction_editor});
    });
    // An open Compare follows the boxes: the row marked is always the window's.
    for (QCheckBox *box : {Forwarding, BranchPrediction, DelayedBranch, Dependence})
        QObject::connect(box, &QCheckBox::stateChanged, &window, [this] {
            if (compareWindow && compareWindow->isVisible())
                compareWindow->markOptions(currentOptions());
        });
}

RunOptions TavrinWindow::currentOptions() const
{
    return {Forwarding->isChecked(), BranchPrediction->isChecked(), DelayedBranch->isChecked(),
            Dependence->isChecked()};
}
