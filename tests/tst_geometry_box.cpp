// SPDX-License-Identifier: GPL-3.0-or-later
// The "Geometrie vorschlagen" box as a user meets it: a size typed key by key
// and a unit chosen with the arrow keys fill the table; bad input says what is
// wrong; "Übernehmen" hands over the chosen row, Esc and "Schließen" nothing.
#include "calc/size_geometries_report.h"
#include "ui/geometry_box/geometry_box.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using calc::SizeUnit;

Q_DECLARE_METATYPE(SizeUnit)

class TestGeometryBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup();

    void opensPrefilled_data();
    void opensPrefilled();
    void fillsTheTableAsTyped_data();
    void fillsTheTableAsTyped();
    void badInputSaysWhy_data();
    void badInputSaysWhy();
    void takesTheChosenRow_data();
    void takesTheChosenRow();
    void markerRowOffersTheRuleGeometry();
    void closesWithoutAChoice_data();
    void closesWithoutAChoice();
    void namedForScreenReaders();
    void sizeWithItsUnit_data();
    void sizeWithItsUnit();
    void unitTypedLastWins_data();
    void unitTypedLastWins();
    void tabLeavesTheTable_data();
    void tabLeavesTheTable();
    void enterGoesOnAndTakes();
    void headersFit_data();
    void headersFit();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void nothingCut_data();
    void nothingCut();

private:
    void open(std::optional<double> capacityBytes)
    {
        m_box = std::make_unique<GeometryBox>(capacityBytes);
        m_box->open();
        QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
    }
    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return fixture::child<T>(*m_box, name);
    }
    // Real key presses: the size into a cleared field, the unit by arrows.
    void enter(const QString &text, SizeUnit unit)
    {
        auto *field = child<QLineEdit>("sizeField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        auto *units = child<QComboBox>("unitChoice");
        units->setFocus();
        QTest::keyClick(units, Qt::Key_Home);
        const auto steps = std::find(calc::AllSizeUnits.begin(), calc::AllSizeUnits.end(), unit)
                           - calc::AllSizeUnits.begin();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(units, Qt::Key_Down);
    }
    QStringList column(int index) const
    {
        const auto *table = child<QTableWidget>("table");
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << table->item(row, index)->text();
        return cells;
    }
    void clickRow(int row)
    {
        auto *table = child<QTableWidget>("table");
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(row, 1)).center());
    }

    std::unique_ptr<GeometryBox> m_box;
};

void TestGeometryBox::cleanup()
{
    m_box.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QLocale::setDefault(QLocale::c());
}

void TestGeometryBox::opensPrefilled_data()
{
    QTest::addColumn<std::optional<double>>("capacity");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("rows");
    QTest::newRow("capacity in bytes")
        << std::optional<double>(1e9) << u"1000000000"_s << u"Byte"_s << 8;
    QTest::newRow("no capacity: no unit chosen")
        << std::optional<double>() << QString() << QString() << 0;
}

void TestGeometryBox::opensPrefilled()
{
    QFETCH(std::optional<double>, capacity);
    open(capacity);
    QCOMPARE(m_box->windowTitle(), u"Geometrie vorschlagen"_s);
    QVERIFY(m_box->isModal());
    QTEST(child<QLineEdit>("sizeField")->text(), "field");
    QTEST(child<QComboBox>("unitChoice")->currentText().section(u' ', 0, 0), "unit");
    QTEST(child<QTableWidget>("table")->rowCount(), "rows");
    // The choice's items stand in the order of the units they name.
    const auto *units = child<QComboBox>("unitChoice");
    QCOMPARE(std::size_t(units->count()), calc::AllSizeUnits.size());
    for (int i = 0; i < units->count(); ++i)
        QCOMPARE(units->itemText(i).section(u' ', 0, 0),
                 calc::unitSymbol(calc::AllSizeUnits[std::size_t(i)]));
    QCOMPARE(QApplication::focusWidget(), child("sizeField"));
}

