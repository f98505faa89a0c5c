// SPDX-License-Identifier: GPL-3.0-or-later
// Inspecting disk images that Debian's qemu-img, fdisk, sfdisk and mkfs.fat
// made, whole and damaged: format, size, the geometries recorded and what
// disagrees.
#include "image/containers/crc32.h"
#include "image/containers/decompress.h"
#include "image/containers/vhd.h"
#include "image/inspection.h"
#include "image/reports/image_report.h"
#include "image_tools.h"

#include "calc/numbers.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <tuple>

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
        result << image::geometrySourceLabel(entry) + u' ' + image::geometryText(entry.geometry);
    return result;
}

QString fitName(image::ChsFit fit)
{
    switch (fit) {
    case image::ChsFit::Exact: return QStringLiteral("exact");
    case image::ChsFit::Clamped: return QStringLiteral("clamped");
    case image::ChsFit::BeyondMarker: return QStringLiteral("beyond");
    case image::ChsFit::Differs: return QStringLiteral("differs");
    case image::ChsFit::NotRecorded: return QStringLiteral("-");
    }
    return {};
}

// Each partition as "number type first+count fit/fit" (a GPT entry "G",
// a logical partition "L" after its number), then each boot sector as
// "B<partition> file-system heads/sectors hidden bytes-per-sector".
QStringList partitionsFound(const image::Inspection &inspection)
{
    QStringList result;
    for (const image::PartitionRow &row : inspection.partitions) {
        const QString extent
            = QStringLiteral("%1+%2").arg(row.firstSector()).arg(row.sectorCount());
        if (row.scheme == image::PartitionScheme::Gpt) {
            result << QStringLiteral("G%1 %2").arg(row.number()).arg(extent);
            continue;
        }
        result << QStringLiteral("%1%2 %3 %4 %5/%6")
                      .arg(row.number())
                      .arg(row.mbr.logical ? QStringLiteral("L") : QString())
                      .arg(row.mbr.type, 2, 16, QLatin1Char('0'))
                      .arg(extent, fitName(row.firstFit), fitName(row.lastFit));
    }
    static const char *const FileSystems[] = {"FAT12", "FAT16", "FAT32", "NTFS", "exFAT"};
    for (const image::FoundBootSector &found : inspection.bootSectors) {
        result << QStringLiteral("B%1 %2 %3/%4 h%5 %6")
                      .arg(found.partition)
                      .arg(QLatin1String(FileSystems[int(found.fields.fileSystem)]))
                      .arg(found.fields.heads)
                      .arg(found.fields.sectorsPerTrack)
                      .arg(found.fields.hiddenSectors)
                      .arg(found.fields.bytesPerSector);
    }
    return result;
}

QString findingTexts(const image::Inspection &inspection)
{
    QStringList texts;
    for (const image::Finding &finding : inspection.findings)
        texts << image::findingSentence(finding, inspection);
    return texts.join(u'\n');
}

// The report's rows, a heading as "#label", others as "label|value".
QStringList reportLines(const QString &file, const image::Inspection &inspection,
                        const QLocale &locale)
{
    QStringList rows;
    for (const calc::ReportRow &row : image::report(file, inspection, locale))
        rows << (row.heading ? u'#' + row.label : row.label + u'|' + row.value);
    return rows;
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

// Crafted disks for the edges no peer tool writes.
namespace crafted {

constexpr int Sector = 512;

QByteArray chs(int cylinder, int head, int sector)
{
    QByteArray bytes(3, '\0');
    bytes[0] = char(head);
    bytes[1] = char((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
    bytes[2] = char(cylinder & 0xFF);
    return bytes;
}

void put32(QByteArray &disk, qint64 at, quint32 value)
{
    qToLittleEndian(value, disk.data() + at);
}

void put16(QByteArray &disk, qint64 at, quint16 value)
{
    qToLittleEndian(value, disk.data() + at);
}

// Entry index (0 to 3) of the table in the sector at tableAt.
void putEntry(QByteArray &disk, qint64 tableAt, int index, quint8 type, const QByteArray &first,
              const QByteArray &last, quint32 lba, quint32 count, quint8 flag = 0)
{
    const qint64 at = tableAt + 446 + 16 * index;
    disk[at] = char(flag);
    disk.replace(at + 1, 3, first);
    disk[at + 4] = char(type);
    disk.replace(at + 5, 3, last);
    put32(disk, at + 8, lba);
    put32(disk, at + 12, count);
    disk[tableAt + 510] = char(0x55);
    disk[tableAt + 511] = char(0xAA);
}

// A FAT16 boot sector at byte at recording heads/sectors.
void putFat(QByteArray &disk, qint64 at, quint16 heads, quint16 sectors, quint32 hidden,
            quint16 bytesPerSector = Sector)
{
    disk[at] = char(0xEB);
    disk[at + 1] = char(0x3C);
    disk[at + 2] = char(0x90);
    put16(disk, at + 0x0B, bytesPerSector);
    disk[at + 0x0D] = 4;
    put16(disk, at + 0x0E, 4);
    disk[at + 0x10] = 2;
    put16(disk, at + 0x11, 512);
    put16(disk, at + 0x13, 60000);
    disk[at + 0x15] = char(0xF8);
    put16(disk, at + 0x16, 64);
    put16(disk, at + 0x18, sectors);
    put16(disk, at + 0x1A, heads);
    put32(disk, at + 0x1C, hidden);
    disk[at + 510] = char(0x55);
    disk[at + 511] = char(0xAA);
}

// The bytes, then zeros up to size: a large disk of which only the first
// sectors matter.
class ZeroTail : public image::ByteSource
{
public:
    ZeroTail(const QByteArray &bytes, qint64 size)
        : m_bytes(bytes)
        , m_size(std::uint64_t(size))
    {}
    std::uint64_t size() const override { return m_size; }
    image::ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        if (!image::fitsWithin(offset, into.size(), m_size))
            return image::ReadStatus::PastEnd;
        for (std::size_t i = 0; i < into.size(); ++i) {
            const std::uint64_t at = offset + i;
            into[i] = at < std::uint64_t(m_bytes.size()) ? std::uint8_t(m_bytes[qsizetype(at)]) : 0;
        }
        return image::ReadStatus::Ok;
    }

private:
    QByteArray m_bytes;
    std::uint64_t m_size;
};

// A protective MBR and a GPT header at LBA 1 whose entry array of count
// entries of size bytes starts at LBA 2, the first entry in use; both
// checksums right.
QByteArray gpt(quint32 count, quint32 size)
{
    const qint64 arrayBytes = qint64(count) * size;
    const qint64 sectors = 2 + (arrayBytes + Sector - 1) / Sector + 2048;
    QByteArray disk(Sector * sectors, '\0');
    putEntry(disk, 0, 0, 0xEE, chs(0, 0, 2), chs(1023, 255, 63), 1, quint32(sectors - 1));
    const qint64 entries = 2 * Sector;
    disk[entries] = 1; // a type GUID that is not all zero
    qToLittleEndian<quint64>(quint64(sectors - 1024), disk.data() + entries + 32);
    qToLittleEndian<quint64>(quint64(sectors - 2), disk.data() + entries + 40);
    QByteArray header = QByteArrayLiteral("EFI PART");
    header.resize(92, '\0');
    put32(header, 8, 0x00010000);
    put32(header, 12, 92);
    qToLittleEndian<quint64>(1, header.data() + 24);
    qToLittleEndian<quint64>(2, header.data() + 72);
    put32(header, 80, count);
    put32(header, 84, size);
    const auto span = [](const QByteArray &bytes, qint64 at, qint64 length) {
        return std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData() + at),
                         std::size_t(length));
    };
    put32(header, 88, image::crc32(span(disk, entries, arrayBytes)));
    QByteArray backup = header;
    put32(header, 16, image::crc32(span(header, 0, 92)));
    disk.replace(Sector, 92, header);
    // The backup in the last sector, naming itself and the same array.
    qToLittleEndian<quint64>(quint64(sectors - 1), backup.data() + 24);
    qToLittleEndian<quint64>(1, backup.data() + 32);
    put32(backup, 16, image::crc32(span(backup, 0, 92)));
    disk.replace((sectors - 1) * Sector, 92, backup);
    return disk;
}

} // namespace crafted

// Changes an image after its tool made it; false if that failed.
using Damage = std::function<bool(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

namespace {

// Makes an image with the peer tools; false if that failed.
using Make = Damage;

Make qemuCreate(const QStringList &arguments, const QString &size)
{
    return [arguments, size](const QString &file) {
        QFile::remove(file);
        return tools::qemuImg(QStringList{QStringLiteral("create"), QStringLiteral("-q")}
                              << arguments << file << size);
    };
}

// qemu-img times its key derivation by the thread's CPU time and gives up
// when that reads 0 ms: with SHA-256 (in hardware here) its first round is
// that fast, with SHA-512 it is not. A rare zero is asked again.
Make qemuCreateEncrypted(const QStringList &arguments, const QString &size)
{
    return [arguments, size](const QString &file) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (qemuCreate(arguments, size)(file))
                return true;
        }
        return false;
    };
}

Make chdOf(const QString &chs)
{
    return [chs](const QString &file) {
        QFile::remove(file);
        return tools::run(QStringLiteral("chdman"),
                          {QStringLiteral("createhd"), QStringLiteral("-o"), file,
                           QStringLiteral("-chs"), chs})
            .ok;
    };
}

Make isoImage()
{
    return [](const QString &file) {
        const QString folder = file + QStringLiteral(".d");
        QDir().mkpath(folder);
        QFile text(folder + QStringLiteral("/a.txt"));
        return text.open(QIODevice::WriteOnly) && text.write("a") == 1 && (text.close(), true)
               && tools::run(QStringLiteral("genisoimage"),
                             {QStringLiteral("-quiet"), QStringLiteral("-o"), file, folder})
                      .ok;
    };
}

