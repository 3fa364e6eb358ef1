/*
 * Checks the simulator window from outside: its starting texts and layout, the way its controls
 * reach the driver, and the tooltips and accessible names of the nodes. Each test builds a new
 * window on a seeded random source, acts through sliders, keys, the mouse or hand-fired timers,
 * then reads the widgets and the driver's public fields. Where a rate or an average matters, a
 * fake clock replaces the driver's, so the figures can be worked out by hand. Tests that depend on
 * real sizes or the pointer first show the window and wait until it is exposed. A small form,
 * MainWindow, is checked on its own.
 */
#include <QAccessible>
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
#include <QToolTip>

#include "brisku_testing.h"
#include "buddygraph.h"
#include "mainwindow.h"
#include "randomsource.h"
#include "runchart.h"
#include "screenfit.h"
#include "simulatorwindow.h"
#include "zelvonode.h"

using namespace brisku;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row, with a new window each
// time.
class TestSimulatorWindow : public QObject
{
    Q_OBJECT

private slots:
    void startupTextsAndControls();
    void noOtherWindowAtStart();
    void fontsAndColours();
    void statusLabels_data();
    void statusLabels();
    void gridPositions_data();
    void gridPositions();
    void firstNetworkBuiltOnce();
    void controlsDriveTheDriver();
    void startButtonRunsTheLabels();
    void mainWindowForm();
    void slidersKeepTheirWidth_data();
    void slidersKeepTheirWidth();
    void rebuildHidesTooltip_data();
    void rebuildHidesTooltip();
    void tooltipOnlyOverBadge();
    void badgesInAccessibilityTree();
    void fitsTheScreen();
    void cleanup();
};

// The chart, the last of the window's contents, stays within reach on a
// laptop's screen.
void TestSimulatorWindow::fitsTheScreen()
{
    RandomSource random(29);
    SimulatorWindow w(&random);
    ScreenFit::check(w.window, w.chart);
}

// Qt Test calls this after each test and each data row, also when one has failed. A tip left on
// screen would otherwise be found by the next test that looks for one.
void TestSimulatorWindow::cleanup()
{
    if (QWidget *tip = visibleTip())
        tip->hide();
}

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

    // The displays start at the same numbers as their sliders, which are checked further down.
    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->intValue(), 10);
    QCOMPARE(w.MessageDropRateBlock->intValue(), 5);
    QCOMPARE(w.SimulationTimeBlock->intValue(), 60);
    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->digitCount(), 3);
    QCOMPARE(w.MessageDropRateBlock->digitCount(), 3);
    QCOMPARE(w.SimulationTimeBlock->digitCount(), 4); // room for 1800
    // checkOverflow() is true when a number doesn't fit the display. Three digits end at 999, so
    // the longest run, 1800, needs the fourth.
    QVERIFY(!w.SimulationTimeBlock->checkOverflow(1800));
    for (QLCDNumber *block : {w.MaxNumberOfZelvoNodesBlock, w.MessageDropRateBlock, w.SimulationTimeBlock})
        QCOMPARE(block->maximumSize(), QSize(40, 50));

    // One row for each slider, with its upper end and its starting value. The lower end is 0 for
    // all three and is checked in the loop.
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
    // These are the texts before any tick, with fixed decimals. A tick writes its numbers without
    // trailing zeros, as in "1800" in startButtonRunsTheLabels().
    QCOMPARE(w.number_of_messages_per_minute->text(), QString("Message Rate: 0.00 messages/minute"));
    QCOMPARE(w.average_notification_time->text(), QString("Average Notification Time: 0.0 ms"));

    // The driver already holds the sliders' values and a network of ten nodes, although no run has
    // started.
    QCOMPARE(w.SND.MaxNumberOfNodes, 10);
    QCOMPARE(int(w.SND.NodeList.size()), 10);
    QCOMPARE(w.SND.MessageDropRate, 5);
    QCOMPARE(w.SND.SimulationTimer, 60);
    QVERIFY(!w.SND.timerON);
    QVERIFY(w.SND.autoFillBackground());
    QCOMPARE(w.SND.parentWidget(), &w.window);
}

