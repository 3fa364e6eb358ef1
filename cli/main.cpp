// tavrin-cli: one pipeline run on the command line, printed as the window's
// table stands once every column has been revealed.

#include "diagramfile.h"
#include "exercisecommands.h"
#include "optioncompare.h"
#include "programfile.h"
#include "run.h"
#include "standardoutput.h"
#include "tavrinversion.h"
#include "trace.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

const char usage[] =
    "Usage: tavrin-cli [--forwarding] [--branch-prediction | --delayed-branch] [--dependence]\n"
    "                  [--format text|csv|json|svg|html|markdown] [--layout stages|instructions]\n"
    "                  [--explain] [--trace] [--lite] [FILE]\n"
    "       tavrin-cli --compare [--format text|csv|json] [FILE]\n"
    "       tavrin-cli exercise|check|grade ... (tavrin-cli exercise --help)\n"
    "\n"
    "Schedules a MIPS-subset program through the five-stage pipeline and prints the table.\n"
    "Reads FILE, or standard input when FILE is absent or \"-\".\n"
    "\n"
    "  --forwarding         forward results to waiting instructions\n"
    "  --branch-prediction  predict branches not taken (a bubble after a wrong-path fetch)\n"
    "  --delayed-branch     fill the slot behind every conditional branch with a NOP\n"
    "  --dependence         move independent instructions between dependent ones\n"
    "  --format FORMAT      text (default), csv, json, or a document: svg, html, markdown\n"
    "  --layout LAYOUT      stages (default): one row per stage; instructions: one row per\n"
    "                       instruction, each cell naming its stage\n"
    "  --explain            (text) below the table, why each cycle differs from normal issue\n"
    "  --compare            the statistics of the program under every option set, one row each\n"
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

// Everything the program prints goes out here, checked: 0, or 1 with the
// reason when it did not reach standard output whole.
int print(const QByteArray &bytes)
{
    const std::string why = StandardOutput::write(bytes.constData(), std::size_t(bytes.size()));
    return why.empty() ? 0 : fail(1, QString::fromStdString(why));
}

// On a terminal a program line's control characters would be obeyed (a
// title set, the screen cleared); there they are shown instead.
QByteArray forOutput(const QString &text)
{
    return (isatty(STDOUT_FILENO) ? withVisibleControls(text) : text).toUtf8();
}

// JSON writes the C0 controls as escapes itself; on a terminal DEL, the C1
// controls (U+009B starts a sequence as ESC [ does), U+FFFE and U+FFFF are
// written as its \u escapes too, which read back as the same text.
QByteArray jsonForOutput(const QByteArray &json)
{
    if (!isatty(STDOUT_FILENO))
        return json;
    const QString text = QString::fromUtf8(json);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x7f && u <= 0x9f) || u == 0xfffe || u == 0xffff)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toUtf8();
}

// The options, each as the one spelling that names it.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption forwarding{QStringLiteral("forwarding")};
    QCommandLineOption branchPrediction{QStringLiteral("branch-prediction")};
    QCommandLineOption delayedBranch{QStringLiteral("delayed-branch")};
    QCommandLineOption dependence{QStringLiteral("dependence")};
    QCommandLineOption format{QStringLiteral("format"), QString(), QStringLiteral("FORMAT")};
    QCommandLineOption explain{QStringLiteral("explain")};
    QCommandLineOption compare{QStringLiteral("compare")};
    QCommandLineOption layout{QStringLiteral("layout"), QString(), QStringLiteral("LAYOUT")};
    QCommandLineOption trace{QStringLiteral("trace")};
    QCommandLineOption lite{QStringLiteral("lite")};

    void addTo(QCommandLineParser &parser) const
    {
        for (const QCommandLineOption *o : {&help, &version, &forwarding, &branchPrediction, &delayedBranch,
                                            &dependence, &format, &layout, &explain, &compare, &trace, &lite})
            parser.addOption(*o);
    }
};

QStringList formatNames()
{
    return {"text", "csv", "json", "svg", "html", "markdown"};
}

QStringList layoutNames()
{
    return {"stages", "instructions"};
}

