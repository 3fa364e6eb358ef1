#include <QAccessible>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>

#include "brisku_testing.h"
#include "randomsource.h"
#include "zelvonode.h"

using namespace brisku;

namespace {

const QRgb Blue = qRgb(0, 0, 255);

// A point on the badge's left margin, halfway down: inside the rounded
// rectangle and clear of the number.
QRgb badgeColour(const QImage &image)
{
    return image.pixel(3, image.height() / 2);
}

bool isOfflineGrey(QRgb c)
{
    // Halfway between the stops (245, 236, 236) and (186, 186, 186).
    return qAlpha(c) == 255 && qRed(c) > 195 && qRed(c) < 235 && qAbs(qRed(c) - qBlue(c)) < 10
           && qAbs(qGreen(c) - qBlue(c)) < 10;
}

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The gradient runs top to bottom, so the picture behind any pixel of a row
// is the colour at that row's left margin, clear of the number.
QRgb behind(const QImage &image, int y)
{
    return image.pixel(3, y);
}

// Pixels of the number area that stand out from the picture behind them by
// at least the given contrast.
int inkPixels(const QImage &image, const QRect &area, double atLeast = 1.5)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255 && contrast(c, behind(image, y)) >= atLeast)
                ++ink;
        }
    return ink;
}

// A badge as a fresh painter draws it on a clear image: the gradient in a
// rounded rectangle outlined in black, the number over it (none for "").
QImage paintedAnew(const QImage &like, const QSize &textsize, bool online, const QString &number)
{
    QImage anew(like.size(), like.format());
    anew.fill(Qt::transparent);
    QPainter p(&anew);
    const QColor at02 = online ? QColor(Blue) : QColor(245, 236, 236);
    const QColor at08 = online ? QColor(Blue) : QColor(186, 186, 186);
    const QColor at10 = online ? QColor(Blue) : QColor(107, 99, 99);
    QLinearGradient gradient(0, 0, 0, anew.height() - 1);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.2, at02);
    gradient.setColorAt(0.8, at08);
    gradient.setColorAt(1.0, at10);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(0.5, 0.5, anew.width() - 1, anew.height() - 1), 25, 25, Qt::RelativeSize);
    if (!number.isEmpty()) {
        QFont font;
        font.setStyleStrategy(QFont::ForceOutline);
        p.setFont(font);
        const QColor ink = online ? Qt::white : Qt::black;
        p.setBrush(ink);
        p.setPen(ink);
        p.drawText(QRect(QPoint(6, 6), textsize), Qt::AlignCenter, number);
    }
    return anew;
}

QString where(const QRect &r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestZelvoNode : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void dataString_data();
    void dataString();
    void newNodeWearsOnlinePicture();
    void drawTextPutsNumberOnBadge();
    void badgeAsPaintedAnew_data();
    void badgeAsPaintedAnew();
    void switching_data();
    void switching();
    void otherTimersDoNotSwitch();
    void tooltipAtNodeRefreshedOnSwitch();
    void numberReadable_data();
    void numberReadable();
    void accessibleNameFollowsState();
    void tooltipBesideBadge_data();
    void tooltipBesideBadge();
    void tooltipOnlyOverBadge();
    void tooltipStaysUnderRealPointer();
};

void TestZelvoNode::cleanup()
{
    // No test may see the tip another left behind.
    if (QWidget *tip = visibleTip())
        tip->hide();
}