void TestGeometryBox::fillsTheTableAsTyped_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("geometries");

    QTest::newRow("40 GB label in sectors")
        << false << u"78165360"_s << SizeUnit::Sectors
        << u"Größe: 78165360 Sektoren = 40020664320 Byte"_s
        << QStringList{u"16383/16/63"_s, u"19158/16/255"_s, u"19159/16/255"_s, u"4865/255/63"_s,
                       u"38166/64/32"_s, u"1024/255/63"_s,  u"1024/16/63"_s,   u"1024/255/63"_s};
    QTest::newRow("1 GB") << false << u"1"_s << SizeUnit::Gigabytes
                          << u"Größe: 1953125 Sektoren = 1000000000 Byte = 1.00 GB"_s
                          << QStringList{u"1937/16/63"_s, u"1937/16/63"_s, u"1938/16/63"_s,
                                         u"121/255/63"_s, u"953/64/32"_s,  u"968/32/63"_s,
                                         u"1024/16/63"_s, u"625/125/25"_s};
    QTest::newRow("1,5 GiB in German")
        << true << u"1,5"_s << SizeUnit::Gibibytes
        << u"Größe: 3.145.728 Sektoren = 1.610.612.736 Byte = 1,50 GiB"_s
        << QStringList{u"3120/16/63"_s, u"3120/16/63"_s, u"3121/16/63"_s, u"195/255/63"_s,
                       u"1536/64/32"_s, u"780/64/63"_s,  u"1024/16/63"_s, u"1024/64/48"_s};
}

void TestGeometryBox::fillsTheTableAsTyped()
{
    QFETCH(bool, german);
    if (german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(std::nullopt);
    QFETCH(QString, text);
    QFETCH(SizeUnit, unit);
    enter(text, unit);
    QTEST(child<QLabel>("status")->text(), "status");
    QTEST(column(1), "geometries");
    // The first row is chosen: Enter or "Übernehmen" takes it at once.
    QCOMPARE(child<QTableWidget>("table")->currentRow(), 0);
    QVERIFY(child("applyButton")->isEnabled());
}

void TestGeometryBox::badInputSaysWhy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<calc::SizeProblem>("problem");
    QTest::newRow("empty") << QString() << SizeUnit::Bytes << calc::SizeProblem::Empty;
    QTest::newRow("not a number") << u"vierzig"_s << SizeUnit::Gigabytes
                                  << calc::SizeProblem::NotANumber;
    QTest::newRow("zero") << u"0"_s << SizeUnit::Megabytes << calc::SizeProblem::NotPositive;
    QTest::newRow("negative") << u"-40"_s << SizeUnit::Gigabytes << calc::SizeProblem::NotPositive;
    QTest::newRow("fractional sectors")
        << u"2.5"_s << SizeUnit::Sectors << calc::SizeProblem::FractionalSectors;
    QTest::newRow("beyond 2^64 sectors")
        << u"2e19"_s << SizeUnit::Sectors << calc::SizeProblem::BeyondSectorCount;
    QTest::newRow("beyond a double")
        << u"1e999"_s << SizeUnit::Bytes << calc::SizeProblem::BeyondDouble;
}

void TestGeometryBox::badInputSaysWhy()
{
    open(1e9);
    clickRow(0);
    QFETCH(QString, text);
    QFETCH(SizeUnit, unit);
    QFETCH(calc::SizeProblem, problem);
    enter(text, unit);
    QCOMPARE(child<QLabel>("status")->text(), calc::problemText(problem));
    QCOMPARE(child<QTableWidget>("table")->rowCount(), 0);
    QVERIFY(!child("applyButton")->isEnabled());
    QTest::keyClick(child("sizeField"), Qt::Key_Return); // nothing to take
    QVERIFY(m_box->isVisible());
}

void TestGeometryBox::takesTheChosenRow_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse and Übernehmen") << false;
    QTest::newRow("arrow keys and Return") << true;
}

