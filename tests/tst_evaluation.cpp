// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation of a geometry on a table: sectors, limits, whole-number
// neighbours and the two BIOS translations, read from the fields as they are.
#include "calc/evaluation_report.h"
#include "calc/numbers.h"
#include "recording_view.h"

#include <QScopeGuard>
#include <QTest>

using calc::Option;

namespace {

// "C/H/S", then " -N" for N sectors the BIOS cannot reach and " capped" for
// cylinders limited to 1024; or why the BIOS shows none.
QString viewText(const std::optional<calc::BiosView> &view)
{
    if (!view)
        return {};
    if (const auto *reason = std::get_if<calc::NoView>(&*view)) {
        switch (*reason) {
        case calc::NoView::NotPositive: return QStringLiteral("no disk");
        case calc::NoView::BeyondRange: return QStringLiteral("beyond range");
        case calc::NoView::BelowOneCylinder: return QStringLiteral("below one cylinder");
        case calc::NoView::NotWhole: return QStringLiteral("not whole");
        case calc::NoView::NotAtaGeometry: return QStringLiteral("not ATA");
        }
    }
    const calc::Translation &t = std::get<calc::Translation>(*view);
    const calc::WholeGeometry &g = t.geometry;
    return QStringLiteral("%1/%2/%3%4%5")
        .arg(g.cylinders)
        .arg(g.heads)
        .arg(g.sectors)
        .arg(t.lostSectors > 0 ? QStringLiteral(" -") + calc::numberToText(t.lostSectors)
                               : QString(),
             t.capped ? QStringLiteral(" capped") : QString());
}

// One sign per classic limit, smallest first: + within, - beyond.
QString limitSigns(const calc::Evaluation &analysis)
{
    QString signs;
    for (const calc::LimitCheck &check : analysis.limits)
        signs += check.within ? QLatin1Char('+') : QLatin1Char('-');
    return signs;
}

QString neighbourText(const calc::Evaluation &analysis)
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

class TestEvaluation : public QObject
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

void TestEvaluation::table_data()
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
    QTest::addColumn<QString>("difference"); // geometry's bytes - the capacity field's

    const auto geometry
        = [](const char *tag, const char *c, const char *h, const char *s, const char *sectors,
             const char *limits, const char *lba, const char *shift) {
              QTest::newRow(tag) << QString::fromLatin1(c) << QString::fromLatin1(h)
                                 << QString::fromLatin1(s) << QString() << Option::O_MB
                                 << QString::fromLatin1(sectors) << QString::fromLatin1(limits)
                                 << QString::fromLatin1(lba) << QString::fromLatin1(shift)
                                 << QString() << QString();
          };
    geometry("BIOS+ATA limit", "1024", "16", "63", "1032192", "+++++++", "1024/16/63",
             "1024/16/63");
    geometry("one past BIOS+ATA", "1025", "16", "63", "1033200", "-++++++", "512/32/63 -1008",
             "512/32/63 -1008");
    geometry("4095 cylinders", "4095", "16", "63", "4127760", "-++++++", "1023/64/63 -3024",
             "1023/64/63 -3024");
    geometry("4096 cylinders", "4096", "16", "63", "4128768", "--+++++", "1024/64/63",
             "1024/64/63");
    geometry("INT 13h limit", "1024", "255", "63", "16450560", "--+++++", "1024/255/63", "not ATA");
    geometry("one past INT 13h", "1025", "255", "63", "16466625", "---++++",
             "1024/255/63 -16065 capped", "not ATA");
    // Bit-shift stops at 128 heads: a BIOS cannot show 256.
    geometry("ATA report limit", "16383", "16", "63", "16514064", "---++++",
             "1024/255/63 -63504 capped", "1024/128/63 -8256528 capped");
    geometry("one past ATA report", "16384", "16", "63", "16515072", "----+++",
             "1024/255/63 -64512 capped", "1024/128/63 -8257536 capped");
    geometry("65535 cylinders", "65535", "16", "63", "66059280", "----+++",
             "1024/255/63 -49608720 capped", "1024/128/63 -57801744 capped");
    geometry("65536 cylinders: beyond ATA", "65536", "16", "63", "66060288", "-----++",
             "1024/255/63 -49609728 capped", "not ATA");
    geometry("65535/16/255: sectors beyond ATA", "65535", "16", "255", "267382800", "-----++",
             "1024/255/63 -250932240 capped", "not ATA");
    geometry("2000/300/63: heads beyond ATA", "2000", "300", "63", "37800000", "----+++",
             "1024/255/63 -21349440 capped", "not ATA");
    geometry("1E300/1E10/63: C x H x S overflows", "1E300", "1E10", "63", "", "-------",
             "beyond range", "not ATA");
    geometry("2030/16/63", "2030", "16", "63", "2046240", "-++++++", "1015/32/63", "1015/32/63");
    geometry("8192/16/63", "8192", "16", "63", "8257536", "--+++++", "1024/128/63", "1024/128/63");
    geometry("1008/4/255", "1008", "4", "255", "1028160", "+++++++", "1020/16/63", "not ATA");
    geometry("64/255/63, same capacity", "64", "255", "63", "1028160", "+++++++", "1020/16/63",
             "not ATA");
    geometry("615/4/17: part of a translated cylinder lost", "615", "4", "17", "41820", "+++++++",
             "41/16/63 -492", "615/4/17");
    geometry("1/16/63: one translated cylinder", "1", "16", "63", "1008", "+++++++", "1/16/63",
             "1/16/63");
    geometry("10/2/17: less than one translated cylinder", "10", "2", "17", "340", "+++++++",
             "below one cylinder", "10/2/17");
    geometry("zero cylinders", "0", "16", "63", "0", "", "no disk", "no disk");
    geometry("negative heads and sectors", "1024", "-16", "-63", "1032192", "", "no disk",
             "no disk");
    geometry("unreadable cylinders", "abc", "16", "63", "", "", "", "");
    QTest::newRow("fractional heads: neighbours without a capacity, no bit-shift")
        << QStringLiteral("1024") << QStringLiteral("1.5") << QStringLiteral("63") << QString()
        << Option::O_MB << QStringLiteral("96768") << QStringLiteral("+++++++")
        << QStringLiteral("96/16/63") << QStringLiteral("not whole")
        << QStringLiteral("H1:33030144:- H2:66060288:-") << QString();

