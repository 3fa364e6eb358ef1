#pragma once

#include <QLabel>
#include <QSlider>

#include "comparewindow.h"
#include "instructioneditor.h"
#include "pipelinewindowframe.h"
#include "pipeliningtable.h"

class QCheckBox;
class QCoreApplication;

// The pipeline visualiser's window, built and wired in full: what main shows.
// The members are the window's parts, in the order they are made; those
// without a parent of their own live here and join the window through its
// grid, except instructionResult, which stays a window of its own.
class TavrinWindow : public PipelineWindowFrame
{
public:
    explicit TavrinWindow(QCoreApplication *app);

    QCheckBox *Forwarding;
    QCheckBox *BranchPrediction;
    QCheckBox *Dependence;
    QCheckBox *DelayedBranch;
    QSlider slider;
    QLabel *label_invalid;
    QLabel label_fontsize;
    QLabel label_forwarding;
    QLabel label_flushed;
    QLabel label_delayed;
    QLabel label_prediction;
    PipeliningTable pipeliningTable;
    InstructionEditor instruction_editor;
    InstructionEditor instructionResult;
    // Beside the command buttons: the program under every option set.
    GenericButton Compare;
    CompareWindow *compareWindow = nullptr; // until "Compare" is first pressed

private:
    void placeInGrid();
    void connectAll(QCoreApplication *app);
    // The option boxes as they are ticked.
    RunOptions currentOptions() const;
};
