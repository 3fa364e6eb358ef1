#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// The programs read fontconfig's configuration on a thread of their own while
// the application object starts: the faces, sizes and widths their texts get
// must be the ones the toolkit's own reading gives, under the configuration
// the environment names.
class TestFontWarmUp : public QObject
{
    Q_OBJECT

    static QString probe(const QString &fontconfigFile, bool warmUp)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!fontconfigFile.isEmpty())
            env.insert(QStringLiteral("FONTCONFIG_FILE"), fontconfigFile);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FONTPROBE_BIN),
                warmUp ? QStringList{QStringLiteral("--warm-up")} : QStringList{});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void sameFontsAsWithout_data()
    {
        QTest::addColumn<QString>("fontconfigFile");
        QTest::addColumn<QString>("family");
        QTest::newRow("the machine's fonts") << QString() << QString();
        // Only DejaVu there: a warm-up that read another configuration than
        // the one named would give another face.
        QTest::newRow("DejaVu only") << QStringLiteral(DEJAVU_ONLY_CONF) << QStringLiteral("DejaVu");
    }
    void sameFontsAsWithout()
    {
        QFETCH(QString, fontconfigFile);
        QFETCH(QString, family);
        const QString without = probe(fontconfigFile, false);
        const QString with = probe(fontconfigFile, true);
        QVERIFY2(!without.isEmpty(), "the probe without the warm-up did not run");
        const QStringList lines = with.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(with, without);
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('|'));
            QCOMPARE(fields.size(), 5);
            QVERIFY2(fields[3].toInt() > 0, qPrintable(line));
            if (!family.isEmpty())
                QVERIFY2(fields[0].startsWith(family), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestFontWarmUp)
#include "tst_look_fontwarmup.moc"
