// SPDX-License-Identifier: GPL-3.0-or-later
// "Im Emulator prüfen" against the real QEMU 7.2, Bochs 2.7 and DOSBox 0.74:
// the probe boot sector booted under the program's own lines for geometries
// across each limit, and what the BIOS told the guest compared with what the
// row promised; containers named in their own format; paths that need
// quoting; the image's bytes unchanged; and the sentences for an emulator
// that is missing, hangs or refuses.
#include "calc/emulators.h"
#include "calc/emulators_report.h"
#include "image/emulator_check/emulator_check.h"
#include "image/emulator_check/probe_sector.h"
#include "image/emulator_check/process_runner.h"
#include "image/platform/platform.h"
#include "image_tools.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using calc::CheckOutcome;
using calc::Emulator;
using calc::WholeGeometry;

Q_DECLARE_METATYPE(Emulator)
Q_DECLARE_METATYPE(WholeGeometry)

namespace {

// Generous: each boot answers in about a second, but the machine may be busy.
constexpr int CheckTimeout = 120000;

QByteArray sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

// What a large sparse image shows of a change: its first and last MiB,
// its size and when it was written; the whole SHA-256 is taken of small ones.
QByteArray fingerprint(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    hash.addData(file.read(1 << 20));
    file.seek(std::max<qint64>(0, file.size() - (1 << 20)));
    hash.addData(file.read(1 << 20));
    const QFileInfo info(path);
    return hash.result() + QByteArray::number(info.size()) + ' '
           + info.lastModified().toString(Qt::ISODateWithMs).toUtf8();
}

// Data in the first and the last sector, as a user's disk has.
bool markSectors(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray first(512, 'F');
    const QByteArray last(512, 'L');
    return file.write(first) == 512 && file.seek(file.size() - 512) && file.write(last) == 512;
}

// A dynamic VHD of footer's bytes whose footer and its copy say footer: a
// geometry qemu-img does not write itself (it keeps 16 heads).
bool makeVhd(const QString &path, const WholeGeometry &footer)
{
    const qint64 bytes = qint64(footer.sectorCount() * calc::SectorBytes);
    if (!tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, u"vpc"_s, u"-o"_s, u"force_size=on"_s, path,
                         QString::number(bytes)}))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (const qint64 at : {qint64(0), file.size() - 512}) {
        file.seek(at);
        QByteArray sector = file.read(512);
        sector[56] = char(footer.cylinders >> 8);
        sector[57] = char(footer.cylinders & 0xff);
        sector[58] = char(footer.heads);
        sector[59] = char(footer.sectors);
        quint32 sum = 0;
        for (int i = 0; i < 512; ++i)
            sum += (i >= 64 && i < 68) ? 0 : quint8(sector[i]);
        sum = ~sum;
        for (int i = 0; i < 4; ++i)
            sector[64 + i] = char(sum >> (24 - 8 * i));
        if (!file.seek(at) || file.write(sector) != 512)
            return false;
    }
    return file.flush();
}

// A sparse file and its folder at a name that may hold bytes that are no UTF-8.
bool makeNamed(const QString &path, qint64 bytes)
{
    const QByteArray name = image::platform::nameForSystem(path);
    const QByteArray folder = name.left(name.lastIndexOf('/'));
    ::mkdir(folder.constData(), 0755);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, bytes) == 0;
    return ::close(fd) == 0 && sized;
}

// Removes what makeNamed made: QTemporaryDir cannot name such bytes.
void removeNamed(const QString &path)
{
    const QByteArray name = image::platform::nameForSystem(path);
    ::unlink(name.constData());
    ::rmdir(name.left(name.lastIndexOf('/')).constData());
}

