#pragma once

#include "diagram.h"
#include "runoptions.h"

#include <QString>

// The one call through which exercises run a program (the pipeline's
// computeRun): its text, the options and the build; back comes the whole run
// as the window's table stands once every column has been revealed.
RevealedTable runExerciseProgram(const QString &program, const RunOptions &options, bool lite);