const QStringList secret{QStringLiteral("--object"), QStringLiteral("secret,id=s0,data=geheim")};

} // namespace

namespace {

// Crafted images, for the edges no peer tool writes.
void putBe(QByteArray &bytes, qsizetype at, quint64 value, int width)
{
    if (bytes.size() < at + width)
        bytes.resize(at + width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

QByteArray asBytes(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// A sector whose MBR table the inspection finds: one partition of type 6
// over sectors 1 to 14, 0/0/2 to 0/0/15.
QByteArray mbrSector()
{
    QByteArray sector(512, '\0');
    const char entry[] = {0, 0, 2, 0, 6, 0, 15, 0, 1, 0, 0, 0, 14, 0, 0, 0};
    std::copy(std::begin(entry), std::end(entry), sector.begin() + 446);
    sector[510] = char(0x55);
    sector[511] = char(0xAA);
    return sector;
}

QByteArray vhdFooter(image::VhdType type, quint64 size,
                     std::uint64_t dataOffset = image::VhdNoOffset)
{
    image::VhdFooter footer;
    footer.diskType = std::uint32_t(type);
    footer.currentSize = footer.originalSize = size;
    footer.geometry = {16, 4, 17};
    footer.dataOffset = dataOffset;
    return asBytes(image::makeVhdFooter(footer));
}

// Footer, header, BAT at 1536 and, at 2048, one block of 4 KiB: its
// bitmap sector, then an MBR; 8 KiB of disk.
QByteArray dynamicVhd(image::VhdType type, std::uint32_t entries, std::uint8_t bitmap = 0xFF,
                      std::uint64_t tableOffset = 1536)
{
    constexpr quint64 DiskBytes = 8192;
    image::VhdDynamicHeader header;
    header.tableOffset = tableOffset;
    header.maxTableEntries = entries;
    header.blockSize = 4096;
    QByteArray bytes
        = vhdFooter(type, DiskBytes, 512) + asBytes(image::makeVhdDynamicHeader(header));
    QByteArray table(512, char(0xFF));
    putBe(table, 0, 2048 / 512, 4);
    bytes += table + QByteArray(1, char(bitmap)) + QByteArray(511, '\0') + mbrSector()
             + QByteArray(3584, '\0');
    return bytes + vhdFooter(type, DiskBytes, 512);
}

QByteArray fixedVhd(quint64 recordedSize)
{
    return mbrSector() + QByteArray(512, '\0') + vhdFooter(image::VhdType::Fixed, recordedSize);
}

struct Qcow2Craft
{
    quint32 version = 3;
    quint32 clusterBits = 9;
    quint32 l1Entries = 2;
    quint64 l1Offset = 512;
    quint64 l2Table = 1024; // the L1 entry
    quint64 l2Entry = 1536; // the L2 entry: the cluster holding an MBR
    quint32 headerLength = 104;
    quint32 backingNameLength = 0;
    quint64 features = 0;
    quint64 subclusters = 0; // with extended L2 entries
};

// Header, L1, L2 and a data cluster of 512 bytes each (or of the cluster
// size given); 64 KiB of disk.
QByteArray qcow2(const Qcow2Craft &craft)
{
    const qsizetype cluster = qsizetype(1) << std::min<quint32>(craft.clusterBits, 16);
    QByteArray bytes(4 * cluster, '\0');
    bytes.replace(0, 4, QByteArray("QFI\xfb", 4));
    putBe(bytes, 4, craft.version, 4);
    putBe(bytes, 8, craft.backingNameLength ? 4 * cluster : 0, 8);
    putBe(bytes, 16, craft.backingNameLength, 4);
    putBe(bytes, 20, craft.clusterBits, 4);
    putBe(bytes, 24, 65536, 8);
    putBe(bytes, 36, craft.l1Entries, 4);
    putBe(bytes, 40, craft.l1Offset, 8);
    putBe(bytes, 72, craft.features, 8);
    putBe(bytes, 100, craft.headerLength, 4);
    putBe(bytes, cluster, craft.l2Table, 8);
    putBe(bytes, 2 * cluster, craft.l2Entry, 8);
    if (craft.features & (1 << 4))
        putBe(bytes, 2 * cluster + 8, craft.subclusters, 8);
    bytes.replace(3 * cluster, 512, mbrSector());
    return bytes + QByteArray(qsizetype(craft.backingNameLength), 'a');
}

} // namespace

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
    void peerLayouts_data();
    void peerLayouts();
    void craftedEdges_data();
    void craftedEdges();
    void peerContainers_data();
    void peerContainers();
    void craftedBoundaries_data();
    void craftedBoundaries();
    void vhdRuleSwitchesTo31SectorsAt69632();
    void openErrors_data();
    void openErrors();
    void backingFileNamedNotOpened();
    void differencingVhdNamesParent();
    void gptFirstPartitionBootSector();
    void blockDevice_data();
    void blockDevice();
    void bytesLeftOver_data();
    void bytesLeftOver();
    void deviceHasNoFileSize();
    void reportRowsInGerman();
    void partitionRowsInGerman();
    void namesShownVisibly_data();
    void namesShownVisibly();
    void figuresExactAtAnySize();
    void namedFormatReportRows_data();
    void namedFormatReportRows();
    void qemuTakesTheVhdSizeOf_data();
    void qemuTakesTheVhdSizeOf();
    void oneRuleToInflate_data();
    void oneRuleToInflate();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A raw image of the disk, partitioned by fdisk for heads/sectors (unless
    // heads is 0) with a FAT file system in the partition or on the whole disk
    // recording fatGeometry (if given).
    bool makePartitioned(const QString &file, std::int64_t bytes, int heads, int sectors,
                         const QString &fatGeometry = {}, std::int64_t hidden = -1);

    // The file read as a read-only loop device; nothing where none can be had.
    static std::optional<image::FileInspection> inspectAsDevice(const QString &file)
    {
        const tools::Run attached = tools::run(QStringLiteral("losetup"),
                                               {QStringLiteral("--find"), QStringLiteral("--show"),
                                                QStringLiteral("--read-only"), file});
        if (!attached.ok)
            return std::nullopt;
        const QString name = QString::fromLocal8Bit(attached.output.trimmed());
        image::FileInspection result = image::inspectFile(name);
        tools::run(QStringLiteral("losetup"), {QStringLiteral("--detach"), name});
        return result;
    }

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
    // The marker is no geometry: offered is what the VHD rule gives for 10^9 bytes.
    const QStringList marker{QStringLiteral("VHD-Fußzeile 1937/16/63")};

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
    const QString boot1024 = QStringLiteral("Bootsektor (FAT16, Partition 1) 1024/16/63");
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
    // any heads x sectors of 1008 with 33 sectors or more fits them; nothing
    // decides, so the fits are named and none is taken.
    QTest::newRow("fdisk for 16/63, partition ending mid-cylinder")
        << raw << qint64(64 << 20) << 16 << 63 << QString() << qint64(-1) << QStringList()
        << kinds({FindingKind::PartitionChsAmbiguous});
    QTest::newRow("fdisk and FAT for 16/63")
        << raw << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(-1)
        << QStringList{table1024, boot1024} << QList<int>();
    QTest::newRow("FAT for 255/63 in a partition for 16/63")
        << raw << Disk1024x16x63 << 16 << 63 << QStringLiteral("255/63") << qint64(-1)
        << QStringList{table1024, QStringLiteral("Bootsektor (FAT16, Partition 1) 64/255/63")}
        << kinds({FindingKind::GeometriesDiffer, FindingKind::NotWholeCylinders});
    QTest::newRow("FAT without hidden sectors")
        << raw << Disk1024x16x63 << 16 << 63 << fat16x63 << qint64(0)
        << QStringList{table1024, boot1024} << kinds({FindingKind::BootSectorHiddenSectors});
    QTest::newRow("FAT for 64/32 on the whole disk")
        << raw << qint64(64 << 20) << 0 << 0 << QStringLiteral("64/32") << qint64(-1)
        << QStringList{QStringLiteral("Bootsektor (FAT16) 64/64/32")} << QList<int>();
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
    // The bounds of a version 3 header's length: 104 bytes up to a cluster.
    const auto headerLength = [](quint32 bytes) {
        return Damage(
            [bytes](const QString &file) { return tools::patch(file, 100, be32Bytes(bytes)); });
    };
    QTest::newRow("qcow2, a header of 104 bytes, the least")
        << partitionedQcow2 << headerLength(104) << QList<int>();
    QTest::newRow("qcow2, a header of 103 bytes")
        << partitionedQcow2 << headerLength(103) << kinds({FindingKind::Qcow2HeaderLength});
    QTest::newRow("qcow2, a header as long as its cluster")
        << partitionedQcow2 << headerLength(65536) << QList<int>();
    QTest::newRow("qcow2, a header a byte longer than its cluster")
        << partitionedQcow2 << headerLength(65537) << kinds({FindingKind::Qcow2HeaderLength});
    // qemu-img's empty qcow2 of 64 MiB ends with its L1 table (at byte 196,608, one entry).
    const QStringList emptyQcow2{QStringLiteral("-f"), QStringLiteral("qcow2"),
                                 QStringLiteral("64M")};
    const Damage untouched([](const QString &) { return true; });
    QTest::newRow("qcow2 whose L1 table ends at the file's end")
        << emptyQcow2 << untouched << QList<int>();
    QTest::newRow("qcow2 whose L1 table ends a byte past the file's end")
        << emptyQcow2 << cutTo(196608 + 7) << kinds({FindingKind::Qcow2TablePastEnd});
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

// What partitioning tools and file systems write every day, each made by
// the peer itself: IMG is the image, PART a scratch file for a file system
// copied into a partition. Each row is a layout once answered wrongly.
void TestImageReader::peerLayouts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");
    QTest::addColumn<QStringList>("partitions");

    const QString twoPartitions
        = QStringLiteral("printf 'o\\nn\\np\\n1\\n\\n+600M\\nn\\np\\n2\\n\\n\\nw\\n' | ");
    const auto fdiskTwo = [&](const char *size, int heads, int sectors) {
        return QStringLiteral("truncate -s %1 IMG && ").arg(QLatin1String(size)) + twoPartitions
               + QStringLiteral("fdisk -H %1 -S %2 IMG").arg(heads).arg(sectors);
    };
    const QString sfdiskOne = QStringLiteral("printf 'label: dos\\n,,83\\n' | sfdisk -q IMG");
    const QList<int> note = kinds({FindingKind::NotWholeCylinders});

    QTest::newRow("fdisk -H 16 -S 63, 1 GiB, the second partition past cylinder 1023")
        << fdiskTwo("1G", 16, 63)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 2080/16/63")} << note
        << QStringList{QStringLiteral("1 83 2048+1228800 exact/clamped"),
                       QStringLiteral("2 83 1230848+866304 clamped/clamped")};
    QTest::newRow("fdisk -H 64 -S 32, 2 GiB")
        << fdiskTwo("2G", 64, 32)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 2048/64/32")} << QList<int>()
        << QStringList{QStringLiteral("1 83 2048+1228800 exact/exact"),
                       QStringLiteral("2 83 1230848+2963456 exact/clamped")};
    QTest::newRow("fdisk -H 128 -S 32, 4 GiB")
        << fdiskTwo("4G", 128, 32)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 2048/128/32")} << QList<int>()
        << QStringList{QStringLiteral("1 83 2048+1228800 exact/exact"),
                       QStringLiteral("2 83 1230848+7157760 exact/clamped")};
    QTest::newRow("fdisk -H 240 -S 63, 8 GiB")
        << fdiskTwo("8G", 240, 63)
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 1109/240/63")} << note
        << QStringList{QStringLiteral("1 83 2048+1228800 exact/exact"),
                       QStringLiteral("2 83 1230848+15546368 exact/clamped")};
    QTest::newRow("fdisk -c=dos -u=cylinders, 8 GiB")
        << QStringLiteral(
               "truncate -s 8G IMG && printf 'o\\nn\\np\\n1\\n\\n+500\\nn\\np\\n2\\n\\n\\nw\\n' | "
               "fdisk -c=dos -u=cylinders IMG")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 1044/255/63")} << note
        << QStringList{QStringLiteral("1 83 63+8048502 exact/exact"),
                       QStringLiteral("2 83 8048565+8723295 exact/clamped")};
    QTest::newRow("parted mklabel msdos mkpart primary 1MiB 100%, 1 GiB")
        << QStringLiteral(
               "truncate -s 1G IMG && parted -s IMG mklabel msdos mkpart primary 1MiB 100%")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 16384/4/32")} << QList<int>()
        << QStringList{QStringLiteral("1 83 2048+2095104 exact/clamped")};
    QTest::newRow("sfdisk, one partition on 1 GiB")
        << QStringLiteral("truncate -s 1G IMG && ") + sfdiskOne
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63")} << note
        << QStringList{QStringLiteral("1 83 2048+2095104 exact/exact")};
    QTest::newRow("sfdisk, one partition on 16 GiB")
        << QStringLiteral("truncate -s 16G IMG && ") + sfdiskOne
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 2088/255/63")} << note
        << QStringList{QStringLiteral("1 83 2048+33552384 exact/clamped")};
    QTest::newRow("sfdisk, one partition on 2 TiB")
        << QStringLiteral("truncate -s 2T IMG && ") + sfdiskOne
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 267349/255/63")} << note
        << QStringList{QStringLiteral("1 83 2048+4294965248 exact/clamped")};
    // Cylinder-aligned as DOS did, but the second partition runs on to the
    // disk's last sector: into the cylinder its geometry leaves unaddressed.
    QTest::newRow("sfdisk, a cylinder-aligned table, the last partition into the part-cylinder")
        << QStringLiteral(
               "truncate -s 1G IMG && printf 'label: dos\\n63,1044162,83\\n1044225,,83\\n'"
               " | sfdisk -q IMG")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63")}
        << kinds({FindingKind::NotWholeCylinders, FindingKind::PartitionInPartCylinder})
        << QStringList{QStringLiteral("1 83 63+1044162 exact/exact"),
                       QStringLiteral("2 83 1044225+1052927 exact/exact")};
    QTest::newRow("fdisk, an extended partition with two logical ones, FAT in the first")
        << QStringLiteral(
               "truncate -s 1G IMG && printf "
               "'o\\nn\\np\\n1\\n\\n+100M\\nn\\ne\\n2\\n\\n\\nn\\n\\n+"
               "200M\\nn\\n\\n\\nw\\n' | fdisk IMG"
               " && mkfs.fat -F 16 -g 255/63 --offset 208896 -h 208896 IMG 204800 >/dev/null")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63"),
                       QStringLiteral("Bootsektor (FAT16, Partition 5) 130/255/63")}
        << note
        << QStringList{QStringLiteral("1 83 2048+204800 exact/exact"),
                       QStringLiteral("2 05 206848+1890304 exact/exact"),
                       QStringLiteral("5L 83 208896+409600 exact/exact"),
                       QStringLiteral("6L 83 620544+1476608 exact/exact"),
                       QStringLiteral("B5 FAT16 255/63 h208896 512")};
    // MS-DOS counts a logical drive's hidden sectors from its EBR (mkfs.fat(8) on -h).
    QTest::newRow("fdisk, a logical FAT whose hidden sectors count from its EBR")
        << QStringLiteral(
               "truncate -s 1G IMG && printf "
               "'o\nn\np\n1\n\n+100M\nn\ne\n2\n\n\nn\n\n+"
               "200M\nn\n\n\nw\n' | fdisk IMG"
               " && mkfs.fat -F 16 -g 255/63 --offset 208896 -h 2048 IMG 204800 >/dev/null")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63"),
                       QStringLiteral("Bootsektor (FAT16, Partition 5) 130/255/63")}
        << note
        << QStringList{QStringLiteral("1 83 2048+204800 exact/exact"),
                       QStringLiteral("2 05 206848+1890304 exact/exact"),
                       QStringLiteral("5L 83 208896+409600 exact/exact"),
                       QStringLiteral("6L 83 620544+1476608 exact/exact"),
                       QStringLiteral("B5 FAT16 255/63 h2048 512")};
    QTest::newRow("fdisk, a logical FAT whose hidden sectors count from neither")
        << QStringLiteral(
               "truncate -s 1G IMG && printf "
               "'o\nn\np\n1\n\n+100M\nn\ne\n2\n\n\nn\n\n+"
               "200M\nn\n\n\nw\n' | fdisk IMG"
               " && mkfs.fat -F 16 -g 255/63 --offset 208896 -h 2049 IMG 204800 >/dev/null")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63"),
                       QStringLiteral("Bootsektor (FAT16, Partition 5) 130/255/63")}
        << kinds({FindingKind::BootSectorHiddenSectors, FindingKind::NotWholeCylinders})
        << QStringList{QStringLiteral("1 83 2048+204800 exact/exact"),
                       QStringLiteral("2 05 206848+1890304 exact/exact"),
                       QStringLiteral("5L 83 208896+409600 exact/exact"),
                       QStringLiteral("6L 83 620544+1476608 exact/exact"),
                       QStringLiteral("B5 FAT16 255/63 h2049 512")};
    // A whole disk's boot sector hides no sectors; 63 is one copied out of a partition.
    QTest::newRow("mkfs.fat on the whole file, 63 hidden sectors")
        << QStringLiteral("truncate -s 64M IMG && mkfs.fat -g 64/32 -h 63 IMG >/dev/null")
        << QStringList{QStringLiteral("Bootsektor (FAT16) 64/64/32")}
        << kinds({FindingKind::BootSectorHiddenSectors})
        << QStringList{QStringLiteral("B0 FAT16 64/32 h63 512")};
    QTest::newRow("mkntfs on the whole file, 63 hidden sectors")
        << QStringLiteral("truncate -s 64M IMG && mkntfs -Q -F -q -p 63 -H 255 -S 63 IMG "
                          "2>/dev/null")
        << QStringList{QStringLiteral("Bootsektor (NTFS) 8/255/63")}
        << kinds({FindingKind::BootSectorHiddenSectors, FindingKind::NotWholeCylinders})
        << QStringList{QStringLiteral("B0 NTFS 255/63 h63 512")};
    // A hybrid MBR holds real entries with CHS addresses beside the 0xEE one.
    QTest::newRow("sgdisk -h: a hybrid MBR")
        << QStringLiteral("truncate -s 64M IMG && sgdisk -n 1:2048:+20M -t 1:0700 -n 2:0:0 IMG "
                          ">/dev/null && sgdisk -h 1 IMG >/dev/null")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 8/255/63")}
        << kinds({FindingKind::NotWholeCylinders})
        << QStringList{QStringLiteral("1 ee 1+2047 exact/exact"),
                       QStringLiteral("2 07 2048+40960 exact/exact"),
                       QStringLiteral("G1 2048+40960"), QStringLiteral("G2 43008+88031")};
    QTest::newRow("sfdisk GPT, FAT32 and NTFS and exFAT in its partitions")
        << QStringLiteral(
               "truncate -s 1G IMG && printf 'label: gpt\\n,100M,U\\n,100M,L\\n,100M,L\\n' | "
               "sfdisk -q IMG"
               " && mkfs.fat -F 32 -g 255/63 --offset 2048 -h 2048 IMG 102400 >/dev/null"
               " && truncate -s 100M PART && mkntfs -Q -F -q -p 206848 -H 255 -S 63 PART"
               " && dd if=PART of=IMG bs=512 seek=206848 conv=notrunc,sparse status=none"
               " && rm PART && truncate -s 100M PART && mkfs.exfat PART >/dev/null"
               " && dd if=PART of=IMG bs=512 seek=411648 conv=notrunc,sparse status=none")
        << QStringList{QStringLiteral("Bootsektor (FAT32, Partition 1) 130/255/63"),
                       QStringLiteral("Bootsektor (NTFS, Partition 2) 130/255/63")}
        << kinds({FindingKind::GptNoGeometry, FindingKind::NotWholeCylinders})
        << QStringList{QStringLiteral("1 ee 1+2097151 -/-"),
                       QStringLiteral("G1 2048+204800"),
                       QStringLiteral("G2 206848+204800"),
                       QStringLiteral("G3 411648+204800"),
                       QStringLiteral("B1 FAT32 255/63 h2048 512"),
                       QStringLiteral("B2 NTFS 255/63 h206848 512"),
                       QStringLiteral("B3 exFAT 0/0 h0 512")};
    QTest::newRow("sfdisk GPT, a byte of its header changed: the backup holds")
        << QStringLiteral("truncate -s 64M IMG && printf 'label: gpt\\n,,L\\n' | sfdisk -q IMG"
                          " && printf '\\001' | dd of=IMG bs=1 seek=552 conv=notrunc status=none")
        << QStringList{} << kinds({FindingKind::GptNoGeometry, FindingKind::GptBackupHeaderUsed})
        << QStringList{QStringLiteral("1 ee 1+131071 -/-"), QStringLiteral("G1 2048+126976")};
    QTest::newRow("mkntfs on the whole file, no geometry given")
        << QStringLiteral("truncate -s 64M IMG && mkntfs -Q -F -q IMG") << QStringList{}
        << kinds({FindingKind::BootSectorNoGeometry})
        << QStringList{QStringLiteral("B0 NTFS 0/0 h0 512")};
    QTest::newRow("mkfs.exfat on the whole file, boot code 0xF4")
        << QStringLiteral("truncate -s 64M IMG && mkfs.exfat IMG >/dev/null && "
                          "head -c 390 /dev/zero | tr '\\0' '\\364' | dd of=IMG bs=1 seek=120 "
                          "conv=notrunc status=none")
        << QStringList{} << QList<int>() << QStringList{QStringLiteral("B0 exFAT 0/0 h0 512")};
}

