/*
 * Builds the simulator's window, wires its controls to the node driver and keeps the chart, the
 * dropped count and the export button in step with the run. Slider and seed changes go to the
 * driver, whose signals bring the status texts back to the labels. A recorded second makes the
 * window read the driver's series again, and a run start empties the display. The export writes
 * that same series to a file. Order matters in the constructor: some start values are set before
 * their signals are connected, others after.
 */
#include "simulatorwindow.h"

#include "report.h"
#include "runchart.h"

#include "look.h"
#include "windowfit.h"

#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>

namespace brisku {

namespace {

QLCDNumber *numberDisplay(int digits)
{
    auto *display = new QLCDNumber(digits);
    display->setMaximumSize(Look::NumberDisplayMax);
    return display;
}

} // namespace

// The export's delay columns: wall-clock notification times, named apart from
// brisku-cli's simulated travel times (delay_ms).
const char *const SimulatorWindow::NotificationColumns = "notification_ms";

namespace {

// Wide enough to aim at a value, whatever the labels beside it need.
constexpr int SliderMinimumWidth = 100;

// A new slider already stands at 0, so a later setValue(0) changes nothing and emits no
// valueChanged.
QSlider *horizontalSlider(int maximum)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, maximum);
    slider->setMinimumWidth(SliderMinimumWidth);
    return slider;
}