// A stand-in for an emulator: a shell script.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestEmulatorCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void probeAnswerIsRead();
    void posixWordsAreTheShells();
    void guestSeesWhatTheRowSays_data();
    void guestSeesWhatTheRowSays();
    void containersInTheirOwnFormat_data();
    void containersInTheirOwnFormat();
    void containersTakeAGuestsWrites_data();
    void containersTakeAGuestsWrites();
    void pathsOpenAsPrinted_data();
    void pathsOpenAsPrinted();
    void qemuLinesPasteIntoSh_data();
    void qemuLinesPasteIntoSh();
    void aByteThatIsNoUtf8_data();
    void aByteThatIsNoUtf8();
    void aQuoteBochsCannotRead_data();
    void aQuoteBochsCannotRead();
    void sentencesWhenItCannot_data();
    void sentencesWhenItCannot();

private:
    QTemporaryDir m_dir;
};

void TestEmulatorCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SKIP_WITHOUT_LINUX_PEER("the emulators");
}

void TestEmulatorCheck::probeAnswerIsRead()
{
    const auto view = image::probeAnswer(
        "ORBEK-PROBE 1 A08 CF=00 AX=0000 CX=FEFF DX=0F01 A41 CF=00 AX=3000 BX=AA55 CX=0007 A48 "
        "CF=00 AX=0000 FL=0002 CY=00000400 HD=00000010 SP=0000003F TS=00000000000FC000 END");
    QVERIFY(view);
    QCOMPARE(view->chs, (WholeGeometry{1023, 16, 63}));
    QCOMPARE(view->lbaSectors, std::optional<std::uint64_t>(1032192));
    const auto noExtensions = image::probeAnswer(
        "ORBEK-PROBE 1 A08 CF=00 AX=0000 CX=1F3F DX=0F01 A41 CF=01 AX=FF00 BX=55AA CX=1F3F A48 "
        "CF=01 AX=FF00 FL=0000 CY=00000000 HD=00000000 SP=00000000 TS=0000000000000000 END");
    QVERIFY(noExtensions);
    QCOMPARE(noExtensions->chs, (WholeGeometry{32, 16, 63}));
    QVERIFY(!noExtensions->lbaSectors);
    QVERIFY(!image::probeAnswer("ORBEK-PROBE 1 A08 CF=00"));
}

void TestEmulatorCheck::posixWordsAreTheShells()
{
    const QStringList lines{u"-drive 'file=/a b/it'\\''s,,x.img,if=none' \\"_s,
                            u"-device ide-hd,drive=hd0"_s};
    QCOMPARE(image::posixWords(lines), (QStringList{u"-drive"_s, u"file=/a b/it's,,x.img,if=none"_s,
                                                    u"-device"_s, u"ide-hd,drive=hd0"_s}));
    const tools::Run sh = tools::run(u"sh"_s, {u"-c"_s, u"printf '%s\\n' "_s + lines.join(u'\n')});
    QCOMPARE(QString::fromUtf8(sh.output).trimmed().split(u'\n'), image::posixWords(lines));
}