    const auto capacity = [](const char *tag, const char *bytes, const char *limits,
                             const char *lba, const char *shift) {
        QTest::newRow(tag) << QString() << QString() << QString() << QString::fromLatin1(bytes)
                           << Option::O_B << QString() << QString::fromLatin1(limits)
                           << QString::fromLatin1(lba) << QString::fromLatin1(shift) << QString()
                           << QString();
    };
    capacity("28-bit LBA limit", "137438953472", "-----++", "1024/255/63 -251984896 capped",
             "not whole");
    capacity("one sector past 28-bit LBA", "137438953984", "------+",
             "1024/255/63 -251984897 capped", "not whole");
    capacity("MBR limit", "2199023255552", "------+", "1024/255/63 -4278516736 capped",
             "not whole");
    capacity("one sector past MBR", "2199023256064", "-------", "1024/255/63 -4278516737 capped",
             "not whole");
    capacity("600000 bytes: part of a sector lost too", "600000", "+++++++", "1/16/63 -163.875",
             "not whole");
    capacity("zero capacity", "0", "", "no disk", "no disk");
    capacity("negative capacity", "-512", "", "no disk", "no disk");
    capacity("no capacity either", "", "", "", "");
    QTest::newRow("1E308 MB: bytes overflow")
        << QString() << QString() << QString() << QStringLiteral("1E308") << Option::O_MB
        << QString() << QStringLiteral("-------") << QStringLiteral("beyond range")
        << QStringLiteral("not whole") << QString() << QString();

    // A cylinders result of 1000 MiB over 16 heads and 63 sectors.
    QTest::newRow("1000 MiB, fractional cylinders")
        << calc::numberToText(1000.0 * 1048576 / (16 * 63 * 512)) << QStringLiteral("16")
        << QStringLiteral("63") << QStringLiteral("1000") << Option::O_MB
        << QStringLiteral("2048000") << QStringLiteral("-++++++")
        << QStringLiteral("1015/32/63 -1760") << QStringLiteral("not whole")
        << QStringLiteral("C2031:1048190976:-385024 C2032:1048707072:131072")
        << QStringLiteral("0");
    QTest::newRow("fraction below 1 has one neighbour")
        << QStringLiteral("1024") << QStringLiteral("0.5") << QStringLiteral("63") << QString()
        << Option::O_MB << QStringLiteral("32256") << QStringLiteral("+++++++")
        << QStringLiteral("32/16/63") << QStringLiteral("not whole")
        << QStringLiteral("H1:33030144:-") << QString();

