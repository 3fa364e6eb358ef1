#include "exerciserun.h"

#include <QTextDocument>

RevealedTable runExerciseProgram(const QString &program, const RunOptions &options, bool lite)
{
    QTextDocument doc;
    doc.setPlainText(normalizeProgramText(program));
    if (lite) {
        RecordingLiteModel model;
        model.run(&doc);
        return snapshot(model);
    }
    RecordingModel model;
    model.run(&doc, options);
    return snapshot(model);
}
