// SPDX-License-Identifier: GPL-3.0-or-later
// The program's commands without a window, run as a child process with no
// display: standard output (the JSON parsed, the text's key lines),
// standard error and the exit status.
#include "calc/emulators.h"
#include "calc/numbers.h"
#include "calc/size_geometries.h"
#include "calculation_cases.h"
#include "image/inspection.h"
#include "image/reports/emulator_image_report.h"
#include "image/reports/image_report.h"
#include "image_tools.h"
#include "program_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using calc::Option;
using fake::Texts;
using runner::Answer;
using runner::run;

// The images the peers make for the info tests.
enum class Peer {
    VhdDynamic,
    VhdFixed,
    Qcow2,
    Vmdk,
    Vdi,
    Vhdx,
    Qed,
    FdiskMbr,
    SfdiskGpt,
    FatSuperfloppy,
    DamagedVhd
};
Q_DECLARE_METATYPE(Peer)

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
    void suggestHelpExamplesRead_data();
    void suggestHelpExamplesRead();
    void numbersInTheLocale_data();
    void numbersInTheLocale();
    void drives_data();
    void drives();
    void emulators_data();
    void emulators();
    void emulatorsConvertBesideTheImage_data();
    void emulatorsConvertBesideTheImage();
    void emulatorsCheck();
    void infoAgreesWithTheBox_data();
    void infoAgreesWithTheBox();
    void infoOnSeveralFiles_data();
    void infoOnSeveralFiles();
    void infoCountsLargeSectors();
    void infoWithTooManyOpenFiles();
    void createOnADanglingLink();
    void create_data();
    void create();
    void pathsAsTheSystemWritesThem();
    void convertCountsTheDataWritten();
    void writeGeometry_data();
    void writeGeometry();
    void writeGeometryOnVhd_data();
    void writeGeometryOnVhd();
    void convert_data();
    void convert();
    void largerFooterGeometryJson_data();
    void largerFooterGeometryJson();
    void refusalsInJson_data();
    void refusalsInJson();
    void convertVmdkWithExtents_data();
    void convertVmdkWithExtents();
    void convertShowsTheSourceFooter();
    void createSaysWhatQemuReads_data();
    void createSaysWhatQemuReads();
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
    QTest::newRow("drives --help")
        << words("drives --help") << 0
        << QStringList{QStringLiteral("Aufruf: orbek-prk drives [Optionen] [SUCHE]")} << none;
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
    QTest::newRow("info without a file") << words("info") << 2 << QStringList()
                                         << err("orbek-prk info: Mindestens eine Datei angeben.");
    QTest::newRow("info on a folder")
        << words("info /") << 3 << QStringList()
        << u"orbek-prk info: „%1“ ist ein Ordner, kein Abbild."_qs.arg(
               QDir::toNativeSeparators(u"/"_qs));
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
#ifdef Q_OS_WIN
    if (locale != u"C"_qs)
        QSKIP("a Windows program takes its locale from the user's settings, not from LC_ALL");
#endif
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
    QTest::addColumn<QString>("bytes");    // as JSON holds them: exact, a string where not whole
    QTest::addColumn<QString>("leftover"); // past the last sector
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("summary"); // the first line, where it matters

    QTest::newRow("a billion bytes")
        << u"1000000000"_qs << u"1000000000"_qs << u"0"_qs << u"C"_qs << QString();
    QTest::newRow("in exponent form")
        << u"1e10"_qs << u"10000000000"_qs << u"0"_qs << u"C"_qs << QString();
    QTest::newRow("with bytes past the last sector")
        << u"1000"_qs << u"1000"_qs << u"488"_qs << u"C"_qs << QString();
    QTest::newRow("past 2 TiB") << u"3000000000000"_qs << u"3000000000000"_qs << u"0"_qs << u"C"_qs
                                << QString();
    QTest::newRow("more sectors than 2^63 - 1")
        << u"9e21"_qs << u"9000000000000000000000"_qs << u"0"_qs << u"C"_qs << QString();
    QTest::newRow("40 GB with a blank")
        << u"40 GB"_qs << u"40000000000"_qs << u"0"_qs << u"C"_qs
        << u"Größe: 78125000 Sektoren = 40000000000 Byte = 40.0 GB"_qs;
    QTest::newRow("40GB without") << u"40GB"_qs << u"40000000000"_qs << u"0"_qs << u"C"_qs
                                  << QString();
    QTest::newRow("in sectors") << u"78165360s"_qs << u"40020664320"_qs << u"0"_qs << u"C"_qs
                                << QString();
    QTest::newRow("in TiB, lower case")
        << u"2tib"_qs << u"2199023255552"_qs << u"0"_qs << u"C"_qs << QString();
    QTest::newRow("German: 1,5TiB")
        << u"1,5TiB"_qs << u"1649267441664"_qs << u"0"_qs << u"de_DE"_qs << QString();
    QTest::newRow("2^53 + 1: one byte past the sectors")
        << u"9007199254740993"_qs << u"9007199254740993"_qs << u"1"_qs << u"C"_qs
        << u"Größe: 17592186044416 Sektoren = 9007199254740992 Byte. Dahinter bleiben 1 Byte "
           "übrig, kein ganzer Sektor: die Regeln rechnen mit den ganzen Sektoren, qemu-img "
           "rundet auf einen Sektor mehr auf."_qs;
    QTest::newRow("37.27 GiB: 20.48 bytes left over")
        << u"37.27 GiB"_qs << u"40018357780.48"_qs << u"20.48"_qs << u"C"_qs
        << u"Größe: 78160855 Sektoren = 40018357760 Byte ≈ 37.3 GiB. Dahinter bleiben 20.48 Byte "
           "übrig, kein ganzer Sektor: die Regeln rechnen mit den ganzen Sektoren, qemu-img "
           "rundet auf einen Sektor mehr auf."_qs;
    QTest::newRow("German: 37,27 GiB")
        << u"37,27 GiB"_qs << u"40018357780.48"_qs << u"20.48"_qs << u"de_DE"_qs << QString();
    QTest::newRow("99999 TB") << u"99999 TB"_qs << u"99999000000000000"_qs << u"0"_qs << u"C"_qs
                              << u"Größe: 195310546875000 Sektoren = 99999000000000000 Byte = "
                                 "99999 TB"_qs;
    QTest::newRow("20000000 TB: bytes past 2^64")
        << u"20000000 TB"_qs << u"20000000000000000000"_qs << u"0"_qs << u"C"_qs
        << u"Größe: 39062500000000000 Sektoren = 20000000000000000000 Byte = 20000000 TB"_qs;
}

