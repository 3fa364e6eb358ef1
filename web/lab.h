#pragma once

#include "exercise.h"
#include "webapi.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lab {
class Store;
}

// A lab on tavrin-web: the teacher's exercises, the store that keeps every
// submission, the class code students type and the teacher's token.
//
// Students (POST, JSON, each with "class" and "student"):
//   /api/lab/exercises        the exercises' ids, titles and kinds
//   /api/lab/variant          one exercise as this student gets it
//   /api/lab/check            the visible checks of an answer
//   /api/lab/submit           graded with the hidden checks too, kept, its score
//   /api/lab/scores           this student's last score of each exercise
// The teacher (GET, "Authorization: Bearer TOKEN"):
//   /api/lab/teacher/submissions              every submission, newest first
//   /api/lab/teacher/scores                   the last submission of each exercise and student
//   /api/lab/teacher/history/EXERCISE/STUDENT one student's submissions of one exercise, with their files
//   /api/lab/teacher/grades/EXERCISE.csv      the grades as `tavrin-cli grade` writes them
namespace WebApi {

struct Lab {
    QList<Exercise> exercises;
    QString classCode; // upper-case letters and digits; typed in any case
    QByteArray token;  // 32 hex digits
    lab::Store *store = nullptr;

    const Exercise *exercise(const QString &id) const;
};

// The most submissions the teacher's list shows.
constexpr int MaxListed = 2000;

// The answer to `request` on a server that carries `lab`: the lab's pages
// and its /api/lab/ answers, and everything WebApi::handle answers.
Response handle(const Request &request, Lab &lab);

// A class code: six characters of a set without look-alikes (no 0/O, 1/I/L).
QString newClassCode();
// The teacher's token: 128 random bits as 32 hex digits.
QByteArray newToken();
// Whether `given` equals `secret`, in a time that does not depend on where they differ.
bool sameSecret(const QByteArray &given, const QByteArray &secret);

// The exercise files of `dir` (every *.toml, by name), or one sentence in *error.
bool readExercises(const QString &dir, QList<Exercise> *exercises, QString *error);

} // namespace WebApi