// The last value given to `option`, `fallback` when none; false with a
// message when one of them is not in `allowed`.
bool lastValue(const QCommandLineParser &parser, const QCommandLineOption &option, const QStringList &allowed,
               const QString &fallback, QString *value, QString *error)
{
    const QStringList values = parser.values(option);
    for (const QString &v : values)
        if (!allowed.contains(v)) {
            *error = QStringLiteral("unknown %1 '%2' (%3)")
                         .arg(option.names().first(), v, allowed.join(QStringLiteral(", ")));
            return false;
        }
    *value = values.isEmpty() ? fallback : values.last();
    return true;
}

// How the parser's complaint reads here: an option as it was typed.
QString usageErrorOf(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.first();
        return QStringLiteral("unknown option '%1%2'").arg(name.size() == 1 ? "-" : "--", name);
    }
    // Otherwise a value is missing (only --format and --layout take one) or
    // was given to an option that takes none.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = arguments.mid(1, end < 0 ? -1 : end - 1);
    if (!options.isEmpty() && options.last() == QLatin1String("--format"))
        return QStringLiteral("--format needs a value: %1").arg(formatNames().join(QStringLiteral(", ")));
    if (!options.isEmpty() && options.last() == QLatin1String("--layout"))
        return QStringLiteral("--layout needs a value: %1").arg(layoutNames().join(QStringLiteral(", ")));
    for (const QString &a : options)
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))
            && !a.startsWith(QLatin1String("--format=")) && !a.startsWith(QLatin1String("--layout=")))
            return QStringLiteral("unknown option '%1'").arg(a);
    return parser.errorText();
}

// What the command line asks for, once its arguments are read.
struct Request {
    RunOptions options;
    QString format;
    QString layoutName;
    bool layoutGiven = false;
    QString file;
    bool haveFile = false;
    bool trace = false;
    bool explain = false;
    bool compare = false;
    bool lite = false;
};

// A step either lets the program go on (no value) or ends it with this exit
// status, its message already written.
using Exit = std::optional<int>;

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Reads the arguments into `request`. Asked for help or the version, the rest
// of the line does not matter: that is printed and the program ends.
Exit parse(const QStringList &arguments, Request *request)
{
    QCommandLineParser parser;
    const Options o;
    o.addTo(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString(), QStringLiteral("[FILE]"));
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(o.help))
        return print(usage);
    if (parser.isSet(o.version))
        return print("tavrin-cli " TAVRIN_VERSION_STRING "\n");
    if (!parsed)
        return fail(2, usageErrorOf(parser, arguments));

    QString error;
    if (!lastValue(parser, o.format, formatNames(), QStringLiteral("text"), &request->format, &error)
        || !lastValue(parser, o.layout, layoutNames(), QStringLiteral("stages"), &request->layoutName,
                      &error))
        return fail(2, error);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return fail(2, QStringLiteral("only one FILE may be given"));
    request->file = files.value(0);
    request->haveFile = !files.isEmpty();
    request->layoutGiven = parser.isSet(o.layout);

    request->options.forwarding = parser.isSet(o.forwarding);
    request->options.branchPrediction = parser.isSet(o.branchPrediction);
    request->options.delayedBranch = parser.isSet(o.delayedBranch);
    request->options.dependence = parser.isSet(o.dependence);
    request->trace = parser.isSet(o.trace);
    request->explain = parser.isSet(o.explain);
    request->compare = parser.isSet(o.compare);
    request->lite = parser.isSet(o.lite);
    return {};
}

// The options that do not go together.
Exit validate(const Request &r)
{
    const RunOptions &options = r.options;
    if (r.compare
        && (options.forwarding || options.branchPrediction || options.delayedBranch || options.dependence
            || r.lite || r.explain || r.layoutGiven))
        return fail(2, QStringLiteral("--compare runs every option set itself and takes no other option"));
    if (r.compare && formatNames().indexOf(r.format) > 2)
        return fail(2, QStringLiteral("--compare writes text, csv or json"));
    if (!options.allowed() && !r.lite)
        return fail(2, QStringLiteral("--branch-prediction and --delayed-branch exclude each other"));
    return {};
}

