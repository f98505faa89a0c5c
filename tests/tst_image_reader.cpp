// SPDX-License-Identifier: GPL-3.0-or-later
// Inspecting disk images that Debian's qemu-img, fdisk, sfdisk and mkfs.fat
// made, whole and damaged: format, size, the geometries recorded and what
// disagrees. Prints how long large images take; asserts no times.
#include "image_report.h"
#include "image_tools.h"
#include "inspection.h"
#include "vhd.h"

#include <numbers.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

using image::FindingKind;
using image::Format;

namespace {

constexpr qint64 Disk1024x16x63 = 1024LL * 16 * 63 * 512; // 528482304
constexpr qint64 Disk200x255x63 = 200LL * 255 * 63 * 512;

QList<int> kinds(std::initializer_list<FindingKind> list)
{
    QList<int> result;
    for (FindingKind kind : list)
        result << int(kind);
    std::sort(result.begin(), result.end());
    return result;
}

QList<int> kindsFound(const image::Inspection &inspection)
{
    QList<int> result;
    for (const image::Finding &finding : inspection.findings)
        result << int(finding.kind);
    std::sort(result.begin(), result.end());
    return result;
}

QStringList geometriesFound(const image::Inspection &inspection)
{
    QStringList result;
    for (const image::RecordedGeometry &entry : inspection.geometries)
        result << entry.label + u' ' + image::geometryText(entry.geometry);
    return result;
}

QString findingTexts(const image::Inspection &inspection)
{
    QStringList texts;
    for (const image::Finding &finding : inspection.findings)
        texts << image::findingSentence(finding, inspection);
    return texts.join(u'\n');
}

std::int64_t be64At(const QString &path, std::int64_t at)
{
    const QByteArray bytes = tools::bytesAt(path, at, 8);
    return bytes.size() == 8 ? qFromBigEndian<qint64>(bytes.constData()) : -1;
}

QByteArray be32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Makes a VHD structure's checksum right again after a change.
bool resum(const QString &path, std::int64_t at, std::size_t length, std::size_t checksumAt)
{
    QByteArray bytes = tools::bytesAt(path, at, qint64(length));
    if (bytes.size() != qsizetype(length))
        return false;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    qToBigEndian(image::vhdChecksum(std::span(data, length), checksumAt),
                 bytes.data() + checksumAt);
    return tools::patch(path, at, bytes);
}

// Changes an image after its tool made it; false if that failed.
using Damage = std::function<bool(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestImageReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void containers_data();
    void containers();
    void partitioned_data();
    void partitioned();
    void damaged_data();
    void damaged();
    void openErrors_data();
    void openErrors();
    void backingFileNamedNotOpened();
    void differencingVhdNamesParent();
    void gptFirstPartitionBootSector();
    void blockDevice();
    void reportRowsInGerman();
    void inspectionTimes();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A raw image of the disk, partitioned by fdisk for heads/sectors (unless
    // heads is 0) with a FAT file system in the partition or on the whole disk
    // recording fatGeometry (if given).
    bool makePartitioned(const QString &file, std::int64_t bytes, int heads, int sectors,
                         const QString &fatGeometry = {}, std::int64_t hidden = -1);

    QTemporaryDir m_dir;
};

void TestImageReader::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_dir.isValid());
}

bool TestImageReader::makePartitioned(const QString &file, std::int64_t bytes, int heads,
                                      int sectors, const QString &fatGeometry, std::int64_t hidden)
{
    QFile::remove(file);
    if (heads == 0) // no partition table: FAT on the whole disk
        return tools::makeFat(file, fatGeometry, bytes / 1024);
    if (!tools::makeSparse(file, bytes) || !tools::partition(file, heads, sectors))
        return false;
    constexpr std::int64_t FirstSector = 2048;
    const std::int64_t kilobytes = (bytes / 512 - FirstSector) / 2;
    return fatGeometry.isEmpty()
           || tools::makeFat(file, fatGeometry, kilobytes, FirstSector, hidden);
}

