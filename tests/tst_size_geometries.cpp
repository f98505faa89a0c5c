// SPDX-License-Identifier: GPL-3.0-or-later
// The geometry suggestion: a size read in its unit in both locales, each
// rule's geometry for sizes worked out by hand, the German report, and
// qemu-img's own footers made here.
#include "calc/numbers.h"
#include "calc/size_geometries.h"
#include "calc/size_geometries_report.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using calc::Rule;
using calc::SizeProblem;
using calc::SizeUnit;

Q_DECLARE_METATYPE(SizeUnit)
Q_DECLARE_METATYPE(SizeProblem)
Q_DECLARE_METATYPE(Rule)

namespace {

const QLocale German(QLocale::German, QLocale::Germany);

calc::DiskSize sectorsSize(std::uint64_t sectors)
{
    return *calc::sizeFromBytes(double(sectors) * calc::SectorBytes).size;
}

// "C/H/S -unused", "C/H/S +added" or "C/H/S =", "capped" where a limit cut
// the disk, "footer" for qemu-img's marker; "none" without a geometry.
QString outcome(const calc::Suggestion &s)
{
    if (!s.result.geometry)
        return QStringLiteral("none");
    const calc::WholeGeometry &g = *s.result.geometry;
    QString text = QStringLiteral("%1/%2/%3 ").arg(g.cylinders).arg(g.heads).arg(g.sectors);
    if (s.unusedSectors)
        text += QStringLiteral("-%1").arg(s.unusedSectors);
    else if (s.addedSectors)
        text += QStringLiteral("+%1").arg(s.addedSectors);
    else
        text += QLatin1Char('=');
    if (s.result.capped)
        text += QStringLiteral(" capped");
    if (s.result.sizeInFooter)
        text += QStringLiteral(" footer");
    return text;
}

struct Footer
{
    QString geometry;
    quint64 currentSize = 0;
};

// The geometry and current size qemu-img writes into a new VHD's footer.
std::optional<Footer> qemuImgFooter(const QString &folder, qint64 bytes)
{
    const QString image = folder + QStringLiteral("/disk.vhd");
    QFile::remove(image);
    QProcess qemu;
    qemu.start(QStringLiteral("qemu-img"),
               {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                QStringLiteral("vpc"), image, QString::number(bytes)});
    if (!qemu.waitForFinished() || qemu.exitCode() != 0)
        return std::nullopt;
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 512))
        return std::nullopt;
    const QByteArray footer = file.read(512);
    const auto *at = reinterpret_cast<const uchar *>(footer.constData());
    return Footer{
        QStringLiteral("%1/%2/%3").arg(qFromBigEndian<quint16>(at + 56)).arg(at[58]).arg(at[59]),
        qFromBigEndian<quint64>(at + 48)};
}

QString geometryText(const calc::WholeGeometry &g)
{
    return QStringLiteral("%1/%2/%3").arg(g.cylinders).arg(g.heads).arg(g.sectors);
}

} // namespace

class TestSizeGeometries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void readsSizes_data();
    void readsSizes();
    void refusesBadSizes_data();
    void refusesBadSizes();
    void bareNumberNeedsAUnit();
    void rules_data();
    void rules();
    void crossedLimits_data();
    void crossedLimits();
    void report_data();
    void report();
    void problemsAreSaid();
    void qemuImgWritesTheseFooters_data();
    void qemuImgWritesTheseFooters();
};

