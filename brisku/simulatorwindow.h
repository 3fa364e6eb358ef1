#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "zelvonodedriver.h"

class QGridLayout;
class QLabel;
class QLCDNumber;
class QPushButton;
class QSlider;
class QSpinBox;

namespace brisku {

class RandomSource;
class RunChart;

// The simulator's window: controls along the top, the network below, the
// status labels to its right, and beside them the seed, the dropped count,
// the run's chart and its export. Built whole by the constructor and wired; the
// caller shows it. The members are in the order they must be destroyed in
// reverse: the driver goes before the window that holds it in its layout.
struct SimulatorWindow {
    explicit SimulatorWindow(RandomSource *random = nullptr);

    QWidget window;
    ZelvoNodeDriver SND;

    QPushButton *StartSimulationButton = nullptr;
    QLabel *max_num_nodes = nullptr;
    QLabel *message_drop_rate = nullptr;
    QLabel *max_simulation_time = nullptr;
    QLCDNumber *MaxNumberOfZelvoNodesBlock = nullptr;
    QLCDNumber *MessageDropRateBlock = nullptr;
    QLCDNumber *SimulationTimeBlock = nullptr;
    QSlider *MaxNodeSlider = nullptr;
    QSlider *MessageDropRateSlider = nullptr;
    QSlider *SimulationTimeSlider = nullptr;
    QLabel *countdown = nullptr;
    QLabel *number_of_messages_per_minute = nullptr;
    QLabel *average_notification_time = nullptr;
    QWidget *run_controls = nullptr; // the seed and the export, in one row
    QLabel *seed_caption = nullptr;
    QSpinBox *SeedBox = nullptr;
    QPushButton *ExportCsvButton = nullptr;
    QLabel *dropped_messages = nullptr;
    RunChart *chart = nullptr;
    QGridLayout *gridLayout = nullptr;

    // Asks where the CSV goes; empty for no file. A file dialog unless replaced.
    std::function<QString()> askCsvPath;
    // Writes the run's per-second series; an error text, or empty on success.
    QString exportCsv(const QString &path) const;
    static const char *const NotificationColumns;

private:
    void showSecond();
    void clearRun();
    void exportAsked();
};

} // namespace brisku
