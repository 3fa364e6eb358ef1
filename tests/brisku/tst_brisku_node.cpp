#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "brisku_testing.h"
#include "randomsource.h"
#include "zelvonode.h"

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

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255 && qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 90)
                ++dark;
        }
    return dark;
}

} // namespace

class TestZelvoNode : public QObject
{
    Q_OBJECT

private slots:
    void dataString_data();
    void dataString();
    void newNodeWearsOnlinePicture();
    void drawTextPutsNumberOnBadge();
    void switching_data();
    void switching();
    void otherTimersDoNotSwitch();
    void tooltipAtNodeRefreshedOnSwitch();
};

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
    QCOMPARE(darkPixels(node.image, textArea), 0);

    node.DrawText("42");
    QVERIFY(darkPixels(node.image, textArea) > 5);
    QCOMPARE(darkPixels(node.image, QRect(2, node.image.height() / 4, 4, node.image.height() / 2)),
             0); // margin kept
    QCOMPARE(node.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), node.image);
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
    QVERIFY(darkPixels(node.image, QRect(QPoint(6, 6), node.textsize)) > 5); // number redrawn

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

QTEST_MAIN(TestZelvoNode)
#include "tst_brisku_node.moc"
