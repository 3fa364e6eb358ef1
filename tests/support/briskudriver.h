#pragma once

// What the tests of brisku's driver share: a complete network, a buddy's view
// of another, a broadcast by hand, and spies on the three display texts.

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "zelvonode.h"
#include "zelvonodedriver.h"

namespace brisku {

inline QString timeLeft(int n)
{
    return QString("Time Left: %1 seconds").arg(n);
}

// Makes every node of the network a buddy of every other, nothing heard yet.
inline void makeComplete(ZelvoNodeDriver &d)
{
    const int n = int(d.NodeList.size());
    for (int k = 0; k < n; ++k) {
        ZelvoNode *node = d.NodeList.at(k);
        node->List_Of_Buddies.clear();
        node->List_Of_Buddies_State.clear();
        QList<int> others;
        for (int i = 0; i < n; ++i)
            if (i != k)
                others << i;
        node->SetList_Of_Buddies(others);
        node->SetMaxNumberOfBuddy(int(others.size()));
    }
}

inline int buddyWithMostBuddies(const ZelvoNodeDriver &d)
{
    int best = 0;
    for (int k = 1; k < d.NodeList.size(); ++k)
        if (d.NodeList.at(k)->List_Of_Buddies.size() > d.NodeList.at(best)->List_Of_Buddies.size())
            best = k;
    return best;
}

// What the buddy `at` last heard from `sender`.
inline int viewOf(const ZelvoNodeDriver &d, int at, int sender)
{
    const ZelvoNode *node = d.NodeList.at(at);
    return node->List_Of_Buddies_State.at(node->List_Of_Buddies.indexOf(sender));
}

inline void tellAllBuddies(ZelvoNodeDriver &d, int sender, int state)
{
    for (int b : d.NodeList.at(sender)->List_Of_Buddies)
        d.NodeList.at(b)->updateNodeStatus(sender, state);
}

struct TextSpies {
    explicit TextSpies(ZelvoNodeDriver *d)
        : countdown(d, &ZelvoNodeDriver::countdownalert)
        , rate(d, &ZelvoNodeDriver::messagealert)
        , average(d, &ZelvoNodeDriver::notificationtimealert)
    {
    }
    QStringList countdowns() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : countdown)
            texts << args.at(0).toString();
        return texts;
    }
    QSignalSpy countdown;
    QSignalSpy rate;
    QSignalSpy average;
};

} // namespace brisku
