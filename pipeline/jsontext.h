#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// JSON text written straight onto the end of a byte array, in the layout of
// Qt's indented form (QJsonDocument::Indented): every member of an object or
// array on a line of its own, four spaces a level, `"name": value`, an empty
// object or array opened on one line and closed on the next, and a line
// break after the outermost value. Strings are escaped as Qt escapes them
// (see appendQuoted). Members come in the order written: where the text must
// equal what QJsonObject writes, an object's names are given sorted.
//
//     QByteArray out;
//     IndentedJsonWriter w(out);
//     w.beginObject();
//     w.key("columns");
//     w.value(3);
//     w.end(); // "{\n    \"columns\": 3\n}\n"
class IndentedJsonWriter
{
public:
    explicit IndentedJsonWriter(QByteArray &out)
        : text(out)
    {
    }

    void beginObject();
    void beginArray();
    // Ends the innermost object or array; nothing when none is open.
    void end();

    // The name of an object's next member: plain ASCII, written as it is.
    void key(const char *name);

    void value(int n);
    void value(bool b);
    // The shortest digits that read back as `d`; null for an infinity or NaN.
    void value(double d);
    void value(QStringView s);
    void value(const QString &s) { value(QStringView(s)); }

    // `s` between double quotes as UTF-8: quote, backslash and the characters
    // below U+0020 escaped (\b \f \n \r \t, else \u00XX), a surrogate without
    // its pair as \uXXXX, every other character as its UTF-8 bytes.
    static void appendQuoted(QByteArray &out, QStringView s);

private:
    void beginValue();
    void begin(char bracket);
    void indent(int levels);

    struct Level {
        int members = 0; // written so far
        char closer = '}';
    };

    QByteArray &text;
    QVarLengthArray<Level, 8> levels; // the open objects and arrays, outermost first
    bool afterKey = false;
};
