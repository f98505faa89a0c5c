// SPDX-License-Identifier: GPL-3.0-or-later
// The drive tables as shipped, row by row: every row has a source, and its
// C x H x S x 512 agrees with the capacity the source states or the row says
// why not. Then a few rows against their sources, the search as a user types
// it, and the reading of a table a user writes.
#include "calc/drive_tables.h"
#include "calc/drive_tables_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const calc::DriveTables &shipped()
{
    static const calc::DriveTables tables
        = calc::loadDriveTables({QString::fromUtf8(ORBEK_DRIVE_TABLES_DIR)});
    return tables;
}

QString name(const calc::DriveRow &row)
{
    return row.model.isEmpty() ? u"%1 Typ %2"_s.arg(row.biosFamily).arg(*row.biosType)
                               : row.maker + u' ' + row.model;
}

QStringList names(const std::vector<std::size_t> &found)
{
    QStringList out;
    for (std::size_t index : found)
        out << name(shipped().rows[index]);
    return out;
}

QString geometry(const calc::DriveRow &row)
{
    return u"%1/%2/%3"_s.arg(row.geometry.cylinders)
        .arg(row.geometry.heads)
        .arg(row.geometry.sectors);
}

} // namespace

class TestDriveTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale::c()); }
    void everyTableReads();
    void everyRow_data();
    void everyRow();
    void rowsAgainstTheirSources_data();
    void rowsAgainstTheirSources();
    void noTypeWithoutItsSectors();
    void disagreeingSourcesAreNamed();
    void search_data();
    void search();
    void sizeSearchFindsNearCapacities();
    void userTables_data();
    void userTables();
    void userFolderReplacesAShippedTable();
    void noTableSaysWhereItLooked();
    void differenceIsSaid_data();
    void differenceIsSaid();
};

void TestDriveTables::everyTableReads()
{
    const calc::DriveTables &tables = shipped();
    for (const calc::TableProblem &problem : tables.problems)
        QFAIL(qPrintable(calc::problemText(problem)));
    QCOMPARE(tables.files,
             QStringList({u"bios-compaq-deskpro-386"_s, u"bios-ibm-at-ps2"_s, u"bios-ibm-pc-xt"_s,
                          u"bios-micronics-386i"_s, u"bios-phoenix"_s, u"drive-models"_s}));
    QVERIFY(tables.rows.size() > 150);
}

void TestDriveTables::everyRow_data()
{
    QTest::addColumn<std::size_t>("index");
    const auto &rows = shipped().rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        QTest::addRow("%s.csv:%d %s", qPrintable(rows[i].table), rows[i].line,
                      qPrintable(name(rows[i])))
            << i;
}

void TestDriveTables::everyRow()
{
    QFETCH(std::size_t, index);
    const calc::DriveRow &row = shipped().rows[index];
    QVERIFY(!row.source.isEmpty());
    QVERIFY2(row.stated || !row.note.isEmpty(),
             "a row states the capacity its source gives, or says that it gives none");
    if (!row.stated)
        return;
    QVERIFY2(calc::statedCapacityMatches(row) || !row.note.isEmpty(),
             qPrintable(u"C×H×S×512 = %1 Byte, the source: %2; the row says not why"_s
                            .arg(calc::capacityBytes(row))
                            .arg(calc::statedBytes(*row.stated), 0, 'f', 0)));
    QVERIFY(!row.model.isEmpty() || !row.biosFamily.isEmpty());
    if (!row.interface.isEmpty())
        QVERIFY2(QStringList({u"MFM"_s, u"RLL"_s, u"ESDI"_s, u"IDE"_s, u"SCSI"_s})
                     .contains(row.interface),
                 qPrintable(row.interface));
}

