// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing numbers in a point-decimal and a comma-decimal locale.
#include "calc/numbers.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

class TestNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writing_data();
    void writing();
    void groupedWriting_data();
    void groupedWriting();
    void writtenTextReadsBack_data();
    void writtenTextReadsBack();
    void roundedForReading_data();
    void roundedForReading();
    void percentAndGrouping_data();
    void percentAndGrouping();
};

void TestNumbers::reading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");

    const auto row = [](const char *locale, const char *text, bool readable, double value) {
        QTest::addRow("%s \"%s\"", locale, text)
            << QString::fromLatin1(locale) << QString::fromUtf8(text) << readable << value;
    };
    // None of these texts contains a point or a comma, so both locales must give the same answer.
    for (const char *locale : {"C", "de_DE"}) {
        row(locale, "", false, 0);
        row(locale, "   ", false, 0);
        row(locale, "12abc", false, 0);
        row(locale, "nan", false, 0);
        row(locale, "inf", false, 0);
        row(locale, "-inf", false, 0);
        row(locale, " 12 ", true, 12);
        row(locale, "-7", true, -7);
        row(locale, "1e3", true, 1000);
        row(locale, "1E-3", true, 0.001);
        // The largest double is about 1.8e308, so 1e400 has to be refused and not read as
        // infinity.
        row(locale, "1e400", false, 0);
        row(locale, "0", true, 0);
        // The expected value is plain 0, which a negative zero equals as well: the row does not
        // check the sign.
        row(locale, "-0", true, 0);
        row(locale, "007", true, 7);
        row(locale, "0e5", true, 0);
    }
    row("C", "1.5", true, 1.5);
    // A group has three digits after its separator. With one digit the comma can only be a foreign
    // decimal, and the text is refused instead of being read as 15 or 1.5.
    row("C", "1,5", false, 0);
    row("C", "1,000", true, 1000);
    row("C", "2,048", true, 2048);
    row("C", "1,000,000", true, 1000000);
    row("C", "0.125", true, 0.125);
    // A leading zero is never followed by digit grouping: the other locale's decimal.
    row("C", "0,125", false, 0);
    row("C", "00,125", false, 0);
    row("C", "+0,125", false, 0);
    row("C", "-0,125", false, 0);
    row("C", " 0,125 ", false, 0);
    row("C", "0,125e3", false, 0);
    // The zero counts wherever it leads the number, even when the first group is not zero: 01,000
    // is refused although 1,000 reads as 1000.
    row("C", "01,000", false, 0);
    row("en_US", "0,125", false, 0);
    row("en_US", "2,048", true, 2048);
    row("de_DE", "1,5", true, 1.5);
    row("de_DE", "0,5", true, 0.5);
    row("de_DE", "1.5", false, 0);
    // The mirror image of the C rows: here the point groups and the comma is the decimal, so 1.000
    // is a thousand.
    row("de_DE", "1.000", true, 1000);
    row("de_DE", "1.048.576", true, 1048576);
    row("de_DE", "2.048", true, 2048);
    row("de_DE", "1.000.000", true, 1000000);
    row("de_DE", "-2.048", true, -2048);
    row("de_DE", "0,125", true, 0.125);
    row("de_DE", "-0,125", true, -0.125);
    row("de_DE", "0,125e3", true, 125);
    row("de_DE", "0.125", false, 0);
    row("de_DE", "00.125", false, 0);
    row("de_DE", "-0.125", false, 0);
    row("de_DE", "+0.125", false, 0);
    row("de_DE", " 0.125 ", false, 0);
    row("de_DE", "0.125e3", false, 0);
    // The decimal comma is in order, but the group separator after the leading zero still makes
    // the text unreadable.
    row("de_DE", "0.125,5", false, 0);
    row("de_DE", "000.000.001", false, 0);
    row("de_DE", "0.", false, 0);

    // Too large through its digits alone, with no exponent to give it away. It has a row of its
    // own because the helper above would put all 400 digits into the tag.
    const QString digits400 = QString(400, QLatin1Char('9'));
    QTest::newRow("C 400 digits") << QStringLiteral("C") << digits400 << false << 0.0;
}

void TestNumbers::reading()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);

    const auto number = calc::textToNumber(text, QLocale(locale));
    QCOMPARE(number.has_value(), readable);
    // The value column is only a filler in refused rows, and an empty optional must not be
    // dereferenced.
    if (readable)
        QCOMPARE(*number, value);
}

void TestNumbers::writing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const auto row = [](const char *locale, double value, const char *text) {
        QTest::addRow("%s %s", locale, text)
            << QString::fromLatin1(locale) << value << QString::fromLatin1(text);
    };
    row("C", 0.0, "0");
    // The sign of a negative zero is dropped. The expected text is part of the tag, so this row
    // has the same tag as the one before.
    row("C", -0.0, "0");
    row("C", 504, "504");
    row("C", 528482304, "528482304");
    // 1048576 / 516096 needs 17 significant digits here; cutting the text to 15 would change the
    // value.
    row("C", 1048576.0 / (16 * 63 * 512), "2.0317460317460316");
    row("C", 512.0 / 1024 / 1024, "0.00048828125");
    // 1e-7 is still written with plain digits, and 9.9e-8 just below it goes over to an exponent.
    row("C", 1e-7, "0.0000001");
    row("C", 9.9e-8, "9.9e-08");
    // At the upper end 1e20 is still plain, and 1e21 has an exponent.
    row("C", 1e20, "100000000000000000000");
    row("C", 1e21, "1e+21");
    row("C", -1.5e300, "-1.5e+300");
    row("C", 144115188075855872.0, "144115188075855872"); // as long as any, and exact
    row("de_DE", 0.5, "0,5");
    // Plain writing sets no group separators, in German either; that is left to
    // numberToGroupedText().
    row("de_DE", 1500000, "1500000");
    row("de_DE", -2.25, "-2,25");
    row("de_DE", 1e21, "1E+21");
    row("de_DE", 2.5e-300, "2,5E-300");
}