// A JSON number or string of digits, as text.
static QString digitsOfJson(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

void TestCommandLine::suggest()
{
    QFETCH(QString, size);
    QFETCH(QString, bytes);
    QFETCH(QString, leftover);
    QFETCH(QString, locale);
    QFETCH(QString, summary);
#ifdef Q_OS_WIN
    if (locale != u"C"_qs)
        QSKIP("a Windows program takes its locale from the user's settings, not from LC_ALL");
#endif

    const Answer answer = run({QStringLiteral("suggest"), size, QStringLiteral("--json")}, locale);
    QCOMPARE(answer.status, 0);
    QCOMPARE(answer.err, QString());
    const QJsonObject document = answer.json().object();
    QCOMPARE(digitsOfJson(document[u"size"][u"bytes"]), bytes);
    QCOMPARE(digitsOfJson(document[u"size"][u"leftover_bytes"]), leftover);
    const calc::DiskSize diskSize
        = *calc::readSize(size, calc::SizeUnit::Bytes, QLocale(locale)).size;
    QCOMPARE(calc::bytesText(diskSize), bytes);
    // Counts past what a JSON integer holds exactly are strings of their digits.
    QCOMPARE(digitsOfJson(document[u"size"][u"sectors"]), QString::number(diskSize.sectors));
    const auto expected = calc::suggest(diskSize);
    const QJsonArray rules = document.value(QStringLiteral("rules")).toArray();
    QCOMPARE(rules.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QJsonObject rule = rules[i].toObject();
        const calc::Suggestion &s = expected[std::size_t(i)];
        const auto &geometry = s.result.geometry;
        QCOMPARE(rule.value(QStringLiteral("cylinders")).isNull(), !geometry);
        if (!geometry)
            continue;
        QCOMPARE(rule.value(QStringLiteral("cylinders")).toInteger(), geometry->cylinders);
        QCOMPARE(rule.value(QStringLiteral("heads")).toInteger(), geometry->heads);
        QCOMPARE(rule.value(QStringLiteral("sectors")).toInteger(), geometry->sectors);
        QCOMPARE(rule.value(QStringLiteral("bytes")).toInteger(),
                 qint64(s.result.capacitySectors * 512));
        // A difference past 2^63 - 1 bytes is a string of its digits, never a rounded number.
        const QJsonValue difference = rule[u"difference"];
        const quint64 differenceSectors = s.unusedSectors > 0 ? s.unusedSectors : s.addedSectors;
        QCOMPARE(difference.isString(),
                 differenceSectors > quint64(std::numeric_limits<qint64>::max()) / 512);
        QCOMPARE(digitsOfJson(difference).startsWith(u'-'), s.unusedSectors > 0);
    }

    const Answer text = run({QStringLiteral("suggest"), size}, locale);
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.startsWith(QStringLiteral("Größe: ")));
    QVERIFY(text.outLines().contains(
        QStringLiteral("ATA-Geometrie (16 Köpfe, 63 Sektoren, höchstens 16383 Zylinder)")));
    if (summary.isEmpty())
        return;
#ifdef Q_OS_WIN
    // Everything else is checked: only the summary's figures follow the locale.
    QSKIP("a Windows program takes its locale from the user's settings, not from LC_ALL");
#endif
    QCOMPARE(text.outLines().front(), summary);
}

// Each example suggest --help names reads in the locale it is given for.
void TestCommandLine::suggestHelpExamplesRead_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("locale");
    for (const QString &locale : {u"C"_qs, u"de_DE"_qs}) {
        for (const QString &example : {u"40GB"_qs, u"40 GB"_qs, u"78165360s"_qs, u"2TiB"_qs})
            QTest::addRow("%s in %s", qPrintable(example), qPrintable(locale)) << example << locale;
    }
    QTest::newRow("1.5TiB in C") << u"1.5TiB"_qs << u"C"_qs;
    QTest::newRow("1,5TiB in German") << u"1,5TiB"_qs << u"de_DE"_qs;
}

void TestCommandLine::suggestHelpExamplesRead()
{
    QFETCH(QString, example);
    QFETCH(QString, locale);
#ifdef Q_OS_WIN
    if (locale != u"C"_qs)
        QSKIP("a Windows program takes its locale from the user's settings, not from LC_ALL");
#endif
    const Answer help = run({u"suggest"_qs, u"--help"_qs}, locale);
    QCOMPARE(help.status, 0);
    QVERIFY2(help.out.simplified().contains(example), qPrintable(help.out));
    const Answer answer = run({u"suggest"_qs, example}, locale);
    QCOMPARE(answer.err, QString());
    QCOMPARE(answer.status, 0);
}

// The search as the box reads it; 0 with rows, 1 without, the JSON's rows
// with their numbers and sources.
void TestCommandLine::drives_data()
{
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("geometries"); // of every row, in order
    QTest::addColumn<QString>("firstSource");    // a part of it

    const QStringList st225{QStringLiteral("615/4/17"), QStringLiteral("667/2/31")};
    QTest::newRow("ST-225") << QStringList{QStringLiteral("ST-225")} << 0 << st225
                            << QStringLiteral("redhill.net.au");
    QTest::newRow("ST225") << QStringList{QStringLiteral("ST225")} << 0 << st225
                           << QStringLiteral("redhill.net.au");
    QTest::newRow("Typ 46 in two words")
        << words("Typ 46") << 0
        << QStringList{QStringLiteral("768/2/26"), QStringLiteral("748/6/33")}
        << QStringLiteral("September 1986");
    QTest::newRow("IBM AT type 2 quoted")
        << QStringList{QStringLiteral("ibm at typ 2")} << 0
        << QStringList{QStringLiteral("615/4/17")} << QStringLiteral("techhelpmanual.com");
    QTest::newRow("none") << words("Quantum Bigfoot") << 1 << QStringList() << QString();
}

void TestCommandLine::drives()
{
    QFETCH(QStringList, query);
    QFETCH(int, status);
    QFETCH(QStringList, geometries);
    QFETCH(QString, firstSource);

    const Answer answer = run(QStringList{QStringLiteral("drives")} + query
                              + QStringList{QStringLiteral("--json")});
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.err, QString());
    const QJsonObject document = answer.json().object();
    QCOMPARE(document[u"query"].toString(), query.join(u' '));
    QCOMPARE(document[u"problems"].toArray().size(), 0);
    QCOMPARE(document[u"tables"].toArray().size(), 6);
    QStringList read;
    for (const QJsonValue &drive : document[u"drives"].toArray()) {
        const qint64 c = drive[u"cylinders"].toInteger();
        const qint64 h = drive[u"heads"].toInteger();
        const qint64 s = drive[u"sectors"].toInteger();
        read << QStringLiteral("%1/%2/%3").arg(c).arg(h).arg(s);
        QCOMPARE(drive[u"bytes"].toInteger(), c * h * s * 512);
        QVERIFY(!drive[u"source"].toString().isEmpty());
    }
    QCOMPARE(read, geometries);
    if (!geometries.isEmpty())
        QVERIFY(document[u"drives"][0][u"source"].toString().contains(firstSource));

    const Answer text = run(QStringList{QStringLiteral("drives")} + query);
    QCOMPARE(text.status, status);
    QVERIFY2(text.out.startsWith(QStringLiteral("%1 von ").arg(geometries.size())),
             qPrintable(text.out));
}

void TestCommandLine::emulators_data()
{
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<qint64>("imageBytes"); // -1: no --image; 0: a file that is not there

    QTest::newRow("no image named") << QStringLiteral("1024/16/63") << qint64(-1);
    QTest::newRow("a file not yet there") << QStringLiteral("1024/16/63") << qint64(0);
    QTest::newRow("past several limits") << QStringLiteral("65535/255/255") << qint64(-1);
    QTest::newRow("64 heads: QEMU and Bochs refuse") << QStringLiteral("2000/64/63") << qint64(-1);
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
        const QString path = folder.filePath(QStringLiteral("platte mit Blank.img"));
        arguments << QStringLiteral("--image") << path;
        image.path = QDir::toNativeSeparators(path); // as the system writes names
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
                 expected[std::size_t(i)].linesToUse());
        QCOMPARE(row[QStringLiteral("given_lines")].toVariant().toStringList(),
                 expected[std::size_t(i)].lines);
        QCOMPARE(row[QStringLiteral("nearest")].isNull(), !expected[std::size_t(i)].nearest);
        QVERIFY(!row[QStringLiteral("verdict")].toString().isEmpty());
    }

    arguments.removeAll(QStringLiteral("--json"));
    const Answer text = run(arguments);
    QCOMPARE(text.status, 0);
    for (const calc::EmulatorRow &row : expected) {
        for (const QString &line : row.linesToUse())
            QVERIFY2(text.outLines().contains(QStringLiteral("    ") + line), qPrintable(line));
    }
}

