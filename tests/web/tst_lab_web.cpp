// A lab on tavrin-web over real sockets: the class code and the teacher's
// token printed at start; each exercise of the examples solved through the
// answers and graded as tavrin-cli grades it; the grades CSV byte for byte
// tavrin-cli grade's on the same files; every refusal (a wrong class code,
// a wrong or missing token, identifiers and answers carrying SQL or markup);
// no student reaching another's data; submissions answered with success
// surviving a kill -9 in the middle of a burst; a database that cannot be
// reached at start told in one line.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "testpostgres.h"
#include "webclient.h"

#include <memory>

namespace {

const QString exercisesDir = QStringLiteral(EXAMPLES_DIR "/exercises");

// A tavrin-web carrying a lab, with the class code and token it printed.
struct LabServer {
    explicit LabServer(const QString &db, const QStringList &extra = {})
        : server(QStringList{"--runs-per-second", "1000000", "--exercises", exercisesDir, "--db", db} + extra)
    {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (out.count('\n') < 2 && clock.elapsed() < 10000
               && (server.process.canReadLine() || server.process.waitForReadyRead(1000)))
            out += server.process.readAll();
        const QRegularExpressionMatch code =
            QRegularExpression(QStringLiteral("with the class code ([A-Z0-9]+)\n"))
                .match(QString::fromUtf8(out));
        const QRegularExpressionMatch tokenLine =
            QRegularExpression(
                QStringLiteral("teacher's page: http://127\\.0\\.0\\.1:\\d+/teacher\\.html#token=(\\S+)\n"))
                .match(QString::fromUtf8(out));
        classCode = code.captured(1);
        token = tokenLine.captured(1).toLatin1();
    }

    Reply post(const QByteArray &path, const QJsonObject &body)
    {
        return server.request("POST", path, jsonBody(body));
    }
    Reply teacher(const QByteArray &path, const QByteArray &authorization)
    {
        QByteArray raw = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!authorization.isNull())
            raw += "Authorization: " + authorization + "\r\n";
        return server.send(raw + "\r\n");
    }
    Reply teacher(const QByteArray &path) { return teacher(path, "Bearer " + token); }
    QJsonObject student(const QString &id, const QJsonObject &more = {}) const
    {
        QJsonObject o = more;
        o.insert("class", classCode);
        o.insert("student", id);
        return o;
    }

    static QByteArray jsonBody(const QJsonObject &o)
    {
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    QJsonObject json(const Reply &r) const { return QJsonDocument::fromJson(r.body).object(); }

    Server server;
    QString classCode;
    QByteArray token;
};

QByteArray runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TAVRIN_CLI), args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The example file of the exercise `id`.
QString exerciseFile(const QString &id)
{
    const QRegularExpression line(QStringLiteral("^id = \"%1\"$").arg(id),
                                  QRegularExpression::MultilineOption);
    for (const QString &name : QDir(exercisesDir).entryList({"*.toml"}, QDir::Files)) {
        QFile f(exercisesDir + '/' + name);
        if (f.open(QIODevice::ReadOnly) && line.match(QString::fromUtf8(f.readAll())).hasMatch())
            return f.fileName();
    }
    return {};
}

// The request fields that carry `student`'s right answer, read from the
// answer key tavrin-cli writes.
QJsonObject rightAnswer(const QString &file, const QString &kind, const QString &student)
{
    const QStringList lines = QString::fromUtf8(runCli({"exercise", file, "--student", student, "--answer"}))
                                  .split('\n', Qt::SkipEmptyParts);
    if (kind == QLatin1String("predict")) {
        QJsonArray rows;
        for (const QString &line : lines.mid(0))
            if (!line.startsWith('#') && !line.startsWith(QLatin1String("stage\t"))) {
                QStringList cells = line.split('\t');
                cells.removeFirst();
                rows.append(QJsonArray::fromStringList(cells));
            }
        return {{"cells", rows}};
    }
    if (kind == QLatin1String("answer")) {
        QJsonObject figures;
        for (const QString &line : lines) {
            const QStringList kv = line.split(QStringLiteral(" = "));
            if (kv.size() == 2 && kv[0] != QLatin1String("exercise") && kv[0] != QLatin1String("student"))
                figures.insert(kv[0], kv[1]);
        }
        return {{"figures", figures}};
    }
    QStringList program;
    for (const QString &line : lines)
        if (!line.startsWith(QLatin1String("# exercise:")) && !line.startsWith(QLatin1String("# student:")))
            program << line;
    return {{"program", program.join('\n') + '\n'}};
}

