/*
 * Flattens a Grade into a table row and writes a list of rows as CSV text.
 */
#include "gradestable.h"

#include "diagram.h"

GradeRow gradeRow(const QString &file, const Grade &g)
{
    GradeRow row;
    row.file = file;
    row.graded = g.graded();
    if (row.graded) {
        row.student = g.student;
        row.score = g.score;
        row.outOf = g.outOf;
    }
    row.failed = g.failed();
    row.error = g.error;
    return row;
}

QString gradesCsv(const QList<GradeRow> &rows)
{
    QString csv = QStringLiteral("file,student,score,out_of,failed,error\n");
    // Score and out_of stay blank for a row that was not graded, so it cannot be mistaken for a
    // submission that scored 0.
    for (const GradeRow &r : rows)
        csv += csvField(r.file) + QLatin1Char(',') + csvField(r.student) + QLatin1Char(',')
               + (r.graded ? QString::number(r.score) : QString()) + QLatin1Char(',')
               + (r.graded ? QString::number(r.outOf) : QString()) + QLatin1Char(',')
               + csvField(r.failed.join(QLatin1Char(';'))) + QLatin1Char(',') + csvField(r.error)
               + QLatin1Char('\n');
    return csv;
}
