#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// How the three programs look and pace themselves: the font family of every
// text, the size of the main windows, the blues of cells, buttons and badges,
// and the clocks.
namespace Look {

inline QString fontFamily()
{
    return QStringLiteral("Times");
}

// Each program's main window.
constexpr QSize WindowSize(1200, 1000);

// An ordinary pipeline cell, the colour button's hover before any is set, an
// online badge.
constexpr QColor Blue(0, 0, 255);
// The command buttons of the pipeline windows: at rest, under the pointer,
// and once clicked.
constexpr QColor ButtonBlue(0, 0, 230);
constexpr QColor ButtonHoverBlue(30, 144, 255);
constexpr QColor ButtonClickedBlue(0, 0, 200);

// The pipeline table reveals one cycle column per frame.
constexpr int FrameMs = 200;
// A presence node switches state after a random 0 .. SwitchIntervalMs - 1 ms.
constexpr int SwitchIntervalMs = 4000;

} // namespace Look
