/*
 * Keeps the recent list as plain string lists: add() loads the stored one, puts the new path in
 * front and writes the result back under the same key.
 */
#include "recentfiles.h"

#include <QFileInfo>
#include <QSettings>

namespace RecentFiles {

QStringList pushed(const QStringList &list, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList out{absolute};
    // The new path already takes one of the Max places, so five other paths lose their last.
    for (const QString &p : list)
        if (out.size() < Max && !p.isEmpty() && p != absolute)
            out << p;
    return out;
}

QStringList load(const QSettings &settings)
{
    QStringList out;
    for (const QString &p : settings.value(QLatin1String(SettingsKey)).toStringList())
        if (out.size() < Max && !p.isEmpty() && !out.contains(p))
            out << p;
    return out;
}

void add(QSettings &settings, const QString &path)
{
    settings.setValue(QLatin1String(SettingsKey), pushed(load(settings), path));
}

} // namespace RecentFiles
