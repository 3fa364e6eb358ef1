#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Names that are not regular files, for what must refuse to open them: a
// named pipe (made here), a folder and devices. Opening the pipe for reading
// would wait for a writer for ever; so that a test of code that does so fails
// instead of hanging, a writer comes by after a few seconds, once something
// waits there, and goes again, which ends the wait with an empty read.
class OddFiles
{
public:
    explicit OddFiles(const QString &where)
        : fifo(QDir(where).filePath(QStringLiteral("pipe.s")))
        , folder(QDir(where).filePath(QStringLiteral("folder.s")))
    {
        made = QDir().mkpath(folder) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
        unblocker = QThread::create([this] {
            const QByteArray name = QFile::encodeName(fifo);
            for (int waited = 0; !done; waited += 50) {
                QThread::msleep(50);
                if (waited < 3000)
                    continue;
                // Succeeds only while a reader waits in open().
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++released;
                    ::close(fd);
                }
            }
        });
        unblocker->start();
    }
    ~OddFiles()
    {
        done = true;
        unblocker->wait();
        delete unblocker;
        QFile::remove(fifo);
    }
    OddFiles(const OddFiles &) = delete;
    OddFiles &operator=(const OddFiles &) = delete;

    bool ok() const { return made; }
    // How often a reader had to be let go: 0 when nothing ever waited.
    int waits() const { return released; }

    const QString fifo;
    const QString folder;
    const QString zero = QStringLiteral("/dev/zero");
    const QString null = QStringLiteral("/dev/null");

private:
    bool made = false;
    std::atomic<bool> done{false};
    std::atomic<int> released{0};
    QThread *unblocker = nullptr;
};
