/*
 * Builds the example lists by reading the .s files of two folders in the program's Qt resources,
 * anew on each call, with title and summary taken from a file's first line.
 */
#include "examples.h"

#include <QDir>
#include <QFile>

namespace Examples {

void describe(const QString &text, QString *title, QString *summary)
{
    QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first.startsWith(QLatin1Char('#')))
        first = first.mid(1).trimmed();
    *summary = first;
    // "Load use: watch the stall" gives the title "Load use"; with no colon, or one at the very
    // start, the whole line is the title.
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    *title = colon > 0 ? first.left(colon).trimmed() : first;
}

namespace {

QList<Example> inFolder(const QString &folder)
{
    QList<Example> out;
    const QDir dir(folder);
    // Subfolders are not entered, so all() does not pick up the lite examples.
    for (const QString &name : dir.entryList({QStringLiteral("*.s")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Example e;
        e.fileName = name;
        e.text = QString::fromUtf8(file.readAll());
        describe(e.text, &e.title, &e.summary);
        out << e;
    }
    return out;
}

} // namespace

QList<Example> all()
{
    return inFolder(QStringLiteral(":/examples"));
}

QList<Example> lite()
{
    return inFolder(QStringLiteral(":/examples/lite"));
}

} // namespace Examples
