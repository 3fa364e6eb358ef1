#include "colourscheme.h"

#include <cmath>

#include "look.h"
#include "runmodel.h"

namespace ColourScheme {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TextLook cell(bool highContrast, const QColor &mark)
{
    const QColor m = mark.toRgb();
    if (!highContrast || m == CellColor::normal())
        return {m, White};
    // The mark stays, as the background; the text takes whichever of black
    // and white reads better on it.
    return {contrast(Black, m) >= contrast(White, m) ? Black : White, m};
}

ButtonLook buttons(bool highContrast)
{
    // Under the pointer the specified light blue leaves white text at 3.2:1;
    // a navy keeps the change visible and the text readable.
    return {Look::ButtonBlue, highContrast ? QColor(0, 0, 128) : Look::ButtonHoverBlue,
            Look::ButtonClickedBlue, White};
}

QColor invalid(bool highContrast)
{
    // Pure red on white is 4.0:1.
    return highContrast ? QColor(192, 0, 0) : QColor(255, 0, 0);
}

} // namespace ColourScheme
