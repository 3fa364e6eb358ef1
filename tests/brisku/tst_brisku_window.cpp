#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "brisku_testing.h"
#include "mainwindow.h"
#include "randomsource.h"
#include "simulatorwindow.h"
#include "zelvonode.h"

class TestSimulatorWindow : public QObject
{
    Q_OBJECT

private slots:
    void startupTextsAndControls();
    void fontsAndColours();
    void statusLabels_data();
    void statusLabels();
    void gridPositions_data();
    void gridPositions();
    void firstNetworkBuiltOnce();
    void controlsDriveTheDriver();
    void startButtonRunsTheLabels();
    void mainWindowForm();
};

void TestSimulatorWindow::startupTextsAndControls()
{
    RandomSource random(21);
    SimulatorWindow w(&random);

    QCOMPARE(w.window.size(), QSize(1200, 1000));
    QVERIFY(w.window.windowTitle().isEmpty());
    QCOMPARE(w.StartSimulationButton->text(), QString("Start Simulation"));
    QCOMPARE(w.max_num_nodes->text(), QString("Maximum Number of Nodes"));
    QCOMPARE(w.message_drop_rate->text(), QString("Message Drop Rate"));
    QCOMPARE(w.max_simulation_time->text(), QString("Simulation Time (seconds)"));

    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->intValue(), 10);
    QCOMPARE(w.MessageDropRateBlock->intValue(), 5);
    QCOMPARE(w.SimulationTimeBlock->intValue(), 60);
    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->digitCount(), 3);
    QCOMPARE(w.MessageDropRateBlock->digitCount(), 3);
    QCOMPARE(w.SimulationTimeBlock->digitCount(), 4); // room for 1800
    QVERIFY(!w.SimulationTimeBlock->checkOverflow(1800));
    for (QLCDNumber *block : {w.MaxNumberOfZelvoNodesBlock, w.MessageDropRateBlock, w.SimulationTimeBlock})
        QCOMPARE(block->maximumSize(), QSize(40, 50));

    const struct {
        QSlider *slider;
        int maximum;
        int value;
    } sliders[] = {
        {w.MaxNodeSlider, 100, 10}, {w.MessageDropRateSlider, 100, 5}, {w.SimulationTimeSlider, 1800, 60}};
    for (const auto &s : sliders) {
        QCOMPARE(s.slider->orientation(), Qt::Horizontal);
        QCOMPARE(s.slider->minimum(), 0);
        QCOMPARE(s.slider->maximum(), s.maximum);
        QCOMPARE(s.slider->value(), s.value);
    }

    QCOMPARE(w.countdown->text(), QString("Time Left: 60 seconds"));
    QCOMPARE(w.number_of_messages_per_minute->text(), QString("Message Rate: 0.00 messages/minute"));
    QCOMPARE(w.average_notification_time->text(), QString("Average Notification Time: 0.0 ms"));

    QCOMPARE(w.SND.MaxNumberOfNodes, 10);
    QCOMPARE(int(w.SND.NodeList.size()), 10);
    QCOMPARE(w.SND.MessageDropRate, 5);
    QCOMPARE(w.SND.SimulationTimer, 60);
    QVERIFY(!w.SND.timerON);
    QVERIFY(w.SND.autoFillBackground());
    QCOMPARE(w.SND.parentWidget(), &w.window);
}

void TestSimulatorWindow::fontsAndColours()
{
    RandomSource random(22);
    SimulatorWindow w(&random);

    QCOMPARE(w.window.palette().color(QPalette::Window), QColor(255, 255, 255, 255));
    const QFont font = w.StartSimulationButton->font();
    QCOMPARE(font.family(), QString("Times"));
    QCOMPARE(font.pointSize(), 13);
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(!font.italic());
    QCOMPARE(w.StartSimulationButton->styleSheet(), QString("background-color: rgb(0,0,255)"));
    QCOMPARE(w.StartSimulationButton->palette().color(QPalette::WindowText), QColor(255, 255, 255, 255));

    // The style sheet paints the button blue.
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QImage button = w.StartSimulationButton->grab().toImage();
    // Under the style the sheet's blue shades into a gradient; most of the face stays blue.
    int blue = 0;
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x) {
            const QColor c(button.pixel(x, y));
            blue += c.blue() >= 150 && c.red() < c.blue() - 80 && c.green() < c.blue() - 80;
        }
    }
    QVERIFY(blue > button.width() * button.height() / 2);
}