void TestImageReader::peerLayouts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);
    QFETCH(QStringList, partitions);

    const QString file = path(QStringLiteral("peer.img"));
    QFile::remove(file);
    QFile::remove(path(QStringLiteral("part.img")));
    QString commands = script;
    commands.replace(QStringLiteral("IMG"), u'\'' + file + u'\'')
        .replace(QStringLiteral("PART"), u'\'' + path(QStringLiteral("part.img")) + u'\'');
    QVERIFY(tools::run(QStringLiteral("sh"), {QStringLiteral("-c"), commands}).ok);

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
    QCOMPARE(partitionsFound(inspection), partitions);
}

void TestImageReader::craftedEdges_data()
{
    using namespace crafted;
    QTest::addColumn<QByteArray>("disk");
    QTest::addColumn<qint64>("diskBytes");      // zeros follow the bytes up to it
    QTest::addColumn<int>("deviceSectorBytes"); // 0: a file
    QTest::addColumn<QString>("implied");       // by the MBR's addresses
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");
    QTest::addColumn<int>("partitions");

    const qint64 large = qint64(17) << 30; // beyond 1024 cylinders of 255/63
    const quint32 lastSector = quint32(large / Sector - 1);
    const QByteArray none(3, '\0');
    const auto onePartition = [&](const QByteArray &end) {
        QByteArray disk(Sector, '\0');
        putEntry(disk, 0, 0, 0x83, chs(0, 32, 33), end, 2048, lastSector - 2047);
        return disk;
    };
    const QList<int> note = kinds({FindingKind::NotWholeCylinders});
    // The first sector of cylinder 1024 is the first that CHS cannot address:
    // clamped to 1023/15/63 there, and evidence of 16/63.
    {
        QByteArray disk(Sector, '\0');
        const quint32 start = 1024 * 16 * 63;
        putEntry(disk, 0, 0, 0x83, chs(1023, 15, 63), chs(1023, 15, 63), start, 16 * 63);
        QTest::newRow("a partition starting exactly at cylinder 1024")
            << disk << qint64(1025 * 16 * 63 * 512) << 0 << QStringLiteral("16/63")
            << QStringList{QStringLiteral("Partitionstabelle (MBR) 1025/16/63")} << QList<int>()
            << 1;
    }
    QTest::newRow("1023/254/63 clamped: evidence of 255/63")
        << onePartition(chs(1023, 254, 63)) << large << 0 << QStringLiteral("255/63")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 2219/255/63")} << note << 1;
    QTest::newRow("1023/255/63 beyond CHS: nothing decides among 33 to 255 heads")
        << onePartition(chs(1023, 255, 63)) << large << 0 << QString() << QStringList()
        << kinds({FindingKind::PartitionChsAmbiguous}) << 1;
    QTest::newRow("1023/15/63 clamped, yet 255/63 elsewhere: no geometry")
        <<
        [&] {
            QByteArray disk = onePartition(chs(1023, 15, 63));
            putEntry(disk, 0, 1, 0x83, chs(1, 0, 1), chs(1, 254, 63), 16065, 16065);
            return disk;
        }()
        << large << 0 << QString() << QStringList() << kinds({FindingKind::PartitionChsUnusable})
        << 2;
    QTest::newRow("1023/254/63 where the LBA lies within CHS: no geometry")
        <<
        [&] {
            QByteArray disk(Sector, '\0');
            putEntry(disk, 0, 0, 0x83, chs(0, 32, 33), chs(1023, 254, 63), 2048, 1000000);
            return disk;
        }()
        << large << 0 << QString() << QStringList() << kinds({FindingKind::PartitionChsUnusable})
        << 1;
    QTest::newRow("a boot flag of 0x01: no partition table") <<
        [&] {
            QByteArray disk = onePartition(chs(1023, 254, 63));
            disk[446] = 0x01;
            return disk;
        }() << large << 0 << QString() << QStringList() << QList<int>()
                                                             << 0;

    const auto chainOf = [&](int links, int linkBackTo) {
        QByteArray disk(Sector * (2048 + 2 * links + 2), '\0');
        putEntry(disk, 0, 0, 0x05, none, none, 2048, quint32(2 * links + 2));
        for (int i = 0; i < links; ++i) {
            const qint64 at = qint64(2048 + 2 * i) * Sector;
            putEntry(disk, at, 0, 0x83, none, none, 1, 1);
            const int next = i + 1 < links ? i + 1 : linkBackTo;
            if (next >= 0)
                putEntry(disk, at, 1, 0x05, none, none, quint32(2 * next), 2);
        }
        return disk;
    };
    QTest::newRow("a chain of 128 links") << chainOf(128, -1) << qint64(0) << 0 << QString()
                                          << QStringList() << QList<int>() << 1 + 128;
    QTest::newRow("a chain of 129 links: cut at 128")
        << chainOf(129, -1) << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::ExtendedChainTooLong}) << 1 + 128;
    QTest::newRow("a chain that links back to its first EBR")
        << chainOf(3, 0) << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::ExtendedChainLoop}) << 1 + 3;
    QTest::newRow("a chain that links to itself")
        << chainOf(1, 0) << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::ExtendedChainLoop}) << 1 + 1;
    QTest::newRow("a chain that links past the disk") <<
        [&] {
            QByteArray disk = chainOf(2, -1);
            putEntry(disk, 2050 * Sector, 1, 0x05, none, none, 1 << 30, 2);
            return disk;
        }() << qint64(0) << 0 << QString() << QStringList()
                                                      << kinds({FindingKind::ExtendedChainBroken})
                                                      << 1 + 2;

    const QList<int> gptNote = kinds({FindingKind::GptNoGeometry});
    const QList<int> gptInvalid
        = kinds({FindingKind::GptNoGeometry, FindingKind::GptEntriesInvalid});
    const quint32 mostEntries = quint32(image::MostGptArrayBytes / 128);
    QTest::newRow("GPT, an entry array of exactly the most bytes read")
        << gpt(mostEntries, 128) << qint64(0) << 0 << QString() << QStringList() << gptNote << 2;
    QTest::newRow("GPT, an entry array one entry larger")
        << gpt(mostEntries + 1, 128) << qint64(0) << 0 << QString() << QStringList() << gptInvalid
        << 1;
    QTest::newRow("GPT, entries of 4096 bytes")
        << gpt(4, 4096) << qint64(0) << 0 << QString() << QStringList() << gptNote << 2;
    QTest::newRow("GPT, entries of 4104 bytes")
        << gpt(4, 4104) << qint64(0) << 0 << QString() << QStringList() << gptInvalid << 1;
    QTest::newRow("GPT, a header byte changed: the backup is read")
        <<
        [] {
            QByteArray disk = gpt(128, 128);
            disk[Sector + 40] = 1;
            return disk;
        }()
        << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::GptNoGeometry, FindingKind::GptBackupHeaderUsed}) << 2;
    QTest::newRow("GPT, a header byte changed, and one of the backup")
        <<
        [] {
            QByteArray disk = gpt(128, 128);
            disk[Sector + 40] = 1;
            disk[disk.size() - Sector + 40] = 1;
            return disk;
        }()
        << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::GptNoGeometry, FindingKind::GptHeaderChecksum}) << 1;
    QTest::newRow("GPT, an entry byte changed")
        <<
        [] {
            QByteArray disk = gpt(128, 128);
            disk[2 * Sector + 200] = 1;
            return disk;
        }()
        << qint64(0) << 0 << QString() << QStringList()
        << kinds({FindingKind::GptNoGeometry, FindingKind::GptEntriesChecksum}) << 1;

    const auto superfloppy = [](quint16 heads, quint16 sectors) {
        QByteArray disk(Sector, '\0');
        putFat(disk, 0, heads, sectors, 0);
        return disk;
    };
    const qint64 twoCylinders = 2LL * 255 * 63 * Sector;
    QTest::newRow("boot sector 255/63")
        << superfloppy(255, 63) << twoCylinders << 0 << QString()
        << QStringList{QStringLiteral("Bootsektor (FAT16) 2/255/63")} << QList<int>() << 0;
    QTest::newRow("boot sector 16/63, the cylinders rounded down")
        << superfloppy(16, 63) << twoCylinders << 0 << QString()
        << QStringList{QStringLiteral("Bootsektor (FAT16) 31/16/63")} << note << 0;
    QTest::newRow("boot sector 256/63: no geometry")
        << superfloppy(256, 63) << twoCylinders << 0 << QString() << QStringList()
        << kinds({FindingKind::BootSectorImpossible}) << 0;
    QTest::newRow("boot sector 255/64: no geometry")
        << superfloppy(255, 64) << twoCylinders << 0 << QString() << QStringList()
        << kinds({FindingKind::BootSectorImpossible}) << 0;
    QTest::newRow("boot sector 65535/65535: no geometry")
        << superfloppy(65535, 65535) << twoCylinders << 0 << QString() << QStringList()
        << kinds({FindingKind::BootSectorImpossible}) << 0;
    QTest::newRow("513 bytes with a boot sector: no geometry of 0 cylinders")
        << superfloppy(255, 63) << qint64(513) << 0 << QString() << QStringList()
        << kinds({FindingKind::NotWholeSectors}) << 0;

    // 1 GiB of 4096-byte sectors as sfdisk partitions `losetup -b 4096`,
    // with a FAT boot sector of 4096-byte sectors in the partition.
    QByteArray fourK(257 * 4096, '\0');
    putEntry(fourK, 0, 0, 0x83, chs(0, 4, 5), chs(16, 81, 1), 256, 261888);
    putFat(fourK, 256 * 4096, 255, 63, 256, 4096);
    const QStringList fourKGeometries{QStringLiteral("Partitionstabelle (MBR) 16/255/63"),
                                      QStringLiteral("Bootsektor (FAT16, Partition 1) 16/255/63")};
    const QList<int> fourKFindings
        = kinds({FindingKind::LargeSectors, FindingKind::NotWholeCylinders});
    QTest::newRow("4096-byte sectors of a block device")
        << fourK << (qint64(1) << 30) << 4096 << QStringLiteral("255/63") << fourKGeometries
        << fourKFindings << 1;
    QTest::newRow("4096-byte sectors of a file, told by the boot sector")
        << fourK << (qint64(1) << 30) << 0 << QStringLiteral("255/63") << fourKGeometries
        << fourKFindings << 1;
    QTest::newRow("4096-byte boot sector, but the device has 512-byte sectors")
        << fourK << (qint64(1) << 30) << 512 << QStringLiteral("255/63")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 130/255/63")}
        << kinds({FindingKind::NotWholeCylinders}) << 1;
}

