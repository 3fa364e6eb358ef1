#pragma once

#include "pipelinemodel.h"

class QTextDocument;

// The reduced build's model: a smaller instruction set checked by shape only,
// and every instruction issued one cycle after the previous one, with no
// hazards, branches, options or reordering.
class LitePipelineModel {
public:
    LitePipelineModel() = default;
    virtual ~LitePipelineModel() = default;
    LitePipelineModel(const LitePipelineModel &) = delete;
    LitePipelineModel &operator=(const LitePipelineModel &) = delete;

    void StartAnimation();
    void StopAnimation();
    virtual void addcolumns(int cols);
    void ClearTable();
    void SetNumberOfLines(int nl);
    void SetContentString(QTextDocument *s);

    void processCode();
    void ClearAbstractTable();
    bool isInstructionValid(QStringList *ql, int textcount);
    // Places one record's five stages, one cycle apart (labels take none).
    void PopulateAbstractPipeliningTable(const QString &op);

    static constexpr int InstructionColumns = 5;

    bool timerON = false;
    int Cycle = 0;
    int abCycle = 0;
    int tmpCycle = 0;
    int count = 0;
    int maxCycle = 0;
    int maxLineInstructions = 0;
    int numValidInstructions = 0;
    int frameRate = 200;
    const int IF = 0, ID = 1, EX = 2, ALU = 3, MEM = 4;
    int labelcount = 0;
    QTextDocument *ContentString = nullptr;
    QString instr_abstract_table[Bounds::Records][InstructionColumns];
    QString label_table[Bounds::Labels][Bounds::LabelColumns];
    QString Abstract_Pipelining_Table[Bounds::Stages][Bounds::Cycles];

    QString cellText(int stage, int cycle) const;

protected:
    virtual void clearVisibleCells() {}
    virtual void animationStopped() {}
    // Invalid lines are not marked in this build's editor; the command line lists them.
    virtual void invalidInstruction(int /*line*/) {}
};
