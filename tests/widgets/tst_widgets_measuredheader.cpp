/*
 * Puts the same change to two equal tables, one with Qt's own headers and one with MeasuredHeader
 * installed, and requires equal header sizes afterwards. Both are shown and measured first, so a
 * remembered size that the change should have dropped shows up as a difference from the plain
 * table. Each row names one Change, which apply() carries out on either table.
 */
#include <QHeaderView>
#include <QPixmap>
#include <QTableWidget>
#include <QtTest>

#include "measuredheader.h"

// Headers that remember their sections' sizes must size themselves exactly
// as Qt's own do, after any change that reaches them once they have measured.
class TestMeasuredHeader : public QObject
{
    Q_OBJECT
private slots:
    void sizesAsQtsOwn_data();
    void sizesAsQtsOwn();

private:
    // Travels through the test table as an int and is cast back in the test, which spares
    // registering a private enum as a meta-type.
    enum Change { Mark, LongerNumbers, ItemFont, HeaderFont, StyleSheet, Icon };
    static void apply(QTableWidget &t, Change change);
};

void TestMeasuredHeader::sizesAsQtsOwn_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("a column marked in bold on a tint") << int(Mark);
    QTest::newRow("three-digit column numbers") << int(LongerNumbers);
    QTest::newRow("a header item in a larger font") << int(ItemFont);
    QTest::newRow("the header's own font larger") << int(HeaderFont);
    QTest::newRow("a style sheet with wider padding") << int(StyleSheet);
    QTest::newRow("an icon in a header item") << int(Icon);
}

// Runs once per table and makes new items each time, because a table owns the items set on it and
// two tables cannot share one.
void TestMeasuredHeader::apply(QTableWidget &t, Change change)
{
    switch (change) {
    // Column 3 already shows 4 by default, since default labels count from 1; only the font and
    // the background differ.
    case Mark: {
        auto *item = new QTableWidgetItem(QStringLiteral("4"));
        QFont f = t.horizontalHeader()->font();
        f.setBold(true);
        item->setFont(f);
        item->setBackground(QColor(173, 216, 230));
        t.setHorizontalHeaderItem(3, item);
        break;
    }
    case LongerNumbers:
        // Labels reach 150 across and 120 down; rows from the sixth on have no item and show their
        // number.
        t.setColumnCount(150);
        t.setRowCount(120);
        break;
    case ItemFont: {
        auto *item = new QTableWidgetItem(QStringLiteral("IF"));
        item->setFont(QFont(t.font().family(), 40));
        t.setVerticalHeaderItem(0, item);
        // An item can sit in one place only, so the horizontal header gets a copy, which keeps the
        // large font.
        t.setHorizontalHeaderItem(2, new QTableWidgetItem(*item));
        break;
    }
    case HeaderFont:
        t.horizontalHeader()->setFont(QFont(t.font().family(), 30));
        t.verticalHeader()->setFont(QFont(t.font().family(), 30));
        break;
    case StyleSheet:
        // Set on the table, the sheet reaches both headers through the style sheet cascade.
        t.setStyleSheet(QStringLiteral("QHeaderView::section { padding: 12px; }"));
        break;
    case Icon: {
        QPixmap square(48, 48);
        square.fill(Qt::red);
        t.setHorizontalHeaderItem(1, new QTableWidgetItem(QIcon(square), QStringLiteral("2")));
        t.setVerticalHeaderItem(1, new QTableWidgetItem(QIcon(square), QStringLiteral("ID")));
        break;
    }
    }
}

void TestMeasuredHeader::sizesAsQtsOwn()
{
    QFETCH(int, change);
    QTableWidget plain(5, 12);
    QTableWidget measured(5, 12);
    MeasuredHeader::install(&measured);
    // Without these checks a failed install would leave two plain tables, and every comparison
    // below would pass.
    QVERIFY(dynamic_cast<MeasuredHeader *>(measured.horizontalHeader()));
    QVERIFY(dynamic_cast<MeasuredHeader *>(measured.verticalHeader()));
    for (QTableWidget *t : {&plain, &measured}) {
        for (int r = 0; r < 5; ++r)
            t->setVerticalHeaderItem(r, new QTableWidgetItem(QStringList{"IF", "ID", "EX", "MEM", "WB"}[r]));
        t->resize(600, 300);
        t->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&measured));
    // Both have measured their sections before the change.
    QCOMPARE(measured.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
    QCOMPARE(measured.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    // Taken from the plain table, so that the proof that a change matters does not rest on the
    // headers under test.
    const QSize before = plain.horizontalHeader()->sizeHint();
    const QSize beforeRows = plain.verticalHeader()->sizeHint();

    apply(plain, Change(change));
    apply(measured, Change(change));
    // Lets posted events such as layout requests arrive before the sizes are read.
    QApplication::processEvents();
    // The change is one the headers' sizes follow, or the rows would show nothing.
    if (change != Mark)
        QVERIFY(plain.horizontalHeader()->sizeHint() != before
                || plain.verticalHeader()->sizeHint() != beforeRows);
    QCOMPARE(measured.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
    QCOMPARE(measured.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    // The hints may agree while the table has not laid its headers out again, so the actual height
    // and width are compared as well.
    QCOMPARE(measured.horizontalHeader()->height(), plain.horizontalHeader()->height());
    QCOMPARE(measured.verticalHeader()->width(), plain.verticalHeader()->width());
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestMeasuredHeader)
#include "tst_widgets_measuredheader.moc"
