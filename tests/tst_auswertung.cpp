// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation of a geometry on a table: sectors, limits, whole-number
// neighbours and the two BIOS translations, read from the fields as they are.
#include "auswertung.h"
#include "numbers.h"
#include "recording_view.h"

#include <QTest>

using calc::Option;

namespace {

QString geometryText(const std::optional<calc::Translation> &translation)
{
    if (!translation)
        return {};
    const calc::Geometry &g = translation->geometry;
    return QStringLiteral("%1/%2/%3%4")
        .arg(g.cylinders)
        .arg(g.heads)
        .arg(g.sectors)
        .arg(translation->capped ? QStringLiteral(" capped") : QString());
}

// One sign per classic limit, smallest first: + within, - beyond.
QString limitSigns(const calc::Analysis &analysis)
{
    QString signs;
    for (const calc::LimitCheck &check : analysis.limits)
        signs += check.within ? QLatin1Char('+') : QLatin1Char('-');
    return signs;
}

QString neighbourText(const calc::Analysis &analysis)
{
    QStringList parts;
    for (const calc::Neighbour &n : analysis.neighbours) {
        parts << QStringLiteral("%1%2:%3:%4")
                     .arg(QLatin1Char(n.quantity))
                     .arg(calc::numberToText(n.whole), calc::numberToText(n.bytes),
                          n.differenceBytes ? calc::numberToText(*n.differenceBytes)
                                            : QStringLiteral("-"));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(Option)

class TestAuswertung : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void table_data();
    void table();
    void translationsByTheirRules_data();
    void translationsByTheirRules();
    void summaryLine();
};

void TestAuswertung::table_data()
{
    QTest::addColumn<QString>("cyl");
    QTest::addColumn<QString>("hea");
    QTest::addColumn<QString>("sec");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<Option>("unit");
    QTest::addColumn<QString>("sectors");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("lbaAssist");
    QTest::addColumn<QString>("bitShift");
    QTest::addColumn<QString>("neighbours");

    const auto geometry = [](const char *tag, const char *c, const char *h, const char *s,
                             const char *sectors, const char *limits, const char *lba,
                             const char *shift) {
        QTest::newRow(tag) << QString::fromLatin1(c) << QString::fromLatin1(h)
                           << QString::fromLatin1(s) << QString() << Option::O_MB
                           << QString::fromLatin1(sectors) << QString::fromLatin1(limits)
                           << QString::fromLatin1(lba) << QString::fromLatin1(shift) << QString();
    };
    geometry("BIOS+ATA limit", "1024", "16", "63", "1032192", "+++++++", "1024/16/63",
             "1024/16/63");
    geometry("one past BIOS+ATA", "1025", "16", "63", "1033200", "-++++++", "512/32/63",
             "512/32/63");
    geometry("4095 cylinders", "4095", "16", "63", "4127760", "-++++++", "1023/64/63",
             "1023/64/63");
    geometry("4096 cylinders", "4096", "16", "63", "4128768", "--+++++", "1024/64/63",
             "1024/64/63");
    geometry("INT 13h limit", "1024", "255", "63", "16450560", "--+++++", "1024/255/63",
             "1024/255/63");
    geometry("one past INT 13h", "1025", "255", "63", "16466625", "---++++", "1024/255/63 capped",
             "1024/255/63 capped");
    // Bit-shift stops at 128 heads: a BIOS cannot show 256.
    geometry("ATA report limit", "16383", "16", "63", "16514064", "---++++", "1024/255/63 capped",
             "1024/128/63 capped");
    geometry("one past ATA report", "16384", "16", "63", "16515072", "----+++",
             "1024/255/63 capped", "1024/128/63 capped");
    geometry("65535 cylinders", "65535", "16", "63", "66059280", "----+++", "1024/255/63 capped",
             "1024/128/63 capped");
    geometry("65536 cylinders", "65536", "16", "63", "66060288", "-----++", "1024/255/63 capped",
             "1024/128/63 capped");
    geometry("2030/16/63", "2030", "16", "63", "2046240", "-++++++", "1015/32/63", "1015/32/63");
    geometry("8192/16/63", "8192", "16", "63", "8257536", "--+++++", "1024/128/63", "1024/128/63");
    geometry("1008/4/255", "1008", "4", "255", "1028160", "+++++++", "1020/16/63", "1008/4/255");
    geometry("64/255/63, same capacity", "64", "255", "63", "1028160", "+++++++", "1020/16/63",
             "64/255/63");
    geometry("unreadable cylinders", "abc", "16", "63", "", "", "", "");
    QTest::newRow("fractional heads: neighbours without a capacity, no bit-shift")
        << QStringLiteral("1024") << QStringLiteral("1.5") << QStringLiteral("63") << QString()
        << Option::O_MB << QStringLiteral("96768") << QStringLiteral("+++++++")
        << QStringLiteral("96/16/63") << QString() << QStringLiteral("H1:33030144:- H2:66060288:-");

    const auto capacity = [](const char *tag, const char *bytes, const char *limits,
                             const char *lba) {
        QTest::newRow(tag) << QString() << QString() << QString() << QString::fromLatin1(bytes)
                           << Option::O_B << QString() << QString::fromLatin1(limits)
                           << QString::fromLatin1(lba) << QString() << QString();
    };
    capacity("28-bit LBA limit", "137438953472", "-----++", "1024/255/63 capped");
    capacity("one sector past 28-bit LBA", "137438953984", "------+", "1024/255/63 capped");
    capacity("MBR limit", "2199023255552", "------+", "1024/255/63 capped");
    capacity("one sector past MBR", "2199023256064", "-------", "1024/255/63 capped");
    capacity("no capacity either", "", "", "");

    // A cylinders result of 1000 MiB over 16 heads and 63 sectors.
    QTest::newRow("1000 MiB, fractional cylinders")
        << calc::numberToText(1000.0 * 1048576 / (16 * 63 * 512)) << QStringLiteral("16")
        << QStringLiteral("63") << QStringLiteral("1000") << Option::O_MB
        << QStringLiteral("2048000") << QStringLiteral("-++++++") << QStringLiteral("1015/32/63")
        << QString() << QStringLiteral("C2031:1048190976:-385024 C2032:1048707072:131072");
    QTest::newRow("fraction below 1 has one neighbour")
        << QStringLiteral("1024") << QStringLiteral("0.5") << QStringLiteral("63") << QString()
        << Option::O_MB << QStringLiteral("32256") << QStringLiteral("+++++++")
        << QStringLiteral("32/16/63") << QString() << QStringLiteral("H1:33030144:-");
}

void TestAuswertung::table()
{
    QFETCH(QString, cyl);
    QFETCH(QString, hea);
    QFETCH(QString, sec);
    QFETCH(QString, capacity);
    QFETCH(Option, unit);

    const bool bytes = unit == Option::O_B;
    const fake::Texts fields{cyl, hea, sec, bytes ? capacity : QString(),
                             bytes ? QString() : capacity};
    fake::RecordingView view(fields, Option::O_cyl, unit);
    const calc::Analysis analysis = calc::analyse(calc::readAnalysisInput(view));

    QTEST(analysis.sectorCount ? calc::numberToText(*analysis.sectorCount) : QString(), "sectors");
    QTEST(limitSigns(analysis), "limits");
    QTEST(geometryText(analysis.lbaAssist), "lbaAssist");
    QTEST(geometryText(analysis.bitShift), "bitShift");
    QTEST(neighbourText(analysis), "neighbours");

    // Reading for an evaluation changes nothing.
    QCOMPARE(view.texts(), fields);
    QVERIFY(view.written.empty());
    QVERIFY(view.messages.empty());
    QCOMPARE(view.colours(), QStringLiteral("-----"));
}

void TestAuswertung::translationsByTheirRules_data()
{
    QTest::addColumn<double>("sectors");
    QTest::addColumn<double>("heads");
    // LBA-assist heads by capacity: up to 504, 1008, 2016, 4032 MiB, above.
    const double mib = 1048576.0 / 512;
    QTest::newRow("504 MiB") << 504 * mib << 16.0;
    QTest::newRow("504 MiB + 1 sector") << 504 * mib + 1 << 32.0;
    QTest::newRow("1008 MiB") << 1008 * mib << 32.0;
    QTest::newRow("2016 MiB") << 2016 * mib << 64.0;
    QTest::newRow("4032 MiB") << 4032 * mib << 128.0;
    QTest::newRow("4032 MiB + 1 sector") << 4032 * mib + 1 << 255.0;
}

void TestAuswertung::translationsByTheirRules()
{
    QFETCH(double, sectors);
    QFETCH(double, heads);
    const calc::Translation t = calc::lbaAssist(sectors);
    QCOMPARE(t.geometry.heads, heads);
    QCOMPARE(t.geometry.sectors, 63.0);
    QVERIFY(t.geometry.cylinders <= 1024);
    QVERIFY(t.geometry.cylinders * heads * 63 <= sectors);
}

void TestAuswertung::summaryLine()
{
    fake::RecordingView view(
        {QStringLiteral("1024"), QStringLiteral("16"), QStringLiteral("63"), {}, {}}, Option::O_cap,
        Option::O_MB);
    QCOMPARE(calc::summaryLine(calc::analyse(calc::readAnalysisInput(view))),
             QStringLiteral("Geometrie 1024/16/63 (C/H/S), 1032192 Sektoren, 528482304 Byte, "
                            "504 MB"));

    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    fake::RecordingView partial({QStringLiteral("x"),
                                 QStringLiteral("16"),
                                 QStringLiteral("63"),
                                 {},
                                 QStringLiteral("1,5")},
                                Option::O_cyl, Option::O_MB);
    QCOMPARE(calc::summaryLine(calc::analyse(calc::readAnalysisInput(partial)), german),
             QStringLiteral("Geometrie –/16/63 (C/H/S), – Sektoren, 1572864 Byte, 1,5 MB"));
    QLocale::setDefault(QLocale::c());
}

QTEST_GUILESS_MAIN(TestAuswertung)
#include "tst_auswertung.moc"
