#include "runchart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace brisku {

namespace {

QLineSeries *line(QChart *chart, const QString &name, const QColor &colour)
{
    auto *series = new QLineSeries;
    series->setName(name);
    series->setPen(QPen(colour, 2));
    chart->addSeries(series);
    return series;
}

// The legend names the lines; each scale is drawn in its line's colour.
QValueAxis *axis(QChart *chart, QValueAxis *a, const QColor &colour, Qt::Alignment side)
{
    a->setLabelsColor(colour);
    chart->addAxis(a, side);
    return a;
}

// A scale from 0 in at most four round steps (1, 2, 2.5 or 5 times a power
// of ten, never finer than least and whole when least is) that holds largest
// with a little room above it: its labels are short and never print one
// value twice.
struct Scale {
    double step = 1;
    int steps = 4;
};

Scale scaleFor(double largest, double least)
{
    const double wanted = std::max(largest * 1.05 / 4, least);
    double power = std::pow(10.0, std::floor(std::log10(wanted)));
    Scale scale;
    for (;; power *= 10)
        for (double m : {1.0, 2.0, 2.5, 5.0})
            if (m * power >= wanted * (1 - 1e-9) && !(least >= 1 && m * power < 10 && m == 2.5)) {
                scale.step = m * power;
                // Held to least: four steps, so the scale still has a middle.
                scale.steps = wanted > least ? int(std::ceil(largest * 1.05 / scale.step - 1e-9)) : 4;
                return scale;
            }
}

// The decimals a step needs to be printed exactly.
int decimalsOf(double step)
{
    int d = 0;
    for (double v = step; d < 6 && std::abs(v - std::round(v)) > 1e-6 * v; v *= 10)
        ++d;
    return d;
}

void setScale(QValueAxis *a, const Scale &scale)
{
    a->setRange(0, scale.step * scale.steps);
    a->setTickCount(scale.steps + 1);
    a->setLabelFormat(QStringLiteral("%.") + QString::number(decimalsOf(scale.step)) + QStringLiteral("f"));
}

// Rates reach tens of thousands a minute: printed in thousands ("25k"),
// they keep to the width a chart of this size gives its left scale.
void setRateScale(QCategoryAxis *a, const Scale &scale)
{
    for (const QString &label : a->categoriesLabels())
        a->remove(label);
    const double top = scale.step * scale.steps;
    const bool thousands = top >= 10000;
    a->setStartValue(0);
    a->setRange(0, top);
    for (int i = 0; i <= scale.steps; ++i) {
        const double v = scale.step * i;
        a->append(thousands && v > 0 ? QString::number(v / 1000, 'g', 4) + QLatin1Char('k')
                                     : QString::number(v, 'f', decimalsOf(scale.step)),
                  v);
    }
}

} // namespace

// Given its chart at once: a view made without one makes a default chart,
// which setChart would release without deleting.
RunChart::RunChart(QWidget *parent)
    : QChartView(new QChart, parent)
{
    QChart *chart = this->chart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));

    const QColor blue(77, 77, 255), green(0, 70, 51), red(199, 35, 25);
    rate = line(chart, QStringLiteral("Rate /min"), blue);
    // The window's delay is the wall-clock time from a broadcast's start to
    // each delivery, the status text's "Notification Time", not a travel time.
    delay = line(chart, QStringLiteral("Notification ms"), green);
    stale = line(chart, QStringLiteral("Stale %"), red);

    seconds = axis(chart, new QValueAxis, Qt::black, Qt::AlignBottom);
    seconds->setTitleText(QStringLiteral("Second"));
    seconds->setTickType(QValueAxis::TicksDynamic);
    seconds->setTickAnchor(0);
    seconds->setLabelFormat(QStringLiteral("%.0f"));
    auto *rates = new QCategoryAxis;
    rates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    rateAxis = axis(chart, rates, blue, Qt::AlignLeft);
    delayAxis = axis(chart, new QValueAxis, green, Qt::AlignRight);
    staleAxis = axis(chart, new QValueAxis, red, Qt::AlignRight);
    setScale(staleAxis, Scale{25, 4});
    for (auto [series, values] : {std::pair{rate, rateAxis}, {delay, delayAxis}, {stale, staleAxis}}) {
        series->attachAxis(seconds);
        series->attachAxis(values);
    }

    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(
        QStringLiteral("Chart of the run: message rate, notification time (wall clock), stale views"));
    showRows({}, 0);
}

void RunChart::showRows(const std::vector<presence::SecondRow> &rows, int runLength)
{
    QList<QPointF> r, d, s;
    double maxRate = 0, maxDelay = 0;
    for (const presence::SecondRow &row : rows) {
        const double x = double(row.second);
        r << QPointF(x, row.ratePerMinute);
        d << QPointF(x, row.delay.mean);
        s << QPointF(x, row.staleShare * 100.0);
        maxRate = std::max(maxRate, row.ratePerMinute);
        maxDelay = std::max(maxDelay, row.delay.mean);
    }
    rate->replace(r);
    delay->replace(d);
    stale->replace(s);
    // The seconds end at the run's end, ticked in whole round steps.
    const int length = std::max({1, runLength, int(rows.size())});
    seconds->setRange(0, length);
    seconds->setTickInterval(scaleFor(length / 1.05, 1).step);
    // Before anything is counted: round empty scales rather than 0..1.
    setRateScale(static_cast<QCategoryAxis *>(rateAxis), maxRate > 0 ? scaleFor(maxRate, 1) : Scale{25, 4});
    setScale(delayAxis, maxDelay > 0 ? scaleFor(maxDelay, 0.001) : Scale{0.25, 4});
}

} // namespace brisku
