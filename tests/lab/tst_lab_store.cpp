// The lab's store on both databases: every test runs once on an SQLite file
// and once on a PostgreSQL 15 server the test starts itself.

#include "store.h"
#include "testpostgres.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using lab::Failure;
using lab::Store;
using lab::Submission;

namespace {

Submission submission(const QString &exercise, const QString &student, int score, int outOf,
                      const QByteArray &body = QByteArray("IF ID EX\n"), const QStringList &failed = {})
{
    Submission s;
    s.exercise = exercise;
    s.student = student;
    s.mode = QStringLiteral("predict");
    s.body = body;
    s.score = score;
    s.outOf = outOf;
    s.failed = failed;
    if (failed.isEmpty())
        for (int i = score; i < outOf; ++i)
            s.failed << QStringLiteral("IF %1").arg(i);
    return s;
}

// The fields a store keeps and gives back.
void compareStored(const Submission &got, const Submission &want)
{
    QCOMPARE(got.id, want.id);
    QCOMPARE(got.time, want.time);
    QCOMPARE(got.time.timeSpec(), Qt::UTC);
    QCOMPARE(got.student, want.student);
    QCOMPARE(got.exercise, want.exercise);
    QCOMPARE(got.mode, want.mode);
    QCOMPARE(got.body, want.body);
    QCOMPARE(got.score, want.score);
    QCOMPARE(got.outOf, want.outOf);
    QCOMPARE(got.failed, want.failed);
}

QList<qint64> ids(const QList<Submission> &list)
{
    QList<qint64> out;
    for (const Submission &s : list)
        out << s.id;
    return out;
}

} // namespace

class TestLabStore : public QObject
{
    Q_OBJECT

    QTemporaryDir files;
    std::unique_ptr<TestPostgres> postgres;
    QString noPostgres;
    int databases = 0;
    QString address; // a fresh, empty database for the running test

    bool onPostgres() const
    {
        QFETCH_GLOBAL(QString, backend);
        return backend == QLatin1String("postgresql");
    }

    // A raw connection to the test's database, for what no Store would write.
    QSqlDatabase raw(const QString &name)
    {
        QSqlDatabase db;
        if (onPostgres()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(postgres->socketFolder());
            db.setPort(postgres->serverPort());
            db.setUserName(TestPostgres::user());
            db.setDatabaseName(QStringLiteral("lab_%1").arg(databases));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(address.mid(7));
        }
        return db;
    }

