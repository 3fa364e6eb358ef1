#include "zelvonode.h"

#include "look.h"
#include "randomsource.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace brisku {

namespace {

// The node whose data the tooltip shows, if any.
QPointer<ZelvoNode> tipNode;

// How far QToolTip puts a tip from the point it is given (it leaves room for
// the pointer's image); learnt from the first tip, which is placed by hand.
QPoint tipOffset(2, 16);

QWidget *visibleTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// A tip must cover neither the badge nor the pointer resting on it: a tip
// under the pointer takes the hover away from the node and is hidden again at
// once. It goes below the badge, else above, else to the right, else to the
// left, a pointer's height away so that the pointer's image leaves it readable.
QPoint tipPlace(const QRect &badge, const QSize &tip, const QRect &screen)
{
    const int gap = qMax(4, tipOffset.y());
    const int margin = 8; // so that small changes of the text do not push it off screen
    const QRect room = screen.adjusted(margin, margin, -margin, -margin);
    const auto clampX = [&](int x) { return qMax(room.left(), qMin(x, room.right() + 1 - tip.width())); };
    const auto clampY = [&](int y) { return qMax(room.top(), qMin(y, room.bottom() + 1 - tip.height())); };

    if (badge.bottom() + 1 + gap + tip.height() <= room.bottom() + 1)
        return {clampX(badge.left()), badge.bottom() + 1 + gap};
    if (badge.top() - gap - tip.height() >= room.top())
        return {clampX(badge.left()), badge.top() - gap - tip.height()};
    const int right = badge.right() + 1 + gap;
    const int left = badge.left() - gap - tip.width();
    if (right + tip.width() <= room.right() + 1 || room.right() + 1 - right >= left - room.left())
        return {right, clampY(badge.top())};
    return {left, clampY(badge.top())};
}

// Moves a tip that QToolTip is about to show to its place before it reaches
// the screen.
class TipPlacer : public QObject
{
public:
    TipPlacer(const QPoint &at, const QRect &badgeRect, const QRect &screenRect)
        : given(at)
        , badge(badgeRect)
        , screen(screenRect)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("QTipLabel")) {
            auto *tip = static_cast<QWidget *>(watched);
            const QPoint offset = tip->pos() - given;
            if (offset.x() >= 0 && offset.x() <= 64 && offset.y() >= 0 && offset.y() <= 64)
                tipOffset = offset;
            tip->move(tipPlace(badge, tip->size(), screen));
        }
        return false;
    }

private:
    QPoint given;
    QRect badge;
    QRect screen;
};

} // namespace

ZelvoNode::ZelvoNode(QWidget *parent, RandomSource *source)
    : QLabel(parent)
    , random(source ? source : &RandomSource::processDefault())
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
    nameForScreenReaders();
}

ZelvoNode::~ZelvoNode()
{
    // A rebuild must not leave a tip with a deleted node's data on screen.
    hideDataTip();
    if (painter.isActive())
        painter.end();
}

namespace {

QLinearGradient badgeGradient(int height, const QColor &at02, const QColor &at08, const QColor &at10)
{
    QLinearGradient gradient(0, 0, 0, height - 1);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.2, at02);
    gradient.setColorAt(0.8, at08);
    gradient.setColorAt(1.0, at10);
    return gradient;
}

// The badge without its number, in the painter's state the number is drawn
// in: antialiased, the black pen outlining it.
void paintBadge(QPainter &painter, const QRect &area, const QLinearGradient &gradient)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0.5, 0.5, area.width() - 1, area.height() - 1), 25, 25, Qt::RelativeSize);
}

// The badges without their numbers, painted once for each size and set of
// colours: every node of a grid has the same size and one of two sets, and a
// switch repaints its node's badge. Antialiased, a badge costs about a
// hundred times what copying it does.
struct PaintedBadge {
    QSize size;
    QImage::Format format;
    QRgb colours[3];
    QImage picture;
};

const QImage &paintedBadge(const QImage &like, const QColor &at02, const QColor &at08, const QColor &at10)
{
    static std::vector<PaintedBadge> painted;
    const QRgb colours[3] = {at02.rgba(), at08.rgba(), at10.rgba()};
    for (const PaintedBadge &b : painted)
        if (b.size == like.size() && b.format == like.format() && std::equal(colours, colours + 3, b.colours))
            return b.picture;
    // A few sizes (one per font the nodes were made in) by two sets, as a
    // rule; a program that keeps changing fonts must not grow this for good.
    if (painted.size() >= 16)
        painted.clear();
    QImage picture(like.size(), like.format());
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintBadge(p, picture.rect(), badgeGradient(picture.height(), at02, at08, at10));
    p.end();
    painted.push_back({like.size(), like.format(), {colours[0], colours[1], colours[2]}, picture});
    return painted.back().picture;
}

} // namespace