void TestZelvoNode::dataString_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<int>>("buddies");
    QTest::addColumn<QList<int>>("heard"); // pairs: buddy id, state, in order told
    QTest::addColumn<QString>("expected");

    QTest::newRow("no buddies") << 4 << 0 << QList<int>{} << QList<int>{}
                                << "NodeID =4\nState = OFFLINE\nMaximum Number of Buddies = 0\n";
    QTest::newRow("one heard online") << 3 << 1 << QList<int>{1, 7} << QList<int>{7, 1}
                                      << "NodeID =3\nState = ONLINE\nMaximum Number of Buddies = 2\nBuddy(0) "
                                         "=1 (Offline)\nBuddy(1) =7 (Online)\n";
    QTest::newRow("nothing heard yet")
        << 12 << 1 << QList<int>{0, 5, 40} << QList<int>{}
        << "NodeID =12\nState = ONLINE\nMaximum Number of Buddies = 3\nBuddy(0) =0 (Offline)\n"
           "Buddy(1) =5 (Offline)\nBuddy(2) =40 (Offline)\n";
    QTest::newRow("list not in ID order")
        << 6 << 1 << QList<int>{9, 2, 30} << QList<int>{2, 1, 30, 1, 30, 0}
        << "NodeID =6\nState = ONLINE\nMaximum Number of Buddies = 3\nBuddy(0) =9 (Offline)\n"
           "Buddy(1) =2 (Online)\nBuddy(2) =30 (Offline)\n";
    QTest::newRow("last word counts") << 0 << 0 << QList<int>{2, 9} << QList<int>{2, 1, 9, 1, 2, 0}
                                      << "NodeID =0\nState = OFFLINE\nMaximum Number of Buddies = "
                                         "2\nBuddy(0) =2 (Offline)\nBuddy(1) =9 (Online)\n";
}

void TestZelvoNode::dataString()
{
    QFETCH(int, id);
    QFETCH(int, state);
    QFETCH(QList<int>, buddies);
    QFETCH(QList<int>, heard);
    QFETCH(QString, expected);

    RandomSource random(7);
    ZelvoNode node(nullptr, &random);
    node.setNodeID(id);
    node.setState(state);
    node.SetList_Of_Buddies(buddies);
    node.SetMaxNumberOfBuddy(int(buddies.size()));
    QCOMPARE(node.List_Of_Buddies_State, QList<int>(buddies.size(), 0));
    for (qsizetype i = 0; i + 1 < heard.size(); i += 2)
        node.updateNodeStatus(heard.at(i), heard.at(i + 1));

    QCOMPARE(node.DataString(), expected);
}

void TestZelvoNode::newNodeWearsOnlinePicture()
{
    RandomSource random(3);
    ZelvoNode node(nullptr, &random);

    QCOMPARE(node.State, 1);
    QVERIFY(node.DataString().contains("State = ONLINE\n"));
    QCOMPARE(node.image.size(), node.textsize + QSize(12, 12));
    QCOMPARE(node.image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(badgeColour(node.image), Blue);
    QCOMPARE(node.image.pixel(node.image.width() / 2, node.image.height() / 2), Blue);
    QCOMPARE(qAlpha(node.image.pixel(0, 0)), 0); // rounded corner
    QCOMPARE(node.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), node.image);

    // The switching timer runs from construction with the first draw of the source.
    RandomSource twin(3);
    QCOMPARE(node.switchingRate, twin.below(4000));
    QVERIFY(node.timer.isActive());
    QVERIFY(node.hasMouseTracking());
}

void TestZelvoNode::drawTextPutsNumberOnBadge()
{
    RandomSource random(3);
    ZelvoNode node(nullptr, &random);
    const QRect textArea(QPoint(6, 6), node.textsize);
    QCOMPARE(inkPixels(node.image, textArea), 0);

    node.DrawText("42");
    QVERIFY(inkPixels(node.image, textArea) > 5);
    QCOMPARE(inkPixels(node.image, QRect(2, node.image.height() / 4, 4, node.image.height() / 2)),
             0); // margin kept
    QCOMPARE(node.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), node.image);
}

void TestZelvoNode::badgeAsPaintedAnew_data()
{
    QTest::addColumn<int>("pointSize");    // of the application's font the node is made in, 0 for the default
    QTest::addColumn<QString>("switches"); // each character a switch: 0 offline, 1 online

    QTest::newRow("new node") << 0 << "";
    QTest::newRow("offline") << 0 << "0";
    QTest::newRow("offline, online again") << 0 << "01";
    QTest::newRow("offline twice, online") << 0 << "001";
    QTest::newRow("larger font: new node") << 24 << "";
    QTest::newRow("larger font: offline, online, offline") << 24 << "010";
    QTest::newRow("smaller font: online, offline") << 6 << "10";
}

