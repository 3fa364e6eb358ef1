// tavrin-web as a browser meets it, over a socket of its own: runs and
// comparisons byte for byte as tavrin-cli prints them, every bad request
// refused with its status and one sentence, the security headers, no file of
// the machine served, and the runs a client may ask for in a second.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

#include "tavrinversion.h"
#include "webclient.h"

#include <memory>
#include <vector>

namespace {

// Waits without a time limit and gives back standard output alone. A non-zero exit gives a fixed
// text instead, which neither starts with a brace nor holds "option_sets", so the callers' checks
// on the expected bytes fail on it before any answer is compared.
QByteArray runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TAVRIN_CLI), args);
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("tavrin-cli failed");
}

// The file is opened without text translation, so its line breaks reach the server as they stand
// on disk. A file that cannot be opened gives a null string, the same as an empty program to the
// caller.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The compact form puts no white space around the braces: the first byte is the opening brace and
// the last the closing one. badRequests_data cuts off the last byte and bodyAtTheLimit inserts
// after the first, so both depend on this.
QByteArray jsonBody(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Names come sorted, and examplesAreTheFiles relies on that order when it matches by index.
// Subfolders are not entered, which is why the lite folder is listed by a call of its own. A
// folder that does not exist gives an empty list, not an error.
QStringList exampleFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({"*.s"}, QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + name;
    return files;
}

// A small valid program for tests that look at the handling of a request, not at what the run
// works out. The add reads $1, which the lw just before it loads.
const QString loadUse = QStringLiteral("lw $1, 0($2)\nadd $3, $1, $4\n");

} // namespace

// Qt Test calls the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table of rows for the slot it is named after. One server, started in
// initTestCase, answers nearly all tests, so none may stop it or leave it unable to serve; tests
// that need other arguments start a process of their own.
class TestWeb : public QObject
{
    Q_OBJECT

    std::unique_ptr<Server> server;

private slots:
    void initTestCase()
    {
        // The limit of runs has a test of its own.
        server = std::make_unique<Server>(QStringList{"--runs-per-second", "1000000"});
        // A failure here makes Qt Test skip every test, so none of them has to check the port
        // again.
        QVERIFY2(server->port != 0, "tavrin-web did not print the address it serves");
    }
    void cleanupTestCase()
    {
        // The server is stopped first, and its error output is read while the object that owns the
        // process still exists; reset() has to come last. Anything but status 0 fails the run and
        // shows what the server wrote.
        const int status = server->stop();
        const QByteArray err = server->process.readAllStandardError();
        QVERIFY2(status == 0, err.constData());
        server.reset();
    }

