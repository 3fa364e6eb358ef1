/*
 * Splits the program text into lines and hands them to computeRun().
 */
#include "exerciserun.h"

#include "run.h"

RevealedTable runExerciseProgram(const QString &program, const RunOptions &options, bool lite)
{
    return computeRun(programLines(program), options, lite ? PipelineBuild::Lite : PipelineBuild::Full);
}