void TestImageReader::craftedEdges()
{
    QFETCH(QByteArray, disk);
    QFETCH(qint64, diskBytes);
    QFETCH(int, deviceSectorBytes);
    QFETCH(QString, implied);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);
    QFETCH(int, partitions);

    const crafted::ZeroTail source(disk, diskBytes ? diskBytes : disk.size());
    const image::Inspection inspection = image::inspect(
        source, deviceSectorBytes ? image::FileKind::BlockDevice : image::FileKind::RegularFile,
        std::uint32_t(deviceSectorBytes));
    const auto &table = inspection.tableGeometry;
    QCOMPARE(table ? QStringLiteral("%1/%2").arg(table->heads).arg(table->sectors) : QString(),
             implied);
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
    QCOMPARE(int(inspection.partitions.size()), partitions);
    for (const image::Finding &finding : inspection.findings)
        QVERIFY(!image::findingSentence(finding, inspection).isEmpty());
}

// Images that qemu-img, chdman and genisoimage make, whole and damaged:
// what qemu-img reads of a container we read too, with one finding per fault.
void TestImageReader::peerContainers_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("peerFormat"); // qemu-img info's reading of the image before damage
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");

    const auto convert = [this](const QStringList &arguments) {
        return Make([this, arguments](const QString &file) {
            const QString raw = file + QStringLiteral(".raw");
            QFile::remove(file);
            QDir(m_dir.path()).mkpath(QStringLiteral("peer-data"));
            return makePartitioned(raw, Disk1024x16x63, 16, 63, QStringLiteral("16/63"))
                   && tools::qemuImg(QStringList{QStringLiteral("convert"), QStringLiteral("-f"),
                                                 QStringLiteral("raw")}
                                     << arguments << raw << file);
        });
    };
    const Damage none([](const QString &) { return true; });
    const auto cutTo = [](std::int64_t bytes) {
        return Damage([bytes](const QString &file) { return QFile::resize(file, bytes); });
    };
    const QString qcow2 = QStringLiteral("qcow2");
    const QString vpc = QStringLiteral("vpc");
    const QStringList toQcow2{QStringLiteral("-O"), qcow2};
    const QStringList read{QStringLiteral("Partitionstabelle (MBR) 1024/16/63"),
                           QStringLiteral("Bootsektor (FAT16, Partition 1) 1024/16/63")};
    const QStringList footer1024{QStringLiteral("VHD-Fußzeile 1024/16/63")};
    const QStringList footer2081{QStringLiteral("VHD-Fußzeile 2081/16/63")};

    QTest::newRow("qcow2, clusters compressed with deflate")
        << convert(toQcow2 + QStringList{QStringLiteral("-c")}) << qcow2 << none
        << int(Format::Qcow2) << read << QList<int>();
    QTest::newRow("qcow2, clusters compressed with zstd")
        << convert(toQcow2
                   + QStringList{QStringLiteral("-c"), QStringLiteral("-o"),
                                 QStringLiteral("compression_type=zstd")})
        << qcow2 << none << int(Format::Qcow2) << read << QList<int>();
    QTest::newRow("qcow2 with extended L2 entries")
        << convert(toQcow2 + QStringList{QStringLiteral("-o"), QStringLiteral("extended_l2=on")})
        << qcow2 << none << int(Format::Qcow2) << read << QList<int>();
    QTest::newRow("qcow2 with compressed subclusters") << convert(
        toQcow2
        + QStringList{QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("extended_l2=on")})
                                                       << qcow2 << none << int(Format::Qcow2)
                                                       << read << QList<int>();
    // qemu-img writes the data file's name as given, and makes the file in its
    // working folder: run there, the name is a bare one beside the image.
    const auto convertBeside = [this](const QString &dataFile) {
        return Make([this, dataFile](const QString &file) {
            const QString raw = file + QStringLiteral(".raw");
            QFile::remove(file);
            QDir(m_dir.path()).mkpath(QStringLiteral("peer-data"));
            return makePartitioned(raw, Disk1024x16x63, 16, 63, QStringLiteral("16/63"))
                   && tools::run(QStringLiteral("sh"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("cd \"$1\" && qemu-img convert -f raw -O qcow2 -o "
                                                 "data_file=\"$2\" \"$3\" \"$4\""),
                                  QStringLiteral("sh"), m_dir.path(), dataFile, raw, file})
                          .ok;
        });
    };
    const QString besideName = QStringLiteral("peer-data.raw");
    QTest::newRow("qcow2 with an external data file beside it")
        << convertBeside(besideName) << qcow2 << none << int(Format::Qcow2) << read << QList<int>();
    QTest::newRow("qcow2 whose external data file is missing")
        << convertBeside(besideName) << qcow2 << Damage([this](const QString &) {
               return QFile::remove(path(QStringLiteral("peer-data.raw")));
           })
        << int(Format::Qcow2) << QStringList() << kinds({FindingKind::Qcow2DataFileMissing});
    QTest::newRow("qcow2 whose external data file is a FIFO")
        << convertBeside(besideName) << qcow2 << Damage([this](const QString &) {
               const QString fifo = path(QStringLiteral("peer-data.raw"));
               return QFile::remove(fifo) && tools::run(QStringLiteral("mkfifo"), {fifo}).ok;
           })
        << int(Format::Qcow2) << QStringList() << kinds({FindingKind::NamedFileUnreadable});
    // A name with a folder in it is not opened, even where a file of its last
    // part lies beside the image (here a copy of the whole disk).
    const Damage decoyBeside([this](const QString &file) {
        const QString decoy = path(QStringLiteral("peer-data.raw"));
        QFile::remove(decoy);
        return QFile::copy(file + QStringLiteral(".raw"), decoy);
    });
    QTest::newRow("qcow2 whose external data file is in a folder below it")
        << convertBeside(QStringLiteral("peer-data/peer-data.raw")) << qcow2 << decoyBeside
        << int(Format::Qcow2) << QStringList() << kinds({FindingKind::Qcow2DataFileElsewhere});
    QTest::newRow("qcow2 whose external data file is named with the image's own folder")
        << convertBeside(path(QStringLiteral("peer-data.raw"))) << qcow2 << none
        << int(Format::Qcow2) << QStringList() << kinds({FindingKind::Qcow2DataFileElsewhere});
    QTest::newRow("qcow2 encrypted with LUKS") << qemuCreateEncrypted(
        secret
            + QStringList{QStringLiteral("-f"), qcow2, QStringLiteral("-o"),
                          QStringLiteral(
                              "encrypt.format=luks,encrypt.key-secret=s0,encrypt.hash-alg=sha512")},
        QStringLiteral("64M")) << qcow2 << none << int(Format::Qcow2)
                                               << QStringList()
                                               << kinds({FindingKind::Qcow2Encrypted});
    QTest::newRow("qcow2 encrypted with AES, the old method")
        << qemuCreate(secret
                          + QStringList{QStringLiteral("-f"), qcow2, QStringLiteral("-o"),
                                        QStringLiteral("encrypt.format=aes,encrypt.key-secret=s0")},
                      QStringLiteral("64M"))
        << qcow2 << none << int(Format::Qcow2) << QStringList()
        << kinds({FindingKind::Qcow2Encrypted});
    QTest::newRow("qcow2 cut to 100000 bytes")
        << convert(toQcow2) << qcow2 << cutTo(100000) << int(Format::Qcow2) << QStringList()
        << kinds({FindingKind::Qcow2TablePastEnd});
    QTest::newRow("qcow2 whose backing file's name is longer than a name")
        << qemuCreate({QStringLiteral("-f"), qcow2, QStringLiteral("-u"), QStringLiteral("-b"),
                       QStringLiteral("/nowhere/base.img"), QStringLiteral("-F"),
                       QStringLiteral("raw")},
                      QString::number(Disk1024x16x63))
        << qcow2
        << Damage([](const QString &file) { return tools::patch(file, 16, be32Bytes(1024)); })
        << int(Format::Qcow2) << QStringList()
        << kinds({FindingKind::Qcow2BackingNameTooLong, FindingKind::DataInParent});

    QTest::newRow("fixed VHD, its only footer damaged: the bytes in front are the disk")
        << qemuCreate(
               {QStringLiteral("-f"), vpc, QStringLiteral("-o"), QStringLiteral("subformat=fixed")},
               QString::number(Disk1024x16x63))
        << vpc << Damage([](const QString &file) {
               const std::int64_t at = QFileInfo(file).size() - 512 + 48;
               return tools::patch(file, at, QByteArray(1, '\x55'));
           })
        << int(Format::VhdFixed) << QStringList() << kinds({FindingKind::VhdFooterChecksum});
    QTest::newRow("dynamic VHD, the footer at the end damaged")
        << qemuCreate({QStringLiteral("-f"), vpc}, QStringLiteral("1G")) << vpc
        << Damage([](const QString &file) {
               const std::int64_t at = QFileInfo(file).size() - 512 + 48;
               return tools::patch(file, at, QByteArray(1, '\x55'));
           })
        << int(Format::VhdDynamic) << footer2081 << kinds({FindingKind::VhdFooterChecksum});
    QTest::newRow("fixed VHD with a footer of 511 bytes") << qemuCreate(
        {QStringLiteral("-f"), vpc, QStringLiteral("-o"), QStringLiteral("subformat=fixed")},
        QString::number(Disk1024x16x63)) << vpc << cutTo(Disk1024x16x63 + 511)
                                                          << int(Format::VhdFixed) << footer1024
                                                          << kinds({FindingKind::VhdShortFooter});
    const QList<int> cutOff
        = kinds({FindingKind::VhdFooterAtStartOnly, FindingKind::VhdBlockOutside});
    const QStringList footerAndTable{footer1024.first(), read.first()};
    QTest::newRow("dynamic VHD cut to 4700 bytes")
        << convert({QStringLiteral("-O"), vpc}) << vpc << cutTo(4700) << int(Format::VhdDynamic)
        << footerAndTable << cutOff;
    QTest::newRow("dynamic VHD cut to 64 KiB")
        << convert({QStringLiteral("-O"), vpc}) << vpc << cutTo(65536) << int(Format::VhdDynamic)
        << footerAndTable << cutOff;

    const QList<int> named = kinds({FindingKind::ContainerNotRead});
    const auto made = [](const QString &format, const QString &options = {}) {
        QStringList arguments{QStringLiteral("-f"), format};
        if (!options.isEmpty())
            arguments << QStringLiteral("-o") << options;
        return qemuCreate(arguments, QStringLiteral("1G"));
    };
    // qemu-img's 2080/16/63 for 1 GiB is 262,144 bytes short of it: rounded
    // down to whole cylinders, a note.
    const QStringList vmdkGeometry{QStringLiteral("VMDK-Beschreibung (ddb.geometry) 2080/16/63")};
    const QList<int> short2080 = kinds({FindingKind::NotWholeCylinders});
    const QString vmdk = QStringLiteral("vmdk");
    QTest::newRow("VMDK, sparse") << made(vmdk) << vmdk << none << int(Format::Vmdk) << vmdkGeometry
                                  << short2080;
    QTest::newRow("VMDK, stream-optimized")
        << made(vmdk, QStringLiteral("subformat=streamOptimized")) << vmdk << none
        << int(Format::Vmdk) << vmdkGeometry << short2080;
    QTest::newRow("VMDK, the descriptor of a flat disk")
        << made(vmdk, QStringLiteral("subformat=monolithicFlat")) << vmdk << none
        << int(Format::Vmdk) << vmdkGeometry << short2080;
    QTest::newRow("VDI") << made(QStringLiteral("vdi")) << QStringLiteral("vdi") << none
                         << int(Format::Vdi) << QStringList() << QList<int>();
    QTest::newRow("VHDX") << made(QStringLiteral("vhdx")) << QStringLiteral("vhdx") << none
                          << int(Format::Vhdx) << QStringList() << QList<int>();
    QTest::newRow("QED") << made(QStringLiteral("qed")) << QStringLiteral("qed") << none
                         << int(Format::Qed) << QStringList() << QList<int>();
    QTest::newRow("LUKS") << qemuCreateEncrypted(
        secret
            + QStringList{QStringLiteral("-f"), QStringLiteral("luks"), QStringLiteral("-o"),
                          QStringLiteral("key-secret=s0,hash-alg=sha512")},
        QStringLiteral("16M"))
                          << QString() << none << int(Format::Luks) << QStringList() << named;
    QTest::newRow("CHD") << chdOf(QStringLiteral("100,16,63")) << QString() << none
                         << int(Format::Chd)
                         << QStringList{QStringLiteral("CHD-Metadaten (GDDD) 100/16/63")}
                         << QList<int>();
    QTest::newRow("ISO 9660") << isoImage() << QString() << none << int(Format::Iso9660)
                              << QStringList() << named;
    QTest::newRow("qcow, version 1: named, not taken for qcow2")
        << convert({QStringLiteral("-O"), QStringLiteral("qcow")}) << QString() << none
        << int(Format::Qcow) << QStringList() << named;
}