void TestZelvoNode::badgeAsPaintedAnew()
{
    QFETCH(int, pointSize);
    QFETCH(QString, switches);
    RandomSource random(5);
    // A node of the default size first, so that the node under test is never
    // the first of its program to wear either picture.
    ZelvoNode before(nullptr, &random);
    before.setNodeID(3);
    before.SetOfflineGradient();
    before.SetOnlineGradient();
    // The application's font stays until the end: a painter on an image draws
    // in the one it began in, the node's and the fresh one's alike.
    struct FontKept {
        QFont font = QApplication::font();
        ~FontKept() { QApplication::setFont(font); }
    } appFont;
    if (pointSize > 0) {
        QFont f = appFont.font;
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    ZelvoNode node(nullptr, &random);
    node.setNodeID(17);

    QCOMPARE(node.image, paintedAnew(node.image, node.textsize, true, QString()));
    bool online = true;
    for (QChar c : switches) {
        online = c == QLatin1Char('1');
        if (online)
            node.SetOnlineGradient();
        else
            node.SetOfflineGradient();
        QCOMPARE(node.image, paintedAnew(node.image, node.textsize, online, QStringLiteral("17")));
    }
    QCOMPARE(node.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), node.image);
    if (pointSize > 0)
        QVERIFY(node.image.size() != before.image.size());
}

void TestZelvoNode::switching_data()
{
    QTest::addColumn<int>("switches"); // how many switches before the one under test
    QTest::addColumn<int>("newState");

    QTest::newRow("first switch: online to offline") << 0 << 0;
    QTest::newRow("second switch: offline to online") << 1 << 1;
    QTest::newRow("third switch: online to offline") << 2 << 0;
}

void TestZelvoNode::switching()
{
    QFETCH(int, switches);
    QFETCH(int, newState);

    RandomSource random(11);
    RandomSource twin(11);
    ZelvoNode node(nullptr, &random);
    twin.below(4000);
    node.setNodeID(17);
    node.SetOnlineGradient();
    for (int i = 0; i < switches; ++i) {
        fire(&node, node.timer);
        twin.below(4000);
    }
    const int oldState = node.State;
    QCOMPARE(oldState, 1 - newState);
    const QRgb oldColour = badgeColour(node.image);

    QList<int> ids;
    int stateDuringSignal = -1;
    QRgb colourDuringSignal = 0;
    auto record = [&](int id) {
        ids << id;
        stateDuringSignal = node.State;
        colourDuringSignal = badgeColour(node.image);
    };
    QSignalSpy offline(&node, &ZelvoNode::StateChangedOffline);
    QSignalSpy online(&node, &ZelvoNode::StateChangedOnline);
    connect(&node, &ZelvoNode::StateChangedOffline, this, record);
    connect(&node, &ZelvoNode::StateChangedOnline, this, record);

    fire(&node, node.timer);

    QCOMPARE(node.State, newState);
    QCOMPARE(offline.count(), newState == 0 ? 1 : 0);
    QCOMPARE(online.count(), newState == 1 ? 1 : 0);
    QCOMPARE(ids, QList<int>{17});
    // The buddies are told after the state changed and before the badge changes.
    QCOMPARE(stateDuringSignal, newState);
    QCOMPARE(colourDuringSignal, oldColour);

    const QRgb colour = badgeColour(node.image);
    if (newState == 1)
        QCOMPARE(colour, Blue);
    else
        QVERIFY2(isOfflineGrey(colour), qPrintable(QString::number(colour, 16)));
    QVERIFY(colour != oldColour);
    QCOMPARE(qAlpha(node.image.pixel(0, 0)), 0);
    QVERIFY(inkPixels(node.image, QRect(QPoint(6, 6), node.textsize)) > 5); // number redrawn

    // A fresh interval from the node's source.
    QCOMPARE(node.switchingRate, twin.below(4000));
    QVERIFY(node.timer.isActive());
}

void TestZelvoNode::otherTimersDoNotSwitch()
{
    RandomSource random(5);
    ZelvoNode node(nullptr, &random);
    QSignalSpy offline(&node, &ZelvoNode::StateChangedOffline);
    const int rate = node.switchingRate;

    QTimerEvent foreign(node.timer.timerId() + 1000);
    QCoreApplication::sendEvent(&node, &foreign);

    QCOMPARE(node.State, 1);
    QCOMPARE(offline.count(), 0);
    QCOMPARE(node.switchingRate, rate);
    QCOMPARE(badgeColour(node.image), Blue);
}

