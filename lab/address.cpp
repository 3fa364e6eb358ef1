#include "address.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace lab {

namespace {

const QLatin1String sqlitePrefix("sqlite:");
const QLatin1String postgresqlPrefixes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

bool hasControl(const QString &s)
{
    for (const QChar c : s)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// `part` with its %XX escapes decoded; false when they do not make UTF-8 text.
bool decode(const QString &part, QString *out)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(part.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = utf8.decode(bytes);
    return !utf8.hasError();
}

bool readPort(const QString &text, int *port)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > 65535 || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return false;
    *port = n;
    return true;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool parseSQLite(const QString &path, DatabaseAddress *out, QString *error)
{
    if (path.isEmpty())
        return fail(
            error,
            QStringLiteral("an sqlite: address names the database file, as in sqlite:/srv/lab/lab.sqlite"));
    if (path == QLatin1String(":memory:"))
        return fail(
            error,
            QStringLiteral("an in-memory SQLite database keeps nothing once the server stops; name a file"));
    const QFileInfo info(path);
    if (info.isDir())
        return fail(error, QStringLiteral("'%1' is a folder, not a database file").arg(path));
    if (!info.absoluteDir().exists())
        return fail(error, QStringLiteral("the folder '%1' of the database file does not exist")
                               .arg(QDir::toNativeSeparators(info.absolutePath())));
    out->kind = DatabaseAddress::Kind::SQLite;
    out->path = info.absoluteFilePath();
    return true;
}

bool parsePostgreSQL(const QString &rest, DatabaseAddress *out, QString *error)
{
    const QString form = QStringLiteral("postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME");
    const int question = rest.indexOf(QLatin1Char('?'));
    const QString main = question < 0 ? rest : rest.left(question);
    const QString query = question < 0 ? QString() : rest.mid(question + 1);
    const int slash = main.indexOf(QLatin1Char('/'));
    if (slash < 0 || slash == main.size() - 1)
        return fail(error, QStringLiteral("a postgresql address names its database: %1").arg(form));
    const QString authority = main.left(slash);
    DatabaseAddress a;
    a.kind = DatabaseAddress::Kind::PostgreSQL;
    if (!decode(main.mid(slash + 1), &a.database) || a.database.isEmpty()
        || a.database.contains(QLatin1Char('/')))
        return fail(error, QStringLiteral("the database name after the host's '/' is one name without '/'"));

    const int at = authority.lastIndexOf(QLatin1Char('@'));
    QString hostPort = authority;
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        const int colon = userInfo.indexOf(QLatin1Char(':'));
        if (!decode(colon < 0 ? userInfo : userInfo.left(colon), &a.user)
            || (colon >= 0 && !decode(userInfo.mid(colon + 1), &a.password)))
            return fail(error, QStringLiteral(
                                   "the user name or password of the postgresql address is no UTF-8 text"));
        if (a.user.isEmpty())
            return fail(error,
                        QStringLiteral("a postgresql address with '@' names a user before it: %1").arg(form));
    }
    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const int close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail(error, QStringLiteral("an IPv6 host in a postgresql address ends with ']'"));
        a.host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return fail(error, QStringLiteral("after an IPv6 host's ']' comes ':PORT' or nothing"));
        portText = after.mid(1);
        if (after.startsWith(QLatin1Char(':')) && portText.isEmpty())
            return fail(error, QStringLiteral("the port after ':' in the postgresql address is missing"));
    } else {
        const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
        QString host = colon < 0 ? hostPort : hostPort.left(colon);
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            if (portText.isEmpty())
                return fail(error, QStringLiteral("the port after ':' in the postgresql address is missing"));
        }
        if (!decode(host, &a.host))
            return fail(error, QStringLiteral("the host of the postgresql address is no UTF-8 text"));
    }
    if (!portText.isEmpty() && !readPort(portText, &a.port))
        return fail(error,
                    QStringLiteral("the port of a postgresql address is a number from 1 to 65535, not '%1'")
                        .arg(portText));

    if (!query.isEmpty()) {
        for (const QString &pair : query.split(QLatin1Char('&'))) {
            const int equals = pair.indexOf(QLatin1Char('='));
            const QString key = equals < 0 ? pair : pair.left(equals);
            QString value;
            if (equals < 0 || !decode(pair.mid(equals + 1), &value) || value.isEmpty())
                return fail(
                    error, QStringLiteral("the parameter '%1' of the postgresql address needs a value, as in "
                                          "?host=/run/postgresql")
                               .arg(key));
            if (key == QLatin1String("host"))
                a.host = value;
            else if (key == QLatin1String("port")) {
                if (!readPort(value, &a.port))
                    return fail(
                        error, QStringLiteral("the port of a postgresql address is a number from 1 to 65535, "
                                              "not '%1'")
                                   .arg(value));
            } else if (key == QLatin1String("user"))
                a.user = value;
            else if (key == QLatin1String("password"))
                a.password = value;
            else if (key == QLatin1String("dbname"))
                a.database = value;
            else
                return fail(
                    error, QStringLiteral("the postgresql address's parameter '%1' is not one of host, port, "
                                          "user, password and dbname")
                               .arg(key));
        }
    }
    if (hasControl(a.host) || hasControl(a.user) || hasControl(a.password) || hasControl(a.database))
        return fail(error, QStringLiteral("the postgresql address holds a control character"));
    *out = a;
    return true;
}

} // namespace

QString DatabaseAddress::describe() const
{
    if (kind == Kind::SQLite)
        return QStringLiteral("SQLite file %1").arg(QDir::toNativeSeparators(path));
    const QString where = host.isEmpty() ? QStringLiteral("the local server") : host;
    return QStringLiteral("PostgreSQL database %1 on %2, port %3%4")
        .arg(database, where)
        .arg(port)
        .arg(user.isEmpty() ? QString() : QStringLiteral(", user ") + user);
}

bool parseAddress(const QString &address, DatabaseAddress *out, QString *error)
{
    if (address.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty())
            return fail(
                error,
                QStringLiteral("there is no data folder for the default database; give --db sqlite:PATH"));
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("the data folder '%1' cannot be created").arg(folder));
        return parseSQLite(QDir(folder).filePath(QStringLiteral("lab.sqlite")), out, error);
    }
    if (hasControl(address))
        return fail(error, QStringLiteral("the database address holds a control character"));
    if (address.startsWith(sqlitePrefix))
        return parseSQLite(address.mid(sqlitePrefix.size()), out, error);
    for (const QLatin1String prefix : postgresqlPrefixes)
        if (address.startsWith(prefix))
            return parsePostgreSQL(address.mid(prefix.size()), out, error);
    return fail(error, QStringLiteral("a database address begins with sqlite: or postgresql://"));
}

} // namespace lab