void TestImageReader::containers_data()
{
    QTest::addColumn<QStringList>("create");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("diskBytes");
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");

    const QString vpc = QStringLiteral("vpc");
    const QString fixed = QStringLiteral("subformat=fixed");
    const QString forced = QStringLiteral("force_size=on");
    const QString forcedFixed = QStringLiteral("subformat=fixed,force_size=on");
    const auto create = [](const QString &format, const QString &options, const QString &size) {
        QStringList arguments{QStringLiteral("-f"), format};
        if (!options.isEmpty())
            arguments << QStringLiteral("-o") << options;
        return arguments << size;
    };
    const QString exact = QString::number(Disk1024x16x63);
    const QString billion = QStringLiteral("1000000000");
    const QStringList footer1024{QStringLiteral("VHD-Fußzeile 1024/16/63")};
    const QStringList footer1938{QStringLiteral("VHD-Fußzeile 1938/16/63")};
    const QStringList marker{QStringLiteral("VHD-Fußzeile 65535/16/255")};

    QTest::newRow("raw of 1024/16/63")
        << create(QStringLiteral("raw"), {}, exact) << int(Format::Raw) << Disk1024x16x63
        << QStringList() << QList<int>();
    QTest::newRow("vpc fixed of 1024/16/63") << create(vpc, fixed, exact) << int(Format::VhdFixed)
                                             << Disk1024x16x63 << footer1024 << QList<int>();
    QTest::newRow("vpc dynamic of 1024/16/63") << create(vpc, {}, exact) << int(Format::VhdDynamic)
                                               << Disk1024x16x63 << footer1024 << QList<int>();
    QTest::newRow("vpc fixed, size rounded up to its geometry")
        << create(vpc, fixed, billion) << int(Format::VhdFixed) << qint64(1000194048) << footer1938
        << QList<int>();
    QTest::newRow("vpc fixed, force_size")
        << create(vpc, forcedFixed, billion) << int(Format::VhdFixed) << qint64(1000000000)
        << marker << kinds({FindingKind::VhdSizeMarker});
    QTest::newRow("vpc dynamic, force_size")
        << create(vpc, forced, billion) << int(Format::VhdDynamic) << qint64(1000000000) << marker
        << kinds({FindingKind::VhdSizeMarker});
    QTest::newRow("qcow2 version 3")
        << create(QStringLiteral("qcow2"), {}, billion) << int(Format::Qcow2) << qint64(1000000000)
        << QStringList() << QList<int>();
    QTest::newRow("qcow2 version 2")
        << create(QStringLiteral("qcow2"), QStringLiteral("compat=0.10"), billion)
        << int(Format::Qcow2) << qint64(1000000000) << QStringList() << QList<int>();
}

void TestImageReader::containers()
{
    QFETCH(QStringList, create);
    QFETCH(int, format);
    QFETCH(qint64, diskBytes);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);

    const QString file = path(QStringLiteral("container"));
    QFile::remove(file);
    QStringList arguments{QStringLiteral("create"), QStringLiteral("-q")};
    arguments << create.mid(0, create.size() - 1) << file << create.last();
    QVERIFY(tools::qemuImg(arguments));

    const image::FileInspection result = image::inspectFile(file);
    QCOMPARE(result.error, image::OpenError::None);
    const image::Inspection &inspection = *result.inspection;
    QCOMPARE(int(inspection.format), format);
    QCOMPARE(inspection.diskBytes, std::uint64_t(diskBytes));
    QCOMPARE(inspection.fileBytes, std::uint64_t(QFileInfo(file).size()));
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
}

