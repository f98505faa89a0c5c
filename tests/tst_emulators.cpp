// SPDX-License-Identifier: GPL-3.0-or-later
// The lines for each emulator, checked against the emulator itself where
// Debian has it: QEMU, Bochs, DOSBox and chdman run on a small sparse image
// made here with the very lines the program writes, and what each took is
// read back. The others are checked at and past each limit.
#include "calc/emulators.h"
#include "calc/emulators_report.h"
#include "image_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using calc::Emulator;
using calc::GeometryValue;
using calc::VerdictKind;
using calc::WholeGeometry;

Q_DECLARE_METATYPE(Emulator)
Q_DECLARE_METATYPE(GeometryValue)
Q_DECLARE_METATYPE(VerdictKind)
Q_DECLARE_METATYPE(WholeGeometry)
Q_DECLARE_METATYPE(calc::Shell)

namespace {

constexpr WholeGeometry Classic{1024, 16, 63};
constexpr WholeGeometry AtaLargest{16383, 16, 63};
constexpr WholeGeometry Mfm{615, 4, 17};
constexpr WholeGeometry SeventeenHeads{987, 17, 63};
constexpr WholeGeometry VhdLargest{65535, 16, 255};
constexpr WholeGeometry OneCylinderMore{1025, 16, 63};

// Generous: the emulators answer in well under a second, but the machine may be busy.
constexpr int EmulatorTimeout = 60000;

std::uint64_t bytesOf(const WholeGeometry &geometry)
{
    return geometry.sectorCount() * calc::SectorBytes;
}

// The words of lines as a shell reads them: a backslash at the end joins two lines.
QStringList words(const QStringList &lines)
{
    QString text = lines.join(u'\n');
    text.replace(u"\\\n"_s, u" "_s);
    return QProcess::splitCommand(text);
}

// What `info qtree` says QEMU took: "cyls = 1024 (0x400)".
std::optional<std::uint32_t> qtreeValue(const QString &qtree, const char *name)
{
    const QRegularExpression pattern(u"\\b%1 = (\\d+)"_s.arg(QLatin1StringView(name)));
    const QRegularExpressionMatch match = pattern.match(qtree);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUInt();
}

struct QemuRun
{
    bool started = false;
    QString qtree;
    QString errors;
};

QemuRun runQemu(const QStringList &lines)
{
    QProcess qemu;
    qemu.start(u"qemu-system-i386"_s, QStringList{u"-S"_s, u"-nodefaults"_s, u"-display"_s,
                                                  u"none"_s, u"-monitor"_s, u"stdio"_s}
                                          + words(lines));
    if (!qemu.waitForStarted())
        return {};
    qemu.write("info qtree\nquit\n");
    qemu.closeWriteChannel();
    if (!qemu.waitForFinished(EmulatorTimeout))
        qemu.kill();
    return {true, QString::fromUtf8(qemu.readAllStandardOutput()),
            QString::fromUtf8(qemu.readAllStandardError())};
}

// Bochs never ends by itself: it runs until its log shows what it made of
// the disk (or it ended), then it is ended by its process id.
struct BochsRun
{
    QString log;
    QString output;
};

} // namespace

class TestEmulators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void linesFollowEachOrder_data();
    void linesFollowEachOrder();
    void limits_data();
    void limits();
    void pathsAreQuoted();
    void shellsQuoteTheirOwnWay_data();
    void shellsQuoteTheirOwnWay();
    void guestSentences_data();
    void guestSentences();
    void formats_data();
    void formats();
    void rawCopyNames_data();
    void rawCopyNames();
    void sentences_data();
    void sentences();

    void qemuTakesTheLines_data();
    void qemuTakesTheLines();
    void qemuRefusesPastItsLimit_data();
    void qemuRefusesPastItsLimit();
    void bochsTakesTheLines_data();
    void bochsTakesTheLines();
    void bochsRefusesPastItsLimit();
    void bochsRefusesALargerGeometry();
    void bochsTakesAVhdsFooterGeometry();
    void dosBoxMountsTheImage_data();
    void dosBoxMountsTheImage();
    void chdmanTakesTheGeometry_data();
    void chdmanTakesTheGeometry();

private:
    QString imageOf(std::uint64_t bytes, const QString &name = u"platte.img"_s);
    calc::EmulatorImage rawImage(const WholeGeometry &imageGeometry);
    BochsRun runBochs(const QStringList &lines);

    QTemporaryDir m_dir;
};

void TestEmulators::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestEmulators::init()
{
    QLocale::setDefault(QLocale::c());
    // The functions that start an emulator or chdman are named after it.
    const QByteArray function = QTest::currentTestFunction();
    for (const char *peer : {"qemu", "bochs", "dosBox", "chdman"}) {
        if (function.startsWith(peer))
            SKIP_WITHOUT_LINUX_PEER("the emulator");
    }
}