void TestEmulatorCheck::guestSeesWhatTheRowSays_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<WholeGeometry>("geometry");
    QTest::addColumn<WholeGeometry>("image");
    QTest::addColumn<bool>("vhd"); // the image a VHD whose footer says its geometry
    const std::initializer_list<std::pair<const char *, std::pair<WholeGeometry, WholeGeometry>>>
        cases{
            {"1024/16/63", {{1024, 16, 63}, {1024, 16, 63}}},
            {"1000/16/63", {{1000, 16, 63}, {1000, 16, 63}}},
            {"2080/16/63: past 1024 cylinders", {{2080, 16, 63}, {2080, 16, 63}}},
            {"1025/16/63", {{1025, 16, 63}, {1025, 16, 63}}},
            {"987/17/63: past 16 heads", {{987, 17, 63}, {987, 17, 63}}},
            {"520/64/32: 64 heads", {{520, 64, 32}, {520, 64, 32}}},
            {"100/256/63: 256 heads", {{100, 256, 63}, {100, 256, 63}}},
            {"2/16/63: a file DOSBox takes for a floppy", {{2, 16, 63}, {2, 16, 63}}},
            {"90/64/1: 2880 KiB, a floppy's size", {{90, 64, 1}, {90, 64, 1}}},
            {"1024/16/64: past 63 sectors", {{1024, 16, 64}, {1024, 16, 64}}},
            {"65535/16/255: the marker, on a 1024/16/63 image", {{65535, 16, 255}, {1024, 16, 63}}},
            {"1024/16/63 on a smaller image", {{1024, 16, 63}, {1000, 16, 63}}},
            {"1000/16/63 on a larger image", {{1000, 16, 63}, {1024, 16, 63}}},
        };
    for (const auto &[name, geometries] : cases) {
        for (Emulator emulator : {Emulator::Qemu, Emulator::Bochs, Emulator::DosBox}) {
            QTest::addRow("%s %s", qPrintable(calc::emulatorTitle(emulator)), name)
                << emulator << geometries.first << geometries.second << false;
        }
    }
    // Bochs takes the footer's geometry at mode=vpc, even under the nearest lines.
    const std::initializer_list<std::pair<const char *, std::pair<WholeGeometry, WholeGeometry>>>
        footers{
            {"66/255/63 on a VHD whose footer says so", {{66, 255, 63}, {66, 255, 63}}},
            {"1051/16/63 on a VHD whose footer says 66/255/63", {{1051, 16, 63}, {66, 255, 63}}},
            {"1000/128/63 on a VHD whose footer says 500/128/63",
             {{1000, 128, 63}, {500, 128, 63}}},
            {"2000/255/63 on a VHD whose footer says so", {{2000, 255, 63}, {2000, 255, 63}}},
        };
    for (const auto &[name, geometries] : footers) {
        for (Emulator emulator : {Emulator::Qemu, Emulator::Bochs}) {
            QTest::addRow("%s %s", qPrintable(calc::emulatorTitle(emulator)), name)
                << emulator << geometries.first << geometries.second << true;
        }
    }
}

// The table the closing note shows: geometry × emulator → promise → seen.
void TestEmulatorCheck::guestSeesWhatTheRowSays()
{
    QFETCH(Emulator, emulator);
    QFETCH(WholeGeometry, geometry);
    QFETCH(WholeGeometry, image);
    QFETCH(bool, vhd);
    const QString path = m_dir.filePath(vhd ? u"platte.vhd"_s : u"platte.img"_s);
    QFile::remove(path);
    if (vhd) {
        QVERIFY(makeVhd(path, image));
    } else {
        QVERIFY(tools::makeSparse(path, qint64(image.sectorCount() * calc::SectorBytes)));
        QVERIFY(markSectors(path));
    }
    const QByteArray before = fingerprint(path);
    calc::EmulatorImage disk{path, vhd ? calc::ImageFileFormat::Vhd : calc::ImageFileFormat::Raw,
                             image.sectorCount() * calc::SectorBytes};
    if (vhd)
        disk.footerGeometry = image;
    const calc::GuestCheck check
        = image::checkEmulator(emulator, geometry, disk, {.timeoutMs = CheckTimeout});
    const calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, disk);
    qInfo("%s | %s | %s", qPrintable(row.linesToUse().join(u" ")),
          qPrintable(calc::verdictSentence(row)), qPrintable(calc::checkSentence(check)));
    QCOMPARE(check.outcome, CheckOutcome::AsPromised);
    QCOMPARE(fingerprint(path), before);
    QVERIFY(!QFile::exists(path + u".lock"_s));
}