void TestImageReader::partitioned_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("heads");
    QTest::addColumn<int>("sectors");
    QTest::addColumn<QString>("fat");
    QTest::addColumn<qint64>("hidden");
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");

    const QString raw = QStringLiteral("raw");
    const QString table1024 = QStringLiteral("Partitionstabelle (MBR) 1024/16/63");
    const QString boot1024 = QStringLiteral("Bootsektor (FAT) 1024/16/63");
    const QString fat16x63 = QStringLiteral("16/63");

    QTest::newRow("fdisk for 16/63") << raw << Disk1024x16x63 << 16 << 63 << QString() << qint64(-1)
                                     << QStringList{table1024} << QList<int>();
    QTest::newRow("fdisk for 255/63")
        << raw << Disk200x255x63 << 255 << 63 << QString() << qint64(-1)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 200/255/63")} << QList<int>();
    QTest::newRow("fdisk for 255/63 on a disk of 1024/16/63")
        << raw << Disk1024x16x63 << 255 << 63 << QString() << qint64(-1)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 64/255/63")}
        << kinds({FindingKind::NotWholeCylinders});
    // Aligned to 1 MiB and ending mid-cylinder: every address has head 0, and
    // any heads x sectors of 1008 fits them; 63 sectors is what tools assume.
    QTest::newRow("fdisk for 16/63, partition ending mid-cylinder")
        << raw << qint64(64 << 20) << 16 << 63 << QString() << qint64(-1)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/16/63")}
        << kinds({FindingKind::NotWholeCylinders});
    QTest::newRow("fdisk and FAT for 16/63")
        << raw << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(-1)
        << QStringList{table1024, boot1024} << QList<int>();
    QTest::newRow("FAT for 255/63 in a partition for 16/63")
        << raw << Disk1024x16x63 << 16 << 63 << QStringLiteral("255/63") << qint64(-1)
        << QStringList{table1024, QStringLiteral("Bootsektor (FAT) 64/255/63")}
        << kinds({FindingKind::GeometriesDiffer, FindingKind::NotWholeCylinders});
    QTest::newRow("FAT without hidden sectors")
        << raw << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(0)
        << QStringList{table1024, boot1024} << kinds({FindingKind::BootSectorHiddenSectors});
    QTest::newRow("FAT for 64/32 on the whole disk")
        << raw << qint64(64 << 20) << 0 << 0 << QStringLiteral("64/32") << qint64(-1)
        << QStringList{QStringLiteral("Bootsektor (FAT) 64/64/32")} << QList<int>();
    QTest::newRow("fdisk and FAT for 16/63 in qcow2")
        << QStringLiteral("qcow2") << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(-1)
        << QStringList{table1024, boot1024} << QList<int>();
    QTest::newRow("fdisk and FAT for 16/63 in a dynamic VHD")
        << QStringLiteral("vpc") << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(-1)
        << QStringList{QStringLiteral("VHD-Fußzeile 1024/16/63"), table1024, boot1024}
        << QList<int>();
}

void TestImageReader::partitioned()
{
    QFETCH(QString, container);
    QFETCH(qint64, bytes);
    QFETCH(int, heads);
    QFETCH(int, sectors);
    QFETCH(QString, fat);
    QFETCH(qint64, hidden);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);

    QString file = path(QStringLiteral("partitioned.img"));
    QVERIFY(makePartitioned(file, bytes, heads, sectors, fat, hidden));
    if (container != u"raw") {
        const QString converted = path(QStringLiteral("partitioned.") + container);
        QFile::remove(converted);
        QVERIFY(
            tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), container, file, converted}));
        file = converted;
    }

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QCOMPARE(inspection.diskBytes, std::uint64_t(bytes));
    QCOMPARE(inspection.partitionTable, heads != 0);
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
}

