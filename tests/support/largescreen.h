#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

// The offscreen platform's screen is 800 x 800, smaller than the windows: a
// point off every screen reaches no widget, and no window can open beside
// another. A test that needs the room gets one screen as large as that of
// scripts/test --xvfb (1600 x 1200) instead, with this in place of QTEST_MAIN.
#define TAVRIN_TEST_MAIN_LARGE_SCREEN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QTemporaryFile screens;                                                                              \
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {                                   \
            screens.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1600,)"                 \
                          R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");        \
            screens.close();                                                                                 \
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));     \
        }                                                                                                    \
        QApplication app(argc, argv);                                                                        \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