void TestSimulatorWindow::statusLabels_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("countdown") << 0 << QColor(199, 35, 25, 255);
    QTest::newRow("message rate") << 1 << QColor(77, 77, 255, 255);
    QTest::newRow("average notification time") << 2 << QColor(0, 70, 51, 255);
}

void TestSimulatorWindow::statusLabels()
{
    QFETCH(int, which);
    QFETCH(QColor, colour);

    RandomSource random(23);
    SimulatorWindow w(&random);
    QLabel *labels[] = {w.countdown, w.number_of_messages_per_minute, w.average_notification_time};
    QLabel *label = labels[which];
    QCOMPARE(label->font().family(), QString("Times"));
    QCOMPARE(label->font().pointSize(), 12);
    QCOMPARE(label->font().weight(), QFont::Bold);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
}

void TestSimulatorWindow::gridPositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");

    QTest::newRow("start button") << "StartSimulationButton" << 0 << 0 << 1 << 1;
    QTest::newRow("node caption") << "max_num_nodes" << 0 << 1 << 1 << 1;
    QTest::newRow("node display") << "MaxNumberOfZelvoNodesBlock" << 0 << 2 << 1 << 1;
    QTest::newRow("node slider") << "MaxNodeSlider" << 0 << 3 << 1 << 1;
    QTest::newRow("drop caption") << "message_drop_rate" << 0 << 7 << 1 << 1;
    QTest::newRow("drop display") << "MessageDropRateBlock" << 0 << 8 << 1 << 1;
    QTest::newRow("drop slider") << "MessageDropRateSlider" << 0 << 9 << 1 << 1;
    QTest::newRow("time caption") << "max_simulation_time" << 0 << 10 << 1 << 1;
    QTest::newRow("time display") << "SimulationTimeBlock" << 0 << 11 << 1 << 1;
    QTest::newRow("time slider") << "SimulationTimeSlider" << 0 << 12 << 1 << 15;
    QTest::newRow("driver") << "SND" << 1 << 0 << 8 << 12;
    QTest::newRow("countdown") << "countdown" << 2 << 13 << 1 << 1;
    QTest::newRow("rate") << "number_of_messages_per_minute" << 3 << 13 << 1 << 1;
    QTest::newRow("average") << "average_notification_time" << 4 << 13 << 1 << 1;
}

void TestSimulatorWindow::gridPositions()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);

    RandomSource random(24);
    SimulatorWindow w(&random);
    const QHash<QString, QWidget *> widgets = {
        {"StartSimulationButton", w.StartSimulationButton},
        {"max_num_nodes", w.max_num_nodes},
        {"MaxNumberOfZelvoNodesBlock", w.MaxNumberOfZelvoNodesBlock},
        {"MaxNodeSlider", w.MaxNodeSlider},
        {"message_drop_rate", w.message_drop_rate},
        {"MessageDropRateBlock", w.MessageDropRateBlock},
        {"MessageDropRateSlider", w.MessageDropRateSlider},
        {"max_simulation_time", w.max_simulation_time},
        {"SimulationTimeBlock", w.SimulationTimeBlock},
        {"SimulationTimeSlider", w.SimulationTimeSlider},
        {"SND", &w.SND},
        {"countdown", w.countdown},
        {"number_of_messages_per_minute", w.number_of_messages_per_minute},
        {"average_notification_time", w.average_notification_time},
    };
    QCOMPARE(w.window.layout(), w.gridLayout);
    QCOMPARE(w.gridLayout->count(), int(widgets.size()));
    QWidget *widget = widgets.value(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &w.window);
    const int index = w.gridLayout->indexOf(widget);
    QVERIFY(index >= 0);
    QCOMPARE(w.gridLayout->itemAt(index)->alignment(), Qt::Alignment());
    int r = -1, c = -1, rs = 0, cs = 0;
    w.gridLayout->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, columnSpan);
}