void TestNumbers::writing()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);

    QCOMPARE(calc::numberToText(value, QLocale(locale)), text);
}

void TestNumbers::groupedWriting_data()
{
    // This call also makes the columns, so it has to come before the first row. The tags added
    // below must start with "grouped", since the test tells the two kinds of rows apart by that.
    writing_data(); // same columns
    QTest::newRow("grouped de_DE")
        << QStringLiteral("de_DE") << 1032192.0 << QStringLiteral("1.032.192");
    QTest::newRow("grouped en_US")
        << QStringLiteral("en_US") << 8422686720.0 << QStringLiteral("8,422,686,720");
    QTest::newRow("grouped negative")
        << QStringLiteral("de_DE") << -385024.0 << QStringLiteral("-385.024");
    // Only the whole part is grouped; the twelve digits after the comma stay together.
    QTest::newRow("grouped fraction")
        << QStringLiteral("de_DE") << 2031.746031746032 << QStringLiteral("2.031,746031746032");
    QTest::newRow("grouped three digits")
        << QStringLiteral("de_DE") << 504.0 << QStringLiteral("504");
}

void TestNumbers::groupedWriting()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);

    // Grouping never touches exponents, fractions or short numbers.
    const QString grouped = calc::numberToGroupedText(value, QLocale(locale));
    // Rows of the writing table hold ungrouped text, so the separators are taken out before
    // comparing: 1.500.000 becomes 1500000 again. The "grouped" rows must match as they are.
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("grouped"))
        QCOMPARE(grouped, text);
    else
        QCOMPARE(QString(grouped).remove(QLocale(locale).groupSeparator()), text);
}

void TestNumbers::writtenTextReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("de_DE") << QStringLiteral("de_DE");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

void TestNumbers::writtenTextReadsBack()
{
    QFETCH(QString, locale);
    const QLocale loc(locale);

    // The limits of double, then values at the edges where writing_data() shows the change between
    // plain digits and exponent. nextafter() gives the last double below 1e21.
    std::vector<double> values{std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               1e-7,
                               1e21,
                               std::nextafter(1e21, 0.0),
                               0.1,
                               1.0 / 3};
    // A fixed seed, so that a failing value comes up again in the next run.
    std::mt19937_64 random(2026);
    // Powers below 1e-308 are denormal but not yet zero at 1e-320, and an exponent under 308 keeps
    // the result finite.
    std::uniform_real_distribution<double> exponent(-320, 308);
    for (int i = 0; i < 2000; ++i)
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));

    for (double value : values) {
        const QString text = calc::numberToText(value, loc);
        const auto back = calc::textToNumber(text, loc);
        QVERIFY2(back.has_value(), qPrintable(text));
        QCOMPARE(*back, value);
    }
}

void TestNumbers::roundedForReading_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("exact in four digits") << 504.0 << 504.0;
    QTest::newRow("exact fraction") << 0.125 << 0.125;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("four significant digits") << 0.4921875 << 0.4922;
    QTest::newRow("negative") << -0.3671875 << -0.3672;
    QTest::newRow("small") << 0.000022530555725097656 << 0.00002253;
    QTest::newRow("below the plain-digit range") << 4.76837158203125e-8 << 4.768e-8;
    // 8032.5 lies halfway between 8032 and 8033, and the even one is expected.
    QTest::newRow("four whole digits, a tie to even") << 8032.5 << 8032.0;
    // Four significant digits would give 130600, but whole digits are kept: only the fraction is
    // rounded, and the tie goes to the even 130558.
    QTest::newRow("whole digits kept, a tie to even") << 130557.5 << 130558.0;
    QTest::newRow("whole digits kept") << 130558.0078125 << 130558.0;
    // A number this large is written with an exponent, so it is cut to four digits in spite of its
    // many whole digits.
    QTest::newRow("exponent form") << 9.5367431640625e293 << 9.537e293;
    // Four digits would make 1.798e308, which is beyond the largest double, so the value has to
    // come back unchanged.
    QTest::newRow("largest double")
        << std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
}

void TestNumbers::roundedForReading()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(calc::roundedForReading(value), rounded);
}

void TestNumbers::percentAndGrouping_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("C: no grouping, as Qt writes")
        << QStringLiteral("C") << QStringLiteral("15%") << QStringLiteral("1048576");
    QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8") << QStringLiteral("15%")
                             << QStringLiteral("1048576");
    QTest::newRow("de_DE.UTF-8: a space before %, dots")
        << QStringLiteral("de_DE.UTF-8") << QStringLiteral("15\u00A0%")
        << QStringLiteral("1.048.576");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("15%")
                           << QStringLiteral("1,048,576");
}

void TestNumbers::percentAndGrouping()
{
    QFETCH(QString, locale);
    const QLocale read(locale);
    QTEST(calc::percentPattern(read).arg(15), "percent");
    QTEST(calc::wholeNumberToGroupedText(1048576, read), "grouped");
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
