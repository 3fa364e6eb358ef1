// Fuzzes the reduced build's model: the input is the program text.

#include "fuzzcheck.h"
#include "runrecorder.h"

#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));

    RecordingLiteModel m;
    m.run(&doc);
    FUZZ_CHECK(m.maxCycle >= 1 && m.maxCycle <= Bounds::Cycles);
    FUZZ_CHECK(m.numValidInstructions >= 0 && m.numValidInstructions <= Bounds::Records);
    int placed = 0;
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < Bounds::Cycles; ++c) {
            const QString &text = m.Abstract_Pipelining_Table[s][c];
            if (c >= m.maxCycle - 1)
                FUZZ_CHECK(text.isEmpty()); // the last column always stays empty
            placed += !text.isEmpty();
        }
    FUZZ_CHECK(placed % 5 == 0 && placed / 5 <= 95);

    RecordingLiteModel again;
    again.run(&doc);
    FUZZ_CHECK(again.maxCycle == m.maxCycle && again.invalidLines == m.invalidLines);
    FUZZ_CHECK(again.invalidReasons == m.invalidReasons && m.invalidReasons.size() == m.invalidLines.size());
    for (const QString &why : m.invalidReasons)
        FUZZ_CHECK(!why.isEmpty());
    // one instruction a cycle: cut only when the table had no room for more
    const RunStatistics st = m.statistics();
    FUZZ_CHECK(st.instructions == placed / 5);
    FUZZ_CHECK(!st.truncated || placed / 5 == 95);
    FUZZ_CHECK(m.statisticsOfColumns(m.maxCycle) == st);
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < Bounds::Cycles; ++c)
            FUZZ_CHECK(again.Abstract_Pipelining_Table[s][c] == m.Abstract_Pipelining_Table[s][c]);

    // a second run on the same model starts from scratch
    m.run(&doc);
    FUZZ_CHECK(m.maxCycle == again.maxCycle);
    return 0;
}
