#include "jsontext.h"

#include <QLocale>

#include <cmath>

namespace {
const char hexDigits[] = "0123456789abcdef";
}

void IndentedJsonWriter::indent(int levelCount)
{
    text.append(qsizetype(4) * levelCount, ' ');
}

void IndentedJsonWriter::beginValue()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.isEmpty())
        return;
    if (levels.back().members++ > 0)
        text.append(",\n", 2);
    indent(int(levels.size()));
}

void IndentedJsonWriter::begin(char bracket)
{
    beginValue();
    text.append(bracket);
    text.append('\n');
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
    if (closed.members > 0)
        text.append('\n');
    indent(int(levels.size()));
    text.append(closed.closer);
    if (levels.isEmpty())
        text.append('\n');
}

void IndentedJsonWriter::key(const char *name)
{
    beginValue();
    text.append('"');
    text.append(name);
    text.append("\": ", 3);
    afterKey = true;
}

void IndentedJsonWriter::value(int n)
{
    beginValue();
    char digits[12];
    int at = sizeof digits;
    unsigned int u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[--at] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        digits[--at] = '-';
    text.append(digits + at, qsizetype(sizeof digits) - at);
}

void IndentedJsonWriter::value(bool b)
{
    beginValue();
    text.append(b ? QByteArrayView("true") : QByteArrayView("false"));
}

void IndentedJsonWriter::value(double d)
{
    beginValue();
    if (std::isfinite(d))
        text.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    else
        text.append("null", 4);
}

void IndentedJsonWriter::value(QStringView s)
{
    beginValue();
    appendQuoted(text, s);
}

void IndentedJsonWriter::appendQuoted(QByteArray &out, QStringView s)
{
    // at most six bytes a unit (\u00XX, or three of UTF-8 for one unit)
    const qsizetype start = out.size();
    out.resize(start + 2 + 6 * s.size());
    char *p = out.data() + start;
    *p++ = '"';
    const char16_t *u = s.utf16();
    const char16_t *const end = u + s.size();
    while (u != end) {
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
    *p++ = '"';
    out.resize(p - out.constData());
}
