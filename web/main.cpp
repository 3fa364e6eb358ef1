// tavrin-web: serves the pipeline page and computes its runs with the model
// tavrin-cli uses, so that a browser is all a student needs.

#include "lab.h"
#include "standardoutput.h"
#include "store.h"
#include "tavrinversion.h"
#include "webserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>

#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char usage[] =
    "Usage: tavrin-web [--listen ADDR:PORT] [--runs-per-second N]\n"
    "                  [--exercises DIR [--db ADDRESS] [--class-code CODE]]\n"
    "\n"
    "Serves the pipeline page and its runs over HTTP; open the address it prints in a browser.\n"
    "\n"
    "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; [::1]:8080 for IPv6,\n"
    "                         port 0 for any free port)\n"
    "  --runs-per-second N    runs and comparisons each client address may ask for in one\n"
    "                         second (default 50); more get 429 Too Many Requests\n"
    "  --exercises DIR        carry a lab: the exercise files (*.toml) of DIR for students at\n"
    "                         /lab.html, their submissions kept, the teacher's page at the\n"
    "                         address printed at start (it holds the token)\n"
    "  --db ADDRESS           where the submissions are kept: sqlite:PATH or\n"
    "                         postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME (default: an\n"
    "                         SQLite file in the user's data folder)\n"
    "  --class-code CODE      the code students type (default: a new random one); servers\n"
    "                         sharing one database behind a load balancer are given the same\n"
    "                         one\n"
    "  --help, --version\n";

int fail(const QString &message)
{
    std::fprintf(stderr, "tavrin-web: %s\nTry 'tavrin-web --help'.\n", qPrintable(message));
    return 2;
}

// "ADDR:PORT", the address in brackets when it is IPv6.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false;
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || !address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

// SIGINT and SIGTERM end the event loop, so that the server closes its
// sockets and ends with status 0: the handler only writes a byte to a pipe
// the loop watches.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool quitOnSignals(QCoreApplication *app)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    StandardOutput::holdIfClosed();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrin-web"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION_STRING));

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("ADDR:PORT"));
    const QCommandLineOption rate(QStringLiteral("runs-per-second"), QString(), QStringLiteral("N"));
    const QCommandLineOption exercisesOption(QStringLiteral("exercises"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("ADDRESS"));
    const QCommandLineOption classCode(QStringLiteral("class-code"), QString(), QStringLiteral("CODE"));
    parser.addOptions({help, version, listen, rate, exercisesOption, db, classCode});
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("tavrin-web " TAVRIN_VERSION_STRING "\n", stdout);
        return 0;
    }
    if (!parsed)
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    const QString listenText = parser.isSet(listen) ? parser.value(listen) : QStringLiteral("127.0.0.1:8080");
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(listenText, &address, &port))
        return fail(
            QStringLiteral("--listen takes ADDR:PORT, such as 127.0.0.1:8080, not '%1'").arg(listenText));
    bool ok = true;
    const int perSecond = parser.isSet(rate) ? parser.value(rate).toInt(&ok) : 50;
    if (!ok || perSecond < 1 || perSecond > 1000000)
        return fail(QStringLiteral("--runs-per-second takes a whole number from 1 to 1000000, not '%1'")
                        .arg(parser.value(rate)));

    if (!parser.isSet(exercisesOption) && (parser.isSet(db) || parser.isSet(classCode)))
        return fail(QStringLiteral("--%1 needs --exercises DIR").arg(parser.isSet(db) ? "db" : "class-code"));
    const QString code = parser.value(classCode).trimmed().toUpper();
    static const QRegularExpression codeShape(QStringLiteral("^[A-Z0-9]{4,16}$"));
    if (parser.isSet(classCode) && !codeShape.match(code).hasMatch())
        return fail(QStringLiteral("--class-code takes 4 to 16 letters and digits, not '%1'")
                        .arg(parser.value(classCode)));

    // The lab: its exercises read and its database reached before anything is served.
    std::unique_ptr<WebApi::Lab> lab;
    std::unique_ptr<lab::Store> store;
    if (parser.isSet(exercisesOption)) {
        lab = std::make_unique<WebApi::Lab>();
        QString why;
        if (!WebApi::readExercises(parser.value(exercisesOption), &lab->exercises, &why)) {
            std::fprintf(stderr, "tavrin-web: %s\n", qPrintable(why));
            return 1;
        }
        store = lab::Store::open(parser.value(db), &why);
        if (!store) {
            std::fprintf(stderr, "tavrin-web: %s\n", qPrintable(why));
            return 1;
        }
        lab->store = store.get();
        lab->classCode = code.isEmpty() ? WebApi::newClassCode() : code;
        lab->token = WebApi::newToken();
    }

    // The socket is opened here, so that a refusal is told in the system's words.
    auto *socket = new BoundedTcpServer;
    if (!socket->listen(address, port)) {
        std::fprintf(stderr, "tavrin-web: cannot listen on %s: %s\n", qPrintable(listenText),
                     qPrintable(socket->errorString()));
        delete socket;
        return 1;
    }
    const quint16 bound = socket->serverPort();
    WebServer server(perSecond, lab.get());
    server.bind(socket);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    if (!quitOnSignals(&app))
        std::fputs("tavrin-web: SIGINT and SIGTERM will end it without closing its sockets first\n", stderr);
    std::printf("tavrin-web: serving http://%s:%u/\n", qPrintable(host), unsigned(bound));
    if (lab) {
        // The token is told here once, and never written anywhere else.
        std::printf("tavrin-web: %lld exercises; students open http://%s:%u/lab.html with the class code %s\n"
                    "tavrin-web: the teacher's page: http://%s:%u/teacher.html#token=%s\n",
                    qlonglong(lab->exercises.size()), qPrintable(host), unsigned(bound),
                    qPrintable(lab->classCode), qPrintable(host), unsigned(bound), lab->token.constData());
    }
    std::fflush(stdout);
    return app.exec();
}