void TestImageReader::peerContainers()
{
    QFETCH(Make, make);
    QFETCH(QString, peerFormat);
    QFETCH(Damage, damage);
    QFETCH(int, format);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);

    const QString file = path(QStringLiteral("peer-made"));
    QVERIFY(make(file));
    const std::int64_t peerSize
        = peerFormat.isEmpty() ? -1 : tools::qemuVirtualSize(file, peerFormat);
    QVERIFY(peerFormat.isEmpty() || peerSize > 0);
    QVERIFY(damage(file));

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QCOMPARE(int(inspection.format), format);
    QCOMPARE(inspection.diskSizeRead,
             peerSize > 0 || format == int(Format::Iso9660) || format == int(Format::Chd));
    if (peerSize > 0 && !kindsFound(inspection).contains(int(FindingKind::Qcow2TablePastEnd)))
        QCOMPARE(inspection.diskBytes, std::uint64_t(peerSize));
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));
    for (const image::Finding &finding : inspection.findings) {
        QVERIFY(!image::findingSentence(finding, inspection).isEmpty());
        // What lies outside the file is named by bytes that do.
        if (finding.kind == FindingKind::VhdBlockOutside)
            QVERIFY(finding.other >= inspection.fileBytes);
    }
}

void TestImageReader::craftedBoundaries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("partitionTable"); // the MBR in the first sector was read
    QTest::addColumn<QList<int>>("findings");

    using image::VhdType;
    const QList<int> none;
    QTest::newRow("VHD, a table of exactly the blocks the size needs")
        << dynamicVhd(VhdType::Dynamic, 2) << true << none;
    QTest::newRow("VHD, a table one block short")
        << dynamicVhd(VhdType::Dynamic, 1) << false << kinds({FindingKind::VhdTableTooSmall});
    QTest::newRow("VHD, a table offset that would wrap past 2^64")
        << dynamicVhd(VhdType::Dynamic, 2, 0xFF, ~quint64(0) - 3) << false
        << kinds({FindingKind::VhdTablePastEnd});
    QTest::newRow("differencing VHD, the first sector's bit is the byte's highest")
        << dynamicVhd(VhdType::Differencing, 2, 0x80) << true
        << kinds({FindingKind::DataInParent}); // the sectors after the first
    QTest::newRow("differencing VHD, only the eighth sector's bit set")
        << dynamicVhd(VhdType::Differencing, 2, 0x01) << false
        << kinds({FindingKind::DataInParent});
    QTest::newRow("fixed VHD, the data as long as the footer says")
        << fixedVhd(1024) << true << none;
    QTest::newRow("fixed VHD, the data one sector short")
        << fixedVhd(1536) << true << kinds({FindingKind::VhdFixedDataShort});

    QTest::newRow("qcow2, a standard cluster") << qcow2({}) << true << none;
    Qcow2Craft zero;
    zero.l2Entry |= 1;
    QTest::newRow("qcow2 version 3, the zero flag") << qcow2(zero) << false << none;
    zero.version = 2;
    zero.headerLength = 0;
    QTest::newRow("qcow2 version 2 has no zero flag") << qcow2(zero) << true << none;
    Qcow2Craft short1;
    short1.l1Entries = 1;
    QTest::newRow("qcow2, an L1 table one entry short")
        << qcow2(short1) << false << kinds({FindingKind::Qcow2TableTooSmall});
    Qcow2Craft wrap;
    wrap.l1Offset = quint64(1) << 63;
    QTest::newRow("qcow2, an L1 offset far past the end")
        << qcow2(wrap) << false << kinds({FindingKind::Qcow2TablePastEnd});
    Qcow2Craft offCluster; // clusters of 1 KiB, the L2 table half a cluster off
    offCluster.clusterBits = 10;
    offCluster.l1Entries = 1;
    offCluster.l1Offset = 1024;
    offCluster.l2Table = 2048 + 512;
    offCluster.l2Entry = 3072;
    QTest::newRow("qcow2, an L2 table off its cluster boundary")
        << qcow2(offCluster) << false << kinds({FindingKind::Qcow2Misaligned});
    Qcow2Craft header;
    header.headerLength = 103;
    QTest::newRow("qcow2 version 3, a header shorter than 104 bytes")
        << qcow2(header) << false << kinds({FindingKind::Qcow2HeaderLength});
    for (const quint32 bits : {8u, 9u, 21u, 22u}) {
        Qcow2Craft cluster;
        cluster.clusterBits = bits;
        cluster.l1Entries = 0;
        cluster.l1Offset = 0;
        const bool valid = bits == 9 || bits == 21;
        QTest::addRow("qcow2, %u cluster bits", bits)
            << qcow2(cluster) << false
            << (valid ? kinds({FindingKind::Qcow2TableTooSmall})
                      : kinds({FindingKind::Qcow2HeaderInvalid}));
    }
    Qcow2Craft name;
    name.backingNameLength = 1023;
    QTest::newRow("qcow2, a backing file name of 1023 bytes")
        << qcow2(name) << true << kinds({FindingKind::DataInParent});
    name.backingNameLength = 1024;
    QTest::newRow("qcow2, a backing file name of 1024 bytes")
        << qcow2(name) << true
        << kinds({FindingKind::Qcow2BackingNameTooLong, FindingKind::DataInParent});

    // 16 KiB clusters in 32 subclusters of 512 bytes; the first holds the MBR.
    Qcow2Craft extended;
    extended.clusterBits = 14;
    extended.features = 1 << 4;
    extended.l1Entries = 1;
    extended.l1Offset = 16384;
    extended.l2Table = 32768;
    extended.l2Entry = 49152;
    extended.subclusters = 1;
    QTest::newRow("qcow2, the first subcluster allocated") << qcow2(extended) << true << none;
    extended.subclusters = 2;
    QTest::newRow("qcow2, only the second subcluster allocated")
        << qcow2(extended) << false << none;
    extended.subclusters = 1 | (quint64(1) << 32);
    QTest::newRow("qcow2, the first subcluster reads as zeros") << qcow2(extended) << false << none;
}