void TestSimulatorWindow::firstNetworkBuiltOnce()
{
    // Setting the node slider's first value must not draw a second network.
    RandomSource random(25);
    SimulatorWindow w(&random);
    RandomSource twin(25);
    int matrix[10][10];
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            matrix[r][c] = matrix[c][r] = twin.below(2);
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            if (a != b)
                QCOMPARE(w.SND.buddyMatrix[a][b], matrix[a][b]);
    for (ZelvoNode *node : w.SND.NodeList)
        QCOMPARE(node->switchingRate, twin.below(4000));
}

void TestSimulatorWindow::controlsDriveTheDriver()
{
    RandomSource random(26);
    SimulatorWindow w(&random);

    w.MaxNodeSlider->setValue(25);
    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->intValue(), 25);
    QCOMPARE(int(w.SND.NodeList.size()), 25);
    QCOMPARE(w.SND.gridLayout->count(), 25);
    w.MaxNodeSlider->setValue(0);
    QVERIFY(w.SND.NodeList.isEmpty());

    w.MessageDropRateSlider->setValue(70);
    QCOMPARE(w.MessageDropRateBlock->intValue(), 70);
    QCOMPARE(w.SND.MessageDropRate, 70);

    w.SimulationTimeSlider->setValue(1500);
    QCOMPARE(w.SimulationTimeBlock->intValue(), 1500);
    QCOMPARE(w.SND.SimulationTimer, 1500);
    QCOMPARE(w.countdown->text(), QString("Time Left: 1500 seconds"));
    QCOMPARE(w.number_of_messages_per_minute->text(), QString("Message Rate: 0.00 messages/minute"));
}

void TestSimulatorWindow::startButtonRunsTheLabels()
{
    RandomSource random(27);
    SimulatorWindow w(&random);
    FakeClock clock;
    w.SND.monotonicNanos = [&clock] { return clock(); };
    w.SimulationTimeSlider->setValue(2);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    QTest::mouseClick(w.StartSimulationButton, Qt::LeftButton);
    QVERIFY(w.SND.timerON);
    QCOMPARE(int(w.SND.NodeList.size()), 10);
    w.SND.NumberOfMessageSent = 45;
    w.SND.SumOfNotificationTime = 500'000;
    w.SND.NotificationTimeCount = 4;
    clock.now += 1'500'000'000;
    fire(&w.SND, w.SND.timer);
    QCOMPARE(w.countdown->text(), QString("Time Left: 2 seconds"));
    QCOMPARE(w.number_of_messages_per_minute->text(), QString("Message Rate: 1800 messages/minute"));
    QCOMPARE(w.average_notification_time->text(), QString("Average Notification Time: 0.125 ms"));

    fire(&w.SND, w.SND.timer);
    fire(&w.SND, w.SND.timer);
    QVERIFY(!w.SND.timerON);
    QVERIFY(w.SND.NodeList.isEmpty());
    QCOMPARE(w.countdown->text(), QString("Time Left: 2 seconds"));
}

void TestSimulatorWindow::mainWindowForm()
{
    MainWindow mw;
    QCOMPARE(mw.objectName(), QString("MainWindow"));
    QCOMPARE(mw.size(), QSize(600, 400));
    QCOMPARE(mw.windowTitle(), QString("MainWindow"));
    QCOMPARE(mw.menuBar()->objectName(), QString("menuBar"));
    QCOMPARE(mw.centralWidget()->objectName(), QString("centralWidget"));
    QCOMPARE(mw.statusBar()->objectName(), QString("statusBar"));
    QToolBar *toolBar = mw.findChild<QToolBar *>("mainToolBar");
    QVERIFY(toolBar);
    QCOMPARE(toolBar->parentWidget(), &mw);
    QCOMPARE(mw.toolBarArea(toolBar), Qt::TopToolBarArea);
}

QTEST_MAIN(TestSimulatorWindow)
#include "tst_brisku_window.moc"
