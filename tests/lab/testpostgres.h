#pragma once

// A PostgreSQL 15 server of a test's own: a cluster in a temporary folder,
// reached only through a Unix socket in that folder, stopped when the test
// ends. PostgreSQL refuses to run as root, so under root (CI) the cluster
// belongs to the postgres user and its programs run as that user.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <unistd.h>

class TestPostgres
{
public:
    static QString bin() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }

    // Why no server can be started here, empty when one can.
    static QString missing()
    {
        if (!QFileInfo(bin() + QStringLiteral("/initdb")).isExecutable())
            return QStringLiteral("postgresql-15 is not installed (no %1/initdb)").arg(bin());
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("Qt's PostgreSQL driver is not installed (libqt6sql6-psql)");
        return QString();
    }

    ~TestPostgres()
    {
        if (started)
            pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    // Creates the cluster and starts it; false with the reason in *error.
    bool start(QString *error)
    {
        if (!dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // the socket's path must stay short (108 bytes)
        port = 20000 + int(getpid() % 20000);
        if (geteuid() == 0 && !run(QStringLiteral("chown"), {QStringLiteral("postgres"), dir.path()}, error))
            return false;
        if (!runAsOwner(bin() + QStringLiteral("/initdb"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                         QStringLiteral("-U"), user(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                         QStringLiteral("--no-sync")},
                        error))
            return false;
        return restart(error);
    }

    bool restart(QString *error)
    {
        if (!pgCtl(
                {QStringLiteral("-o"),
                 QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(dir.path()).arg(port),
                 QStringLiteral("-l"), dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                 QStringLiteral("start")},
                error))
            return false;
        started = true;
        return true;
    }

    // Stops the server at once, as a crash would.
    bool crash(QString *error)
    {
        started = false;
        return pgCtl(
            {QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            error);
    }

    // A fresh, empty database on the server.
    bool createDatabase(const QString &name, QString *error)
    {
        const QString connection = QStringLiteral("test-admin-") + name;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(dir.path());
            db.setPort(port);
            db.setUserName(user());
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open()) {
                *error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
                if (!ok)
                    *error = q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    QString address(const QString &database) const
    {
        return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
            .arg(user(), database, dir.path())
            .arg(port);
    }

    QString socketFolder() const { return dir.path(); }
    int serverPort() const { return port; }
    static QString user() { return QStringLiteral("tavrin"); }

private:
    QString data() const { return dir.filePath(QStringLiteral("data")); }

    bool pgCtl(QStringList arguments, QString *error = nullptr)
    {
        QString ignored;
        arguments.prepend(data());
        arguments.prepend(QStringLiteral("-D"));
        return runAsOwner(bin() + QStringLiteral("/pg_ctl"), arguments, error ? error : &ignored);
    }

    bool runAsOwner(const QString &program, QStringList arguments, QString *error)
    {
        if (geteuid() != 0)
            return run(program, arguments, error);
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--"));
        arguments.prepend(QStringLiteral("postgres"));
        arguments.prepend(QStringLiteral("-u"));
        return run(QStringLiteral("runuser"), arguments, error);
    }

    static bool run(const QString &program, const QStringList &arguments, QString *error)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(QDir::tempPath());
        p.start(program, arguments);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QStringLiteral("%1 %2 failed: %3")
                         .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
            return false;
        }
        return true;
    }

    QTemporaryDir dir;
    int port = 0;
    bool started = false;
};
