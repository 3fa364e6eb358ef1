#include "run.h"

#include "runrecorder.h"

#include <QTextDocument>

RevealedTable computeRun(const QStringList &lines, const RunOptions &options, PipelineBuild build)
{
    QTextDocument doc;
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    if (build == PipelineBuild::Lite) {
        RecordingLiteModel model;
        model.run(&doc);
        return snapshot(model);
    }
    RecordingModel model;
    model.run(&doc, options);
    return snapshot(model);
}

QStringList programLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

QStringList programLines(const QTextDocument *doc)
{
    // The model reads the document's raw text, one line per paragraph.
    return doc ? doc->toRawText().split(QChar::ParagraphSeparator) : QStringList();
}