namespace {

// Every widget shown while it is a window of its own, as it is shown.
class WindowShows : public QObject
{
public:
    // Class names in the order the windows were shown. A widget shown twice is listed twice.
    QList<QString> shown;
    // Installed on the application, the filter sees the events of every object in the main thread,
    // so it also catches widgets that no test has a pointer to.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Whether the widget is a window is asked at the moment of the event, because a widget
        // given a parent later would no longer count as one. isWidgetType() comes first, since the
        // cast is valid only for widgets.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            shown << QString::fromLatin1(watched->metaObject()->className());
        // False passes the event on, so watching doesn't change what is shown.
        return false;
    }
};

} // namespace

// The grid of nodes is built into the window: it never opens as a window of
// its own on the way, which a user would see flash on the screen (and which
// the start paid a window of the display server for).
void TestSimulatorWindow::noOtherWindowAtStart()
{
    WindowShows shows;
    // The filter is in place before the window is constructed, because a stray window would appear
    // during the construction.
    qApp->installEventFilter(&shows);
    RandomSource random(21);
    SimulatorWindow w(&random);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    qApp->removeEventFilter(&shows);
    // The one entry allowed is the simulator's own window, a plain QWidget. A second entry, of
    // whatever class, fails the comparison.
    QCOMPARE(shows.shown, QList<QString>{QStringLiteral("QWidget")});
    QVERIFY(!w.SND.isWindow());
}

void TestSimulatorWindow::fontsAndColours()
{
    RandomSource random(22);
    SimulatorWindow w(&random);

    QCOMPARE(w.window.palette().color(QPalette::Window), QColor(255, 255, 255, 255));
    // family() returns the name that was asked for and not the font found for it, so this holds on
    // a machine without Times.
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
    // grab() renders the button into an image, so the test sees what the style made of the sheet
    // and not just the sheet's text.
    const QImage button = w.StartSimulationButton->grab().toImage();
    // Under the style the sheet's blue shades into a gradient; most of the face stays blue.
    int blue = 0;
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x) {
            const QColor c(button.pixel(x, y));
            // A pixel counts when its blue is at least 150 and more than 80 above both red and
            // green. (20, 20, 230) counts; the white of the text doesn't, as 255 is not below 255
            // - 80. The condition adds 1 or 0.
            blue += c.blue() >= 150 && c.red() < c.blue() - 80 && c.green() < c.blue() - 80;
        }
    }
    // Half of the area is enough, which leaves room for the text, the edges and the darker or
    // lighter ends of the gradient.
    QVERIFY(blue > button.width() * button.height() / 2);
}

void TestSimulatorWindow::statusLabels_data()
{
    // The index into the array of labels in statusLabels(), so the rows and that array must keep
    // the same order.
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
    // The key into the table of widgets in gridPositions(). A name missing there fails the row.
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
    // Starting at column 12 and spanning 15, the slider reaches column 26, well past the status
    // texts in column 13.
    QTest::newRow("time slider") << "SimulationTimeSlider" << 0 << 12 << 1 << 15;
    // The driver takes rows 1 to 8 and columns 0 to 11, so the first row stays for the controls
    // and column 13 for the status texts.
    QTest::newRow("driver") << "SND" << 1 << 0 << 8 << 12;
    QTest::newRow("countdown") << "countdown" << 2 << 13 << 1 << 1;
    QTest::newRow("rate") << "number_of_messages_per_minute" << 3 << 13 << 1 << 1;
    QTest::newRow("average") << "average_notification_time" << 4 << 13 << 1 << 1;
    QTest::newRow("seed and export") << "run_controls" << 1 << 13 << 1 << 1;
    QTest::newRow("dropped") << "dropped_messages" << 5 << 13 << 1 << 1;
    // Rows 6 to 8, so the chart ends level with the driver's last row.
    QTest::newRow("chart") << "chart" << 6 << 13 << 3 << 1;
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
        {"run_controls", w.run_controls},
        {"dropped_messages", w.dropped_messages},
        {"chart", w.chart},
    };
    QCOMPARE(w.window.layout(), w.gridLayout);
    // The layout must hold exactly the widgets listed above. One added to the window without an
    // entry here fails every row.
    QCOMPARE(w.gridLayout->count(), int(widgets.size()));
    // value() gives a null pointer for an unknown name, which the next check turns into a failure
    // before the pointer is used.
    QWidget *widget = widgets.value(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), &w.window);
    const int index = w.gridLayout->indexOf(widget);
    QVERIFY(index >= 0);
    // With no alignment set, a widget fills its cell instead of keeping its preferred size.
    QCOMPARE(w.gridLayout->itemAt(index)->alignment(), Qt::Alignment());
    // Starting values that no placed widget can have, so a position that was never filled in can't
    // pass for a right one.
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
    // A second build would give the nodes later intervals of the source.
    RandomSource random(25);
    SimulatorWindow w(&random);
    // A second source with the same seed gives the same numbers, and so tells what the window's
    // own source must have handed out.
    RandomSource twin(25);
    // Ten nodes and seed 1 are the window's starting values.
    const presence::BuddyGraph graph(10, 0.5, 1);
    // find() returns the end of a's buddies when b is not among them, so the matrix must hold 1
    // for a buddy and 0 otherwise. A node paired with itself is left out.
    for (presence::NodeId a = 0; a < 10; ++a)
        for (presence::NodeId b = 0; b < 10; ++b)
            if (a != b)
                QCOMPARE(w.SND.buddyMatrix[a][b], graph.find(a, b) < graph.end(a) ? 1 : 0);
    // The twin is drawn from once for each node, in list order, so this order must match the
    // build's. Had a first build of ten nodes used one draw each, node 0 would now hold the
    // eleventh number instead of the first.
    for (ZelvoNode *node : w.SND.NodeList)
        QCOMPARE(node->switchingRate, twin.below(4000));
}

