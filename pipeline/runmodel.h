#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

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
} // namespace Bounds

// Cell colours of the pipeline table.
namespace CellColor {
inline QColor normal()
{
    return QColor(0, 0, 255);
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

// What both pipeline builds keep of a run, and the parts of the run driver
// they share: the handover of the editor's document and line count, the start,
// stop and clearing of a run, and the shapes of a record. Each build says how
// it reads and schedules a program and what its tables hold.
class RunModel
{
public:
    virtual ~RunModel() = default;
    RunModel(const RunModel &) = delete;
    RunModel &operator=(const RunModel &) = delete;

    // Clears everything, then computes a whole run at once.
    virtual void StartAnimation();
    void StopAnimation();
    // The model keeps the column count; a view sizes its grid too.
    virtual void addcolumns(int cols);
    void ClearTable();
    void SetNumberOfLines(int nl);
    void SetContentString(QTextDocument *s);

    virtual void processCode() = 0;
    virtual void ClearAbstractTable() = 0;

    // Splits one editor line into tokens: at commas and any white space, after
    // dropping a '#' comment.
    static QStringList tokenize(const QString &line);
    // Cuts a memory operand such as "4($sp)" into offset and base register.
    static bool cutMemoryOperand(const QString &operand, QString *offset, QString *base);

    // A stage cell; any index may be asked (outside the table reads empty).
    QString cellText(int stage, int cycle) const;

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
    QString label_table[Bounds::Labels][Bounds::LabelColumns];
    QString Abstract_Pipelining_Table[Bounds::Stages][Bounds::Cycles];

protected:
    RunModel() = default;

    // A run is about to be read: the build forgets what a run left behind.
    virtual void startingRun() {}
    // The counters a clearing zeroes.
    virtual void clearCounters();

    // Whether one more record fits and a line of these tokens can be one.
    bool roomForRecord(const QStringList *ql) const;
    // The record shapes, written into `rec` only when the tokens fit:
    // a memory transfer (mnemonic, register, base, offset), and a line of
    // exactly `tokens` tokens copied as they stand, "N/A" in the columns up to
    // 3 it leaves over.
    static bool storeTransfer(const QStringList &t, QString *rec);
    static bool storeTokens(const QStringList &t, int tokens, QString *rec);
    static void storeLine(QString *rec, int textcount) { rec[4] = QString::number(textcount); }

    // What the view does with the model's news; the model alone does nothing.
    virtual void clearVisibleCells() {}
    virtual void animationStopped() {}
    virtual void invalidInstruction(int /*line*/) {}
};