// Each against the document its row names:
// - IBM AT types 1 and 2: techhelpmanual.com/54-at_bios_hard_disk_types.html
//   lists "1 306 4 128 305 10M" and "2 615 4 300 615 21M"; 17 sectors per
//   track for every AT type after the IBM 5170 Technical Reference (March
//   1986, p. 5-185) as pcjs' driveinfo.js cites it.
// - IBM PC XT type 3: pcjs.org/machines/pcx86/ibm/hdc/, "306 cylinders, 4
//   heads, 17 sectors/track (10,653,696 bytes)".
// - COMPAQ DeskPro 386 type 22, 1988: pcjs.org/machines/pcx86/compaq/deskpro386/,
//   "22* 524 4 -1 524 40 42.93".
// - Seagate ST-225: redhill.net.au/d/2.php, "AT drive type 2", 21.4 MB, 4 heads.
// - Seagate ST225R: Seagate's ST11R table, "ST225R| 21.2 | 2 | 667 | 31".
// - Seagate ST3660A: Seagate's Medalist XE product manual (October 1994),
//   section 1.1: cylinders 1,057, heads 16, sectors per track 63, 545.5 Mbytes.
void TestDriveTables::rowsAgainstTheirSources_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("family"); // of the row meant, empty for a model
    QTest::addColumn<QString>("source"); // a part of the row's source
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<QString>("precompAndLanding");

    QTest::newRow("IBM AT type 1") << u"Typ 1"_s << u"IBM PC AT/PS/2"_s << u"techhelpmanual"_s
                                   << u"306/4/17"_s << u"128 305"_s;
    QTest::newRow("IBM AT type 2") << u"Typ 2"_s << u"IBM PC AT/PS/2"_s << u"techhelpmanual"_s
                                   << u"615/4/17"_s << u"300 615"_s;
    QTest::newRow("IBM PC XT type 3")
        << u"Typ 3"_s << u"IBM PC XT"_s << u"5160"_s << u"306/4/17"_s << u"– –"_s;
    QTest::newRow("COMPAQ type 22 of 1988") << u"Typ 22"_s << u"COMPAQ DeskPro 386"_s
                                            << u"August 1988"_s << u"524/4/40"_s << u"keine 524"_s;
    QTest::newRow("Seagate ST-225")
        << u"ST-225"_s << QString() << u"redhill.net.au"_s << u"615/4/17"_s << u"– –"_s;
    QTest::newRow("Seagate ST225R")
        << u"ST225R"_s << QString() << u"ST11R"_s << u"667/2/31"_s << u"– –"_s;
    QTest::newRow("Seagate ST3660A")
        << u"ST3660A"_s << QString() << u"Medalist XE"_s << u"1057/16/63"_s << u"– –"_s;
}

void TestDriveTables::rowsAgainstTheirSources()
{
    QFETCH(QString, query);
    QFETCH(QString, family);
    QFETCH(QString, source);
    const auto &rows = shipped().rows;
    std::optional<std::size_t> meant;
    for (std::size_t index : calc::findDrives(rows, query)) {
        const calc::DriveRow &row = rows[index];
        if (row.biosFamily == family && row.source.contains(source) && !meant)
            meant = index;
    }
    QVERIFY2(meant, "no such row");
    const calc::DriveRow &row = rows[*meant];
    QTEST(geometry(row), "geometry");
    const calc::DriveText text = calc::driveText(rows, *meant);
    QTEST(text.precomp + u' ' + text.landingZone, "precompAndLanding");
}

// The PS/2's types 24 to 32: no source at hand gives their sectors per track,
// so none stands in the tables (17, as for the AT's types, would be a guess).
void TestDriveTables::noTypeWithoutItsSectors()
{
    const auto &rows = shipped().rows;
    for (int type = 24; type <= 32; ++type)
        for (std::size_t index : calc::findDrives(rows, u"Typ %1"_s.arg(type)))
            QVERIFY2(rows[index].biosFamily != u"IBM PC AT/PS/2"_s, qPrintable(name(rows[index])));
}

// COMPAQ's tables of 1986 and 1988 differ for type 22; each row names the other.
void TestDriveTables::disagreeingSourcesAreNamed()
{
    const auto &rows = shipped().rows;
    const auto found = calc::findDrives(rows, u"compaq typ 22"_s);
    QCOMPARE(found.size(), std::size_t(2));
    QCOMPARE(calc::disagreeingRows(rows, found[0]), std::vector<std::size_t>{found[1]});
    QCOMPARE(calc::disagreeingRows(rows, found[1]), std::vector<std::size_t>{found[0]});
    QVERIFY(
        calc::driveText(rows, found[0]).remarks.contains(u"Andere Quellen nennen andere Werte"));
    // One source's native and translated geometries of a model do not disagree.
    const auto st157 = calc::findDrives(rows, u"ST157A-1"_s);
    QCOMPARE(st157.size(), std::size_t(3));
    for (std::size_t index : st157)
        QVERIFY(calc::disagreeingRows(rows, index).empty());
    // Type 2 is the same in both: nothing to say.
    for (std::size_t index : calc::findDrives(rows, u"compaq typ 2"_s))
        QVERIFY(calc::disagreeingRows(rows, index).empty());
}