void TestSizeGeometries::readsSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<bool>("german");
    QTest::addColumn<qulonglong>("sectors");
    QTest::addColumn<QString>("leftover"); // bytes, exactly

    QTest::newRow("40 GB label in sectors")
        << u"78165360"_s << SizeUnit::Sectors << false << 78165360ULL << u"0"_s;
    QTest::newRow("1 GB as makers count")
        << u"1"_s << SizeUnit::Gigabytes << false << 1953125ULL << u"0"_s;
    QTest::newRow("1,000,000,000 bytes, grouped")
        << u"1,000,000,000"_s << SizeUnit::Bytes << false << 1953125ULL << u"0"_s;
    QTest::newRow("1.000.000.000 Byte, German grouping")
        << u"1.000.000.000"_s << SizeUnit::Bytes << true << 1953125ULL << u"0"_s;
    QTest::newRow("1.5 GiB") << u"1.5"_s << SizeUnit::Gibibytes << false << 3145728ULL << u"0"_s;
    QTest::newRow("1,5 GiB in German")
        << u"1,5"_s << SizeUnit::Gibibytes << true << 3145728ULL << u"0"_s;
    QTest::newRow("504 MiB") << u"504"_s << SizeUnit::Mebibytes << false << 1032192ULL << u"0"_s;
    QTest::newRow("40 MB, blanks around")
        << u" 40 "_s << SizeUnit::Megabytes << true << 78125ULL << u"0"_s;
    QTest::newRow("one byte past a sector")
        << u"1000000001"_s << SizeUnit::Bytes << false << 1953125ULL << u"1"_s;
    QTest::newRow("1,5E3 Byte: bytes left over")
        << u"1,5E3"_s << SizeUnit::Bytes << true << 2ULL << u"476"_s;
    QTest::newRow("LBA before the number, as a drive label prints it")
        << u"LBA 78165360"_s << SizeUnit::Gigabytes << false << 78165360ULL << u"0"_s;
    QTest::newRow("LBA: with a colon")
        << u"lba: 78165360"_s << SizeUnit::Gigabytes << false << 78165360ULL << u"0"_s;
    QTest::newRow("N Sektoren") << u"78165360 Sektoren"_s << SizeUnit::Gigabytes << true
                                << 78165360ULL << u"0"_s;
    QTest::newRow("N sectors") << u"78165360 sectors"_s << SizeUnit::Gigabytes << false
                               << 78165360ULL << u"0"_s;
    QTest::newRow("largest double below 2^64 sectors")
        << u"18446744073709549568"_s << SizeUnit::Sectors << false << 18446744073709549568ULL
        << u"0"_s;
    QTest::newRow("2^53 + 1 bytes: one byte past the sectors, exactly")
        << u"9007199254740993"_s << SizeUnit::Bytes << false << 17592186044416ULL << u"1"_s;
    QTest::newRow("37.27 GiB: an exact fraction of a byte left over")
        << u"37.27 GiB"_s << SizeUnit::Bytes << false << 78160855ULL << u"20.48"_s;
    QTest::newRow("99999 TB") << u"99999 TB"_s << SizeUnit::Bytes << false << 195310546875000ULL
                              << u"0"_s;
    QTest::newRow("20000000 TB: bytes past 2^64")
        << u"20000000 TB"_s << SizeUnit::Bytes << false << 39062500000000000ULL << u"0"_s;
    QTest::newRow("40020664320 bytes")
        << u"40020664320 bytes"_s << SizeUnit::Gigabytes << false << 78165360ULL << u"0"_s;
    QTest::newRow("40020664320 Byte")
        << u"40020664320 Byte"_s << SizeUnit::Gigabytes << true << 78165360ULL << u"0"_s;
    QTest::newRow("78165360 LBA, unit after")
        << u"78165360 LBA"_s << SizeUnit::Gigabytes << false << 78165360ULL << u"0"_s;
    QTest::newRow("a thousandth of a byte past a sector")
        << u"0.512001"_s << SizeUnit::Kilobytes << false << 1ULL << u"0.001"_s;
    QTest::newRow("exponent with a fraction")
        << u"1.5e-3 GB"_s << SizeUnit::Bytes << false << 2929ULL << u"352"_s;
}

void TestSizeGeometries::readsSizes()
{
    QFETCH(QString, text);
    QFETCH(SizeUnit, unit);
    QFETCH(bool, german);
    const calc::SizeReading reading = calc::readSize(text, unit, german ? German : QLocale::c());
    QVERIFY(reading.size);
    QTEST(qulonglong(reading.size->sectors), "sectors");
    QTEST(calc::leftoverText(*reading.size), "leftover");
}