QString TestEmulators::imageOf(std::uint64_t bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    QFile::remove(path + u".lock"_s); // what Bochs leaves when it is ended
    if (!tools::makeSparse(path, qint64(bytes)))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

calc::EmulatorImage TestEmulators::rawImage(const WholeGeometry &imageGeometry)
{
    return {imageOf(bytesOf(imageGeometry)), calc::ImageFileFormat::Raw, bytesOf(imageGeometry),
            std::nullopt};
}

BochsRun TestEmulators::runBochs(const QStringList &lines)
{
    const QString log = m_dir.filePath(u"bochs.log"_s);
    const QString rc = m_dir.filePath(u"bochsrc"_s);
    QFile::remove(log);
    QFile config(rc);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    config.write("romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
                 "vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest\n"
                 "display_library: term\n"
                 "log: "
                 + log.toUtf8() + "\n" + lines.join(u'\n').toUtf8() + "\n");
    config.close();

    QProcess bochs;
    bochs.setWorkingDirectory(m_dir.path());
    bochs.setProcessChannelMode(QProcess::MergedChannels);
    bochs.start(u"bochs"_s, {u"-q"_s, u"-f"_s, rc});
    if (!bochs.waitForStarted())
        return {};
    const auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Bochs logs as it goes: what it made of the disk is decided once the
    // next device is set up, at a PANIC, or when it ended.
    const auto decided = [&] {
        const QString text = logText();
        return text.contains(u"PANIC"_s) || text.contains(u"'pci_ide'"_s)
               || bochs.state() == QProcess::NotRunning;
    };
    QDeadlineTimer deadline(EmulatorTimeout);
    while (!decided() && !deadline.hasExpired())
        bochs.waitForReadyRead(50);
    bochs.kill(); // by its process id
    bochs.waitForFinished();
    return {logText(), QString::fromUtf8(bochs.readAll())};
}

void TestEmulators::linesFollowEachOrder_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<QString>("expected");
    const QString p = u"/daten/platte.img"_s;
    QTest::newRow("QEMU: C, H, S on the device")
        << Emulator::Qemu
        << u"-drive file=%1,if=none,id=hd0,format=raw \\\n-device ide-hd,drive=hd0,bus=ide.0,unit=0,cyls=615,heads=4,secs=17,lcyls=616,lheads=4,lsecs=17"_s
               .arg(p);
    QTest::newRow("Bochs: C, H, S")
        << Emulator::Bochs
        << u"ata0-master: type=disk, path=\"%1\", mode=flat, cylinders=615, heads=4, spt=17, translation=none"_s
               .arg(p);
    QTest::newRow("DOSBox: bytes, S, H, C")
        << Emulator::DosBox << u"imgmount 2 %1 -size 512,17,4,615 -t hdd -fs none"_s.arg(p);
    QTest::newRow("DOSBox-X: bytes, S, H, C")
        << Emulator::DosBoxX << u"imgmount 2 %1 -size 512,17,4,615 -t hdd -fs none"_s.arg(p);
    QTest::newRow("86Box MFM: S, H, C, precompensation, bus")
        << Emulator::Box86Mfm
        << u"[Hard disks]\nhdd_01_parameters = 17, 4, 615, 0, mfm\nhdd_01_fn = %1\nhdd_01_mfm_channel = 0"_s
               .arg(p);
    QTest::newRow("86Box IDE: an IDE channel")
        << Emulator::Box86Ide
        << u"[Hard disks]\nhdd_01_parameters = 17, 4, 615, 0, ide\nhdd_01_fn = %1\nhdd_01_ide_channel = 0:0"_s
               .arg(p);
    QTest::newRow("chdman: C, H, S")
        << Emulator::Chdman
        << u"chdman createhd -i %1 -o /daten/platte.chd -chs 615,4,17 -ss 512"_s.arg(p);
}

void TestEmulators::linesFollowEachOrder()
{
    QFETCH(Emulator, emulator);
    QFETCH(QString, expected);
    const calc::EmulatorImage image{u"/daten/platte.img"_s, calc::ImageFileFormat::Raw,
                                    std::nullopt, std::nullopt};
    QCOMPARE(calc::emulatorLines(emulator, Mfm, image).join(u'\n'), expected);
}

void TestEmulators::limits_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<VerdictKind>("kind");
    QTest::addColumn<WholeGeometry>("seen");

    const auto row = [](const char *name, Emulator emulator, WholeGeometry geometry,
                        VerdictKind kind, WholeGeometry seen = {}) {
        QTest::newRow(name) << emulator << geometry << kind << seen;
    };
    using enum Emulator;
    row("86Box MFM at 2047/15/26", Box86Mfm, {2047, 15, 26}, VerdictKind::Takes);
    row("86Box MFM, 16 heads cut to 15", Box86Mfm, {615, 16, 17}, VerdictKind::CutsDown,
        {615, 15, 17});
    row("86Box MFM, 27 sectors cut to 26", Box86Mfm, {615, 4, 27}, VerdictKind::CutsDown,
        {615, 4, 26});
    row("86Box MFM, 2048 cylinders cut to 2047", Box86Mfm, {2048, 15, 26}, VerdictKind::CutsDown,
        {2047, 15, 26});
    row("86Box MFM, 1024/16/63 cut down", Box86Mfm, Classic, VerdictKind::CutsDown, {1024, 15, 26});
    row("86Box XTA at 1023/16/63", Box86Xta, {1023, 16, 63}, VerdictKind::Takes);
    row("86Box XTA, 1024 cylinders cut to 1023", Box86Xta, Classic, VerdictKind::CutsDown,
        {1023, 16, 63});
    row("86Box XTA, 17 heads cut to 16", Box86Xta, {987, 17, 63}, VerdictKind::CutsDown,
        {987, 16, 63});
    row("86Box ESDI at 266305/16/99", Box86Esdi, {266305, 16, 99}, VerdictKind::Takes);
    row("86Box ESDI, 100 sectors cut to 99", Box86Esdi, {1024, 16, 100}, VerdictKind::CutsDown,
        {1024, 16, 99});
    row("86Box ESDI, 65535/16/255 cut to 99 sectors", Box86Esdi, VhdLargest, VerdictKind::CutsDown,
        {65535, 16, 99});
    row("86Box IDE at 266305/255/255", Box86Ide, {266305, 255, 255}, VerdictKind::Takes);
    row("86Box IDE, 266306 cylinders cut", Box86Ide, {266306, 16, 63}, VerdictKind::CutsDown,
        {266305, 16, 63});
    row("86Box IDE, 256 heads cut", Box86Ide, {1024, 256, 63}, VerdictKind::CutsDown,
        {1024, 255, 63});
    row("86Box IDE takes 987/17/63", Box86Ide, SeventeenHeads, VerdictKind::Takes);
    row("QEMU at 65535/16/255", Qemu, VhdLargest, VerdictKind::Takes);
    row("QEMU, 17 heads refused", Qemu, SeventeenHeads, VerdictKind::Refuses);
    row("QEMU, 256 sectors refused", Qemu, {1024, 16, 256}, VerdictKind::Refuses);
    row("QEMU, 65536 cylinders refused", Qemu, {65536, 16, 63}, VerdictKind::Refuses);
    row("Bochs at 262143/16/63", Bochs, {262143, 16, 63}, VerdictKind::Takes);
    row("Bochs, 262144 cylinders refused", Bochs, {262144, 16, 63}, VerdictKind::Refuses);
    row("Bochs, 64 sectors refused", Bochs, {1024, 16, 64}, VerdictKind::Refuses);
    row("Bochs, 65535/16/255 refused", Bochs, VhdLargest, VerdictKind::Refuses);
    row("DOSBox wraps 65535/16/255", DosBox, VhdLargest, VerdictKind::Wraps);
    row("DOSBox wraps 1025 cylinders", DosBox, OneCylinderMore, VerdictKind::Wraps);
    row("DOSBox wraps 64 sectors", DosBox, {1024, 16, 64}, VerdictKind::Wraps);
    row("DOSBox at 1024/256/63", DosBox, {1024, 256, 63}, VerdictKind::Takes);
    row("DOSBox-X takes 987/17/63", DosBoxX, SeventeenHeads, VerdictKind::Takes);
    row("chdman takes 300 heads", Chdman, {100, 300, 63}, VerdictKind::Takes);
}