void TestEmulatorCheck::containersInTheirOwnFormat_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<QString>("format");
    QTest::addColumn<calc::ImageFileFormat>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("QEMU, VMDK") << Emulator::Qemu << u"vmdk"_s << calc::ImageFileFormat::Vmdk
                                << u"format=vmdk"_s;
    QTest::newRow("QEMU, VDI") << Emulator::Qemu << u"vdi"_s << calc::ImageFileFormat::Vdi
                               << u"format=vdi"_s;
    QTest::newRow("Bochs, VMDK") << Emulator::Bochs << u"vmdk"_s << calc::ImageFileFormat::Vmdk
                                 << u"mode=vmware4"_s;
    QTest::newRow("Bochs, VDI") << Emulator::Bochs << u"vdi"_s << calc::ImageFileFormat::Vdi
                                << u"mode=vbox"_s;
    QTest::newRow("QEMU, VHDX") << Emulator::Qemu << u"vhdx"_s << calc::ImageFileFormat::Vhdx
                                << u"format=vhdx"_s;
    QTest::newRow("QEMU, QED") << Emulator::Qemu << u"qed"_s << calc::ImageFileFormat::Qed
                               << u"format=qed"_s;
    if (QByteArrayView(QTest::currentTestFunction()) != "containersInTheirOwnFormat")
        return;
    QTest::newRow("QEMU, VHD") << Emulator::Qemu << u"vpc"_s << calc::ImageFileFormat::Vhd
                               << u"format=vpc"_s;
    QTest::newRow("Bochs, VHD: the footer's geometry")
        << Emulator::Bochs << u"vpc"_s << calc::ImageFileFormat::Vhd << u"mode=vpc"_s;
    QTest::newRow("DOSBox, VMDK: converted first, in the check too")
        << Emulator::DosBox << u"vmdk"_s << calc::ImageFileFormat::Vmdk
        << u"qemu-img convert -f vmdk -O raw"_s;
    QTest::newRow("Bochs, qcow2: converted first, in the check too")
        << Emulator::Bochs << u"qcow2"_s << calc::ImageFileFormat::Qcow2
        << u"qemu-img convert -f qcow2 -O raw"_s;
}

// Booted through the lines, the container is read as what it is, and stays
// whole for qemu-img.
void TestEmulatorCheck::containersInTheirOwnFormat()
{
    QFETCH(Emulator, emulator);
    QFETCH(QString, format);
    QFETCH(calc::ImageFileFormat, kind);
    QFETCH(QString, named);
    const WholeGeometry geometry{1024, 16, 63};
    const QString path = m_dir.filePath(u"platte."_s + format);
    QFile::remove(path);
    QVERIFY(tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, format, path,
                            QString::number(geometry.sectorCount() * calc::SectorBytes)}));
    calc::EmulatorImage disk{path, kind, geometry.sectorCount() * calc::SectorBytes};
    if (kind == calc::ImageFileFormat::Vhd)
        disk.footerGeometry = geometry; // what qemu-img writes for 504 MiB
    const calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, disk);
    QVERIFY2(row.linesToUse().join(u' ').contains(named), qPrintable(row.linesToUse().join(u' ')));
    const QByteArray before = sha256(path);
    const calc::GuestCheck check
        = image::checkEmulator(emulator, geometry, disk, {.timeoutMs = CheckTimeout});
    QVERIFY2(check.outcome == CheckOutcome::AsPromised, qPrintable(calc::checkSentence(check)));
    QCOMPARE(sha256(path), before);
    if (kind != calc::ImageFileFormat::Vhd)
        QVERIFY(tools::qemuImg({u"check"_s, u"-q"_s, u"-f"_s, format, path}));
}

void TestEmulatorCheck::containersTakeAGuestsWrites_data()
{
    containersInTheirOwnFormat_data(); // qemu-img checks no VHD: the VHD rows are left out
}

