#pragma once

class QScrollArea;
class QWidget;

namespace Look {

// Gives a main window its size, once its layout is installed: WindowSize
// when the available area of its screen holds that, exactly as always; on a
// smaller screen the available area, at its top left, with the window's
// content (its layout and what it holds, at the size it has in a full
// window) in a scroll area that shows a scroll bar only where the content
// does not fit. Returns that scroll area, or null when the window has its
// full size.
QScrollArea *fitWindowToScreen(QWidget &window);

} // namespace Look