void TestEmulators::limits()
{
    QFETCH(Emulator, emulator);
    QFETCH(WholeGeometry, geometry);
    QFETCH(VerdictKind, kind);
    QFETCH(WholeGeometry, seen);
    const calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, {u"/p.img"_s});
    QCOMPARE(row.verdict.kind, kind);
    if (kind == VerdictKind::CutsDown)
        QCOMPARE(row.verdict.seen, seen);
    QCOMPARE(row.nearestLines.isEmpty(),
             kind != VerdictKind::Refuses && kind != VerdictKind::Wraps);
}

void TestEmulators::pathsAreQuoted()
{
    const calc::EmulatorImage image{u"/mein Ordner/a,b.img"_s};
    const QString qemu = calc::emulatorLines(Emulator::Qemu, Classic, image).join(u' ');
    QVERIFY2(qemu.startsWith(u"-drive 'file=/mein Ordner/a,,b.img,if=none"_s), qPrintable(qemu));
    const QString bochs = calc::emulatorLines(Emulator::Bochs, Classic, image).join(u' ');
    QVERIFY2(bochs.contains(u"path=\"/mein Ordner/a,b.img\","_s), qPrintable(bochs));
    const QString dosBox = calc::emulatorLines(Emulator::DosBox, Classic, image).join(u' ');
    QVERIFY2(dosBox.startsWith(u"imgmount 2 \"/mein Ordner/a,b.img\" -size"_s), qPrintable(dosBox));
    const QString chdman = calc::emulatorLines(Emulator::Chdman, Classic, image).join(u' ');
    QVERIFY2(chdman.contains(u"-i '/mein Ordner/a,b.img' -o '/mein Ordner/a,b.chd'"_s),
             qPrintable(chdman));
}

void TestEmulators::shellsQuoteTheirOwnWay_data()
{
    QTest::addColumn<calc::Shell>("shell");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("qemu");
    QTest::addColumn<QString>("chdman");
    using calc::Shell;
    QTest::newRow("sh, plain") << Shell::Posix << u"/d/p.img"_s
                               << u"-drive file=/d/p.img,if=none,id=hd0,format=raw \\\n"
                                  "-device ide-hd,drive=hd0,bus=ide.0,unit=0,cyls=1024,heads=16,"
                                  "secs=63"_s
                               << u"-i /d/p.img -o /d/p.chd -chs 1024,16,63"_s;
    QTest::newRow("sh, a quote and a comma")
        << Shell::Posix << u"/d/it's,x.img"_s
        << u"-drive 'file=/d/it'\\''s,,x.img,if=none,id=hd0,format=raw' \\\n"_s
        << u"-i '/d/it'\\''s,x.img'"_s;
    QTest::newRow("cmd: double quotes, ^ continues")
        << Shell::Cmd << u"C:\\Daten\\mein Abbild.img"_s
        << u"-drive \"file=C:\\Daten\\mein Abbild.img,if=none,id=hd0,format=raw\" ^\n-device \"ide-hd,"_s
        << u"-i \"C:\\Daten\\mein Abbild.img\" -o \"C:\\Daten\\mein Abbild.chd\" -chs \"1024,16,63\""_s;
    QTest::newRow("cmd: a plain path stays plain")
        << Shell::Cmd << u"C:\\Daten\\p.img"_s << u"-drive \"file=C:\\Daten\\p.img,if"_s
        << u"-i C:\\Daten\\p.img -o"_s;
    QTest::newRow("PowerShell: single quotes, ` continues")
        << Shell::PowerShell << u"C:\\Daten\\it's.img"_s
        << u"-drive 'file=C:\\Daten\\it''s.img,if=none,id=hd0,format=raw' `\n-device 'ide-hd,"_s
        << u"-i 'C:\\Daten\\it''s.img' -o 'C:\\Daten\\it''s.chd' -chs '1024,16,63'"_s;
}

// Each shell's own quoting and continuation; never a backslash at the end
// of a line for cmd.exe or PowerShell.
void TestEmulators::shellsQuoteTheirOwnWay()
{
    QFETCH(calc::Shell, shell);
    QFETCH(QString, path);
    QFETCH(QString, qemu);
    QFETCH(QString, chdman);
    const calc::EmulatorImage image{path};
    const QString qemuLines
        = calc::emulatorLines(Emulator::Qemu, Classic, image, shell).join(u'\n');
    QVERIFY2(qemuLines.startsWith(qemu), qPrintable(qemuLines));
    QCOMPARE(qemuLines.contains(u" \\\n"_s), shell == calc::Shell::Posix);
    const QString chdmanLine
        = calc::emulatorLines(Emulator::Chdman, Classic, image, shell).join(u' ');
    QVERIFY2(chdmanLine.contains(chdman), qPrintable(chdmanLine));
    // Bochs and DOSBox read their own quoting, whatever the shell.
    QVERIFY(calc::emulatorLines(Emulator::Bochs, Classic, image, shell)
                .join(u' ')
                .contains(u"path=\""_s + path + u"\","_s));
}