void TestImageReader::craftedBoundaries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, partitionTable);
    QFETCH(QList<int>, findings);

    const image::MemorySource source(std::span(
        reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    const image::Inspection inspection = image::inspect(source);
    QCOMPARE(inspection.partitionTable, partitionTable);
    // The container's findings; what the crafted MBR implies is not in question.
    QList<int> found;
    for (const image::Finding &finding : inspection.findings) {
        const bool container = finding.kind == FindingKind::DataInParent
                               || (finding.kind >= FindingKind::VhdFooterChecksum
                                   && finding.kind <= FindingKind::ContainerNotRead);
        if (container)
            found << int(finding.kind);
    }
    std::sort(found.begin(), found.end());
    QVERIFY2(found == findings, qPrintable(findingTexts(inspection)));
}

// 69632 sectors = 1024 × 4 × 17: the first disk the rule gives 31 sectors.
void TestImageReader::vhdRuleSwitchesTo31SectorsAt69632()
{
    QCOMPARE(calc::vhdGeometry(69631), (calc::WholeGeometry{1023, 4, 17}));
    QCOMPARE(calc::vhdGeometry(69632), (calc::WholeGeometry{140, 16, 31}));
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
             QStringList{QStringLiteral("Bootsektor (FAT16, Partition 1) 64/255/63")});
    QCOMPARE(kindsFound(inspection),
             kinds({FindingKind::GptNoGeometry, FindingKind::NotWholeCylinders}));
}

