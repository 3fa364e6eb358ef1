/*
 * Turns an exercise's template into one student's text. For each placeholder variantFor takes a
 * separate hash from draw, reduces it modulo the number of choices, and fills program and solution
 * from the same list of values, so the two always agree. Registers also depend on those given out
 * earlier in the loop, so reordering placeholders can change what a student gets. variantFor does
 * not call studentIdProblem; the identifier is hashed exactly as given.
 */
#include "variant.h"

#include <QRegularExpression>

std::uint64_t stableHash(const QByteArray &bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        // The cast matters: where char is signed, a byte above 0x7f would be sign-extended and
        // hash differently than where it is unsigned.
        h ^= std::uint8_t(c);
        h *= 1099511628211ull;
    }
    // SplitMix64's finaliser spreads nearby inputs over every bit
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h;
}

QString studentIdProblem(const QString &id)
{
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._@+-]{1,64}")));
    if (allowed.match(id).hasMatch())
        return QString();
    return QStringLiteral("a student's identifier is 1 to 64 letters, digits and . _ - @ +, not '%1'")
        .arg(withVisibleControls(id.left(80)));
}

namespace {

std::uint64_t draw(const Exercise &e, const QString &student, const QString &placeholder)
{
    // The NUL bytes keep the parts apart; without them id "ab" with student "c" would hash like
    // "a" with "bc".
    QByteArray key = QByteArray::number(qulonglong(e.seed));
    key += '\0';
    key += e.id.toUtf8();
    key += '\0';
    key += student.toUtf8();
    key += '\0';
    key += placeholder.toUtf8();
    return stableHash(key);
}

QString fill(const QString &text, const QList<QPair<QString, QString>> &values)
{
    QString out = text;
    for (const auto &[name, value] : values)
        out.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return out;
}

} // namespace

Variant variantFor(const Exercise &e, const QString &student)
{
    Variant v;
    QStringList taken; // registers already given to a placeholder
    for (const Placeholder &p : e.placeholders) {
        const std::uint64_t h = draw(e, student, p.name);
        QString value;
        switch (p.kind) {
        case Placeholder::Register: {
            QStringList free;
            for (const QString &r : p.choices)
                if (!taken.contains(r, Qt::CaseInsensitive))
                    free << r;
            // the reader makes sure a register is always left
            value = free.isEmpty() ? p.choices.value(0) : free[qsizetype(h % std::uint64_t(free.size()))];
            taken << value;
            break;
        }
        case Placeholder::Offset: {
            // Both ends count: from 0 to 16 in steps of 4 gives 5 offsets, and h % 5 == 3 picks
            // 12. The step must not be zero.
            const std::uint64_t count = std::uint64_t((p.to - p.from) / p.step) + 1;
            value = QString::number(p.from + int(h % count) * p.step);
            break;
        }
        case Placeholder::Label:
        case Placeholder::Mnemonic:
            value = p.choices[qsizetype(h % std::uint64_t(p.choices.size()))];
            break;
        }
        v.values.append({p.name, value});
    }
    v.program = fill(e.program, v.values);
    v.solution = fill(e.solution, v.values);
    return v;
}