void TestSimulatorWindow::controlsDriveTheDriver()
{
    RandomSource random(26);
    SimulatorWindow w(&random);

    // Moving the slider rebuilds the network at once, without a click on Start.
    w.MaxNodeSlider->setValue(25);
    QCOMPARE(w.MaxNumberOfZelvoNodesBlock->intValue(), 25);
    QCOMPARE(int(w.SND.NodeList.size()), 25);
    // The old nodes must leave the layout too: the first ten left in place would make 35 items.
    QCOMPARE(w.SND.gridLayout->count(), 25);
    // Zero is within the slider's range and must give an empty network.
    w.MaxNodeSlider->setValue(0);
    QVERIFY(w.SND.NodeList.isEmpty());

    w.MessageDropRateSlider->setValue(70);
    QCOMPARE(w.MessageDropRateBlock->intValue(), 70);
    QCOMPARE(w.SND.MessageDropRate, 70);

    // A new run length reaches the display, the driver and the countdown together, before any run
    // has started.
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
    // Written between the click and the tick, so that the texts are worked out from known numbers
    // and not from what the nodes happened to send.
    w.SND.NumberOfMessageSent = 45;
    w.SND.SumOfNotificationTime = 500'000;
    w.SND.NotificationTimeCount = 4;
    // In 1.5 seconds, 45 messages make 45 * 60 / 1.5 = 1800 a minute. The 500000 ns over 4
    // notifications average 125000 ns, which is 0.125 ms.
    clock.now += 1'500'000'000;
    fire(&w.SND, w.SND.timer);
    QCOMPARE(w.countdown->text(), QString("Time Left: 2 seconds"));
    QCOMPARE(w.number_of_messages_per_minute->text(), QString("Message Rate: 1800 messages/minute"));
    QCOMPARE(w.average_notification_time->text(), QString("Average Notification Time: 0.125 ms"));

    // By the third tick the two-second run is over: the timer is off, the nodes are gone and the
    // countdown shows the full length again.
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
    // findChild() matches type and object name, and gives null when either differs, so the pointer
    // is checked before it is used.
    QToolBar *toolBar = mw.findChild<QToolBar *>("mainToolBar");
    QVERIFY(toolBar);
    QCOMPARE(toolBar->parentWidget(), &mw);
    QCOMPARE(mw.toolBarArea(toolBar), Qt::TopToolBarArea);
}

void TestSimulatorWindow::slidersKeepTheirWidth_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("at start") << "start";
    QTest::newRow("100 nodes") << "full";
    QTest::newRow("running, long status texts") << "running";
    QTest::newRow("after the run") << "after";
    QTest::newRow("longest run length") << "longest";
}

