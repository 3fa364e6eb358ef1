// Student's t quantiles and the confidence interval's half-width, against
// the published table.

#include <QTest>

#include <cmath>

#include "statistics.h"

// Compares presence::studentQuantile with eleven tabulated t values, and
// presence::confidenceHalfWidth with one worked figure and two cases that must give 0. The
// quantile rows are independent: QTest calls quantiles() once per row, and no state passes between
// them.
class TestPresenceConfidence : public QObject
{
    Q_OBJECT

private slots:
    void quantiles_data()
    {
        QTest::addColumn<double>("q");
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("t");
        QTest::newRow("0.975, 1") << 0.975 << 1.0 << 12.7062;
        QTest::newRow("0.975, 2") << 0.975 << 2.0 << 4.3027;
        QTest::newRow("0.975, 4") << 0.975 << 4.0 << 2.7764;
        QTest::newRow("0.975, 9") << 0.975 << 9.0 << 2.2622;
        QTest::newRow("0.975, 29") << 0.975 << 29.0 << 2.0452;
        QTest::newRow("0.975, 120") << 0.975 << 120.0 << 1.9799;
        QTest::newRow("0.975, 100000") << 0.975 << 100000.0 << 1.9600;
        QTest::newRow("0.95, 5") << 0.95 << 5.0 << 2.0150;
        QTest::newRow("0.995, 10") << 0.995 << 10.0 << 3.1693;
        QTest::newRow("0.025, 3: the lower tail") << 0.025 << 3.0 << -3.1824;
        QTest::newRow("0.5, 7: the middle") << 0.5 << 7.0 << 0.0;
    }
    void quantiles()
    {
        QFETCH(double, q);
        QFETCH(double, df);
        QFETCH(double, t);
        const double got = presence::studentQuantile(q, df);
        // The tolerance is absolute: the table has four decimals, so rounding alone accounts for
        // up to 0.00005, and the middle row expects 0.
        QVERIFY2(std::fabs(got - t) < 1e-4, qPrintable(QString::number(got, 'g', 10)));
    }

    void halfWidth()
    {
        // Ten values of standard deviation 3: 2.2622 x 3 / sqrt(10).
        QVERIFY(std::fabs(presence::confidenceHalfWidth(3, 10) - 2.262157 * 3 / std::sqrt(10.0)) < 1e-5);
        // One value leaves n - 1 = 0 degrees of freedom and no quantile to take; the half-width is
        // then 0.
        QCOMPARE(presence::confidenceHalfWidth(3, 1), 0.0);
        QCOMPARE(presence::confidenceHalfWidth(0, 50), 0.0);
    }
};

QTEST_APPLESS_MAIN(TestPresenceConfidence)
#include "tst_presence_confidence.moc"
