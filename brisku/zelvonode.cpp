#include "zelvonode.h"

#include "look.h"
#include "randomsource.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>

ZelvoNode::ZelvoNode(QWidget *parent, RandomSource *random)
    : QLabel(parent)
    , random(random ? random : &RandomSource::processDefault())
{
    setMouseTracking(true);

    switchingRate = this->random->below(Look::SwitchIntervalMs);
    timerON = true;
    timer.start(switchingRate, this);

    // Room for four digits with a 6 px margin all round.
    textsize = QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("1000"));
    image = QImage(textsize + QSize(12, 12), QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(0, 0, 0, 0));

    State = 1;
    painter.begin(&image);
    // A new node is online, so it wears the online picture; the driver adds the number.
    paintOnlinePicture();
}

ZelvoNode::~ZelvoNode()
{
    if (painter.isActive())
        painter.end();
}

void ZelvoNode::paintPicture(const QColor &at02, const QColor &at08, const QColor &at10)
{
    QLinearGradient gradient(0, 0, 0, image.height() - 1);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.2, at02);
    gradient.setColorAt(0.8, at08);
    gradient.setColorAt(1.0, at10);

    // Start from a clear image so the corners stay transparent however often
    // the badge is repainted.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1), 25, 25,
                            Qt::RelativeSize);
    setPixmap(QPixmap::fromImage(image));
}

void ZelvoNode::paintOfflinePicture()
{
    paintPicture(QColor(245, 236, 236), QColor(186, 186, 186), QColor(107, 99, 99));
}

void ZelvoNode::paintOnlinePicture()
{
    paintPicture(Look::Blue, Look::Blue, Look::Blue);
}

void ZelvoNode::SetOfflineGradient()
{
    paintOfflinePicture();
    DrawText(QString::number(NodeID));
}

void ZelvoNode::SetOnlineGradient()
{
    paintOnlinePicture();
    DrawText(QString::number(NodeID));
}

void ZelvoNode::DrawText(const QString &stext)
{
    QFont font;
    font.setStyleStrategy(QFont::ForceOutline);
    painter.setFont(font);
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.drawText(QRect(QPoint(6, 6), textsize), Qt::AlignCenter, stext);
    setPixmap(QPixmap::fromImage(image));
}

void ZelvoNode::SetList_Of_Buddies(const QList<int> &L)
{
    List_Of_Buddies = L;
    for (qsizetype i = 0; i < L.size(); ++i)
        List_Of_Buddies_State.append(0);
}

void ZelvoNode::updateNodeStatus(int nodeid, int state)
{
    // The driver hands out buddy lists in ascending order, so a binary search
    // finds the sender's first entry; any other list falls back to a scan.
    auto it = std::lower_bound(List_Of_Buddies.cbegin(), List_Of_Buddies.cend(), nodeid);
    qsizetype at = (it != List_Of_Buddies.cend() && *it == nodeid) ? it - List_Of_Buddies.cbegin()
                                                                   : List_Of_Buddies.indexOf(nodeid);
    if (at >= 0 && at < List_Of_Buddies_State.size())
        List_Of_Buddies_State[at] = state;
}

QString ZelvoNode::DataString()
{
    QString s = QStringLiteral("NodeID =") + QString::number(NodeID) + QLatin1Char('\n');
    s += QStringLiteral("State = ") + (State == 0 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"))
         + QLatin1Char('\n');
    s += QStringLiteral("Maximum Number of Buddies = ") + QString::number(MaxNumberOfBuddy)
         + QLatin1Char('\n');
    for (qsizetype k = 0; k < List_Of_Buddies.size(); ++k) {
        const bool online = k < List_Of_Buddies_State.size() && List_Of_Buddies_State.at(k) != 0;
        s += QStringLiteral("Buddy(") + QString::number(k) + QStringLiteral(") =")
             + QString::number(List_Of_Buddies.at(k))
             + (online ? QStringLiteral(" (Online)") : QStringLiteral(" (Offline)")) + QLatin1Char('\n');
    }
    return s;
}

void ZelvoNode::StartAnimation()
{
    timerON = true;
}

void ZelvoNode::StopAnimation()
{
    timerON = false;
}

void ZelvoNode::SetMaxNumberOfBuddy(int x)
{
    MaxNumberOfBuddy = x;
}

void ZelvoNode::showDataTip()
{
    // The tip belongs at the node on screen, not at its place inside the grid.
    QToolTip::showText(mapToGlobal(QPoint(0, 0)), DataString());
}

void ZelvoNode::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }

    // The buddies hear of the switch inside the emission, before the badge
    // changes colour. Whoever handles it may tear the network down, this node
    // with it; then there is nothing left to repaint.
    QPointer<ZelvoNode> alive(this);
    if (State == 1) {
        State = 0;
        emit StateChangedOffline(NodeID);
        if (!alive)
            return;
        SetOfflineGradient();
    } else {
        State = 1;
        emit StateChangedOnline(NodeID);
        if (!alive)
            return;
        SetOnlineGradient();
    }

    switchingRate = random->below(Look::SwitchIntervalMs);
    timer.start(switchingRate, this);

    if (underMouse())
        showDataTip();
}

void ZelvoNode::mouseMoveEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (underMouse())
        showDataTip();
}