// Captions and status texts fold onto a second line rather than squeezing the
// sliders or widening the window, in whatever font "Times" turns out to be.
QLabel *foldingLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The driver is the window's child from the start: setTable shows it, and
// without a parent that would open the grid of nodes as a window of its own,
// for a moment, before the layout takes it in.
SimulatorWindow::SimulatorWindow(RandomSource *random)
    : SND(&window, random)
{
    window.resize(Look::WindowSize);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    window.setPalette(palette);

    // This first network is made before the seed box exists, so it cannot depend on the box's
    // value.
    SND.setTable(Look::StartNodes);

    StartSimulationButton = new QPushButton;
    StartSimulationButton->setFont(QFont(Look::fontFamily(), 13, QFont::Bold, false));
    const QColor &blue = Look::Blue;
    // The colour is spelled out from Look::Blue, which the online badges of the nodes use too, so
    // a change there recolours both.
    StartSimulationButton->setStyleSheet(QStringLiteral("background-color: rgb(")
                                         + QString::number(blue.red()) + QStringLiteral(",")
                                         + QString::number(blue.green()) + QStringLiteral(",")
                                         + QString::number(blue.blue()) + QStringLiteral(")"));
    // The window holds its own copy of the palette, so changing it here leaves the window as it
    // was.
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    StartSimulationButton->setPalette(palette);
    StartSimulationButton->setText(QStringLiteral("Start Simulation"));
    QObject::connect(StartSimulationButton, &QPushButton::clicked, &SND, &ZelvoNodeDriver::StartSimulation);

    // The first value is set before wiring, so it does not rebuild the network made above.
    max_num_nodes = foldingLabel(QStringLiteral("Maximum Number of Nodes"));
    MaxNumberOfZelvoNodesBlock = numberDisplay(3);
    MaxNodeSlider = horizontalSlider(ZelvoNodeDriver::NodeLimit);
    MaxNodeSlider->setValue(Look::StartNodes);
    // Set by hand because the slider already has its value and the display is not connected to it
    // yet.
    MaxNumberOfZelvoNodesBlock->display(Look::StartNodes);
    QObject::connect(MaxNodeSlider, &QSlider::valueChanged, MaxNumberOfZelvoNodesBlock,
                     qOverload<int>(&QLCDNumber::display));
    QObject::connect(MaxNodeSlider, &QSlider::valueChanged, &SND, &ZelvoNodeDriver::ChangeNumberOfZelvoNodes);

    message_drop_rate = foldingLabel(QStringLiteral("Message Drop Rate"));
    MessageDropRateBlock = numberDisplay(3);
    MessageDropRateSlider = horizontalSlider(Look::DropRateMax);
    QObject::connect(MessageDropRateSlider, &QSlider::valueChanged, MessageDropRateBlock,
                     qOverload<int>(&QLCDNumber::display));
    QObject::connect(MessageDropRateSlider, &QSlider::valueChanged, &SND,
                     &ZelvoNodeDriver::ChangeMessageDropRate);
    // Unlike the node slider, this one is set after wiring, so a single call updates both the
    // display and the driver. A start value of 0 would reach neither, as the slider would not have
    // moved.
    MessageDropRateSlider->setValue(Look::StartDropRate);

    // Four digits: the run length goes up to 1800 seconds.
    max_simulation_time = foldingLabel(QStringLiteral("Simulation Time (seconds)"));
    SimulationTimeBlock = numberDisplay(4);
    SimulationTimeSlider = horizontalSlider(Look::RunLengthMax);
    QObject::connect(SimulationTimeSlider, &QSlider::valueChanged, SimulationTimeBlock,
                     qOverload<int>(&QLCDNumber::display));
    QObject::connect(SimulationTimeSlider, &QSlider::valueChanged, &SND,
                     &ZelvoNodeDriver::SetSimulationTimer);
    // The countdown label is connected only further down, so a text the driver sends in answer to
    // this call would not reach it; the label opens with the literal it is made with.
    SimulationTimeSlider->setValue(Look::StartRunLength);

    const QFont statusFont(Look::fontFamily(), 12, QFont::Bold);
    // One palette serves the four status labels in turn. setPalette copies it, so recolouring it
    // for the next label does not touch the earlier ones.
    QPalette pal;

    countdown = foldingLabel(QStringLiteral("Time Left: 60 seconds"));
    countdown->setFont(statusFont);
    pal.setColor(QPalette::WindowText, QColor(199, 35, 25, 255));
    countdown->setPalette(pal);
    QObject::connect(&SND, &ZelvoNodeDriver::countdownalert, countdown, &QLabel::setText);

    number_of_messages_per_minute = foldingLabel(QStringLiteral("Message Rate: 0.00 messages/minute"));
    number_of_messages_per_minute->setFont(statusFont);
    // The same blue as the chart's rate line, just as the notification label below shares the
    // green of the notification line. Change label and line together, or the colours stop
    // matching.
    pal.setColor(QPalette::WindowText, QColor(77, 77, 255, 255));
    number_of_messages_per_minute->setPalette(pal);
    QObject::connect(&SND, &ZelvoNodeDriver::messagealert, number_of_messages_per_minute, &QLabel::setText);

    average_notification_time = foldingLabel(QStringLiteral("Average Notification Time: 0.0 ms"));
    average_notification_time->setFont(statusFont);
    pal.setColor(QPalette::WindowText, QColor(0, 70, 51, 255));
    average_notification_time->setPalette(pal);
    QObject::connect(&SND, &ZelvoNodeDriver::notificationtimealert, average_notification_time,
                     &QLabel::setText);

    // Beside the specified controls: the seed of the next build, the run's
    // export, its dropped messages and its chart.
    seed_caption = new QLabel(QStringLiteral("Seed"));
    SeedBox = new QSpinBox;
    SeedBox->setRange(0, 999999999);
    SeedBox->setValue(1);
    SeedBox->setAccessibleName(QStringLiteral("Seed of the next network"));
    SeedBox->setToolTip(
        QStringLiteral("The network the next build draws, and its drops, follow from this number"));
    seed_caption->setBuddy(SeedBox);
    // The box got its value before the connection below, so the driver is told once by hand. Later
    // edits arrive through the signal, while typing too: entering 42 over a selected number sends
    // 4 and then 42.
    SND.SetSeed(SeedBox->value());
    QObject::connect(SeedBox, qOverload<int>(&QSpinBox::valueChanged), &SND, &ZelvoNodeDriver::SetSeed);

    ExportCsvButton = new QPushButton(QStringLiteral("Export CSV\u2026"));
    ExportCsvButton->setToolTip(QStringLiteral("Save the run's per-second series as a CSV file"));
    ExportCsvButton->setEnabled(false);
    // SimulatorWindow is not a QObject, so window stands in as the receiver, and the connection
    // ends when window is destroyed.
    QObject::connect(ExportCsvButton, &QPushButton::clicked, &window, [this] { exportAsked(); });
    askCsvPath = [this] {
        return QFileDialog::getSaveFileName(&window, QStringLiteral("Export CSV"),
                                            QStringLiteral("brisku-run.csv"),
                                            QStringLiteral("CSV files (*.csv)"));
    };

    run_controls = new QWidget;
    auto *runRow = new QHBoxLayout(run_controls);
    runRow->setContentsMargins(0, 0, 0, 0);
    runRow->addWidget(seed_caption);
    runRow->addWidget(SeedBox);
    runRow->addStretch(1);
    runRow->addWidget(ExportCsvButton);

    dropped_messages = foldingLabel(QStringLiteral("Dropped Messages: 0"));
    dropped_messages->setFont(statusFont);
    pal.setColor(QPalette::WindowText, QColor(80, 80, 80, 255));
    dropped_messages->setPalette(pal);

    chart = new RunChart;
    chart->setMinimumSize(340, 260);
    chart->showRows({}, SND.SimulationTimer); // the empty chart spans the run to come
    QObject::connect(&SND, &ZelvoNodeDriver::secondRecorded, &window, [this] { showSecond(); });
    QObject::connect(&SND, &ZelvoNodeDriver::runStarted, &window, [this] { clearRun(); });

    gridLayout = new QGridLayout;
    gridLayout->addWidget(StartSimulationButton, 0, 0, 1, 1);
    gridLayout->addWidget(max_num_nodes, 0, 1, 1, 1);
    gridLayout->addWidget(MaxNumberOfZelvoNodesBlock, 0, 2, 1, 1);
    gridLayout->addWidget(MaxNodeSlider, 0, 3, 1, 1);
    gridLayout->addWidget(message_drop_rate, 0, 7, 1, 1);
    gridLayout->addWidget(MessageDropRateBlock, 0, 8, 1, 1);
    gridLayout->addWidget(MessageDropRateSlider, 0, 9, 1, 1);
    gridLayout->addWidget(max_simulation_time, 0, 10, 1, 1);
    gridLayout->addWidget(SimulationTimeBlock, 0, 11, 1, 1);
    // Spans columns 12 to 26 and so reaches over column 13, which holds the status texts and the
    // chart in the rows below.
    gridLayout->addWidget(SimulationTimeSlider, 0, 12, 1, 15);
    // Takes rows 1 to 8 and columns 0 to 11. Column 13 fills the same rows, from the run controls
    // in row 1 to the chart in rows 6 to 8, so both sides end level.
    gridLayout->addWidget(&SND, 1, 0, 8, 12);
    gridLayout->addWidget(countdown, 2, 13, 1, 1);
    gridLayout->addWidget(number_of_messages_per_minute, 3, 13, 1, 1);
    gridLayout->addWidget(average_notification_time, 4, 13, 1, 1);
    gridLayout->addWidget(run_controls, 1, 13, 1, 1);
    gridLayout->addWidget(dropped_messages, 5, 13, 1, 1);
    gridLayout->addWidget(chart, 6, 13, 3, 1);
    // Room to spare goes to the status texts, so they fold only when they must.
    gridLayout->setColumnStretch(13, 1);
    // Installing the layout makes window the parent of the widgets created above without one, and
    // window deletes them from then on.
    window.setLayout(gridLayout);
    Look::fitWindowToScreen(window);
}

