#pragma once

#include <QString>
#include <QStringList>

// Why a cell of the stage table holds what it holds, and what a run adds up
// to. The scheduler records a cause for every cell it writes, at the moment
// it decides; nothing here is read back from colours.

enum class CauseKind : unsigned char {
    None,             // an empty cell
    Issued,           // the entry's stage in its turn, nothing in the way
    DataStall,        // held in ID: an operand is not ready yet
    BranchStall,      // held in ID: a branch or jr needs its registers in ID
    HeldBehind,       // held one stage back: the next stage is still taken
    Forwarded,        // receives an operand forwarded from an instruction ahead
    ForwardSource,    // supplies its result to a waiting instruction
    Flushed,          // fetched behind a taken branch and thrown away
    Predicted,        // fetched on the predicted (not taken) path of a taken branch
    DelaySlot,        // the NOP in the slot behind a conditional branch
    PredictionBubble, // the NOP behind a wrongly predicted fetch
    ProgramNop,       // a nop line of the program
    EndSlot,          // "_": the empty fetch slot behind a taken branch at the end
};

// One cell's cause with the texts it refers to, ready to be told. `other` is
// the instruction the cause points at: the producer of a waited-for or
// forwarded register, the consumer a result goes to, the branch behind which
// an entry was fetched, or the entry that holds the next stage.
struct CellCause {
    CauseKind kind = CauseKind::None;
    int stage = -1;      // the cell's own stage row (0 IF .. 4 WB)
    QString heading;     // that row's heading where a build heads it otherwise, else empty
    QString op;          // the cell's entry as typed: a mnemonic, "NOP" or "_"
    int line = -1;       // the entry's editor line, from 0; -1 for an inserted entry
    bool held = false;   // the entry stays in this stage for this cycle (a stall)
    QString reg;         // the register concerned, as typed
    QString other;       // the other instruction's mnemonic
    int otherLine = -1;  // its editor line, from 0; -1 when it has none
    int otherStage = -1; // where the other instruction is in this cycle; -1 when out of the pipeline
    // A cell that receives an operand may pass its own result on as well.
    QString forwardsReg;     // the register it forwards
    QString forwardsTo;      // the instruction it goes to
    int forwardsToLine = -1; // that one's editor line, from 0
};

// The stage rows' headings, top to bottom: "IF", "ID", "EX", "MEM", "WB".
const QStringList &stageHeadings();
// One of them; empty for any other index.
QString stageHeading(int stage);

// One plain sentence for a cell, e.g. "add waits in ID: it reads R1, which lw
// (line 1) loads and is still in MEM". Lines are told as the editor's gutter
// counts them, from 1. Empty for an empty cell.
QString describeCause(const CellCause &cause);

// A short stable name of the kind, for machine-readable output.
QString causeKindName(CauseKind kind);

// What one run adds up to, from the same schedule as the table.
struct RunStatistics {
    int cycles = 0;       // the last column that holds an entry (counted from 1)
    int instructions = 0; // program entries that reach WB: no bubble, "_" or flushed entry
    int stallCycles = 0;  // cycles in which an entry is held in ID
    int forwarded = 0;    // operands forwarded
    int flushed = 0;      // wrong-path entries
    int bubbles = 0;      // NOP entries placed (delay slots, behind a prediction, nop lines)
    // The run was cut at the cycle limit with entries still to come.
    bool truncated = false;

    // Cycles per instruction, 0 when no instruction completes.
    double cpi() const { return instructions > 0 ? double(cycles) / instructions : 0.0; }
    // Adds the counts of `o` (not its cycles, nor its cut).
    void addCounts(const RunStatistics &o)
    {
        instructions += o.instructions;
        stallCycles += o.stallCycles;
        forwarded += o.forwarded;
        flushed += o.flushed;
        bubbles += o.bubbles;
    }
    bool operator==(const RunStatistics &o) const
    {
        return cycles == o.cycles && instructions == o.instructions && stallCycles == o.stallCycles
               && forwarded == o.forwarded && flushed == o.flushed && bubbles == o.bubbles
               && truncated == o.truncated;
    }
    bool operator!=(const RunStatistics &o) const { return !(*this == o); }
};

// Why the validator refused a line, as it found it where it decided.
struct LineRejection {
    enum Kind : unsigned char {
        None,
        TableFull,       // the line comes after the 100th record
        UnknownMnemonic, // its first word is no mnemonic, and more words follow
        LabelNotAlone,   // a label with more words behind it on the line
        OperandCount,    // a mnemonic with the wrong number of operands
        NoOffset,        // a memory operand with no offset before its "("
        NoBase,          // a memory operand with no base register in its parentheses
        LabelNames,      // a label line that names no label, or more than one
    };
    // The operands a line is told to have when it has this many or more
    // (lines are cut into at most five words).
    static constexpr int ManyOperands = 4;

    Kind kind = None;
    QString word;    // the mnemonic, label or memory operand concerned, as typed
    int takes = 0;   // the operands the mnemonic takes,
    int orTakes = 0; // or this many (0 for no second form)
    int given = 0;   // the operands on the line; the names a label line gives
};

// One sentence for a refused line, e.g. "add takes 3 operands; the line has
// 2". Empty for a line that was not refused.
QString describeRejection(const LineRejection &r);

// "Cycles: 14   Instructions: 9   CPI: 1.56   Stall cycles: 3   Forwarded operands: 2   Flushed: 1
// Bubbles: 1", on one line; a cut run has "Cycles: 30 (stopped at the cycle limit)".
QString statisticsLine(const RunStatistics &s);
// The line of the columns shown so far (`shown`, see RunModel::statisticsOfColumns)
// of the run `whole`: "Cycles: 6 of 9   Instructions: 1   CPI: 6.00 ..." until
// they are the whole run, then the line of the whole run.
QString statisticsLine(const RunStatistics &shown, const RunStatistics &whole);
// The CPI as the line shows it, two decimals.
QString cpiText(const RunStatistics &s);
