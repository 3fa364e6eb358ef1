#include "keptpalettestyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

// For the length of one drawing call, `option` carries the kept palette equal
// to its own. The options arrive const, but each caller made its own for the
// call, so that lending it another palette and giving its own back is safe.
class KeptPaletteStyle::Kept
{
public:
    Kept(const QStyleOption *o, std::vector<QPalette> &palettes)
        : option(const_cast<QStyleOption *>(o))
    {
        if (!option)
            return;
        for (const QPalette &p : palettes) {
            if (p.cacheKey() == option->palette.cacheKey())
                return;
            if (p == option->palette) {
                own = option->palette;
                option->palette = p;
                lent = true;
                return;
            }
        }
        if (palettes.size() == MaxKept)
            palettes.erase(palettes.begin());
        palettes.push_back(option->palette);
    }
    ~Kept()
    {
        if (lent)
            option->palette = own;
    }
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;

private:
    QStyleOption *option;
    QPalette own;
    bool lent = false;
};

KeptPaletteStyle *KeptPaletteStyle::instance()
{
    // Goes with the application; a later one gets its own.
    static QPointer<KeptPaletteStyle> style;
    if (!style) {
        // Over a style of the program's kind (-style on the command line too).
        style = new KeptPaletteStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

void KeptPaletteStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const Kept kept(option, palettes);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KeptPaletteStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    const Kept kept(option, palettes);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KeptPaletteStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    const Kept kept(option, palettes);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
