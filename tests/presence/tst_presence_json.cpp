// The JSON writer of the engine's reports: strings escaped as JSON requires,
// and each layout's commas, line breaks and indents, read back by Qt's parser.

#include "jsonwriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using presence::JsonWriter;
using Layout = presence::JsonWriter::Layout;

// Each data row pairs an input with the exact bytes expected, and the test then feeds those bytes
// to QJsonDocument, so a wrong expectation that is not valid JSON fails too. The quoted rows hold
// plain strings; the layouts rows hold a callback that drives a JsonWriter through begin, key,
// value and end calls. QTest columns store their values as metatypes, hence the declarations for
// std::string and the callback type.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::function<void(JsonWriter &)>)

class TestPresenceJson : public QObject
{
    Q_OBJECT

private slots:
    void quoted_data()
    {
        QTest::addColumn<std::string>("value");
        QTest::addColumn<std::string>("written");
        QTest::newRow("plain") << std::string("drop-rate") << std::string("\"drop-rate\"");
        QTest::newRow("empty") << std::string() << std::string("\"\"");
        QTest::newRow("quote") << std::string("a\"b") << std::string("\"a\\\"b\"");
        QTest::newRow("backslash") << std::string("a\\b") << std::string("\"a\\\\b\"");
        QTest::newRow("newline, tab, return")
            << std::string("a\nb\tc\rd") << std::string("\"a\\nb\\tc\\rd\"");
        QTest::newRow("backspace, form feed") << std::string("\b\f") << std::string("\"\\b\\f\"");
        QTest::newRow("other controls")
            << std::string("\x01\x1b\x1f", 3) << std::string("\"\\u0001\\u001b\\u001f\"");
        // The length is given because the constructor from a bare literal would stop at the NUL
        // and leave just "a".
        QTest::newRow("NUL") << std::string("a\0b", 3) << std::string("\"a\\u0000b\"");
        // JSON requires escapes only for the quote, the backslash and characters below 0x20, so
        // these bytes pass through unchanged.
        QTest::newRow("DEL and UTF-8 as they are")
            << std::string("\x7f\xc2\xb5s") << std::string("\"\x7f\xc2\xb5s\"");
    }
    void quoted()
    {
        QFETCH(std::string, value);
        QFETCH(std::string, written);
        QCOMPARE(JsonWriter::quoted(value), written);
        // Read back, the same string.
        const std::string doc = "{" + written + ": 1}";
        // The quoted text serves as a member name, so keys() hands back the decoded string.
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(doc), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Passing the size keeps an embedded NUL in the expected name, where a plain C string
        // would be cut short.
        QCOMPARE(o.keys(), QStringList{QString::fromUtf8(value.data(), qsizetype(value.size()))});
    }

    void layouts_data()
    {
        QTest::addColumn<std::function<void(JsonWriter &)>>("write");
        QTest::addColumn<std::string>("written");
        QTest::newRow("one line, nested") << std::function<void(JsonWriter &)>([](JsonWriter &w) {
            w.beginObject();
            w.key("a");
            // Numbers are handed over as text and appear without quotes, so the caller decides
            // their format.
            w.number("1");
            w.key("b");
            w.beginObject();
            w.key("c");
            w.string("x");
            w.end();
            w.key("d");
            w.beginArray();
            w.number("2");
            w.number("3");
            // The same end() closes arrays and objects: this one writes the bracket, the next the
            // brace.
            w.end();
            w.end();
        }) << std::string("{\"a\": 1, \"b\": {\"c\": \"x\"}, \"d\": [2, 3]}");
        QTest::newRow("members after the first on lines")
            << std::function<void(JsonWriter &)>([](JsonWriter &w) {
                   // The first member stays beside the brace; each later one follows a comma, a
                   // line break and two spaces.
                   w.beginObject(Layout::onLines(2));
                   w.key("a");
                   w.number("1");
                   w.key("b");
                   w.number("2");
                   w.end();
               })
            << std::string("{\"a\": 1,\n  \"b\": 2}");
        QTest::newRow("an array on lines, its bracket closed on a line of its own")
            << std::function<void(JsonWriter &)>([](JsonWriter &w) {
                   w.beginObject(Layout::onLines(2));
                   w.key("runs");
                   // Unlike the object around it, the array breaks the line before its first
                   // element as well. Elements are indented by 4, and the second argument, 2,
                   // indents the closing bracket.
                   w.beginArray(Layout::onLines(4, 2));
                   w.beginObject();
                   w.key("seed");
                   w.number("1");
                   w.end();
                   w.beginObject();
                   w.key("seed");
                   w.number("2");
                   w.end();
                   w.end();
                   w.key("mean");
                   w.number("1.5");
                   w.end();
               })
            << std::string("{\"runs\": [\n    {\"seed\": 1},\n    {\"seed\": 2}\n  ],\n  \"mean\": 1.5}");
        QTest::newRow("an empty array on lines") << std::function<void(JsonWriter &)>([](JsonWriter &w) {
            w.beginObject();
            w.key("points");
            // With no elements, the break after the opening bracket and the one before the closing
            // bracket both remain, which leaves an empty line between them.
            w.beginArray(Layout::onLines(0));
            w.end();
            w.end();
        }) << std::string("{\"points\": [\n\n]}");
        QTest::newRow("empty object") << std::function<void(JsonWriter &)>([](JsonWriter &w) {
            w.beginObject();
            w.end();
        }) << std::string("{}");
        QTest::newRow("a name escaped") << std::function<void(JsonWriter &)>([](JsonWriter &w) {
            w.beginObject();
            // Names go through the same escaping as values: the quote and the line break here come
            // out as \" and \n.
            w.key("a\"\n");
            w.string("\\");
            w.end();
        }) << std::string("{\"a\\\"\\n\": \"\\\\\"}");
    }
    void layouts()
    {
        QFETCH(std::function<void(JsonWriter &)>, write);
        QFETCH(std::string, written);
        // Text already in the string must survive, since the writer appends to it.
        std::string out = "before ";
        JsonWriter w(out);
        write(w);
        QCOMPARE(out, "before " + written);
        QJsonParseError error;
        // Only the expected text is parsed, as the prefix in the output would not be JSON.
        QJsonDocument::fromJson(QByteArray::fromStdString(written), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
};

QTEST_APPLESS_MAIN(TestPresenceJson)
#include "tst_presence_json.moc"
