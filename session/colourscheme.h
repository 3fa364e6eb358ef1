#pragma once

#include <QColor>

// The window's two colour schemes. The specified one draws each pipeline
// cell's text in the colour that marks it, on white, and the legend alike;
// "High contrast" keeps those colours as backgrounds under black or white
// text, darkens the buttons' hover and the red note, so that every text
// reaches a contrast of at least 4.5:1 on its background.
namespace ColourScheme {

// The contrast ratio of two colours, 1 to 21 (WCAG 2 relative luminance).
double contrast(const QColor &a, const QColor &b);

struct TextLook {
    QColor text;
    QColor background; // white where the window's own shows through
};

// A cell whose model colour is `mark`, and its legend line.
TextLook cell(bool highContrast, const QColor &mark);

struct ButtonLook {
    QColor normal, hover, clicked, text;
};
ButtonLook buttons(bool highContrast);

// The note on invalid lines and the red of the invalid lines themselves.
QColor invalid(bool highContrast);

// The settings key under which the choice is kept.
constexpr const char *SettingsKey = "highContrast";

} // namespace ColourScheme
