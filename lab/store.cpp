#include "store.h"

#include "address.h"
#include "exercise.h"
#include "variant.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>

namespace lab {

bool isValidStudent(const QString &id)
{
    return studentIdProblem(id).isEmpty();
}

static_assert(Store::MaxBodyBytes == ExerciseFile::MaxBytes, "a stored submission is one grading reads");

namespace {

// Each step of the schema, in order. A database records in schema_version
// every step it has taken; open() takes the ones it lacks, all in one
// transaction, and never drops a table or a column.
struct Migration {
    int version;
    QStringList sqlite;
    QStringList postgresql;
};

const QList<Migration> &migrations()
{
    static const QList<Migration> steps{
        // 1: the submissions and their scores
        {1,
         {QStringLiteral(
             "CREATE TABLE submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, "
             "student TEXT NOT NULL, exercise TEXT NOT NULL, mode TEXT NOT NULL, body BLOB NOT NULL, "
             "score INTEGER NOT NULL, out_of INTEGER NOT NULL)")},
         {QStringLiteral(
             "CREATE TABLE submissions (id BIGSERIAL PRIMARY KEY, time_ms BIGINT NOT NULL, "
             "student TEXT NOT NULL, exercise TEXT NOT NULL, mode TEXT NOT NULL, body BYTEA NOT NULL, "
             "score INTEGER NOT NULL, out_of INTEGER NOT NULL)")}},
        // 2: the names of the failed checks (a JSON array of strings), and an
        // index for one student's history of one exercise
        {2,
         {QStringLiteral("ALTER TABLE submissions ADD COLUMN failed TEXT NOT NULL DEFAULT '[]'"),
          QStringLiteral(
              "CREATE INDEX submissions_by_exercise_student ON submissions (exercise, student, id)")},
         {QStringLiteral("ALTER TABLE submissions ADD COLUMN failed TEXT NOT NULL DEFAULT '[]'"),
          QStringLiteral(
              "CREATE INDEX submissions_by_exercise_student ON submissions (exercise, student, id)")}},
    };
    return steps;
}

// The key of the advisory lock under which PostgreSQL servers sharing one
// database upgrade its schema one at a time.
constexpr qint64 migrationLock = 0x7461767269;

const QString columns = QStringLiteral("id, time_ms, student, exercise, mode, body, score, out_of, failed");

std::atomic<int> connections{0};

// How long an SQLite call waits for another server's write to the same file.
constexpr int busyMilliseconds = 10000;

// SQLITE_BUSY and SQLITE_LOCKED
bool isBusy(const QSqlError &e)
{
    return e.nativeErrorCode() == QLatin1String("5") || e.nativeErrorCode() == QLatin1String("6");
}

// A driver's message as one line without a final full stop: its first line
// (libpq adds hints on the lines after it).
QString oneLine(const QString &text)
{
    QString out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!(out = line.simplified()).isEmpty())
            break;
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("no reason given") : out;
}

QString why(const QSqlError &e)
{
    const QString database = e.databaseText();
    return oneLine(database.isEmpty() ? e.driverText() : database);
}

// What is refused is not told back: the caller may show the sentence to anyone.
QString studentRule()
{
    return QStringLiteral("a student's identifier is 1 to 64 letters, digits and . _ - @ +");
}

QString exerciseRule()
{
    return QStringLiteral(
        "an exercise id is 1 to 64 of a-z, 0-9, '-' and '_', starting with a letter or digit");
}

bool isMode(const QString &mode)
{
    return mode == QLatin1String("predict") || mode == QLatin1String("answer")
           || mode == QLatin1String("write");
}

QString encodeFailed(const QStringList &failed)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(failed)).toJson(QJsonDocument::Compact));
}

bool decodeFailed(const QString &text, QStringList *out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    out->clear();
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return false;
        *out << v.toString();
    }
    return true;
}

// Why `s` cannot be stored, empty when it can.
QString problem(const Submission &s)
{
    if (!isValidStudent(s.student))
        return studentRule();
    if (!isValidExerciseId(s.exercise))
        return exerciseRule();
    if (!isMode(s.mode))
        return QStringLiteral("a submission's mode is predict, answer or write");
    if (s.body.size() > Store::MaxBodyBytes)
        return QStringLiteral("a submission is at most %1 KiB").arg(Store::MaxBodyBytes / 1024);
    if (s.outOf < 0 || s.score < 0 || s.score > s.outOf)
        return QStringLiteral("a score is from 0 to the number of checks, and %1 of %2 is not")
            .arg(s.score)
            .arg(s.outOf);
    if (s.failed.size() > s.outOf - s.score)
        return QStringLiteral("%1 failed checks are more than the %2 a score of %3 of %4 leaves")
            .arg(s.failed.size())
            .arg(s.outOf - s.score)
            .arg(s.score)
            .arg(s.outOf);
    if (encodeFailed(s.failed).size() > Store::MaxBodyBytes)
        return QStringLiteral("the names of the failed checks are at most %1 KiB")
            .arg(Store::MaxBodyBytes / 1024);
    return QString();
}

