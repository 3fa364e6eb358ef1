#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstring>

// JSON text written straight onto the end of a byte array, in the layout of
// Qt's indented form (QJsonDocument::Indented): every member of an object or
// array on a line of its own, four spaces a level, `"name": value`, an empty
// object or array opened on one line and closed on the next, and a line
// break after the outermost value. Strings are escaped as Qt escapes them
// (see appendQuoted). Members come in the order written: where the text must
// equal what QJsonObject writes, an object's names are given sorted.
//
//     IndentedJsonWriter w;
//     w.beginObject();
//     w.key("columns");
//     w.value(3);
//     w.end();
//     w.take(); // "{\n    \"columns\": 3\n}\n"
//
// The text grows in one buffer, `expectedBytes` reserved at the start.
class IndentedJsonWriter
{
public:
    explicit IndentedJsonWriter(qsizetype expectedBytes = 256);

    // The text written so far; the writer starts again empty.
    QByteArray take();

    void beginObject();
    void beginArray();
    // Ends the innermost object or array; nothing when none is open.
    void end();

    // The name of an object's next member: plain ASCII, written as it is.
    template <qsizetype N> void key(const char (&name)[N]) { key(name, N - 1); }
    void key(const char *name, qsizetype length)
    {
        beginValue();
        ensure(length + 4);
        *at++ = '"';
        std::memcpy(at, name, size_t(length));
        at += length;
        std::memcpy(at, "\": ", 3);
        at += 3;
        afterKey = true;
    }

    void value(int n);
    void value(bool b);
    // The shortest digits that read back as `d`; null for an infinity or NaN.
    void value(double d);
    void value(QStringView s)
    {
        beginValue();
        ensure(2 + 6 * s.size());
        at = quote(at, s);
    }
    void value(const QString &s) { value(QStringView(s)); }

    // A string value written in pieces, escaped as value(QStringView) escapes
    // the whole: beginString(), any parts, endString().
    void beginString()
    {
        beginValue();
        put('"');
    }
    void stringPart(QStringView s)
    {
        ensure(6 * s.size());
        at = quoteBody(at, s);
    }
    // A part of plain ASCII that needs no escape (no quote, backslash or
    // control character), as it is.
    void stringAscii(const char *s, qsizetype length) { put(s, length); }
    void stringNumber(int n) { putNumber(n); }
    void endString() { put('"'); }

    // `s` between double quotes as UTF-8: quote, backslash and the characters
    // below U+0020 escaped (\b \f \n \r \t, else \u00XX), a surrogate without
    // its pair as \uXXXX, every other character as its UTF-8 bytes.
    static void appendQuoted(QByteArray &out, QStringView s);

private:
    // Between the members of an array, the comma, line break and indent.
    void beginValue()
    {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (!levels.isEmpty())
            separate();
    }
    void separate();
    void begin(char bracket);
    void indent(int levelCount);
    // Room for `bytes` more at `at`.
    void ensure(qsizetype bytes)
    {
        if (text.size() - (at - text.constData()) < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);
    void put(const char *bytes, qsizetype n)
    {
        ensure(n);
        std::memcpy(at, bytes, size_t(n));
        at += n;
    }
    void put(char c)
    {
        ensure(1);
        *at++ = c;
    }
    // Writes `s` quoted at `at`, which has room for 2 + 6 * s.size() bytes.
    static char *quote(char *at, QStringView s);
    // The same without the quotes, in 6 * s.size() bytes.
    static char *quoteBody(char *at, QStringView s);
    void putNumber(int n);

    struct Level {
        int members = 0; // written so far
        char closer = '}';
    };

    QByteArray text; // its size is the room; the text ends at `at`
    char *at = nullptr;
    QVarLengthArray<Level, 8> levels; // the open objects and arrays, outermost first
    bool afterKey = false;
};