void TestEmulators::guestSentences_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<calc::ImageFileFormat>("format");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<QString>("sentence");
    using enum Emulator;
    using F = calc::ImageFileFormat;
    QTest::newRow("QEMU: the reserved cylinder, lcyls shows the fields")
        << Qemu << WholeGeometry{1000, 16, 63} << F::Raw << WholeGeometry{1000, 16, 63}
        << u"QEMU 7.2 nimmt die Geometrie so, wie sie steht. DOS sieht 1000/16/63, LBA "
           "1.008.000 Sektoren (SeaBIOS behält den letzten Zylinder ein). Das sagen ihm "
           "lcyls/lheads/lsecs."_s;
    QTest::newRow("QEMU past 1024 cylinders: large keeps the most")
        << Qemu << WholeGeometry{2080, 16, 63} << F::Raw << WholeGeometry{2080, 16, 63}
        << u"QEMU 7.2 nimmt die Geometrie so, wie sie steht. DOS sieht 519/64/63, LBA "
           "2.096.640 Sektoren (SeaBIOS behält den letzten Zylinder ein); 2.064.384 Byte liegen "
           "außerhalb der Reichweite von DOS. Die Geometrie der Felder zeigt dem Gast keine "
           "Zeile: AH=08h meldet höchstens 1023 Zylinder."_s;
    QTest::newRow("QEMU, 65535/16/255 on a small image: no view past its end")
        << Qemu << VhdLargest << F::Raw << Classic
        << u"QEMU 7.2 nimmt die Geometrie, doch das Abbild ist 136.371.511.296 Byte kleiner als "
           "sie. DOS sieht 1023/16/63, LBA 1.032.192 Sektoren (SeaBIOS behält den letzten "
           "Zylinder ein); 516.096 Byte liegen außerhalb der Reichweite von DOS. Die Geometrie "
           "der Felder zeigt dem Gast keine Zeile: AH=08h meldet höchstens 1023 Zylinder und 63 "
           "Sektoren je Spur."_s;
    QTest::newRow("Bochs: large shows 520/64/32 of 2080/16/32")
        << Bochs << WholeGeometry{520, 64, 32} << F::Raw << WholeGeometry{520, 64, 32}
        << u"Bochs 2.7 nimmt höchstens 16 Köpfe und bricht bei 64 mit „numerical parameter "
           "'heads' was set to 64, which is out of range 0 to 16“ ab; die Zeilen nennen "
           "stattdessen die nächste Geometrie, die es nimmt: 2080/16/32 mit translation=large "
           "für das BIOS. DOS sieht 520/64/32, LBA 1.064.960 Sektoren."_s;
    QTest::newRow("DOSBox: 2080 cylinders shown as 32")
        << DosBox << WholeGeometry{2080, 16, 63} << F::Raw << WholeGeometry{2080, 16, 63}
        << u"DOSBox 0.74 nimmt die Geometrie, doch sein BIOS packt Zylinder, Köpfe und Sektoren "
           "ohne Übersetzung in 10, 8 und 6 Bit und meldet 2080/16/63 als 32/16/63; die Zeilen "
           "nennen stattdessen die nächste Geometrie, die es richtig meldet: 1024/16/63; sie ist "
           "kleiner als die gegebene, denn sein BIOS meldet höchstens 1024 Zylinder. DOS sieht "
           "1024/16/63, keine LBA-Erweiterungen; 544.997.376 Byte liegen außerhalb der "
           "Reichweite von DOS. Die Geometrie der Felder zeigt dem Gast keine Zeile: AH=08h "
           "meldet höchstens 1024 Zylinder."_s;
    QTest::newRow("DOSBox, a VMDK: converted, the size verdict kept")
        << DosBox << Classic << F::Vmdk << WholeGeometry{1000, 16, 63}
        << u"DOSBox 0.74 liest kein Abbild im Format VMDK; die Zeilen wandeln es zuerst mit "
           "„qemu-img convert“ in ein rohes Abbild um. DOSBox 0.74 nimmt die Geometrie, doch "
           "das Abbild ist 12.386.304 Byte kleiner als sie. DOS sieht 1024/16/63, keine "
           "LBA-Erweiterungen."_s;
    QTest::newRow("DOSBox, a fixed VHD read as raw")
        << DosBox << Classic << F::Vhd << Classic
        << u"DOSBox 0.74 nimmt die Geometrie so, wie sie steht. DOS sieht 1024/16/63, keine "
           "LBA-Erweiterungen."_s;
}

void TestEmulators::guestSentences()
{
    QFETCH(Emulator, emulator);
    QFETCH(WholeGeometry, geometry);
    QFETCH(calc::ImageFileFormat, format);
    QFETCH(WholeGeometry, image);
    QFETCH(QString, sentence);
    calc::EmulatorImage disk{u"/d/p.img"_s, format, bytesOf(image)};
    disk.fixedVhd = format == calc::ImageFileFormat::Vhd;
    const calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, disk);
    QCOMPARE(calc::verdictSentence(row, QLocale(QLocale::German, QLocale::Germany)), sentence);
    if (format == calc::ImageFileFormat::Vhd)
        QVERIFY(row.linesToUse().join(u' ').startsWith(u"imgmount 2 /d/p.img"_s));
}