// One row as a submission; false with the reason when the row is not one this
// store writes.
bool readRow(const QSqlQuery &q, Submission *s, QString *reason)
{
    bool idOk = false, timeOk = false, scoreOk = false, outOfOk = false;
    s->id = q.value(0).toLongLong(&idOk);
    const qint64 ms = q.value(1).toLongLong(&timeOk);
    s->time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    s->student = q.value(2).toString();
    s->exercise = q.value(3).toString();
    s->mode = q.value(4).toString();
    s->body = q.value(5).toByteArray();
    s->score = q.value(6).toInt(&scoreOk);
    s->outOf = q.value(7).toInt(&outOfOk);
    if (!idOk || !timeOk || !scoreOk || !outOfOk || !s->time.isValid()) {
        *reason = QStringLiteral("a number is out of range");
        return false;
    }
    if (!decodeFailed(q.value(8).toString(), &s->failed)) {
        *reason = QStringLiteral("its failed checks are no JSON list of names");
        return false;
    }
    *reason = problem(*s);
    return reason->isEmpty();
}

void setFailure(Failure *failure, QString *error, Failure f, const QString &text)
{
    if (failure)
        *failure = f;
    if (error)
        *error = text;
}

} // namespace

struct Store::Private {
    DatabaseAddress address;
    QString connection;
    QSqlDatabase db;
    int version = 0;

    // How an operation on the database ended.
    enum class Outcome {
        Done,
        Failed,   // nothing was changed: safe to try again
        Uncertain // the commit itself failed: it may or may not have been kept
    };

    ~Private()
    {
        db.close();
        db = QSqlDatabase();
        if (!connection.isEmpty())
            QSqlDatabase::removeDatabase(connection);
    }

    bool postgres() const { return address.kind == DatabaseAddress::Kind::PostgreSQL; }

