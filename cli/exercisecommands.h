#pragma once

#include <QStringList>

// tavrin-cli's exercise commands, each a thin layer over the exercise library:
//   tavrin-cli exercise FILE [--student ID] [--format text|json] [--answer]
//   tavrin-cli check FILE SUBMISSION [--student ID]
//   tavrin-cli grade FILE DIR [--format csv|json]
namespace ExerciseCommands {

// Whether `word` (the first argument) names one of them.
bool isCommand(const QString &word);
// Runs the command `arguments` name (the program's name first, then the
// command); the exit status.
int run(const QStringList &arguments);

} // namespace ExerciseCommands