// A loop device over an image, where the system allows one: partitioned
// through the device (fdisk for 16/63 on 512-byte sectors; sfdisk and
// mkfs.fat on 4096-byte ones), then inspected read-only as the device and
// as the file, which only its boot sector's bytes per sector tells apart.
void TestImageReader::blockDevice_data()
{
    QTest::addColumn<int>("sectorBytes");
    QTest::addColumn<QString>("script"); // DEV is the device
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");

    QTest::newRow("512-byte sectors, fdisk for 16/63")
        << 512
        << QStringLiteral("printf 'o\\nn\\np\\n1\\n\\n\\nt\\n6\\nw\\n' | fdisk -H 16 -S 63 DEV")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 1024/16/63")} << QList<int>();
    QTest::newRow("4096-byte sectors, sfdisk and mkfs.fat -S 4096")
        << 4096
        << QStringLiteral("printf 'label: dos\\n,,c\\n' | sfdisk -q DEV;"
                          " mkfs.fat -S 4096 -g 255/63 --offset 256 -h 256 DEV 515072 >/dev/null")
        << QStringList{QStringLiteral("Partitionstabelle (MBR) 8/255/63"),
                       QStringLiteral("Bootsektor (FAT16, Partition 1) 8/255/63")}
        << kinds({FindingKind::LargeSectors, FindingKind::NotWholeCylinders});
}

void TestImageReader::blockDevice()
{
    QFETCH(int, sectorBytes);
    QFETCH(QString, script);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);

    const QString file = path(QStringLiteral("device.img"));
    QFile::remove(file);
    QVERIFY(tools::makeSparse(file, Disk1024x16x63));
    const auto attach = [&](bool readOnly) {
        QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show"),
                              QStringLiteral("--sector-size"), QString::number(sectorBytes)};
        if (readOnly)
            arguments << QStringLiteral("--read-only");
        const tools::Run attached = tools::run(QStringLiteral("losetup"), arguments << file);
        return attached.ok ? QString::fromLocal8Bit(attached.output.trimmed()) : QString();
    };
    const auto detach = [](const QString &device) {
        tools::run(QStringLiteral("losetup"), {QStringLiteral("--detach"), device});
    };
    QString device = attach(false);
    if (device.isEmpty())
        QSKIP("no loop device to be had here");
    // sfdisk's re-reading of the table fails without partition scanning; the table is written.
    tools::run(QStringLiteral("sh"),
               {QStringLiteral("-c"), QString(script).replace(QStringLiteral("DEV"), device)});
    detach(device);
    device = attach(true);
    QVERIFY(!device.isEmpty());
    const image::FileInspection result = image::inspectFile(device);
    detach(device);

    QVERIFY(result.inspection);
    const image::Inspection &inspection = *result.inspection;
    QCOMPARE(inspection.fileKind, image::FileKind::BlockDevice);
    QCOMPARE(inspection.sectorBytes, std::uint32_t(sectorBytes));
    QCOMPARE(inspection.diskBytes, std::uint64_t(Disk1024x16x63));
    QCOMPARE(geometriesFound(inspection), geometries);
    QVERIFY2(kindsFound(inspection) == findings, qPrintable(findingTexts(inspection)));

    const image::Inspection copy = *image::inspectFile(file).inspection;
    QCOMPARE(copy.sectorBytes, std::uint32_t(sectorBytes));
    QCOMPARE(geometriesFound(copy), geometries);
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

    const QStringList rows = reportLines(file, inspection, german);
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
        QStringLiteral("VHD-Fußzeile|65535/16/255 steht für „es gilt die aktuelle Größe“; "
                       "angeboten wird 1937/16/63, was die VHD-Regel aus der aktuellen Größe "
                       "ableitet (999.677.952 Byte)"),
        QStringLiteral("#Befunde"),
        QStringLiteral("Hinweis|Die Geometrie 65535/16/255 der VHD-Fußzeile heißt „es gilt die "
                       "aktuelle Größe“; wer nach der Geometrie geht, sieht eine andere Platte."),
    };
    QCOMPARE(rows, expected);
}