void TestCommandLine::emulatorsConvertBesideTheImage_data()
{
    QTest::addColumn<QString>("vhd");
    QTest::addColumn<QStringList>("taken"); // files there already, each to stay as it is
    QTest::addColumn<QString>("copy");      // the raw copy the lines convert to
    QTest::newRow("nothing beside it")
        << QStringLiteral("a.vhd") << QStringList() << QStringLiteral("a-raw.img");
    QTest::newRow("a.img and a-raw.img there")
        << QStringLiteral("a.vhd")
        << QStringList{QStringLiteral("a.img"), QStringLiteral("a-raw.img")}
        << QStringLiteral("a-raw-2.img");
    QTest::newRow("a VHD named a.img, a-raw.img there")
        << QStringLiteral("a.img") << QStringList{QStringLiteral("a-raw.img")}
        << QStringLiteral("a-raw-2.img");
}

// DOSBox 0.74 reads no VHD: its lines convert it first, to a file that is not
// there yet, and qemu-img run with that very line replaces nothing.
void TestCommandLine::emulatorsConvertBesideTheImage()
{
    QFETCH(QString, vhd);
    QFETCH(QStringList, taken);
    QFETCH(QString, copy);
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QTemporaryDir folder;
    const QString image = folder.filePath(vhd);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, image, u"10M"_qs}));
    for (const QString &name : std::as_const(taken)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) > 0);
    }
    const Answer answer
        = run({u"emulators"_qs, u"20/16/63"_qs, u"--image"_qs, image, u"--json"_qs});
    QCOMPARE(answer.status, 0);
    QJsonObject dosBox;
    for (const QJsonValue row : answer.json().object()[u"emulators"].toArray()) {
        if (row[u"emulator"] == u"dosbox"_qs)
            dosBox = row.toObject();
    }
    const QStringList lines = dosBox[u"nearest_lines"].toVariant().toStringList();
    const QString target = folder.filePath(copy);
    QCOMPARE(lines.value(0), u"qemu-img convert -f vpc -O raw %1 %2"_qs.arg(image, target));
    QStringList convert = QProcess::splitCommand(lines.value(0));
    QCOMPARE(convert.takeFirst(), u"qemu-img"_qs);
    QVERIFY(tools::qemuImg(convert));
    QCOMPARE(QFileInfo(target).size(), tools::qemuVirtualSize(image, u"vpc"_qs));
    for (const QString &name : std::as_const(taken)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), name.toUtf8());
    }
}

// --check boots the probe in QEMU, Bochs and DOSBox and says what each guest
// was told; the image stays as it was.
void TestCommandLine::emulatorsCheck()
{
    SKIP_WITHOUT_LINUX_PEER("the emulators");
    QTemporaryDir folder;
    const QString image = folder.filePath(u"mit Leerzeichen.img"_qs);
    QVERIFY(tools::makeSparse(image, 100LL * 16 * 63 * 512));
    const Answer answer = run({u"emulators"_qs, u"100/16/63"_qs, u"--image"_qs, image,
                               u"--check"_qs, u"--shell"_qs, u"sh"_qs, u"--json"_qs});
    QCOMPARE(answer.status, 0);
    const QJsonArray checks = answer.json().object()[u"checks"].toArray();
    QCOMPARE(checks.size(), 3);
    for (const QJsonValue check : checks) {
        QCOMPARE(check[u"outcome"].toString(), u"as-promised"_qs);
        QCOMPARE(check[u"seen"][u"chs"][u"cylinders"].toInt(), 100);
    }
    QCOMPARE(QFileInfo(image).size(), 100LL * 16 * 63 * 512);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"mit Leerzeichen.img"_qs});
    const Answer wrongShell = run({u"emulators"_qs, u"100/16/63"_qs, u"--shell"_qs, u"csh"_qs});
    QCOMPARE(wrongShell.status, 2);
}

static bool makeImage(Peer peer, const QString &path)
{
    const QString size = QStringLiteral("100M");
    switch (peer) {
    case Peer::VhdDynamic:
        return tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, path, size});
    case Peer::VhdFixed:
        return tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, u"-o"_qs,
                               u"subformat=fixed"_qs, path, size});
    case Peer::Qcow2:
        return tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"qcow2"_qs, path, u"1G"_qs});
    case Peer::Vmdk:
    case Peer::Vdi:
    case Peer::Vhdx:
    case Peer::Qed: {
        const QString format = peer == Peer::Vmdk   ? u"vmdk"_qs
                               : peer == Peer::Vdi  ? u"vdi"_qs
                               : peer == Peer::Vhdx ? u"vhdx"_qs
                                                    : u"qed"_qs;
        return tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, format, path, size});
    }
    case Peer::FdiskMbr: return tools::makeSparse(path, 64 << 20) && tools::partition(path, 16, 63);
    case Peer::SfdiskGpt: return tools::makeSparse(path, 64 << 20) && tools::partitionGpt(path);
    case Peer::FatSuperfloppy: return tools::makeFat(path, u"4/32"_qs, 20000);
    case Peer::DamagedVhd: // a byte of the footer's checksum changed
        return makeImage(Peer::VhdFixed, path)
               && tools::patch(path, QFileInfo(path).size() - 512 + 64, QByteArray(1, '\x5A'));
    }
    return false;
}

void TestCommandLine::infoAgreesWithTheBox_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("qemuFormat"); // whose virtual size qemu-img reads; empty: the file's
    QTest::addColumn<int>("status");         // -1: as the findings of the image's format weigh

    QTest::newRow("qemu-img: dynamic VHD")
        << Peer::VhdDynamic << u"vhd-dynamic"_qs << u"vpc"_qs << 0;
    QTest::newRow("qemu-img: fixed VHD") << Peer::VhdFixed << u"vhd-fixed"_qs << u"vpc"_qs << 0;
    QTest::newRow("qemu-img: qcow2") << Peer::Qcow2 << u"qcow2"_qs << u"qcow2"_qs << 0;
    // What qemu-img writes is no fault: the VMDK's cylinders rounded down, the
    // VDI's legacy geometry left 0/0/0.
    QTest::newRow("qemu-img: VMDK") << Peer::Vmdk << u"vmdk"_qs << u"vmdk"_qs << 0;
    QTest::newRow("qemu-img: VDI") << Peer::Vdi << u"vdi"_qs << u"vdi"_qs << 0;
    QTest::newRow("qemu-img: VHDX") << Peer::Vhdx << u"vhdx"_qs << u"vhdx"_qs << -1;
    QTest::newRow("qemu-img: QED") << Peer::Qed << u"qed"_qs << u"qed"_qs << -1;
    QTest::newRow("fdisk: MBR for 16/63") << Peer::FdiskMbr << u"raw"_qs << QString() << 0;
    QTest::newRow("sfdisk: GPT") << Peer::SfdiskGpt << u"raw"_qs << QString() << 0;
    QTest::newRow("mkfs.fat: superfloppy of 4/32")
        << Peer::FatSuperfloppy << u"raw"_qs << QString() << 0;
    QTest::newRow("a VHD footer's checksum damaged")
        << Peer::DamagedVhd << u"vhd-fixed"_qs << QString() << 1;
}

