#pragma once

#include <QWidget>

#include "zelvonodedriver.h"

class QGridLayout;
class QLabel;
class QLCDNumber;
class QPushButton;
class QSlider;
class RandomSource;

// The simulator's window: controls along the top, the network below, the
// status labels to its right. Built whole by the constructor and wired; the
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
    QGridLayout *gridLayout = nullptr;
};