void TestImageReader::damaged_data()
{
    QTest::addColumn<QStringList>("create");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QList<int>>("findings");

    const QStringList dynamicVhd{QStringLiteral("-f"), QStringLiteral("vpc"),
                                 QString::number(Disk1024x16x63)};
    const QStringList fixedVhd{QStringLiteral("-f"), QStringLiteral("vpc"), QStringLiteral("-o"),
                               QStringLiteral("subformat=fixed"), QString::number(Disk1024x16x63)};
    const QStringList partitionedRaw{QStringLiteral("partitioned")};
    const QStringList partitionedQcow2{QStringLiteral("partitioned"), QStringLiteral("qcow2")};
    const auto flip = [](std::int64_t fromEnd) {
        return Damage([fromEnd](const QString &file) {
            const std::int64_t at = fromEnd < 0 ? QFileInfo(file).size() + fromEnd : fromEnd;
            QByteArray byte = tools::bytesAt(file, at, 1);
            byte[0] = char(byte[0] ^ 0x01);
            return tools::patch(file, at, byte);
        });
    };
    const auto cutTo = [](std::int64_t bytes) {
        return Damage([bytes](const QString &file) { return QFile::resize(file, bytes); });
    };

    QTest::newRow("dynamic VHD cut short")
        << dynamicVhd << cutTo(2048)
        << kinds({FindingKind::VhdFooterAtStartOnly, FindingKind::VhdTablePastEnd});
    QTest::newRow("fixed VHD, a footer checksum byte flipped")
        << fixedVhd << flip(-512 + 64) << kinds({FindingKind::VhdFooterChecksum});
    QTest::newRow("dynamic VHD, a header checksum byte flipped")
        << dynamicVhd << flip(512 + 36) << kinds({FindingKind::VhdHeaderChecksum});
    QTest::newRow("dynamic VHD, a block size that is no power of two")
        << dynamicVhd << Damage([](const QString &file) {
               return tools::patch(file, 512 + 32, be32Bytes(3 << 20))
                      && resum(file, 512, image::VhdHeaderSize, image::VhdHeaderChecksumAt);
           })
        << kinds({FindingKind::VhdBlockSizeInvalid});
    QTest::newRow("dynamic VHD, a BAT entry outside the file")
        << dynamicVhd << Damage([](const QString &file) {
               const std::int64_t table = be64At(file, 512 + 16);
               return table > 0 && tools::patch(file, table, be32Bytes(0x00400000));
           })
        << kinds({FindingKind::VhdBlockOutside});
    QTest::newRow("qcow2, an L1 entry outside the file")
        << partitionedQcow2 << Damage([](const QString &file) {
               const std::int64_t table = be64At(file, 40);
               QByteArray entry(8, '\0');
               qToBigEndian<quint64>(quint64(1) << 40, entry.data());
               return table > 0 && tools::patch(file, table, entry);
           })
        << kinds({FindingKind::Qcow2ClusterOutside});
    QTest::newRow("qcow2 whose L1 table maps less than its size")
        << partitionedQcow2
        << Damage([](const QString &file) { return tools::patch(file, 36, be32Bytes(0)); })
        << kinds({FindingKind::Qcow2TableTooSmall});
    QTest::newRow("qcow2 cut short after its header")
        << partitionedQcow2 << cutTo(4096) << kinds({FindingKind::Qcow2TablePastEnd});
    QTest::newRow("raw, a size not in whole sectors")
        << QStringList{QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("1000448")}
        << cutTo(1000001) << kinds({FindingKind::NotWholeSectors});
    QTest::newRow("raw, the partition past the end")
        << partitionedRaw << cutTo(Disk1024x16x63 / 2) << kinds({FindingKind::PartitionPastEnd});
}

void TestImageReader::damaged()
{
    QFETCH(QStringList, create);
    QFETCH(Damage, damage);
    QFETCH(QList<int>, findings);

    QString file = path(QStringLiteral("damaged"));
    QFile::remove(file);
    if (create.first() == u"partitioned") {
        QVERIFY(makePartitioned(file, Disk1024x16x63, 16, 63, QStringLiteral("16/63")));
        if (create.size() > 1) {
            const QString converted = file + u'.' + create.at(1);
            QFile::remove(converted);
            QVERIFY(tools::qemuImg(
                QStringList{QStringLiteral("convert"), QStringLiteral("-O"), create.at(1)}
                << create.mid(2) << file << converted));
            file = converted;
        }
    } else {
        QStringList arguments{QStringLiteral("create"), QStringLiteral("-q")};
        arguments << create.mid(0, create.size() - 1) << file << create.last();
        QVERIFY(tools::qemuImg(arguments));
    }
    QVERIFY(damage(file));

    const image::FileInspection result = image::inspectFile(file);
    QCOMPARE(result.error, image::OpenError::None);
    const image::Inspection &inspection = *result.inspection;
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
    for (const image::Finding &finding : inspection.findings) {
        QVERIFY(!image::findingSentence(finding, inspection).isEmpty());
        if (finding.fileOffset)
            QVERIFY(*finding.fileOffset < inspection.fileBytes);
    }
}

void TestImageReader::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");

    QTest::newRow("missing") << QStringLiteral("missing.img") << int(image::OpenError::NotFound);
    QTest::newRow("in a missing folder")
        << QStringLiteral("nowhere/x.img") << int(image::OpenError::NotFound);
    QTest::newRow("a directory") << QStringLiteral("folder") << int(image::OpenError::IsDirectory);
    QTest::newRow("empty") << QStringLiteral("empty.img") << int(image::OpenError::Empty);
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << int(image::OpenError::NotAnImage);
    QTest::newRow("a character device")
        << QStringLiteral("/dev/null") << int(image::OpenError::NotAnImage);
}

