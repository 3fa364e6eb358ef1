#pragma once

#include "explanation.h"
#include "look.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

class QTextDocument;

// Fixed bounds of one run.
namespace Bounds {
constexpr int Records = 100; // instruction-table rows (valid lines, labels included)
constexpr int Labels = 100;  // label-table rows
constexpr int Stages = 5;    // IF ID EX MEM WB
constexpr int Cycles = 100;  // stage-table columns
constexpr int RecordColumns = 7;
constexpr int LabelColumns = 3;
constexpr int LastIssueCycle = 29; // a record is issued only while the cursor is at or before it

// Whether (stage, cycle) is a cell of the stage tables: every table indexed
// by a stage and a cycle is asked this first.
constexpr bool isCell(int stage, int cycle)
{
    return stage >= 0 && stage < Stages && cycle >= 0 && cycle < Cycles;
}
} // namespace Bounds

// The columns of a record of the instruction table. Loads and stores keep
// their base register in Second and their offset in Third, branches their
// label in Third, jumps theirs in First; a label record its name in Op.
namespace RecordColumn {
enum : int { Op = 0, First = 1, Second = 2, Third = 3, Line = 4 };
constexpr int Base = Second;
constexpr int Offset = Third;
constexpr int BranchLabel = Third;
constexpr int JumpLabel = First;
} // namespace RecordColumn

// The columns of a row of the label table: the name, the label's own record
// and its editor line.
namespace LabelColumn {
enum : int { Name = 0, Record = 1, Line = 2 };
} // namespace LabelColumn

// The five stage rows, top to bottom. IF, ID, EX, ALU and MEM are their older
// names, kept for the published interface: ALU is the row headed MEM (the
// reduced build heads it ALU) and MEM the row headed WB.
struct StageIndex {
    enum Stage : int {
        Fetch,
        Decode,
        Execute,
        Memory,
        WriteBack,
        IF = Fetch,
        ID = Decode,
        EX = Execute,
        ALU = Memory,
        MEM = WriteBack
    };
};

// Cell colours of the pipeline table.
namespace CellColor {
inline QColor normal()
{
    return Look::Blue;
}
inline QColor forwarded()
{
    return QColor(255, 255, 0);
}
inline QColor flushed()
{
    return QColor(255, 140, 0);
}
inline QColor delayed()
{
    return QColor(46, 139, 87);
}
inline QColor predicted()
{
    return QColor(153, 50, 204);
}
} // namespace CellColor

// What a view hears of a run. A model with no view tells no one.
class RunListener
{
public:
    virtual ~RunListener() = default;

    // The visible cells are to be emptied.
    virtual void clearVisibleCells() {}
    // The run uses `cols` cycle columns.
    virtual void columnsSet(int /*cols*/) {}
    virtual void animationStopped() {}
    // StartAnimation has computed a whole run.
    virtual void runComputed() {}
    // Editor line `line` (from 0) is no valid instruction.
    virtual void invalidInstruction(int /*line*/) {}
    // Told right after invalidInstruction: why the validator refused it.
    virtual void lineRejected(int /*line*/, const LineRejection & /*why*/) {}
    // The full build's option boxes and its rearranged listing.
    virtual void uncheckPrediction(bool /*checked*/) {}
    virtual void uncheckDelayedBranch(bool /*checked*/) {}
    virtual void dataDependence(const QString & /*line*/) {}
    virtual void showRearrangedInstructions() {}
    virtual void removeRearrangedInstructions() {}
};

// What both pipeline builds keep of a run, and the parts of the run driver
// they share: the handover of the editor's document and line count, the start,
// stop and clearing of a run, and the shapes of a record. Each build says how
// it reads and schedules a program and what its tables hold.
class RunModel : public StageIndex
{
public:
    virtual ~RunModel() = default;
    RunModel(const RunModel &) = delete;
    RunModel &operator=(const RunModel &) = delete;

    // Clears everything, then computes a whole run at once.
    void StartAnimation();
    void StopAnimation();
    // The model keeps the column count; a view sizes its grid to it.
    void addcolumns(int cols);
    void ClearTable();
    void SetNumberOfLines(int nl);
    void SetContentString(QTextDocument *s);
    // The program as the text a document holds (documentText), in place of a
    // document: what a run without an editor reads, with no document to build.
    void SetContentText(const QString &rawText);
    // A program was put into the editor (a file or an example opened): its
    // document is handed over as a start hands it, so that a re-run reads it,
    // and what the last run left is cleared; nothing is run.
    void OpenProgram(QTextDocument *s);

    virtual void processCode() = 0;
    virtual void ClearAbstractTable() = 0;

    // The tokens of one line, as views into it. A line of five tokens or
    // more is no record, so counting stops at five.
    struct LineTokens {
        static constexpr int Max = 5;
        std::array<QStringView, Max> at;
        int count = 0;
    };
    // Splits one editor line into tokens: at commas and any white space, after
    // dropping a '#' comment.
    static LineTokens tokenize(QStringView line);
    static QStringList tokenize(const QString &line);
    // Cuts a memory operand such as "4($sp)" into offset and base register;
    // on false, `fault` (if given) says which of the two is missing.
    static bool cutMemoryOperand(QStringView operand, QStringView *offset, QStringView *base,
                                 LineRejection::Kind *fault = nullptr);
    static bool cutMemoryOperand(const QString &operand, QString *offset, QString *base);
    // The tokens of a list, as the views above.
    static LineTokens viewsOf(const QStringList &tokens);

