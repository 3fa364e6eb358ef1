#include "programfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runmodel.h"

namespace ProgramFile {

namespace {

// Why a file of this kind is neither read nor replaced.
QString notAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

// The line breaks the editor knows, each one code of a Layout. Between two
// lines of the editor's text there is always "\n".
enum Break : char { Lf, CrLf, Cr, ParagraphSeparator, FrameStart, FrameEnd, Breaks };

const std::array<QString, Breaks> breakText{QStringLiteral("\n"),   QStringLiteral("\r\n"),
                                            QStringLiteral("\r"),   QString(QChar::ParagraphSeparator),
                                            QString(QChar(0xfdd0)), QString(QChar(0xfdd1))};

QList<QStringView> linesOf(const QString &text)
{
    QList<QStringView> lines;
    QStringView rest(text);
    for (qsizetype at; (at = rest.indexOf(QLatin1Char('\n'))) >= 0; rest = rest.sliced(at + 1))
        lines.append(rest.first(at));
    lines.append(rest);
    return lines;
}

// Temporary files of a save of NAME are ".NAME.tavrin-" and six letters or
// digits, beside NAME. The save holds a lock on its own until the rename; a
// kill ends the lock with the process.
QString temporaryPrefix(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".tavrin-");
}
constexpr int TemporaryTail = 6;

// Removes what saves of `name` cut short left in `folder`; a save going on
// elsewhere keeps its temporary file.
void removeLeftovers(const QString &folder, const QString &name)
{
    const QString prefix = temporaryPrefix(name);
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.size() != prefix.size() + TemporaryTail || !entry.startsWith(prefix))
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + entry);
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    if (bytes.size() > MaxBytes)
        return QStringLiteral("it would be larger than 1 MiB, more than a program file may hold");
    // Through a link, the file it names is replaced and the link stays.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString target = canonical.isEmpty() ? path : canonical;
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old;
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return notAFile(old.st_mode);
    if (replacing && ::access(targetName.constData(), W_OK) != 0)
        return qt_error_string(errno);

    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    removeLeftovers(folder, info.fileName());

    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        QString name = folder + QLatin1Char('/') + temporaryPrefix(info.fileName());
        for (int i = 0; i < TemporaryTail; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        temporary = QFile::encodeName(name);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? old.st_mode & 0777 : 0666);
        if (fd < 0 && errno != EEXIST)
            return qt_error_string(errno);
        if (fd < 0)
            continue;
        // Another save's clean-up may have taken it between the two steps.
        struct stat own;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &own) != 0 || own.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return qt_error_string(EEXIST);
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777); // the mode as it was, whatever the umask
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0
        || ::rename(temporary.constData(), targetName.constData()) != 0) {
        const int why = errno;
        ::unlink(temporary.constData());
        ::close(fd);
        return qt_error_string(why);
    }
    ::close(fd);
    return QString();
}

} // namespace

ReadResult read(const QString &path)
{
    ReadResult r;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        r.error = qt_error_string(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = notAFile(st.st_mode);
        return r;
    }
    // Should the name have become a pipe since, opening must not wait for it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.error = qt_error_string(errno);
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = notAFile(st.st_mode);
        ::close(fd);
        return r;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        r.error = file.errorString();
        ::close(fd);
        return r;
    }
    return read(file);
}

ReadResult read(QIODevice &device)
{
    ReadResult r;
    // Sequential files (pipes, devices) report no size; read one byte past the
    // limit. A pipe hands over what has arrived so far, so read on to its end.
    QByteArray bytes(MaxBytes + 1, Qt::Uninitialized);
    qint64 got = 0;
    qint64 n = 0;
    do {
        n = device.read(bytes.data() + got, bytes.size() - got);
        got += qMax<qint64>(n, 0);
    } while (n > 0 && got < bytes.size());
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (n < 0 || (file && file->error() != QFileDevice::NoError)) {
        r.error = device.errorString();
        return r;
    }
    bytes.truncate(got);
    return decode(bytes);
}

ReadResult decode(const QByteArray &bytes)
{
    ReadResult r;
    if (bytes.size() > MaxBytes) {
        r.error = QStringLiteral("it is larger than 1 MiB");
        return r;
    }
    // The decoder takes the first mark away; a second stays in the text.
    // Stateless: a file cut inside a character is an error too, not a
    // character left waiting for bytes that never come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        r.error = QStringLiteral("it is not UTF-8 text");
        return r;
    }
    r.ok = true;
    r.text = std::move(text);
    r.byteOrderMark = bytes.startsWith("\xef\xbb\xbf");
    return r;
}

Layout::Layout(const QString &read, bool byteOrderMark)
    : bom(byteOrderMark)
{
    text.reserve(read.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const char16_t c = read[i].unicode();
        Break b = Breaks;
        if (c == u'\r' && i + 1 < read.size() && read[i + 1] == QLatin1Char('\n')) {
            b = CrLf;
            ++i;
        } else {
            for (int k = 0; k < Breaks && b == Breaks; ++k)
                if (k != CrLf && breakText[size_t(k)][0] == c)
                    b = Break(k);
        }
        if (b == Breaks) {
            text += read[i];
        } else {
            text += QLatin1Char('\n');
            breaks += char(b);
        }
    }
}

Layout Layout::edited(const QString &lines) const
{
    const QList<QStringView> was = linesOf(text);
    const QList<QStringView> now = linesOf(lines);
    const qsizetype shorter = std::min(was.size(), now.size());
    qsizetype head = 0;
    while (head < shorter && was[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;

    // New and changed lines end as most of the file's lines do.
    std::array<qsizetype, Breaks> counts{};
    for (const char b : breaks)
        ++counts[size_t(b)];
    const char usual = char(std::max_element(counts.begin(), counts.end()) - counts.begin());

    Layout out;
    out.bom = bom;
    out.text = lines;
    out.breaks.reserve(now.size() - 1);
    // Break k ends line k: as before for a line of the unchanged head,
    // and for the line before one of the unchanged tail; in between, the
    // break of the line in the same place, if that was changed too.
    const qsizetype shift = was.size() - now.size();
    for (qsizetype k = 0; k + 1 < now.size(); ++k) {
        qsizetype from = -1;
        if (k < head)
            from = k;
        else if (k + 1 >= now.size() - tail)
            from = k + shift;
        else if (k < was.size() - tail)
            from = k;
        out.breaks += from >= 0 && from < breaks.size() ? breaks[from] : usual;
    }
    return out;
}

QByteArray Layout::bytes() const
{
    QString out;
    out.reserve(text.size() + breaks.count(char(CrLf)));
    qsizetype line = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += breakText[size_t(breaks[line++])];
        else
            out += c;
    }
    return (bom ? QByteArray("\xef\xbb\xbf") : QByteArray()) + out.toUtf8();
}

QString write(const QString &path, const QString &text)
{
    return writeBytes(path, text.toUtf8());
}

QString write(const QString &path, const Layout &layout)
{
    return writeBytes(path, layout.bytes());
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
