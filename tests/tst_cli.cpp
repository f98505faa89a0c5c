// SPDX-License-Identifier: GPL-3.0-or-later
// The program's commands without a window, run as a child process with no
// display: standard output (the JSON parsed, the text's key lines),
// standard error and the exit status.
#include "calculation_cases.h"
#include "emulator_image.h"
#include "emulators.h"
#include "numbers.h"
#include "program_runner.h"
#include "size_geometries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using calc::Option;
using fake::Texts;
using runner::Answer;
using runner::run;

namespace {

// What an answer must hold: whole lines on standard output, the start of a
// line on standard error (nothing there when empty).
void checkAnswer(const Answer &answer, int status, const QStringList &outLines,
                 const QString &errStart)
{
    QCOMPARE(answer.status, status);
    for (const QString &line : outLines) {
        if (!answer.outLines().contains(line))
            QFAIL(qPrintable(QStringLiteral("no line \"%1\" in\n%2").arg(line, answer.out)));
    }
    if (errStart.isEmpty()) {
        QCOMPARE(answer.err, QString());
        return;
    }
    if (outLines.isEmpty()) // a usage error answers nothing
        QVERIFY2(answer.out.isEmpty(), qPrintable(answer.out));
    for (const QString &line : answer.errLines()) {
        if (line.startsWith(errStart))
            return;
    }
    QFAIL(qPrintable(QStringLiteral("no line \"%1...\" in\n%2").arg(errStart, answer.err)));
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usage_data();
    void usage();
    void calcAgreesWithBerechnen_data();
    void calcAgreesWithBerechnen();
    void suggest_data();
    void suggest();
    void emulators_data();
    void emulators();
};

void TestCommandLine::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("outLines");
    QTest::addColumn<QString>("errStart");

    const QStringList commands{QStringLiteral("Befehle (ohne Fenster, Antwort auf der "
                                              "Standardausgabe):")};
    const QStringList calcHelp{QStringLiteral("Aufruf: orbek-prk calc [Optionen]"),
                               QStringLiteral("  -c, --cylinders <ZAHL>  Anzahl der Zylinder "
                                              "(Cylinders).")};
    const QString none;
    const auto err = [](const char *text) { return QString::fromUtf8(text); };

    QTest::newRow("--help lists the commands") << words("--help") << 0 << commands << none;
    QTest::newRow("help alone is --help") << words("help") << 0 << commands << none;
    QTest::newRow("help calc") << words("help calc") << 0 << calcHelp << none;
    QTest::newRow("calc --help") << words("calc --help") << 0 << calcHelp << none;
    QTest::newRow("suggest -h") << words("suggest -h") << 0
                                << QStringList{QStringLiteral(
                                       "Aufruf: orbek-prk suggest [Optionen] GRÖSSE")}
                                << none;
    QTest::newRow("an unknown command") << words("frobnicate") << 2 << QStringList()
                                        << err("orbek-prk: Unbekannter Befehl „frobnicate“.");
    QTest::newRow("help on an unknown command")
        << words("help frobnicate") << 2 << QStringList()
        << err("orbek-prk: Unbekannter Befehl „frobnicate“.");
    QTest::newRow("an unknown option") << words("calc --bogus") << 2 << QStringList()
                                       << err("orbek-prk calc: Unbekannte Option 'bogus'.");
    QTest::newRow("a missing value") << words("calc -H 16 -s 63 --cylinders") << 2 << QStringList()
                                     << err("orbek-prk calc: Nach '--cylinders' fehlt der Wert.");
    QTest::newRow("calc with two values") << words("calc -c 1 -H 2") << 2 << QStringList()
                                          << err("orbek-prk calc: Genau drei der Werte angeben");
    QTest::newRow("calc with four values")
        << words("calc -c 1 -H 2 -s 3 -b 4") << 2 << QStringList()
        << err("orbek-prk calc: Genau drei der Werte angeben");
    QTest::newRow("calc with both capacities")
        << words("calc -H 2 -s 3 -b 4 -m 5") << 2 << QStringList()
        << err("orbek-prk calc: Die Kapazität nur einmal angeben");
    QTest::newRow("calc with an argument")
        << words("calc -c 1 -H 2 -s 3 more") << 2 << QStringList()
        << err("orbek-prk calc: Unerwartetes Argument „more“.");
    QTest::newRow("emulators without a geometry")
        << words("emulators") << 2 << QStringList()
        << err("orbek-prk emulators: Genau eine Geometrie C/H/S angeben.");
    QTest::newRow("emulators with heads and sectors only")
        << words("emulators 16/63") << 2 << QStringList()
        << err("orbek-prk emulators: „16/63“ ist keine Geometrie der Form C/H/S.");
    QTest::newRow("emulators with 0 heads")
        << words("emulators 1024/0/63") << 2 << QStringList()
        << err("orbek-prk emulators: Für die Zeilen der Emulatoren muss im Feld „Heads“ eine "
               "ganze Zahl von 1 bis 4294967295 stehen.");
    QTest::newRow("emulators with an image that is a folder")
        << words("emulators 1024/16/63 --image /") << 3 << QStringList{QStringLiteral("QEMU 7.2")}
        << err("orbek-prk emulators: ");
    QTest::newRow("suggest without a size") << words("suggest") << 2 << QStringList()
                                            << err("orbek-prk suggest: Genau eine Größe angeben.");
    QTest::newRow("suggest with an unreadable size")
        << words("suggest 12abc") << 2 << QStringList()
        << err("orbek-prk suggest: Die Größe ist keine Zahl.");
    QTest::newRow("suggest with no size at all")
        << words("suggest 0") << 2 << QStringList()
        << err("orbek-prk suggest: Die Größe muss größer als 0 sein.");
}