    const auto checked
        = [](const char *tag, const char *capacity, Option unit, const char *difference) {
              QTest::newRow(tag) << QStringLiteral("1024") << QStringLiteral("16")
                                 << QStringLiteral("63") << QString::fromLatin1(capacity) << unit
                                 << QStringLiteral("1032192") << QStringLiteral("+++++++")
                                 << QStringLiteral("1024/16/63") << QStringLiteral("1024/16/63")
                                 << QString() << QString::fromLatin1(difference);
          };
    checked("1024/16/63 against 5 bytes: geometry larger", "5", Option::O_B, "528482299");
    checked("1024/16/63 against 1000 MiB: geometry smaller", "1000", Option::O_MB, "-520093696");
    checked("1024/16/63 against 504 MiB: equal", "504", Option::O_MB, "0");
    checked("1024/16/63 against 1E308 MiB: bytes overflow", "1E308", Option::O_MB, "");
}

void TestEvaluation::table()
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
    const calc::Evaluation analysis = calc::evaluate(calc::readEvaluationInput(view));

    QTEST(analysis.sectorCount ? calc::numberToText(*analysis.sectorCount) : QString(), "sectors");
    QTEST(limitSigns(analysis), "limits");
    QTEST(viewText(analysis.lbaAssist), "lbaAssist");
    QTEST(viewText(analysis.bitShift), "bitShift");
    QTEST(neighbourText(analysis), "neighbours");
    QTEST(analysis.capacityDifference ? calc::numberToText(*analysis.capacityDifference)
                                      : QString(),
          "difference");

    // Reading for an evaluation changes nothing.
    QCOMPARE(view.texts(), fields);
    QVERIFY(view.written.empty());
    QVERIFY(view.messages.empty());
    QCOMPARE(view.colours(), QStringLiteral("-----"));
}

void TestEvaluation::translationsByTheirRules_data()
{
    QTest::addColumn<double>("sectors");
    QTest::addColumn<double>("heads");
    // LBA-assist heads by capacity: up to 504, 1008, 2016, 4032 MiB, above.
    const double mib = 1048576.0 / 512;
    QTest::newRow("one translated cylinder") << 16.0 * 63 << 16.0;
    QTest::newRow("504 MiB") << 504 * mib << 16.0;
    QTest::newRow("504 MiB + 1 sector") << 504 * mib + 1 << 32.0;
    QTest::newRow("1008 MiB") << 1008 * mib << 32.0;
    QTest::newRow("2016 MiB") << 2016 * mib << 64.0;
    QTest::newRow("4032 MiB") << 4032 * mib << 128.0;
    QTest::newRow("4032 MiB + 1 sector") << 4032 * mib + 1 << 255.0;
}

void TestEvaluation::translationsByTheirRules()
{
    QFETCH(double, sectors);
    QFETCH(double, heads);
    const calc::BiosView view = calc::lbaAssist(sectors);
    QVERIFY(std::holds_alternative<calc::Translation>(view));
    const calc::Translation &t = std::get<calc::Translation>(view);
    QCOMPARE(double(t.geometry.heads), heads);
    QCOMPARE(t.geometry.sectors, 63u);
    QVERIFY(t.geometry.cylinders >= 1 && t.geometry.cylinders <= 1024);
    QCOMPARE(t.lostSectors, sectors - double(t.geometry.sectorCount()));
    QVERIFY(t.lostSectors >= 0);
}

void TestEvaluation::summaryLine()
{
    fake::RecordingView view(
        {QStringLiteral("1024"), QStringLiteral("16"), QStringLiteral("63"), {}, {}}, Option::O_cap,
        Option::O_MB);
    QCOMPARE(calc::summaryLine(calc::evaluate(calc::readEvaluationInput(view))),
             QStringLiteral("Geometrie 1024/16/63 (C/H/S), 1032192 Sektoren, 528482304 Byte, "
                            "504 MiB"));

    const QLocale german(QLocale::German, QLocale::Germany);
    const auto restoreLocale
        = qScopeGuard([previous = QLocale()] { QLocale::setDefault(previous); });
    QLocale::setDefault(german);
    fake::RecordingView partial({QStringLiteral("x"),
                                 QStringLiteral("16"),
                                 QStringLiteral("63"),
                                 {},
                                 QStringLiteral("1,5")},
                                Option::O_cyl, Option::O_MB);
    QCOMPARE(calc::summaryLine(calc::evaluate(calc::readEvaluationInput(partial)), german),
             QStringLiteral("Geometrie –/16/63 (C/H/S), – Sektoren, 1572864 Byte, 1,5 MiB"));
}

QTEST_GUILESS_MAIN(TestEvaluation)
#include "tst_evaluation.moc"