// The node count, the status texts and the run length could each claim width from the sliders.
// Every state must leave all three sliders usable, the window no wider than it opened, and the
// captions and status texts unclipped.
void TestSimulatorWindow::slidersKeepTheirWidth()
{
    QFETCH(QString, state);

    RandomSource random(28);
    SimulatorWindow w(&random);
    FakeClock clock;
    w.SND.monotonicNanos = [&clock] { return clock(); };
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    if (state != "start") {
        // The End key takes the slider to its maximum, 100 nodes, the fullest grid the window can
        // show.
        QTest::keyClick(w.MaxNodeSlider, Qt::Key_End);
        QCOMPARE(int(w.SND.NodeList.size()), 100);
    }
    // The state after a run is reached through a running one, so both share these steps.
    if (state == "running" || state == "after") {
        QTest::mouseClick(w.StartSimulationButton, Qt::LeftButton);
        // The widest numbers the status texts can carry.
        w.SND.NumberOfMessageSent = 1234567;
        w.SND.SumOfNotificationTime = 37;
        // 37 ns over 3 notifications is about 12.3333 ns, or 1.23333e-05 ms, so the text takes the
        // exponent form checked below.
        w.SND.NotificationTimeCount = 3;
        // One second makes 1234567 messages 74074020 a minute. That is more than six digits can
        // hold, so it is written as 7.4074e+07.
        clock.now += 1'000'000'000;
        fire(&w.SND, w.SND.timer);
        QVERIFY2(w.number_of_messages_per_minute->text().contains("e+"),
                 qPrintable(w.number_of_messages_per_minute->text()));
        QVERIFY2(w.average_notification_time->text().contains("e-"),
                 qPrintable(w.average_notification_time->text()));
    }
    if (state == "after") {
        // The clock stands still here; the ticks alone bring the run to its end.
        while (w.SND.timerON)
            fire(&w.SND, w.SND.timer);
        QVERIFY(w.SND.NodeList.isEmpty());
    }
    if (state == "longest") {
        QTest::keyClick(w.SimulationTimeSlider, Qt::Key_End);
        QCOMPARE(w.countdown->text(), QString("Time Left: 1800 seconds"));
    }
    // Changed texts only post layout requests. These are handled first and the grid is then
    // activated, so the widths read below are the settled ones.
    QCoreApplication::processEvents();
    w.gridLayout->activate();

    for (QSlider *slider : {w.MaxNodeSlider, w.MessageDropRateSlider, w.SimulationTimeSlider})
        QVERIFY2(slider->width() >= 100, qPrintable(QString("%1 px").arg(slider->width())));
    // 1200 is the width the window opens with. Sliders that kept their width only because the
    // window grew would fail here.
    QVERIFY2(w.window.width() <= 1200, qPrintable(QString("%1 px").arg(w.window.width())));
    QVERIFY(w.window.minimumWidth() <= 1200);
    // Texts fold instead, and are shown whole.
    for (QLabel *label : {w.max_num_nodes, w.message_drop_rate, w.max_simulation_time, w.countdown,
                          w.number_of_messages_per_minute, w.average_notification_time})
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
}

void TestSimulatorWindow::rebuildHidesTooltip_data()
{
    // A node of its own for each row: Qt passes on no move to where the
    // pointer already is.
    QTest::addColumn<QString>("how");
    // The index of the node to point at. Each is below 10, so it exists in the starting network.
    QTest::addColumn<int>("which");
    QTest::newRow("node count changed") << "slider" << 5;
    QTest::newRow("start pressed again") << "start" << 6;
    QTest::newRow("the run ends") << "end" << 7;
}

void TestSimulatorWindow::rebuildHidesTooltip()
{
    QFETCH(QString, how);
    QFETCH(int, which);

    RandomSource random(29);
    SimulatorWindow w(&random);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // By keyboard, so that no click or focus change hides the tip by itself.
    QWidget *control = how == "slider" ? static_cast<QWidget *>(w.MaxNodeSlider) : w.StartSimulationButton;
    control->setFocus();
    // A run has to be going before it can end. Starting it replaces the nodes, so the test waits
    // until the new one is visible before the pointer moves there.
    if (how == "end") {
        QTest::keyClick(w.StartSimulationButton, Qt::Key_Space);
        QVERIFY(w.SND.timerON);
        QTRY_VERIFY(w.SND.NodeList.at(which)->isVisible()); // the new network laid out
    }

    // Fetched after the start above, since a pointer taken earlier would belong to the old
    // network.
    ZelvoNode *node = w.SND.NodeList.at(which);
    QTest::mouseMove(node, badgeOf(node).center());
    QTRY_VERIFY(visibleTip());
    // The line feed belongs to the prefix, so that 5 doesn't also match 50.
    QVERIFY(QToolTip::text().startsWith(QString("NodeID =%1\n").arg(which)));

    if (how == "slider")
        QTest::keyClick(w.MaxNodeSlider, Qt::Key_Up);
    else if (how == "start")
        QTest::keyClick(w.StartSimulationButton, Qt::Key_Space);
    else {
        QTest::keyClick(w.SimulationTimeSlider, Qt::Key_Home); // the next tick ends the run
        fire(&w.SND, w.SND.timer);
        QVERIFY(!w.SND.timerON);
    }
    // The old node may be deleted by now, so only its address is compared and it is never read.
    // The empty list is tested first, because at() needs the index to exist.
    QVERIFY(w.SND.NodeList.isEmpty() || w.SND.NodeList.at(which) != node);
    // Hiding the tip may still be waiting in the event queue, so the events run before the check.
    QCoreApplication::processEvents();
    QVERIFY(!visibleTip());
}