void TestSizeGeometries::refusesBadSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<bool>("german");
    QTest::addColumn<SizeProblem>("problem");

    QTest::newRow("empty") << u""_s << SizeUnit::Bytes << false << SizeProblem::Empty;
    QTest::newRow("blanks only") << u"   "_s << SizeUnit::Gigabytes << false << SizeProblem::Empty;
    QTest::newRow("an unknown unit")
        << u"40 Gigs"_s << SizeUnit::Gigabytes << false << SizeProblem::NotANumber;
    QTest::newRow("a unit without a number")
        << u"GB"_s << SizeUnit::Gigabytes << false << SizeProblem::NotANumber;
    QTest::newRow("two units") << u"40 GB MB"_s << SizeUnit::Gigabytes << false
                               << SizeProblem::NotANumber;
    QTest::newRow("1.5 in German")
        << u"1.5"_s << SizeUnit::Gibibytes << true << SizeProblem::NotANumber;
    QTest::newRow("LBA and another unit")
        << u"LBA 40 GB"_s << SizeUnit::Gigabytes << false << SizeProblem::NotANumber;
    QTest::newRow("an unknown unit after LBA")
        << u"LBA78165360x"_s << SizeUnit::Sectors << false << SizeProblem::NotANumber;
    QTest::newRow("inf") << u"inf"_s << SizeUnit::Bytes << false << SizeProblem::NotANumber;
    QTest::newRow("zero") << u"0"_s << SizeUnit::Sectors << false << SizeProblem::NotPositive;
    QTest::newRow("negative") << u"-1"_s << SizeUnit::Gigabytes << false
                              << SizeProblem::NotPositive;
    QTest::newRow("fractional sectors")
        << u"2,5"_s << SizeUnit::Sectors << true << SizeProblem::FractionalSectors;
    QTest::newRow("below one sector")
        << u"511"_s << SizeUnit::Bytes << false << SizeProblem::BelowOneSector;
    QTest::newRow("2^64 sectors") << u"18446744073709551616"_s << SizeUnit::Sectors << false
                                  << SizeProblem::BeyondSectorCount;
    QTest::newRow("2^64 sectors in bytes") << u"9444732965739290427392"_s << SizeUnit::Bytes
                                           << false << SizeProblem::BeyondSectorCount;
    QTest::newRow("beyond a double")
        << u"1e400"_s << SizeUnit::Bytes << false << SizeProblem::BeyondDouble;
    QTest::newRow("bytes beyond a double: read exactly, beyond 2^64 sectors")
        << u"1e300"_s << SizeUnit::Gigabytes << false << SizeProblem::BeyondSectorCount;
    QTest::newRow("a fraction of a byte finer than 10^-16")
        << u"1.00000000000000001 KiB"_s << SizeUnit::Gigabytes << false
        << SizeProblem::TooManyDigits;
    QTest::newRow("a fraction of a sector, read exactly")
        << u"1.0000000000000000001"_s << SizeUnit::Sectors << false
        << SizeProblem::FractionalSectors;
}

void TestSizeGeometries::refusesBadSizes()
{
    QFETCH(QString, text);
    QFETCH(SizeUnit, unit);
    QFETCH(bool, german);
    const calc::SizeReading reading = calc::readSize(text, unit, german ? German : QLocale::c());
    QVERIFY(!reading.size);
    QTEST(reading.problem, "problem");
}

// A number needs a unit: typed with it, or given by the caller.
void TestSizeGeometries::bareNumberNeedsAUnit()
{
    QCOMPARE(calc::readSize(u"78165360"_s, std::nullopt, QLocale::c()).problem,
             SizeProblem::NoUnit);
    QCOMPARE(calc::readSize(u" "_s, std::nullopt, QLocale::c()).problem, SizeProblem::Empty);
    const calc::SizeReading typed = calc::readSize(u"40 GB"_s, std::nullopt, QLocale::c());
    QVERIFY(typed.size);
    QCOMPARE(calc::bytesText(*typed.size), u"40000000000"_s);
    QCOMPARE(typed.typedUnit, SizeUnit::Gigabytes);
}