// Hands the chart the whole series instead of one new point, because its scales follow the largest
// values among all rows and may change with any second.
void SimulatorWindow::showSecond()
{
    const std::vector<presence::SecondRow> &rows = SND.series.rows();
    chart->showRows(rows, SND.SimulationTimer);
    dropped_messages->setText(QStringLiteral("Dropped Messages: ")
                              + QString::number(SND.series.totalDropped()));
    ExportCsvButton->setEnabled(!rows.empty());
}

// Passes an empty list rather than the driver's rows, so the display is cleared whether or not the
// series has been reset when runStarted arrives. Export stays off until a second is recorded.
void SimulatorWindow::clearRun()
{
    chart->showRows({}, SND.SimulationTimer);
    dropped_messages->setText(QStringLiteral("Dropped Messages: 0"));
    ExportCsvButton->setEnabled(false);
}

// QSaveFile collects the data in a temporary file and replaces the target only on commit. The
// early returns therefore leave an existing file at path as it was.
QString SimulatorWindow::exportCsv(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The file is open without QIODevice::Text, so the table's line ends are written unchanged on
    // every platform.
    const std::string table = presence::report::csvTable(SND.series.rows(), NotificationColumns);
    // write returns -1 on failure or the number of bytes taken; either way, anything but the full
    // size counts as an error.
    if (file.write(table.data(), qint64(table.size())) != qint64(table.size()))
        return file.errorString();
    // Buffered data is flushed here, so a full disk may show only now; the result must be checked
    // even after a complete write.
    if (!file.commit())
        return file.errorString();
    return {};
}

void SimulatorWindow::exportAsked()
{
    // Calling an empty std::function throws, so a cleared askCsvPath is treated like a cancelled
    // dialog: the path is empty and the export ends without a message.
    const QString path = askCsvPath ? askCsvPath() : QString();
    if (path.isEmpty())
        return;
    const QString error = exportCsv(path);
    if (!error.isEmpty())
        QMessageBox::warning(&window, QStringLiteral("Export CSV"),
                             QStringLiteral("The series could not be written to ") + path
                                 + QStringLiteral(": ") + error);
}

} // namespace brisku
