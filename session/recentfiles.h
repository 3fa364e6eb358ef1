#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The program files opened or saved last, newest first, at most five, kept
// in the program's settings between starts.
namespace RecentFiles {

constexpr int Max = 5;
constexpr const char *SettingsKey = "recentFiles";

// `list` with `path` (made absolute) moved or added to the front.
QStringList pushed(const QStringList &list, const QString &path);

// The list as the settings hold it; anything beyond Max or empty is dropped.
QStringList load(const QSettings &settings);
void add(QSettings &settings, const QString &path);

} // namespace RecentFiles