// `postgres` started with an empty database `name`, its address in *address.
bool startPostgres(TestPostgres &postgres, const QString &name, QString *address, QString *error)
{
    if (!postgres.start(error) || !postgres.createDatabase(name, error))
        return false;
    *address = postgres.address(name);
    return true;
}

} // namespace

class TestLabWeb : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<LabServer> lab;
    std::unique_ptr<Server> plain;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        lab = std::make_unique<LabServer>(QStringLiteral("sqlite:") + folder.filePath("lab.db"));
        QVERIFY2(lab->server.port != 0, "tavrin-web did not print the address it serves");
        QVERIFY2(!lab->classCode.isEmpty() && !lab->token.isEmpty(), "no class code or token printed");
    }
    void cleanupTestCase()
    {
        const int status = lab->server.stop();
        const QByteArray err = lab->server.process.readAllStandardError();
        QVERIFY2(status == 0, err.constData());
        QVERIFY2(!err.contains(lab->token), "the token is written nowhere but the start's line");
        lab.reset();
        plain.reset();
    }

    void codeAndTokenAreNewEachStart()
    {
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-HJKMNP-Z2-9]{6}$")).match(lab->classCode).hasMatch(),
                 qPrintable(lab->classCode));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                     .match(QString::fromLatin1(lab->token))
                     .hasMatch(),
                 lab->token.constData());
        LabServer other(QStringLiteral("sqlite:") + folder.filePath("other.db"));
        QVERIFY(other.server.port != 0);
        QVERIFY(other.classCode != lab->classCode);
        QVERIFY(other.token != lab->token);
        // each server's token opens its own pages only
        QCOMPARE(other.teacher("/api/lab/teacher/scores", "Bearer " + lab->token).status, 403);
        QCOMPARE(other.teacher("/api/lab/teacher/scores").status, 200);
    }

    void withoutExercisesThereIsNoLab_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("student page") << QByteArray("GET") << QByteArray("/lab.html");
        QTest::newRow("teacher page") << QByteArray("GET") << QByteArray("/teacher.html");
        QTest::newRow("page script") << QByteArray("GET") << QByteArray("/lab-common.js");
        QTest::newRow("exercises") << QByteArray("POST") << QByteArray("/api/lab/exercises");
        QTest::newRow("teacher api") << QByteArray("GET") << QByteArray("/api/lab/teacher/scores");
    }
    void withoutExercisesThereIsNoLab()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        if (!plain)
            plain = std::make_unique<Server>(QStringList{"--runs-per-second", "1000000"});
        QVERIFY(plain->port != 0);
        const Reply r = plain->request(method, path, method == "POST" ? QByteArray("{}") : QByteArray());
        QCOMPARE(r.status, 404);
        QCOMPARE(r.error(), QStringLiteral("There is nothing at this address."));
        // and the lab's server has it
        const Reply withLab = method == "GET" && path.startsWith("/api/lab/teacher/") ? lab->teacher(path)
                              : method == "POST" ? lab->post(path, lab->student("someone"))
                                                 : lab->server.request(method, path);
        QCOMPARE(withLab.status, 200);
    }

    // The lab's pages: served with the page's headers, no inline script, and
    // every text put in as text (no innerHTML, no insertAdjacentHTML).
    void labPagesKeepTheRules_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        for (const char *p : {"/lab.html", "/teacher.html"})
            QTest::newRow(p) << QByteArray(p) << QByteArray("text/html; charset=utf-8");
        for (const char *p : {"/lab.js", "/teacher.js", "/lab-common.js"})
            QTest::newRow(p) << QByteArray(p) << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("/lab-style.css")
            << QByteArray("/lab-style.css") << QByteArray("text/css; charset=utf-8");
    }
    void labPagesKeepTheRules()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        const Reply r = lab->server.request("GET", path);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), type);
        const Reply index = lab->server.request("GET", "/");
        QVERIFY(!index.header("Content-Security-Policy").isEmpty());
        QCOMPARE(r.header("Content-Security-Policy"), index.header("Content-Security-Policy"));
        QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
        const QString text = QString::fromUtf8(r.body);
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("<script(?![^>]*\\bsrc=)"))));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\bon[a-z]+\\s*="))));
        QVERIFY(
            !text.contains(QLatin1String("innerHTML")) && !text.contains(QLatin1String("insertAdjacentHTML"))
            && !text.contains(QLatin1String("outerHTML")) && !text.contains(QLatin1String("document.write")));
        QCOMPARE(lab->server.request("POST", path, "{}").status, 405);
    }

    // Each exercise of the examples, its right answer given through the
    // student's answers: Check runs the visible checks only, Submit all of
    // them, and both pass; the score is the student's.
    void rightAnswersScoreFull_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("kind");
        const QJsonArray list =
            lab->json(lab->post("/api/lab/exercises", lab->student("lister"))).value("exercises").toArray();
        QCOMPARE(list.size(), 6);
        for (const QJsonValue &e : list)
            QTest::newRow(qPrintable(e["id"].toString())) << e["id"].toString() << e["kind"].toString();
    }
    void rightAnswersScoreFull()
    {
        QFETCH(QString, id);
        QFETCH(QString, kind);
        const QString student = QStringLiteral("full.") + id;
        const QString file = exerciseFile(id);
        QVERIFY(!file.isEmpty());
        QJsonObject body = lab->student(student, rightAnswer(file, kind, student));
        body.insert("exercise", id);

        const Reply checked = lab->post("/api/lab/check", body);
        QCOMPARE(checked.status, 200);
        const QJsonObject c = lab->json(checked);
        QCOMPARE(c["score"].toInt(), c["out_of"].toInt());
        const Reply submitted = lab->post("/api/lab/submit", body);
        QCOMPARE(submitted.status, 200);
        const QJsonObject s = lab->json(submitted);
        QVERIFY(s["out_of"].toInt() > 0);
        QCOMPARE(s["score"].toInt(), s["out_of"].toInt());
        // hidden checks count when grading only
        const int hidden = lab->json(lab->post("/api/lab/variant", lab->student(student, {{"exercise", id}})))
                               .value("hidden_checks")
                               .toInt();
        if (kind != QLatin1String("predict"))
            QCOMPARE(s["out_of"].toInt(), c["out_of"].toInt() + hidden);

        const QJsonArray scores =
            lab->json(lab->post("/api/lab/scores", lab->student(student))).value("scores").toArray();
        for (const QJsonValue &one : scores) {
            QCOMPARE(one["submissions"].toInt(), one["exercise"].toString() == id ? 1 : 0);
            if (one["exercise"].toString() == id)
                QCOMPARE(one["score"].toInt(), s["score"].toInt());
        }
    }

    // Right, wrong and resubmitted answers of several students: the
    // teacher's CSV is byte for byte what tavrin-cli grade writes for the
    // files of each student's last submission.
    void gradesEqualTavrinCliGrade()
    {
        const QString id = QStringLiteral("branch-answer");
        const QList<QPair<QString, QJsonObject>> sent = {
            {"csv-b", QJsonObject{{"cycles", "11"}, {"cpi", "3.67"}, {"flushed", "1"}}},
            {"csv-a", QJsonObject{{"cycles", "9"}}},
            {"csv-c", QJsonObject{{"cycles", "11"}, {"cpi", "3.67"}}},
            {"csv-a", QJsonObject{{"cycles", "11"}, {"cpi", "3.50"}, {"flushed", "2"}}}, // the last counts
            {"CSV-Z", QJsonObject{}},
        };
        for (const auto &[student, figures] : sent) {
            const Reply r =
                lab->post("/api/lab/submit", lab->student(student, {{"exercise", id}, {"figures", figures}}));
            QCOMPARE(r.status, 200);
        }
        const Reply csv = lab->teacher("/api/lab/teacher/grades/branch-answer.csv");
        QCOMPARE(csv.status, 200);
        QVERIFY(csv.header("Content-Type").startsWith("text/csv"));

        // the files of every student of the exercise (earlier tests' too)
        QTemporaryDir files;
        QSet<QString> students;
        for (const QJsonValue &s :
             lab->json(lab->teacher("/api/lab/teacher/scores")).value("scores").toArray())
            if (s["exercise"].toString() == id)
                students.insert(s["student"].toString());
        for (const auto &p : sent)
            QVERIFY(students.contains(p.first));
        for (const QString &student : students) {
            const Reply h = lab->teacher("/api/lab/teacher/history/branch-answer/" + student.toUtf8());
            QCOMPARE(h.status, 200);
            const QJsonArray subs = lab->json(h).value("submissions").toArray();
            QVERIFY(!subs.isEmpty());
            QFile f(files.filePath(student + ".toml"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(subs.last()["file"].toString().toUtf8());
        }
        const QByteArray expected = runCli({"grade", exerciseFile(id), files.path()});
        QCOMPARE(csv.body, expected);
        // every student once, the resubmission's score and not the first one's
        QCOMPARE(csv.body.count('\n'), 1 + students.size());
        QVERIFY(csv.body.contains("csv-a.toml,csv-a,1,3,cpi;flushed,\n"));
        QVERIFY(csv.body.contains("csv-b.toml,csv-b,3,3,,\n"));
    }

    // Every text a student sends that is not what it should be: refused
    // with its status and one sentence, nothing kept.
    void studentRefusals_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("body"); // JSON, CLASS standing for the right code
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        const QString wrongCode =
            QStringLiteral("That is not this class's code: type the one your teacher gave.");
        const QString badId =
            QStringLiteral("An identifier is 1 to 64 letters, digits and the characters . _ - @ +.");
        QTest::newRow("wrong class code")
            << QByteArray("/api/lab/variant")
            << R"({"class":"ZZZZZZ","student":"al","exercise":"branch-answer"})" << 403 << wrongCode;
        QTest::newRow("class code one short")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS!","student":"al","exercise":"branch-answer","figures":{}})" << 403
            << wrongCode;
        QTest::newRow("no class code")
            << QByteArray("/api/lab/scores") << R"({"student":"al"})" << 403 << wrongCode;
        QTest::newRow("class code a number")
            << QByteArray("/api/lab/exercises") << R"({"class":7,"student":"al"})" << 403 << wrongCode;
        QTest::newRow("SQL in the identifier")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"x'); DROP TABLE submissions; --","exercise":"branch-answer","figures":{}})"
            << 400 << badId;
        QTest::newRow("SQL in the identifier, scores")
            << QByteArray("/api/lab/scores") << R"({"class":"CLASS","student":"' OR '1'='1"})" << 400
            << badId;
        QTest::newRow("markup in the identifier")
            << QByteArray("/api/lab/variant")
            << R"({"class":"CLASS","student":"<script>alert(1)</script>","exercise":"branch-answer"})" << 400
            << badId;
        QTest::newRow("identifier too long")
            << QByteArray("/api/lab/scores")
            << QStringLiteral(R"({"class":"CLASS","student":"%1"})").arg(QString(65, 'a')) << 400 << badId;
        QTest::newRow("empty identifier")
            << QByteArray("/api/lab/scores") << R"({"class":"CLASS","student":""})" << 400 << badId;
        QTest::newRow("markup in the exercise")
            << QByteArray("/api/lab/variant") << R"({"class":"CLASS","student":"al","exercise":"<b>x</b>"})"
            << 404 << QStringLiteral("This lab has no exercise \"<b>x</b>\".");
        QTest::newRow("SQL in the exercise")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"x' OR 1=1 --","figures":{}})" << 404
            << QStringLiteral("This lab has no exercise \"x' OR 1=1 --\".");
        QTest::newRow("SQL in a figure")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"branch-answer","figures":{"cycles":"1; DROP TABLE x"}})"
            << 400 << QStringLiteral("The figure \"cycles\" must be a number.");
        QTest::newRow("a figure not asked")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"branch-answer","figures":{"student":"bob"}})"
            << 400
            << QStringLiteral(
                   "This exercise asks for no figure \"student\"; it asks for cycles, cpi, flushed.");
        QTest::newRow("markup in a cell, too long")
            << QByteArray("/api/lab/check")
            << R"({"class":"CLASS","student":"al","exercise":"load-use-predict","cells":[["<img src=x onerror=alert(1)>xxxxxx"]]})"
            << 400 << QStringLiteral("The field \"cells\" must hold 5 rows, one for each stage.");
        QTest::newRow("the wrong kind's answer")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"branch-answer","program":"nop"})" << 400
            << QStringLiteral(
                   "This is a answer exercise: its answer goes in the field \"figures\", not \"program\".");
        QTest::newRow("no answer")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"reorder-write"})" << 400
            << QStringLiteral("The answer is missing: a write exercise's goes in the field \"program\".");
        QTest::newRow("an option not the student's")
            << QByteArray("/api/lab/submit")
            << R"({"class":"CLASS","student":"al","exercise":"reorder-write","program":"nop","options":["forwarding"]})"
            << 400 << QStringLiteral("\"options\" names only options this exercise leaves to the student.");
        QTest::newRow("unknown field")
            << QByteArray("/api/lab/scores") << R"({"class":"CLASS","student":"al","teacher":true})" << 400
            << QStringLiteral("Unknown field \"teacher\"; the fields are class, student.");
        QTest::newRow("not JSON") << QByteArray("/api/lab/submit") << "class=CLASS" << 400
                                  << QStringLiteral("The request body is not a JSON object.");
    }
    void studentRefusals()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, sentence);
        const int before =
            lab->json(lab->teacher("/api/lab/teacher/submissions")).value("submissions").toArray().size();
        QString sent = body;
        sent.replace(QLatin1String("\"CLASS"), QLatin1String("\"") + lab->classCode);
        const Reply r = lab->server.request("POST", path, sent.toUtf8());
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.error(), sentence);
        QCOMPARE(
            lab->json(lab->teacher("/api/lab/teacher/submissions")).value("submissions").toArray().size(),
            before);
    }

    void classCodeTypedInAnyCase()
    {
        QJsonObject o = lab->student("casey");
        o.insert("class", QStringLiteral("  ") + lab->classCode.toLower() + QStringLiteral(" "));
        QCOMPARE(lab->post("/api/lab/scores", o).status, 200);
    }

    void teacherRefusals_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("authorization"); // TOKEN standing for the right one
        QTest::addColumn<int>("status");
        const QList<QByteArray> paths = {"/api/lab/teacher/scores", "/api/lab/teacher/submissions",
                                         "/api/lab/teacher/grades/branch-answer.csv",
                                         "/api/lab/teacher/history/branch-answer/csv-a"};
        for (const QByteArray &p : paths) {
            QTest::addRow("%s no token", p.constData()) << p << QByteArray() << 401;
            QTest::addRow("%s not bearer", p.constData()) << p << QByteArray("Basic TOKEN") << 401;
            QTest::addRow("%s empty token", p.constData()) << p << QByteArray("Bearer ") << 401;
            QTest::addRow("%s two spaces", p.constData()) << p << QByteArray("Bearer  x") << 403;
            QTest::addRow("%s wrong token", p.constData())
                << p << QByteArray("Bearer 0123456789abcdef0123456789abcdef") << 403;
            QTest::addRow("%s token cut short", p.constData()) << p << QByteArray("Bearer TOKEN-1") << 403;
            QTest::addRow("%s token and more", p.constData()) << p << QByteArray("Bearer TOKEN0") << 403;
            QTest::addRow("%s the class code", p.constData()) << p << QByteArray("Bearer CLASS") << 403;
            QTest::addRow("%s right token", p.constData()) << p << QByteArray("Bearer TOKEN") << 200;
        }
        QTest::newRow("SQL as the student")
            << QByteArray("/api/lab/teacher/history/branch-answer/x'%20OR%20'1'='1")
            << QByteArray("Bearer TOKEN") << 400;
        QTest::newRow("no such exercise")
            << QByteArray("/api/lab/teacher/grades/%3Cb%3E.csv") << QByteArray("Bearer TOKEN") << 404;
    }
    void teacherRefusals()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QByteArray auth = authorization;
        auth.replace("TOKEN-1", lab->token.chopped(1));
        auth.replace("TOKEN", lab->token);
        auth.replace("CLASS", lab->classCode.toLatin1());
        const Reply r = lab->teacher(path, auth);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(!r.error().isEmpty());
            QVERIFY(!r.body.contains("csv-"));
        }
        if (status == 401)
            QCOMPARE(r.header("WWW-Authenticate"), QByteArray("Bearer"));
    }

    // What one student sends reaches nothing of another's: the scores are
    // each one's own, each has their own variant, and a file that names
    // another student is graded as the sender's.
    void noStudentReachesAnother()
    {
        const QString id = QStringLiteral("reorder-write");
        const QString program = QStringLiteral("# student: victim\nlw $t0 0($t1)\n");
        QCOMPARE(
            lab->post("/api/lab/submit", lab->student("intruder", {{"exercise", id}, {"program", program}}))
                .status,
            200);
        const QJsonArray victim = lab->json(lab->teacher("/api/lab/teacher/history/reorder-write/victim"))
                                      .value("submissions")
                                      .toArray();
        QCOMPARE(victim.size(), 0);
        const QJsonArray intruder = lab->json(lab->teacher("/api/lab/teacher/history/reorder-write/intruder"))
                                        .value("submissions")
                                        .toArray();
        QCOMPARE(intruder.size(), 1);
        QVERIFY(
            intruder[0]["file"].toString().startsWith("# exercise: reorder-write\n# student: intruder\n"));

        for (const QString &who : {QStringLiteral("victim"), QStringLiteral("intruder")}) {
            const QJsonArray scores =
                lab->json(lab->post("/api/lab/scores", lab->student(who))).value("scores").toArray();
            int mine = 0;
            for (const QJsonValue &s : scores)
                mine += s["submissions"].toInt();
            QCOMPARE(mine, who == QLatin1String("intruder") ? 1 : 0);
        }
        const QString a = lab->json(lab->post(
            "/api/lab/variant", lab->student("alice", {{"exercise", "load-use-predict"}})))["program"]
                              .toString();
        const QString b = lab->json(lab->post(
            "/api/lab/variant", lab->student("bob", {{"exercise", "load-use-predict"}})))["program"]
                              .toString();
        QVERIFY(!a.isEmpty() && a != b);
    }

    // SQL and markup in the one free text, a program, kept and given back
    // byte for byte, as data.
    void sqlAndMarkupInAProgramAreKeptAsText()
    {
        const QString program = QStringLiteral("lw $t0 0($t1)\n# '); DROP TABLE submissions; --\n"
                                               "# <script>alert(1)</script> & \" \\ \n");
        const Reply r = lab->post(
            "/api/lab/submit", lab->student("quoter", {{"exercise", "reorder-write"}, {"program", program}}));
        QCOMPARE(r.status, 200);
        const QJsonArray subs = lab->json(lab->teacher("/api/lab/teacher/history/reorder-write/quoter"))
                                    .value("submissions")
                                    .toArray();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0]["file"].toString(), "# exercise: reorder-write\n# student: quoter\n" + program);
        QCOMPARE(subs[0]["open"]["program"].toString(), program);
        // and everything else is still there
        QVERIFY(lab->json(lab->teacher("/api/lab/teacher/submissions")).value("submissions").toArray().size()
                > 1);
    }

    // Submissions sent over many connections at once, the server killed
    // (SIGKILL) halfway: after a restart on the same file, every one that
    // was answered with success is there.
    void killDuringBurstLosesNothingAnswered()
    {
        const QString db = QStringLiteral("sqlite:") + folder.filePath("burst.db");
        auto burst = std::make_unique<LabServer>(db);
        QVERIFY(burst->server.port != 0);
        constexpr int count = 1000;
        QList<QTcpSocket *> sockets;
        QList<QByteArray> replies(count);
        for (int i = 0; i < count; ++i) {
            auto *s = new QTcpSocket(this);
            s->connectToHost(QStringLiteral("127.0.0.1"), burst->server.port);
            const QByteArray body = LabServer::jsonBody(burst->student(
                QStringLiteral("burst%1").arg(i % 40),
                {{"exercise", "branch-answer"}, {"figures", QJsonObject{{"cycles", QString::number(i)}}}}));
            s->write("POST /api/lab/submit HTTP/1.1\r\nHost: x\r\nContent-Type: "
                     "application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            sockets << s;
        }
        auto answered = [&] {
            QSet<QString> ids;
            for (const QByteArray &r : replies) {
                const qsizetype head = r.indexOf("\r\n\r\n");
                if (r.startsWith("HTTP/1.1 200 ") && head > 0) {
                    const QJsonObject o = QJsonDocument::fromJson(r.mid(head + 4)).object();
                    if (o.contains("id"))
                        ids.insert(o["id"].toString());
                }
            }
            return ids;
        };
        // killed at once when the 50th success is read, whatever else is under way
        int successes = 0;
        for (int i = 0; i < count; ++i)
            connect(sockets[i], &QTcpSocket::readyRead, sockets[i], [&, i] {
                replies[i] += sockets[i]->readAll();
                if (replies[i].startsWith("HTTP/1.1 200 ") && ++successes == 50)
                    burst->server.process.kill();
            });
        QTRY_VERIFY_WITH_TIMEOUT(burst->server.process.state() == QProcess::NotRunning, 60000);
        QTest::qWait(200);
        const QSet<QString> kept = answered();
        qDeleteAll(sockets);
        QVERIFY2(kept.size() < count, "the burst ended before the kill; nothing was tested");

        burst = std::make_unique<LabServer>(db);
        QVERIFY(burst->server.port != 0);
        const QJsonArray stored =
            burst->json(burst->teacher("/api/lab/teacher/submissions")).value("submissions").toArray();
        QSet<QString> ids;
        for (const QJsonValue &s : stored)
            ids.insert(s["id"].toString());
        QCOMPARE(ids.size(), stored.size());
        for (const QString &id : kept)
            QVERIFY2(ids.contains(id),
                     qPrintable(QStringLiteral("submission %1 was answered and is lost").arg(id)));
    }

    // Two servers on one PostgreSQL database, as behind a load balancer:
    // submissions sent to either, each teacher's page shows them all.
    void twoServersOnOnePostgresSeeEverySubmission()
    {
        if (!TestPostgres::missing().isEmpty())
            QSKIP(qPrintable(TestPostgres::missing()));
        TestPostgres postgres;
        QString db, error;
        QVERIFY2(startPostgres(postgres, QStringLiteral("shared"), &db, &error), qPrintable(error));
        LabServer a(db, {"--class-code", "SHARED"});
        LabServer b(db, {"--class-code", "SHARED"});
        QVERIFY(a.server.port != 0 && b.server.port != 0);
        QCOMPARE(a.classCode, QStringLiteral("SHARED"));
        QVERIFY(a.token != b.token);
        QSet<QString> sent;
        for (int i = 0; i < 40; ++i) {
            LabServer &to = i % 2 ? a : b;
            const Reply r = to.post("/api/lab/submit",
                                    to.student(QStringLiteral("pg%1").arg(i % 7),
                                               {{"exercise", "branch-answer"},
                                                {"figures", QJsonObject{{"cycles", QString::number(i)}}}}));
            QCOMPARE(r.status, 200);
            sent.insert(to.json(r)["id"].toString());
        }
        QCOMPARE(sent.size(), 40);
        for (LabServer *s : {&a, &b}) {
            QSet<QString> seen;
            for (const QJsonValue &v :
                 s->json(s->teacher("/api/lab/teacher/submissions")).value("submissions").toArray())
                seen.insert(v["id"].toString());
            QCOMPARE(seen, sent);
            // and the scores of the one count the other's last submissions
            const QJsonArray scores =
                s->json(s->teacher("/api/lab/teacher/scores")).value("scores").toArray();
            QCOMPARE(scores.size(), 7);
        }
        // a student's own scores, asked of either, count every submission of theirs
        const QJsonArray mine = a.json(a.post("/api/lab/scores", a.student("pg0"))).value("scores").toArray();
        for (const QJsonValue &s : mine)
            QCOMPARE(s["submissions"].toInt(),
                     s["exercise"].toString() == QLatin1String("branch-answer") ? 6 : 0);
    }

    // The database going away during a lab: every request that needs it
    // answers 503 with a sentence, nothing else breaks, and once it is back
    // the next request is answered again, with nothing lost.
    void postgresAwayAnswers503AndRecovers()
    {
        if (!TestPostgres::missing().isEmpty())
            QSKIP(qPrintable(TestPostgres::missing()));
        TestPostgres postgres;
        QString db, error;
        QVERIFY2(startPostgres(postgres, QStringLiteral("away"), &db, &error), qPrintable(error));
        LabServer s(db);
        QVERIFY(s.server.port != 0);
        const QJsonObject submission =
            s.student("steady", {{"exercise", "branch-answer"}, {"figures", QJsonObject{{"cycles", "11"}}}});
        QCOMPARE(s.post("/api/lab/submit", submission).status, 200);

        QVERIFY2(postgres.crash(&error), qPrintable(error));
        const QString sentence =
            QStringLiteral("The database cannot be reached just now, so nothing was read or kept; "
                           "try again in a moment.");
        for (int i = 0; i < 2; ++i) {
            const Reply submitted = s.post("/api/lab/submit", submission);
            QCOMPARE(submitted.status, 503);
            QCOMPARE(submitted.error(), sentence);
            QCOMPARE(s.post("/api/lab/scores", s.student("steady")).status, 503);
            QCOMPARE(s.teacher("/api/lab/teacher/scores").status, 503);
            QCOMPARE(s.teacher("/api/lab/teacher/grades/branch-answer.csv").status, 503);
        }
        // what needs no database still answers
        QCOMPARE(s.post("/api/lab/variant", s.student("steady", {{"exercise", "branch-answer"}})).status,
                 200);
        QCOMPARE(s.post("/api/lab/check", submission).status, 200);
        QCOMPARE(s.server.request("GET", "/lab.html").status, 200);

        QVERIFY2(postgres.restart(&error), qPrintable(error));
        const Reply again = s.post("/api/lab/submit", submission);
        QCOMPARE(again.status, 200);
        const QJsonArray kept =
            s.json(s.teacher("/api/lab/teacher/history/branch-answer/steady")).value("submissions").toArray();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.last()["id"].toString(), s.json(again)["id"].toString());
    }

    void refusedAtStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line"); // a pattern of the one line told
        QTest::newRow("PostgreSQL not there")
            << QStringList{"--exercises", exercisesDir, "--db", "postgresql://nobody@localhost:1/none"} << 1
            << QStringLiteral("^tavrin-web: .+\n$");
        QTest::newRow("SQLite in a folder not there")
            << QStringList{"--exercises", exercisesDir, "--db", "sqlite:/nonexistent/folder/lab.db"} << 1
            << QStringLiteral("^tavrin-web: .+\n$");
        QTest::newRow("no such folder")
            << QStringList{"--exercises", "/nonexistent"} << 1
            << QStringLiteral("^tavrin-web: --exercises: '/nonexistent' is no folder\n$");
        QTest::newRow("no exercise in it")
            << QStringList{"--exercises", EXAMPLES_DIR "/lite"} << 1
            << QStringLiteral("^tavrin-web: --exercises: '.*' holds no exercise file \\(\\*\\.toml\\)\n$");
        QTest::newRow("db without exercises")
            << QStringList{"--db", "sqlite:x.db"} << 2
            << QStringLiteral("^tavrin-web: --db needs --exercises DIR\nTry");
        QTest::newRow("a class code of markup")
            << QStringList{"--exercises", exercisesDir, "--class-code", "<b>"} << 2
            << QStringLiteral("^tavrin-web: --class-code takes 4 to 16");
    }
    void refusedAtStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, line);
        QProcess p;
        p.start(QStringLiteral(TAVRIN_WEB), QStringList{"--listen", "127.0.0.1:0"} + arguments);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(QRegularExpression(line).match(err).hasMatch(), qPrintable(err));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }

    void aBadExerciseFileIsToldByNameAndLine()
    {
        QTemporaryDir dir;
        QFile good(exercisesDir + "/03-branch-answer.toml");
        QVERIFY(good.copy(dir.filePath("a.toml")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray text = good.readAll().replace("id = \"branch-answer\"", "id = \"other\"");
        const int line = int(text.left(text.indexOf("kind = \"answer\"")).count('\n')) + 1;
        QFile bad(dir.filePath("b.toml"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(text.replace("kind = \"answer\"", "kind = \"guess\""));
        bad.close();
        QProcess p;
        p.start(QStringLiteral(TAVRIN_WEB), {"--listen", "127.0.0.1:0", "--exercises", dir.path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("tavrin-web: b.toml:%1: key 'kind'").arg(line))
                     && err.count('\n') == 1,
                 qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestLabWeb)
#include "tst_lab_web.moc"
