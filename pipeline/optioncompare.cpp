/*
 * Runs one program under every option set and renders the resulting statistics as a text table,
 * CSV or JSON. allOptionSets() fixes the order of the sets, compareOptionSets() keeps it in its
 * rows, and the three writers only format those rows without running anything again. The text
 * table takes its cells from compareRowTexts(), while CSV and JSON share the shorter branch words
 * of branchWord().
 */
#include "optioncompare.h"

#include "run.h"

#include <QJsonArray>

namespace {

// The branch mode as a word for machines.
QString branchWord(const RunOptions &o)
{
    // Prediction is tested first and so wins if both flags are set; compareRowTexts() decides in
    // the same order.
    if (o.branchPrediction)
        return QStringLiteral("prediction");
    if (o.delayedBranch)
        return QStringLiteral("delayed");
    return QStringLiteral("none");
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

QList<RunOptions> allOptionSets()
{
    QList<RunOptions> sets;
    // The innermost loop changes fastest, so a set's index is 6 * forwarding + 2 * branch +
    // dependence: forwarding on with a delayed branch and no dependence detection is 6 + 4 + 0 =
    // 10. One counter for the branch mode keeps prediction and delayed branch from both being on.
    for (bool forwarding : {false, true})
        for (int branch = 0; branch < 3; ++branch)
            for (bool dependence : {false, true}) {
                RunOptions o;
                o.forwarding = forwarding;
                o.branchPrediction = branch == 1;
                o.delayedBranch = branch == 2;
                o.dependence = dependence;
                sets.append(o);
            }
    return sets;
}

QList<OptionSetResult> compareOptionSets(const QStringList &lines)
{
    QList<OptionSetResult> rows;
    // Each set gets a run of its own from the same lines, so the cost is that of twelve full runs.
    for (const RunOptions &o : allOptionSets())
        rows.append(OptionSetResult{o, computeRun(lines, o).stats});
    return rows;
}

QStringList compareHeadings()
{
    // These stand in the same order as the fields of compareRowTexts(); a column added to one must
    // be added to the other at the same place.
    return {QStringLiteral("Forwarding"),
            QStringLiteral("Branch"),
            QStringLiteral("Dependence Detection"),
            QStringLiteral("Cycles"),
            QStringLiteral("Instructions"),
            QStringLiteral("CPI"),
            QStringLiteral("Stall cycles"),
            QStringLiteral("Forwarded operands"),
            QStringLiteral("Flushed"),
            QStringLiteral("Bubbles")};
}

QStringList compareRowTexts(const OptionSetResult &r)
{
    const RunOptions &o = r.options;
    const RunStatistics &s = r.stats;
    const QString branch = o.branchPrediction ? QStringLiteral("Branch Prediction")
                           : o.delayedBranch  ? QStringLiteral("Delayed Branch")
                                              : QStringLiteral("none");
    return {onOff(o.forwarding),
            branch,
            onOff(o.dependence),
            QString::number(s.cycles),
            QString::number(s.instructions),
            cpiText(s),
            QString::number(s.stallCycles),
            QString::number(s.forwarded),
            QString::number(s.flushed),
            QString::number(s.bubbles)};
}

QString compareToText(const QList<OptionSetResult> &rows)
{
    QList<QStringList> lines{compareHeadings()};
    for (const OptionSetResult &r : rows)
        lines.append(compareRowTexts(r));
    // The headings set the number of columns, so no row may have more texts than they do: width[i]
    // is indexed by the row's own position below.
    QList<int> width(lines.first().size(), 0);
    for (const QStringList &l : lines)
        for (int i = 0; i < l.size(); ++i)
            width[i] = qMax(width[i], int(l[i].size()));
    QString out;
    for (const QStringList &l : lines) {
        QString line;
        for (int i = 0; i < l.size(); ++i)
            line += (i ? QStringLiteral("  ") : QString()) + l[i].leftJustified(width[i]);
        // Padding the last column leaves spaces at the line's end: "0" under "Bubbles" is followed
        // by six, which are cut here.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString compareToCsv(const QList<OptionSetResult> &rows)
{
    QString out = QStringLiteral(
        "forwarding,branch,dependence,cycles,instructions,cpi,stall_cycles,forwarded,flushed,bubbles\n");
    for (const OptionSetResult &r : rows) {
        const RunStatistics &s = r.stats;
        // The fields follow the order of the header line above and are joined without quoting, so
        // none may contain a comma.
        const QStringList fields{onOff(r.options.forwarding),     branchWord(r.options),
                                 onOff(r.options.dependence),     QString::number(s.cycles),
                                 QString::number(s.instructions), cpiText(s),
                                 QString::number(s.stallCycles),  QString::number(s.forwarded),
                                 QString::number(s.flushed),      QString::number(s.bubbles)};
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

QJsonObject compareToJson(const QList<OptionSetResult> &rows)
{
    QJsonArray sets;
    // The two switches are written as booleans here, not as the on/off words of the other forms.
    // An array keeps the order of the rows, whereas QJsonObject sorts its members by name.
    for (const OptionSetResult &r : rows)
        sets.append(QJsonObject{{"forwarding", r.options.forwarding},
                                {"branch", branchWord(r.options)},
                                {"dependence", r.options.dependence},
                                {"stats", statisticsToJson(r.stats)}});
    return QJsonObject{{"option_sets", sets}};
}
