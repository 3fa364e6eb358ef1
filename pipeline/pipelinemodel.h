#pragma once

#include "explanation.h"
#include "runmodel.h"
#include "runoptions.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

class QTextDocument;

// The pipeline model of one run: the program as read from the editor's
// document, the cycle-by-cycle stage table with its colours, the options and
// the marks the scheduling steps share. A run is computed in full inside
// StartAnimation(); a view then reveals the stage table column by column.
//
// The model knows nothing of widgets. What a view must show (signals of the
// window, the visible table) reaches it through the virtual hooks below.
class PipelineModel : public RunModel
{
public:
    PipelineModel();
    virtual ~PipelineModel();
    PipelineModel(const PipelineModel &) = delete;
    PipelineModel &operator=(const PipelineModel &) = delete;

    // --- run driver (starting, stopping and clearing are the shared ones) ---
    // The option slots of the window's check boxes: `v` is a box's state,
    // and only a ticked box (Qt::Checked) switches its option on. Each sets
    // its option in options() and runs again; ticking one branch option
    // first tells the view to untick the other.
    void SetForwarding(int v);
    void SetBranchPrediction(int v);
    void SetDependence(int v);
    void SetDelayedBranch(int v);
    // The four option flags below as one value, and a set put in place at
    // once (as the window leaves it, see RunOptions), without running.
    RunOptions options() const;
    void setOptions(const RunOptions &o);
    void UpdateFontSize(int fs);

    void processCode() override;
    void ClearAbstractTable() override;

    // The reveal's recolouring of one cycle column, written back into the
    // colour table: "NOP" cells become the delayed colour, and with branch
    // prediction on, flush-coloured cells the predicted colour.
    void recolourColumn(int cycle);

    // --- validation ---
    // On false, `why` (when given) says what refused the line.
    bool isInstructionValid(QStringList *ql, int textcount, LineRejection *why = nullptr);

    // The instruction classes, kept as the model's specified interface: the
    // validator itself reads the mnemonic table, and the tests hold the two
    // to agree.
    static bool isInstructionFormatTransfer(const QString &instruction_name);
    static bool isInstructionFormatLoadTransfer(const QString &instruction_name);
    static bool isInstructionFormatStoreTransfer(const QString &instruction_name);
    static bool isInstructionFormatArithm_Brch_Logic(const QString &instruction_name);
    static bool isInstructionFormatArithmLogic(const QString &instruction_name);
    static bool isInstructionFormatArithm_Immediate_Logic(const QString &instruction_name);
    static bool isInstructionFormatBranchLogic(const QString &instruction_name);
    static bool isInstructionFormatUnconditionJump(const QString &instruction_name);
    static bool isInstructionFormatLUI(const QString &instruction_name);

    // --- scheduling ---
    // Each of these runs on the marks below as they stand and leaves them as
    // the step does; a placement runs its steps on a Placement of its own
    // (scheduling.cpp) and keeps the marks in step with it at its end.
    void PopulateAbstractPipeliningTable(const QString &op, int instructionIndex);
    void processOperation(const QString &op, int row, int instructionIndex);
    bool BubbleVertical(const QString &op, int row);
    bool HandleArithmeticOperations(const QString &op, int row, int instructionIndex);
    bool HandleBranchOperations(const QString &op, int row, int instructionIndex);
    bool HandleLoadOperations(const QString &op, int row, int instructionIndex);
    bool HandleImmediateOperations(const QString &op, int row, int instructionIndex);
    bool HandleLUIOperations(const QString &op, int row, int instructionIndex);
    bool HandleJROperations(const QString &op, int row, int instructionIndex);

    // --- branches ---
    void ProcessBranchOperations(const QString &op, int row, int instructionIndex);
    int FindTakenBranch(const QString &label_to_jump_to) const;

    // --- dependence detection and reordering ---
    void RearrangeInstructions();
    bool HasDependence(int f, int s) const;
    static bool IsBlockInstruction(const QString &op);
    int find_replacement(int first, int second) const;
    void Inserting(int second, int third);
    void SwapInstruction(int first, int second);

    // --- state, shared with the view (the run's counters and tables are the
    // shared ones) ---
    bool totakebranch = false;
    int mainfontsize = Look::CellFontSize;
    bool forwarding = false;
    bool datadependence = false;
    bool branchprediction = false;
    bool delayedbranch = false;
    bool flushed = false;
    QString instr_abstract_table[Bounds::Records][Bounds::RecordColumns];
    QColor Abstract_Pipelining_TableColor[Bounds::Stages][Bounds::Cycles];