void TestCommandLine::infoAgreesWithTheBox()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(Peer, peer);
    QFETCH(QString, format);
    QFETCH(QString, qemuFormat);
    QFETCH(int, status);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"abbild"_qs);
    QVERIFY(makeImage(peer, path));
    const image::FileInspection read = image::inspectFile(path); // as the box reads it
    QVERIFY(read.inspection);
    if (status < 0)
        status = std::any_of(read.inspection->findings.begin(), read.inspection->findings.end(),
                             [](const image::Finding &finding) {
                                 return image::severity(finding.kind) != image::Severity::Note;
                             });
    const Answer answer = run({u"info"_qs, u"--json"_qs, path});
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.err, QString());
    const QJsonArray files = answer.json().array();
    QCOMPARE(files.size(), 1);
    const QJsonObject info = files[0].toObject();
    QCOMPARE(info[u"path"].toString(), path);
    QCOMPARE(info[u"format"].toString(), format);
    if (peer == Peer::Vhdx)
        QCOMPARE(info[u"format_variant"].toString(), u"dynamic"_qs);
    const qint64 expectedSize
        = qemuFormat.isEmpty() ? QFileInfo(path).size() : tools::qemuVirtualSize(path, qemuFormat);
    if (!read.inspection->diskSizeRead) // a container only named: its size is not read
        QVERIFY(info[u"virtual_size"].isNull());
    else if (peer != Peer::DamagedVhd)
        QCOMPARE(info[u"virtual_size"].toInteger(), expectedSize);
    QCOMPARE(info[u"sector_size"].toInteger(), 512);
    const auto rows = image::report(path, *read.inspection); // the box's rows
    const QJsonArray jsonRows = info[u"rows"].toArray();
    QCOMPARE(jsonRows.size(), qsizetype(rows.size()));
    QStringList values;
    for (qsizetype i = 0; i < jsonRows.size(); ++i) {
        QCOMPARE(jsonRows[i][u"label"].toString(), rows[std::size_t(i)].label);
        QCOMPARE(jsonRows[i][u"value"].toString(), rows[std::size_t(i)].value);
        values << rows[std::size_t(i)].value;
    }
    // Every geometry the JSON gives is one the box lists, every finding one it says.
    const QJsonArray geometries = info[u"geometries"].toArray();
    QCOMPARE(geometries.size(), qsizetype(read.inspection->geometries.size()));
    for (const QJsonValue &geometry : geometries) {
        const QString chs = u"%1/%2/%3"_qs.arg(geometry[u"cylinders"].toInteger())
                                .arg(geometry[u"heads"].toInteger())
                                .arg(geometry[u"sectors"].toInteger());
        QVERIFY2(std::any_of(values.begin(), values.end(),
                             [&](const QString &value) { return value.startsWith(chs); }),
                 qPrintable(chs));
    }
    bool objection = false;
    for (const QJsonValue &finding : info[u"findings"].toArray()) {
        QVERIFY(values.contains(finding[u"text"].toString()));
        objection |= finding[u"severity"].toString() != u"note"_qs;
    }
    QCOMPARE(objection, status == 1);

    const Answer text = run({u"info"_qs, path});
    QCOMPARE(text.status, status);
    QVERIFY(text.outLines().contains(u"  Format: "_qs + image::formatText(*read.inspection)));
}

void TestCommandLine::infoOnSeveralFiles_data()
{
    QTest::addColumn<QStringList>("files"); // "good", "damaged" or "missing", in order
    QTest::addColumn<int>("status");

    QTest::newRow("two good ones") << words("good good") << 0;
    QTest::newRow("a damaged one after a good one") << words("good damaged") << 1;
    QTest::newRow("a missing one first") << words("missing damaged") << 3;
    QTest::newRow("a missing one amid the others") << words("damaged missing good") << 3;
}

void TestCommandLine::infoOnSeveralFiles()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QStringList, files);
    QFETCH(int, status);

    QTemporaryDir folder;
    QStringList paths;
    for (const QString &file : files)
        paths << folder.filePath(file);
    QVERIFY(makeImage(Peer::VhdDynamic, folder.filePath(u"good"_qs)));
    QVERIFY(makeImage(Peer::DamagedVhd, folder.filePath(u"damaged"_qs)));

    const Answer answer = run(QStringList{u"info"_qs, u"--json"_qs} + paths);
    QCOMPARE(answer.status, status); // the highest of the files' statuses
    const QJsonArray answers = answer.json().array();
    QCOMPARE(answers.size(), paths.size());
    for (qsizetype i = 0; i < answers.size(); ++i) {
        QCOMPARE(answers[i][u"path"].toString(), paths[i]);
        QCOMPARE(answers[i][u"error"].toString(),
                 files[i] == u"missing"_qs ? u"not-found"_qs : QString());
    }
    const QString missing = folder.filePath(u"missing"_qs);
    QCOMPARE(answer.err, files.contains(u"missing"_qs)
                             ? u"orbek-prk info: „%1“ gibt es nicht.\n"_qs.arg(missing)
                             : QString());
}

// A disk of 4096-byte sectors as sfdisk partitions a `losetup -b 4096` device
// and mkfs.fat -S 4096 fills its partition: every count in the JSON is in
// those sectors, and every byte count is sectors x 4096, as on the device.
void TestCommandLine::infoCountsLargeSectors()
{
    SKIP_WITHOUT_LINUX_PEER("losetup");
    QTemporaryDir folder;
    const QString file = folder.filePath(u"vier-k.img"_qs);
    QVERIFY(tools::makeSparse(file, qint64(1) << 30));
    const tools::Run attached
        = tools::run(u"losetup"_qs, {u"--find"_qs, u"--show"_qs, u"-b"_qs, u"4096"_qs, file});
    if (!attached.ok)
        QSKIP("no loop device to be had (losetup -b 4096 needs root and /dev/loop*)");
    const QString device = QString::fromLocal8Bit(attached.output.trimmed());
    const bool partitioned
        = tools::run(u"sfdisk"_qs, {u"--quiet"_qs, u"--no-reread"_qs, device}, "label: dos\n,,6\n")
              .ok;
    const Answer onDevice = run({u"info"_qs, u"--json"_qs, device});
    tools::run(u"losetup"_qs, {u"--detach"_qs, device});
    QVERIFY(partitioned);
    constexpr int First = 256; // sfdisk's 1 MiB in 4096-byte sectors
    QVERIFY(
        tools::run(u"mkfs.fat"_qs, {u"-S"_qs, u"4096"_qs, u"-g"_qs, u"255/63"_qs, u"--offset"_qs,
                                    QString::number(First), u"-h"_qs, QString::number(First), file,
                                    QString::number(((1 << 18) - First) * 4)})
            .ok);
    const Answer onFile = run({u"info"_qs, u"--json"_qs, file});
    for (const Answer *answer : {&onDevice, &onFile}) {
        const QJsonObject info = answer->json().array()[0].toObject();
        QCOMPARE(info[u"sector_size"].toInteger(), 4096);
        const QJsonArray geometries = info[u"geometries"].toArray();
        QVERIFY(!geometries.isEmpty());
        for (const QJsonValue &g : geometries) {
            QCOMPARE(g[u"sector_size"].toInteger(), 4096);
            QCOMPARE(g[u"bytes"].toInteger(), g[u"cylinders"].toInteger() * g[u"heads"].toInteger()
                                                  * g[u"sectors"].toInteger() * 4096);
        }
        for (const QJsonValue &p : info[u"partitions"].toArray())
            QCOMPARE(p[u"bytes"].toInteger(), p[u"sectors"].toInteger() * 4096);
    }
    const QJsonArray partitions = onFile.json().array()[0][u"partitions"].toArray();
    QCOMPARE(partitions[0][u"first_sector"].toInteger(), First);
}

// Too many open files is no missing extent: the VMDK's extents that did not
// open under a low limit of descriptors are named with the system's reason.
void TestCommandLine::infoWithTooManyOpenFiles()
{
    SKIP_WITHOUT_LINUX_PEER("prlimit");
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
#ifdef __SANITIZE_ADDRESS__
    QSKIP("The sanitizers' own checks need file descriptors (UndefinedBehaviorSanitizer "
          "opens a pipe to test memory), so with none left they report faults that are not there");
#endif
    QTemporaryDir folder;
    const QString file = folder.filePath(u"gross.vmdk"_qs);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vmdk"_qs, u"-o"_qs,
                            u"subformat=twoGbMaxExtentSparse"_qs, file, u"16G"_qs}));
    bool unreadableNamed = false;
    for (int limit = 4; limit <= 32; ++limit) {
        QProcess process;
        process.start(u"prlimit"_qs,
                      {u"--nofile=%1:%1"_qs.arg(limit), QStringLiteral(ORBEK_PROGRAM), u"info"_qs,
                       u"--json"_qs, file});
        QVERIFY(process.waitForFinished(120000));
        const QJsonArray answers = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        if (answers.isEmpty())
            continue; // the program itself did not start with so few
        for (const QJsonValue &finding : answers[0][u"findings"].toArray()) {
            QVERIFY2(finding[u"kind"].toString() != u"extent-missing"_qs,
                     qPrintable(finding[u"text"].toString()));
            if (finding[u"kind"].toString() == u"named-file-unreadable"_qs) {
                QVERIFY2(finding[u"text"].toString().contains(u"zu viele Dateien"_qs),
                         qPrintable(finding[u"text"].toString()));
                unreadableNamed = true;
            }
        }
    }
    QVERIFY(unreadableNamed);
}

