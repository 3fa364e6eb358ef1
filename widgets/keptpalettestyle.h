#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <vector>

// The program's style, handed one palette object for all equal palettes.
// The style keeps what it draws in the pixmap cache under the name of the
// palette object it was given, and a style sheet (the colour buttons') or a
// header section's own brushes make a palette object for every paint: each
// paint of the same button added an entry, and the toolkit keeps the name of
// every entry it drops, so that each Start and each tick of the reveal kept
// a little memory for good.
class KeptPaletteStyle : public QProxyStyle
{
public:
    // One for the whole program, for widgets to setStyle() with.
    static KeptPaletteStyle *instance();
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The palettes kept: a few colour sets, as the windows have.
    static constexpr std::size_t MaxKept = 32;
    std::size_t kept() const { return palettes.size(); }

private:
    class Kept;
    mutable std::vector<QPalette> palettes;
};
