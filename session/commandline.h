#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class QCommandLineParser;

// The command line of a window program: --help and --version, answered
// without a window, and for the pipeline programs one program FILE to open.
// Usage errors end with status 2, the caller's file errors with status 1;
// each is one line on standard error, after the program's name.
class CommandLine
{
public:
    static constexpr int UsageError = 2;
    static constexpr int FileError = 1;

    CommandLine(const QString &name, const QString &description, bool takesFile);

    // Before the application object exists, so that none of it needs a
    // display: --help or --version anywhere before "--" is answered here, and
    // the rest, the toolkit's own options left aside, is checked as parse()
    // does, a FILE taken. Returns the exit status, or -1 when the program is to
    // go on. (--help-all, which lists the toolkit's options, waits for the
    // application object.)
    int answerEarly(int argc, char **argv, std::FILE *out = stdout, std::FILE *err = stderr);

    // The arguments the application object left (the toolkit's own taken
    // out). False when the program is to end with exitCode().
    bool parse(const QStringList &arguments, std::FILE *out = stdout, std::FILE *err = stderr);
    int exitCode() const { return status; }
    // The FILE given, empty for none.
    QString file() const { return fileArgument; }
    // --exercise FILE and --student ID (the pipeline programs), empty when not given.
    QString exercise() const { return exerciseArgument; }
    QString student() const { return studentArgument; }

    // Reports a failure about the program's input as one line on `err`.
    void fail(const QString &message, std::FILE *err = stderr) const;

private:
    void takeExercise(const QCommandLineParser &parser);
    bool takeFile(const QStringList &positional, std::FILE *err);

    QString programName;
    QString programDescription;
    bool withFile;
    int status = 0;
    QString fileArgument;
    QString exerciseArgument;
    QString studentArgument;
};