// A link to a file not there yet is no free name: without --force nothing is
// made (status 1), with it the file appears where the link points.
void TestCommandLine::createOnADanglingLink()
{
    SKIP_WITHOUT_LINUX_PEER("ln -s");
    QTemporaryDir folder;
    const QString link = folder.filePath(u"verweis.img"_qs);
    const QString pointed = folder.filePath(u"ziel.img"_qs);
    QVERIFY(QFile::link(pointed, link));
    const Answer refused = run({u"create"_qs, link, u"-g"_qs, u"100/16/63"_qs});
    QCOMPARE(refused.status, 1);
    QVERIFY(!QFileInfo::exists(pointed));
    const Answer forced = run({u"create"_qs, link, u"-g"_qs, u"100/16/63"_qs, u"--force"_qs});
    QCOMPARE(forced.status, 0);
    QCOMPARE(QFileInfo(pointed).size(), qint64(100 * 16 * 63 * 512));
}

namespace {

// The arguments with %1 as the target and %2 as the image read.
QStringList withPaths(const QStringList &arguments, const QString &target,
                      const QString &image = {})
{
    QStringList filled;
    for (const QString &argument : arguments)
        filled << QString(argument).replace(u"%1"_qs, target).replace(u"%2"_qs, image);
    return filled;
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

const QByteArray OldContent = "alter Inhalt";

} // namespace

void TestCommandLine::create_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("existing"); // the target holds OldContent before
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("qemuFormat"); // what qemu-img reads back; empty: nothing written
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("errStart");

    const qint64 small = 100 * 16 * 63 * 512;
    QTest::newRow("raw") << u"platte.img"_qs << words("create %1 -g 100/16/63") << false << 0
                         << u"raw"_qs << small << QString();
    QTest::newRow("a VHD by its name")
        << u"platte.vhd"_qs << words("create %1 --geometry 100/16/63") << false << 0 << u"vpc"_qs
        << small << QString();
    QTest::newRow("a dynamic VHD")
        << u"platte.vhd"_qs << words("create %1 -g 100/16/63 --format vhd-dynamic") << false << 0
        << u"vpc"_qs << small << QString();
    QTest::newRow("an existing file is kept")
        << u"platte.img"_qs << words("create %1 -g 100/16/63") << true << 1 << QString()
        << qint64(0) << u"orbek-prk create: „%1“ gibt es schon."_qs;
    QTest::newRow("an existing file replaced with --force")
        << u"platte.img"_qs << words("create %1 -g 100/16/63 --force") << true << 0 << u"raw"_qs
        << small << QString();
    QTest::newRow("a dry run writes nothing")
        << u"platte.img"_qs << words("create %1 -g 100/16/63 --dry-run") << false << 0 << QString()
        << qint64(0) << QString();
    QTest::newRow("a footer that cannot hold the geometry")
        << u"platte.vhd"_qs << words("create %1 -g 100/300/63") << false << 1 << QString()
        << qint64(0) << u"orbek-prk create: Die Geometrie 100/300/63 passt nicht"_qs;
    QTest::newRow("the footer's geometry derived from the size")
        << u"platte.vhd"_qs << words("create %1 -g 100/300/63 --footer-from-size") << false << 0
        << u"vpc"_qs << qint64(1875 * 16 * 63 * 512) << QString();
    QTest::newRow("an unknown format")
        << u"platte.img"_qs << words("create %1 -g 100/16/63 --format qcow2") << false << 2
        << QString() << qint64(0) << u"orbek-prk create: Unbekanntes Format „qcow2“"_qs;
    QTest::newRow("no heads") << u"platte.img"_qs << words("create %1 -g 100/0/63") << false << 2
                              << QString() << qint64(0)
                              << u"orbek-prk create: Für ein Abbild muss im Feld „Heads“"_qs;
    QTest::newRow("a folder that is not there")
        << u"fehlt/platte.img"_qs << words("create %1 -g 100/16/63") << false << 3 << QString()
        << qint64(0) << u"orbek-prk create: „%1“ wurde nicht angelegt"_qs;
}

void TestCommandLine::create()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(bool, existing);
    QFETCH(int, status);
    QFETCH(QString, qemuFormat);
    QFETCH(qint64, bytes);
    QFETCH(QString, errStart);

    QTemporaryDir folder;
    const QString target = folder.filePath(name);
    if (existing)
        QVERIFY(tools::patch(target, 0, OldContent));
    const QByteArray before = checksum(target);
    const Answer answer = run(withPaths(arguments, target) << u"--json"_qs);
    QCOMPARE(answer.status, status);
    if (errStart.isEmpty())
        QCOMPARE(answer.err, QString());
    else
        QVERIFY2(answer.err.startsWith(
                     QString(errStart).replace(u"%1"_qs, QDir::toNativeSeparators(target))),
                 qPrintable(answer.err));
    if (qemuFormat.isEmpty()) { // nothing written: what was there is still there
        QCOMPARE(QFileInfo::exists(target), existing);
        QCOMPARE(checksum(target), before);
        return;
    }
    const QJsonObject json = answer.json().object();
    QCOMPARE(json[u"path"].toString(), QDir::toNativeSeparators(target));
    QCOMPARE(json[u"bytes"].toInteger(), bytes);
    QCOMPARE(tools::qemuVirtualSize(target, qemuFormat), bytes); // the peer reads it back
}

// Names come back as Windows writes them (C:\\...\\platte.img), in the text and
// in the JSON, whichever separators they were given with.
void TestCommandLine::pathsAsTheSystemWritesThem()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(u"platte.img"_qs);
    const QString shown = QDir::toNativeSeparators(target);
#ifdef Q_OS_WIN
    QVERIFY2(shown.contains(u'\\') && !shown.contains(u'/'), qPrintable(shown));
#endif
    const Answer created = run({u"create"_qs, target, u"-g"_qs, u"2/2/2"_qs, u"--json"_qs});
    QCOMPARE(created.status, 0);
    const QJsonObject json = created.json().object();
    QCOMPARE(json[u"path"].toString(), shown);
    QCOMPARE(json[u"written"].toString(), shown);
    QVERIFY2(
        json[u"text"].toString().startsWith(u"„%1“ wurde als Rohabbild angelegt"_qs.arg(shown)),
        qPrintable(json[u"text"].toString()));
    const Answer read = run({u"info"_qs, target, u"--json"_qs});
    QCOMPARE(read.json().array().first()[u"path"].toString(), shown);
    QVERIFY(run({u"info"_qs, target}).outLines().contains(u"  Datei: %1"_qs.arg(shown)));
}

// A copy counts as data the 4 KiB blocks that are not all zeros, whether or
// not the system tells the source's holes (Wine's drives do not): as Linux
// counts it from a file system that keeps them.
void TestCommandLine::convertCountsTheDataWritten()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(u"platte.img"_qs);
    constexpr qint64 Bytes = 4 << 20;
    QVERIFY(tools::patch(source, 510, QByteArray("\x55\xAA", 2)));
    QVERIFY(tools::patch(source, 3 << 20, QByteArray(5000, 'x'))); // across two blocks
    QVERIFY(QFile::resize(source, Bytes));
    const QString copy = folder.filePath(u"kopie.img"_qs);
    const Answer answer
        = run({u"convert"_qs, source, copy, u"--format"_qs, u"raw"_qs, u"--json"_qs});
    QCOMPARE(answer.status, 0);
    const QJsonObject json = answer.json().object();
    QCOMPARE(json[u"file_bytes"].toInteger(), Bytes);
    QCOMPARE(json[u"data_bytes"].toInteger(), 3 * 4096);
    QCOMPARE(checksum(copy), checksum(source));
}

