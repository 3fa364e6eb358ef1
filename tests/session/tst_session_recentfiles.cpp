#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "ownsettings.h"
#include "recentfiles.h"

// The recent list: newest first, each file once, five at most, kept in the
// settings (here a test folder, never the user's own).
class TestRecentFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pushed_data();
    void pushed();
    void keptBetweenStarts();
    void damagedSettingsAreTidied();
};

void TestRecentFiles::initTestCase()
{
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_recentfiles");
    QSettings().clear();
}

void TestRecentFiles::pushed_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("first") << QStringList{} << "/p/a.s" << QStringList{"/p/a.s"};
    QTest::newRow("to the front") << QStringList{"/p/a.s", "/p/b.s"} << "/p/c.s"
                                  << QStringList{"/p/c.s", "/p/a.s", "/p/b.s"};
    QTest::newRow("again moves, once")
        << QStringList{"/p/a.s", "/p/b.s", "/p/c.s"} << "/p/c.s" << QStringList{"/p/c.s", "/p/a.s", "/p/b.s"};
    QTest::newRow("the sixth drops the oldest")
        << QStringList{"/1.s", "/2.s", "/3.s", "/4.s", "/5.s"} << "/6.s"
        << QStringList{"/6.s", "/1.s", "/2.s", "/3.s", "/4.s"};
    QTest::newRow("relative made absolute")
        << QStringList{} << "x.s" << QStringList{QDir::current().absoluteFilePath("x.s")};
    QTest::newRow("dot segments removed") << QStringList{"/p/a.s"} << "/p/q/../a.s" << QStringList{"/p/a.s"};
}

void TestRecentFiles::pushed()
{
    QFETCH(QStringList, before);
    QFETCH(QString, path);
    QFETCH(QStringList, after);
    QCOMPARE(RecentFiles::pushed(before, path), after);
}

void TestRecentFiles::keptBetweenStarts()
{
    {
        QSettings settings;
        for (const char *p : {"/a.s", "/b.s", "/c.s", "/d.s", "/e.s", "/f.s", "/b.s"})
            RecentFiles::add(settings, p);
    }
    QSettings later;
    QCOMPARE(RecentFiles::load(later), QStringList({"/b.s", "/f.s", "/e.s", "/d.s", "/c.s"}));
}

void TestRecentFiles::damagedSettingsAreTidied()
{
    QSettings settings;
    settings.setValue(RecentFiles::SettingsKey,
                      QStringList{"/a.s", "", "/a.s", "/b.s", "/c.s", "/d.s", "/e.s", "/f.s"});
    QCOMPARE(RecentFiles::load(settings), QStringList({"/a.s", "/b.s", "/c.s", "/d.s", "/e.s"}));
    settings.setValue(RecentFiles::SettingsKey, 42);
    QCOMPARE(RecentFiles::load(settings), QStringList());
    settings.setValue(RecentFiles::SettingsKey, QVariant());
    QCOMPARE(RecentFiles::load(settings), QStringList());
}

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_session_recentfiles.moc"
