// A class graded: the sample exercises, 50 submissions each (300 in all),
// every one the student's own answer key, so that each is graded whole: the
// student's variant run, then every cell, figure or check compared. The goal
// is at most 1 s for the 300 on one core.

#include "exercise.h"
#include "grading.h"

#include <QDir>
#include <benchmark/benchmark.h>

namespace {

struct Submission {
    const Exercise *exercise;
    QString student;
    QByteArray bytes;
};

struct Class {
    QList<Exercise> exercises;
    QList<Submission> submissions;

    Class()
    {
        const QDir dir(QStringLiteral(EXERCISES_DIR));
        for (const QString &f : dir.entryList({QStringLiteral("*.toml")}, QDir::Files, QDir::Name)) {
            const ExerciseFile::ReadResult r = ExerciseFile::read(dir.filePath(f));
            if (r.ok)
                exercises << r.exercise;
        }
        for (const Exercise &e : exercises)
            for (int n = 0; n < 300 / int(exercises.size()); ++n) {
                const QString student = QStringLiteral("student%1").arg(n);
                QString error;
                submissions << Submission{&e, student, answerKey(e, student, &error)};
            }
    }
};

void BM_Grade_300Submissions(benchmark::State &state)
{
    const Class c;
    if (c.submissions.size() != 300) {
        state.SkipWithError("the sample exercises did not make 300 submissions");
        return;
    }
    for (auto _ : state) {
        int passed = 0;
        for (const Submission &s : c.submissions)
            passed +=
                gradeSubmission(*s.exercise, s.bytes, SubmissionContext{QString(), s.student, true}).passed();
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_Grade_300Submissions)->Unit(benchmark::kMillisecond);

void BM_ReadExerciseFile(benchmark::State &state)
{
    const QString path = QStringLiteral(EXERCISES_DIR "/01-load-use-predict.toml");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExerciseFile::read(path).ok);
}
BENCHMARK(BM_ReadExerciseFile)->Unit(benchmark::kMicrosecond);

} // namespace
