// Fuzzes the full pipeline model end to end. Input: one byte of option bits
// (forwarding, branch prediction, delayed branch, dependence; the high four
// bits pick an order of option toggles), then the program text.

#include "fuzzcheck.h"
#include "run.h"
#include "runrecorder.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>

namespace {

void checkTable(const RecordingModel &m)
{
    FUZZ_CHECK(m.maxCycle >= 1 && m.maxCycle <= Bounds::Cycles);
    FUZZ_CHECK(m.numValidInstructions >= 0 && m.numValidInstructions <= Bounds::Records);
    FUZZ_CHECK(m.labelcount >= 0 && m.labelcount <= m.numValidInstructions);
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < Bounds::Cycles; ++c) {
            const QString &text = m.Abstract_Pipelining_Table[s][c];
            const int row = m.cellRow(s, c);
            if (c >= m.maxCycle)
                FUZZ_CHECK(text.isEmpty());
            if (!text.isEmpty())
                FUZZ_CHECK(row == -1 || (row >= 0 && row < m.numValidInstructions));
            // every filled cell has a cause and a sentence that names its entry
            const CellCause why = m.cellCause(s, c);
            FUZZ_CHECK((why.kind == CauseKind::None) == text.isEmpty());
            if (!text.isEmpty()) {
                FUZZ_CHECK(why.op == text);
                FUZZ_CHECK(describeCause(why).startsWith(text));
            }
        }
    const RunStatistics st = m.statistics();
    FUZZ_CHECK(st.cycles >= 0 && st.cycles <= m.maxCycle);
    FUZZ_CHECK(st.instructions >= 0 && st.stallCycles >= 0 && st.forwarded >= 0 && st.flushed >= 0
               && st.bubbles >= 0);
    FUZZ_CHECK(st.stallCycles <= st.cycles);
    FUZZ_CHECK(st.instructions + st.flushed + st.bubbles <= Bounds::Cycles);
    // the figures of the first columns grow with them to the whole run's
    RunStatistics before;
    for (int n = 0; n <= m.maxCycle; ++n) {
        const RunStatistics shown = m.statisticsOfColumns(n);
        FUZZ_CHECK(shown.instructions >= before.instructions && shown.stallCycles >= before.stallCycles
                   && shown.forwarded >= before.forwarded && shown.flushed >= before.flushed
                   && shown.bubbles >= before.bubbles);
        FUZZ_CHECK(n < st.cycles ? shown.cycles == n && !shown.truncated : shown == st);
        before = shown;
    }
    // every invalid line has its reason, one sentence
    FUZZ_CHECK(m.invalidReasons.size() == m.invalidLines.size());
    for (const QString &why : m.invalidReasons)
        FUZZ_CHECK(!why.isEmpty() && !why.contains(QLatin1Char('\n')));
}

bool sameTable(const RevealedTable &a, const RevealedTable &b)
{
    if (a.columns != b.columns || a.invalidLines != b.invalidLines || a.rearranged != b.rearranged)
        return false;
    for (int s = 0; s < a.cells.size(); ++s)
        for (int c = 0; c < a.columns; ++c)
            if (a.cells[s][c].text != b.cells[s][c].text || a.cells[s][c].color != b.cells[s][c].color)
                return false;
    return true;
}

QStringList recordLines(const RecordingModel &m, const QTextDocument &doc)
{
    QStringList lines;
    for (int r = 0; r < m.numValidInstructions; ++r)
        lines << doc.findBlockByNumber(m.instr_abstract_table[r][4].toInt()).text();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tavrin.pipeline.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    const uint8_t bits = data[0];
    RunOptions o;
    o.forwarding = bits & 1;
    o.branchPrediction = bits & 2;
    o.delayedBranch = (bits & 4) && !o.branchPrediction;
    o.dependence = bits & 8;

    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));

    RecordingModel first;
    first.run(&doc, o);
    checkTable(first);
    const RevealedTable a = snapshot(first);

    RecordingModel second;
    second.run(&doc, o);
    FUZZ_CHECK(sameTable(a, snapshot(second)));
    FUZZ_CHECK(second.invalidReasons == first.invalidReasons);
    FUZZ_CHECK(second.statistics() == first.statistics());

    // computeRun reads the text as the document holds it, without one, and
    // its JSON written directly is the one QJsonDocument writes
    const RevealedTable direct = computeRun(
        programLines(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))), o);
    FUZZ_CHECK(sameTable(a, direct));
    FUZZ_CHECK(direct.invalidLines == a.invalidLines && direct.invalidReasons == a.invalidReasons);
    for (const DiagramLayout layout : {DiagramLayout::StageRows, DiagramLayout::InstructionRows})
        FUZZ_CHECK(toJsonText(direct, layout)
                   == QJsonDocument(toJson(a, layout)).toJson(QJsonDocument::Indented));

    // the listing holds every record once, reordered
    RecordingModel plain;
    plain.run(&doc, RunOptions{});
    QStringList original = recordLines(plain, doc);
    if (o.dependence) {
        FUZZ_CHECK(first.rearranged.size() == first.numValidInstructions);
        QStringList listed = first.rearranged;
        std::sort(listed.begin(), listed.end());
        std::sort(original.begin(), original.end());
        FUZZ_CHECK(listed == original);
    } else {
        FUZZ_CHECK(first.rearranged.isEmpty());
    }

    // option boxes ticked and unticked in an order taken from the input
    RecordingModel toggled;
    toggled.SetContentString(&doc);
    toggled.SetNumberOfLines(doc.blockCount());
    unsigned order = bits >> 4;
    for (int step = 0; step < 6; ++step, order = order * 5 + 3) {
        const int v = (order & 1) ? 2 : 0;
        switch ((order >> 1) % 4) {
        case 0:
            toggled.SetForwarding(v);
            break;
        case 1:
            toggled.SetBranchPrediction(v);
            break;
        case 2:
            toggled.SetDelayedBranch(v);
            break;
        case 3:
            toggled.SetDependence(v);
            break;
        }
        FUZZ_CHECK(!(toggled.branchprediction && toggled.delayedbranch));
        checkTable(toggled);
    }
    toggled.ClearTable();
    FUZZ_CHECK(toggled.Abstract_Pipelining_Table[0][0].isEmpty());
    return 0;
}