void TestZelvoNode::tooltipAtNodeRefreshedOnSwitch()
{
    RandomSource random(9);
    QWidget holder;
    holder.setGeometry(300, 250, 300, 200);
    auto *node = new ZelvoNode(&holder, &random);
    node->move(50, 40);
    node->setNodeID(2);
    node->SetList_Of_Buddies({0, 5});
    node->SetMaxNumberOfBuddy(2);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QTest::mouseMove(node, node->rect().center());
    QTRY_VERIFY(node->underMouse());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), node->DataString());

    node->updateNodeStatus(5, 1);
    const int before = node->State;
    fire(node, node->timer);
    QVERIFY(node->State != before);
    QCOMPARE(QToolTip::text(), node->DataString());
    QVERIFY(QToolTip::text().contains("Buddy(1) =5 (Online)\n"));

    QWidget *tip = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    QVERIFY(tip);
    // At the node on screen, not at its place inside its parent taken as a screen point.
    const QPoint atNode = node->mapToGlobal(QPoint(0, 0));
    QVERIFY2((tip->pos() - atNode).manhattanLength() < 60, qPrintable(QString("tip at %1,%2, node at %3,%4")
                                                                          .arg(tip->pos().x())
                                                                          .arg(tip->pos().y())
                                                                          .arg(atNode.x())
                                                                          .arg(atNode.y())));
    QVERIFY((tip->pos() - node->pos()).manhattanLength() > 200);
    QToolTip::hideText();
}

void TestZelvoNode::numberReadable_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("online picture") << true;
    QTest::newRow("offline picture") << false;
}

void TestZelvoNode::numberReadable()
{
    QFETCH(bool, online);

    RandomSource random(4);
    ZelvoNode node(nullptr, &random);
    node.setNodeID(88);
    if (online)
        node.SetOnlineGradient();
    else
        node.SetOfflineGradient();

    // The strokes of the number, not just their blurred edges, reach 4.5:1
    // against the picture behind them.
    const QRect textArea(QPoint(6, 6), node.textsize);
    const int readable = inkPixels(node.image, textArea, 4.5);
    const int drawn = inkPixels(node.image, textArea);
    QVERIFY2(readable >= 15 && readable * 4 >= drawn,
             qPrintable(QString("%1 of %2 pixels of the number reach 4.5:1").arg(readable).arg(drawn)));
}

void TestZelvoNode::accessibleNameFollowsState()
{
    RandomSource random(6);
    ZelvoNode node(nullptr, &random);
    node.setNodeID(12);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&node);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QString("Node 12, online"));

    fire(&node, node.timer);
    QCOMPARE(node.State, 0);
    QCOMPARE(iface->text(QAccessible::Name), QString("Node 12, offline"));
    fire(&node, node.timer);
    QCOMPARE(iface->text(QAccessible::Name), QString("Node 12, online"));

    node.setState(0);
    QCOMPARE(iface->text(QAccessible::Name), QString("Node 12, offline"));
    node.setNodeID(3);
    QCOMPARE(iface->text(QAccessible::Name), QString("Node 3, offline"));
}

void TestZelvoNode::tooltipBesideBadge_data()
{
    // Where the node sits on the screen, as fractions of its size, and how
    // many buddies it lists (many make a tip taller than the screen).
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<int>("buddies");

    QTest::newRow("top left") << 0.1 << 0.1 << 2;
    QTest::newRow("middle") << 0.5 << 0.5 << 5;
    QTest::newRow("bottom: no room below") << 0.3 << 0.93 << 5;
    QTest::newRow("bottom right corner") << 0.9 << 0.93 << 5;
    QTest::newRow("many buddies: beside it") << 0.3 << 0.5 << 80;
    QTest::newRow("many buddies at the right edge") << 0.9 << 0.5 << 80;
}