// The probe told to write its line onto the disk at 0/0/1 and 1/0/1, booted
// under the very lines: the container stays whole for qemu-img and holds
// both sectors where a raw disk would.
void TestEmulatorCheck::containersTakeAGuestsWrites()
{
    QFETCH(Emulator, emulator);
    QFETCH(QString, format);
    QFETCH(calc::ImageFileFormat, kind);
    const WholeGeometry geometry{20, 16, 63};
    const qint64 bytes = qint64(geometry.sectorCount() * calc::SectorBytes);
    const QString path = m_dir.filePath(u"written."_s + format);
    QFile::remove(path);
    QFile::remove(path + u".lock"_s);
    QVERIFY(tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, format, path, QString::number(bytes)}));
    const QStringList lines
        = calc::emulatorRow(emulator, geometry, {path, kind, quint64(bytes)}, calc::Shell::Posix)
              .linesToUse();
    const QString floppy = m_dir.filePath(u"writer.img"_s);
    QFile writer(floppy);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray sector = image::probeSector();
    sector[509] = 1;
    QVERIFY(writer.write(sector) == 512 && writer.resize(1474560));
    writer.close();
    const QString serial = m_dir.filePath(u"writer.txt"_s);
    QFile::remove(serial);
    image::ProcessRequest request;
    request.timeoutMs = CheckTimeout;
    request.workingDirectory = m_dir.path();
    if (emulator == Emulator::Qemu) {
        request.program = u"qemu-system-i386"_s;
        request.arguments
            = QStringList{u"-nodefaults"_s, u"-display"_s,
                          u"none"_s,        u"-no-reboot"_s,
                          u"-serial"_s,     u"file:"_s + serial,
                          u"-device"_s,     u"isa-debug-exit,iobase=0xf4,iosize=0x04"_s,
                          u"-drive"_s,      u"file="_s + floppy + u",if=floppy,format=raw"_s,
                          u"-boot"_s,       u"a"_s}
              + image::posixWords(lines);
    } else {
        const QString rc = m_dir.filePath(u"writer-bochsrc"_s);
        QFile config(rc);
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("romimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
                     "vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest\n"
                     "display_library: term\nlog: /dev/null\nboot: floppy\n"
                     "floppya: 1_44=\""
                     + floppy.toUtf8() + "\", status=inserted\n" + lines.join(u'\n').toUtf8()
                     + "\n");
        config.close();
        request.program = u"bochs"_s;
        request.arguments = {u"-q"_s, u"-f"_s, rc};
        request.input = "c\n"; // its debugger goes on
    }
    request.done = [] { return false; }; // the probe ends it, through its exit port
    const image::ProcessRun run = image::runUntil(request);
    QVERIFY2(run.started && !run.timedOut, qPrintable(run.output));
    QVERIFY(!QFile::exists(path + u".lock"_s)); // Bochs ended as a user ends it
    QVERIFY2(tools::qemuImg({u"check"_s, u"-q"_s, u"-f"_s, format, path}), qPrintable(path));
    const QString raw = m_dir.filePath(u"written.raw"_s);
    QFile::remove(raw);
    QVERIFY(tools::qemuImg({u"convert"_s, u"-f"_s, format, u"-O"_s, u"raw"_s, path, raw}));
    QFile disk(raw);
    QVERIFY(disk.open(QIODevice::ReadOnly));
    QVERIFY(disk.read(512).startsWith("ORBEK-PROBE 1"));
    QVERIFY(disk.seek(qint64(geometry.heads) * geometry.sectors * 512));
    QVERIFY(disk.read(512).startsWith("ORBEK-PROBE 1"));
}

void TestEmulatorCheck::pathsOpenAsPrinted_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("relative"); // the path as typed in the image's parent folder
    for (Emulator emulator : {Emulator::Qemu, Emulator::Bochs, Emulator::DosBox}) {
        for (const QString &folder : {u"mit Leerzeichen"_s, u"a,b"_s, u"Größe"_s})
            QTest::addRow("%s in %s", qPrintable(calc::emulatorTitle(emulator)), qPrintable(folder))
                << emulator << folder << false;
        QTest::addRow("%s, a relative path", qPrintable(calc::emulatorTitle(emulator)))
            << emulator << u"relativ"_s << true;
    }
    // DOSBox's quotes cannot hold a quote.
    QTest::newRow("QEMU, a quote") << Emulator::Qemu << u"it's \"so\""_s << false;
    QTest::newRow("Bochs, a single quote") << Emulator::Bochs << u"it's"_s << false;
    QTest::newRow("DOSBox, a quote without a blank")
        << Emulator::DosBox << u"it's \"so\""_s.remove(u' ') << false;
}

// Bochs's path="..." cannot hold a double quote: the check sees the guest
// without a disk, and the verdict says so beforehand.
void TestEmulatorCheck::aQuoteBochsCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("in the folder") << u"a\"b/platte.img"_s;
    QTest::newRow("in the file's name") << u"q/q\"uote.img"_s;
}