void TestImageReader::openErrors()
{
    QFETCH(QString, name);
    QFETCH(int, error);

    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    QVERIFY(tools::makeSparse(path(QStringLiteral("empty.img")), 0));
    ::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600);

    const QString file = name.startsWith(u'/') ? name : path(name);
    const image::FileInspection result = image::inspectFile(file);
    QCOMPARE(int(result.error), error);
    QVERIFY(!result.inspection);
    QVERIFY(image::openErrorText(file, result.error, result.systemError).contains(file));
}

void TestImageReader::backingFileNamedNotOpened()
{
    const QString base = path(QStringLiteral("base.qcow2"));
    const QString child = path(QStringLiteral("child.qcow2"));
    QVERIFY(makePartitioned(path(QStringLiteral("base.img")), Disk1024x16x63, 16, 63));
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-O"),
                            QStringLiteral("qcow2"), path(QStringLiteral("base.img")), base}));
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("qcow2"), QStringLiteral("-b"), base,
                            QStringLiteral("-F"), QStringLiteral("qcow2"), child}));

    const image::Inspection inspection = *image::inspectFile(child).inspection;
    QCOMPARE(inspection.parent, base);
    QCOMPARE(inspection.diskBytes, std::uint64_t(Disk1024x16x63));
    QVERIFY(inspection.geometries.empty());
    QCOMPARE(kindsFound(inspection), kinds({FindingKind::DataInParent}));
}

// qemu-img makes no differencing VHD: a dynamic one made by it, retyped and
// given a parent, with its checksums made right again.
void TestImageReader::differencingVhdNamesParent()
{
    const QString file = path(QStringLiteral("child.vhd"));
    QFile::remove(file);
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), file, QString::number(Disk1024x16x63)}));
    const QString parent = QStringLiteral("Eltern.vhd");
    QByteArray header = tools::bytesAt(file, 512, 1024);
    for (qsizetype i = 0; i < parent.size(); ++i)
        qToBigEndian<quint16>(parent.at(i).unicode(), header.data() + 64 + 2 * i);
    qToBigEndian(
        image::vhdChecksum(std::span(reinterpret_cast<const std::uint8_t *>(header.constData()),
                                     std::size_t(header.size())),
                           image::VhdHeaderChecksumAt),
        header.data() + image::VhdHeaderChecksumAt);
    QVERIFY(tools::patch(file, 512, header));
    QByteArray footer = tools::bytesAt(file, 0, 512);
    qToBigEndian(quint32(image::VhdType::Differencing), footer.data() + 60);
    qToBigEndian(image::vhdChecksum(
                     std::span(reinterpret_cast<const std::uint8_t *>(footer.constData()), 512),
                     image::VhdFooterChecksumAt),
                 footer.data() + image::VhdFooterChecksumAt);
    QVERIFY(tools::patch(file, 0, footer));
    QVERIFY(tools::patch(file, QFileInfo(file).size() - 512, footer));

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QCOMPARE(int(inspection.format), int(Format::VhdDifferencing));
    QCOMPARE(inspection.parent, parent);
    QCOMPARE(geometriesFound(inspection), QStringList{QStringLiteral("VHD-Fußzeile 1024/16/63")});
    QCOMPARE(kindsFound(inspection), kinds({FindingKind::DataInParent}));
}

void TestImageReader::gptFirstPartitionBootSector()
{
    const QString file = path(QStringLiteral("gpt.img"));
    QFile::remove(file);
    QVERIFY(tools::makeSparse(file, Disk1024x16x63));
    QVERIFY(tools::partitionGpt(file));
    QVERIFY(tools::makeFat(file, QStringLiteral("255/63"), 100 * 1024, 2048));

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QVERIFY(inspection.gpt);
    QCOMPARE(geometriesFound(inspection),
             QStringList{QStringLiteral("Bootsektor (FAT) 64/255/63")});
    QCOMPARE(kindsFound(inspection),
             kinds({FindingKind::GptNoGeometry, FindingKind::NotWholeCylinders}));
}