void TestGeometryBox::takesTheChosenRow()
{
    QFETCH(bool, byKeyboard);
    open(std::nullopt);
    enter(u"1"_s, SizeUnit::Gigabytes);
    constexpr int QemuRow = 2;
    if (byKeyboard) {
        QTest::keyClick(child("unitChoice"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child("table"));
        for (int i = 0; i < QemuRow; ++i) // from the first row, chosen already
            QTest::keyClick(child("table"), Qt::Key_Down);
        QTest::keyClick(child("table"), Qt::Key_Return);
    } else {
        clickRow(QemuRow);
        fixture::clickAsUser(child("applyButton"));
    }
    QVERIFY(!m_box->isVisible());
    QCOMPARE(m_box->result(), int(QDialog::Accepted));
    const auto choice = m_box->choice();
    QVERIFY(choice);
    QCOMPARE(choice->geometry, (calc::WholeGeometry{1938, 16, 63}));
    QVERIFY(!choice->fromVhdRule);
}

// For 200 GB qemu-img writes the marker 65535/16/255 and the size: no
// geometry. Its row offers what the VHD rule derives from the size.
void TestGeometryBox::markerRowOffersTheRuleGeometry()
{
    open(std::nullopt);
    enter(u"200"_s, SizeUnit::Gigabytes);
    constexpr int QemuRow = 2;
    clickRow(QemuRow);
    fixture::clickAsUser(child("applyButton"));
    const auto choice = m_box->choice();
    QVERIFY(choice);
    QVERIFY(choice->fromVhdRule);
    QCOMPARE(choice->geometry, calc::vhdGeometry(200'000'000'000 / 512));
    QCOMPARE(choice->geometry.heads, 16u);
}

void TestGeometryBox::closesWithoutAChoice_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Esc") << false;
    QTest::newRow("Schließen") << true;
}

void TestGeometryBox::closesWithoutAChoice()
{
    QFETCH(bool, byButton);
    open(1e9);
    clickRow(0);
    if (byButton)
        fixture::clickAsUser(child("closeButton"));
    else
        QTest::keyClick(child("table"), Qt::Key_Escape);
    QVERIFY(!m_box->isVisible());
    QCOMPARE(m_box->result(), int(QDialog::Rejected));
    QVERIFY(!m_box->choice());
}

void TestGeometryBox::sizeWithItsUnit_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::addColumn<SizeUnit>("chosen"); // in the box before typing
    QTest::addColumn<QString>("unit");    // the box afterwards
    QTest::addColumn<QString>("bytes");

    QTest::newRow("40 GB") << false << u"40 GB"_s << SizeUnit::Bytes << u"GB"_s
                           << u"40000000000 Byte"_s;
    QTest::newRow("40GB, the box on MiB")
        << false << u"40GB"_s << SizeUnit::Mebibytes << u"GB"_s << u"40000000000 Byte"_s;
    QTest::newRow("78165360s") << false << u"78165360s"_s << SizeUnit::Gigabytes << u"Sektoren"_s
                               << u"40020664320 Byte"_s;
    QTest::newRow("2 Sektoren") << false << u"2 Sektoren"_s << SizeUnit::Gigabytes << u"Sektoren"_s
                                << u"1024 Byte"_s;
    QTest::newRow("1,5TiB in German")
        << true << u"1,5TiB"_s << SizeUnit::Bytes << u"TiB"_s << u"1.649.267.441.664 Byte"_s;
    QTest::newRow("512M as qemu-img: MiB")
        << false << u"512M"_s << SizeUnit::Bytes << u"MiB"_s << u"536870912 Byte"_s;
    QTest::newRow("4k as dd: KiB")
        << false << u"4k"_s << SizeUnit::Bytes << u"KiB"_s << u"4096 Byte"_s;
    QTest::newRow("2 TB") << false << u"2 TB"_s << SizeUnit::Bytes << u"TB"_s
                          << u"2000000000000 Byte"_s;
    QTest::newRow("64 KB") << false << u"64 KB"_s << SizeUnit::Bytes << u"KB"_s << u"64000 Byte"_s;
    QTest::newRow("1024 Byte") << false << u"1024 Byte"_s << SizeUnit::Gigabytes << u"Byte"_s
                               << u"1024 Byte"_s;
}

void TestGeometryBox::sizeWithItsUnit()
{
    QFETCH(bool, german);
    if (german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(std::nullopt);
    QFETCH(QString, text);
    QFETCH(SizeUnit, chosen);
    enter(QString(), chosen);
    QTest::keyClicks(child("sizeField"), text);
    QTEST(child<QComboBox>("unitChoice")->currentText().section(u' ', 0, 0), "unit");
    QFETCH(QString, bytes);
    const QString status = child<QLabel>("status")->text();
    QVERIFY2(status.contains(bytes), qPrintable(status));
    QVERIFY(child<QTableWidget>("table")->rowCount() > 0);
}

void TestGeometryBox::unitTypedLastWins_data()
{
    QTest::addColumn<bool>("chooseSectors"); // in the unit box before typing
    QTest::addColumn<QString>("second");     // typed over "40 GB"
    QTest::addColumn<QString>("unit");       // the unit box afterwards
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("ataRow");
    const QString label = u"Größe: 78165360 Sektoren = 40020664320 Byte"_s;
    QTest::newRow("40 GB, then a bare number: no unit to read it in")
        << false << u"78165360"_s << QString() << calc::problemText(calc::SizeProblem::NoUnit)
        << QString();
    QTest::newRow("40 GB, then LBA 78165360 from the label")
        << false << u"LBA 78165360"_s << u"Sektoren"_s << label << u"16383/16/63"_s;
    QTest::newRow("40 GB, then 78165360 Sektoren")
        << false << u"78165360 Sektoren"_s << u"Sektoren"_s << label << u"16383/16/63"_s;
    QTest::newRow("40 GB, then a bare number in the unit the user chose")
        << true << u"78165360"_s << u"Sektoren"_s << label << u"16383/16/63"_s;
}

// A unit typed with the number counts and shows; a bare number is read only
// in the unit the user chose in the box, never in the one typed before.
void TestGeometryBox::unitTypedLastWins()
{
    QFETCH(bool, chooseSectors);
    open(1e9); // the fields' capacity, in bytes, which a unit typed over it replaces
    QTest::keyClick(child("sizeField"), Qt::Key_A, Qt::ControlModifier);
    if (chooseSectors)
        enter(QString(), SizeUnit::Sectors);
    auto *field = child<QLineEdit>("sizeField");
    auto *units = child<QComboBox>("unitChoice");
    field->setFocus();
    QTest::keyClicks(field, u"40 GB"_s);
    QCOMPARE(units->currentText().section(u' ', 0, 0), u"GB"_s);
    QCOMPARE(child<QTableWidget>("table")->item(0, 1)->text(), u"16383/16/63"_s);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QFETCH(QString, second);
    QTest::keyClicks(field, second);
    QTEST(units->currentText().section(u' ', 0, 0), "unit");
    QTEST(child<QLabel>("status")->text(), "status");
    QFETCH(QString, ataRow);
    const auto *table = child<QTableWidget>("table");
    QCOMPARE(table->rowCount() > 0 ? table->item(0, 1)->text() : QString(), ataRow);
    QCOMPARE(child("applyButton")->isEnabled(), !ataRow.isEmpty());
}

void TestGeometryBox::tabLeavesTheTable_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Tab") << int(Qt::NoModifier);
    QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier);
}