void TestEmulatorCheck::aQuoteBochsCannotRead()
{
    QFETCH(QString, name);
    const WholeGeometry geometry{100, 16, 63};
    const QString path = m_dir.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(tools::makeSparse(path, qint64(geometry.sectorCount() * calc::SectorBytes)));
    const calc::EmulatorImage disk{path, calc::ImageFileFormat::Raw,
                                   geometry.sectorCount() * calc::SectorBytes};
    const calc::EmulatorRow row = calc::emulatorRow(Emulator::Bochs, geometry, disk);
    QVERIFY(row.verdict.pathUnwritable);
    QVERIFY(calc::verdictSentence(row).contains(u"Den Pfad liest Bochs 2.7 nicht"_s));
    const calc::GuestCheck check
        = image::checkEmulator(Emulator::Bochs, geometry, disk, {.timeoutMs = CheckTimeout});
    QCOMPARE(check.outcome, CheckOutcome::Differs);
    QVERIFY2(calc::checkSentence(check).contains(u"DOS sieht keine Platte"_s),
             qPrintable(calc::checkSentence(check)));
}

void TestEmulatorCheck::pathsOpenAsPrinted()
{
    QFETCH(Emulator, emulator);
    QFETCH(QString, folder);
    QFETCH(bool, relative);
    const WholeGeometry geometry{100, 16, 63};
    QVERIFY(QDir(m_dir.path()).mkpath(folder));
    const QString path = m_dir.filePath(folder + u"/platte.img"_s);
    QFile::remove(path);
    QVERIFY(tools::makeSparse(path, qint64(geometry.sectorCount() * calc::SectorBytes)));
    QVERIFY(markSectors(path));
    const QByteArray before = sha256(path);
    const QString typed = relative ? folder + u"/platte.img"_s : path;
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const calc::EmulatorImage disk{typed, calc::ImageFileFormat::Raw,
                                   geometry.sectorCount() * calc::SectorBytes};
    const calc::GuestCheck check
        = image::checkEmulator(emulator, geometry, disk, {.timeoutMs = CheckTimeout});
    QVERIFY(QDir::setCurrent(current));
    QVERIFY2(check.outcome == CheckOutcome::AsPromised, qPrintable(calc::checkSentence(check)));
    QCOMPARE(sha256(path), before);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{u"platte.img"_s});
}

// The QEMU lines as printed, pasted into sh: QEMU opens the very file.
void TestEmulatorCheck::qemuLinesPasteIntoSh_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shell");
    for (const QString &shell : {u"sh"_s, u"bash"_s}) {
        QTest::addRow("quotes, a comma, an umlaut; %s", qPrintable(shell))
            << u"sh's, \"Ordner\" ä"_s << shell;
        QTest::addRow("a byte that is no UTF-8, a %%; %s", qPrintable(shell))
            << u"na"_s + QChar(0xdcff) + u"me 100%"_s << shell;
    }
}

void TestEmulatorCheck::qemuLinesPasteIntoSh()
{
    QFETCH(QString, folder);
    QFETCH(QString, shell);
    const WholeGeometry geometry{100, 16, 63};
    const QString path = m_dir.filePath(folder + u"/platte.img"_s);
    QVERIFY(makeNamed(path, qint64(geometry.sectorCount() * calc::SectorBytes)));
    const calc::EmulatorImage disk{path, calc::ImageFileFormat::Raw,
                                   geometry.sectorCount() * calc::SectorBytes};
    const QStringList lines
        = calc::emulatorRow(Emulator::Qemu, geometry, disk, calc::Shell::Posix).linesToUse();
    const tools::Run qemu
        = tools::run(shell, {u"-c"_s, u"printf 'info block\\nquit\\n' | qemu-system-i386 -S "
                                      "-nodefaults -display none -monitor stdio "_s
                                          + lines.join(u'\n')});
    removeNamed(path);
    QVERIFY2(qemu.ok, qemu.output.constData());
    QVERIFY2(qemu.output.contains("): " + image::platform::nameForSystem(path) + " (raw)"),
             qemu.output.constData());
}