void TestDriveTables::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");

    const QStringList st225{u"Seagate ST-225"_s, u"Seagate ST225R"_s};
    QTest::newRow("model with its hyphen") << u"ST-225"_s << st225;
    QTest::newRow("model without") << u"ST225"_s << st225;
    QTest::newRow("lower case, words apart") << u"st 225"_s << st225;
    QTest::newRow("maker and model") << u"Seagate 225R"_s << QStringList{u"Seagate ST225R"_s};
    QTest::newRow("a Miniscribe model")
        << u"miniscribe 3425"_s << QStringList{u"Miniscribe 3425"_s};
    QTest::newRow("type number") << u"Typ 46"_s
                                 << QStringList{u"COMPAQ DeskPro 386 Typ 46"_s,
                                                u"COMPAQ DeskPro 386 Typ 46"_s};
    QTest::newRow("type in English, a family word")
        << u"type 3 ibm"_s << QStringList{u"IBM PC AT/PS/2 Typ 3"_s, u"IBM PC XT Typ 3"_s};
    QTest::newRow("BIOS-Typ as the box writes it")
        << u"BIOS-Typ 0"_s << QStringList{u"IBM PC XT Typ 0"_s};
    QTest::newRow("interface") << u"rll"_s
                               << QStringList{u"Seagate ST137R"_s, u"Seagate ST138R"_s,
                                              u"Seagate ST157R"_s, u"Seagate ST225R"_s,
                                              u"Seagate ST238R"_s};
    QTest::newRow("nothing like it") << u"Quantum Bigfoot"_s << QStringList();
}

void TestDriveTables::search()
{
    QFETCH(QString, query);
    QTEST(names(calc::findDrives(shipped().rows, query)), "found");
}

// "40 MB" as F6 reads it: rows within 10 % of 40,000,000 bytes by their
// geometry or by what their source states.
void TestDriveTables::sizeSearchFindsNearCapacities()
{
    const auto &rows = shipped().rows;
    const auto found = calc::findDrives(rows, u"40 MB"_s);
    QVERIFY(!found.empty());
    const QStringList named = names(found);
    QVERIFY(named.contains(u"Conner CP3041"_s));            // 42.9 MB by C/H/S, "40 MB" as stated
    QVERIFY(named.contains(u"COMPAQ DeskPro 386 Typ 8"_s)); // 40.26 MB
    QVERIFY(!named.contains(u"IBM PC AT/PS/2 Typ 2"_s));    // 21.4 MB
    for (std::size_t index : found) {
        const double bytes = double(calc::capacityBytes(rows[index]));
        const double stated = calc::statedBytes(*rows[index].stated);
        QVERIFY(std::abs(bytes - 40e6) <= 4e6 || std::abs(stated - 40e6) <= 4e6);
    }
    // The same size in other units and locales.
    QCOMPARE(calc::findDrives(rows, u"40000000 Byte"_s), found);
    QCOMPARE(calc::findDrives(rows, u"0,04 GB"_s, QLocale(QLocale::German)), found);
}

void TestDriveTables::userTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("problem"); // the first, in words; empty for none

    const QByteArray header = "maker,model,cylinders,heads,sectors,stated_capacity,stated_unit,"
                              "source\n";
    QTest::newRow("a quoted source with commas, CRLF and a BOM")
        << QByteArray("\xEF\xBB\xBF" + QByteArray(header).replace("\n", "\r\n")
                      + "Acme,AC-1,100,2,17,1.7,MB,\"Handbuch, S. 3\"\r\n")
        << 1 << QString();
    QTest::newRow("columns in any order, some left out")
        << QByteArray("source,sectors,heads,cylinders,model\nBlatt 1,17,4,615,X1\n") << 1
        << QString();
    QTest::newRow("no source") << QByteArray(header + "Acme,AC-1,100,2,17,1.7,MB,\n") << 0
                               << u"eigene.csv, Zeile 2: Die Zeile nennt keine Quelle."_s;
    QTest::newRow("a comma outside quotes")
        << QByteArray(header + "Acme,AC-1,100,2,17,1.7,MB,Handbuch, S. 3\n") << 0
        << u"eigene.csv, Zeile 2: Mehr Felder als Spalten; ein Feld mit Komma gehört in "
           u"Anführungszeichen."_s;
    QTest::newRow("no number") << QByteArray(header + "Acme,AC-1,viele,2,17,1.7,MB,x\n") << 0
                               << u"eigene.csv, Zeile 2: „cylinders“ ist kein gültiger Wert."_s;
    QTest::newRow("zero heads") << QByteArray(header + "Acme,AC-1,100,0,17,1.7,MB,x\n") << 0
                                << u"eigene.csv, Zeile 2: „heads“ ist kein gültiger Wert."_s;
    QTest::newRow("more cylinders than a table holds")
        << QByteArray(header + "Acme,AC-1,65536,2,17,1.7,MB,x\n") << 0
        << u"eigene.csv, Zeile 2: „cylinders“ ist kein gültiger Wert."_s;
    QTest::newRow("256 sectors") << QByteArray(header + "Acme,AC-1,100,2,256,1.7,MB,x\n") << 0
                                 << u"eigene.csv, Zeile 2: „sectors“ ist kein gültiger Wert."_s;
    QTest::newRow("the largest geometry")
        << QByteArray(header + "Acme,AC-1,65535,255,255,,,x\n") << 1 << QString();
    QTest::newRow("a capacity past 10^15")
        << QByteArray(header + "Acme,AC-1,100,2,17,10000000000000000,Byte,x\n") << 0
        << u"eigene.csv, Zeile 2: „stated_capacity“ ist kein gültiger Wert."_s;
    QTest::newRow("a German decimal comma")
        << QByteArray(header + "Acme,AC-1,100,2,17,\"1,7\",MB,x\n") << 0
        << u"eigene.csv, Zeile 2: „stated_capacity“ ist kein gültiger Wert."_s;
    QTest::newRow("an unknown unit") << QByteArray(header + "Acme,AC-1,100,2,17,1.7,GiB,x\n") << 0
                                     << u"eigene.csv, Zeile 2: „stated_unit“ ist kein gültiger "
                                        u"Wert."_s;
    QTest::newRow("neither model nor type")
        << QByteArray(header + "Acme,,100,2,17,1.7,MB,x\n") << 0
        << u"eigene.csv, Zeile 2: Die Zeile nennt weder Modell noch BIOS-Typ."_s;
    QTest::newRow("no sectors column")
        << QByteArray("maker,model,cylinders,heads,source\nAcme,AC-1,100,2,x\n") << 0
        << u"eigene.csv, Zeile 1: Die Kopfzeile nennt die Spalte „sectors“ nicht."_s;
    QTest::newRow("an open quote") << QByteArray(header + "Acme,AC-1,100,2,17,1.7,MB,\"x\n") << 0
                                   << u"eigene.csv, Zeile 2: Ein Anführungszeichen wird nicht "
                                      u"geschlossen."_s;
}

