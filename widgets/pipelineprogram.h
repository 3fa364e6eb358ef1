#pragma once

#include <QApplication>
#include <QString>

#include "commandline.h"
#include "programfile.h"
#include "programfiles.h"

// main of a pipeline program: the command line (--help, --version, FILE),
// then the window, with FILE's text in the editor. A FILE that cannot be
// read ends the program before any window opens.
template <class Window>
int runPipelineProgram(int argc, char **argv, const QString &name, const QString &description)
{
    CommandLine commandLine(name, description, true);
    if (const int answered = commandLine.answerEarly(argc, argv); answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("tavrin"));
    QCoreApplication::setApplicationName(name);
    if (!commandLine.parse(QCoreApplication::arguments()))
        return commandLine.exitCode();
    ProgramFile::ReadResult program;
    if (!commandLine.file().isEmpty()) {
        program = ProgramFile::read(commandLine.file());
        if (!program.ok) {
            commandLine.fail(ProgramFile::readFailure(commandLine.file(), program.error));
            return CommandLine::FileError;
        }
    }
    Window w(&app);
    if (program.ok)
        w.programFiles->adopt(commandLine.file(), program.text);
    w.window.show();
    return app.exec();
}