// The application the output needs: an SVG needs fonts, so a GUI one.
std::unique_ptr<QCoreApplication> startApplication(const Request &r, int &argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (r.format == QLatin1String("svg")) {
        // Nothing is shown, whatever display there is, and the platform's
        // notes on starting up are no news for the user.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
        app = std::make_unique<QGuiApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QString());
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    // The model's issue trace is off unless asked for (here, or with
    // QT_LOGGING_RULES="tavrin.pipeline.debug=true").
    if (r.trace)
        QLoggingCategory::setFilterRules(QStringLiteral("tavrin.pipeline.debug=true"));
    return app;
}

// Reads the program as the windows read a file: at most their limit, UTF-8
// only. A pipe or a named FIFO is read like standard input.
Exit readProgram(const Request &r, QStringList *lines)
{
    QFile in;
    const bool fromStdin = !r.haveFile || r.file == QLatin1String("-");
    const QString shown = fromStdin ? QStringLiteral("-") : r.file;
    if (!fromStdin && r.file.isEmpty())
        return fail(1, QStringLiteral("cannot read '': the file name is empty"));
    if (!fromStdin && QFileInfo(r.file).isDir())
        return fail(1, QStringLiteral("cannot read '%1': it is a folder, not a file").arg(shown));
    const bool opened = fromStdin ? in.open(stdin, QIODevice::ReadOnly)
                                  : (in.setFileName(r.file), in.open(QIODevice::ReadOnly));
    if (!opened)
        return fail(1, QStringLiteral("cannot read '%1': %2").arg(shown, in.errorString()));
    const ProgramFile::ReadResult read = ProgramFile::read(in);
    if (!read.ok)
        return fail(1, QStringLiteral("cannot read '%1': %2").arg(shown, read.error));
    *lines = programLines(read.text);
    return {};
}

int printComparison(const Request &r, const QList<OptionSetResult> &rows)
{
    if (r.format == QLatin1String("json"))
        return print(jsonForOutput(QJsonDocument(compareToJson(rows)).toJson(QJsonDocument::Indented)));
    return print(forOutput(r.format == QLatin1String("csv") ? compareToCsv(rows) : compareToText(rows)));
}

int printRun(const Request &r, const RevealedTable &table)
{
    const DiagramLayout layout = r.layoutName == QLatin1String("instructions")
                                     ? DiagramLayout::InstructionRows
                                     : DiagramLayout::StageRows;
    // The documents carry the legend of the colours the build uses.
    const DiagramDocument document{diagramGrid(table, layout),
                                   r.lite ? QList<LegendEntry>() : pipelineLegend(),
                                   statisticsLine(table.stats)};
    const QString &format = r.format;
    if (format == QLatin1String("svg")) {
        QBuffer svg;
        if (!svg.open(QIODevice::WriteOnly) || !DiagramPicture::writeSvg(&svg, document))
            return fail(1, QStringLiteral("cannot make the SVG"));
        return print(svg.data());
    }
    if (format == QLatin1String("json"))
        return print(jsonForOutput(toJsonText(table, layout)));
    if (format == QLatin1String("csv"))
        return print(forOutput(toCsv(table, layout)));
    if (format == QLatin1String("html"))
        return print(forOutput(toHtmlDocument(document)));
    if (format == QLatin1String("markdown"))
        return print(forOutput(toMarkdown(document)));
    return print(forOutput(toText(table, layout, r.explain)));
}

} // namespace

int main(int argc, char **argv)
{
    StandardOutput::holdIfClosed();
    QCoreApplication::setApplicationName(QStringLiteral("tavrin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION_STRING));

    // exercise, check and grade: a teacher's exercise files and a class's submissions
    const QStringList arguments = argumentsOf(argc, argv);
    if (argc > 1 && ExerciseCommands::isCommand(arguments[1])) {
        const QCoreApplication app(argc, argv);
        return ExerciseCommands::run(arguments);
    }

    // Read before the application exists, which may need to know the format.
    Request request;
    if (const Exit done = parse(arguments, &request))
        return *done;
    if (const Exit refused = validate(request))
        return *refused;
    const std::unique_ptr<QCoreApplication> app = startApplication(request, argc, argv);

    QStringList lines;
    if (const Exit unread = readProgram(request, &lines))
        return *unread;
    if (request.compare)
        return printComparison(request, compareOptionSets(lines));
    return printRun(request, computeRun(lines, request.options,
                                        request.lite ? PipelineBuild::Lite : PipelineBuild::Full));
}
