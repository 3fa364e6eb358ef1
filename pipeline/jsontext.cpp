#include "jsontext.h"

#include <QLocale>

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const char hexDigits[] = "0123456789abcdef";
// A comma and line break, then the indent of up to 16 levels, and two
// spaces more: a separator is copied whole, in one copy of a fixed size,
// even from the third byte on.
const char commaSpaces[] = ",\n                                                                  ";
constexpr qsizetype MostSpaces = 64;
constexpr qsizetype SeparatorBytes = 2 + MostSpaces;
static_assert(sizeof commaSpaces >= 2 + SeparatorBytes);
} // namespace

IndentedJsonWriter::IndentedJsonWriter(qsizetype expectedBytes)
{
    text.resize(qMax<qsizetype>(expectedBytes, 16));
    at = text.data();
}

QByteArray IndentedJsonWriter::take()
{
    text.truncate(at - text.constData());
    QByteArray out = std::move(text);
    text = QByteArray(256, Qt::Uninitialized);
    at = text.data();
    levels.clear();
    afterKey = false;
    return out;
}

void IndentedJsonWriter::grow(qsizetype bytes)
{
    const qsizetype used = at - text.constData();
    text.resize(qMax(2 * text.size(), used + bytes));
    at = text.data() + used;
}

void IndentedJsonWriter::indent(int levelCount)
{
    for (qsizetype n = qsizetype(4) * levelCount; n > 0;) {
        const qsizetype part = qMin(n, MostSpaces);
        put(commaSpaces + 2, part);
        n -= part;
    }
}

void IndentedJsonWriter::separate()
{
    const qsizetype spaces = qsizetype(4) * levels.size();
    const bool comma = levels.back().members++ > 0;
    if (spaces > MostSpaces) {
        if (comma)
            put(commaSpaces, 2);
        indent(int(levels.size()));
        return;
    }
    // the text goes on after the spaces this level needs; the rest of the
    // copy is written over
    ensure(SeparatorBytes);
    std::memcpy(at, comma ? commaSpaces : commaSpaces + 2, SeparatorBytes);
    at += (comma ? 2 : 0) + spaces;
}

void IndentedJsonWriter::begin(char bracket)
{
    beginValue();
    const char opened[] = {bracket, '\n'};
    put(opened, 2);
    levels.append(Level{0, bracket == '{' ? '}' : ']'});
}

void IndentedJsonWriter::beginObject()
{
    begin('{');
}

void IndentedJsonWriter::beginArray()
{
    begin('[');
}

void IndentedJsonWriter::end()
{
    if (levels.isEmpty())
        return;
    const Level closed = levels.back();
    levels.removeLast();
    const qsizetype spaces = qsizetype(4) * levels.size();
    if (spaces > MostSpaces) {
        if (closed.members > 0)
            put('\n');
        indent(int(levels.size()));
    } else {
        // the line break (after members) and the indent in one copy, as separate() does
        ensure(SeparatorBytes);
        const bool broken = closed.members > 0;
        std::memcpy(at, commaSpaces + (broken ? 1 : 2), SeparatorBytes);
        at += (broken ? 1 : 0) + spaces;
    }
    put(closed.closer);
    if (levels.isEmpty())
        put('\n');
}

void IndentedJsonWriter::value(int n)
{
    beginValue();
    putNumber(n);
}

void IndentedJsonWriter::putNumber(int n)
{
    char digits[12];
    int first = sizeof digits;
    unsigned int u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[--first] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        digits[--first] = '-';
    put(digits + first, qsizetype(sizeof digits) - first);
}

void IndentedJsonWriter::value(bool b)
{
    beginValue();
    if (b)
        put("true", 4);
    else
        put("false", 5);
}

void IndentedJsonWriter::value(double d)
{
    beginValue();
    if (std::isfinite(d)) {
        const QByteArray digits = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        put(digits.constData(), digits.size());
    } else {
        put("null", 4);
    }
}

void IndentedJsonWriter::appendQuoted(QByteArray &out, QStringView s)
{
    const qsizetype start = out.size();
    out.resize(start + 2 + 6 * s.size());
    char *const end = quote(out.data() + start, s);
    out.truncate(end - out.constData());
}

char *IndentedJsonWriter::quote(char *p, QStringView s)
{
    *p++ = '"';
    p = quoteBody(p, s);
    *p++ = '"';
    return p;
}

char *IndentedJsonWriter::quoteBody(char *p, QStringView s)
{
    // at most six bytes a unit: \u00XX, or three of UTF-8 for one unit
    const char16_t *u = s.utf16();
    const char16_t *const end = u + s.size();
    while (u != end) {
#if defined(__SSE2__)
        // Eight units at a time while they are printable ASCII other than
        // quote and backslash: each is its own byte. The room asked for
        // (six bytes a unit) always holds the eight bytes stored.
        if (end - u >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
            // signed compares: a unit from U+8000 up counts as below U+0020
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                                              _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7f))),
                                                 _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                                              _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))));
            const int mask = _mm_movemask_epi8(special);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(units, units));
            // the units before the first special one are written; it is escaped below
            const int plain = mask == 0 ? 8 : __builtin_ctz(unsigned(mask)) / 2;
            p += plain;
            u += plain;
            if (plain == 8)
                continue;
        }
#endif
        const char16_t c = *u++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *p++ = char(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case u'"':
                *p++ = '"';
                break;
            case u'\\':
                *p++ = '\\';
                break;
            case u'\b':
                *p++ = 'b';
                break;
            case u'\f':
                *p++ = 'f';
                break;
            case u'\n':
                *p++ = 'n';
                break;
            case u'\r':
                *p++ = 'r';
                break;
            case u'\t':
                *p++ = 't';
                break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hexDigits[c >> 4];
                *p++ = hexDigits[c & 0xf];
            }
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && u != end && QChar::isLowSurrogate(*u)) {
            const char32_t point = QChar::surrogateToUcs4(c, *u++);
            *p++ = char(0xf0 | (point >> 18));
            *p++ = char(0x80 | ((point >> 12) & 0x3f));
            *p++ = char(0x80 | ((point >> 6) & 0x3f));
            *p++ = char(0x80 | (point & 0x3f));
        } else {
            *p++ = '\\';
            *p++ = 'u';
            *p++ = hexDigits[c >> 12];
            *p++ = hexDigits[(c >> 8) & 0xf];
            *p++ = hexDigits[(c >> 4) & 0xf];
            *p++ = hexDigits[c & 0xf];
        }
    }
    return p;
}