// Thirty Tabs reach every control, in order, and never stay in the table.
void TestGeometryBox::tabLeavesTheTable()
{
    QFETCH(int, modifiers);
    open(1e9);
    QStringList visited;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        visited << QApplication::focusWidget()->objectName();
    }
    QStringList order{u"unitChoice"_s,        u"table"_s,       u"applyButton"_s,
                      u"chooseDriveButton"_s, u"closeButton"_s, u"sizeField"_s};
    if (modifiers != Qt::NoModifier) {
        order = QStringList{u"closeButton"_s, u"chooseDriveButton"_s, u"applyButton"_s,
                            u"table"_s,       u"unitChoice"_s,        u"sizeField"_s};
    }
    for (int i = 0; i < visited.size(); ++i)
        QCOMPARE(visited.at(i), order.at(i % order.size()));
    QCOMPARE(child<QTableWidget>("table")->currentColumn(), 0); // no walk through the cells
    // Ctrl+Tab, which used to walk the cells too, leaves the current cell alone.
    child("table")->setFocus();
    QTest::keyClick(child("table"), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(child<QTableWidget>("table")->currentColumn(), 0);
}

void TestGeometryBox::enterGoesOnAndTakes()
{
    open(std::nullopt);
    enter(u"40 GB"_s, SizeUnit::Gigabytes);
    child("sizeField")->setFocus();
    QTest::keyClick(child("sizeField"), Qt::Key_Return);
    QVERIFY(m_box->isVisible());
    QCOMPARE(QApplication::focusWidget(), child("table"));
    QTest::keyClick(child("table"), Qt::Key_Return);
    QVERIFY(!m_box->isVisible());
    QCOMPARE(m_box->result(), int(QDialog::Accepted));
    const auto choice = m_box->choice();
    QVERIFY(choice);
    // The first row: what a drive reports, ATA's 16383/16/63 for 40 GB.
    QCOMPARE(choice->geometry, (calc::WholeGeometry{16383, 16, 63}));
}

// Each header line fits its column, wrapped between words where the column
// is narrow (as at QT_SCALE_FACTOR=2, where the box is held within the screen).
void TestGeometryBox::headersFit_data()
{
    QTest::addColumn<int>("width"); // of the box
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("wide") << 1400 << false;
    QTest::newRow("narrow, as on a small screen at 2x") << 560 << true;
}

