#pragma once

#include "grading.h"

#include <QList>
#include <QString>
#include <QStringList>

// The grades table a teacher downloads: one row per submission, the columns
// file, student, score, out_of, failed (the failed checks' names joined by
// ';') and error. `tavrin-cli grade` prints it for a folder of submission
// files, and a lab's teacher page offers it for the submissions that count.
struct GradeRow {
    QString file; // the submission file's name (or what stands for it)
    bool graded = false;
    QString student; // empty unless graded
    int score = 0;   // checks passed, when graded
    int outOf = 0;   // checks run, when graded
    QStringList failed;
    QString error; // why it could not be graded; empty when it was
};

GradeRow gradeRow(const QString &file, const Grade &g);

// The heading line and one line per row, each ending in '\n'; fields quoted
// where CSV needs it.
QString gradesCsv(const QList<GradeRow> &rows);
