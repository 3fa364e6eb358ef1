#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lab {

struct Submission {
    qint64 id = 0;    // set by add()
    QDateTime time;   // UTC, set by add() from the server's clock (milliseconds)
    QString student;  // identifier as typed, validated by the caller (see isValidStudent)
    QString exercise; // exercise id
    QString mode;     // "predict", "answer" or "write"
    QByteArray body;  // the submission file exactly as gradeSubmission() got it
    int score = 0;
    int outOf = 0;
    QStringList failed; // names of failed checks, in order
};

// Why a call failed.
enum class Failure {
    None,
    Unavailable, // database unreachable or went away: answer 503
    Refused      // the input was refused: answer 400
};

class Store
{
public:
    // "sqlite:PATH", "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME" (libpq URL form, also
    // ?host=/socket/dir), or empty: an SQLite file in QStandardPaths::AppDataLocation. Creates the schema or
    // upgrades an older one (a schema_version migration table); never drops data. nullptr and one sentence in
    // *error when it cannot.
    static std::unique_ptr<Store> open(const QString &address, QString *error);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Stores s durably (committed before it returns true). Returns false with failure/error set otherwise.
    // After a lost connection, the next call tries to reconnect once before reporting Unavailable.
    bool add(Submission &s, Failure *failure, QString *error);
    // Every submission of one student for one exercise, oldest first.
    QList<Submission> history(const QString &exercise, const QString &student, Failure *failure,
                              QString *error);
    // The submission that counts (the last) of each (exercise, student), ordered by exercise then student.
    QList<Submission> latest(Failure *failure, QString *error);
    // Every submission (the teacher's list), newest first, at most `limit`.
    QList<Submission> all(int limit, Failure *failure, QString *error);
    int schemaVersion() const;

    // The schema version this build creates and upgrades to.
    static int currentSchemaVersion();
    // Where the submissions are kept, for messages (no password).
    QString describe() const;

    // The most a body may hold (as much as grading reads), and the most rows all() returns.
    static constexpr int MaxBodyBytes = 256 * 1024;
    static constexpr int MaxListed = 100000;

private:
    struct Private;
    explicit Store(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// The identifiers a student may use: 1..64 characters of letters, digits, '.', '_', '-', '@'
// (and '+', as the grading of submission files allows).
bool isValidStudent(const QString &id);

} // namespace lab
