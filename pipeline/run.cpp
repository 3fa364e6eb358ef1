#include "run.h"

#include "runrecorder.h"

#include <QTextDocument>

RevealedTable computeRun(const QStringList &lines, const RunOptions &options, PipelineBuild build)
{
    const QString text = documentText(lines);
    if (build == PipelineBuild::Lite) {
        RecordingLiteModel model;
        model.run(text);
        return snapshot(model);
    }
    RecordingModel model;
    model.run(text, options);
    return snapshot(model);
}

QString documentText(const QStringList &lines)
{
    // As QTextCursor::insertText cuts a plain text into blocks: at "\r\n",
    // "\n", "\r", U+2029 and the two frame marks U+FDD0 and U+FDD1.
    qsizetype size = lines.size();
    for (const QString &l : lines)
        size += l.size();
    QString out(size, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *p++ = QChar::ParagraphSeparator;
        const QString &l = lines[i];
        const char16_t *u = reinterpret_cast<const char16_t *>(l.utf16());
        const char16_t *const end = u + l.size();
        for (; u != end; ++u) {
            const char16_t c = *u;
            if (c == u'\r' && u + 1 != end && u[1] == u'\n')
                continue; // the line feed after it makes the one break
            const bool breaks =
                c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == 0xfdd0 || c == 0xfdd1;
            *p++ = breaks ? char16_t(QChar::ParagraphSeparator) : c;
        }
        // a "\r" ending the line meets the join's "\n"
        if (!l.isEmpty() && l.back() == u'\r' && i + 1 < lines.size())
            --p;
    }
    out.truncate(p - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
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
