#pragma once

#include "runmodel.h"

#include <QTextBlock>
#include <QTextDocument>

// Walks the first `maxLines` editor lines of `doc` from line `count` on,
// advancing `count`, and hands every line that holds tokens to
// `onTokens(text, tokens, line)`. With no document nothing is read.
template <typename OnTokens>
void readProgramLines(QTextDocument *doc, int maxLines, int &count, OnTokens onTokens)
{
    if (!doc)
        return;
    QTextBlock block = doc->findBlockByNumber(count);
    while (count < maxLines) {
        if (block.isValid()) {
            const QString text = block.text();
            block = block.next();
            if (!text.isEmpty()) {
                QStringList tokens = RunModel::tokenize(text);
                if (!tokens.isEmpty())
                    onTokens(text, tokens, count);
            }
        }
        ++count;
    }
}
