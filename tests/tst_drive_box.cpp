// SPDX-License-Identifier: GPL-3.0-or-later
// The "Laufwerk wählen" box as a user meets it: F4 in the main window (or the
// button in F6) opens it with the shipped tables, a search typed key by key
// filters them, and "Übernehmen", Enter or a double click puts the row's
// geometry into the fields with its capacity calculated; Tab leaves the table.
#include "calc/drive_tables_report.h"
#include "ui/drive_box/drive_box.h"
#include "ui/geometry_box/geometry_box.h"
#include "ui/main_window/main_window.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestDriveBox : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    // No table of the user's own in the way of the shipped ones.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit()); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void opensWithEveryRow();
    void searchFiltersAsTyped_data();
    void searchFiltersAsTyped();
    void takenRowFillsTheFields_data();
    void takenRowFillsTheFields();
    void escapeTakesNothing();
    void tabLeavesTheTable();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void geometryBoxOpensIt();
    void sourceCanBeOpened();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    // Opens the box with F4 and runs what on it.
    void withBox(const std::function<void(QDialog *)> &what)
    {
        bool shown = false;
        m_dialogs->expectDialog([&](QDialog *box) {
            shown = true;
            waitForFocusIn(box);
            QCOMPARE(box->windowTitle(), u"Laufwerk wählen"_s);
            what(box);
        });
        QTest::keyClick(child("E_Cyl"), Qt::Key_F4);
        QVERIFY(shown);
    }
    // The box has the keyboard once a control of it has the focus.
    static void waitForFocusIn(QDialog *box)
    {
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == box);
    }
    static void search(QDialog *box, const QString &text)
    {
        auto *field = fixture::child<QLineEdit>(*box, "searchField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    static QStringList names(QDialog *box)
    {
        const auto *table = fixture::child<QTableWidget>(*box, "table");
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            out << table->item(row, 0)->text() + u' ' + table->item(row, 1)->text();
        return out;
    }
    QStringList fields() const
    {
        QStringList out;
        for (const char *name : {"E_Cyl", "E_Hea", "E_Sec", "E_Cap"})
            out << child<QLineEdit>(name)->text();
        return out;
    }

    QTemporaryDir m_home;
};

void TestDriveBox::opensWithEveryRow()
{
    withBox([](QDialog *box) {
        QVERIFY(box->isModal());
        QCOMPARE(QApplication::focusWidget(), fixture::child(*box, "searchField"));
        const auto *table = fixture::child<QTableWidget>(*box, "table");
        QVERIFY(table->rowCount() > 150);
        QCOMPARE(table->columnCount(), calc::DriveColumnCount);
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(fixture::child(*box, "applyButton")->isEnabled());
        const QString status = fixture::child<QLabel>(*box, "status")->text();
        QVERIFY2(status.endsWith(u"Zeilen aus 6 Tabellen."_s), qPrintable(status));
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

void TestDriveBox::searchFiltersAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    const QStringList st225{u"Seagate ST-225"_s, u"Seagate ST225R"_s};
    QTest::newRow("ST-225") << u"ST-225"_s << st225;
    QTest::newRow("ST225") << u"ST225"_s << st225;
    QTest::newRow("Typ 46") << u"Typ 46"_s
                            << QStringList{u"COMPAQ BIOS-Typ 46 (COMPAQ DeskPro 386)"_s,
                                           u"COMPAQ BIOS-Typ 46 (COMPAQ DeskPro 386)"_s};
    QTest::newRow("nothing") << u"Quantum Bigfoot"_s << QStringList();
}

void TestDriveBox::searchFiltersAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    withBox([&](QDialog *box) {
        search(box, text);
        QCOMPARE(names(box), rows);
        QCOMPARE(fixture::child(*box, "applyButton")->isEnabled(), !rows.isEmpty());
        if (rows.size() == 2 && text.startsWith(u"Typ"))
            QVERIFY(fixture::child<QLabel>(*box, "details")
                        ->text()
                        .contains(u"Andere Quellen nennen andere Werte"));
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

void TestDriveBox::takenRowFillsTheFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>(
        "how"); // 0 Übernehmen, 1 Enter in the field then the table, 2 Tab, Down, Enter
    QTest::addColumn<QStringList>("fields");
    const QStringList st225{u"615"_s, u"4"_s, u"17"_s, QString::number(615 * 4 * 17 * 512)};
    QTest::newRow("ST-225 with Übernehmen") << u"ST-225"_s << 0 << st225;
    QTest::newRow("ST225 with Enter, Enter") << u"ST225"_s << 1 << st225;
    QTest::newRow("the second row by arrow key and Enter")
        << u"ST225"_s << 2
        << QStringList{u"667"_s, u"2"_s, u"31"_s, QString::number(667 * 2 * 31 * 512)};
}

void TestDriveBox::takenRowFillsTheFields()
{
    QFETCH(QString, text);
    QFETCH(int, how);
    withBox([&](QDialog *box) {
        search(box, text);
        auto *table = fixture::child<QTableWidget>(*box, "table");
        QVERIFY(table->rowCount() > 0);
        if (how == 0) {
            fixture::clickAsUser(fixture::child(*box, "applyButton"));
        } else if (how == 1) {
            QTest::keyClick(fixture::child(*box, "searchField"), Qt::Key_Return);
            QVERIFY(box->isVisible());
            QCOMPARE(QApplication::focusWidget(), table);
            QTest::keyClick(table, Qt::Key_Return);
        } else {
            QTest::keyClick(fixture::child(*box, "searchField"), Qt::Key_Tab);
            QTest::keyClick(table, Qt::Key_Down);
            QTest::keyClick(table, Qt::Key_Return);
        }
        QVERIFY(!box->isVisible());
        QCOMPARE(box->result(), int(QDialog::Accepted));
    });
    QTEST(fields(), "fields");
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
    QVERIFY(child<QRadioButton>("O_B")->isChecked());
    QCOMPARE(child<QLineEdit>("E_Cap")->palette().color(QPalette::Text), QColor(Qt::blue));
}

void TestDriveBox::escapeTakesNothing()
{
    withBox([](QDialog *box) {
        search(box, u"ST-225"_s);
        QTest::keyClick(fixture::child(*box, "table"), Qt::Key_Escape);
        QCOMPARE(box->result(), int(QDialog::Rejected));
    });
    QCOMPARE(fields(), QStringList({QString(), QString(), QString(), QString()}));
}

// Tab goes from the table to the next control, never from cell to cell.
void TestDriveBox::tabLeavesTheTable()
{
    withBox([](QDialog *box) {
        QStringList visited;
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString name = QApplication::focusWidget()->objectName();
            if (visited.isEmpty() || visited.back() != name) // one stop per link of the source
                visited << name;
        }
        // details: the source's link
        const QStringList order{u"table"_s, u"details"_s, u"applyButton"_s, u"closeButton"_s,
                                u"searchField"_s};
        for (int i = 0; i < visited.size(); ++i)
            QCOMPARE(visited.at(i), order.at(i % order.size()));
        QCOMPARE(fixture::child<QTableWidget>(*box, "table")->currentColumn(), 0);
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

// F6's button (Alt+W) opens the same box; the drive chosen there is F6's choice.
void TestDriveBox::geometryBoxOpensIt()
{
    GeometryBox geometryBox(std::nullopt, m_window.get());
    geometryBox.setWindowModality(Qt::NonModal); // the watch answers the drive box alone
    geometryBox.show();
    waitForFocusIn(&geometryBox);
    m_dialogs->expectDialog([](QDialog *box) {
        waitForFocusIn(box);
        QCOMPARE(box->windowTitle(), u"Laufwerk wählen"_s);
        search(box, u"Typ 22 compaq"_s);
        QTest::keyClick(fixture::child(*box, "searchField"), Qt::Key_Return);
        QTest::keyClick(fixture::child(*box, "table"), Qt::Key_Down); // the 1988 row
        fixture::clickAsUser(fixture::child(*box, "applyButton"));
    });
    QTest::keyClick(fixture::child(geometryBox, "sizeField"), Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(!geometryBox.isVisible());
    QCOMPARE(geometryBox.result(), int(QDialog::Accepted));
    const auto choice = geometryBox.choice();
    QVERIFY(choice);
    QCOMPARE(choice->geometry, (calc::WholeGeometry{524, 4, 40}));
    QVERIFY(!choice->fromVhdRule);
}

void TestDriveBox::sourceCanBeOpened()
{
    withBox([](QDialog *box) {
        search(box, u"XT-2190"_s);
        const auto *details = fixture::child<QLabel>(*box, "details");
        QVERIFY(details->openExternalLinks());
        QVERIFY2(
            details->text().contains(
                u"<a href=\"http://www.classiccmp.org/pipermail/cctalk/2007-April/050080.html\">"_s),
            qPrintable(details->text()));
        QVERIFY(details->text().contains(u"unformatierte Kapazität"_s));
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

void TestDriveBox::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("every drive") << QString();
    QTest::newRow("one found") << u"ST225"_s;
}

// From the search field, Tab and Shift+Tab go through every control and back.
void TestDriveBox::tabReachesEveryControl()
{
    QFETCH(QString, search);
    QString faults = u"not shown"_s;
    withBox([&](QDialog *box) {
        TestDriveBox::search(box, search);
        QTRY_COMPARE(QApplication::focusWidget(), fixture::child(*box, "searchField"));
        faults = fixture::tabCycleFaults(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

// On a screen of 1600x1200 or 1280x1024 (in device pixels: at 2x a box gets
// half as many), held to nine tenths of it as the box holds itself: the
// table never scrolls sideways, every number is whole in its cell, and what
// is cut short or left out stands whole below the table.
void TestDriveBox::fitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1600x1200") << QSize(1600, 1200);
    QTest::newRow("1280x1024") << QSize(1280, 1024);
}

void TestDriveBox::fitsTheScreen()
{
    QFETCH(QSize, screen);
    withBox([&](QDialog *box) {
        const QSize logical = (QSizeF(screen) / box->devicePixelRatioF()).toSize();
        const QSize designed(1500, 620); // drive_box.ui's size
        box->resize(designed.boundedTo(logical * 9 / 10));
        auto *table = fixture::child<QTableWidget>(*box, "table");
        const QHeaderView *header = table->horizontalHeader();
        QTRY_COMPARE(header->length(), table->viewport()->width());
        QTRY_VERIFY(!table->horizontalScrollBar()->isVisible());
        for (int column : {calc::DriveCylindersColumn, calc::DriveHeadsColumn,
                           calc::DriveSectorsColumn, calc::DriveCapacityColumn})
            QVERIFY(!header->isSectionHidden(column));
        const QFontMetrics metrics(table->font());
        const int margin
            = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        for (int column :
             {calc::DriveCylindersColumn, calc::DriveHeadsColumn, calc::DriveSectorsColumn,
              calc::DrivePrecompColumn, calc::DriveLandingZoneColumn, calc::DriveCapacityColumn,
              calc::DriveStatedColumn}) {
            if (header->isSectionHidden(column))
                continue;
            for (int row = 0; row < table->rowCount(); ++row) {
                const QTableWidgetItem *item = table->item(row, column);
                const int needs = metrics.horizontalAdvance(item->text()) + margin;
                QVERIFY2(needs <= table->visualItemRect(item).width(),
                         qPrintable(u"„%1“ in Spalte %2: %3 px, die Zelle %4 px"_s.arg(item->text())
                                        .arg(column)
                                        .arg(needs)
                                        .arg(table->visualItemRect(item).width())));
            }
        }
        // The chosen row's columns, shown or not, stand whole below the table.
        const QString details = fixture::child<QLabel>(*box, "details")->text();
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(0, column);
            QCOMPARE(item->toolTip().isEmpty(), false);
            if (column != calc::DriveRemarksColumn && column != calc::DriveSourceColumn
                && item->text() != u"–"_s && item->text() != u"keine"_s) // "ohne Präkompensation"
                QVERIFY2(details.contains(item->text().toHtmlEscaped()),
                         qPrintable(item->text() + u" / "_s + details));
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

ORBEK_WINDOW_TEST_MAIN(TestDriveBox)
#include "tst_drive_box.moc"
