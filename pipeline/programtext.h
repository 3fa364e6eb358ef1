#pragma once

#include "runmodel.h"

#include <QTextBlock>
#include <QTextDocument>

// Walks the first `maxLines` editor lines of `doc` and hands every line that
// holds tokens to `onTokens(text, tokens, line)`. With no document nothing is
// read.
template <typename OnTokens> void readProgramLines(QTextDocument *doc, int maxLines, OnTokens onTokens)
{
    if (!doc)
        return;
    QTextBlock block = doc->begin();
    for (int line = 0; line < maxLines && block.isValid(); ++line, block = block.next()) {
        const QString text = block.text();
        if (text.isEmpty())
            continue;
        QStringList tokens = RunModel::tokenize(text);
        if (!tokens.isEmpty())
            onTokens(text, tokens, line);
    }
}

template <typename Valid> void RunModel::readRecords(Valid valid)
{
    readProgramLines(ContentString, maxLineInstructions,
                     [&](const QString &text, QStringList &tokens, int line) {
                         if (valid(tokens, line)) {
                             recordLine[numValidInstructions] = text;
                             ++numValidInstructions;
                         } else {
                             news().invalidInstruction(line);
                         }
                     });
}
