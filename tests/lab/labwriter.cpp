// Adds submissions to the store at ARGV[1] as fast as it can, printing each
// one's id once add() has answered success, until it is killed or has added
// ARGV[2] of them. The store's test kills it in the middle of that burst.

#include "store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: lab-writer ADDRESS COUNT\n", stderr);
        return 2;
    }
    QString error;
    auto store = lab::Store::open(QString::fromLocal8Bit(argv[1]), &error);
    if (!store) {
        std::fprintf(stderr, "lab-writer: %s\n", qPrintable(error));
        return 1;
    }
    const int count = QByteArray(argv[2]).toInt();
    for (int i = 0; i < count; ++i) {
        lab::Submission s;
        s.exercise = QStringLiteral("load-use");
        s.student = QStringLiteral("s%1").arg(i % 300);
        s.mode = QStringLiteral("answer");
        s.body = QByteArray("cycles = ") + QByteArray::number(i) + '\n';
        s.score = i % 2;
        s.outOf = 1;
        if (s.score == 0)
            s.failed << QStringLiteral("cycles");
        lab::Failure failure;
        if (!store->add(s, &failure, &error)) {
            std::fprintf(stderr, "lab-writer: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%lld\n", s.id);
        std::fflush(stdout);
    }
    return 0;
}