    // Runs `sql` on a raw connection to the test's database; the first column
    // of its rows in *column. False, with the reason in *why, when it fails.
    bool queryRaw(const QString &sql, QVariantList *column = nullptr, QString *why = nullptr)
    {
        bool ok = false;
        {
            QSqlDatabase db = raw(QStringLiteral("raw"));
            QSqlQuery q(db);
            ok = db.open() && q.exec(sql);
            if (why)
                *why = sql + QStringLiteral(": ") + (db.isOpen() ? q.lastError() : db.lastError()).text();
            while (ok && column && q.next())
                *column << q.value(0);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return ok;
    }

    void execRaw(const QStringList &statements)
    {
        QString why;
        for (const QString &sql : statements)
            QVERIFY2(queryRaw(sql, nullptr, &why), qPrintable(why));
    }

    QList<int> versionsRecorded()
    {
        QVariantList column;
        queryRaw(QStringLiteral("SELECT version FROM schema_version ORDER BY version"), &column);
        QList<int> out;
        for (const QVariant &v : column)
            out << v.toInt();
        return out;
    }

    // The statements an older server (schema version 1) left behind, and two rows in it.
    QStringList versionOne() const
    {
        const QString table =
            onPostgres()
                ? QStringLiteral(
                    "CREATE TABLE submissions (id BIGSERIAL PRIMARY KEY, time_ms BIGINT NOT NULL, student "
                    "TEXT NOT NULL, exercise TEXT NOT NULL, mode TEXT NOT NULL, body BYTEA NOT NULL, "
                    "score INTEGER NOT NULL, out_of INTEGER NOT NULL)")
                : QStringLiteral(
                    "CREATE TABLE submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT "
                    "NULL, student TEXT NOT NULL, exercise TEXT NOT NULL, mode TEXT NOT NULL, body BLOB "
                    "NOT NULL, score INTEGER NOT NULL, out_of INTEGER NOT NULL)");
        return {QStringLiteral(
                    "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)"),
                QStringLiteral("INSERT INTO schema_version VALUES (1, 1700000000000)"), table,
                QStringLiteral(
                    "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of) VALUES "
                    "(1700000001000, 'ana', 'load-use', 'answer', 'cycles = 9', 3, 4)"),
                QStringLiteral(
                    "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of) VALUES "
                    "(1700000002000, 'ben', 'load-use', 'write', 'add $t0 $t1 $t2', 1, 1)")};
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void initTestCase()
    {
        QVERIFY(files.isValid());
        noPostgres = TestPostgres::missing();
        if (noPostgres.isEmpty()) {
            postgres = std::make_unique<TestPostgres>();
            QString error;
            QVERIFY2(postgres->start(&error), qPrintable(error));
        }
    }

    void init()
    {
        ++databases;
        if (onPostgres()) {
            if (!postgres)
                QSKIP(qPrintable(noPostgres));
            const QString name = QStringLiteral("lab_%1").arg(databases);
            QString error;
            QVERIFY2(postgres->createDatabase(name, &error), qPrintable(error));
            address = postgres->address(name);
        } else {
            address =
                QStringLiteral("sqlite:") + files.filePath(QStringLiteral("lab-%1.sqlite").arg(databases));
        }
    }

    void addHistoryLatestAll()
    {
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(store->schemaVersion(), Store::currentSchemaVersion());

        // ana twice on load-use (the second counts), ben once, ana once on branches
        QList<Submission> added{submission(QStringLiteral("load-use"), QStringLiteral("ana"), 1, 4),
                                submission(QStringLiteral("load-use"), QStringLiteral("ben"), 2, 4),
                                submission(QStringLiteral("branches"), QStringLiteral("ana"), 3, 3),
                                submission(QStringLiteral("load-use"), QStringLiteral("ana"), 4, 4)};
        added[3].mode = QStringLiteral("answer");
        added[3].body = QByteArray("cycles = 9\n\0\xff binary too", 25);
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        for (Submission &s : added) {
            Failure failure = Failure::Refused;
            QVERIFY2(store->add(s, &failure, &error), qPrintable(error));
            QCOMPARE(failure, Failure::None);
            QVERIFY(s.id > 0);
            QVERIFY(s.time >= before && s.time <= QDateTime::currentDateTimeUtc());
        }
        for (int i = 1; i < added.size(); ++i)
            QVERIFY(added[i].id > added[i - 1].id);

        Failure failure = Failure::Refused;
        const QList<Submission> history =
            store->history(QStringLiteral("load-use"), QStringLiteral("ana"), &failure, &error);
        QCOMPARE(failure, Failure::None);
        QCOMPARE(history.size(), 2);
        compareStored(history[0], added[0]);
        compareStored(history[1], added[3]);
        QCOMPARE(store->history(QStringLiteral("load-use"), QStringLiteral("cleo"), &failure, &error).size(),
                 0);
        QCOMPARE(failure, Failure::None);

        const QList<Submission> latest = store->latest(&failure, &error);
        QCOMPARE(failure, Failure::None);
        QCOMPARE(ids(latest), (QList<qint64>{added[2].id, added[3].id, added[1].id}));
        compareStored(latest[1], added[3]);

        QCOMPARE(ids(store->all(10, &failure, &error)),
                 (QList<qint64>{added[3].id, added[2].id, added[1].id, added[0].id}));
        QCOMPARE(ids(store->all(2, &failure, &error)), (QList<qint64>{added[3].id, added[2].id}));

        // and all of it once more from a store opened afresh
        store.reset();
        store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        const QList<Submission> again = store->all(10, &failure, &error);
        QCOMPARE(again.size(), 4);
        for (int i = 0; i < 4; ++i)
            compareStored(again[i], added[3 - i]);
    }

    void twoStoresSeeEverySubmission()
    {
        QString error;
        auto one = Store::open(address, &error);
        QVERIFY2(one, qPrintable(error));
        auto two = Store::open(address, &error);
        QVERIFY2(two, qPrintable(error));
        QList<qint64> added;
        for (int i = 0; i < 20; ++i) {
            Submission s =
                submission(QStringLiteral("load-use"), QStringLiteral("s%1").arg(i % 7), i % 5, 4 + i % 3);
            Failure failure;
            QVERIFY2((i % 2 ? one : two)->add(s, &failure, &error), qPrintable(error));
            added.prepend(s.id);
        }
        Failure failure;
        QCOMPARE(ids(one->all(100, &failure, &error)), added);
        QCOMPARE(ids(two->all(100, &failure, &error)), added);
        QCOMPARE(one->latest(&failure, &error).size(), 7);
        QCOMPARE(ids(two->latest(&failure, &error)), ids(one->latest(&failure, &error)));
    }

    // Several servers started at once on one new database: one creates the
    // schema, the others wait for it and find it made.
    void serversStartingTogether()
    {
        constexpr int servers = 6;
        QStringList errors;
        QList<qint64> added;
        QMutex lock;
        QList<QThread *> threads;
        for (int i = 0; i < servers; ++i)
            threads << QThread::create([&, i] {
                QString error;
                auto store = Store::open(address, &error);
                Submission s = submission(QStringLiteral("load-use"), QStringLiteral("s%1").arg(i), 1, 1);
                Failure failure;
                const bool ok = store && store->add(s, &failure, &error);
                QMutexLocker locked(&lock);
                if (ok)
                    added << s.id;
                else
                    errors << error;
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(versionsRecorded(), (QList<int>{1, 2}));
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Failure failure;
        QList<qint64> stored = ids(store->all(100, &failure, &error));
        std::sort(added.begin(), added.end());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, added);
        QCOMPARE(stored.size(), servers);
    }

    // A server killed (kill -9) in the middle of a burst: every submission it
    // was told had been stored is there, and the database opens as before.
    void killedWriterLosesNothingAnswered()
    {
        QProcess writer;
        writer.start(QStringLiteral(LAB_WRITER), {address, QStringLiteral("100000")});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        QByteArray printed;
        QDeadlineTimer patience(60000);
        while (printed.count('\n') < 200 && !patience.hasExpired() && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(1000);
            printed += writer.readAllStandardOutput();
        }
        QVERIFY2(printed.count('\n') >= 200, writer.readAllStandardError().constData());
        // then at a moment of the writer's, not the moment its output arrived
        QThread::msleep(20 + QRandomGenerator::global()->bounded(30));
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        printed += writer.readAllStandardOutput();

        QList<qint64> answered;
        for (const QByteArray &line : printed.split('\n'))
            if (!line.isEmpty())
                answered << line.toLongLong();
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Failure failure;
        QList<qint64> stored = ids(store->all(Store::MaxListed, &failure, &error));
        QCOMPARE(failure, Failure::None);
        std::sort(stored.begin(), stored.end());
        for (const qint64 id : answered)
            QVERIFY2(std::binary_search(stored.begin(), stored.end(), id), qPrintable(QString::number(id)));
        // at most the one in flight was stored without its answer
        QVERIFY2(
            stored.size() - answered.size() <= 1,
            qPrintable(QStringLiteral("%1 stored, %2 answered").arg(stored.size()).arg(answered.size())));
        Submission after = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 1, 1);
        QVERIFY2(store->add(after, &failure, &error), qPrintable(error));
        QVERIFY(after.id > stored.last());
    }

    void textKeptAsWritten_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failedName");
        QTest::newRow("sql") << QByteArray("'); DROP TABLE submissions; --")
                             << QStringLiteral("x'); DELETE FROM schema_version; --");
        QTest::newRow("markup") << QByteArray("<script>alert(1)</script>")
                                << QStringLiteral("<img src=x onerror=alert(1)>");
        QTest::newRow("placeholders") << QByteArray(":student ? $1 :body") << QStringLiteral(":failed ? $2");
        QTest::newRow("quotes and backslashes")
            << QByteArray("\"\\' \\x00 \\\\ E'\\n'") << QStringLiteral("\\\"';\\");
        QTest::newRow("bytes") << QByteArray("\0\x01\xfe\xff\r\n\0", 7) << QStringLiteral("IF 3");
        QTest::newRow("unicode") << QByteArray("Žluťoučký kůň \xf0\x9f\x90\xa2")
                                 << QStringLiteral("čára \U0001F422");
        QTest::newRow("control in name") << QByteArray("x") << QStringLiteral("a\nb\tc\x01");
        QTest::newRow("json in name") << QByteArray("[]") << QStringLiteral("\"], [\"");
        QTest::newRow("empty") << QByteArray("") << QString();
    }

    void textKeptAsWritten()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failedName);
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Submission s = submission(QStringLiteral("load-use"), QStringLiteral("ana@school.example"), 1, 3,
                                  body, {failedName, QStringLiteral("cycles")});
        s.mode = QStringLiteral("write");
        Failure failure;
        QVERIFY2(store->add(s, &failure, &error), qPrintable(error));
        Submission other = submission(QStringLiteral("load-use"), QStringLiteral("ben"), 2, 2);
        QVERIFY2(store->add(other, &failure, &error), qPrintable(error));
        const QList<Submission> history =
            store->history(QStringLiteral("load-use"), s.student, &failure, &error);
        QCOMPARE(history.size(), 1);
        compareStored(history[0], s);
        const QList<Submission> latest = store->latest(&failure, &error);
        QCOMPARE(latest.size(), 2);
        compareStored(latest[0], s);
        compareStored(latest[1], other);
        QCOMPARE(store->schemaVersion(), Store::currentSchemaVersion());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sentence");
        const QString studentRule =
            QStringLiteral("a student's identifier is 1 to 64 letters, digits and . _ - @ +");
        const QString exerciseRule = QStringLiteral("an exercise id is 1 to 64 of a-z");
        QTest::newRow("empty student") << "student" << QString() << studentRule;
        QTest::newRow("long student") << "student" << QString(65, QLatin1Char('a')) << studentRule;
        QTest::newRow("student with space") << "student"
                                            << "ana b" << studentRule;
        QTest::newRow("student with sql") << "student"
                                          << "ana' OR '1'='1" << studentRule;
        QTest::newRow("student with markup") << "student"
                                             << "<b>ana</b>" << studentRule;
        QTest::newRow("student with newline") << "student"
                                              << "ana\n"
                                              << studentRule;
        QTest::newRow("empty exercise") << "exercise" << QString() << exerciseRule;
        QTest::newRow("exercise with sql") << "exercise"
                                           << "x'; DROP TABLE submissions; --" << exerciseRule;
        QTest::newRow("exercise with newline") << "exercise"
                                               << "load-use\n"
                                               << exerciseRule;
        QTest::newRow("mode") << "mode"
                              << "guess"
                              << "a submission's mode is predict, answer or write";
        QTest::newRow("mode with case") << "mode"
                                        << "Predict"
                                        << "a submission's mode is predict, answer or write";
        QTest::newRow("score above") << "score"
                                     << "5"
                                     << "a score is from 0 to the number of checks, and 5 of 4 is not";
        QTest::newRow("score below") << "score"
                                     << "-1"
                                     << "a score is from 0 to the number of checks, and -1 of 4 is not";
        QTest::newRow("failed too many") << "failed"
                                         << "a;b;c"
                                         << "3 failed checks are more than the 2 a score of 2 of 4 leaves";
        QTest::newRow("body too large")
            << "body" << QString::number(Store::MaxBodyBytes + 1) << "a submission is at most 256 KiB";
    }

    void refused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, sentence);
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Submission s = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 2, 4);
        if (field == QLatin1String("student"))
            s.student = value;
        else if (field == QLatin1String("exercise"))
            s.exercise = value;
        else if (field == QLatin1String("mode"))
            s.mode = value;
        else if (field == QLatin1String("score"))
            s.score = value.toInt();
        else if (field == QLatin1String("failed"))
            s.failed = value.split(QLatin1Char(';'));
        else
            s.body = QByteArray(value.toInt(), 'x');
        Failure failure = Failure::None;
        QVERIFY(!store->add(s, &failure, &error));
        QCOMPARE(failure, Failure::Refused);
        QVERIFY2(error.startsWith(sentence), qPrintable(error));
        QVERIFY(!error.contains(QLatin1Char('\n')));
        QCOMPARE(s.id, 0);
        // nothing stored, and the store still takes a good one
        QCOMPARE(store->all(10, &failure, &error).size(), 0);
        QCOMPARE(failure, Failure::None);
        Submission good = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 4, 4,
                                     QByteArray(Store::MaxBodyBytes, 'x'));
        QVERIFY2(store->add(good, &failure, &error), qPrintable(error));
        QCOMPARE(store->all(10, &failure, &error).size(), 1);
    }

    void readsRefuseBadArguments()
    {
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Failure failure = Failure::None;
        QVERIFY(store->history(QStringLiteral("load-use"), QStringLiteral("a' OR 1=1 --"), &failure, &error)
                    .isEmpty());
        QCOMPARE(failure, Failure::Refused);
        QVERIFY(error.startsWith(QStringLiteral("a student's identifier is")));
        failure = Failure::None;
        QVERIFY(
            store->history(QStringLiteral("Load Use"), QStringLiteral("ana"), &failure, &error).isEmpty());
        QCOMPARE(failure, Failure::Refused);
        for (const int limit : {0, -1, Store::MaxListed + 1}) {
            failure = Failure::None;
            QVERIFY(store->all(limit, &failure, &error).isEmpty());
            QCOMPARE(failure, Failure::Refused);
            QCOMPARE(error, QStringLiteral("a list of submissions holds 1 to %1 of them, not %2")
                                .arg(Store::MaxListed)
                                .arg(limit));
        }
    }

    void databaseGoesAwayAndComesBack()
    {
        if (!onPostgres())
            QSKIP("an SQLite file cannot go away under an open connection the way a server can");
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Submission first = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 1, 2);
        Failure failure;
        QVERIFY2(store->add(first, &failure, &error), qPrintable(error));

        QVERIFY2(postgres->crash(&error), qPrintable(error));
        Submission lost = submission(QStringLiteral("load-use"), QStringLiteral("ben"), 2, 2);
        failure = Failure::None;
        QVERIFY(!store->add(lost, &failure, &error));
        QCOMPARE(failure, Failure::Unavailable);
        QVERIFY2(error.startsWith(QStringLiteral("the PostgreSQL database ")), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
        QCOMPARE(lost.id, 0);
        // and again: no connection to try, the next one fails the same way
        failure = Failure::None;
        QVERIFY(store->latest(&failure, &error).isEmpty());
        QCOMPARE(failure, Failure::Unavailable);
        failure = Failure::None;
        QVERIFY(
            store->history(QStringLiteral("load-use"), QStringLiteral("ana"), &failure, &error).isEmpty());
        QCOMPARE(failure, Failure::Unavailable);

        QVERIFY2(postgres->restart(&error), qPrintable(error));
        Submission after = submission(QStringLiteral("load-use"), QStringLiteral("cleo"), 2, 2);
        QVERIFY2(store->add(after, &failure, &error), qPrintable(error));
        QCOMPARE(failure, Failure::None);
        QCOMPARE(ids(store->all(10, &failure, &error)), (QList<qint64>{after.id, first.id}));
    }

    void serverRestartedBetweenCalls()
    {
        if (!onPostgres())
            QSKIP("only a database server restarts");
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY2(postgres->crash(&error), qPrintable(error));
        QVERIFY2(postgres->restart(&error), qPrintable(error));
        // the connection died with the server; the call reconnects on its own
        Submission s = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 1, 2);
        Failure failure = Failure::Unavailable;
        QVERIFY2(store->add(s, &failure, &error), qPrintable(error));
        QCOMPARE(failure, Failure::None);
        QCOMPARE(ids(store->all(10, &failure, &error)), QList<qint64>{s.id});
    }

    void unreachableAtOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::newRow("no server at the socket") << "socket"
                                                 << "the PostgreSQL database lab on ";
        QTest::newRow("nothing on the port") << "tcp"
                                             << "the PostgreSQL database lab on 127.0.0.1, port 1";
        QTest::newRow("unknown user") << "password"
                                      << "the PostgreSQL database";
        QTest::newRow("no such database") << "database"
                                          << "the PostgreSQL database";
        QTest::newRow("no folder") << "folder"
                                   << "the folder '";
        QTest::newRow("not a database file") << "garbage"
                                             << "the SQLite file ";
    }

    void unreachableAtOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        const bool forPostgres = kind == QLatin1String("socket") || kind == QLatin1String("tcp")
                                 || kind == QLatin1String("password") || kind == QLatin1String("database");
        if (forPostgres != onPostgres())
            QSKIP("a case for the other database");
        QString target;
        QByteArray garbage("this is no database, and it stays as it is\n");
        if (kind == QLatin1String("socket"))
            target = QStringLiteral("postgresql://tavrin:secret-word@/lab?host=%1").arg(files.path());
        else if (kind == QLatin1String("tcp"))
            target = QStringLiteral("postgresql://tavrin:secret-word@127.0.0.1:1/lab");
        else if (kind == QLatin1String("password"))
            target = QStringLiteral("postgresql://nobody:secret-word@/lab?host=%1&port=%2")
                         .arg(postgres->socketFolder())
                         .arg(postgres->serverPort());
        else if (kind == QLatin1String("database"))
            target = postgres->address(QStringLiteral("no_such_database"))
                         .replace(QStringLiteral("tavrin@"), QStringLiteral("tavrin:secret-word@"));
        else if (kind == QLatin1String("folder"))
            target = QStringLiteral("sqlite:") + files.filePath(QStringLiteral("missing/lab.sqlite"));
        else {
            target = address;
            QFile f(address.mid(7));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        QString error;
        QVERIFY(!Store::open(target, &error));
        QVERIFY2(error.startsWith(start), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("secret-word")), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("  ")) && !error.endsWith(QLatin1Char('.')),
                 qPrintable(error));
        if (kind == QLatin1String("garbage")) {
            QFile f(address.mid(7));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage);
        }
    }

    void olderSchemaUpgraded()
    {
        execRaw(versionOne());
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(store->schemaVersion(), 2);
        QCOMPARE(versionsRecorded(), (QList<int>{1, 2}));
        Failure failure;
        const QList<Submission> kept = store->all(10, &failure, &error);
        QCOMPARE(failure, Failure::None);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[1].student, QStringLiteral("ana"));
        QCOMPARE(kept[1].mode, QStringLiteral("answer"));
        QCOMPARE(kept[1].body, QByteArray("cycles = 9"));
        QCOMPARE(kept[1].time, QDateTime::fromMSecsSinceEpoch(1700000001000, Qt::UTC));
        QCOMPARE(kept[1].score, 3);
        QCOMPARE(kept[1].outOf, 4);
        QCOMPARE(kept[1].failed, QStringList());
        QCOMPARE(kept[0].student, QStringLiteral("ben"));
        QCOMPARE(kept[0].body, QByteArray("add $t0 $t1 $t2"));

        // the upgraded table takes what the new column holds, after the old rows
        Submission s = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 2, 4);
        QVERIFY2(store->add(s, &failure, &error), qPrintable(error));
        QVERIFY(s.id > kept[0].id);
        const QList<Submission> history =
            store->history(QStringLiteral("load-use"), QStringLiteral("ana"), &failure, &error);
        QCOMPARE(ids(history), (QList<qint64>{kept[1].id, s.id}));
        compareStored(history[1], s);

        // opened again, nothing is upgraded twice
        store.reset();
        store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(versionsRecorded(), (QList<int>{1, 2}));
        QCOMPARE(store->all(10, &failure, &error).size(), 3);
    }

    void unknownSchemasLeftAlone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("newer")
            << "INSERT INTO schema_version VALUES (7, 1800000000000)"
            << "has schema version 7, newer than this server's 2; a newer tavrin-web reads it";
        QTest::newRow("unversioned")
            << "DROP TABLE schema_version"
            << "holds a submissions table without a schema_version table; it is left as it is";
    }

    void unknownSchemasLeftAlone()
    {
        QFETCH(QString, change);
        QFETCH(QString, sentence);
        execRaw(versionOne() << change);
        QString error;
        QVERIFY(!Store::open(address, &error));
        QVERIFY2(error.endsWith(sentence), qPrintable(error));
        // the rows are still there, the table as it was
        QVariantList count;
        QVERIFY(queryRaw(QStringLiteral("SELECT COUNT(*) FROM submissions"), &count));
        QCOMPARE(count.value(0).toInt(), 2);
        QVERIFY(!queryRaw(QStringLiteral("SELECT failed FROM submissions")));
    }

    void rowsItCannotReadLeftOut()
    {
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        Submission good = submission(QStringLiteral("load-use"), QStringLiteral("ana"), 1, 2);
        Failure failure;
        QVERIFY2(store->add(good, &failure, &error), qPrintable(error));
        execRaw(
            {QStringLiteral(
                 "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of, failed) "
                 "VALUES (1, 'ben', 'load-use', 'guess', 'x', 1, 1, '[]')"),
             QStringLiteral(
                 "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of, failed) "
                 "VALUES (1, 'cleo', 'load-use', 'write', 'x', 0, 1, 'not json')"),
             QStringLiteral(
                 "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of, failed) "
                 "VALUES (1, 'dan', 'load-use', 'write', 'x', 9, 1, '[]')"),
             QStringLiteral(
                 "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of, failed) "
                 "VALUES (1, '<b>eve</b>', 'load-use', 'write', 'x', 1, 1, '[]')")});
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^lab store: submission \\d+ left out: ")));
        const QList<Submission> all = store->all(10, &failure, &error);
        QCOMPARE(failure, Failure::None);
        QCOMPARE(ids(all), QList<qint64>{good.id});
        compareStored(all[0], good);
    }

    void sqliteKeepsAWriteAheadLog()
    {
        if (onPostgres())
            QSKIP("PostgreSQL keeps its own log");
        QString error;
        auto store = Store::open(address, &error);
        QVERIFY2(store, qPrintable(error));
        QVariantList mode;
        QVERIFY(queryRaw(QStringLiteral("PRAGMA journal_mode"), &mode));
        QCOMPARE(mode, QVariantList{QStringLiteral("wal")});
    }
};

QTEST_GUILESS_MAIN(TestLabStore)
#include "tst_lab_store.moc"