// The "Partitionen" section: each entry with its type, its CHS addresses as
// recorded and how they stand to the table's geometry, and its extent; the
// boot sector under its partition.
void TestImageReader::partitionRowsInGerman()
{
    const QString file = path(QStringLiteral("rows.img"));
    QFile::remove(file);
    QVERIFY(tools::makeSparse(file, qint64(1) << 30));
    QVERIFY(tools::run(QStringLiteral("fdisk"),
                       {QStringLiteral("-H"), QStringLiteral("16"), QStringLiteral("-S"),
                        QStringLiteral("63"), file},
                       "o\nn\np\n1\n\n+600M\nt\n6\nn\np\n2\n\n\nw\n")
                .ok);
    QVERIFY(tools::makeFat(file, QStringLiteral("16/63"), 600 * 1024, 2048));
    const image::Inspection inspection = *image::inspectFile(file).inspection;

    QStringList rows;
    bool inSection = false;
    for (const calc::ReportRow &row :
         image::report(file, inspection, QLocale(QLocale::German, QLocale::Germany))) {
        if (row.heading)
            inSection = row.label == u"Partitionen";
        else if (inSection)
            rows << row.label + u'|' + row.value;
    }
    const QStringList expected{
        QStringLiteral("Partition 1|Typ 0x06 (FAT16); Beginn 2/0/33 (passt), Ende 1023/15/63 "
                       "(gekappt, passt); ab Sektor 2.048, 1.228.800 Sektoren (629.145.600 Byte)"),
        QStringLiteral("Bootsektor von Partition 1|FAT32: 16 Köpfe, 63 Sektoren je Spur, 2.048 "
                       "verborgene Sektoren, 512 Byte je Sektor"),
        QStringLiteral("Partition 2|Typ 0x83 (Linux); Beginn 1023/15/63 (gekappt, passt), Ende "
                       "1023/15/63 (gekappt, passt); ab Sektor 1.230.848, 866.304 Sektoren "
                       "(443.547.648 Byte)"),
    };
    QCOMPARE(rows, expected);
}

void TestImageReader::namesShownVisibly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("Eltern.vhd") << QStringLiteral("Eltern.vhd");
    QTest::newRow("umlauts and a non-BMP letter")
        << QStringLiteral("Größe-\U0001D400.vhd") << QStringLiteral("Größe-\U0001D400.vhd");
    QTest::newRow("right-to-left override")
        << QStringLiteral("\u202Egpj.exe") << QStringLiteral("<U+202E>gpj.exe");
    QTest::newRow("isolate and mark")
        << QStringLiteral("a\u2067b\u200Fc") << QStringLiteral("a<U+2067>b<U+200F>c");
    QTest::newRow("control characters")
        << QStringLiteral("a\nb\x1B[2Jc\u0085") << QStringLiteral("a<U+000A>b<U+001B>[2Jc<U+0085>");
    QTest::newRow("unpaired surrogate")
        << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("<U+D800>x");
}

void TestImageReader::namesShownVisibly()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(image::visibleName(name), shown);
}

// Figures beyond 2^53 are written digit for digit, not through a double.
void TestImageReader::figuresExactAtAnySize()
{
    const image::Inspection inspection;
    const image::Finding finding(FindingKind::ReadFailed, ~std::uint64_t(0));
    QVERIFY2(image::findingSentence(finding, inspection, QLocale(QLocale::German, QLocale::Germany))
                 .contains(QStringLiteral("18.446.744.073.709.551.615")),
             qPrintable(image::findingSentence(finding, inspection)));
}

// A fixed VHD on a device: the device has a size, but it is no file's.
void TestImageReader::deviceHasNoFileSize()
{
    const QString file = path(QStringLiteral("device.vhd"));
    QFile::remove(file);
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("subformat=fixed"), file, QStringLiteral("10M")}));
    const std::optional<image::FileInspection> read = inspectAsDevice(file);
    if (!read)
        QSKIP("no loop device to be had here");
    const image::FileInspection &result = *read;
    QVERIFY(result.inspection);
    QCOMPARE(result.inspection->fileKind, image::FileKind::BlockDevice);
    QCOMPARE(result.inspection->format, image::Format::VhdFixed);
    QStringList labels;
    for (const calc::ReportRow &row : image::report(file, *result.inspection))
        labels << row.label;
    QVERIFY2(labels.contains(QStringLiteral("Größe der Platte")), qPrintable(labels.join(u',')));
    QVERIFY2(!labels.contains(QStringLiteral("Größe der Datei")), qPrintable(labels.join(u',')));
}

void TestImageReader::bytesLeftOver_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("said");
    QTest::newRow("one byte") << quint64(1) << QStringLiteral(": 1 Byte bleibt übrig.");
    QTest::newRow("many bytes") << quint64(1000) << QStringLiteral(": 1.000 Byte bleiben übrig.");
}

void TestImageReader::bytesLeftOver()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, said);
    const image::Inspection inspection;
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const image::FindingKind kind :
         {image::FindingKind::NotWholeSectors, image::FindingKind::NotWholeCylinders}) {
        const QString text
            = image::findingSentence(image::Finding(kind, bytes, 8225280), inspection, german);
        QVERIFY2(text.contains(said), qPrintable(text));
    }
}

// A format only recognised: named, its size not made up from the file's.
void TestImageReader::namedFormatReportRows_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("LUKS") << qemuCreateEncrypted(
        secret
            + QStringList{QStringLiteral("-f"), QStringLiteral("luks"), QStringLiteral("-o"),
                          QStringLiteral("key-secret=s0,hash-alg=sha512")},
        QStringLiteral("16M"))
                          << QStringList{
                                 QStringLiteral("Format|LUKS, verschlüsselt"),
                                 QStringLiteral("Größe der Platte|nicht gelesen"),
                                 QStringLiteral("Hinweis|Die Datei ist ein mit LUKS "
                                                "verschlüsselter Datenträger; ohne Schlüssel "
                                                "bleiben Partitionstabelle und Geometrie "
                                                "ungelesen."),
                             };
    QTest::newRow("qcow, version 1")
        << qemuCreate({QStringLiteral("-f"), QStringLiteral("qcow")}, QStringLiteral("16M"))
        << QStringList{
               QStringLiteral("Format|qcow (Version 1)"),
               QStringLiteral("Größe der Platte|nicht gelesen"),
               QStringLiteral("Hinweis|Die Datei ist ein Abbild im alten Format qcow (Version 1), "
                              "das qcow2 abgelöst hat; dieses Programm liest es nicht. qemu-img "
                              "convert -O qcow2 macht daraus ein lesbares Abbild."),
           };
}

void TestImageReader::namedFormatReportRows()
{
    QFETCH(Make, make);
    QFETCH(QStringList, expected);
    const QString file = path(QStringLiteral("named.img"));
    QVERIFY(make(file));
    const image::Inspection inspection = *image::inspectFile(file).inspection;
    const QLocale german(QLocale::German, QLocale::Germany);

    const QStringList rows = reportLines(file, inspection, german);
    for (const QString &row : expected)
        QVERIFY2(rows.contains(row), qPrintable(rows.join(u'\n')));
    QVERIFY2(!rows.join(u'\n').contains(QStringLiteral("qcow2, Version")),
             qPrintable(rows.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestImageReader)
// QEMU sizes a VHD by its current size for the creators that write one
// (Hyper-V's "win ", its own "qem2", Disk2vhd, XenServer, XenConverter) or
// the size marker, else by its geometry.
void TestImageReader::qemuTakesTheVhdSizeOf_data()
{
    QTest::addColumn<QByteArray>("creator");
    QTest::addColumn<bool>("currentSize");

    for (const char *creator : {"win ", "qem2", "d2v ", "CTXS"})
        QTest::newRow(creator) << QByteArray(creator) << true;
    QTest::newRow("tap") << QByteArray("tap\0", 4) << true;
    for (const char *creator : {"qemu", "vpc ", "vs  ", "qem3"})
        QTest::newRow(creator) << QByteArray(creator) << false;
}

void TestImageReader::qemuTakesTheVhdSizeOf()
{
    QFETCH(QByteArray, creator);
    QFETCH(bool, currentSize);

    image::VhdFooter footer;
    std::copy_n(creator.constData(), 4, footer.creatorApp.begin());
    footer.geometry = {1024, 16, 63};
    footer.currentSize = std::uint64_t(1024 * 16 * 63 + 1) * 512;
    QCOMPARE(image::qemuVhdBytes(footer),
             currentSize ? footer.currentSize : footer.geometry.sectorCount() * 512);
}

// Every container's deflated data by one rule: exactly the unit's bytes,
// padding after the stream's end allowed, a stream that ends early, runs on
// or is cut off refused. qCompress gives a zlib stream behind a 4-byte
// length; without zlib's 2-byte header and 4-byte checksum it is raw deflate.
void TestImageReader::oneRuleToInflate_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<int>("unitBytes");
    QTest::addColumn<bool>("read");

    QByteArray plain(4096, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7 % 251);
    const QByteArray zlib = qCompress(plain).mid(4);
    const QByteArray raw = zlib.mid(2, zlib.size() - 6);
    const QByteArray padding(512, '\0');
    for (const auto &[name, compression, stream] :
         {std::tuple{"zlib", int(image::Compression::Zlib), zlib},
          std::tuple{"raw deflate", int(image::Compression::RawDeflate), raw}}) {
        QTest::addRow("%s, exactly the unit", name) << compression << stream << 4096 << true;
        QTest::addRow("%s, padding after its end", name)
            << compression << stream + padding << 4096 << true;
        QTest::addRow("%s, ending a byte early", name) << compression << stream << 4097 << false;
        QTest::addRow("%s, running a byte on", name) << compression << stream << 4095 << false;
        QTest::addRow("%s, cut off", name)
            << compression << stream.left(stream.size() - 8) << 4096 << false;
    }
}

void TestImageReader::oneRuleToInflate()
{
    QFETCH(int, compression);
    QFETCH(QByteArray, packed);
    QFETCH(int, unitBytes);
    QFETCH(bool, read);

    std::vector<std::uint8_t> unit(std::size_t(unitBytes), 0xEE);
    const auto from = std::span(reinterpret_cast<const std::uint8_t *>(packed.constData()),
                                std::size_t(packed.size()));
    QCOMPARE(image::decompress(image::Compression(compression), from, unit), read);
}

#include "tst_image_reader.moc"
