#pragma once

#include <QApplication>
#include <QString>

#include "commandline.h"
#include "exercise.h"
#include "fontconfigwarmup.h"
#include "programfile.h"
#include "programfiles.h"
#include "variant.h"

// main of a pipeline program: the command line (--help, --version, FILE),
// then the window, with FILE's text in the editor. A FILE that cannot be
// read ends the program before the toolkit starts, so without a display too.
template <class Window>
int runPipelineProgram(int argc, char **argv, const QString &name, const QString &description)
{
    CommandLine commandLine(name, description, true);
    if (const int answered = commandLine.answerEarly(argc, argv); answered >= 0)
        return answered;
    Look::FontconfigWarmUp fonts;
    const QString file = commandLine.file();
    ProgramFile::ReadResult program;
    if (!file.isEmpty()) {
        program = ProgramFile::read(file);
        if (!program.ok) {
            commandLine.fail(ProgramFile::readFailure(file, program.error));
            return CommandLine::FileError;
        }
    }
    // An exercise is read here too, and the student's identifier checked.
    const QString exercise = commandLine.exercise();
    if (!exercise.isEmpty()) {
        const ExerciseFile::ReadResult read = ExerciseFile::read(exercise);
        if (!read.ok) {
            commandLine.fail(read.error);
            return CommandLine::FileError;
        }
    }
    if (!commandLine.student().isEmpty()) {
        const QString problem = studentIdProblem(commandLine.student());
        if (!problem.isEmpty()) {
            commandLine.fail(QStringLiteral("--student: ") + problem);
            return CommandLine::UsageError;
        }
    }
    QApplication app(argc, argv);
    fonts.wait();
    QCoreApplication::setOrganizationName(QStringLiteral("tavrin"));
    QCoreApplication::setApplicationName(name);
    if (!commandLine.parse(QCoreApplication::arguments()))
        return commandLine.exitCode();
    Window w(&app);
    if (program.ok)
        w.programFiles->adopt(file, program.text, program.byteOrderMark);
    w.window.show();
    if (!exercise.isEmpty())
        w.openExercise(exercise, commandLine.student());
    return app.exec();
}