void TestDriveTables::userTables()
{
    QFETCH(QByteArray, content);
    const calc::DriveTables read = calc::readDriveTable(u"eigene"_s, content);
    QTEST(int(read.rows.size()), "rows");
    QFETCH(QString, problem);
    QCOMPARE(read.problems.empty() ? QString() : calc::problemText(read.problems.front()), problem);
}

void TestDriveTables::userFolderReplacesAShippedTable()
{
    QTemporaryDir user;
    QFile own(QDir(user.path()).filePath(u"drive-models.csv"_s));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("maker,model,cylinders,heads,sectors,source\nAcme,AC-1,100,2,17,Datenblatt\n");
    own.close();
    const calc::DriveTables tables
        = calc::loadDriveTables({user.path(), QString::fromUtf8(ORBEK_DRIVE_TABLES_DIR)});
    QCOMPARE(tables.files.size(), shipped().files.size());
    QCOMPARE(names(calc::findDrives(tables.rows, u"ST-225"_s)), QStringList());
    const auto mine = calc::findDrives(tables.rows, u"AC-1"_s);
    QCOMPARE(mine.size(), std::size_t(1));
    QCOMPARE(tables.rows[mine[0]].source, u"Datenblatt"_s);
}

void TestDriveTables::noTableSaysWhereItLooked()
{
    QTemporaryDir empty;
    const QStringList folders{empty.path(), empty.filePath(u"drives"_s)};
    const calc::DriveTables tables = calc::loadDriveTables(folders);
    QVERIFY(tables.rows.empty() && tables.files.isEmpty() && tables.problems.empty());
    QCOMPARE(calc::driveSummary(tables, 0, folders),
             u"Keine Laufwerkstabelle gefunden. Gesucht in: %1, %2"_s.arg(folders[0], folders[1]));
}

void TestDriveTables::differenceIsSaid_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("stated");
    QTest::addColumn<QString>("difference");
    QTest::newRow("exact bytes") << u"xt typ 3"_s << u"10653696 Byte"_s
                                 << u"Die Angabe ist genau C×H×S×512."_s;
    QTest::newRow("MB rounded") << u"ST225R"_s << u"21.2 MB, formatiert"_s
                                << u"Die Angabe ist C×H×S×512 auf 0.1 MB gerundet."_s;
    QTest::newRow("unformatted") << u"XT-2190"_s << u"190 MB, unformatiert"_s
                                 << u"C×H×S×512 ist 30.19 MB weniger als die Angabe, die die "
                                    u"unformatierte Kapazität ist."_s;
}

void TestDriveTables::differenceIsSaid()
{
    QFETCH(QString, query);
    const auto found = calc::findDrives(shipped().rows, query);
    QCOMPARE(found.size(), std::size_t(1));
    const calc::DriveText text = calc::driveText(shipped().rows, found[0]);
    QTEST(text.stated, "stated");
    QFETCH(QString, difference);
    QVERIFY2(text.remarks.startsWith(difference), qPrintable(text.remarks));
}

QTEST_GUILESS_MAIN(TestDriveTables)
#include "tst_drive_tables.moc"