void TestSizeGeometries::rules_data()
{
    QTest::addColumn<qulonglong>("sectors");
    QTest::addColumn<QStringList>("outcomes"); // in the order of calc::AllRules

    // 78165360 / 1008 = 77545: capped; / 255 = 306530 -> 19158 x 16 (+ 0.125);
    // / 16065 = 4865.6; / 2048 = 38166.7.
    QTest::newRow("40 GB label") << 78165360ULL
                                 << QStringList{u"16383/16/63 -61651296 capped"_s,
                                                u"19158/16/255 -720"_s,
                                                u"19159/16/255 +3360"_s,
                                                u"4865/255/63 -9135"_s,
                                                u"38166/64/32 -1392"_s,
                                                u"1024/255/63 -61714800 capped"_s,
                                                u"1024/16/63 -77133168 capped"_s,
                                                u"1024/255/63 -61714800 capped"_s};
    // 1953125 = 5^9 = 625 x 125 x 25, the only whole fit within 1024/255/63.
    QTest::newRow("1 GB decimal") << 1953125ULL
                                  << QStringList{
                                         u"1937/16/63 -629"_s,           u"1937/16/63 -629"_s,
                                         u"1938/16/63 +379"_s,           u"121/255/63 -9260"_s,
                                         u"953/64/32 -1381"_s,           u"968/32/63 -1637"_s,
                                         u"1024/16/63 -920933 capped"_s, u"625/125/25 ="_s};
    QTest::newRow("504 MiB") << 1032192ULL << QStringList{u"1024/16/63 ="_s, u"1024/16/63 ="_s,
                                                          u"1024/16/63 ="_s, u"64/255/63 -4032"_s,
                                                          u"504/64/32 ="_s,  u"1024/16/63 ="_s,
                                                          u"1024/16/63 ="_s, u"1024/16/63 ="_s};
    // 2^32 / 16065 = 267349.97; qemu-img stops at 2040 GiB.
    QTest::newRow("2 TiB") << 4294967296ULL
                           << QStringList{u"16383/16/63 -4278453232 capped"_s,
                                          u"65535/16/255 -4027584496 capped"_s,
                                          u"none"_s,
                                          u"267349/255/63 -5611"_s,
                                          u"2097152/64/32 ="_s,
                                          u"1024/255/63 -4278516736 capped"_s,
                                          u"1024/16/63 -4293935104 capped"_s,
                                          u"1024/255/63 -4278516736 capped"_s};
    QTest::newRow("one sector") << 1ULL
                                << QStringList{u"none"_s, u"none"_s, u"1/4/17 +67"_s, u"none"_s,
                                               u"none"_s, u"none"_s, u"1/1/1 ="_s,    u"1/1/1 ="_s};
    // LBA-assist takes 32 heads one sector past 504 MiB.
    QTest::newRow("one sector past 1024/16/63")
        << 1032193ULL
        << QStringList{u"1024/16/63 -1"_s,        u"1024/16/63 -1"_s, u"1025/16/63 +1007"_s,
                       u"64/255/63 -4033"_s,      u"504/64/32 -1"_s,  u"512/32/63 -1"_s,
                       u"1024/16/63 -1 capped"_s, u"1024/16/63 -1"_s};
    QTest::newRow("one sector past 1024/255/63") << 16450561ULL
                                                 << QStringList{u"16320/16/63 -1"_s,
                                                                u"16320/16/63 -1"_s,
                                                                u"16321/16/63 +1007"_s,
                                                                u"1024/255/63 -1"_s,
                                                                u"8032/64/32 -1025"_s,
                                                                u"1024/255/63 -1"_s,
                                                                u"1024/16/63 -15418369 capped"_s,
                                                                u"1024/255/63 -1 capped"_s};
    QTest::newRow("one sector past 16383/16/63") << 16514065ULL
                                                 << QStringList{u"16383/16/63 -1"_s,
                                                                u"16383/16/63 -1"_s,
                                                                u"16384/16/63 +1007"_s,
                                                                u"1027/255/63 -15310"_s,
                                                                u"8063/64/32 -1041"_s,
                                                                u"1024/255/63 -63505 capped"_s,
                                                                u"1024/16/63 -15481873 capped"_s,
                                                                u"1024/255/63 -63505 capped"_s};
}

void TestSizeGeometries::rules()
{
    QFETCH(qulonglong, sectors);
    QStringList outcomes;
    for (const calc::Suggestion &s : calc::suggest(sectorsSize(sectors)))
        outcomes << outcome(s);
    QTEST(outcomes, "outcomes");
}

