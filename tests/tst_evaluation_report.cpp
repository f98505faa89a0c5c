// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation's German words: each row a user reads, pinned for a few
// geometries, so that a swapped word, a lost sign or a wrong unit shows.
#include "calc/evaluation_report.h"
#include "recording_view.h"

#include <QTest>

using calc::Option;

Q_DECLARE_METATYPE(Option)

class TestEvaluationReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
};

void TestEvaluationReport::rows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<fake::Texts>("fields");
    QTest::addColumn<Option>("unit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");

    const auto bytes = [](const char *c, const char *h, const char *s, const char *capacity) {
        return fake::texts(c, h, s, capacity, "");
    };
    const auto megabytes = [](const char *c, const char *h, const char *s, const char *capacity) {
        return fake::texts(c, h, s, "", capacity);
    };
    const QString c = QStringLiteral("C");
    const QString de = QStringLiteral("de_DE");
    const QString within504 = QStringLiteral("BIOS und ATA zusammen (504 MiB)");
    const QString lba = QStringLiteral("LBA-Assist");
    const QString shift = QStringLiteral("Bit-Shift (LARGE)");
    const QString binary = QStringLiteral("binär (1 MiB = 1024 × 1024 Byte)");
    const QString geometryNoDisk = QStringLiteral(
        "Keine Platte: Zylinder, Köpfe und Sektoren je Spur müssen größer als 0 sein.");
    const QString beyondRange = QStringLiteral("außerhalb des Zahlenbereichs dieses Programms");

    QTest::newRow("limit within")
        << c << bytes("1024", "16", "63", "") << Option::O_B << within504
        << QStringLiteral("innerhalb – 1024/16/63: 1032192 Sektoren, 528482304 Byte");
    QTest::newRow("limit exceeded")
        << c << bytes("1025", "16", "63", "") << Option::O_B << within504
        << QStringLiteral("überschritten – 1024/16/63: 1032192 Sektoren, 528482304 Byte");
    QTest::newRow("limit name in C")
        << c << bytes("1024", "16", "63", "") << Option::O_B
        << QStringLiteral("BIOS mit 4095 Zylindern (2.1 GB)")
        << QStringLiteral("innerhalb – 4095/16/63: 4127760 Sektoren, 2113413120 Byte");
    QTest::newRow("limit name in German")
        << de << bytes("1024", "16", "63", "") << Option::O_B
        << QStringLiteral("BIOS mit 4095 Zylindern (2,1 GB)")
        << QStringLiteral("innerhalb – 4095/16/63: 4.127.760 Sektoren, 2.113.413.120 Byte");
    QTest::newRow("limits of an overflowing geometry exceeded")
        << c << bytes("1E300", "1E10", "63", "") << Option::O_B
        << QStringLiteral("MBR-Partitionstabelle (2 TiB)")
        << QStringLiteral("überschritten – 2^32 Sektoren: 4294967296 Sektoren, "
                          "2199023255552 Byte");
    QTest::newRow("no limits for zero cylinders")
        << de << bytes("0", "16", "63", "") << Option::O_B << QStringLiteral("nicht geprüft")
        << geometryNoDisk;
    QTest::newRow("no limits for a negative capacity")
        << de << bytes("", "", "", "-512") << Option::O_B << QStringLiteral("nicht geprüft")
        << QStringLiteral("Keine Platte: Die Kapazität muss größer als 0 sein.");

    QTest::newRow("binary units") << c << bytes("1024", "16", "63", "") << Option::O_B << binary
                                  << QStringLiteral("504 MiB, ≈ 0.4922 GiB");
    QTest::newRow("binary units in German") << de << bytes("1024", "16", "63", "") << Option::O_B
                                            << binary << QStringLiteral("504 MiB, ≈ 0,4922 GiB");
    QTest::newRow("decimal units")
        << c << bytes("1024", "16", "63", "") << Option::O_B
        << QStringLiteral("dezimal (1 MB = 10⁶ Byte)") << QStringLiteral("≈ 528.5 MB, ≈ 0.5285 GB");
    QTest::newRow("small size rounded for reading")
        << de << bytes("", "", "", "24192") << Option::O_B << binary
        << QStringLiteral("≈ 0,02307 MiB, ≈ 0,00002253 GiB");
    QTest::newRow("whole digits never rounded away")
        << de << bytes("65535", "16", "255", "") << Option::O_B << binary
        << QStringLiteral("≈ 130.558 MiB, ≈ 127,5 GiB");

    QTest::newRow("geometry larger than the capacity field")
        << de << bytes("1024", "16", "63", "5") << Option::O_B
        << QStringLiteral("Vergleich mit dem Feld „Capacity (Bytes)“")
        << QStringLiteral("+528.482.299 Byte: die Geometrie ist größer als die Kapazität im Feld");
    QTest::newRow("geometry smaller than the capacity field")
        << c << megabytes("1024", "16", "63", "1000") << Option::O_MB
        << QStringLiteral("Vergleich mit dem Feld „Capacity (MB)“")
        << QStringLiteral("-520093696 Byte: die Geometrie ist kleiner als die Kapazität im Feld");
    QTest::newRow("geometry as large as the capacity field")
        << c << megabytes("1024", "16", "63", "504") << Option::O_MB
        << QStringLiteral("Vergleich mit dem Feld „Capacity (MB)“")
        << QStringLiteral("0 Byte: die Geometrie ergibt genau die Kapazität im Feld");

    QTest::newRow("neighbour below the capacity")
        << c << megabytes("2031.746031746032", "16", "63", "1000") << Option::O_MB
        << QStringLiteral("Zylinder")
        << QStringLiteral("2031 (statt 2031.746031746032): 1048190976 Byte, "
                          "Abweichung -385024 Byte (≈ -0.3672 MiB)");
    QTest::newRow("neighbour above the capacity")
        << c << megabytes("2031.746031746032", "16", "63", "1000") << Option::O_MB
        << QStringLiteral("Zylinder")
        << QStringLiteral("2032 (statt 2031.746031746032): 1048707072 Byte, "
                          "Abweichung +131072 Byte (+0.125 MiB)");
    QTest::newRow("unreadable field named by its caption")
        << c << bytes("x", "16", "63", "") << Option::O_B << QStringLiteral("Zylinder")
        << QStringLiteral("– (im Feld „Cylinders“ steht keine Zahl)");
    QTest::newRow("capacity field named by its caption")
        << c << megabytes("", "", "", "1,5") << Option::O_MB
        << QStringLiteral("Kapazität laut Feld „Capacity (MB)“")
        << QStringLiteral("– (im Feld „Capacity (MB)“ steht keine Zahl)");
    QTest::newRow("capacity field whose bytes overflow")
        << de << megabytes("", "", "", "1E308") << Option::O_MB
        << QStringLiteral("Kapazität laut Feld „Capacity (MB)“")
        << QStringLiteral("– (die Zahl im Feld „Capacity (MB)“ liegt, in Byte gerechnet, %1)")
               .arg(beyondRange);
    QTest::newRow("size of an overflowing capacity")
        << de << megabytes("", "", "", "1E308") << Option::O_MB << QStringLiteral("Kapazität")
        << QStringLiteral("– (liegt, in Byte gerechnet, %1)").arg(beyondRange);
    QTest::newRow("sectors of an overflowing geometry")
        << de << bytes("1E300", "1E10", "63", "") << Option::O_B
        << QStringLiteral("Sektoren insgesamt")
        << QStringLiteral("– (C × H × S liegt %1)").arg(beyondRange);

    QTest::newRow("translation within 1024 cylinders")
        << c << bytes("8192", "16", "63", "") << Option::O_B << lba
        << QStringLiteral("1024/128/63 (C/H/S), 4227858432 Byte");
    QTest::newRow("translation capped")
        << c << bytes("16383", "16", "63", "") << Option::O_B << lba
        << QStringLiteral("1024/255/63 (C/H/S), 8422686720 Byte – auf 1024 Zylinder "
                          "begrenzt, nicht erreichbar: 32514048 Byte");
    QTest::newRow("bit-shift capped")
        << c << bytes("16383", "16", "63", "") << Option::O_B << shift
        << QStringLiteral("1024/128/63 (C/H/S), 4227858432 Byte – auf 1024 Zylinder "
                          "begrenzt, nicht erreichbar: 4227342336 Byte");
    QTest::newRow("translation capped in German")
        << de << bytes("65535", "16", "255", "") << Option::O_B << lba
        << QStringLiteral("1024/255/63 (C/H/S), 8.422.686.720 Byte – auf 1024 Zylinder "
                          "begrenzt, nicht erreichbar: 128.477.306.880 Byte");
    QTest::newRow("translation loses part of a cylinder")
        << de << bytes("615", "4", "17", "") << Option::O_B << lba
        << QStringLiteral("41/16/63 (C/H/S), 21.159.936 Byte – nicht erreichbar: 251.904 Byte");
    QTest::newRow("less than one translated cylinder")
        << de << bytes("10", "2", "17", "") << Option::O_B << lba
        << QStringLiteral("Keine Ansicht: Die Platte füllt keinen ganzen übersetzten Zylinder "
                          "(16 × 63 = 1.008 Sektoren).");
    QTest::newRow("bit-shift beyond an ATA geometry")
        << de << bytes("65535", "16", "255", "") << Option::O_B << shift
        << QStringLiteral("Keine Ansicht: Bit-Shift gilt nur für eine ATA-Geometrie bis "
                          "65535/16/63 (C/H/S).");
    QTest::newRow("bit-shift of fractional heads")
        << c << bytes("1024", "1.5", "63", "") << Option::O_B << shift
        << QStringLiteral("Keine Ansicht: Bit-Shift übersetzt nur eine Geometrie aus ganzen "
                          "Zahlen in allen drei Feldern.");
    QTest::newRow("no BIOS view of zero cylinders")
        << de << bytes("0", "16", "63", "") << Option::O_B << lba << geometryNoDisk;
    QTest::newRow("no BIOS view of an overflowing capacity")
        << de << megabytes("", "", "", "1E308") << Option::O_MB << lba
        << QStringLiteral("Keine Ansicht: Die Größe liegt, in Byte gerechnet, %1.")
               .arg(beyondRange);
}

void TestEvaluationReport::rows()
{
    QFETCH(QString, locale);
    QFETCH(fake::Texts, fields);
    QFETCH(Option, unit);
    QFETCH(QString, label);

    QLocale::setDefault(QLocale(locale)); // the fields are read in it
    fake::RecordingView view(fields, Option::O_cyl, unit);
    const auto rows
        = calc::report(calc::evaluate(calc::readEvaluationInput(view)), QLocale(locale));
    QLocale::setDefault(QLocale::c());
    QStringList values; // every row of that label, so that a failure shows them
    for (const calc::ReportRow &row : rows) {
        if (row.label == label && !row.heading)
            values << row.value;
    }
    QFETCH(QString, value);
    QVERIFY2(values.contains(value), qPrintable(values.join(QStringLiteral(" | "))));
}

QTEST_GUILESS_MAIN(TestEvaluationReport)
#include "tst_evaluation_report.moc"