void TestCommandLine::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errStart);
    checkAnswer(run(arguments), status, outLines, errStart);
}

void TestCommandLine::calcAgreesWithBerechnen_data()
{
    fake::addCalculationCases();
}

// The three values the main window's mode reads, as options.
static QStringList calcArguments(Option mode, Option unit, const Texts &before)
{
    const auto option = [&](const char *name, std::size_t field) {
        return QStringLiteral("--%1=%2").arg(QString::fromUtf8(name), before[field]);
    };
    const QString capacity = unit == Option::O_MB ? option("megabytes", 4) : option("bytes", 3);
    switch (mode) {
    case Option::O_cyl: return {option("heads", 1), option("sectors", 2), capacity};
    case Option::O_Hea: return {option("cylinders", 0), option("sectors", 2), capacity};
    case Option::O_Sec: return {option("cylinders", 0), option("heads", 1), capacity};
    case Option::O_cap:
    case Option::O_B:
    case Option::O_MB: break;
    }
    return {option("cylinders", 0), option("heads", 1), option("sectors", 2)};
}

void TestCommandLine::calcAgreesWithBerechnen()
{
    QFETCH(QString, locale);
    QFETCH(Option, mode);
    QFETCH(Option, unit);
    QFETCH(Texts, before);
    QFETCH(Texts, after);
    QFETCH(QString, message);

    const QStringList arguments
        = QStringList{QStringLiteral("calc")} + calcArguments(mode, unit, before);
    const Answer text = run(arguments, locale);
    const Answer json = run(arguments + QStringList{QStringLiteral("--json")}, locale);
    if (!message.isEmpty()) {
        for (const Answer &answer : {text, json})
            QCOMPARE(answer.err,
                     QStringLiteral("orbek-prk calc: %1\nBerechnung abgebrochen!\n").arg(message));
        QCOMPARE(text.status, 2);
        QCOMPARE(json.status, 2);
        QCOMPARE(json.out, QString());
        return;
    }
    if (std::find(after.begin(), after.end(), QString()) != after.end()) {
        QCOMPARE(text.status, 1); // the window leaves the result empty
        QVERIFY(text.err.startsWith(QStringLiteral("orbek-prk calc: Kein Ergebnis")));
        return;
    }
    QCOMPARE(text.status, 0);
    QCOMPARE(text.err, QString());
    const QStringList captions{QStringLiteral("Cylinders"), QStringLiteral("Heads"),
                               QStringLiteral("Sectors"), QStringLiteral("Capacity (Bytes)"),
                               QStringLiteral("Capacity (MB)")};
    const QStringList keys{QStringLiteral("cylinders"), QStringLiteral("heads"),
                           QStringLiteral("sectors"), QStringLiteral("bytes"),
                           QStringLiteral("megabytes")};
    QCOMPARE(json.status, 0);
    const QJsonObject answer = json.json().object();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const int at = int(i);
        // What the window writes, written the same way (the fields given are read back as typed).
        if (!before[i].isEmpty() && before[i] == after[i])
            QVERIFY(text.outLines().contains(captions[at] + QStringLiteral(": ") + after[i]));
        const auto number = calc::textToNumber(after[i], QLocale(locale));
        QVERIFY(number);
        QCOMPARE(answer.value(keys[at]).toDouble(), *number);
    }
}