void TestSimulatorWindow::tooltipOnlyOverBadge()
{
    // Ten nodes in columns of four: node 4 heads the second column, and node
    // 0's label fills the first column's cell up to node 4's badge.
    RandomSource random(30);
    SimulatorWindow w(&random);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    ZelvoNode *node4 = w.SND.NodeList.at(4);
    // The badge's rectangle is in the node's coordinates. Moving it by the node's place in the
    // window puts it in the same ones as childAt() and the mouse moves.
    const QRect badge = badgeOf(node4).translated(node4->mapTo(&w.window, QPoint(0, 0)));
    // Nine pixels left of the badge at half its height: for a badge starting at x = 200, the point
    // is at x = 191.
    const QPoint beside(badge.left() - 9, badge.center().y());
    auto *under = qobject_cast<ZelvoNode *>(w.window.childAt(beside));
    // The point must really lie on another node. On bare background the missing tip below would
    // prove nothing.
    QVERIFY(under && under != node4);

    QTest::mouseMove(&w.window, beside);
    // Waits until the move has arrived. Without this, no tip could simply mean that the pointer
    // was not there yet.
    QTRY_VERIFY(under->underMouse());
    QCoreApplication::processEvents();
    QVERIFY2(!visibleTip(), qPrintable(QToolTip::text()));

    // The same pointer, now over the badge, must bring the tip up. This shows that its absence
    // before was due to the place.
    QTest::mouseMove(&w.window, badge.center());
    QTRY_VERIFY(visibleTip());
    QVERIFY(QToolTip::text().startsWith("NodeID =4\n"));
}

void TestSimulatorWindow::badgesInAccessibilityTree()
{
    RandomSource random(31);
    SimulatorWindow w(&random);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    // Reads the names as a screen reader would, through the driver's accessible children. If the
    // driver has no interface, the loop doesn't run and the list is empty.
    const auto names = [&] {
        QStringList found;
        QAccessibleInterface *driver = QAccessible::queryAccessibleInterface(&w.SND);
        for (int i = 0; driver && i < driver->childCount(); ++i)
            found << driver->child(i)->text(QAccessible::Name);
        return found;
    };
    // Worked out from the nodes at each call, so it follows switches and rebuilds. Comparing the
    // two lists also checks the number of children and their order.
    const auto expected = [&] {
        QStringList want;
        for (ZelvoNode *node : w.SND.NodeList)
            want << QString("Node %1, %2").arg(node->NodeID).arg(node->State ? "online" : "offline");
        return want;
    };
    QCOMPARE(names(), expected());
    // A literal name as well, so that two empty lists can't pass as equal.
    QVERIFY(names().contains("Node 0, online"));

    // The names follow each switch, and a rebuilt network.
    ZelvoNode *node = w.SND.NodeList.at(3);
    fire(node, node->timer);
    QVERIFY(names().contains("Node 3, offline"));
    QCOMPARE(names(), expected());
    // One step up from 10 gives 11 nodes and a new network, so the node pointer from above is not
    // used again.
    QTest::keyClick(w.MaxNodeSlider, Qt::Key_Up);
    QCOMPARE(int(w.SND.NodeList.size()), 11);
    QCOMPARE(names(), expected());
}

// Builds main() around the test class with an application object. The moc output follows because
// the class is declared in this source file.
QTEST_MAIN(TestSimulatorWindow)
#include "tst_brisku_window.moc"
