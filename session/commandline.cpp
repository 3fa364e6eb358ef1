/*
 * Handles a window program's arguments in two passes. answerEarly() works on the raw argv before
 * an application object exists: it skips the toolkit's options, answers help and version, and
 * otherwise checks the rest and returns -1 to go on. parse() repeats the check on the list the
 * application object left and sets the results anew. Both build the same Parser and share
 * takeExercise() and takeFile(), which fill the fields the getters return; a usage error is
 * printed by fail() and leaves UsageError in status.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "tavrinversion.h"

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The option set both passes share. parser stands first because the initialisers of help and
// version call it; exercise and student, though declared below the constructor, are initialised
// before its body adds them.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;

    Parser(const QString &description, bool withFile)
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
    {
        parser.setApplicationDescription(description);
        if (withFile) {
            parser.addPositionalArgument(QStringLiteral("FILE"),
                                         QStringLiteral("A program (.s or .asm, UTF-8) to open at start."),
                                         QStringLiteral("[FILE]"));
            parser.addOption(exercise);
            parser.addOption(student);
        }
    }
    QCommandLineOption exercise{
        QStringLiteral("exercise"),
        QStringLiteral("An exercise file (TOML) to open at start, beside the window."),
        QStringLiteral("EXERCISE")};
    QCommandLineOption student{QStringLiteral("student"),
                               QStringLiteral("The student's identifier, which picks their own program."),
                               QStringLiteral("ID")};
};

// How many arguments from `a` on the toolkit's application object takes as
// its own (X11's options among them), 0 for none of its options.
int toolkitArguments(const QByteArray &a)
{
    static const QByteArrayList withValue{"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowtitle",
                                          "title",
                                          "qwindowicon",
                                          "icon",
                                          "session",
                                          "display",
                                          "name",
                                          "visual",
                                          "style",
                                          "stylesheet",
                                          "qmljsdebugger"};
    static const QByteArrayList joinedValue{"style=", "stylesheet=", "qmljsdebugger="};
    static const QByteArrayList switches{"reverse", "widgetcount", "nograb", "dograb", "testability"};
    if (!a.startsWith('-'))
        return 0;
    // One dash or two make no difference: -style and --style both become style, which takes the
    // next argument as its value (2), while -style=fusion holds its own (1).
    const QByteArray name = a.mid(a.startsWith("--") ? 2 : 1);
    if (withValue.contains(name))
        return 2;
    if (switches.contains(name))
        return 1;
    for (const QByteArray &prefix : joinedValue)
        if (name.startsWith(prefix))
            return 1;
    return 0;
}

} // namespace

CommandLine::CommandLine(const QString &name, const QString &description, bool takesFile)
    : programName(name)
    , programDescription(description)
    , withFile(takesFile)
{
}

int CommandLine::answerEarly(int argc, char **argv, std::FILE *out, std::FILE *err)
{
    bool help = false, version = false;
    QStringList own{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // From here on everything is positional, so a --help after -- is not a request for help;
        // the -- itself is passed on so that the parser sees it the same way.
        if (a == "--") {
            for (; i < argc; ++i)
                own << QString::fromLocal8Bit(argv[i]);
            break;
        }
        // --help-all lists the toolkit's options too, which only its
        // application object knows: answered by parse().
        help = help || a == "--help" || a == "-h" || a == "-?";
        version = version || a == "--version" || a == "-v";
        if (const int taken = toolkitArguments(a)) {
            // Skips the option's value as well: in "-title --help" the --help is a title and asks
            // for nothing. With the value absent, i passes argc and the loop ends.
            i += taken - 1;
            continue;
        }
        own << QString::fromLocal8Bit(a);
    }
    // When either was asked for, the arguments are not parsed, so a mistake among them goes
    // unreported.
    if (!help && !version) {
        Parser p(programDescription, withFile);
        // parse() only reports errors, where process() would print them and exit by itself.
        if (!p.parser.parse(own)) {
            fail(p.parser.errorText(), err);
            return status = UsageError;
        }
        if (p.parser.isSet(QStringLiteral("help-all")))
            return -1;
        takeExercise(p.parser);
        return takeFile(p.parser.positionalArguments(), err) ? -1 : status;
    }
    // The help text names the program as it was called; that needs an
    // application object, one that opens no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION_STRING));
    Parser p(programDescription, withFile);
    if (help)
        print(out, p.parser.helpText());
    else
        print(out,
              programName + QLatin1Char(' ') + QStringLiteral(TAVRIN_VERSION_STRING) + QLatin1Char('\n'));
    return 0;
}

bool CommandLine::parse(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    Parser p(programDescription, withFile);
    // Anything answerEarly() left is dropped, so exitCode() and file() speak for this call alone.
    status = 0;
    fileArgument.clear();
    if (!p.parser.parse(arguments)) {
        fail(p.parser.errorText(), err);
        status = UsageError;
        return false;
    }
    if (p.parser.isSet(QStringLiteral("help-all"))) {
        // Prints the help with the toolkit's options and ends the program.
        p.parser.process(arguments);
        return false;
    }
    if (p.parser.isSet(p.help) || p.parser.isSet(p.version)) {
        if (p.parser.isSet(p.help))
            print(out, p.parser.helpText());
        else
            print(out,
                  programName + QLatin1Char(' ') + QStringLiteral(TAVRIN_VERSION_STRING) + QLatin1Char('\n'));
        // status is still 0 here, so the program ends as a success.
        return false;
    }
    takeExercise(p.parser);
    return takeFile(p.parser.positionalArguments(), err);
}

void CommandLine::takeExercise(const QCommandLineParser &parser)
{
    exerciseArgument.clear();
    studentArgument.clear();
    // Without a FILE the two options were never added, and the parser must not be asked about
    // them.
    if (!withFile)
        return;
    // Of a repeated option the last counts: --exercise a --exercise b gives b.
    const QStringList exercises = parser.values(QStringLiteral("exercise"));
    const QStringList students = parser.values(QStringLiteral("student"));
    exerciseArgument = exercises.isEmpty() ? QString() : exercises.last();
    studentArgument = students.isEmpty() ? QString() : students.last();
}

bool CommandLine::takeFile(const QStringList &positional, std::FILE *err)
{
    if (positional.size() > (withFile ? 1 : 0)) {
        fail(withFile ? QStringLiteral("one FILE at most, %1 given").arg(positional.size())
                      : QStringLiteral("no arguments expected, \"%1\" given").arg(positional.first()),
             err);
        status = UsageError;
        return false;
    }
    // value(0) gives an empty string when no FILE was named.
    fileArgument = positional.value(0);
    return true;
}

void CommandLine::fail(const QString &message, std::FILE *err) const
{
    // Line breaks and runs of blanks become single spaces, which keeps the report on one line.
    QString line = message.simplified();
    print(err, programName + QStringLiteral(": ") + line + QLatin1Char('\n'));
}
