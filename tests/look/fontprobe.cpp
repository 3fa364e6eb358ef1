// fontprobe [--warm-up]: prints the face, size and text widths the toolkit
// gives the windows' fonts, with fontconfig read on the start-up thread
// (--warm-up, as the programs start) or by the toolkit itself.

#include "fontconfigwarmup.h"
#include "look.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char **argv)
{
    std::optional<Look::FontconfigWarmUp> fonts;
    if (argc > 1 && std::strcmp(argv[1], "--warm-up") == 0)
        fonts.emplace();
    QGuiApplication app(argc, argv);
    if (fonts)
        fonts->wait();
    const QString text = QStringLiteral("Start Pipeline -- FORWARDED INSTRUCTIONS 0123456789");
    for (const QFont &font : {QFont(), QFont(Look::fontFamily(), 10, QFont::Bold),
                              QFont(Look::fontFamily(), 14, QFont::DemiBold), QFont(Look::fontFamily(), 8)}) {
        const QFontInfo info(font);
        const QFontMetrics metrics(font);
        std::printf("%s|%s|%d|%d|%d\n", qPrintable(info.family()), qPrintable(info.styleName()),
                    info.pixelSize(), metrics.horizontalAdvance(text), metrics.height());
    }
    return 0;
}