void TestCommandLine::writeGeometry_data()
{
    QTest::addColumn<QStringList>("arguments"); // %2 the image made by fdisk for 16/63, %1 the copy
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("errStart");

    QTest::newRow("16/63 becomes 255/63")
        << words("write-geometry %2 %1 --geometry 255/63") << false << 0 << true << QString();
    QTest::newRow("the same geometry: nothing to change")
        << words("write-geometry %2 %1 -g 16/63") << false << 0 << false << QString();
    QTest::newRow("a dry run writes nothing")
        << words("write-geometry %2 %1 -g 255/63 --dry-run") << false << 0 << false << QString();
    QTest::newRow("an existing copy is kept")
        << words("write-geometry %2 %1 -g 255/63") << true << 1 << false
        << u"orbek-prk write-geometry: „%1“ gibt es schon."_qs;
    QTest::newRow("an existing copy replaced with --force")
        << words("write-geometry %2 %1 -g 255/63 --force") << true << 0 << true << QString();
    QTest::newRow("the image itself as the copy")
        << words("write-geometry %2 %2 -g 255/63 --force") << false << 3 << false
        << u"orbek-prk write-geometry: "_qs;
    QTest::newRow("heads past a CHS address")
        << words("write-geometry %2 %1 -g 256/63") << false << 1 << false << QString();
    QTest::newRow("no geometry") << words("write-geometry %2 %1") << false << 2 << false
                                 << u"orbek-prk write-geometry: Die Geometrie fehlt"_qs;
}

void TestCommandLine::writeGeometry()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QStringList, arguments);
    QFETCH(bool, existing);
    QFETCH(int, status);
    QFETCH(bool, written);
    QFETCH(QString, errStart);

    QTemporaryDir folder;
    const QString image = folder.filePath(u"fdisk.img"_qs);
    const QString target = folder.filePath(u"kopie.img"_qs);
    QVERIFY(tools::makeSparse(image, 64 << 20) && tools::partition(image, 16, 63));
    const QByteArray original = checksum(image);
    if (existing)
        QVERIFY(tools::patch(target, 0, OldContent));
    const Answer answer = run(withPaths(arguments, target, image) << u"--json"_qs);
    QCOMPARE(answer.status, status);
    if (errStart.isEmpty())
        QCOMPARE(answer.err, QString());
    else
        QVERIFY2(answer.err.startsWith(
                     QString(errStart).replace(u"%1"_qs, QDir::toNativeSeparators(target))),
                 qPrintable(answer.err));
    QCOMPARE(checksum(image), original); // never touched
    if (!written) {
        if (existing)
            QCOMPARE(tools::bytesAt(target, 0, 100), OldContent);
        else
            QVERIFY(!QFileInfo::exists(target));
        return;
    }
    const QJsonObject json = answer.json().object();
    QVERIFY(json[u"written"].toBool());
    QCOMPARE(json[u"format"].toString(), u"raw"_qs);
    QVERIFY(!json[u"changes"].toArray().isEmpty());
    // The copy's partition table now implies the geometry asked for.
    const Answer info = run({u"info"_qs, u"--json"_qs, target});
    bool found = false;
    for (const QJsonValue &geometry : info.json().array()[0][u"geometries"].toArray()) {
        if (geometry[u"source"].toString() == u"partition-table"_qs)
            found = geometry[u"heads"].toInteger() == 255 && geometry[u"sectors"].toInteger() == 63;
    }
    QVERIFY(found);
}

// Heads and sectors alone for a VHD made by qemu-img: the footer gets the
// disk's whole cylinders, and qemu-img reads that many.
void TestCommandLine::writeGeometryOnVhd_data()
{
    QTest::addColumn<QString>("subformat");
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // on standard output

    QTest::addColumn<int>("cylinders"); // QEMU reads the copy's disk as these x 255 x 63 x 512

    // The note is in the plan and in what is said after writing.
    QTest::newRow("fixed VHD, 255/63: padded to 9 whole cylinders")
        << u"fixed"_qs << u"255/63"_qs << 0 << u"auf 9 ganze Zylinder"_qs << 9;
    QTest::newRow("dynamic VHD, 255/63: padded to 9 whole cylinders")
        << u"dynamic"_qs << u"255/63"_qs << 0 << u"auf 9 ganze Zylinder"_qs << 9;
    QTest::newRow("fixed VHD, 255/63, exact size: 8 cylinders from the size")
        << u"fixed"_qs << u"255/63 --exact-size"_qs << 0 << u"Byte weniger"_qs << 8;
    QTest::newRow("dynamic VHD, 255/63, exact size: 8 cylinders from the size")
        << u"dynamic"_qs << u"255/63 --exact-size"_qs << 0 << u"erhält 8 Zylinder"_qs << 8;
    QTest::newRow("dynamic VHD whose footer would outgrow its table")
        << u"dynamic"_qs << u"2080/255/63"_qs << 1 << u"QEMU öffnet diese dynamische VHD nicht"_qs
        << 0;
}

void TestCommandLine::writeGeometryOnVhd()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QString, subformat);
    QFETCH(QString, geometry);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(int, cylinders);

    QTemporaryDir folder;
    const QString image = folder.filePath(u"platte.vhd"_qs);
    const QString target = folder.filePath(u"kopie.vhd"_qs);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, u"-o"_qs,
                            u"subformat="_qs + subformat, image, u"64M"_qs}));
    const QStringList options = geometry.split(u' ');
    const Answer plan = run(QStringList{u"write-geometry"_qs, image, target, u"-g"_qs} + options
                            + QStringList{u"--dry-run"_qs});
    QVERIFY2(plan.out.contains(says), qPrintable(plan.out));
    const Answer answer = run(QStringList{u"write-geometry"_qs, image, target, u"-g"_qs} + options);
    QCOMPARE(answer.status, status);
    if (status != 0) {
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    QVERIFY2(answer.out.contains(says), qPrintable(answer.out));
    QCOMPARE(tools::qemuVirtualSize(target, u"vpc"_qs), qint64(cylinders) * 255 * 63 * 512);
}