void TestCommandLine::suggest_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<double>("bytes");

    QTest::newRow("a billion bytes") << QStringLiteral("1000000000") << 1e9;
    QTest::newRow("in exponent form") << QStringLiteral("1e10") << 1e10;
    QTest::newRow("with bytes past the last sector") << QStringLiteral("1000") << 1000.0;
    QTest::newRow("past 2 TiB") << QStringLiteral("3000000000000") << 3e12;
}

void TestCommandLine::suggest()
{
    QFETCH(QString, size);
    QFETCH(double, bytes);

    const Answer answer = run({QStringLiteral("suggest"), size, QStringLiteral("--json")});
    QCOMPARE(answer.status, 0);
    QCOMPARE(answer.err, QString());
    const QJsonObject document = answer.json().object();
    QCOMPARE(
        document.value(QStringLiteral("size")).toObject().value(QStringLiteral("bytes")).toDouble(),
        bytes);
    const auto expected = calc::suggest(*calc::sizeFromBytes(bytes).size);
    const QJsonArray rules = document.value(QStringLiteral("rules")).toArray();
    QCOMPARE(rules.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QJsonObject rule = rules[i].toObject();
        const auto &geometry = expected[std::size_t(i)].result.geometry;
        QCOMPARE(rule.value(QStringLiteral("cylinders")).isNull(), !geometry);
        if (!geometry)
            continue;
        QCOMPARE(rule.value(QStringLiteral("cylinders")).toInteger(), geometry->cylinders);
        QCOMPARE(rule.value(QStringLiteral("heads")).toInteger(), geometry->heads);
        QCOMPARE(rule.value(QStringLiteral("sectors")).toInteger(), geometry->sectors);
        QCOMPARE(rule.value(QStringLiteral("bytes")).toInteger(),
                 qint64(expected[std::size_t(i)].result.capacitySectors * 512));
    }

    const Answer text = run({QStringLiteral("suggest"), size});
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.startsWith(QStringLiteral("Größe: ")));
    QVERIFY(text.outLines().contains(
        QStringLiteral("ATA-Geometrie (16 Köpfe, 63 Sektoren, höchstens 16383 Zylinder)")));
}

void TestCommandLine::emulators_data()
{
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<qint64>("imageBytes"); // -1: no --image; 0: a file that is not there

    QTest::newRow("no image named") << QStringLiteral("1024/16/63") << qint64(-1);
    QTest::newRow("a file not yet there") << QStringLiteral("1024/16/63") << qint64(0);
    QTest::newRow("past several limits") << QStringLiteral("65535/255/255") << qint64(-1);
    QTest::newRow("a raw image larger than the geometry")
        << QStringLiteral("20/16/63") << qint64(10 << 20);
}

void TestCommandLine::emulators()
{
    QFETCH(QString, geometry);
    QFETCH(qint64, imageBytes);

    QTemporaryDir folder;
    QStringList arguments{QStringLiteral("emulators"), geometry, QStringLiteral("--json")};
    const QStringList values = geometry.split(QLatin1Char('/'));
    const calc::WholeGeometry whole{values[0].toUInt(), values[1].toUInt(), values[2].toUInt()};
    calc::EmulatorImage image{image::placeholderImagePath(whole)};
    if (imageBytes >= 0) {
        image.path = folder.filePath(QStringLiteral("platte mit Blank.img"));
        arguments << QStringLiteral("--image") << image.path;
    }
    if (imageBytes > 0) {
        QFile file(image.path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(imageBytes));
        image.diskBytes = std::uint64_t(imageBytes);
    }
    const Answer answer = run(arguments);
    QCOMPARE(answer.status, 0);
    QCOMPARE(answer.err, QString());
    const QJsonObject document = answer.json().object();
    QCOMPARE(document[QStringLiteral("geometry")][QStringLiteral("bytes")].toInteger(),
             qint64(whole.sectorCount() * 512));
    const auto expected = calc::emulatorRows(whole, image);
    const QJsonArray emulators = document[QStringLiteral("emulators")].toArray();
    QCOMPARE(emulators.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < emulators.size(); ++i) {
        const QJsonObject row = emulators[i].toObject();
        QCOMPARE(row[QStringLiteral("lines")].toVariant().toStringList(),
                 expected[std::size_t(i)].lines);
        QCOMPARE(row[QStringLiteral("nearest")].isNull(), !expected[std::size_t(i)].nearest);
        QVERIFY(!row[QStringLiteral("verdict")].toString().isEmpty());
    }

    arguments.removeAll(QStringLiteral("--json"));
    const Answer text = run(arguments);
    QCOMPARE(text.status, 0);
    for (const QString &line : expected.front().linesToUse())
        QVERIFY(text.outLines().contains(QStringLiteral("    ") + line));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
