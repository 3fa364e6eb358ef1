#include "runchart.h"

#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>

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
QValueAxis *axis(QChart *chart, const QString &format, const QColor &colour, Qt::Alignment side)
{
    auto *a = new QValueAxis;
    a->setLabelsColor(colour);
    a->setLabelFormat(format);
    a->setTickCount(5);
    chart->addAxis(a, side);
    return a;
}

// An upper bound with a little room above the largest value.
double top(double largest)
{
    return largest > 0 ? largest * 1.1 : 1.0;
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
    delay = line(chart, QStringLiteral("Delay ms"), green);
    stale = line(chart, QStringLiteral("Stale %"), red);

    seconds = axis(chart, QStringLiteral("%d"), Qt::black, Qt::AlignBottom);
    seconds->setTitleText(QStringLiteral("Second"));
    rateAxis = axis(chart, QStringLiteral("%.0f"), blue, Qt::AlignLeft);
    delayAxis = axis(chart, QStringLiteral("%.2g"), green, Qt::AlignRight);
    staleAxis = axis(chart, QStringLiteral("%.0f"), red, Qt::AlignRight);
    staleAxis->setRange(0, 100);
    for (auto [series, values] : {std::pair{rate, rateAxis}, {delay, delayAxis}, {stale, staleAxis}}) {
        series->attachAxis(seconds);
        series->attachAxis(values);
    }

    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(QStringLiteral("Chart of the run: message rate, notification delay, stale views"));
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
    seconds->setRange(0, std::max({1, runLength, int(rows.size())}));
    rateAxis->setRange(0, top(maxRate));
    delayAxis->setRange(0, top(maxDelay));
}