    // Stage cell accessors that tolerate any index. cellRow is the
    // instruction-table row of the entry in a cell, -1 for none; a "NOP"
    // carries the row it was placed with, "_" stands for no record.
    QColor cellColor(int stage, int cycle) const;
    int cellRow(int stage, int cycle) const;
    CellCause cellCause(int stage, int cycle) const override;
    // The colour the reveal gives a cell (see recolourColumn), without
    // writing it back.
    QColor revealedColor(int stage, int cycle) const;

    QString recordText(int record) const override;

protected:
    void startingRun() override;
    void clearCounters() override;

private:
    void runWith(const RunOptions &o);

    // The one-shot marks of the placements under their own names, as the
    // issue loop reads and clears them: a stage found its cell, a forwarded
    // operand, a delay slot or a predicted branch to follow; where a taken
    // branch resumes (-1 for a label that does not exist) and the colour of
    // cells placed on a wrong path. A placement starts from them and leaves
    // them as it ends (see Placement); they are the interface the run driver
    // and the hazard handlers are described by.
    bool StageProcessed = false;
    bool fwd_on = false;
    bool dlb_on = false;
    bool pred_on = false;
    int branchtakenindex = -1;
    QColor mainfontcolor;
    // The producer whose operand fwd_on marks, and the branch whose wrong
    // path was last found.
    int fwdProducer = -1;
    int wrongPathBranch = -1;
    // The taken branch the driver follows (behind which an empty slot may be
    // needed).
    int pendingBranch = -1;
    int Abstract_Pipelining_TableRow[Bounds::Stages][Bounds::Cycles];

    // Classes of every record, found once at validation, and which records
    // are label lines (a label may be named like a mnemonic).
    unsigned recordKind[Bounds::Records];
    bool recordIsLabel[Bounds::Records];
    // Classes of the entry in each stage cell.
    unsigned cellKind[Bounds::Stages][Bounds::Cycles];

    // One placement of one entry: what is placed, what it has found so far
    // and the marks it hands on. It starts from the marks as the last
    // placement (or the driver) left them; every step of the placement takes
    // it along and decides from it and the tables alone.
    struct Placement {
        unsigned kind = 0;   // classes of the entry
        int index = -1;      // its record row; for a filler, the row it follows
        bool filler = false; // an entry of the driver's own ("NOP", "_"), not a record
        // Its own cause, the record that cause refers to, and the column of
        // its fetch.
        CauseKind cause = CauseKind::Issued;
        int causeOther = -1;
        int fetch = -1;
        QColor colour;                    // mainfontcolor
        bool stageProcessed = false;      // StageProcessed
        bool forwarded = false;           // fwd_on
        int producer = -1;                // fwdProducer
        bool flushed = false;             // flushed
        bool predicted = false;           // pred_on
        bool delaySlot = false;           // dlb_on
        bool redirect = false;            // totakebranch
        int resumeAt = -1;                // branchtakenindex
        int wrongPathBranch = -1;         // the branch whose wrong path was last found
        bool fellThroughToTarget = false; // the fetch behind a taken branch is its own target
    };
    // A placement of `op` at `instructionIndex` from the marks as they stand.
    Placement resumePlacement(const QString &op, int instructionIndex, bool filler) const;
    // The marks as the placement leaves them.
    void keepMarks(const Placement &p);
    // Places the five stages of `op`; the driver's own entries are fillers.
    Placement place(const QString &op, int instructionIndex, bool filler);
    void placeFiller(const QString &op, int instructionIndex);
    // One attempt at stage `row`, as processOperation describes it.
    void attemptStage(Placement &p, const QString &op, int row);
    bool bubbleVertical(Placement &p, const QString &op, int row);
    void checkBranch(Placement &p, int row);

