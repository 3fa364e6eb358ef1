/*
 * Starts the shared program runner with the reduced window and returns its result as exit code.
 */
#include "litewindow.h"
#include "pipelineprogram.h"

int main(int argc, char *argv[])
{
    return runPipelineProgram<lite::TavrinLiteWindow>(
        argc, argv, QStringLiteral("tavrin-lite"),
        QStringLiteral("Reduced pipeline visualiser: every instruction one cycle behind the previous one."));
}
