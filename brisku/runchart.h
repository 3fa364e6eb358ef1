#pragma once

#include <QChartView>

#include <vector>

#include "statistics.h"

class QLineSeries;
class QValueAxis;

namespace brisku {

// The run's seconds as three lines: the message rate (delivered per minute
// since the run started, as the status text), the mean notification time of
// each second (wall clock, from a broadcast's start to each delivery) and
// the share of stale views, each on its own scale.
class RunChart : public QChartView
{
    Q_OBJECT

public:
    explicit RunChart(QWidget *parent = nullptr);

    // Draws the rows anew; the time axis spans at least the run's length.
    void showRows(const std::vector<presence::SecondRow> &rows, int runLength);

    QLineSeries *rate = nullptr;
    QLineSeries *delay = nullptr;
    QLineSeries *stale = nullptr;
    QValueAxis *seconds = nullptr;
    QValueAxis *rateAxis = nullptr; // a QCategoryAxis: its labels may be in thousands
    QValueAxis *delayAxis = nullptr;
    QValueAxis *staleAxis = nullptr;
};

} // namespace brisku
