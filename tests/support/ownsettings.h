#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// Settings of this test process alone. Qt's test mode keeps them out of the
// user's own, but in one folder under the home directory (it passes over
// XDG_CONFIG_HOME), which every run of the same test shares: the offscreen,
// X11 and sanitizer builds, other checkouts, all at once on a busy machine.
// Here they live in a temporary folder that goes with the process. Call it
// in initTestCase, before the first QSettings; returns that folder, or
// nothing if the settings would still be kept elsewhere.
inline QString keepSettingsApart()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    return QSettings().fileName().startsWith(folder.path() + '/') ? folder.path() : QString();
}