void TestEmulators::formats_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<calc::ImageFileFormat>("format");
    QTest::addColumn<VerdictKind>("kind");
    QTest::addColumn<QString>("inLines");

    using enum Emulator;
    using F = calc::ImageFileFormat;
    QTest::newRow("QEMU reads a VHD as vpc")
        << Qemu << F::Vhd << VerdictKind::Takes << u"format=vpc"_s;
    QTest::newRow("QEMU reads qcow2")
        << Qemu << F::Qcow2 << VerdictKind::Takes << u"format=qcow2"_s;
    QTest::newRow("Bochs takes a VHD's footer geometry")
        << Bochs << F::Vhd << VerdictKind::TakesFooterGeometry << u"mode=vpc"_s;
    QTest::newRow("Bochs reads no qcow2, converted first")
        << Bochs << F::Qcow2 << VerdictKind::FormatUnreadable
        << u"qemu-img convert -f qcow2 -O raw /d/p.vhd /d/p-raw.img"_s;
    QTest::newRow("DOSBox 0.74 mounts raw images only")
        << DosBox << F::Vhd << VerdictKind::FormatUnreadable
        << u"qemu-img convert -f vpc -O raw /d/p.vhd /d/p-raw.img\nimgmount 2 /d/p-raw.img"_s;
    QTest::newRow("DOSBox-X reads a VHD")
        << DosBoxX << F::Vhd << VerdictKind::Takes << u"imgmount 2 /d/p.vhd"_s;
    QTest::newRow("86Box reads a VHD")
        << Box86Ide << F::Vhd << VerdictKind::Takes << u"hdd_01_fn = /d/p.vhd"_s;
    QTest::newRow("chdman reads raw bytes only")
        << Chdman << F::Vhd << VerdictKind::FormatUnreadable
        << u"chdman createhd -i /d/p-raw.img -o /d/p-raw.chd"_s;
    QTest::newRow("QEMU reads a VMDK") << Qemu << F::Vmdk << VerdictKind::Takes << u"format=vmdk"_s;
    QTest::newRow("QEMU reads a VDI") << Qemu << F::Vdi << VerdictKind::Takes << u"format=vdi"_s;
    QTest::newRow("QEMU reads a VHDX") << Qemu << F::Vhdx << VerdictKind::Takes << u"format=vhdx"_s;
    QTest::newRow("QEMU reads a QED") << Qemu << F::Qed << VerdictKind::Takes << u"format=qed"_s;
    QTest::newRow("Bochs reads a VMDK as vmware4")
        << Bochs << F::Vmdk << VerdictKind::Takes << u"mode=vmware4"_s;
    QTest::newRow("Bochs reads a VDI as vbox")
        << Bochs << F::Vdi << VerdictKind::Takes << u"mode=vbox"_s;
    QTest::newRow("Bochs reads no VHDX, converted first")
        << Bochs << F::Vhdx << VerdictKind::FormatUnreadable
        << u"qemu-img convert -f vhdx -O raw /d/p.vhd /d/p-raw.img"_s;
    QTest::newRow("DOSBox 0.74 reads no VMDK, converted first")
        << DosBox << F::Vmdk << VerdictKind::FormatUnreadable
        << u"qemu-img convert -f vmdk -O raw /d/p.vhd /d/p-raw.img\nimgmount 2 /d/p-raw.img"_s;
}

void TestEmulators::formats()
{
    QFETCH(Emulator, emulator);
    QFETCH(calc::ImageFileFormat, format);
    QFETCH(VerdictKind, kind);
    QFETCH(QString, inLines);
    const calc::EmulatorRow row
        = calc::emulatorRow(emulator, Classic, {u"/d/p.vhd"_s, format, bytesOf(Classic), Classic});
    QCOMPARE(row.verdict.kind, kind);
    QVERIFY2(row.linesToUse().join(u'\n').contains(inLines),
             qPrintable(row.linesToUse().join(u'\n')));
}

void TestEmulators::rawCopyNames_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("copy");
    QTest::newRow("a VHD") << u"/d/p.vhd"_s << 1 << u"/d/p-raw.img"_s;
    QTest::newRow("a VHD, the name taken") << u"/d/p.vhd"_s << 2 << u"/d/p-raw-2.img"_s;
    QTest::newRow("a VHD named .img: never itself") << u"/d/p.img"_s << 1 << u"/d/p-raw.img"_s;
    QTest::newRow("no suffix, a dot in the folder") << u"/d.x/p"_s << 1 << u"/d.x/p-raw.img"_s;
}

// The conversion's target is the name given, never the image, and the
// emulator's line names that copy.
void TestEmulators::rawCopyNames()
{
    QFETCH(QString, image);
    QFETCH(int, attempt);
    QFETCH(QString, copy);
    QCOMPARE(calc::rawCopyName(image, attempt), copy);
    calc::EmulatorImage vhd{image, calc::ImageFileFormat::Vhd, bytesOf(Classic), Classic};
    vhd.rawCopyPath = copy;
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::DosBox, Classic, vhd);
    QCOMPARE(row.nearestLines.value(0), u"qemu-img convert -f vpc -O raw %1 %2"_s.arg(image, copy));
    QVERIFY2(row.nearestLines.value(1).startsWith(u"imgmount 2 "_s + copy + u' '),
             qPrintable(row.nearestLines.join(u'\n')));
}

