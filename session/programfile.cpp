#include "programfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "runmodel.h"

namespace ProgramFile {

ReadResult read(const QString &path)
{
    ReadResult r;
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        r.error = QStringLiteral("it is a folder, not a file");
        return r;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    return read(file);
}

ReadResult read(QIODevice &device)
{
    ReadResult r;
    // Sequential files (pipes, devices) report no size; read one byte past the limit.
    QByteArray bytes(MaxBytes + 1, Qt::Uninitialized);
    const qint64 got = device.read(bytes.data(), bytes.size());
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (got < 0 || (file && file->error() != QFileDevice::NoError)) {
        r.error = device.errorString();
        return r;
    }
    bytes.truncate(got);
    if (bytes.size() > MaxBytes) {
        r.error = QStringLiteral("it is larger than 1 MiB");
        return r;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        r.error = QStringLiteral("it is not UTF-8 text");
        return r;
    }
    r.ok = true;
    r.text = std::move(text);
    return r;
}

QString write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString nameFilter()
{
    return QStringLiteral("Programs (*.s *.asm);;All files (*)");
}

int lineCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const int breaks = static_cast<int>(text.count(QLatin1Char('\n')));
    return text.endsWith(QLatin1Char('\n')) ? breaks : breaks + 1;
}

QString longFileNote(const QString &path, int lines)
{
    if (lines <= Bounds::Records)
        return QString();
    return QStringLiteral("“%1” has %2 lines; a run records only its first %3 valid lines.")
        .arg(QFileInfo(path).fileName())
        .arg(lines)
        .arg(Bounds::Records);
}

QString readFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open “%1”: %2.").arg(QDir::toNativeSeparators(path), reason);
}

QString writeFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot save “%1”: %2.").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace ProgramFile
