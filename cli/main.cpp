// tavrin-cli: one pipeline run on the command line, printed as the window's
// table stands once every column has been revealed.

#include "runrecorder.h"
#include "tavrinversion.h"
#include "trace.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTextDocument>
#include <QTextStream>

#include <cstdio>

namespace {

const char usage[] =
    "Usage: tavrin-cli [--forwarding] [--branch-prediction | --delayed-branch] [--dependence]\n"
    "                  [--format text|csv|json] [--trace] [--lite] [FILE]\n"
    "\n"
    "Schedules a MIPS-subset program through the five-stage pipeline and prints the table.\n"
    "Reads FILE, or standard input when FILE is absent or \"-\".\n"
    "\n"
    "  --forwarding         forward results to waiting instructions\n"
    "  --branch-prediction  predict branches not taken (a bubble after a wrong-path fetch)\n"
    "  --delayed-branch     fill the slot behind every conditional branch with a NOP\n"
    "  --dependence         move independent instructions between dependent ones\n"
    "  --format FORMAT      text (default), csv or json\n"
    "  --trace              print the issue trace to standard error\n"
    "  --lite               the reduced build: one cycle apart, no hazards (other options ignored)\n"
    "  --help, --version\n";

int fail(int code, const QString &message)
{
    std::fprintf(stderr, "tavrin-cli: %s\n", qPrintable(message));
    if (code == 2)
        std::fputs("Try 'tavrin-cli --help'.\n", stderr);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION_STRING));

    RunOptions options;
    QString format = QStringLiteral("text");
    bool trace = false;
    bool lite = false;
    QString file;
    bool haveFile = false;

    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == QLatin1String("--version")) {
            std::printf("tavrin-cli %s\n", TAVRIN_VERSION_STRING);
            return 0;
        } else if (a == QLatin1String("--forwarding")) {
            options.forwarding = true;
        } else if (a == QLatin1String("--branch-prediction")) {
            options.branchPrediction = true;
        } else if (a == QLatin1String("--delayed-branch")) {
            options.delayedBranch = true;
        } else if (a == QLatin1String("--dependence")) {
            options.dependence = true;
        } else if (a == QLatin1String("--lite")) {
            lite = true;
        } else if (a == QLatin1String("--trace")) {
            trace = true;
        } else if (a == QLatin1String("--format") || a.startsWith(QLatin1String("--format="))) {
            if (a.contains(QLatin1Char('='))) {
                format = a.section(QLatin1Char('='), 1);
            } else if (i + 1 < args.size()) {
                format = args[++i];
            } else {
                return fail(2, QStringLiteral("--format needs a value: text, csv or json"));
            }
            if (format != QLatin1String("text") && format != QLatin1String("csv")
                && format != QLatin1String("json"))
                return fail(2, QStringLiteral("unknown format '%1' (text, csv or json)").arg(format));
        } else if (a == QLatin1String("--")) {
            if (i + 1 < args.size()) {
                if (haveFile || i + 2 < args.size())
                    return fail(2, QStringLiteral("only one FILE may be given"));
                file = args[i + 1];
                haveFile = true;
            }
            break;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return fail(2, QStringLiteral("unknown option '%1'").arg(a));
        } else {
            if (haveFile)
                return fail(2, QStringLiteral("only one FILE may be given"));
            file = a;
            haveFile = true;
        }
    }
    if (options.branchPrediction && options.delayedBranch && !lite)
        return fail(2, QStringLiteral("--branch-prediction and --delayed-branch exclude each other"));

    QLoggingCategory::setFilterRules(trace ? QStringLiteral("tavrin.pipeline.debug=true")
                                           : QStringLiteral("tavrin.pipeline.debug=false"));

    QFile in;
    const bool fromStdin = !haveFile || file == QLatin1String("-");
    const bool opened = fromStdin ? in.open(stdin, QIODevice::ReadOnly)
                                  : (in.setFileName(file), in.open(QIODevice::ReadOnly));
    if (!opened)
        return fail(1, QStringLiteral("cannot read '%1': %2")
                           .arg(fromStdin ? QStringLiteral("-") : file, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(1, QStringLiteral("cannot read '%1': %2")
                           .arg(fromStdin ? QStringLiteral("-") : file, in.errorString()));

    QTextDocument doc;
    doc.setPlainText(normalizeProgramText(QString::fromUtf8(bytes)));

    RevealedTable table;
    if (lite) {
        RecordingLiteModel model;
        model.run(&doc);
        table = snapshot(model);
    } else {
        RecordingModel model;
        model.run(&doc, options);
        table = snapshot(model);
    }

    QTextStream out(stdout);
    if (format == QLatin1String("json"))
        out << QJsonDocument(toJson(table)).toJson(QJsonDocument::Indented);
    else if (format == QLatin1String("csv"))
        out << toCsv(table);
    else
        out << toText(table);
    return 0;
}