void TestEmulators::sentences_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<QString>("sentence");

    using enum Emulator;
    QTest::newRow("taken") << Qemu << Classic << Classic
                           << u"QEMU 7.2 nimmt die Geometrie so, wie sie steht."_s;
    QTest::newRow("QEMU, 17 heads")
        << Qemu << SeventeenHeads << SeventeenHeads
        << u"QEMU 7.2 nimmt höchstens 16 Köpfe und bricht bei 17 mit „heads must be between 1 "
           "and 16“ ab; die Zeilen nennen stattdessen die nächste Geometrie, die es nimmt: "
           "1048/16/63, und das BIOS sieht über lcyls/lheads/lsecs die gegebene Geometrie."_s;
    QTest::newRow("Bochs, larger than the image")
        << Bochs << OneCylinderMore << Classic
        << u"Bochs 2.7 bricht mit „>>PANIC<< ata0-0: specified geometry doesn't fit on disk "
           "image“ ab, denn die Geometrie ist 516.096 Byte größer als das Abbild; die Zeilen "
           "nennen stattdessen die größte, die hineinpasst: 1024/16/63."_s;
    QTest::newRow("Bochs, 255 heads: the same capacity as QEMU's")
        << Bochs << WholeGeometry{2080, 255, 63} << WholeGeometry{2080, 255, 63}
        << u"Bochs 2.7 nimmt höchstens 16 Köpfe und bricht bei 255 mit „numerical parameter "
           "'heads' was set to 255, which is out of range 0 to 16“ ab; die Zeilen nennen "
           "stattdessen die nächste Geometrie, die es nimmt: 33150/16/63 mit translation=lba für "
           "das BIOS."_s;
    QTest::newRow("Bochs, 255 heads on a smaller image: why fewer cylinders")
        << Bochs << WholeGeometry{2080, 255, 63} << WholeGeometry{2080, 16, 63}
        << u"Bochs 2.7 nimmt höchstens 16 Köpfe und bricht bei 255 mit „numerical parameter "
           "'heads' was set to 255, which is out of range 0 to 16“ ab; die Zeilen nennen "
           "stattdessen die nächste Geometrie, die es nimmt: 2080/16/63 mit translation=large für "
           "das BIOS; sie ist kleiner als die gegebene, denn es nimmt keine Geometrie, die größer "
           "ist als das Abbild."_s;
    QTest::newRow("Bochs, 255 sectors past its cylinders: why fewer")
        << Bochs << VhdLargest << VhdLargest
        << u"Bochs 2.7 nimmt höchstens 63 Sektoren je Spur und bricht bei 255 mit „numerical "
           "parameter 'spt' was set to 255, which is out of range 0 to 63“ ab; die Zeilen nennen "
           "stattdessen die nächste Geometrie, die es nimmt: 262143/16/63 mit translation=lba für "
           "das BIOS; sie ist kleiner als die gegebene, denn es nimmt höchstens 262143 "
           "Zylinder."_s;
    QTest::newRow("86Box MFM cuts down")
        << Box86Mfm << WholeGeometry{615, 17, 17} << WholeGeometry{615, 17, 17}
        << u"86Box 5.0, MFM nimmt höchstens 15 Köpfe und kürzt 17 ohne Meldung darauf: es sieht "
           "615/15/17."_s;
    QTest::newRow("86Box MFM cuts all three")
        << Box86Mfm << WholeGeometry{2080, 16, 63} << WholeGeometry{2080, 16, 63}
        << u"86Box 5.0, MFM nimmt höchstens 2047 Zylinder, 15 Köpfe und 26 Sektoren je Spur und "
           "kürzt 2080, 16 und 63 ohne Meldung darauf: es sieht 2047/15/26."_s;
    QTest::newRow("86Box XTA cuts two")
        << Box86Xta << WholeGeometry{2080, 255, 63} << WholeGeometry{2080, 255, 63}
        << u"86Box 5.0, XTA nimmt höchstens 1023 Zylinder und 16 Köpfe und kürzt 2080 und 255 "
           "ohne Meldung darauf: es sieht 1023/16/63."_s;
    QTest::newRow("DOSBox, image larger")
        << DosBox << Mfm << Classic
        << u"DOSBox 0.74 nimmt die Geometrie, doch das Abbild ist 507.070.464 Byte größer als "
           "sie."_s;
    QTest::newRow("86Box, image smaller")
        << Box86Ide << Classic << Mfm
        << u"Das Abbild ist 507.070.464 Byte kleiner als die Geometrie; was 86Box 5.0, IDE dann "
           "macht, sagt seine Quelle hier nicht."_s;
    QTest::newRow("chdman pads")
        << Chdman << Classic << Mfm
        << u"MAME chdman 0.251 nimmt die Geometrie und füllt das Abbild ohne Meldung um "
           "507.070.464 Byte Nullen auf."_s;
}

void TestEmulators::sentences()
{
    QFETCH(Emulator, emulator);
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    QFETCH(QString, sentence);
    const calc::EmulatorRow row = calc::emulatorRow(
        emulator, geometry, {u"/p.img"_s, calc::ImageFileFormat::Raw, bytesOf(image)});
    // The verdict first; what the guest sees follows (guestSentences).
    const QString said = calc::verdictSentence(row, QLocale(QLocale::German, QLocale::Germany));
    QVERIFY2(said.startsWith(sentence), qPrintable(said));
}

void TestEmulators::qemuTakesTheLines_data()
{
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<WholeGeometry>("taken");
    QTest::addColumn<WholeGeometry>("biosView"); // empty where the BIOS is not told one
    QTest::addColumn<QString>("translation");

    QTest::newRow("1024/16/63") << Classic << Classic << Classic << WholeGeometry{} << u"none"_s;
    QTest::newRow("1000/16/63: one cylinder more for the BIOS")
        << WholeGeometry{1000, 16, 63} << WholeGeometry{1000, 16, 63} << WholeGeometry{1000, 16, 63}
        << WholeGeometry{1001, 16, 63} << u"none"_s;
    QTest::newRow("16383/16/63") << AtaLargest << AtaLargest << AtaLargest << WholeGeometry{}
                                 << u"lba"_s;
    QTest::newRow("615/4/17") << Mfm << Mfm << Mfm << WholeGeometry{616, 4, 17} << u"none"_s;
    QTest::newRow("65535/16/255") << VhdLargest << VhdLargest << VhdLargest << WholeGeometry{}
                                  << u"lba"_s;
    QTest::newRow("987/17/63: 16 heads, the BIOS told 17")
        << SeventeenHeads << SeventeenHeads << WholeGeometry{1048, 16, 63}
        << WholeGeometry{988, 17, 63}
        << u"lba"_s; // QEMU's own choice above 1024 cylinders; the BIOS takes lcyls/lheads/lsecs
    QTest::newRow("16383/17/63: 16 heads, LBA for the BIOS")
        << WholeGeometry{16383, 17, 63} << WholeGeometry{16383, 17, 63}
        << WholeGeometry{17406, 16, 63} << WholeGeometry{} << u"lba"_s;
    QTest::newRow("1025/16/63 on 1024/16/63: taken without a word")
        << OneCylinderMore << Classic << OneCylinderMore << WholeGeometry{} << u"lba"_s;
}