void TestCommandLine::convert_data()
{
    QTest::addColumn<QStringList>("arguments"); // %2 a 100 MiB qcow2 image, %1 the new file
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("qemuFormat"); // empty: nothing written
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("says"); // on standard output

    const qint64 whole = 100 << 20;
    QTest::newRow("qcow2 to raw") << words("convert %2 %1 --format raw") << false << 0 << u"raw"_qs
                                  << whole << QString();
    // 203 cylinders of 16/63 hold less than 100 MiB: padded to 204, said after writing too.
    QTest::newRow("qcow2 to a VHD of a geometry, padded to its whole cylinders")
        << words("convert %2 %1 --format vhd -g 203/16/63") << false << 0 << u"vpc"_qs
        << qint64(204 * 16 * 63 * 512) << u"auf 204 ganze Zylinder"_qs;
    QTest::newRow("qcow2 to a VHD of a geometry, exact size: QEMU reads less")
        << words("convert %2 %1 --format vhd -g 203/16/63 --exact-size") << false << 0 << u"vpc"_qs
        << qint64(203 * 16 * 63 * 512) << u"Byte weniger"_qs;
    QTest::newRow("padded to the geometry's whole cylinders")
        << words("convert %2 %1 --format vhd-dynamic -g 204/16/63 --pad-cylinders") << false << 0
        << u"vpc"_qs << qint64(204 * 16 * 63 * 512) << QString();
    QTest::newRow("the exact size kept names the padding left out")
        << words("convert %2 %1 --format vhd -g 203/16/63 --exact-size --dry-run") << false << 0
        << QString() << qint64(0) << u"ohne „Genaue Größe behalten“"_qs;
    // 203/255/63 gives more than 100 MiB: the disk is padded to it, said with the bytes added.
    QTest::newRow("a dynamic VHD padded to its footer's larger geometry")
        << words("convert %2 %1 --format vhd-dynamic -g 203/255/63") << false << 0 << u"vpc"_qs
        << qint64(203) * 255 * 63 * 512 << u"Byte Nullen auf diese 203 ganzen Zylinder"_qs;
    QTest::newRow("a fixed VHD padded to its footer's larger geometry")
        << words("convert %2 %1 --format vhd -g 210/16/63") << false << 0 << u"vpc"_qs
        << qint64(210 * 16 * 63 * 512) << u"kein Gast die Fußzeile überschreibt"_qs;
    QTest::newRow("a fixed VHD of a larger geometry, exact size: QEMU reads the footer")
        << words("convert %2 %1 --format vhd -g 210/16/63 --exact-size --dry-run") << false << 0
        << QString() << qint64(0) << u"der Gast liest die Fußzeile als Sektor"_qs;
    QTest::newRow("a dynamic VHD QEMU would not open")
        << words("convert %2 %1 --format vhd-dynamic -g 203/255/63 --exact-size") << false << 1
        << QString() << qint64(0) << u"QEMU öffnet diese dynamische VHD nicht"_qs;
    QTest::newRow("a VHD footer without a geometry")
        << words("convert %2 %1 --format vhd") << false << 1 << QString() << qint64(0) << QString();
    QTest::newRow("an existing file is kept")
        << words("convert %2 %1 --format raw") << true << 1 << QString() << qint64(0) << QString();
    QTest::newRow("a dry run") << words("convert %2 %1 --format raw --dry-run") << false << 0
                               << QString() << qint64(0) << QString();
    QTest::newRow("no format") << words("convert %2 %1") << false << 2 << QString() << qint64(0)
                               << QString();
}

void TestCommandLine::convert()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QStringList, arguments);
    QFETCH(bool, existing);
    QFETCH(int, status);
    QFETCH(QString, qemuFormat);
    QFETCH(qint64, bytes);
    QFETCH(QString, says);

    QTemporaryDir folder;
    const QString image = folder.filePath(u"quelle.qcow2"_qs);
    const QString target = folder.filePath(u"neu"_qs);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"qcow2"_qs, image, u"100M"_qs}));
    const QByteArray original = checksum(image);
    if (existing)
        QVERIFY(tools::patch(target, 0, OldContent));
    const Answer answer = run(withPaths(arguments, target, image));
    QCOMPARE(answer.status, status);
    QCOMPARE(checksum(image), original);
    QVERIFY2(answer.out.contains(says), qPrintable(answer.out));
    if (qemuFormat.isEmpty()) {
        QCOMPARE(QFileInfo::exists(target), existing);
        if (existing)
            QCOMPARE(tools::bytesAt(target, 0, 100), OldContent);
        return;
    }
    QCOMPARE(answer.err, QString());
    QVERIFY(answer.out.contains(target));
    QCOMPARE(tools::qemuVirtualSize(target, qemuFormat), bytes);
}

// A footer geometry of more than the 64 MiB disk (131/16/63, 67,608,576
// bytes) in --json: the padded disk and QEMU's reading of it agree.
void TestCommandLine::largerFooterGeometryJson_data()
{
    QTest::addColumn<QStringList>("arguments"); // %2 a VHD qemu-img made of 64 MiB, %1 the new
    QTest::addColumn<QString>("padded");        // the field of the padded disk
    QTest::newRow("convert") << words("convert %2 %1 --format vhd -g 131/16/63") << u"bytes"_qs;
    QTest::newRow("write-geometry")
        << words("write-geometry %2 %1 -g 131/16/63") << u"padded_bytes"_qs;
}

void TestCommandLine::largerFooterGeometryJson()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QStringList, arguments);
    QFETCH(QString, padded);
    QTemporaryDir folder;
    const QString image = folder.filePath(u"quelle.vhd"_qs);
    const QString target = folder.filePath(u"neu.vhd"_qs);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, u"-o"_qs,
                            u"subformat=fixed"_qs, image, u"64M"_qs}));
    const Answer answer = run(withPaths(arguments, target, image) << u"--json"_qs);
    QCOMPARE(answer.status, 0);
    const QJsonObject document = answer.json().object();
    const qint64 whole = 131 * 16 * 63 * 512;
    QCOMPARE(document[padded].toInteger(), whole);
    QCOMPARE(document[u"qemu_bytes"].toInteger(), whole);
    QVERIFY(document[u"notes"].toArray().first().toString().contains(u"Byte Nullen"_qs));
    QCOMPARE(tools::qemuVirtualSize(target, u"vpc"_qs), whole);
}

void TestCommandLine::numbersInTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments"); // in a folder with disk.img, 1024/16/63
    QTest::addColumn<QString>("line");          // a line of the output
    const auto both = [](const char *kind, const QStringList &arguments, const QString &c,
                         const QString &german) {
        QTest::addRow("%s, C", kind) << u"C"_qs << arguments << c;
        QTest::addRow("%s, German", kind) << u"de_DE"_qs << arguments << german;
    };
    both("size read", {u"suggest"_qs, u"40 GB"_qs},
         u"Größe: 78125000 Sektoren = 40000000000 Byte = 40.0 GB"_qs,
         u"Größe: 78.125.000 Sektoren = 40.000.000.000 Byte = 40,0 GB"_qs);
    both("image found", {u"info"_qs, u"disk.img"_qs},
         u"  Größe der Platte: 528482304 Byte (1032192 Sektoren)"_qs,
         u"  Größe der Platte: 528.482.304 Byte (1.032.192 Sektoren)"_qs);
    both("emulators' geometry", {u"emulators"_qs, u"1000/16/63"_qs},
         u"Geometrie: 1000/16/63 = 516096000 Byte"_qs,
         u"Geometrie: 1000/16/63 = 516.096.000 Byte"_qs);
    both("conversion planned",
         {u"convert"_qs, u"disk.img"_qs, u"disk.vhd"_qs, u"--format"_qs, u"vhd"_qs, u"-g"_qs,
          u"1024/16/63"_qs, u"--dry-run"_qs},
         u"  Größe der Platte: 528482304 Byte → 528482304 Byte"_qs,
         u"  Größe der Platte: 528.482.304 Byte → 528.482.304 Byte"_qs);
    both("image made", {u"create"_qs, u"new.img"_qs, u"-g"_qs, u"1024/16/63"_qs},
         u"„new.img“ wurde als Rohabbild angelegt: eine Platte von 528482304 Byte, Geometrie "
         "1024/16/63. Die Datei belegt jetzt 0 Byte; den Rest belegt sie erst, wenn auf die "
         "Platte geschrieben wird."_qs,
         u"„new.img“ wurde als Rohabbild angelegt: eine Platte von 528.482.304 Byte, Geometrie "
         "1024/16/63. Die Datei belegt jetzt 0 Byte; den Rest belegt sie erst, wenn auf die "
         "Platte geschrieben wird."_qs);
}

// One way of writing a figure in each locale: no grouping in C (as Qt's C
// locale writes numbers), dots in German; never a comma that reads as a
// decimal separator.
void TestCommandLine::numbersInTheLocale()
{
#ifdef Q_OS_WIN
    // Even LC_ALL=C.UTF-8: the figures come grouped as the user's settings group them.
    QSKIP("a Windows program takes its locale from the user's settings, not from LC_ALL");
#endif
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    // Out of the folder again even when a check fails: Windows removes no
    // folder that is a process's current one, and the next tests would run there.
    const auto leave = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
    QCOMPARE(run({u"create"_qs, u"disk.img"_qs, u"-g"_qs, u"1024/16/63"_qs}).status, 0);
    const Answer answer = run(arguments, locale);
    QVERIFY2(answer.status == 0 || answer.status == 1, qPrintable(answer.err));
    QFETCH(QString, line);
    QVERIFY2(answer.outLines().contains(line), qPrintable(answer.out));
}

