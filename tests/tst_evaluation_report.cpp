// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation's German words: each row a user reads, pinned for a few
// geometries, so that a swapped word, a lost sign or a wrong unit shows.
#include "evaluation_report.h"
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
    const QString within504 = QStringLiteral("BIOS und ATA zusammen (504 MiB)");

    QTest::newRow("limit within")
        << bytes("1024", "16", "63", "") << Option::O_B << within504
        << QStringLiteral("innerhalb – 1024/16/63: 1,032,192 Sektoren, 528,482,304 Byte");
    QTest::newRow("limit exceeded")
        << bytes("1025", "16", "63", "") << Option::O_B << within504
        << QStringLiteral("überschritten – 1024/16/63: 1,032,192 Sektoren, 528,482,304 Byte");
    QTest::newRow("binary units") << bytes("1024", "16", "63", "") << Option::O_B
                                  << QStringLiteral("binär (1 MiB = 1024 × 1024 Byte)")
                                  << QStringLiteral("504 MiB = 0.4921875 GiB");
    QTest::newRow("decimal units") << bytes("1024", "16", "63", "") << Option::O_B
                                   << QStringLiteral("dezimal (1 MB = 1 000 000 Byte)")
                                   << QStringLiteral("528.482304 MB = 0.528482304 GB");
    QTest::newRow("neighbour below the capacity")
        << megabytes("2031.746031746032", "16", "63", "1000") << Option::O_MB
        << QStringLiteral("Zylinder")
        << QStringLiteral("2,031 (statt 2,031.746031746032): 1,048,190,976 Byte, "
                          "Abweichung -385,024 Byte = -0.3671875 MiB");
    QTest::newRow("neighbour above the capacity")
        << megabytes("2031.746031746032", "16", "63", "1000") << Option::O_MB
        << QStringLiteral("Zylinder")
        << QStringLiteral("2,032 (statt 2,031.746031746032): 1,048,707,072 Byte, "
                          "Abweichung +131,072 Byte = +0.125 MiB");
    QTest::newRow("unreadable field named by its caption")
        << bytes("x", "16", "63", "") << Option::O_B << QStringLiteral("Zylinder")
        << QStringLiteral("– (im Feld „Cylinders“ steht keine Zahl)");
    QTest::newRow("capacity field named by its caption")
        << megabytes("", "", "", "1,5") << Option::O_MB
        << QStringLiteral("Kapazität laut Feld „Capacity (MB)“")
        << QStringLiteral("– (im Feld „Capacity (MB)“ steht keine Zahl)");
    QTest::newRow("translation within 1024 cylinders")
        << bytes("8192", "16", "63", "") << Option::O_B << QStringLiteral("LBA-Assist")
        << QStringLiteral("1,024/128/63 (C/H/S), 4,227,858,432 Byte");
    QTest::newRow("translation capped")
        << bytes("16383", "16", "63", "") << Option::O_B << QStringLiteral("LBA-Assist")
        << QStringLiteral("1,024/255/63 (C/H/S), 8,422,686,720 Byte – auf 1024 Zylinder "
                          "begrenzt: nicht die ganze Platte");
}

void TestEvaluationReport::rows()
{
    QFETCH(fake::Texts, fields);
    QFETCH(Option, unit);
    QFETCH(QString, label);

    fake::RecordingView view(fields, Option::O_cyl, unit);
    const auto rows = calc::report(calc::evaluate(calc::readEvaluationInput(view)), QLocale::c());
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