void TestGeometryBox::headersFit()
{
    QFETCH(int, width);
    QFETCH(bool, wrapped);
    open(1e9);
    m_box->resize(width, m_box->height());
    auto *table = child<QTableWidget>("table");
    const QHeaderView *header = table->horizontalHeader();
    const auto labels = calc::suggestionColumns();
    const auto text = [table](int column) { return table->horizontalHeaderItem(column)->text(); };
    QTRY_COMPARE(text(3).contains(u'\n'), wrapped); // "Unterschied zur Größe"
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->horizontalHeaderItem(column);
        QCOMPARE(QString(item->text()).replace(u'\n', u' '), labels[std::size_t(column)]);
        QCOMPARE(item->data(Qt::AccessibleTextRole).toString(), labels[std::size_t(column)]);
        for (const QString &line : item->text().split(u'\n')) {
            QVERIFY2(metrics.horizontalAdvance(line) < header->sectionSize(column),
                     qPrintable(
                         QStringLiteral("%1 in %2 px").arg(line).arg(header->sectionSize(column))));
        }
    }
}

void TestGeometryBox::namedForScreenReaders()
{
    open(1e9);
    const auto name = [this](const char *control) {
        return QAccessible::queryAccessibleInterface(child(control))->text(QAccessible::Name);
    };
    QCOMPARE(name("sizeField"), u"Größe"_s);
    // On Linux a combo box's name is its current text; its label names it.
    const auto labels
        = QAccessible::queryAccessibleInterface(child("unitChoice"))->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->object(), child("unitLabel"));
    QCOMPARE(name("table"), u"Geometrien nach Regeln"_s);
    QCOMPARE(child<QLabel>("sizeLabel")->buddy(), child("sizeField"));
    QCOMPARE(child<QLabel>("unitLabel")->buddy(), child("unitChoice"));

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(child("table"));
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = table->tableInterface();
    QCOMPARE(cells->columnCount(), 5);
    QCOMPARE(cells->cellAt(2, 1)->text(QAccessible::Name), u"1938/16/63"_s);
    QCOMPARE(cells->columnDescription(3), u"Unterschied zur Größe"_s);
    // The line under the field is read with it.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(child("sizeField"))->text(QAccessible::Description),
        child<QLabel>("status")->text());
}

void TestGeometryBox::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("size"); // typed into the size field
    QTest::addColumn<QStringList>("order");
    const QStringList all{u"sizeField"_s,   u"unitChoice"_s,        u"table"_s,
                          u"applyButton"_s, u"chooseDriveButton"_s, u"closeButton"_s};
    QTest::newRow("a size: every control") << u"40 GB"_s << all;
    QTest::newRow("no size: nothing to take")
        << u"40 Gigs"_s
        << QStringList{u"sizeField"_s, u"unitChoice"_s, u"table"_s, u"chooseDriveButton"_s,
                       u"closeButton"_s};
}

// From the size field, Tab and Shift+Tab go through every control and back,
// past the table in one step.
void TestGeometryBox::tabReachesEveryControl()
{
    open(std::nullopt);
    QFETCH(QString, size);
    QTest::keyClicks(child("sizeField"), size);
    QString faults = fixture::tabCycleFaults(m_box.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QStringList order;
    QVERIFY(fixture::tabFaults(m_box.get(), false, &order).isEmpty());
    QTEST(order, "order");
}

void TestGeometryBox::nothingCut_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("40 GB") << u"40 GB"_s;
    QTest::newRow("beyond qemu-img's VHDs") << u"3 TB"_s;
    QTest::newRow("below one cylinder") << u"1000 Sektoren"_s;
}

// No cell or header cut and nothing to scroll sideways; every rule's row in
// sight without scrolling down where the screen has room for them.
void TestGeometryBox::nothingCut()
{
    if (!fixture::onLayoutScreen())
        QSKIP("laid out for a screen of 1280 × 1024 pixels; this one is smaller");
    open(std::nullopt);
    QFETCH(QString, size);
    QTest::keyClicks(child("sizeField"), size);
    QString faults;
    QTRY_VERIFY2_WITH_TIMEOUT((faults = fixture::layoutFaults(m_box.get())).isEmpty(),
                              qPrintable(faults), 2000);
    const auto *table = child<QTableWidget>("table");
    const QString outOfSight = fixture::rowsOutOfSight(m_box.get(), table);
    QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight));
}

ORBEK_WINDOW_TEST_MAIN(TestGeometryBox)
#include "tst_geometry_box.moc"