// Every refusal, while planning or at the target, answers --json with the
// document, its sentence among "refusals", and writes nothing.
void TestCommandLine::refusalsInJson_data()
{
    QTest::addColumn<QStringList>("arguments"); // %2 the image, %1 the new file
    QTest::addColumn<bool>("gpt");              // the image partitioned by sfdisk as GPT
    QTest::addColumn<bool>("existing");         // the new file there already
    QTest::addColumn<QString>("refusal");

    QTest::newRow("create: the file exists")
        << words("create %1 -g 100/16/63") << false << true << u"gibt es schon"_qs;
    QTest::newRow("create: a footer that cannot hold the geometry")
        << words("create %1.vhd -g 100/300/63") << false << false << u"passt nicht"_qs;
    QTest::newRow("write-geometry: the copy exists")
        << words("write-geometry %2 %1 -g 255/63") << false << true << u"gibt es schon"_qs;
    QTest::newRow("convert: the new file exists")
        << words("convert %2 %1 --format raw") << false << true << u"gibt es schon"_qs;
    // A protective MBR and a GPT record no geometry: nothing is "the same already".
    QTest::newRow("write-geometry on a GPT disk: nothing records a geometry")
        << words("write-geometry %2 %1 -g 255/63") << true << false
        << u"Nichts im Abbild verzeichnet eine Geometrie"_qs;
}

void TestCommandLine::refusalsInJson()
{
    SKIP_WITHOUT_LINUX_PEER("sfdisk");
    QFETCH(QStringList, arguments);
    QFETCH(bool, gpt);
    QFETCH(bool, existing);
    QFETCH(QString, refusal);

    QTemporaryDir folder;
    const QString image = folder.filePath(u"platte.img"_qs);
    const QString target = folder.filePath(u"neu.img"_qs);
    QVERIFY(tools::makeSparse(image, 64 << 20));
    QVERIFY(gpt ? tools::partitionGpt(image) : tools::partition(image, 16, 63));
    if (existing)
        QVERIFY(tools::patch(target, 0, OldContent));
    const QByteArray before = checksum(target);
    const Answer answer = run(withPaths(arguments, target, image) << u"--json"_qs);
    QCOMPARE(answer.status, 1);
    const QJsonArray refusals = answer.json().object()[u"refusals"].toArray();
    QVERIFY2(!refusals.isEmpty() && refusals.last().toString().contains(refusal),
             qPrintable(answer.out));
    QCOMPARE(checksum(target), before);
    QCOMPARE(QFileInfo::exists(target), existing);
}

// A VMDK whose disk lies in extents beside its descriptor (flat, split in
// 2 GiB pieces) is converted as info reads it: byte for byte, the last
// sector too, as qemu-img compares the copy with the raw source.
void TestCommandLine::convertVmdkWithExtents_data()
{
    QTest::addColumn<QString>("subformat");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("qemuFormat");

    for (const char *subformat :
         {"monolithicSparse", "monolithicFlat", "twoGbMaxExtentSparse", "twoGbMaxExtentFlat"}) {
        QTest::addRow("%s to raw", subformat)
            << QString::fromLatin1(subformat) << u"raw"_qs << u"raw"_qs;
        QTest::addRow("%s to a dynamic VHD", subformat)
            << QString::fromLatin1(subformat) << u"vhd-dynamic"_qs << u"vpc"_qs;
    }
}

void TestCommandLine::convertVmdkWithExtents()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QString, subformat);
    QFETCH(QString, format);
    QFETCH(QString, qemuFormat);

    QTemporaryDir folder;
    const QString source = folder.filePath(u"quelle.img"_qs);
    constexpr qint64 Bytes = 520 * 16 * 63 * 512; // whole cylinders: no padding
    QVERIFY(tools::makeSparse(source, Bytes) && tools::partition(source, 16, 63));
    QVERIFY(tools::patch(source, Bytes - 3, QByteArray("END")));
    const QString vmdk = folder.filePath(u"platte.vmdk"_qs);
    QVERIFY(tools::qemuImg({u"convert"_qs, u"-q"_qs, u"-f"_qs, u"raw"_qs, u"-O"_qs, u"vmdk"_qs,
                            u"-o"_qs, u"subformat="_qs + subformat, source, vmdk}));
    const QString copy = folder.filePath(u"kopie"_qs);
    const Answer answer = run({u"convert"_qs, vmdk, copy, u"--format"_qs, format});
    QCOMPARE(answer.err, QString());
    QCOMPARE(answer.status, 0);
    QCOMPARE(tools::qemuVirtualSize(copy, qemuFormat), Bytes);
    QVERIFY(tools::qemuImg(
        {u"compare"_qs, u"-q"_qs, u"-f"_qs, u"raw"_qs, u"-F"_qs, qemuFormat, source, copy}));
}

// A VHD converted to a VHD: its footer's geometry and size stand on the
// left of the plan, the new footer's (here the same) on the right.
void TestCommandLine::convertShowsTheSourceFooter()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QTemporaryDir folder;
    const QString source = folder.filePath(u"quelle.vhd"_qs);
    QVERIFY(tools::qemuImg({u"create"_qs, u"-q"_qs, u"-f"_qs, u"vpc"_qs, source, u"64M"_qs}));
    const Answer answer = run({u"convert"_qs, source, folder.filePath(u"neu.vhd"_qs),
                               u"--format"_qs, u"vhd"_qs, u"--dry-run"_qs, u"--json"_qs});
    QCOMPARE(answer.status, 0);
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue &row : answer.json().object()[u"changes"].toArray())
        rows.insert(row[u"field"].toString(), row.toObject());
    const QJsonObject geometry = rows.value(u"Geometrie in der VHD-Fußzeile"_qs);
    const QJsonObject sizes = rows.value(u"Aktuelle und ursprüngliche Größe"_qs);
    const QString recorded = geometry[u"before"].toString();
    QVERIFY2(recorded.count(u'/') == 2, qPrintable(answer.out));
    QVERIFY2(geometry[u"after"].toString().startsWith(recorded + u" (die des Abbilds"_qs),
             qPrintable(answer.out));
    QCOMPARE(sizes[u"before"].toString(), sizes[u"after"].toString());
    QVERIFY2(sizes[u"before"].toString().startsWith(
                 QString::number(tools::qemuVirtualSize(source, u"vpc"_qs))),
             qPrintable(answer.out));
}

// A footer geometry derived from the size gives QEMU less than the disk:
// said in the plan, after writing and among the notes, with the bytes qemu-img reads.
void TestCommandLine::createSaysWhatQemuReads_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("dry run") << u"--dry-run"_qs;
    QTest::newRow("written") << QString();
}

void TestCommandLine::createSaysWhatQemuReads()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QFETCH(QString, option);
    QTemporaryDir folder;
    const QString target = folder.filePath(u"gross.vhd"_qs);
    QStringList arguments = words("create %1 -g 100000/16/63 --format vhd-dynamic "
                                  "--footer-from-size --json");
    if (!option.isEmpty())
        arguments << option;
    const Answer answer = run(withPaths(arguments, target));
    QCOMPARE(answer.status, 0);
    constexpr qint64 Qemu = qint64(24705) * 16 * 255 * 512; // 24705/16/255
    const QString note = u"QEMU liest sie nach der Geometrie 24705/16/255 der Fußzeile als "
                         u"51607756800 Byte, 1843200 Byte weniger"_qs;
    const QJsonObject json = answer.json().object();
    QVERIFY2(json[u"text"].toString().contains(note), qPrintable(answer.out));
    const QJsonArray notes = json[u"notes"].toArray();
    QVERIFY2(notes.size() == 1 && notes[0].toString().startsWith(note), qPrintable(answer.out));
    if (option.isEmpty())
        QCOMPARE(tools::qemuVirtualSize(target, u"vpc"_qs), Qemu);
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