void TestZelvoNode::tooltipBesideBadge()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(int, buddies);

    QWidget holder;
    holder.setWindowFlags(Qt::FramelessWindowHint);
    const QRect screen = holder.screen()->availableGeometry();
    holder.setGeometry(screen.x() + int(fx * screen.width()) - 60,
                       screen.y() + int(fy * screen.height()) - 20, 120, 40);
    RandomSource random(9);
    auto *node = new ZelvoNode(&holder, &random);
    node->setGeometry(10, 5, 100, 30);
    node->setNodeID(2);
    QList<int> list;
    for (int b = 0; b < buddies; ++b)
        list << b + 3;
    node->SetList_Of_Buddies(list);
    node->SetMaxNumberOfBuddy(buddies);
    node->SetOnlineGradient();
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    const QRect badge = onScreen(node, badgeOf(node));
    QCOMPARE(badge.size(), node->image.size());
    const QPoint pointer = badge.center();
    QTest::mouseMove(node, node->mapFromGlobal(pointer));
    QTRY_VERIFY(visibleTip());

    for (int round = 0; round < 3; ++round) {
        QWidget *tip = visibleTip();
        QVERIFY(tip);
        QCOMPARE(QToolTip::text(), node->DataString());
        const QRect tipArea = tip->frameGeometry();
        QVERIFY2(!tipArea.intersects(badge), qPrintable("tip " + where(tipArea) + " badge " + where(badge)));
        QVERIFY(!tipArea.contains(pointer));
        if (tipArea.height() <= screen.height())
            QVERIFY2(screen.contains(tipArea),
                     qPrintable("tip " + where(tipArea) + " screen " + where(screen)));
        // At each switch the tip is refreshed and stays put beside the badge.
        node->updateNodeStatus(3 + round % buddies, 1 - round % 2);
        fire(node, node->timer);
    }
    QTest::qWait(400); // longer than a hide that a lost hover would start
    QVERIFY(visibleTip());
    QCOMPARE(QToolTip::text(), node->DataString());
}

void TestZelvoNode::tooltipOnlyOverBadge()
{
    // A node in a grid cell is wider than its badge; the rest of the cell is
    // nobody's, or the tip would name a node far from the pointer.
    QWidget holder;
    holder.setGeometry(200, 200, 300, 100);
    RandomSource random(10);
    auto *node = new ZelvoNode(&holder, &random);
    node->setGeometry(20, 20, 240, 60);
    node->setNodeID(7);
    node->SetOnlineGradient();
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    const QRect badge = badgeOf(node);
    QCOMPARE(badge.size(), node->image.size());
    QVERIFY(badge.width() * 3 < node->width()); // a cell much wider than the badge

    QTest::mouseMove(node, QPoint(badge.right() + 40, badge.center().y()));
    QTest::qWait(50);
    QVERIFY(node->underMouse());
    QVERIFY(!visibleTip());
    fire(node, node->timer); // a switch with the pointer beside the badge
    QVERIFY(!visibleTip());

    QTest::mouseMove(node, badge.center());
    QTRY_VERIFY(visibleTip());
    QCOMPARE(QToolTip::text(), node->DataString());

    // Off the badge, still over the label: the tip goes.
    QTest::mouseMove(node, QPoint(badge.right() + 9, badge.center().y()));
    QTRY_VERIFY_WITH_TIMEOUT(!visibleTip(), 1000);
}

void TestZelvoNode::tooltipStaysUnderRealPointer()
{
    // Only a real display moves a real pointer and reports what covers it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display");

    QWidget holder;
    holder.setWindowFlags(Qt::FramelessWindowHint);
    const QRect screen = holder.screen()->availableGeometry();
    holder.setGeometry(screen.x() + screen.width() / 3, screen.y() + screen.height() / 3, 200, 60);
    RandomSource random(12);
    auto *node = new ZelvoNode(&holder, &random);
    node->setGeometry(10, 10, 120, 40);
    node->setNodeID(5);
    node->SetList_Of_Buddies({1, 2, 3});
    node->SetMaxNumberOfBuddy(3);
    node->SetOnlineGradient();
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    holder.activateWindow();

    QCursor::setPos(onScreen(node, badgeOf(node)).center());
    QTRY_VERIFY(node->underMouse());
    QCursor::setPos(onScreen(node, badgeOf(node)).center() + QPoint(1, 0)); // a move over the badge
    QTRY_VERIFY(visibleTip());

    // The pointer rests; the node switches every few hundred ms, as it does.
    int hidden = 0;
    for (int sample = 0; sample < 20; ++sample) {
        if (sample % 3 == 0)
            fire(node, node->timer);
        QTest::qWait(100);
        hidden += visibleTip() ? 0 : 1;
    }
    QCOMPARE(hidden, 0);
    QCOMPARE(QToolTip::text(), node->DataString());
}

QTEST_MAIN(TestZelvoNode)
#include "tst_brisku_node.moc"