void TestSizeGeometries::crossedLimits_data()
{
    QTest::addColumn<qulonglong>("sectors");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QStringList>("limits");
    QTest::newRow("40 GB, ATA's 16383/16/63 is its own limit")
        << 78165360ULL << Rule::Ata
        << QStringList{u"1024/16/63"_s, u"4095/16/63"_s, u"1024/255/63"_s};
    QTest::newRow("40 GB, qemu-img")
        << 78165360ULL << Rule::QemuVpc
        << QStringList{u"1024/16/63"_s, u"4095/16/63"_s, u"1024/255/63"_s, u"16383/16/63"_s,
                       u"65535/16/63"_s};
    QTest::newRow("504 MiB within all") << 1032192ULL << Rule::Heads64 << QStringList{};
    QTest::newRow("2 TiB, 64/32 fills the MBR exactly")
        << 4294967296ULL << Rule::Heads64
        << QStringList{u"1024/16/63"_s,  u"4095/16/63"_s,  u"1024/255/63"_s,
                       u"16383/16/63"_s, u"65535/16/63"_s, u"2^28 Sektoren"_s};
}

void TestSizeGeometries::crossedLimits()
{
    QFETCH(qulonglong, sectors);
    QFETCH(Rule, rule);
    for (const calc::Suggestion &s : calc::suggest(sectorsSize(sectors))) {
        if (s.rule != rule)
            continue;
        QStringList limits;
        for (const char *limit : s.crossedLimits)
            limits << QString::fromUtf8(limit);
        QTEST(limits, "limits");
    }
}

void TestSizeGeometries::report_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<SizeUnit>("unit");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("40 GB label, ATA: C/H/S not grouped")
        << 40020664320.0 << SizeUnit::Gigabytes << Rule::Ata
        << u"Größe: 78.165.360 Sektoren = 40.020.664.320 Byte ≈ 40,0 GB"_s
        << QStringList{u"16383/16/63"_s, u"16.514.064 Sektoren = 8.455.200.768 Byte ≈ 8,46 GB"_s,
                       u"61.651.296 Sektoren = 31.565.463.552 Byte ungenutzt; mehr als 16383 "
                       "Zylinder meldet ATA nicht"_s,
                       u"überschreitet 1024/16/63, 4095/16/63, 1024/255/63"_s};
    QTest::newRow("1 GB, qemu-img adds")
        << 1e9 << SizeUnit::Gigabytes << Rule::QemuVpc
        << u"Größe: 1.953.125 Sektoren = 1.000.000.000 Byte = 1,00 GB"_s
        << QStringList{u"1938/16/63"_s, u"1.953.504 Sektoren = 1.000.194.048 Byte ≈ 1,00 GB"_s,
                       u"379 Sektoren = 194.048 Byte hinzugefügt"_s, u"überschreitet 1024/16/63"_s};
    QTest::newRow("504 MiB in sectors, exact")
        << 528482304.0 << SizeUnit::Sectors << Rule::Heads64
        << u"Größe: 1.032.192 Sektoren = 528.482.304 Byte"_s
        << QStringList{u"504/64/32"_s, u"1.032.192 Sektoren = 528.482.304 Byte"_s,
                       u"keiner: genau die ganzen Sektoren der Größe"_s, u"innerhalb aller"_s};
    QTest::newRow("bytes left over, one sector")
        << 1000.0 << SizeUnit::Bytes << Rule::Ata
        << u"Größe: 1 Sektor = 512 Byte. Dahinter bleiben 488 Byte übrig, kein ganzer Sektor: "
           "die Regeln rechnen mit den ganzen Sektoren, qemu-img rundet auf einen Sektor mehr "
           "auf."_s
        << QStringList{u"–"_s, u"keine: die Größe füllt keinen ganzen Zylinder"_s, u"–"_s, u"–"_s};
    QTest::newRow("2 TiB, qemu-img refuses")
        << 2199023255552.0 << SizeUnit::Gibibytes << Rule::QemuVpc
        << u"Größe: 4.294.967.296 Sektoren = 2.199.023.255.552 Byte = 2.048 GiB"_s
        << QStringList{u"–"_s, u"keine: qemu-img legt VHDs nur bis 2040 GiB an"_s, u"–"_s, u"–"_s};
    QTest::newRow("largest size: bytes beyond 2^64 exact, cylinders beyond 2^32")
        << 9444732965739289378816.0 << SizeUnit::Sectors << Rule::Heads255
        << u"Größe: 18.446.744.073.709.549.568 Sektoren = 9.444.732.965.739.289.378.816 Byte"_s
        << QStringList{u"–"_s, u"keine: mehr als 4.294.967.295 Zylinder"_s, u"–"_s, u"–"_s};
}

