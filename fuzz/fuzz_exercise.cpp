// Fuzzes the exercise-file reader: the input is an exercise file. A file is
// either refused with one line naming it, or read; an exercise read gives
// every student a variant with every placeholder filled in, and its answer
// key (where the exercise can be solved) passes its own grading.

#include "fuzzcheck.h"
#include "grading.h"
#include "variant.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ExerciseFile::ReadResult r = ExerciseFile::parse(bytes, QStringLiteral("f.toml"));
    if (!r.ok) {
        FUZZ_CHECK(r.error.startsWith(QStringLiteral("f.toml")));
        FUZZ_CHECK(!r.error.contains(QLatin1Char('\n')));
        return 0;
    }
    FUZZ_CHECK(r.error.isEmpty());
    const Exercise &e = r.exercise;
    for (const QString &student : {QStringLiteral("s1"), QStringLiteral("ada.l")}) {
        const Variant v = variantFor(e, student);
        FUZZ_CHECK(v.values.size() == e.placeholders.size());
        for (const Placeholder &p : e.placeholders)
            FUZZ_CHECK(!v.program.contains(QLatin1Char('{') + p.name + QLatin1Char('}')));
        FUZZ_CHECK(variantFor(e, student).program == v.program);
        QString error;
        const QByteArray key = answerKey(e, student, &error);
        if (key.isEmpty()) {
            // only a write exercise's own solution can fail
            FUZZ_CHECK(e.kind == ExerciseKind::Write && !error.isEmpty());
            continue;
        }
        const Grade g = gradeSubmission(e, key, SubmissionContext{student, QString(), true});
        FUZZ_CHECK(g.passed() && g.outOf > 0);
    }
    return 0;
}
