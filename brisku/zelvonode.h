#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace brisku {

class RandomSource;

// One user of the presence network: a badge that goes online and offline on
// its own random timer, announces each switch, and remembers what its buddies
// last told it about themselves.
class ZelvoNode : public QLabel
{
    Q_OBJECT

public:
    explicit ZelvoNode(QWidget *parent = nullptr, RandomSource *source = nullptr);
    ~ZelvoNode() override;

    // The node's specified accessors, each reading or writing its member and
    // nothing else; the driver needs only some of them.
    int getNodeID() const { return NodeID; }
    void setNodeID(int x)
    {
        NodeID = x;
        nameForScreenReaders();
    }
    int getState() const { return State; }
    void setState(int x)
    {
        State = x;
        nameForScreenReaders();
    }
    int getXposition() const { return Xposition; }
    void setXposition(int x) { Xposition = x; }
    int getYPosition() const { return Yposition; }
    void setYposition(int x) { Yposition = x; }

    void DrawText(const QString &stext);
    // Where the badge picture sits inside the label: the area that shows the tooltip.
    QRect badgeRect() const;
    void SetList_Of_Buddies(const QList<int> &L);
    void updateNodeStatus(int nodeid, int state);

    int NodeID = 0;
    int State = 1; // 1 = ONLINE, 0 = OFFLINE
    int MaxNumberOfBuddy = 0;
    int Xposition = 0;     // grid row
    int Yposition = 0;     // grid column
    int switchingRate = 0; // ms until the next switch
    QBasicTimer timer;
    QList<int> List_Of_Buddies;
    QList<int> List_Of_Buddies_State; // last state heard from each buddy
    QImage image;
    QSize textsize;
    QPainter painter; // after image: it must end before the image goes
    bool timerON = true;
    RandomSource *random;

signals:
    void StateChanged(int x);
    void StateChangedOffline(int Nodeid);
    void StateChangedOnline(int Nodeid);

public slots:
    QString DataString();
    void SetOfflineGradient();
    void SetOnlineGradient();
    void StartAnimation();
    void StopAnimation();
    void SetMaxNumberOfBuddy(int x);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintOfflinePicture();
    void paintOnlinePicture();
    void paintPicture(const QColor &at02, const QColor &at08, const QColor &at10);
    void nameForScreenReaders();
    bool pointerOnBadge() const;
    void showDataTip();
    void hideDataTip();

    QColor numberColour = Qt::black; // readable on the picture worn
    QPoint pointer;                  // last pointer position over the label
    bool pointerInside = false;
};

} // namespace brisku
