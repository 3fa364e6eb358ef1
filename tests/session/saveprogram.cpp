#include <QString>

#include <cstdio>

#include "programfile.h"

// saveprogram FILE TEXT: saves TEXT as FILE, as the windows do.
int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString why = ProgramFile::write(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!why.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(why));
    return why.isEmpty() ? 0 : 1;
}
