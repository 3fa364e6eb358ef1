// The body of POST /api/run as the server reads it: the plain bodies a page
// sends in one pass, without a JSON document; every one of them read as the
// document reads it, and every other body (malformed, unusual or refused)
// left to the document, so that its answer and its sentence stay the same.

#include <QTest>

#include "webapi.h"

using WebApi::RunRequest;

// Registers DiagramLayout with Qt's meta-type system, because the "layout" column stores its
// values in the test table and QFETCH takes them out again by type.
Q_DECLARE_METATYPE(DiagramLayout)

namespace {

// Compares two requests field by field, the options as a whole through their own operator==. A
// field added to RunRequest goes unchecked by plainBodies() until it is added here.
bool same(const RunRequest &a, const RunRequest &b)
{
    return a.program == b.program && a.options == b.options && a.lite == b.lite && a.layout == b.layout;
}

} // namespace

// Each _data() slot fills a table, and Qt Test runs the slot of the same name once for every row.
// The two tables split the bodies by what readPlainRunRequest must return: true for each row of
// plainBodies, false for each row of otherBodies. A body that moves from one side to the other has
// to move between the tables too.
class TestWebRequest : public QObject
{
    Q_OBJECT

private slots:
    void plainBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("forwarding");
        QTest::addColumn<bool>("prediction");
        QTest::addColumn<bool>("lite");
        QTest::addColumn<DiagramLayout>("layout");
        const DiagramLayout stages = DiagramLayout::StageRows;
        // Fields left out take their defaults: no options, not lite, and the StageRows layout.
        QTest::newRow("program only")
            << QByteArray("{\"program\":\"add $1, $2, $3\"}") << QStringLiteral("add $1, $2, $3") << false
            << false << false << stages;
        // The doubled backslash puts the two characters \n into the body as a JSON escape, and the
        // expected program holds a real line feed in their place.
        QTest::newRow("as the page sends it") << QByteArray(
            "{\"program\":\"lw $1, 0($2)\\nadd $3, $1, $4\\n\",\"options\":{\"forwarding\":true,"
            "\"branch-prediction\":true,\"delayed-branch\":false,\"dependence\":false},\"lite\":false,"
            "\"layout\":\"stages\"}") << QStringLiteral("lw $1, 0($2)\nadd $3, $1, $4\n")
                                              << true << true << false << stages;
        // Blanks, tabs and line ends may stand around every token, and the fields may come in
        // another order. The program goes through all eight two-character JSON escapes, and an
        // empty options object leaves every flag off.
        QTest::newRow("spaces and escapes") << QByteArray(
            " \r\n{ \"layout\" : \"instructions\" ,\t\"program\" : \"a\\\"b\\\\c\\/d\\te\\r\\nf\\b\\f\" "
            ", \"options\" : { } , \"lite\" : true }\n")
                                            << QStringLiteral("a\"b\\c/d\te\r\nf\b\f") << false << false
                                            << true << DiagramLayout::InstructionRows;
        // Both branch options together pass only because lite is true; the same pair without it is
        // refused in otherBodies_data(). An empty program is still a program here, unlike a
        // missing one.
        QTest::newRow("both branch options, lite")
            << QByteArray("{\"program\":\"\",\"lite\":true,\"options\":{\"branch-prediction\":true,\"delayed-"
                          "branch\":true}}")
            << QString() << false << true << true << stages;
    }
    void plainBodies()
    {
        QFETCH(QByteArray, body);
        RunRequest plain;
        QVERIFY(WebApi::readPlainRunRequest(body, &plain));
        QFETCH(QString, program);
        QCOMPARE(plain.program, program);
        QFETCH(bool, forwarding);
        QFETCH(bool, prediction);
        QCOMPARE(plain.options.forwarding, forwarding);
        QCOMPARE(plain.options.branchPrediction, prediction);
        QFETCH(bool, lite);
        QCOMPARE(plain.lite, lite);
        QFETCH(DiagramLayout, layout);
        QCOMPARE(plain.layout, layout);
        // the document reads the same
        RunRequest read;
        QString why;
        QVERIFY2(WebApi::readRunRequest(body, &read, &why), qPrintable(why));
        // Also covers what has no column of its own, such as delayed-branch, which the lite row
        // above turns on.
        QVERIFY(same(plain, read));
    }

    // Bodies the one pass leaves to the document: refused ones keep the
    // document's sentence, and unusual ones it takes (Qt's reader is lenient
    // with unknown escapes, a byte order mark and control characters) are
    // still run.
    void otherBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Whether readRunRequest accepts the body; the one pass must decline it either way.
        QTest::addColumn<bool>("good");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("no program") << QByteArray("{\"lite\":true}") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("not an object") << QByteArray("[\"program\"]") << false;
        QTest::newRow("cut") << QByteArray("{\"program\":\"add") << false;
        QTest::newRow("trailing comma") << QByteArray("{\"program\":\"x\",}") << false;
        QTest::newRow("after the object") << QByteArray("{\"program\":\"x\"} {}") << false;
        QTest::newRow("unknown field") << QByteArray("{\"program\":\"x\",\"speed\":1}") << false;
        QTest::newRow("unknown option")
            << QByteArray("{\"program\":\"x\",\"options\":{\"fast\":true}}") << false;
        QTest::newRow("option not a flag")
            << QByteArray("{\"program\":\"x\",\"options\":{\"forwarding\":1}}") << false;
        QTest::newRow("flag misspelt") << QByteArray("{\"program\":\"x\",\"lite\":tru}") << false;
        // Matching the four letters of true is not enough: what follows them has to end the value.
        QTest::newRow("flag run on") << QByteArray("{\"program\":\"x\",\"lite\":truex}") << false;
        QTest::newRow("bad layout") << QByteArray("{\"program\":\"x\",\"layout\":\"rows\"}") << false;
        QTest::newRow("layout not a string") << QByteArray("{\"program\":\"x\",\"layout\":1}") << false;
        QTest::newRow("program not a string") << QByteArray("{\"program\":7}") << false;
        // Well formed, with known names and proper flags, but lite is absent and so false, which
        // makes this pair a refusal.
        QTest::newRow("both branch options") << QByteArray(
            "{\"program\":\"x\",\"options\":{\"branch-prediction\":true,\"delayed-branch\":true}}")
                                             << false;
        QTest::newRow("unknown escape") << QByteArray("{\"program\":\"\\q\"}") << true;
        QTest::newRow("unicode escape") << QByteArray("{\"program\":\"\\u0061dd $1, $2, $3\"}") << true;
        QTest::newRow("escaped name") << QByteArray("{\"pro\\u0067ram\":\"x\"}") << true;
        // Only acceptance is checked for repeated names, not which of the two values wins.
        QTest::newRow("twice") << QByteArray("{\"program\":\"x\",\"program\":\"y\"}") << true;
        QTest::newRow("option twice")
            << QByteArray("{\"program\":\"x\",\"options\":{\"forwarding\":true,\"forwarding\":false}}")
            << true;
        // The two bytes c3 a9 are one accented letter in UTF-8, so even a comment outside ASCII
        // sends the body to the document.
        QTest::newRow("UTF-8") << QByteArray("{\"program\":\"add $1, $2, $3 # \xc3\xa9\"}") << true;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"program\":\"x\"}") << true;
        QTest::newRow("control character") << QByteArray("{\"program\":\"a\x01\"}") << true;
        // A null is not taken as a field left out: the document refuses it.
        QTest::newRow("null") << QByteArray("{\"program\":\"x\",\"lite\":null}") << false;
    }
    void otherBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, good);
        RunRequest plain;
        QVERIFY(!WebApi::readPlainRunRequest(body, &plain));
        RunRequest read;
        QString why;
        QCOMPARE(WebApi::readRunRequest(body, &read, &why), good);
        // The reason is set exactly when the body is refused: a refusal without a sentence fails
        // here, and so does an accepted body that leaves one behind.
        QCOMPARE(why.isEmpty(), good);
    }
};

// No application object is created, as the readers are called directly on byte arrays and need no
// event loop.
QTEST_APPLESS_MAIN(TestWebRequest)
#include "tst_web_request.moc"
