#pragma once

#include "runmodel.h"

// Walks the first `maxLines` editor lines of `document` (a document's raw
// text) and hands every line that holds tokens to `onLine(text, line)`, as a
// view into it. With no text (null) nothing is read.
template <typename OnLine> void readProgramLines(const QString &document, int maxLines, OnLine onLine)
{
    if (document.isNull())
        return;
    QStringView rest(document);
    for (int line = 0; line < maxLines; ++line) {
        const qsizetype end = rest.indexOf(QChar::ParagraphSeparator);
        const QStringView text = end < 0 ? rest : rest.first(end);
        if (RunModel::tokenize(text).count > 0)
            onLine(text, line);
        if (end < 0)
            break;
        rest = rest.sliced(end + 1);
    }
}

template <typename Valid> void RunModel::readRecords(Valid valid)
{
    readProgramLines(programText(), maxLineInstructions, [&](QStringView view, int line) {
        // Once every record is taken, each build's validator turns a line down
        // first: it is reported without being cut up, however long the file.
        LineRejection why;
        why.kind = LineRejection::TableFull;
        if (numValidInstructions < Bounds::Records) {
            const QString text = view.toString();
            QStringList tokens = tokenize(text);
            if (valid(tokens, line, &why)) {
                recordLine[numValidInstructions] = text;
                ++numValidInstructions;
                return;
            }
        }
        news().invalidInstruction(line);
        news().lineRejected(line, why);
    });
}
