// The command-line front end: golden outputs for a few programs, the option
// and error rules, and standard input.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

#include "tavrinversion.h"

class TestCli : public QObject
{
    Q_OBJECT

    struct Result {
        int code;
        QByteArray out;
        QByteArray err;
    };

    static Result runCli(const QStringList &args, const QByteArray &input = QByteArray())
    {
        QProcess p;
        p.start(QStringLiteral(TAVRIN_CLI), args);
        if (!p.waitForStarted())
            return {-1, {}, "did not start"};
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
    }

private slots:
    void golden_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("golden");
        const QStringList json = {"--format", "json"};
        QTest::newRow("load-use") << json << "load-use.s"
                                  << "load-use.json";
        QTest::newRow("load-use forwarding") << (QStringList{"--forwarding"} + json) << "load-use.s"
                                             << "load-use-forwarding.json";
        QTest::newRow("taken branch") << json << "taken-branch.s"
                                      << "taken-branch.json";
        QTest::newRow("taken branch predicted")
            << (QStringList{"--branch-prediction"} + json) << "taken-branch.s"
            << "taken-branch-prediction.json";
        QTest::newRow("taken branch delayed") << (QStringList{"--delayed-branch"} + json) << "taken-branch.s"
                                              << "taken-branch-delayed.json";
        QTest::newRow("nop line behind a taken branch, predicted")
            << QStringList{"--branch-prediction"} << "nop-behind-branch.s"
            << "nop-behind-branch-prediction.txt";
        QTest::newRow("endless loop csv") << QStringList{"--format", "csv"} << "endless-loop.s"
                                          << "endless-loop.csv";
        QTest::newRow("reorder json") << (QStringList{"--dependence"} + json) << "reorder.s"
                                      << "reorder-dependence.json";
        QTest::newRow("reorder text") << QStringList{"--dependence"} << "reorder.s"
                                      << "reorder-dependence.txt";
        QTest::newRow("invalid lines text, CRLF") << QStringList{} << "invalid-lines.s"
                                                  << "invalid-lines.txt";
        QTest::newRow("empty program") << (QStringList{"--dependence"} + json) << "empty.s"
                                       << "empty-dependence.json";
        // why each cell holds what it holds, and what each option buys
        const QStringList explain = {"--explain"};
        QTest::newRow("load-use explained") << explain << "load-use.s"
                                            << "load-use-explain.txt";
        QTest::newRow("load-use forwarding explained")
            << (QStringList{"--forwarding"} + explain) << "load-use.s"
            << "load-use-forwarding-explain.txt";
        QTest::newRow("taken branch predicted explained")
            << (QStringList{"--branch-prediction"} + explain) << "taken-branch.s"
            << "taken-branch-prediction-explain.txt";
        QTest::newRow("stalls on data and a branch, explained") << explain << "chain-branch.s"
                                                                << "chain-branch-explain.txt";
        QTest::newRow("forwarded chain and branch json")
            << (QStringList{"--forwarding"} + json) << "chain-branch.s"
            << "chain-branch-forwarding.json";
        QTest::newRow("compare text") << QStringList{"--compare"} << "taken-branch.s"
                                      << "taken-branch-compare.txt";
        QTest::newRow("compare csv") << QStringList{"--compare", "--format", "csv"} << "load-use.s"
                                     << "load-use-compare.csv";
        QTest::newRow("compare json") << (QStringList{"--compare"} + json) << "reorder.s"
                                      << "reorder-compare.json";
        const QStringList instructions = {"--layout", "instructions"};
        QTest::newRow("instruction rows text") << instructions << "load-use.s"
                                               << "load-use-instructions.txt";
        QTest::newRow("instruction rows, predicted, json")
            << (QStringList{"--layout=instructions", "--branch-prediction"} + json) << "taken-branch.s"
            << "taken-branch-prediction-instructions.json";
        QTest::newRow("instruction rows csv, endless loop")
            << (instructions + QStringList{"--format", "csv"}) << "endless-loop.s"
            << "endless-loop-instructions.csv";
        QTest::newRow("instruction rows text, reordered")
            << (instructions + QStringList{"--dependence"}) << "reorder.s"
            << "reorder-dependence-instructions.txt";
        QTest::newRow("html, forwarding") << QStringList{"--format", "html", "--forwarding"} << "load-use.s"
                                          << "load-use-forwarding.html";
        QTest::newRow("markdown instruction rows, delayed")
            << (instructions + QStringList{"--format=markdown", "--delayed-branch"}) << "taken-branch.s"
            << "taken-branch-delayed-instructions.md";
        QTest::newRow("markdown, lite") << QStringList{"--format", "markdown", "--lite"} << "load-use.s"
                                        << "load-use-lite.md";
        QTest::newRow("instruction rows explained")
            << (instructions + QStringList{"--forwarding"} + explain) << "load-use.s"
            << "load-use-forwarding-explain-instructions.txt";
    }

    void golden()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, program);
        QFETCH(QString, golden);
        const Result r = runCli(args + QStringList{QStringLiteral(CLI_DATA "/programs/") + program});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QCOMPARE(QString::fromUtf8(r.out),
                 QString::fromUtf8(readFile(QStringLiteral(CLI_DATA "/golden/") + golden)));
    }

    // The load-use example, read from standard input with "-" and without a
    // file: the add waits two cycles in ID.
    void standardInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{"--format", "json"};
        QTest::newRow("dash") << QStringList{"--format", "json", "-"};
    }

    void standardInput()
    {
        QFETCH(QStringList, args);
        const Result r = runCli(args, "lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\n");
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("columns").toInt(), 10);
        const auto id = o.value("cells").toArray().at(1).toArray();
        QCOMPARE(id.at(3).toObject().value("text").toString(), QStringLiteral("add"));
        QCOMPARE(id.at(4).toObject().value("text").toString(), QStringLiteral("add"));
        QCOMPARE(id.at(5).toObject().value("text").toString(), QStringLiteral("sub"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown option") << QStringList{"--fast"} << 2;
        QTest::newRow("both branch modes")
            << QStringList{"--branch-prediction", "--delayed-branch", "-"} << 2;
        QTest::newRow("unknown format") << QStringList{"--format", "xml", "-"} << 2;
        QTest::newRow("format without value") << QStringList{"--format"} << 2;
        QTest::newRow("unknown layout") << QStringList{"--layout", "sideways", "-"} << 2;
        QTest::newRow("layout without value") << QStringList{"--layout"} << 2;
        QTest::newRow("a picture format the command line does not write")
            << QStringList{"--format=png", "-"} << 2;
        QTest::newRow("two files") << QStringList{"a.s", "b.s"} << 2;
        QTest::newRow("compare with an option") << QStringList{"--compare", "--forwarding", "-"} << 2;
        QTest::newRow("compare the reduced build") << QStringList{"--compare", "--lite", "-"} << 2;
        QTest::newRow("missing file") << QStringList{"/nonexistent/program.s"} << 1;
        QTest::newRow("a folder") << QStringList{"/"} << 1;
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const Result r = runCli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith("tavrin-cli: "), r.err.constData());
        QCOMPARE(r.out, QByteArray());
    }

    // The SVG is well-formed XML whose texts, with their colours, are those
    // of the golden list: the picture's coordinates depend on the fonts, its
    // texts do not.
    void svg_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("golden");
        QTest::newRow("stage rows, forwarding") << QStringList{"--forwarding"} << "load-use.s"
                                                << "load-use-forwarding.svg.texts";
        QTest::newRow("instruction rows, predicted")
            << QStringList{"--layout", "instructions", "--branch-prediction"} << "taken-branch.s"
            << "taken-branch-prediction-instructions.svg.texts";
    }

    void svg()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, program);
        QFETCH(QString, golden);
        const Result r = runCli(QStringList{"--format", "svg"} + args
                                + QStringList{QStringLiteral(CLI_DATA "/programs/") + program});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QXmlStreamReader xml(r.out);
        QStringList texts;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
                const QString fill = xml.attributes().value("fill").toString();
                texts << fill + QLatin1Char(' ') + xml.readElementText().trimmed();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(texts.join('\n') + '\n',
                 QString::fromUtf8(readFile(QStringLiteral(CLI_DATA "/golden/") + golden)));
    }

    void helpAndVersion()
    {
        const Result help = runCli({"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("--branch-prediction"));
        QVERIFY(help.out.contains("--explain"));
        QVERIFY(help.out.contains("--compare"));
        const Result version = runCli({"--version"});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QByteArray("tavrin-cli " TAVRIN_VERSION_STRING "\n"));
    }

    // The issue trace goes to standard error only when asked for: one line
    // per record issued.
    void trace()
    {
        const QByteArray program = "add R1 R2 R3\nsub R4 R5 R6\n";
        const Result quiet = runCli({"-"}, program);
        QCOMPARE(quiet.err, QByteArray());
        const Result traced = runCli({"--trace", "-"}, program);
        QCOMPARE(traced.code, 0);
        QVERIFY2(traced.err.contains("operation \"add\" count 0"), traced.err.constData());
        QVERIFY2(traced.err.contains("operation \"sub\" count 1"), traced.err.constData());
        QCOMPARE(traced.out, quiet.out);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
