// Sentences built in one allocation each: QStringBuilder for every "+".
#define QT_USE_QSTRINGBUILDER

#include "explanation.h"

#include "causetext.h"
#include "mnemonics.h"

namespace {

// A sentence told into one string.
struct SentenceText {
    // Grows by appending, so the order of the calls is the order of the words.
    QString s;
    void text(QStringView t) { s.append(t); }
    // Bytes are read as Latin-1, so a piece with UTF-8 characters outside ASCII would come out
    // garbled.
    void ascii(const char *piece) { s.append(QLatin1String(piece)); }
    void number(int n) { s.append(QString::number(n)); }
};

} // namespace

const QStringList &stageHeadings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList headings{QStringLiteral("IF"), QStringLiteral("ID"), QStringLiteral("EX"),
                                      QStringLiteral("MEM"), QStringLiteral("WB")};
    return headings;
}

QString stageHeading(int stage)
{
    // value() gives an empty string for an index such as -1 or 5 instead of asserting.
    return stageHeadings().value(stage);
}

QString describeCause(const CellCause &c)
{
    SentenceText out;
    // An empty cell skips the reservation. The 96 is only a starting capacity; a longer sentence
    // still fits.
    if (c.kind != CauseKind::None)
        out.s.reserve(96);
    CauseText::tell(out, c);
    return out.s;
}

QString causeKindName(CauseKind kind)
{
    // These strings are output that other programs may read, so renaming an enumerator should not
    // change them. Some differ from their enumerator already, such as "held" and "nop-line".
    switch (kind) {
    case CauseKind::None:
        return QStringLiteral("none");
    case CauseKind::Issued:
        return QStringLiteral("issued");
    case CauseKind::DataStall:
        return QStringLiteral("data-stall");
    case CauseKind::BranchStall:
        return QStringLiteral("branch-stall");
    case CauseKind::HeldBehind:
        return QStringLiteral("held");
    case CauseKind::Forwarded:
        return QStringLiteral("forwarded");
    case CauseKind::ForwardSource:
        return QStringLiteral("forward-source");
    case CauseKind::Flushed:
        return QStringLiteral("flushed");
    case CauseKind::Predicted:
        return QStringLiteral("predicted");
    case CauseKind::DelaySlot:
        return QStringLiteral("delay-slot");
    case CauseKind::PredictionBubble:
        return QStringLiteral("prediction-bubble");
    case CauseKind::ProgramNop:
        return QStringLiteral("nop-line");
    case CauseKind::EndSlot:
        return QStringLiteral("end-slot");
    }
    // Reached only by a value that is none of the enumerators; it reads like an empty cell.
    return QStringLiteral("none");
}

QString describeRejection(const LineRejection &r)
{
    switch (r.kind) {
    case LineRejection::None:
        return QString();
    case LineRejection::TableFull: {
        // the same sentence for every such line of a long file
        static const QString full = QStringLiteral(
            "Only the first 100 instructions and labels of a program are kept; this line comes after them");
        return full;
    }
    case LineRejection::UnknownMnemonic:
        return r.word + QStringLiteral(" is not a known mnemonic");
    case LineRejection::LabelNotAlone:
        return r.word + QStringLiteral(" is a label, and a label stands alone on its line");
    case LineRejection::OperandCount: {
        // With takes 1, orTakes 2 and given 5 the sentence ends "takes 1 or 2 operands; the line
        // has 4 or more". The singular is used only when 1 is the sole accepted count.
        QString takes = QString::number(r.takes);
        if (r.orTakes > 0)
            takes += QStringLiteral(" or ") + QString::number(r.orTakes);
        takes += r.takes == 1 && r.orTakes == 0 ? QStringLiteral(" operand") : QStringLiteral(" operands");
        QString has;
        // Zero or less is told as "none", and counts from ManyOperands up share one wording, since
        // the exact number is not known there.
        if (r.given <= 0)
            has = QStringLiteral("none");
        else if (r.given >= LineRejection::ManyOperands)
            has = QString::number(LineRejection::ManyOperands) + QStringLiteral(" or more");
        else
            has = QString::number(r.given);
        return r.word + QStringLiteral(" takes ") + takes + QStringLiteral("; the line has ") + has;
    }
    case LineRejection::NoOffset:
        return QStringLiteral("The memory operand ") + r.word
               + QStringLiteral(" needs an offset before the parenthesis, as in 4($sp)");
    case LineRejection::NoBase:
        return QStringLiteral("The memory operand ") + r.word
               + QStringLiteral(" needs a base register in parentheses, as in 4($sp)");
    case LineRejection::LabelNames:
        // For this kind `given` counts label names, not operands; every count above zero gets the
        // second sentence.
        if (r.given <= 0)
            return r.word + QStringLiteral(" names no label");
        return r.word + QStringLiteral(" names more than one label; a label line names exactly one");
    }
    return QString();
}

QString cpiText(const RunStatistics &s)
{
    // Rounded to two decimals: 14 cycles for 9 instructions give "1.56", and a run that completes
    // none gives "0.00".
    return QString::number(s.cpi(), 'f', 2);
}

namespace {

// The figures after "Cycles: ...", which tells the cycles its own way.
QString statisticsLine(const QString &cycles, const RunStatistics &s)
{
    // one buffer: a view shows a new line at every column it reveals
    QString line;
    // Only a starting capacity, meant to spare regrowth during the appends; a longer line still
    // fits.
    line.reserve(160);
    line.append(QLatin1String("Cycles: ")).append(cycles);
    line.append(QLatin1String("   Instructions: ")).append(QString::number(s.instructions));
    line.append(QLatin1String("   CPI: ")).append(cpiText(s));
    line.append(QLatin1String("   Stall cycles: ")).append(QString::number(s.stallCycles));
    line.append(QLatin1String("   Forwarded operands: ")).append(QString::number(s.forwarded));
    line.append(QLatin1String("   Flushed: ")).append(QString::number(s.flushed));
    line.append(QLatin1String("   Bubbles: ")).append(QString::number(s.bubbles));
    return line;
}

} // namespace

QString statisticsLine(const RunStatistics &s)
{
    QString cycles = QString::number(s.cycles);
    // The note becomes part of the cycles text, so the shared builder needs no case for a cut run.
    if (s.truncated)
        cycles += QStringLiteral(" (stopped at the cycle limit)");
    // The text argument selects the two-argument builder above, not the public overload that
    // compares two statistics.
    return statisticsLine(cycles, s);
}

QString statisticsLine(const RunStatistics &shown, const RunStatistics &whole)
{
    // Once the shown columns reach the last cycle, the whole run's own figures are used, including
    // its note about the cycle limit, which the "of" form below leaves out.
    if (shown == whole || shown.cycles >= whole.cycles)
        return statisticsLine(whole);
    // All figures but the total come from `shown`, the CPI too: 5 of 14 cycles with nothing
    // completed yet reads "Cycles: 5 of 14" and "CPI: 0.00".
    return statisticsLine(
        QString::number(shown.cycles) + QStringLiteral(" of ") + QString::number(whole.cycles), shown);
}