    QString begin() const { return postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"); }

    void rollback()
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("ROLLBACK"));
    }

    // Opens the connection afresh and sets the session up.
    bool connect(QString *error)
    {
        db.close();
        if (postgres()) {
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setUserName(address.user);
            db.setPassword(address.password);
            db.setDatabaseName(address.database);
            // a server that stops answering, or a network that drops, fails a call
            // within some 20 s instead of holding it for the kernel's TCP timeout
            db.setConnectOptions(QStringLiteral("connect_timeout=5;keepalives_idle=10;keepalives_interval=5;"
                                                "keepalives_count=2;tcp_user_timeout=20000"));
        } else {
            db.setDatabaseName(address.path);
            // a second server on the same file waits for the other's write instead of failing
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMilliseconds));
        }
        if (!db.open()) {
            *error =
                QStringLiteral("the %1 cannot be reached: %2").arg(address.describe(), why(db.lastError()));
            return false;
        }
        if (!postgres()) {
            // A submission answered with success is on the disk: the
            // write-ahead log, and every commit synced to it.
            QSqlQuery q(db);
            // A new file's first switch to the log needs the file to itself, and
            // SQLite answers "locked" at once, without waiting, while another
            // server opens it too: so it waits here, as long as for a write.
            QDeadlineTimer patience(busyMilliseconds);
            bool switched = false;
            while (!(switched = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next())
                   && isBusy(q.lastError()) && !patience.hasExpired())
                QThread::msleep(10);
            if (!switched) {
                *error =
                    QStringLiteral("the %1 cannot be used: %2").arg(address.describe(), why(q.lastError()));
                db.close();
                return false;
            }
            if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
                *error = QStringLiteral("the %1 cannot keep a write-ahead log (journal mode %2)")
                             .arg(address.describe(), q.value(0).toString());
                db.close();
                return false;
            }
            if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
                *error =
                    QStringLiteral("the %1 cannot be used: %2").arg(address.describe(), why(q.lastError()));
                db.close();
                return false;
            }
        }
        return true;
    }

    bool alive()
    {
        if (!db.isOpen())
            return false;
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT 1")) && q.next();
    }

    // Brings the schema up to this build's version.
    bool migrate(QString *error)
    {
        QSqlQuery q(db);
        const auto failed = [&](const QString &what) {
            *error =
                QStringLiteral("the %1 cannot be %2: %3").arg(address.describe(), what, why(q.lastError()));
            rollback();
            return false;
        };
        if (!q.exec(begin()))
            return failed(QStringLiteral("used"));
        if (postgres()) {
            q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:key)"));
            q.bindValue(QStringLiteral(":key"), migrationLock);
            if (!q.exec())
                return failed(QStringLiteral("locked for the upgrade of its schema"));
        }
        const QStringList tables = db.tables(QSql::Tables);
        if (!tables.contains(QLatin1String("schema_version"))
            && tables.contains(QLatin1String("submissions"))) {
            rollback();
            *error =
                QStringLiteral("the %1 holds a submissions table without a schema_version table; it is left "
                               "as it is")
                    .arg(address.describe());
            return false;
        }
        if (!tables.contains(QLatin1String("schema_version"))
            && !q.exec(QStringLiteral(
                "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT "
                "NULL)")))
            return failed(QStringLiteral("given a schema"));
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version")) || !q.next())
            return failed(QStringLiteral("read"));
        bool ok = false;
        const int found = q.value(0).toInt(&ok);
        q.finish();
        if (!ok || found < 0) {
            rollback();
            *error =
                QStringLiteral("the %1 has a schema_version table without a version").arg(address.describe());
            return false;
        }
        if (found > currentSchemaVersion()) {
            rollback();
            *error = QStringLiteral(
                         "the %1 has schema version %2, newer than this server's %3; a newer tavrin-web "
                         "reads it")
                         .arg(address.describe())
                         .arg(found)
                         .arg(currentSchemaVersion());
            return false;
        }
        for (const Migration &m : migrations()) {
            if (m.version <= found)
                continue;
            for (const QString &sql : postgres() ? m.postgresql : m.sqlite)
                if (!q.exec(sql))
                    return failed(QStringLiteral("upgraded to schema version %1").arg(m.version));
            q.prepare(
                QStringLiteral("INSERT INTO schema_version (version, applied_ms) VALUES (:version, :ms)"));
            q.bindValue(QStringLiteral(":version"), m.version);
            q.bindValue(QStringLiteral(":ms"), QDateTime::currentMSecsSinceEpoch());
            if (!q.exec())
                return failed(QStringLiteral("upgraded to schema version %1").arg(m.version));
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            return failed(QStringLiteral("upgraded"));
        version = currentSchemaVersion();
        return true;
    }

    // Runs `op` on the connection: opened first when it is closed; once more
    // on a fresh connection when it failed because the connection was lost.
    bool run(const std::function<Outcome(QString *)> &op, Failure *failure, QString *error)
    {
        QString reason;
        if (!db.isOpen() && !connect(&reason)) {
            setFailure(failure, error, Failure::Unavailable, reason);
            return false;
        }
        Outcome outcome = op(&reason);
        if (outcome == Outcome::Failed && !alive()) {
            QString again;
            if (!connect(&again)) {
                setFailure(failure, error, Failure::Unavailable, again);
                return false;
            }
            outcome = op(&reason);
        }
        if (outcome != Outcome::Done) {
            if (!alive())
                db.close();
            setFailure(failure, error, Failure::Unavailable, reason);
            return false;
        }
        setFailure(failure, error, Failure::None, QString());
        return true;
    }

    // The rows of a prepared query.
    Outcome select(QSqlQuery &q, QList<Submission> *out, QString *reason)
    {
        out->clear();
        if (!q.exec()) {
            *reason = QStringLiteral("the %1 cannot be read: %2").arg(address.describe(), why(q.lastError()));
            return Outcome::Failed;
        }
        while (q.next()) {
            Submission s;
            QString bad;
            if (readRow(q, &s, &bad))
                out->append(s);
            else
                qWarning("lab store: submission %lld left out: %s", s.id, qPrintable(bad));
        }
        if (q.lastError().isValid()) {
            *reason = QStringLiteral("the %1 cannot be read: %2").arg(address.describe(), why(q.lastError()));
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    // The submissions `rest` (what follows FROM submissions, with its
    // placeholders bound to `values`) selects; none when the call fails.
    QList<Submission> fetch(const QString &rest, const QList<QPair<QString, QVariant>> &values,
                            Failure *failure, QString *error)
    {
        QList<Submission> out;
        const bool ok = run(
            [&](QString *reason) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT %1 FROM submissions %2").arg(columns, rest));
                for (const auto &[name, value] : values)
                    q.bindValue(name, value);
                return select(q, &out, reason);
            },
            failure, error);
        return ok ? out : QList<Submission>();
    }
};