    // A stage cell; any index may be asked (outside the table reads empty).
    QString cellText(int stage, int cycle) const;
    // Why a cell holds what it holds, while the run's tables are kept; any
    // index may be asked. A build without hazards issues every entry normally.
    virtual CellCause cellCause(int stage, int cycle) const;
    // What the last run adds up to; kept until the next run or clearing.
    const RunStatistics &statistics() const { return runStats; }
    // What its first `columns` cycle columns add up to, as a reveal shows
    // them: those columns as the cycles, the entries whose WB is among them
    // (instructions, flushed entries, bubbles), and the stall cycles and
    // forwarded operands in them. The whole run once they hold all of it.
    RunStatistics statisticsOfColumns(int columns) const;

    // Where the model's news go; nullptr for none.
    void setListener(RunListener *l);

    // The placements of a run, counted from 0 in the order they were made:
    // which one wrote each stage cell (-1 for none, and for any index outside
    // the table), and what each placed (the entry's text and its record row,
    // -1 for "_" or none). A placement that found no cell is not counted.
    int cellPlacement(int stage, int cycle) const;
    int placementCount() const { return placements; }
    QString placementOp(int placement) const;
    int placementRecord(int placement) const;
    // What a diagram calls a placement: its record's line as typed (comment
    // dropped, spaces closed up), or the entry itself ("NOP", "_").
    QString placementLabel(int placement) const;
    // Whether QString::simplified() leaves `text` as it is.
    static bool isSimplified(QStringView text);
    // The editor line of a record as it was read; empty for any other row.
    virtual QString recordText(int record) const = 0;

    bool timerON = false;
    int Cycle = 0;
    int abCycle = 0;
    int tmpCycle = 0;
    // The issue loop's position: the record being issued.
    int count = 0;
    int maxCycle = 0;
    int maxLineInstructions = 0;
    int numValidInstructions = 0;
    int frameRate = Look::FrameMs;
    int labelcount = 0;
    // The editor's document, not owned: it reads as none once the editor
    // and its document are gone.
    QPointer<QTextDocument> ContentString;
    // Set by a view whose document stays live: every run, a re-run by a box
    // or the slider too, reads the document's lines as they are now rather
    // than the count handed over at the last start.
    bool linesFollowDocument = false;
    // The text handed over by SetContentText, when it was, instead of a document.
    QString ContentText;
    bool contentIsText = false;
    // The program's text as read: blocks separated by U+2029; null with none.
    QString programText() const;
    QString label_table[Bounds::Labels][Bounds::LabelColumns];
    QString Abstract_Pipelining_Table[Bounds::Stages][Bounds::Cycles];

protected:
    RunModel();

    RunStatistics runStats;
    // What each cycle column adds to the counts of the run, kept as long as
    // runStats; a build counts an entry in the column of its WB.
    RunStatistics columnCounts[Bounds::Cycles];
    // The run's figures from the columns' counts: `cycles` columns hold an
    // entry, and `truncated` the run was cut at the cycle limit.
    void addUpStatistics(int cycles, bool truncated);

    // A run is about to be read: the build forgets what a run left behind.
    virtual void startingRun() {}
    // The counters a clearing zeroes.
    virtual void clearCounters();

    // Whether row `row` exists and the line has tokens. A line of five
    // tokens or more fits none of the shapes below.
    //
    // Each of these checks, where it refuses a line, says why in `why`
    // (when given).
    static bool roomForRecord(const LineTokens &t, int row, LineRejection *why = nullptr);
    // The record shapes, written into `rec` only when the tokens fit:
    // a memory transfer (mnemonic, register, base, offset), and a line of
    // exactly `tokens` tokens copied as they stand, "N/A" in the columns up to
    // 3 it leaves over.
    static bool storeTransfer(const LineTokens &t, QString *rec, LineRejection *why = nullptr);
    static bool storeTokens(const LineTokens &t, int tokens, QString *rec, LineRejection *why = nullptr);
    // A line whose first token is no mnemonic is a label line only when that
    // token stands alone.
    static bool labelStandsAlone(const LineTokens &t, LineRejection *why);
    // Tells `why` (when given) what refused a line.
    static void reject(LineRejection *why, LineRejection::Kind kind, QStringView word, int takes = 0,
                       int given = 0);
    static void storeLine(QString *rec, int textcount) { setNumber(rec[RecordColumn::Line], textcount); }

    // A cell set to a text or a number, reusing its own buffer when it holds
    // the only copy and the text fits: the reading pass then allocates
    // nothing for a line that is as long as the one before.
    static void setText(QString &cell, QStringView text);
    static void setNumber(QString &cell, int n);

    // The next cell written opens a placement of `op` for record `record`.
    void beginPlacement(const QString &op, int record);
    // Stage cell (stage, cycle), in the table, is being written by the open placement.
    void notePlacement(int stage, int cycle);
    // Forgets the placements and their cells in cycles 0 .. cycles - 1.
    void clearPlacements(int cycles);

    // Text of each record's editor line, read once in the validation pass.
    QString recordLine[Bounds::Records];
    // Reads the document's lines: a line `valid(tokens, line, &why)` accepts
    // becomes the next record and keeps its text; any other is reported, with
    // the reason the validator gave.
    template <typename Valid> void readRecords(Valid valid);

    // Never null: with no view, news go to one that ignores them.
    RunListener &news() const { return *listener; }

private:
    RunListener *listener;

    // Every placement's first cell is an IF cell of its own, so a run makes
    // at most one placement per cycle column.
    int cellOwner[Bounds::Stages][Bounds::Cycles];
    QString placedOp[Bounds::Cycles];
    int placedRecord[Bounds::Cycles];
    int placements = 0;
    QString openOp;
    int openRecord = -1;
    bool open = false;
};
