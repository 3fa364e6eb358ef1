/*
 * Switches a pipeline window between its normal and high-contrast colours. Labels are registered
 * with the look they have at that moment, and each switch starts from that stored look, so
 * unticking brings it back. A tick runs through the toggled signal to apply and then into the
 * settings, while restore reads the settings and applies them without the signal.
 */
#include "contrastswitch.h"

#include <QLabel>
#include <QSettings>

#include "colourscheme.h"
#include "genericbutton.h"
#include "stagetablewidget.h"

ContrastSwitch::ContrastSwitch(QWidget *w, StageTableWidget *t)
    : QCheckBox(QStringLiteral("High contrast"))
    , window(w)
    , table(t)
{
    setToolTip(QStringLiteral("Colours in which every text reads at 4.5:1 or better"));
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        apply(on);
        QSettings().setValue(QLatin1String(ColourScheme::SettingsKey), on);
    });
}

QString ContrastSwitch::legendHtml(const QString &text, const ColourScheme::TextLook &look)
{
    // One arg call fills the three markers in a single pass, so a legend text containing "%1"
    // stays as written.
    return QStringLiteral("<span style=\"background-color:%1; color:%2\">&nbsp;%3&nbsp;</span>")
        .arg(look.background.name(), look.text.name(), text.toHtmlEscaped());
}

void ContrastSwitch::addLegend(QLabel *label, const QColor &mark)
{
    labels.append({label, label->palette(), label->text(), mark, true});
}

void ContrastSwitch::addInvalidNote(QLabel *label)
{
    labels.append({label, label->palette(), label->text(), QColor(), false});
}

void ContrastSwitch::restore()
{
    const bool on = QSettings().value(QLatin1String(ColourScheme::SettingsKey), false).toBool();
    // With signals blocked, apply runs exactly once, for an unticked box too, and the value just
    // read is not written back.
    QSignalBlocker quiet(this);
    setChecked(on);
    apply(on);
}

void ContrastSwitch::apply(bool on)
{
    table->setHighContrast(on);
    for (const Label &l : labels) {
        QPalette pal = l.specified;
        if (on && l.legend) {
            const ColourScheme::TextLook look = ColourScheme::cell(true, l.mark);
            l.label->setTextFormat(Qt::RichText);
            l.label->setText(legendHtml(l.text, look));
        } else {
            l.label->setTextFormat(Qt::AutoText);
            l.label->setText(l.text);
            if (on) {
                pal.setColor(QPalette::Text, ColourScheme::invalid(true));
                pal.setColor(QPalette::WindowText, ColourScheme::invalid(true));
            }
        }
        l.label->setPalette(pal);
    }
    const ColourScheme::ButtonLook b = ColourScheme::buttons(on);
    // Searched anew on each switch, so buttons added since the last one are coloured too.
    for (GenericButton *button : window->findChildren<GenericButton *>())
        button->setBColors(b.normal.red(), b.normal.green(), b.normal.blue(), 255, b.hover.red(),
                           b.hover.green(), b.hover.blue(), 255);
    if (alsoApply)
        alsoApply(on);
}
