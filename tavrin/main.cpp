/*
 * Starts the shared program runner with the full window and returns its result.
 */
#include "pipelineprogram.h"
#include "tavrinwindow.h"

int main(int argc, char *argv[])
{
    return runPipelineProgram<TavrinWindow>(argc, argv, QStringLiteral("tavrin"),
                                            QStringLiteral("Five-stage MIPS pipeline visualiser."));
}