    // Why each stage cell holds its entry, recorded as the scheduler decides.
    struct CauseRecord {
        CauseKind kind = CauseKind::None;
        bool held = false;           // a stall: the entry stays in this stage
        bool filler = false;         // an entry of the driver's own, not a record
        signed char otherStage = -1; // the other entry's stage in this cycle
        short other = -1;            // the other entry's record row
        short suppliesTo = -1;       // the record this cell also forwards its result to
    };
    CauseRecord cellCauses[Bounds::Stages][Bounds::Cycles];
    void setCause(const Placement &p, int stage, int cycle, CauseKind kind, int other, bool held,
                  int otherStage = -1);
    void markForwarded(const Placement &p, int stage, int cycle, int producer, bool held);
    void markForwardSource(int stage, int cycle, int consumer);
    void markWrongPath(Placement &p, int branch);
    // The stage in which record `row` (not a driver's entry) is in `cycle`; -1 for none.
    int stageOf(int row, int cycle) const;
    int entryLine(int stage, int cycle) const;
    int recordLineNumber(int row) const;
    // `truncated`: the run was cut at the cycle limit.
    void countStatistics(bool truncated);
    // Whether the issue loop, were it to go on from record `next` (with the
    // pending target `takencount`), would place another entry.
    bool flowPlacesMore(int next, int takencount) const;

    bool inCycles(int c) const { return c >= 0 && c < Bounds::Cycles; }
    void writeCell(const Placement &p, int stage, int cycle, const QString &op);
    void setColor(int stage, int cycle, const QColor &color);

    // How much of each table a run has written since the last clearing, so
    // that clearing touches only that part. None before the first: the
    // constructor leaves every table cleared.
    int dirtyCycles = 0;
    int dirtyRecords = 0;
    int dirtyLabels = 0;

    // The validation pass of the last run. Every box tick and slider step
    // runs again on an unchanged document, so its records are copied back
    // instead of being read and checked again.
    struct ReadPass {
        QPointer<QTextDocument> document;
        int revision = -1;
        int lines = -1;
        int records = 0;
        int labels = 0;
        QList<int> invalid;
        QList<LineRejection> rejections; // why each invalid line was refused
        QString table[Bounds::Records][Bounds::RecordColumns];
        unsigned kind[Bounds::Records];
        bool isLabel[Bounds::Records];
        QString line[Bounds::Records];
        // The editor line and the label row each record came from.
        int lineNumber[Bounds::Records];
        int labelRow[Bounds::Records];
        QString labelTable[Bounds::Labels][Bounds::LabelColumns];
    } lastRead;
    void readProgram();
    bool readPassIsCurrent() const;
    void readIntoLastPass();
    void restoreReadPass();
    // Writes the record of one line at `row` of `records` (and, for a label
    // line, the label row `label` of `labels`), as isInstructionValid does;
    // nothing when the line is no record.
    static bool storeRecord(const LineTokens &t, int textcount, int row,
                            QString (*records)[Bounds::RecordColumns], int label,
                            QString (*labels)[Bounds::LabelColumns], unsigned *kind, bool *isLabel,
                            LineRejection *why);
    unsigned kindAt(int stage, int cycle) const;
    bool isRecord(int row) const { return row >= 0 && row < numValidInstructions; }
    // What one class of consumer reads and in which stage it needs it; the
    // hazard handlers are one rule each (scheduling.cpp).
    struct ConsumerRule {
        unsigned kinds;
        std::array<int, 2> reads;
        Stage neededIn;
        bool retryAfterLoad;
    };
    enum ConsumerClass {
        ArithmeticConsumer,
        BranchConsumer,
        LoadConsumer,
        ImmediateConsumer,
        LuiConsumer,
        JrConsumer
    };
    static const ConsumerRule consumerRules[];
    bool waitsFor(unsigned producerKind, const ConsumerRule &rule, int consumerIndex) const;
    void stallInId(const Placement &p, const QString &op, CauseKind why, int producer);
    bool branchTaken(int row) const;
    bool handleConsumer(Placement &p, const ConsumerRule &rule, const QString &op, int row);
    bool handleAluConsumer(Placement &p, const ConsumerRule &rule, const QString &op);
    bool handleIdConsumer(Placement &p, const ConsumerRule &rule, const QString &op);
    // The hazard handler steps, one consumer class each, on the marks as they stand.
    bool handleOnMarks(ConsumerClass rule, const QString &op, int row, int instructionIndex);

    // Operand columns a record writes and reads; the mnemonic column marks
    // none.
    struct RegisterUse {
        int written = RecordColumn::Op;
        std::array<int, 2> read{RecordColumn::Op, RecordColumn::Op};
    };
    RegisterUse registerUse(int row) const;
    bool canMoveAbove(int c, int k) const;
    static bool isBlockKind(unsigned kind);
    bool isBlockRow(int row) const;
};