// A read-only loop device over a partitioned image, where the system allows one.
void TestImageReader::blockDevice()
{
    const QString file = path(QStringLiteral("device.img"));
    QVERIFY(makePartitioned(file, Disk1024x16x63, 16, 63));
    const tools::Run attached
        = tools::run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                 QStringLiteral("--read-only"), file});
    if (!attached.ok)
        QSKIP("no loop device to be had here");
    const QString device = QString::fromLocal8Bit(attached.output.trimmed());
    const image::FileInspection result = image::inspectFile(device);
    tools::run(QStringLiteral("losetup"), {QStringLiteral("--detach"), device});

    QVERIFY(result.inspection);
    QCOMPARE(result.inspection->fileKind, image::FileKind::BlockDevice);
    QCOMPARE(result.inspection->diskBytes, std::uint64_t(Disk1024x16x63));
    QCOMPARE(geometriesFound(*result.inspection),
             QStringList{QStringLiteral("Partitionstabelle (MBR) 1024/16/63")});
}

void TestImageReader::reportRowsInGerman()
{
    const QString file = path(QStringLiteral("report.vhd"));
    QFile::remove(file);
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("force_size=on"), file, QStringLiteral("1000000000")}));
    const image::Inspection inspection = *image::inspectFile(file).inspection;
    const QLocale german(QLocale::German, QLocale::Germany);

    QStringList rows;
    for (const calc::ReportRow &row : image::report(file, inspection, german))
        rows << (row.heading ? u'#' + row.label : row.label + u'|' + row.value);
    const QStringList expected{
        QStringLiteral("#Abbild"),
        QStringLiteral("Datei|") + file,
        QStringLiteral("Format|VHD, dynamisch"),
        QStringLiteral("Größe der Platte|1.000.000.000 Byte (1.953.125 Sektoren)"),
        QStringLiteral("Größe der Datei|")
            + calc::numberToGroupedText(double(QFileInfo(file).size()), german)
            + QStringLiteral(" Byte"),
        QStringLiteral("Partitionstabelle|keine"),
        QStringLiteral("#Verzeichnete Geometrien"),
        QStringLiteral("VHD-Fußzeile|65535/16/255 (136.899.993.600 Byte)"),
        QStringLiteral("#Befunde"),
        QStringLiteral("Hinweis|Die Geometrie 65535/16/255 der VHD-Fußzeile heißt „es gilt die "
                       "aktuelle Größe“; wer nach der Geometrie geht, sieht eine andere Platte."),
    };
    QCOMPARE(rows, expected);
}

// Figures only: how long an inspection of a large image takes.
void TestImageReader::inspectionTimes()
{
    const QString tebibytes2 = QStringLiteral("2T");
    const struct
    {
        const char *name;
        QStringList create;
    } images[] = {
        {"2 TiB sparse raw", {QStringLiteral("-f"), QStringLiteral("raw")}},
        {"2040 GiB dynamic VHD", {QStringLiteral("-f"), QStringLiteral("vpc")}},
        {"2 TiB qcow2", {QStringLiteral("-f"), QStringLiteral("qcow2")}},
    };
    for (const auto &entry : images) {
        const QString file = path(QStringLiteral("large"));
        QFile::remove(file);
        QStringList arguments{QStringLiteral("create"), QStringLiteral("-q")};
        arguments << entry.create << file
                  << (entry.create.last() == u"vpc" ? QStringLiteral("2040G") : tebibytes2);
        QVERIFY(tools::qemuImg(arguments));
        QElapsedTimer timer;
        timer.start();
        const image::FileInspection result = image::inspectFile(file);
        const qint64 elapsed = timer.nsecsElapsed();
        QVERIFY(result.inspection);
        qInfo("%s: inspected in %.3f ms", entry.name, double(elapsed) / 1e6);
    }

    const QString random = path(QStringLiteral("random.bin"));
    QFile out(random);
    QVERIFY(out.open(QIODevice::WriteOnly));
    std::vector<quint32> chunk(1 << 18);
    for (int i = 0; i < 100; ++i) {
        QRandomGenerator::global()->generate(chunk.begin(), chunk.end());
        out.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size() * 4));
    }
    out.close();
    QElapsedTimer timer;
    timer.start();
    const image::FileInspection result = image::inspectFile(random);
    qInfo("100 MiB of random bytes: inspected in %.3f ms", double(timer.nsecsElapsed()) / 1e6);
    QVERIFY(result.inspection);
}

QTEST_GUILESS_MAIN(TestImageReader)
#include "tst_image_reader.moc"
