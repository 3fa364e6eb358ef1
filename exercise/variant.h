#pragma once

#include "exercise.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// A student's own program: each placeholder of the exercise's template filled
// in from the student's identifier and the exercise's seed. The choice rests
// on a hash of fixed definition (64-bit FNV-1a, then the SplitMix64
// finaliser), never on std::hash or Qt's per-process seed, so the same
// identifier gets the same program on every machine and in every run.

std::uint64_t stableHash(const QByteArray &bytes);

// Why `id` cannot be a student's identifier, empty when it can: 1 to 64
// characters, letters, digits and . _ - @ +.
QString studentIdProblem(const QString &id);

struct Variant {
    QString program;
    QString solution;
    QList<QPair<QString, QString>> values; // each placeholder and what it became, by name
};

// The exercise as `student` gets it; an exercise without placeholders is the
// same for everyone.
Variant variantFor(const Exercise &e, const QString &student);