void TestSizeGeometries::report()
{
    QFETCH(double, bytes);
    QFETCH(SizeUnit, unit);
    QFETCH(Rule, rule);
    const calc::DiskSize size = *calc::sizeFromBytes(bytes).size;
    QTEST(calc::sizeSummary(size, unit, German), "summary");
    const auto rows = calc::suggestionTexts(calc::suggest(size), unit, German);
    QCOMPARE(rows.size(), calc::AllRules.size());
    const auto at = std::find(calc::AllRules.begin(), calc::AllRules.end(), rule);
    const calc::SuggestionText &row = rows[std::size_t(at - calc::AllRules.begin())];
    QVERIFY(!row.rule.isEmpty());
    QTEST((QStringList{row.geometry, row.capacity, row.difference, row.limits}), "cells");
}

void TestSizeGeometries::problemsAreSaid()
{
    QSet<QString> texts;
    for (SizeProblem problem :
         {SizeProblem::Empty, SizeProblem::NotANumber, SizeProblem::NotPositive,
          SizeProblem::FractionalSectors, SizeProblem::BelowOneSector, SizeProblem::BeyondDouble,
          SizeProblem::BeyondSectorCount, SizeProblem::NoUnit, SizeProblem::TooManyDigits})
        texts.insert(calc::problemText(problem));
    QCOMPARE(texts.size(), 9);
    QVERIFY(!texts.contains(QString()));
}

void TestSizeGeometries::qemuImgWritesTheseFooters_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("one sector") << qint64(512);
    QTest::newRow("504 MiB") << qint64(528482304);
    QTest::newRow("1 GB") << qint64(1000000000);
    QTest::newRow("one byte past 1938/16/63") << qint64(1000194049);
    QTest::newRow("2 GiB, 31-sector shape rounds up") << qint64(2) * 1024 * 1024 * 1024;
    QTest::newRow("17-sector shape") << qint64(20000000);
    QTest::newRow("40 GB label, 255 sectors") << qint64(78165360) * 512;
    QTest::newRow("one sector below 65535/16/255: size in the footer")
        << (qint64(65535) * 16 * 255 - 1) * 512;
}

void TestSizeGeometries::qemuImgWritesTheseFooters()
{
    QFETCH(qint64, bytes);
#ifdef Q_OS_WIN
    QSKIP("qemu-img is a Linux program: this test runs in the Linux build");
#endif
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qemu-img")).isEmpty(),
             "qemu-img is missing (Debian package qemu-utils)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const calc::DiskSize size = *calc::sizeFromBytes(double(bytes)).size;

    const auto written = qemuImgFooter(folder.path(), bytes);
    QVERIFY(written);
    const calc::RuleGeometry ours = calc::geometryByRule(Rule::QemuVpc, size);
    QVERIFY(ours.geometry);
    QCOMPARE(written->geometry, geometryText(*ours.geometry));
    QCOMPARE(written->currentSize, quint64(ours.capacitySectors) * calc::SectorBytes);

    // At the published rule's own size qemu-img neither rounds nor marks.
    const calc::WholeGeometry rule = calc::vhdGeometry(size.sectors);
    if (rule.cylinders == 0)
        return;
    const auto atRule = qemuImgFooter(folder.path(), qint64(rule.sectorCount()) * 512);
    QVERIFY(atRule);
    QCOMPARE(atRule->geometry, geometryText(rule));
}

QTEST_GUILESS_MAIN(TestSizeGeometries)
#include "tst_size_geometries.moc"
