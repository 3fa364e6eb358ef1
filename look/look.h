#pragma once

#include <QColor>
#include <QPoint>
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

// tavrin's font slider sets the cells' point size: 0 (the font's own size,
// a size below 1 is not applied) to FontSizeMax, CellFontSize at start.
constexpr int FontSizeMin = 0;
constexpr int FontSizeMax = 14;
constexpr int CellFontSize = 8;
// The stage table's first size in both pipeline windows, before the layout
// gives it its place.
constexpr QSize StageTableSize(1000, 180);
// tavrin's window of the rearranged instructions: its size and where it opens.
constexpr QSize RearrangedSize(350, 150);
constexpr QPoint RearrangedPosition(300, 150);

// brisku's controls: the network's nodes at start, the drop rate's sliders
// (a percentage) and the run length's (seconds), the latter two with their
// starting values, and the size of each slider's number display.
constexpr int StartNodes = 10;
constexpr int DropRateMax = 100;
constexpr int StartDropRate = 5;
constexpr int RunLengthMax = 1800;
constexpr int StartRunLength = 60;
constexpr QSize NumberDisplayMax(40, 50);

// The pipeline table reveals one cycle column per frame.
constexpr int FrameMs = 200;
// A presence node switches state after a random 0 .. SwitchIntervalMs - 1 ms.
constexpr int SwitchIntervalMs = 4000;

} // namespace Look