Store::Store(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

Store::~Store() = default;

int Store::currentSchemaVersion()
{
    return migrations().last().version;
}

std::unique_ptr<Store> Store::open(const QString &address, QString *error)
{
    QString reason;
    auto d = std::make_unique<Private>();
    if (!parseAddress(address, &d->address, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    const QString driver = d->postgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        if (error)
            *error = d->postgres()
                         ? QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)")
                         : QStringLiteral("Qt's SQLite driver is not installed (Debian: libqt6sql6-sqlite)");
        return nullptr;
    }
    d->connection = QStringLiteral("tavrin-lab-%1").arg(connections.fetch_add(1));
    d->db = QSqlDatabase::addDatabase(driver, d->connection);
    if (!d->connect(&reason) || !d->migrate(&reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return std::unique_ptr<Store>(new Store(std::move(d)));
}

int Store::schemaVersion() const
{
    return d->version;
}

QString Store::describe() const
{
    return d->address.describe();
}

bool Store::add(Submission &s, Failure *failure, QString *error)
{
    const QString refused = problem(s);
    if (!refused.isEmpty()) {
        setFailure(failure, error, Failure::Refused, refused);
        return false;
    }
    const QDateTime time = QDateTime::currentDateTimeUtc();
    qint64 id = 0;
    const bool ok = d->run(
        [&](QString *reason) {
            QSqlQuery q(d->db);
            const auto failed = [&](const QSqlError &e, Private::Outcome outcome) {
                *reason = QStringLiteral("the %1 cannot store the submission: %2")
                              .arg(d->address.describe(), why(e));
                q.finish();
                d->rollback();
                return outcome;
            };
            if (!q.exec(d->begin()))
                return failed(q.lastError(), Private::Outcome::Failed);
            q.prepare(QStringLiteral(
                "INSERT INTO submissions (time_ms, student, exercise, mode, body, score, out_of, "
                "failed) VALUES (:time, :student, :exercise, :mode, :body, :score, :out_of, "
                ":failed) RETURNING id"));
            q.bindValue(QStringLiteral(":time"), time.toMSecsSinceEpoch());
            q.bindValue(QStringLiteral(":student"), s.student);
            q.bindValue(QStringLiteral(":exercise"), s.exercise);
            q.bindValue(QStringLiteral(":mode"), s.mode);
            // an empty body is a value, not NULL
            q.bindValue(QStringLiteral(":body"), s.body.isNull() ? QByteArray("") : s.body);
            q.bindValue(QStringLiteral(":score"), s.score);
            q.bindValue(QStringLiteral(":out_of"), s.outOf);
            q.bindValue(QStringLiteral(":failed"), encodeFailed(s.failed));
            if (!q.exec() || !q.next())
                return failed(q.lastError(), Private::Outcome::Failed);
            bool idOk = false;
            id = q.value(0).toLongLong(&idOk);
            q.finish();
            if (!idOk || id <= 0)
                return failed(QSqlError(QString(), QStringLiteral("no id came back")),
                              Private::Outcome::Failed);
            if (!q.exec(QStringLiteral("COMMIT")))
                return failed(q.lastError(), Private::Outcome::Uncertain);
            return Private::Outcome::Done;
        },
        failure, error);
    if (ok) {
        s.id = id;
        s.time = QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch(), Qt::UTC);
    }
    return ok;
}

QList<Submission> Store::history(const QString &exercise, const QString &student, Failure *failure,
                                 QString *error)
{
    if (!isValidStudent(student)) {
        setFailure(failure, error, Failure::Refused, studentRule());
        return {};
    }
    if (!isValidExerciseId(exercise)) {
        setFailure(failure, error, Failure::Refused, exerciseRule());
        return {};
    }
    return d->fetch(QStringLiteral("WHERE exercise = :exercise AND student = :student ORDER BY id"),
                    {{QStringLiteral(":exercise"), exercise}, {QStringLiteral(":student"), student}}, failure,
                    error);
}

QList<Submission> Store::latest(Failure *failure, QString *error)
{
    QList<Submission> out =
        d->fetch(QStringLiteral("WHERE id IN (SELECT MAX(id) FROM submissions GROUP BY exercise, student)"),
                 {}, failure, error);
    // in C++, not in SQL: PostgreSQL would sort by its collation, SQLite by bytes
    std::sort(out.begin(), out.end(), [](const Submission &a, const Submission &b) {
        const int byExercise = QString::compare(a.exercise, b.exercise, Qt::CaseSensitive);
        return byExercise != 0 ? byExercise < 0
                               : QString::compare(a.student, b.student, Qt::CaseSensitive) < 0;
    });
    return out;
}

QList<Submission> Store::all(int limit, Failure *failure, QString *error)
{
    if (limit < 1 || limit > MaxListed) {
        setFailure(
            failure, error, Failure::Refused,
            QStringLiteral("a list of submissions holds 1 to %1 of them, not %2").arg(MaxListed).arg(limit));
        return {};
    }
    return d->fetch(QStringLiteral("ORDER BY id DESC LIMIT :limit"), {{QStringLiteral(":limit"), limit}},
                    failure, error);
}

} // namespace lab