void ZelvoNode::paintPicture(const QColor &at02, const QColor &at08, const QColor &at10)
{
    // Replaces the whole image, so the corners stay transparent however often
    // the badge is repainted.
    const QImage &badge = paintedBadge(image, at02, at08, at10);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), badge);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The state the badge was painted in, which the number is drawn in.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(badgeGradient(image.height(), at02, at08, at10));
    setPixmap(QPixmap::fromImage(image));
}

// Black reads well on the light grey; on the pure blue only white does
// (8.6:1 against 2.4:1 for black).
void ZelvoNode::paintOfflinePicture()
{
    paintPicture(QColor(245, 236, 236), QColor(186, 186, 186), QColor(107, 99, 99));
    numberColour = Qt::black;
}

void ZelvoNode::paintOnlinePicture()
{
    paintPicture(Look::Blue, Look::Blue, Look::Blue);
    numberColour = Qt::white;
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
    painter.setBrush(QBrush(numberColour, Qt::SolidPattern));
    // The black pen stays for the badge's outline.
    painter.save();
    painter.setPen(numberColour);
    painter.drawText(QRect(QPoint(6, 6), textsize), Qt::AlignCenter, stext);
    painter.restore();
    setPixmap(QPixmap::fromImage(image));
}

QRect ZelvoNode::badgeRect() const
{
    // As QLabel lays out its pixmap.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return QStyle::alignedRect(layoutDirection(), QStyle::visualAlignment(layoutDirection(), alignment()),
                               image.size(), area);
}

void ZelvoNode::nameForScreenReaders()
{
    setAccessibleName(QStringLiteral("Node ") + QString::number(NodeID)
                      + (State == 0 ? QStringLiteral(", offline") : QStringLiteral(", online")));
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

bool ZelvoNode::pointerOnBadge() const
{
    return pointerInside && underMouse() && badgeRect().contains(pointer);
}

void ZelvoNode::showDataTip()
{
    const QString text = DataString();
    QWidget *tip = visibleTip();
    if (tip && tipNode == this && QToolTip::text() == text)
        return;

    const QRect badge(mapToGlobal(badgeRect().topLeft()), badgeRect().size());
    const QScreen *at = screen();
    if (!at)
        return; // nowhere to show it
    const QRect screenArea = at->availableGeometry();
    // A tip on screen is moved where the new text fits; a new one is placed
    // before it is shown.
    const QSize size = tip ? tip->size() : QSize(1, 1);
    const QPoint given = tipPlace(badge, size, screenArea) - tipOffset;
    TipPlacer placer(given, badge, screenArea);
    qApp->installEventFilter(&placer);
    QToolTip::showText(given, text, this, badgeRect());
    qApp->removeEventFilter(&placer);
    tipNode = this;

    if ((tip = visibleTip())) {
        const QPoint place = tipPlace(badge, tip->size(), screenArea);
        if (tip->pos() != place)
            tip->move(place);
    }
}

void ZelvoNode::hideDataTip()
{
    if (tipNode != this)
        return;
    tipNode = nullptr;
    if (QWidget *tip = visibleTip())
        tip->hide();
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
    nameForScreenReaders();

    switchingRate = random->below(Look::SwitchIntervalMs);
    timer.start(switchingRate, this);

    if (pointerOnBadge())
        showDataTip();
}

void ZelvoNode::mouseMoveEvent(QMouseEvent *event)
{
    // The badge shows the tip, not the empty rest of the grid cell.
    pointer = event->position().toPoint();
    pointerInside = true;
    if (pointerOnBadge())
        showDataTip();
    else
        hideDataTip();
}

void ZelvoNode::enterEvent(QEnterEvent *event)
{
    pointer = event->position().toPoint();
    pointerInside = true;
    QLabel::enterEvent(event);
}

void ZelvoNode::leaveEvent(QEvent *event)
{
    pointerInside = false;
    hideDataTip();
    QLabel::leaveEvent(event);
}

} // namespace brisku