    // Crosses each example with twelve sets of options and two layouts, which makes 24 rows a
    // file, then adds two rows for each lite example.
    void runMatchesCli_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("lite");
        QTest::addColumn<QString>("layout");
        const QStringList examples = exampleFiles(QStringLiteral(EXAMPLES_DIR));
        // Guards against a wrong or empty folder, which would otherwise leave the test with hardly
        // any rows and let it pass without comparing much.
        QVERIFY(examples.size() >= 6);
        for (const QString &file : examples)
            for (int set = 0; set < 12; ++set) {
                // The number of the set is taken apart into 2 x 3 x 2 choices: its lowest bit is
                // forwarding, the rest modulo 3 picks no branch option, branch-prediction or
                // delayed-branch, and the upper half adds dependence. Set 9, for one, has its low
                // bit set, 9 >> 1 = 4 and 4 % 3 = 1, and is at least 6: forwarding,
                // branch-prediction and dependence. The two branch options never meet, since a run
                // without lite refuses the pair.
                QStringList flags;
                if (set & 1)
                    flags << "forwarding";
                if ((set >> 1) % 3 == 1)
                    flags << "branch-prediction";
                if ((set >> 1) % 3 == 2)
                    flags << "delayed-branch";
                if (set >= 6)
                    flags << "dependence";
                for (const QString layout : {"stages", "instructions"})
                    QTest::addRow("%s %s %s", qPrintable(QFileInfo(file).fileName()),
                                  qPrintable(flags.join('+')), qPrintable(layout))
                        << file << flags << false << layout;
            }
        // Each lite row carries both branch options at once. badRequests expects that pair to be
        // refused when lite is not asked for; here tavrin-cli and the server must both take it.
        for (const QString &file : exampleFiles(QStringLiteral(EXAMPLES_DIR "/lite")))
            for (const QString layout : {"stages", "instructions"})
                QTest::addRow("lite %s %s", qPrintable(QFileInfo(file).fileName()), qPrintable(layout))
                    << file << QStringList{"forwarding", "branch-prediction", "delayed-branch"} << true
                    << layout;
    }
    // Turns one row into a command line and a JSON request that mean the same, so that any
    // difference in the output comes from the server and not from the question.
    void runMatchesCli()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, flags);
        QFETCH(bool, lite);
        QFETCH(QString, layout);
        QStringList args{"--format", "json", "--layout", layout};
        QJsonObject options;
        // One name serves both sides: "forwarding" becomes the argument --forwarding and the
        // member "forwarding": true. A new option must therefore be spelled alike in both programs
        // to be tested here.
        for (const QString &f : flags) {
            args << "--" + f;
            options.insert(f, true);
        }
        if (lite)
            args << "--lite";
        // The file goes last, after all options, and is read by tavrin-cli itself, while the
        // server gets its text in the request.
        const QByteArray expected = runCli(args << file);
        QVERIFY(expected.startsWith('{'));
        // All four fields are sent in every row, even an empty options object and lite as false.
        // Leaving them out is covered by runOfOddTextMatchesCli.
        const Reply r = server->request(
            "POST", "/api/run",
            jsonBody(
                {{"program", fileText(file)}, {"options", options}, {"lite", lite}, {"layout", layout}}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.body, expected);
    }

    // A program the examples do not hold: a byte order mark, CR LF breaks,
    // an invalid line, all as tavrin-cli reads them from a file.
    void runOfOddTextMatchesCli()
    {
        // The escape \xbf ends at the L because L is no hexadecimal digit. A letter from a to f in
        // that place would be read as part of the escape and spoil the byte order mark.
        const QByteArray bytes = "\xef\xbb\xbfLW $1, 0($2)\r\nbogus line\r\nadd $3, $1, $1\r\n";
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(bytes);
        // Without the flush the bytes could still sit in this process's buffer when tavrin-cli
        // opens the file by name. The file stays until f goes out of scope, so it outlives the
        // call.
        f.flush();
        const QByteArray expected = runCli({"--format", "json", f.fileName()});
        // Only the program is sent, so this also holds the server's defaults for options, lite and
        // layout to those of tavrin-cli run without flags.
        const Reply r =
            server->request("POST", "/api/run", jsonBody({{"program", QString::fromUtf8(bytes)}}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, expected);
        // Two equal outputs could both have passed over the bogus line in silence; this makes sure
        // that the line was reported.
        QVERIFY(r.body.contains("invalid_reasons"));
    }

    void compareMatchesCli_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : exampleFiles(QStringLiteral(EXAMPLES_DIR)))
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }
    // Works as runMatchesCli does, but with no flags to vary: a comparison takes the program and
    // nothing else, and badRequests checks that any options field is refused.
    void compareMatchesCli()
    {
        QFETCH(QString, file);
        const QByteArray expected = runCli({"--compare", "--format", "json", file});
        // Stops here if tavrin-cli failed or printed something other than a comparison, so that a
        // broken expectation is not blamed on the server.
        QVERIFY(expected.contains("option_sets"));
        const Reply r = server->request("POST", "/api/compare", jsonBody({{"program", fileText(file)}}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, expected);
    }

    // The server must list the plain examples first and the lite ones after them, each group
    // sorted by name, because entry i is matched with file i of the two lists joined.
    void examplesAreTheFiles()
    {
        const Reply r = server->request("GET", "/api/examples");
        QCOMPARE(r.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(r.body).object().value("examples").toArray();
        const QStringList files = exampleFiles(QStringLiteral(EXAMPLES_DIR));
        const QStringList lite = exampleFiles(QStringLiteral(EXAMPLES_DIR "/lite"));
        // Has to come before the loop: a failed comparison leaves the function, and with equal
        // sizes the indexes into both lists stay in range.
        QCOMPARE(list.size(), files.size() + lite.size());
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject e = list[i].toObject();
            // With 6 plain files, entry 6 is the first lite one and is looked up as lite[0].
            const bool isLite = i >= files.size();
            const QString path = isLite ? lite[i - files.size()] : files[i];
            QCOMPARE(e.value("name").toString(), QFileInfo(path).fileName());
            QCOMPARE(e.value("program").toString(), fileText(path));
            QCOMPARE(e.value("lite").toBool(), isLite);
            // The title has no counterpart among the files here, so it only has to be there.
            QVERIFY(!e.value("title").toString().isEmpty());
        }
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QString notObject = QStringLiteral("The request body is not a JSON object.");
        // The body without its closing brace, so that a row can append one more field and close
        // the object itself: adding ,"speed":3} gives a body with a valid program and a single
        // fault.
        const QByteArray program = jsonBody({{"program", loadUse}}).chopped(1);
        // The 65536 spaces alone fill the limit, and the 14 bytes of {"program":""} around them
        // take the body over it, to 65550.
        QTest::newRow("body over 64 KiB") << QByteArray("POST") << QByteArray("/api/run")
                                          << jsonBody({{"program", QString(65536, QLatin1Char(' '))}}) << 413
                                          << "The request body is larger than 64 KiB.";
        // One byte over the limit, and no valid JSON either: the answer must be 413 and not 400,
        // so the size counts before the content is parsed.
        QTest::newRow("compare over 64 KiB")
            << QByteArray("POST") << QByteArray("/api/compare") << QByteArray(65537, '{') << 413
            << "The request body is larger than 64 KiB.";
        QTest::newRow("malformed JSON") << QByteArray("POST") << QByteArray("/api/run")
                                        << QByteArray("{\"program\": \"add") << 400 << notObject;
        QTest::newRow("empty body") << QByteArray("POST") << QByteArray("/api/run") << QByteArray() << 400
                                    << notObject;
        // This parses as JSON, unlike the rows before it, but only an object is accepted at the
        // top level.
        QTest::newRow("array") << QByteArray("POST") << QByteArray("/api/run") << QByteArray("[1]") << 400
                               << notObject;
        QTest::newRow("unknown field")
            << QByteArray("POST") << QByteArray("/api/run") << QByteArray(program + ",\"speed\":3}") << 400
            << "Unknown field \"speed\"; the fields are program, options, lite, layout.";
        // A name sent with a line break in it is quoted on one line.
        QTest::newRow("unknown field with a line break")
            << QByteArray("POST") << QByteArray("/api/run") << QByteArray(program + ",\"speed\\nup\":3}")
            << 400 << "Unknown field \"speed\\u000aup\"; the fields are program, options, lite, layout.";
        QTest::newRow("no program") << QByteArray("POST") << QByteArray("/api/run") << QByteArray("{}") << 400
                                    << "The field \"program\" must be a string holding the program's text.";
        QTest::newRow("program not text")
            << QByteArray("POST") << QByteArray("/api/run") << QByteArray("{\"program\":7}") << 400
            << "The field \"program\" must be a string holding the program's text.";
        QTest::newRow("unknown option") << QByteArray("POST") << QByteArray("/api/run")
                                        << QByteArray(program + ",\"options\":{\"turbo\":true}}") << 400
                                        << "Unknown option \"turbo\"; the options are forwarding, "
                                           "branch-prediction, delayed-branch, dependence.";
        QTest::newRow("option not a flag") << QByteArray("POST") << QByteArray("/api/run")
                                           << QByteArray(program + ",\"options\":{\"forwarding\":\"yes\"}}")
                                           << 400 << "The option \"forwarding\" must be true or false.";
        QTest::newRow("options not an object")
            << QByteArray("POST") << QByteArray("/api/run")
            << QByteArray(program + ",\"options\":[\"forwarding\"]}") << 400
            << "The field \"options\" must be an object of true or false values.";
        QTest::newRow("both branch options")
            << QByteArray("POST") << QByteArray("/api/run")
            << QByteArray(program + ",\"options\":{\"branch-prediction\":true,\"delayed-branch\":true}}")
            << 400 << "The options branch-prediction and delayed-branch exclude each other.";
        QTest::newRow("unknown layout") << QByteArray("POST") << QByteArray("/api/run")
                                        << QByteArray(program + ",\"layout\":\"columns\"}") << 400
                                        << "The field \"layout\" must be \"stages\" or \"instructions\".";
        QTest::newRow("lite not a flag")
            << QByteArray("POST") << QByteArray("/api/run") << QByteArray(program + ",\"lite\":1}") << 400
            << "The field \"lite\" must be true or false.";
        // The options object is empty and would change nothing, yet the presence of the field is
        // enough for a refusal.
        QTest::newRow("compare takes no options")
            << QByteArray("POST") << QByteArray("/api/compare") << QByteArray(program + ",\"options\":{}}")
            << 400 << "Unknown field \"options\"; the fields are program.";
        // Here and in the next two rows the address exists but not for this method, which gives
        // 405; an address that does not exist gives 404, as in the rows at the end.
        QTest::newRow("run by GET") << QByteArray("GET") << QByteArray("/api/run") << QByteArray() << 405
                                    << "This address answers POST requests only.";
        QTest::newRow("examples by POST")
            << QByteArray("POST") << QByteArray("/api/examples") << QByteArray("{}") << 405
            << "This address answers GET requests only.";
        QTest::newRow("page by DELETE") << QByteArray("DELETE") << QByteArray("/") << QByteArray() << 405
                                        << "This address answers GET requests only.";
        const QString nothing = QStringLiteral("There is nothing at this address.");
        // Each path is near something real without being an address the server knows: a longer or
        // shorter API path, steps up the tree written plainly or percent-encoded, a doubled slash,
        // names of sources, a page name in capitals or with an encoded zero byte at its end. All
        // must get the same 404 and the same sentence, which tells the client nothing about what
        // exists on the machine.
        for (const char *path :
             {"/api/runs", "/api", "/nothing.html", "/etc/passwd", "/../../../../etc/passwd",
              "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "//etc/passwd", "/index.html/../../../etc/passwd",
              "/main.cpp", "/webapi.cpp", "/CMakeLists.txt", "/page/index.html", "/tavrin-web/index.html",
              "/proc/self/environ", "/INDEX.HTML", "/index.html%00.js", "/.git/config"})
            QTest::addRow("GET %s", path)
                << QByteArray("GET") << QByteArray(path) << QByteArray() << 404 << nothing;
    }
    // Every refusal has the same shape whatever its cause: JSON with the error as its only member,
    // and the same headers as a good answer from the API.
    void badRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        const Reply r = server->request(method, path, body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(r.body).object().size(), 1);
        // From here on the expected text equals the one received, so the sentence check below
        // holds for both. It counts full stops followed by a space or the end of the text, so a
        // stop inside a name would not count.
        QCOMPARE(r.error(), error);
        // one sentence
        QVERIFY(error.endsWith('.') && error.count(QRegularExpression(QStringLiteral("\\.( |$)"))) == 1);
        QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-store"));
    }

    // A body of exactly 64 KiB is still taken.
    void bodyAtTheLimit()
    {
        QByteArray body = jsonBody({{"program", loadUse}});
        // JSON allows white space after the opening brace, so the padding changes the size and not
        // the meaning. The body of loadUse takes 44 bytes, which makes 65492 spaces.
        body.insert(1, QByteArray(65536 - body.size(), ' '));
        QCOMPARE(body.size(), 65536);
        QCOMPARE(server->request("POST", "/api/run", body).status, 200);
    }

    // A body that goes on past what a request may hold is not kept whole: once
    // 96 KiB have come without an answer, the answer is 413 and the connection ends.
    void endlessBodyCut()
    {
        // The header promises 100000000 bytes, far more than are ever sent, so the server has to
        // answer before the body is complete.
        const QByteArray head =
            "POST /api/run HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000000\r\n\r\n";
        QTcpSocket socket;
        // Headers and padding together come to 98305 bytes, one more than 96 KiB. The socket
        // belongs to the test so that its closing can be watched afterwards.
        const Reply r = server->send(head + QByteArray(96 * 1024 + 1 - head.size(), ' '), &socket);
        QCOMPARE(r.status, 413);
        QCOMPARE(r.error(), QStringLiteral("The request body is larger than 64 KiB."));
        QCOMPARE(r.header("Connection"), QByteArray("close"));
        QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
        // The close may arrive after the answer has been read, so the state is polled, with the
        // event loop running, until it changes or the time is up.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // the server goes on serving
        QCOMPARE(server->request("GET", "/api/examples").status, 200);
    }

    // The api column tells answers worked out on request from the files of the page, since the two
    // differ in their caching header.
    void headers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("api");
        QTest::newRow("page") << QByteArray("GET") << QByteArray("/")
                              << QByteArray("text/html; charset=utf-8") << false;
        QTest::newRow("script") << QByteArray("GET") << QByteArray("/app.js")
                                << QByteArray("text/javascript; charset=utf-8") << false;
        QTest::newRow("styles") << QByteArray("GET") << QByteArray("/style.css")
                                << QByteArray("text/css; charset=utf-8") << false;
        QTest::newRow("examples") << QByteArray("GET") << QByteArray("/api/examples")
                                  << QByteArray("application/json") << true;
        QTest::newRow("run") << QByteArray("POST") << QByteArray("/api/run") << QByteArray("application/json")
                             << true;
    }
    void headers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        QFETCH(bool, api);
        // Only the POST row needs a body; the GET rows send an empty one.
        const Reply r =
            server->request(method, path, method == "POST" ? jsonBody({{"program", loadUse}}) : "");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), type);
        QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
        const QByteArray csp = r.header("Content-Security-Policy");
        QVERIFY2(csp.contains("default-src 'none'") && csp.contains("script-src 'self'"), csp.constData());
        QVERIFY(!csp.contains("unsafe-inline") && !csp.contains("unsafe-eval"));
        // no-store forbids keeping an answer at all. no-cache lets the browser keep a page file
        // but makes it ask the server before using it again, so a new version is seen at once.
        QCOMPARE(r.header("Cache-Control"), api ? QByteArray("no-store") : QByteArray("no-cache"));
        QVERIFY(!r.body.isEmpty());
    }

    // The page obeys its own policy: every script is a file, no handler is
    // written in an attribute.
    void pageHasNoInlineScript()
    {
        const Reply r = server->request("GET", "/");
        QCOMPARE(r.status, 200);
        const QString html = QString::fromUtf8(r.body);
        const QRegularExpression script(QStringLiteral("<script([^>]*)>"));
        int scripts = 0;
        // The count goes up with each tag found, and the check after the loop needs at least one;
        // a page without scripts, or a pattern that matched nothing, would otherwise pass.
        for (auto it = script.globalMatch(html); it.hasNext(); ++scripts)
            QVERIFY(it.next().captured(1).contains(QStringLiteral("src=")));
        QVERIFY(scripts >= 1);
        // Matches white space, a name starting with "on" and an equals sign, as in a tag with
        // onclick=. The search covers the whole page, so plain text of that form would fail as
        // well.
        QVERIFY(!html.contains(QRegularExpression(QStringLiteral("\\son[a-z]+\\s*="))));
        QVERIFY(!html.contains(QStringLiteral("style=")));
    }

    // Several requests on one connection, as browsers and load balancers send them.
    void keepAlive()
    {
        // Declared outside the loop so that all three requests are handed the same socket.
        QTcpSocket socket;
        for (int i = 0; i < 3; ++i) {
            const Reply r = server->request("POST", "/api/run", jsonBody({{"program", loadUse}}), &socket);
            QCOMPARE(r.status, 200);
            QVERIFY(r.body.contains("\"cells\""));
        }
    }

    // Many connections at once, some sending two requests together and some
    // closing before their answer: every other request gets its own run's
    // answer, a connection's answers in the order of its requests.
    void manyConnectionsAtOnce()
    {
        // The remainder of the index by 3 gives a connection its part: 0 sends one request, 1
        // sends two in one write, 2 sends one and closes without reading. With 24 there are eight
        // of each.
        constexpr int Connections = 24;
        // The register differs with the connection and the offset with the request, so no two
        // programs are alike and an answer given to the wrong one can be told. Connection 4 sends
        // lw $5, 0($2) and then lw $5, 8($2), each followed by add $3, $5, $4.
        const auto body = [](int i, int offset) {
            return jsonBody(
                {{"program", QStringLiteral("lw $%1, %2($2)\nadd $3, $%1, $4\n").arg(i + 1).arg(offset)}});
        };
        // Builds the whole request as one block of bytes, so that two of them can be joined and
        // sent in one write. Content-Length must be exact, as it alone marks where the second
        // request begins.
        const auto raw = [](const QByteArray &b) {
            return "POST /api/run HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                   "Content-Length: "
                   + QByteArray::number(b.size()) + "\r\n\r\n" + b;
        };
        // Sockets can be neither copied nor moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // All connections are open before the first request is written, so that the server has
        // them all at the same time.
        for (int i = 0; i < Connections; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), server->port);
            QVERIFY(sockets.back()->waitForConnected(5000));
        }
        for (int i = 0; i < Connections; ++i) {
            sockets[i]->write(raw(body(i, 0)) + (i % 3 == 1 ? raw(body(i, 8)) : QByteArray()));
            QVERIFY(sockets[i]->waitForBytesWritten(5000));
        }
        // Closes at once, only after every request has been written, so the server may be at work
        // on these runs or on those of others when the connections vanish.
        for (int i = 2; i < Connections; i += 3)
            sockets[i]->abort();
        for (int i = 0; i < Connections; ++i) {
            if (i % 3 == 2)
                continue;
            // The number of answers asked for matches the number of requests written above; the
            // closed connections have been skipped, as nothing can be read from them.
            const QList<Reply> replies = Server::readReplies(sockets[i].get(), i % 3 == 1 ? 2 : 1);
            QCOMPARE(replies.size(), i % 3 == 1 ? 2 : 1);
            for (int k = 0; k < replies.size(); ++k) {
                // The offset 8 * k repeats that of request k: 0 for the first and 8 for the
                // second. Answers in swapped order would therefore be compared with the wrong run
                // and fail.
                QCOMPARE(replies[k].status, 200);
                // the same run asked alone, on a connection of its own
                const Reply alone = server->request("POST", "/api/run", body(i, 8 * k));
                QCOMPARE(alone.status, 200);
                QVERIFY2(replies[k].body == alone.body,
                         qPrintable(QStringLiteral("connection %1, answer %2").arg(i).arg(k)));
            }
        }
    }

    void runsPerSecondLimited()
    {
        // A server of its own, because the shared one is started with a limit too high to be
        // reached.
        Server limited({"--runs-per-second", "3"});
        QVERIFY(limited.port != 0);
        // Seven runs: whichever seconds they fall in, no two seconds admit them all.
        QTcpSocket socket;
        int refused = 0, admitted = 0;
        for (int i = 0; i < 7; ++i) {
            // Even turns ask for a run and odd ones for a comparison, as both are held to the
            // limit; a refusal may fall on either.
            const Reply r = limited.request("POST", i % 2 ? "/api/compare" : "/api/run",
                                            jsonBody({{"program", loadUse}}), &socket);
            if (r.status == 429) {
                ++refused;
                QCOMPARE(r.error(), QStringLiteral("Too many runs from this address: at most 3 a second."));
                QCOMPARE(r.header("Retry-After"), QByteArray("1"));
                QCOMPARE(r.header("Cache-Control"), QByteArray("no-store"));
            } else {
                QCOMPARE(r.status, 200);
                ++admitted;
            }
        }
        QVERIFY(refused >= 1);
        // Two seconds at 3 each admit 6 at most, so at least one of the seven is refused, and the
        // first three must always pass.
        QVERIFY(admitted >= 3 && admitted <= 6);
        // What runs nothing is never counted.
        QCOMPARE(limited.request("GET", "/api/examples", {}, &socket).status, 200);
        // Both requests come right after the refusals, on the same connection, and must be
        // answered all the same.
        QCOMPARE(limited.request("GET", "/", {}, &socket).status, 200);
        // The next second admits runs again.
        QTest::qWait(1100);
        // The wait is a little over the one second that Retry-After named, so this run has to be
        // admitted.
        QCOMPARE(limited.request("POST", "/api/run", jsonBody({{"program", loadUse}}), &socket).status, 200);
    }

    // The output column holds only the beginning of what is expected. Status 0 goes with a request
    // for information, status 2 with arguments that cannot be used.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tavrin-web [--listen ADDR:PORT]";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "tavrin-web " TAVRIN_VERSION_STRING "\n";
        QTest::newRow("listen without port")
            << QStringList{"--listen", "127.0.0.1"} << 2 << "tavrin-web: --listen takes ADDR:PORT";
        // One above 65535, the highest port there is.
        QTest::newRow("listen port too big")
            << QStringList{"--listen", "127.0.0.1:65536"} << 2 << "tavrin-web: --listen takes ADDR:PORT";
        QTest::newRow("listen bad address")
            << QStringList{"--listen", "nowhere:80"} << 2 << "tavrin-web: --listen takes ADDR:PORT";
        QTest::newRow("rate zero") << QStringList{"--runs-per-second", "0"} << 2
                                   << "tavrin-web: --runs-per-second takes a whole number";
        QTest::newRow("rate not a number") << QStringList{"--runs-per-second", "many"} << 2
                                           << "tavrin-web: --runs-per-second takes a whole number";
        QTest::newRow("unknown option")
            << QStringList{"--port", "80"} << 2 << "tavrin-web: Unknown option 'port'.";
        QTest::newRow("argument") << QStringList{"file.s"} << 2 << "tavrin-web: unexpected argument 'file.s'";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, output);
        QProcess p;
        p.start(QStringLiteral(TAVRIN_WEB), args);
        // Arguments wrongly accepted would start a server that goes on running, so the wait has a
        // limit here, unlike in runCli.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), code);
        // Help and version belong on standard output, complaints on standard error; text on the
        // wrong stream leaves this empty and fails the check below.
        const QString out =
            QString::fromUtf8(code == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(out.startsWith(output), qPrintable(out));
    }

    // A port another process holds: one line saying so, status 1.
    void portTaken()
    {
        QProcess p;
        // The port is the one the shared server is listening on, so this test needs that server
        // still running.
        p.start(QStringLiteral(TAVRIN_WEB), {"--listen", QStringLiteral("127.0.0.1:%1").arg(server->port)});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().startsWith("tavrin-web: cannot listen on 127.0.0.1:"));
    }
};

// Supplies main() with an event loop, which the sockets and processes need, but without a display.
// The moc file is included after the class because a Q_OBJECT class defined in a source file needs
// its generated code in the same unit.
QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