void TestEmulators::qemuTakesTheLines()
{
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    QFETCH(WholeGeometry, taken);
    QFETCH(WholeGeometry, biosView);
    QFETCH(QString, translation);
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Qemu, geometry, rawImage(image));
    QCOMPARE(row.verdict.kind == VerdictKind::SizeDiffers, geometry != image);
    const QemuRun run = runQemu(row.linesToUse());
    QVERIFY2(run.started, "qemu-system-i386 did not start");
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    QCOMPARE(qtreeValue(run.qtree, "cyls"), taken.cylinders);
    QCOMPARE(qtreeValue(run.qtree, "heads"), taken.heads);
    QCOMPARE(qtreeValue(run.qtree, "secs"), taken.sectors);
    QCOMPARE(qtreeValue(run.qtree, "lcyls"), biosView.cylinders);
    QCOMPARE(qtreeValue(run.qtree, "lheads"), biosView.heads);
    QCOMPARE(qtreeValue(run.qtree, "lsecs"), biosView.sectors);
    QVERIFY2(run.qtree.contains(u"bios-chs-trans = \"%1\""_s.arg(translation)),
             qPrintable(run.qtree));
}

void TestEmulators::qemuRefusesPastItsLimit_data()
{
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<GeometryValue>("value");
    QTest::newRow("17 heads") << SeventeenHeads << GeometryValue::Heads;
    QTest::newRow("256 sectors") << WholeGeometry{1024, 16, 256} << GeometryValue::Sectors;
    QTest::newRow("65536 cylinders") << WholeGeometry{65536, 16, 63} << GeometryValue::Cylinders;
}

void TestEmulators::qemuRefusesPastItsLimit()
{
    QFETCH(WholeGeometry, geometry);
    QFETCH(GeometryValue, value);
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Qemu, geometry, rawImage(Classic));
    QCOMPARE(row.verdict.kind, VerdictKind::Refuses);
    QCOMPARE(row.verdict.value, value);
    const QemuRun run = runQemu(row.lines);
    QVERIFY2(run.started, "qemu-system-i386 did not start");
    const QString message = calc::refusalMessage(Emulator::Qemu, value, row.verdict.given);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors + u" lacks "_s + message));
    QVERIFY(calc::verdictSentence(row).contains(message));
}

void TestEmulators::bochsTakesTheLines_data()
{
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<VerdictKind>("kind");
    QTest::addColumn<WholeGeometry>("taken");

    QTest::newRow("1024/16/63") << Classic << Classic << VerdictKind::Takes << Classic;
    QTest::newRow("16383/16/63") << AtaLargest << AtaLargest << VerdictKind::Takes << AtaLargest;
    QTest::newRow("615/4/17") << Mfm << Mfm << VerdictKind::Takes << Mfm;
    QTest::newRow("987/17/63: the nearest with 16 heads")
        << SeventeenHeads << SeventeenHeads << VerdictKind::Refuses << WholeGeometry{1048, 16, 63};
    QTest::newRow("2080/255/63: the nearest with 16 heads, as many sectors")
        << WholeGeometry{2080, 255, 63} << WholeGeometry{2080, 255, 63} << VerdictKind::Refuses
        << WholeGeometry{33150, 16, 63};
    QTest::newRow("2080/255/63 on 2080/16/63: 16 heads, as many cylinders as fit")
        << WholeGeometry{2080, 255, 63} << WholeGeometry{2080, 16, 63} << VerdictKind::Refuses
        << WholeGeometry{2080, 16, 63};
    QTest::newRow("65535/16/255: the nearest with 63 sectors")
        << VhdLargest << VhdLargest << VerdictKind::Refuses << WholeGeometry{262143, 16, 63};
    QTest::newRow("1025/16/63 on 1024/16/63: the largest that fits")
        << OneCylinderMore << Classic << VerdictKind::RefusesLarger << Classic;
    QTest::newRow("1000/16/63 on 1024/16/63: extra data")
        << WholeGeometry{1000, 16, 63} << Classic << VerdictKind::SizeDiffers
        << WholeGeometry{1000, 16, 63};
}

void TestEmulators::bochsTakesTheLines()
{
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    QFETCH(VerdictKind, kind);
    QFETCH(WholeGeometry, taken);
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Bochs, geometry, rawImage(image));
    QCOMPARE(row.verdict.kind, kind);
    const BochsRun run = runBochs(row.linesToUse());
    const QString used
        = u"ata0-0: using specified geometry: CHS=%1/%2/%3 (sector size=512)"_s.arg(taken.cylinders)
              .arg(taken.heads)
              .arg(taken.sectors);
    QVERIFY2(run.log.contains(used), qPrintable(run.log + run.output));
    QVERIFY2(!run.log.contains(u"PANIC"_s), qPrintable(run.log));
    QCOMPARE(run.log.contains(u"extra data outside of CHS address range"_s),
             bytesOf(taken) < bytesOf(image));
}