void TestEmulatorCheck::aByteThatIsNoUtf8_data()
{
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<CheckOutcome>("outcome");
    QTest::newRow("QEMU: sh's printf writes the byte")
        << Emulator::Qemu << CheckOutcome::AsPromised;
    QTest::newRow("Bochs: its line cannot") << Emulator::Bochs << CheckOutcome::NotChecked;
    QTest::newRow("DOSBox: its line cannot") << Emulator::DosBox << CheckOutcome::NotChecked;
}

// A file whose name holds a byte that is no UTF-8: found, and opened by the
// very bytes, or the verdict says the line cannot name it.
void TestEmulatorCheck::aByteThatIsNoUtf8()
{
    QFETCH(Emulator, emulator);
    QFETCH(CheckOutcome, outcome);
    const WholeGeometry geometry{100, 16, 63};
    const QString path = m_dir.filePath(u"na"_s + QChar(0xdcff) + u"me.img"_s);
    QVERIFY(makeNamed(path, qint64(geometry.sectorCount() * calc::SectorBytes)));
    const calc::EmulatorImage disk{path, calc::ImageFileFormat::Raw,
                                   geometry.sectorCount() * calc::SectorBytes};
    const calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, disk, calc::Shell::Posix);
    QCOMPARE(row.verdict.pathNotText, outcome == CheckOutcome::NotChecked);
    QCOMPARE(calc::verdictSentence(row).contains(u"Den Pfad kann diese Zeile nicht tragen"_s),
             outcome == CheckOutcome::NotChecked);
    const calc::GuestCheck check
        = image::checkEmulator(emulator, geometry, disk, {.timeoutMs = CheckTimeout});
    removeNamed(path);
    QVERIFY2(check.outcome == outcome, qPrintable(calc::checkSentence(check)));
}

void TestEmulatorCheck::sentencesWhenItCannot_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: not installed
    QTest::addColumn<CheckOutcome>("outcome");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("not installed") << QByteArray() << CheckOutcome::NotInstalled
                                   << u"QEMU 7.2 ist hier nicht installiert; nichts geprüft."_s;
    QTest::newRow("hangs: ended by its process id")
        << QByteArray("exec sleep 600") << CheckOutcome::TimedOut
        << u"QEMU 7.2 hat in der Frist nicht geantwortet und wurde beendet."_s;
    QTest::newRow("refuses")
        << QByteArray("echo 'qemu: heads must be between 1 and 16' >&2; exit 1")
        << CheckOutcome::Failed
        << u"QEMU 7.2 hat den Prüfsektor nicht gestartet („qemu: heads must be between 1 and "
           "16“)."_s;
}

void TestEmulatorCheck::sentencesWhenItCannot()
{
    QFETCH(QByteArray, body);
    QFETCH(CheckOutcome, outcome);
    QFETCH(QString, sentence);
    const WholeGeometry geometry{100, 16, 63};
    const QString path = m_dir.filePath(u"platte.img"_s);
    QFile::remove(path);
    QVERIFY(tools::makeSparse(path, qint64(geometry.sectorCount() * calc::SectorBytes)));
    // The time bound is what a hang meets; the others end by themselves well within it.
    image::CheckOptions options{.timeoutMs
                                = outcome == CheckOutcome::TimedOut ? 1000 : CheckTimeout};
    options.qemu
        = body.isEmpty()
              ? m_dir.filePath(u"kein-qemu"_s)
              : script(m_dir, u"qemu-%1"_s.arg(QString::fromUtf8(QTest::currentDataTag()).left(4)),
                       body);
    QDeadlineTimer bound(CheckTimeout * 2);
    const calc::GuestCheck check = image::checkEmulator(
        Emulator::Qemu, geometry,
        {path, calc::ImageFileFormat::Raw, geometry.sectorCount() * calc::SectorBytes}, options);
    QVERIFY(!bound.hasExpired());
    QCOMPARE(check.outcome, outcome);
    QCOMPARE(calc::checkSentence(check), sentence);
}

QTEST_GUILESS_MAIN(TestEmulatorCheck)
#include "tst_emulator_check.moc"
