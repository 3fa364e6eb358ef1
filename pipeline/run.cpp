#include "run.h"

#include "runrecorder.h"

#include <QTextDocument>

namespace {

RevealedTable runDocument(const QString &text, const RunOptions &options, PipelineBuild build)
{
    if (build == PipelineBuild::Lite) {
        RecordingLiteModel model;
        model.run(text);
        return snapshot(model);
    }
    RecordingModel model;
    model.run(text, options);
    return snapshot(model);
}

// Where QTextCursor::insertText cuts a plain text into blocks: at "\r\n"
// (once), "\n", "\r", U+2029 and the two frame marks U+FDD0 and U+FDD1.
bool breaksBlock(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == 0xfdd0 || c == 0xfdd1;
}

// Writes line `l` at `p` as the document holds it, each break a block
// separator. `more`: a line follows, joined by "\n".
char16_t *putDocumentLine(char16_t *p, QStringView l, bool more)
{
    const char16_t *u = l.utf16();
    const char16_t *const end = u + l.size();
    for (; u != end; ++u) {
        const char16_t c = *u;
        if (c == u'\r' && u + 1 != end && u[1] == u'\n')
            continue; // the line feed after it makes the one break
        *p++ = breaksBlock(c) ? char16_t(QChar::ParagraphSeparator) : c;
    }
    // a "\r" ending the line meets the join's "\n"
    if (!l.isEmpty() && l.back() == u'\r' && more)
        --p;
    return p;
}

} // namespace

RevealedTable computeRun(const QStringList &lines, const RunOptions &options, PipelineBuild build)
{
    return runDocument(documentText(lines), options, build);
}

RevealedTable computeRunOfText(const QString &text, const RunOptions &options, PipelineBuild build)
{
    return runDocument(programDocumentText(text), options, build);
}

QString documentText(const QStringList &lines)
{
    qsizetype size = lines.size();
    for (const QString &l : lines)
        size += l.size();
    QString out(size, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *p++ = QChar::ParagraphSeparator;
        p = putDocumentLine(p, lines[i], i + 1 < lines.size());
    }
    out.truncate(p - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

QString programDocumentText(const QString &text)
{
    // The lines as programLines cuts them, joined as documentText joins
    // them: every break a block separator, "\r\n" one. Never longer than
    // the text, and never of no room at all, as the one line of an empty
    // text has in documentText.
    QString out(text.size() + 1, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    p = putDocumentLine(p, text, false);
    out.truncate(p - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

QStringList programLines(const QString &text)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!breaksBlock(c))
            continue;
        lines << text.mid(from, i - from);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    lines << text.mid(from);
    return lines;
}

QStringList programLines(const QTextDocument *doc)
{
    // The model reads the document's raw text, one line per paragraph.
    return doc ? doc->toRawText().split(QChar::ParagraphSeparator) : QStringList();
}