void TestEmulators::bochsRefusesPastItsLimit()
{
    const calc::EmulatorRow row
        = calc::emulatorRow(Emulator::Bochs, SeventeenHeads, rawImage(SeventeenHeads));
    const BochsRun run = runBochs(row.lines);
    const QString message = calc::refusalMessage(Emulator::Bochs, GeometryValue::Heads, 17);
    QCOMPARE(message,
             u"numerical parameter 'heads' was set to 17, which is out of range 0 to 16"_s);
    QVERIFY2(run.output.contains(message), qPrintable(run.output));
}

void TestEmulators::bochsRefusesALargerGeometry()
{
    const calc::EmulatorRow row
        = calc::emulatorRow(Emulator::Bochs, OneCylinderMore, rawImage(Classic));
    QCOMPARE(row.verdict.kind, VerdictKind::RefusesLarger);
    const BochsRun run = runBochs(row.lines);
    QVERIFY2(run.log.contains(u"CHS=1025/16/63"_s), qPrintable(run.log));
    const QString panic = QString::fromUtf8(calc::emulatorFacts(Emulator::Bochs).largerRefusal);
    QVERIFY2(run.log.contains(panic), qPrintable(run.log));
}

void TestEmulators::bochsTakesAVhdsFooterGeometry()
{
    const QString path = m_dir.filePath(u"platte.vhd"_s);
    QFile::remove(path);
    QFile::remove(path + u".lock"_s);
    QVERIFY(tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, u"vpc"_s, path, u"504M"_s}));
    const calc::EmulatorImage image{path, calc::ImageFileFormat::Vhd, bytesOf(Classic), Classic};
    const WholeGeometry other{1000, 16, 63};
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Bochs, other, image);
    QCOMPARE(row.verdict.kind, VerdictKind::TakesFooterGeometry);
    QVERIFY(row.lines.join(u' ').contains(u"mode=vpc, cylinders=1000"_s));
    const BochsRun run = runBochs(row.lines);
    QVERIFY2(run.log.contains(u"ata0-0: image geometry: CHS=1024/16/63"_s), qPrintable(run.log));
    QVERIFY(calc::verdictSentence(row).contains(u"(1024/16/63)"_s));
}

void TestEmulators::dosBoxMountsTheImage_data()
{
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    for (const WholeGeometry &g : {Classic, AtaLargest, Mfm, SeventeenHeads, VhdLargest})
        QTest::addRow("%u/%u/%u", g.cylinders, g.heads, g.sectors) << g << g;
    QTest::newRow("1025/16/63 on 1024/16/63: nothing checked") << OneCylinderMore << Classic;
}

// DOSBox echoes no geometry: its order is checked by linesFollowEachOrder;
// here the mount must succeed with the very line.
void TestEmulators::dosBoxMountsTheImage()
{
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::DosBox, geometry, rawImage(image));
    const QString drive = m_dir.filePath(u"c"_s);
    QDir().mkpath(drive);
    QFile::remove(drive + u"/OUT.TXT"_s);
    QProcess dosBox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_dir.path()); // its own config file goes here
    environment.insert(u"SDL_VIDEODRIVER"_s, u"dummy"_s);
    environment.insert(u"SDL_AUDIODRIVER"_s, u"dummy"_s);
    dosBox.setProcessEnvironment(environment);
    dosBox.start(u"dosbox"_s,
                 {u"-noconsole"_s, u"-c"_s, u"mount c "_s + drive, u"-c"_s,
                  row.linesToUse().join(u' ') + u" > c:\\out.txt"_s, u"-c"_s, u"exit"_s});
    QVERIFY(dosBox.waitForStarted());
    QVERIFY(dosBox.waitForFinished(EmulatorTimeout));
    QFile out(drive + u"/OUT.TXT"_s);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString said = QString::fromLatin1(out.readAll()).trimmed();
    QCOMPARE(said, u"Drive number 2 mounted as "_s + m_dir.filePath(u"platte.img"_s));
}

void TestEmulators::chdmanTakesTheGeometry_data()
{
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<VerdictKind>("kind");
    // chdman reads and compresses every byte: small disks keep this quick.
    QTest::newRow("615/4/17") << Mfm << Mfm << VerdictKind::Takes;
    QTest::newRow("20/17/63: 17 heads")
        << WholeGeometry{20, 17, 63} << WholeGeometry{20, 17, 63} << VerdictKind::Takes;
    QTest::newRow("4/300/63: 300 heads")
        << WholeGeometry{4, 300, 63} << WholeGeometry{4, 300, 63} << VerdictKind::Takes;
    QTest::newRow("615/4/17 on 100/4/17: padded")
        << Mfm << WholeGeometry{100, 4, 17} << VerdictKind::CutsOrPadsData;
    QTest::newRow("100/4/17 on 615/4/17: cut")
        << WholeGeometry{100, 4, 17} << Mfm << VerdictKind::CutsOrPadsData;
}

void TestEmulators::chdmanTakesTheGeometry()
{
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    QFETCH(VerdictKind, kind);
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Chdman, geometry, rawImage(image));
    QCOMPARE(row.verdict.kind, kind);
    QFile::remove(m_dir.filePath(u"platte.chd"_s));
    QStringList arguments = words(row.lines);
    QCOMPARE(arguments.takeFirst(), u"chdman"_s);
    QVERIFY(tools::run(u"chdman"_s, arguments).ok);
    const tools::Run info
        = tools::run(u"chdman"_s, {u"info"_s, u"-i"_s, m_dir.filePath(u"platte.chd"_s)});
    QVERIFY(info.ok);
    const QString expected = u"CYLS:%1,HEADS:%2,SECS:%3,BPS:512"_s.arg(geometry.cylinders)
                                 .arg(geometry.heads)
                                 .arg(geometry.sectors);
    QVERIFY2(info.output.contains(expected.toUtf8()), info.output.constData());
    QVERIFY(info.output.contains(
        u"Logical size: %1 bytes"_s
            .arg(QLocale(QLocale::English).toString(qulonglong(bytesOf(geometry))))
            .toUtf8()));
}

QTEST_GUILESS_MAIN(TestEmulators)
#include "tst_emulators.moc"
