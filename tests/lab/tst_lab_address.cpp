// Database addresses: what each part becomes, and one sentence for each one refused.

#include "address.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lab::DatabaseAddress;

class TestLabAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void postgresql_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("full") << "postgresql://lab:pw@db.school.example:6543/grades"
                              << "db.school.example" << 6543 << "lab"
                              << "pw"
                              << "grades";
        QTest::newRow("default port") << "postgresql://lab@10.0.0.5/grades"
                                      << "10.0.0.5" << 5432 << "lab" << QString() << "grades";
        QTest::newRow("postgres scheme") << "postgres://lab@h/g"
                                         << "h" << 5432 << "lab" << QString() << "g";
        QTest::newRow("no user") << "postgresql://h:1/g"
                                 << "h" << 1 << QString() << QString() << "g";
        QTest::newRow("socket folder") << "postgresql://lab@/grades?host=/run/postgresql&port=5433"
                                       << "/run/postgresql" << 5433 << "lab" << QString() << "grades";
        QTest::newRow("escaped") << "postgresql://l%40b:p%3Aw%2F%25@%2Ftmp%2Fpg/gr%20ades"
                                 << "/tmp/pg" << 5432 << "l@b"
                                 << "p:w/%"
                                 << "gr ades";
        QTest::newRow("ipv6") << "postgresql://lab@[::1]:5000/g"
                              << "::1" << 5000 << "lab" << QString() << "g";
        QTest::newRow("password with @") << "postgresql://lab:a@b@h/g"
                                         << "h" << 5432 << "lab"
                                         << "a@b"
                                         << "g";
        QTest::newRow("every parameter")
            << "postgresql:///x?host=/s&port=7&user=u&password=pw-secret&dbname=d"
            << "/s" << 7 << "u"
            << "pw-secret"
            << "d";
    }

    void postgresql()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        DatabaseAddress a;
        QString error;
        QVERIFY2(lab::parseAddress(address, &a, &error), qPrintable(error));
        QCOMPARE(a.kind, DatabaseAddress::Kind::PostgreSQL);
        QCOMPARE(a.host, host);
        QCOMPARE(a.port, port);
        QCOMPARE(a.user, user);
        QCOMPARE(a.password, password);
        QCOMPARE(a.database, database);
        if (!password.isEmpty())
            QVERIFY(!a.describe().contains(password));
    }

    void sqlite()
    {
        QTemporaryDir dir;
        DatabaseAddress a;
        QString error;
        QVERIFY2(lab::parseAddress(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("lab.sqlite")), &a,
                                   &error),
                 qPrintable(error));
        QCOMPARE(a.kind, DatabaseAddress::Kind::SQLite);
        QCOMPARE(a.path, dir.filePath(QStringLiteral("lab.sqlite")));
        QCOMPARE(a.describe(), QStringLiteral("SQLite file ") + dir.filePath(QStringLiteral("lab.sqlite")));

        // a relative path is taken from the current folder
        QVERIFY(lab::parseAddress(QStringLiteral("sqlite:lab.sqlite"), &a, &error));
        QCOMPARE(a.path, QDir::current().absoluteFilePath(QStringLiteral("lab.sqlite")));
    }

    void defaultFile()
    {
        DatabaseAddress a;
        QString error;
        QVERIFY2(lab::parseAddress(QString(), &a, &error), qPrintable(error));
        QCOMPARE(a.kind, DatabaseAddress::Kind::SQLite);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(a.path, QDir(folder).filePath(QStringLiteral("lab.sqlite")));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sentence");
        QTemporaryDir dir;
        QTest::newRow("other scheme") << "mysql://u@h/d"
                                      << "a database address begins with sqlite: or postgresql://";
        QTest::newRow("bare path") << "/srv/lab.sqlite"
                                   << "a database address begins with sqlite: or postgresql://";
        QTest::newRow("upper case") << "SQLITE:x"
                                    << "a database address begins with sqlite: or postgresql://";
        QTest::newRow("empty file")
            << "sqlite:"
            << "an sqlite: address names the database file, as in sqlite:/srv/lab/lab.sqlite";
        QTest::newRow("memory")
            << "sqlite::memory:"
            << "an in-memory SQLite database keeps nothing once the server stops; name a file";
        QTest::newRow("folder") << "sqlite:/tmp"
                                << "'/tmp' is a folder, not a database file";
        QTest::newRow("missing folder") << "sqlite:/no/such/folder/lab.sqlite"
                                        << "the folder '/no/such/folder' of the database file does not exist";
        QTest::newRow("no database")
            << "postgresql://u@h"
            << "a postgresql address names its database: postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME";
        QTest::newRow("empty database")
            << "postgresql://u@h/"
            << "a postgresql address names its database: postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME";
        QTest::newRow("database with slash")
            << "postgresql://u@h/a/b"
            << "the database name after the host's '/' is one name without '/'";
        QTest::newRow("empty user") << "postgresql://@h/d"
                                    << "a postgresql address with '@' names a user before it: "
                                       "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME";
        QTest::newRow("port zero") << "postgresql://u@h:0/d"
                                   << "the port of a postgresql address is a number from 1 to 65535, not '0'";
        QTest::newRow("port too big")
            << "postgresql://u@h:65536/d"
            << "the port of a postgresql address is a number from 1 to 65535, not '65536'";
        QTest::newRow("port words")
            << "postgresql://u@h:five/d"
            << "the port of a postgresql address is a number from 1 to 65535, not 'five'";
        QTest::newRow("port signed")
            << "postgresql://u@h:+5/d"
            << "the port of a postgresql address is a number from 1 to 65535, not '+5'";
        QTest::newRow("port missing") << "postgresql://u@h:/d"
                                      << "the port after ':' in the postgresql address is missing";
        QTest::newRow("ipv6 unclosed") << "postgresql://u@[::1/d"
                                       << "an IPv6 host in a postgresql address ends with ']'";
        QTest::newRow("ipv6 trailing") << "postgresql://u@[::1]x/d"
                                       << "after an IPv6 host's ']' comes ':PORT' or nothing";
        QTest::newRow("unknown parameter") << "postgresql://u@h/d?sslmode=disable"
                                           << "the postgresql address's parameter 'sslmode' is not one of "
                                              "host, port, user, password and dbname";
        QTest::newRow("parameter without value")
            << "postgresql://u@h/d?host"
            << "the parameter 'host' of the postgresql address needs a value, as in ?host=/run/postgresql";
        QTest::newRow("query port")
            << "postgresql://u@/d?port=x"
            << "the port of a postgresql address is a number from 1 to 65535, not 'x'";
        QTest::newRow("bad escape") << "postgresql://u%ff@h/d"
                                    << "the user name or password of the postgresql address is no UTF-8 text";
        QTest::newRow("escaped newline") << "postgresql://u@h/d%0A"
                                         << "the postgresql address holds a control character";
        QTest::newRow("newline") << "sqlite:/tmp/x\n"
                                 << "the database address holds a control character";
    }

    void refused()
    {
        QFETCH(QString, address);
        QFETCH(QString, sentence);
        DatabaseAddress a;
        QString error;
        QVERIFY(!lab::parseAddress(address, &a, &error));
        QCOMPARE(error, sentence);
    }
};

QTEST_GUILESS_MAIN(TestLabAddress)
#include "tst_lab_address.moc"
