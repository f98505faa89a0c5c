// SPDX-License-Identifier: GPL-3.0-or-later
// Inspecting the containers that emulators and virtual machines keep their
// disks in: VMDK, VDI, VHDX and QED made by qemu-img, CHD made by chdman,
// and HDI, NHD, HDX and Amiga RDB files built here from their published
// layouts. Sizes are checked against what qemu-img and chdman read back,
// the partition table and boot sector are read through each block map, and
// damaged copies give German sentences.
#include "image/containers/container.h"
#include "image/containers/crc32.h"
#include "image/inspection.h"
#include "image/reports/image_report.h"
#include "image_tools.h"

#include <QRandomGenerator>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using image::FindingKind;
using image::Format;

namespace {

constexpr qint64 Gigabyte = 1LL << 30;
constexpr qint64 PartitionedBytes = 64LL << 20;

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "-O vmdk -o subformat=x" as arguments.
QStringList words(const char *utf8)
{
    return QString::fromUtf8(utf8).split(u' ', Qt::SkipEmptyParts);
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *entry : list)
        result << QString::fromUtf8(entry);
    return result;
}

QStringList geometriesFound(const image::Inspection &inspection)
{
    QStringList result;
    for (const image::RecordedGeometry &entry : inspection.geometries)
        result << image::geometrySourceLabel(entry) + u' ' + image::geometryText(entry.geometry);
    return result;
}

bool hasFinding(const image::Inspection &inspection, FindingKind kind)
{
    return std::any_of(inspection.findings.begin(), inspection.findings.end(),
                       [kind](const image::Finding &f) { return f.kind == kind; });
}

QString findingTexts(const image::Inspection &inspection)
{
    QStringList texts;
    for (const image::Finding &finding : inspection.findings)
        texts << image::findingSentence(finding, inspection);
    return texts.join(u'\n');
}

image::Inspection inspectPath(const QString &path)
{
    image::FileInspection opened = image::inspectFile(path);
    return opened.inspection.value_or(image::Inspection{});
}

// chdman's own reading of a CHD: its logical size and the GDDD geometry.
struct ChdInfo
{
    qint64 logicalBytes = -1;
    QString geometry; // "C/H/S"
};

ChdInfo chdmanInfo(const QString &path)
{
    const tools::Run info = tools::run(QStringLiteral("chdman"),
                                       {QStringLiteral("info"), QStringLiteral("-i"), path});
    ChdInfo result;
    const QString text = QString::fromUtf8(info.output);
    static const QRegularExpression Size(QStringLiteral(R"(Logical size:\s+([\d,]+) bytes)"));
    static const QRegularExpression Chs(QStringLiteral(R"(CYLS:(\d+),HEADS:(\d+),SECS:(\d+))"));
    if (const auto match = Size.match(text); match.hasMatch())
        result.logicalBytes = match.captured(1).remove(u',').toLongLong();
    if (const auto match = Chs.match(text); match.hasMatch())
        result.geometry = match.captured(1) + u'/' + match.captured(2) + u'/' + match.captured(3);
    return result;
}

bool chdman(const QStringList &arguments)
{
    return tools::run(QStringLiteral("chdman"), arguments).ok;
}

// The raw image in a container: chdman makes a CHD, qemu-img the others.
bool convertRaw(const QString &raw, const QString &file, const QString &suffix,
                const QStringList &options)
{
    if (suffix == u"chd")
        return chdman(QStringList{QStringLiteral("createhd"), QStringLiteral("-i"), raw,
                                  QStringLiteral("-o"), file, QStringLiteral("-f")}
                      + options);
    return tools::qemuImg(
        QStringList{QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw")}
        + options + QStringList{raw, file});
}

void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void putLe16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}
void putBe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// A header followed by dataBytes of zeros that take no room on disk.
bool writeSparse(const QString &path, const QByteArray &header, qint64 dataBytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(header) == header.size() && file.resize(header.size() + dataBytes);
}

QByteArray hdiHeader(quint32 dataBytes, quint32 cylinders, quint32 heads, quint32 sectors)
{
    QByteArray header(4096, '\0');
    putLe32(header, 8, quint32(header.size()));
    putLe32(header, 12, dataBytes);
    putLe32(header, 16, 512);
    putLe32(header, 20, sectors);
    putLe32(header, 24, heads);
    putLe32(header, 28, cylinders);
    return header;
}

QByteArray nhdHeader(quint32 cylinders, quint16 heads, quint16 sectors)
{
    QByteArray header(512, '\0');
    header.replace(0, 14, "T98HDDIMAGE.R0");
    putLe32(header, 0x110, quint32(header.size()));
    putLe32(header, 0x114, cylinders);
    putLe16(header, 0x118, heads);
    putLe16(header, 0x11A, sectors);
    putLe16(header, 0x11C, 512);
    return header;
}

QByteArray hdxHeader(quint32 cylinders, quint32 heads, quint32 sectors)
{
    QByteArray header(0x28, '\0');
    qToLittleEndian(quint64(0xD778A82044445459), header.data());
    putLe32(header, 0x10, 512);
    putLe32(header, 0x14, sectors);
    putLe32(header, 0x18, heads);
    putLe32(header, 0x1C, cylinders);
    return header;
}

// The first SummedLongs longwords of an RDB block sum to zero.
void sealRdbBlock(QByteArray &bytes, qsizetype block)
{
    const qsizetype at = block * 512;
    putBe32(bytes, at + 4, 64);
    putBe32(bytes, at + 8, 0);
    quint32 sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += qFromBigEndian<quint32>(bytes.constData() + at + 4 * i);
    putBe32(bytes, at + 8, quint32(0 - sum));
}

// An RDB in block 0 for cylinders/heads/sectors, one PART in block 1 from
// cylinder 2 to the last, chained to nextPart.
QByteArray rdbBlocks(quint32 cylinders, quint32 heads, quint32 sectors, quint32 nextPart)
{
    QByteArray bytes(1024, '\0');
    bytes.replace(0, 4, "RDSK");
    putBe32(bytes, 16, 512);
    putBe32(bytes, 24, 0xFFFFFFFF);
    putBe32(bytes, 28, 1); // the first PART block
    putBe32(bytes, 32, 0xFFFFFFFF);
    putBe32(bytes, 64, cylinders);
    putBe32(bytes, 68, sectors);
    putBe32(bytes, 72, heads);
    sealRdbBlock(bytes, 0);
    bytes.replace(512, 4, "PART");
    putBe32(bytes, 512 + 16, nextPart);
    putBe32(bytes, 512 + 128, 16);
    putBe32(bytes, 512 + 140, heads);
    putBe32(bytes, 512 + 148, sectors);
    putBe32(bytes, 512 + 164, 2);
    putBe32(bytes, 512 + 168, cylinders - 1);
    sealRdbBlock(bytes, 1);
    return bytes;
}

// Castagnoli's CRC-32C, VHDX's checksum of its headers and region tables.
quint32 crc32c(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0x82F63B78 : crc >> 1;
    }
    return ~crc;
}

// Sets the BAT region's length in both of a VHDX's region tables, sealed again.
bool setVhdxBatBytes(const QString &file, quint32 bytes)
{
    static const QByteArray BatRegion = QByteArray::fromHex("6677c22d23f600429d64115e9bfd4a08");
    for (const qint64 at : {qint64(0x30000), qint64(0x40000)}) {
        QByteArray table = tools::bytesAt(file, at, 0x10000);
        if (table.size() != 0x10000)
            return false;
        const quint32 entries = qFromLittleEndian<quint32>(table.constData() + 8);
        for (quint32 i = 0; i < entries; ++i) {
            if (table.mid(16 + 32 * qsizetype(i), 16) == BatRegion)
                putLe32(table, 16 + 32 * qsizetype(i) + 24, bytes);
        }
        putLe32(table, 4, 0);
        putLe32(table, 4, crc32c(table));
        if (!tools::patch(file, at, table))
            return false;
    }
    return true;
}

// A read of a container's disk: its status and the fault it names.
struct DiskRead
{
    image::ReadStatus status = image::ReadStatus::Failed;
    int fault = -1; // a FindingKind, -1 for none
};

DiskRead readContainerDisk(const QString &file, qint64 offset, qint64 length)
{
    const auto opened = image::FileSource::open(file);
    const image::ContainerFormat *format
        = opened.source ? image::probeContainer(*opened.source) : nullptr;
    if (!format)
        return {};
    const image::ContainerImage container = format->read(*opened.source, {});
    if (!container.disk)
        return {};
    std::vector<std::uint8_t> bytes(std::size_t(length), 0);
    DiskRead read{container.disk->read(std::uint64_t(offset), bytes), -1};
    if (const auto fault = container.disk->fault())
        read.fault = int(fault->kind);
    return read;
}

// Changes an image after its tool made it; false if that failed.
using Damage = std::function<bool(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestEmulatorContainers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void qemuImgMade_data();
    void qemuImgMade();
    void readThroughBlockMap_data();
    void readThroughBlockMap();
    void chdmanMade_data();
    void chdmanMade();
    void geometryGivenToTheGuest_data();
    void geometryGivenToTheGuest();
    void builtFromLayout_data();
    void builtFromLayout();
    void wholeDiskAsWritten_data();
    void wholeDiskAsWritten();
    void damaged_data();
    void damaged();
    void extentsOnlyBesideTheImage();
    void blockMapBounds_data();
    void blockMapBounds();
    void vhdxBeyondOneChunk();
    void chdFailingOnlyItsCrc();
    void chdVersion4Crc32_data();
    void chdVersion4Crc32();
    void chdHunkAtTheFileEnd_data();
    void chdHunkAtTheFileEnd();
    void oneBudgetForTheInspection_data();
    void oneBudgetForTheInspection();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString partitionedRaw();
    QString variedRaw();

    QTemporaryDir m_dir;
    QString m_raw;
    QString m_varied;
};

void TestEmulatorContainers::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_dir.isValid());
}

// 64 MiB partitioned by fdisk for 16 heads and 63 sectors, with FAT16 in
// the partition recording the same.
QString TestEmulatorContainers::partitionedRaw()
{
    if (!m_raw.isEmpty())
        return m_raw;
    const QString raw = path(QStringLiteral("partitioned.img"));
    constexpr qint64 FirstSector = 2048;
    if (tools::makeSparse(raw, PartitionedBytes) && tools::partition(raw, 16, 63)
        && tools::makeFat(raw, QStringLiteral("16/63"), (PartitionedBytes / 512 - FirstSector) / 2,
                          FirstSector))
        m_raw = raw;
    return m_raw;
}

// The partitioned image with data that each of chdman's codecs takes:
// text-like runs (LZMA, deflate), 16-bit stereo waves (FLAC), bytes of a
// few symbols (Huffman), noise (stored), and repeated hunks (copies).
QString TestEmulatorContainers::variedRaw()
{
    if (!m_varied.isEmpty() || partitionedRaw().isEmpty())
        return m_varied;
    const QString varied = path(QStringLiteral("varied.img"));
    QFile::remove(varied);
    if (!QFile::copy(partitionedRaw(), varied))
        return {};
    QRandomGenerator random(19);
    QByteArray text, wave, symbols, noise(1 << 20, '\0'), repeated;
    for (int i = 0; i < (1 << 20); ++i)
        text += char('a' + (i * 7 + i / 4096) % 23);
    for (int i = 0; i < (1 << 19); ++i) {
        const auto left = qint16(9000 * std::sin(i / 17.0)),
                   right = qint16(7000 * std::cos(i / 29.0));
        wave.append(char(left & 0xFF))
            .append(char(left >> 8))
            .append(char(right & 0xFF))
            .append(char(right >> 8));
    }
    for (int i = 0; i < (1 << 20); ++i)
        symbols += char('A' + random.bounded(i / 4096 % 3 == 0 ? 2 : 16));
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    for (int i = 0; i < 64; ++i)
        repeated += noise.left(4096);
    const bool written = tools::patch(varied, 8 << 20, text) && tools::patch(varied, 12 << 20, wave)
                         && tools::patch(varied, 16 << 20, symbols)
                         && tools::patch(varied, 20 << 20, noise)
                         && tools::patch(varied, 24 << 20, repeated);
    if (written)
        m_varied = varied;
    return m_varied;
}

void TestEmulatorContainers::qemuImgMade_data()
{
    QTest::addColumn<QString>("qemuFormat");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("formatText");
    QTest::addColumn<QStringList>("geometries");

    const QStringList ide = texts({"VMDK-Beschreibung (ddb.geometry) 2080/16/63"});
    const auto vmdk = [](const char *subformat) {
        return QStringList{QStringLiteral("-o"),
                           QStringLiteral("subformat=") + QLatin1String(subformat)};
    };
    QTest::newRow("VMDK monolithicSparse")
        << text("vmdk") << vmdk("monolithicSparse") << int(Format::Vmdk)
        << text("VMDK (monolithicSparse)") << ide;
    QTest::newRow("VMDK monolithicFlat")
        << text("vmdk") << vmdk("monolithicFlat") << int(Format::Vmdk)
        << text("VMDK (monolithicFlat)") << ide;
    QTest::newRow("VMDK twoGbMaxExtentSparse")
        << text("vmdk") << vmdk("twoGbMaxExtentSparse") << int(Format::Vmdk)
        << text("VMDK (twoGbMaxExtentSparse)") << ide;
    QTest::newRow("VMDK twoGbMaxExtentFlat")
        << text("vmdk") << vmdk("twoGbMaxExtentFlat") << int(Format::Vmdk)
        << text("VMDK (twoGbMaxExtentFlat)") << ide;
    QTest::newRow("VMDK streamOptimized")
        << text("vmdk") << vmdk("streamOptimized") << int(Format::Vmdk)
        << text("VMDK (streamOptimized)") << ide;
    QTest::newRow("VDI dynamic") << text("vdi") << QStringList() << int(Format::Vdi)
                                 << text("VDI, dynamisch") << QStringList();
    QTest::newRow("VDI static") << text("vdi") << words("-o static=on") << int(Format::Vdi)
                                << text("VDI, feste Größe") << QStringList();
    QTest::newRow("VHDX dynamic") << text("vhdx") << QStringList() << int(Format::Vhdx)
                                  << text("VHDX, dynamisch") << QStringList();
    QTest::newRow("VHDX fixed") << text("vhdx") << words("-o subformat=fixed") << int(Format::Vhdx)
                                << text("VHDX, feste Größe") << QStringList();
    QTest::newRow("QED") << text("qed") << QStringList() << int(Format::Qed) << text("QED")
                         << QStringList();
}

// An empty 1 GiB disk of each kind: its size as qemu-img reads it, and the
// geometries the container records (qemu-img writes VDI's as 0/0/0).
void TestEmulatorContainers::qemuImgMade()
{
    QFETCH(QString, qemuFormat);
    QFETCH(QStringList, options);
    QFETCH(int, format);
    QFETCH(QString, formatText);
    QFETCH(QStringList, geometries);

    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                              + u'.' + qemuFormat);
    QVERIFY(tools::qemuImg(QStringList{QStringLiteral("create"), QStringLiteral("-q"),
                                       QStringLiteral("-f"), qemuFormat}
                           + options + QStringList{file, QStringLiteral("1G")}));
    const image::Inspection inspection = inspectPath(file);
    QCOMPARE(int(inspection.format), format);
    QCOMPARE(image::formatText(inspection), formatText);
    QCOMPARE(qint64(inspection.diskBytes), Gigabyte);
    QCOMPARE(tools::qemuVirtualSize(file, qemuFormat), qint64(inspection.diskBytes));
    QCOMPARE(geometriesFound(inspection), geometries);
    // The peer's own choices are no fault: the VMDK's cylinders rounded down
    // (2080/16/63 is 262,144 bytes short of 1 GiB) are a note, the VDI's
    // legacy geometry 0/0/0 is "not recorded".
    QCOMPARE(hasFinding(inspection, FindingKind::NotWholeCylinders), qemuFormat == u"vmdk");
    for (const image::Finding &finding : inspection.findings)
        QVERIFY2(image::severity(finding.kind) == image::Severity::Note,
                 qPrintable(findingTexts(inspection)));
}

void TestEmulatorContainers::readThroughBlockMap_data()
{
    QTest::addColumn<QStringList>("convert");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("VMDK monolithicSparse") << words("-O vmdk") << text("vmdk");
    QTest::newRow("VMDK monolithicFlat")
        << words("-O vmdk -o subformat=monolithicFlat") << text("vmdk");
    QTest::newRow("VMDK twoGbMaxExtentSparse")
        << words("-O vmdk -o subformat=twoGbMaxExtentSparse") << text("vmdk");
    QTest::newRow("VMDK twoGbMaxExtentFlat")
        << words("-O vmdk -o subformat=twoGbMaxExtentFlat") << text("vmdk");
    QTest::newRow("VMDK streamOptimized")
        << words("-O vmdk -o subformat=streamOptimized") << text("vmdk");
    QTest::newRow("VDI dynamic") << words("-O vdi") << text("vdi");
    QTest::newRow("VDI static") << words("-O vdi -o static=on") << text("vdi");
    QTest::newRow("VHDX") << words("-O vhdx") << text("vhdx");
    QTest::newRow("QED") << words("-O qed") << text("qed");
    QTest::newRow("CHD default compression") << QStringList() << text("chd");
    QTest::newRow("CHD uncompressed") << words("-c none") << text("chd");
}

// The partitioned image converted into each container shows the partition
// table and boot sector it shows raw: both are read through the block map.
void TestEmulatorContainers::readThroughBlockMap()
{
    QFETCH(QStringList, convert);
    QFETCH(QString, suffix);

    const QString raw = partitionedRaw();
    QVERIFY(!raw.isEmpty());
    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                              + QStringLiteral("-converted.") + suffix);
    QVERIFY(convertRaw(raw, file, suffix, convert));

    const image::Inspection plain = inspectPath(raw);
    const image::Inspection inspection = inspectPath(file);
    QCOMPARE(qint64(inspection.diskBytes), PartitionedBytes);
    QVERIFY(inspection.partitionTable);
    QStringList inside;
    for (const QString &entry : geometriesFound(inspection)) {
        if (entry.startsWith(u"Partitionstabelle") || entry.startsWith(u"Bootsektor"))
            inside << entry;
    }
    QCOMPARE(inside, geometriesFound(plain));
    QVERIFY2(!hasFinding(inspection, FindingKind::ContainerDataDamaged)
                 && !hasFinding(inspection, FindingKind::ContainerBlockOutside),
             qPrintable(findingTexts(inspection)));
}

void TestEmulatorContainers::chdmanMade_data()
{
    QTest::addColumn<QStringList>("create");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("geometry");

    QTest::newRow("-chs, uncompressed")
        << words("-chs 2080,16,63 -c none") << text("v5, none") << text("2080/16/63");
    QTest::newRow("-chs, default compression")
        << words("-chs 1000,16,63") << text("v5, none") << text("1000/16/63");
    QTest::newRow("-i, default compression")
        << words("-i partitioned") << text("v5, lzma+zlib+huff+flac") << text("256/16/32");
    QTest::newRow("-i, -chs given") << words("-i partitioned -chs 130,16,63")
                                    << text("v5, lzma+zlib+huff+flac") << text("130/16/63");
}

// chdman reads back the size and geometry we read, and the GDDD geometry
// is compared with the logical size.
void TestEmulatorContainers::chdmanMade()
{
    QFETCH(QStringList, create);
    QFETCH(QString, variant);
    QFETCH(QString, geometry);

    const QString file
        = path(QString::fromLatin1(QTest::currentDataTag())
                   .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-"))
               + QStringLiteral(".chd"));
    if (create.contains(QStringLiteral("partitioned")))
        create.replace(create.indexOf(QStringLiteral("partitioned")), partitionedRaw());
    QVERIFY(chdman(
        QStringList{QStringLiteral("createhd"), QStringLiteral("-o"), file, QStringLiteral("-f")}
        + create));
    const image::Inspection inspection = inspectPath(file);
    const ChdInfo info = chdmanInfo(file);
    QCOMPARE(int(inspection.format), int(Format::Chd));
    QCOMPARE(inspection.formatVariant, variant);
    QCOMPARE(qint64(inspection.diskBytes), info.logicalBytes);
    QCOMPARE(info.geometry, geometry);
    QVERIFY(
        geometriesFound(inspection).contains(QStringLiteral("CHD-Metadaten (GDDD) ") + geometry));
    const auto gddd = std::find_if(inspection.geometries.begin(), inspection.geometries.end(),
                                   [](const image::RecordedGeometry &g) {
                                       return g.source == image::GeometrySource::ChdMetadata;
                                   });
    QVERIFY(gddd != inspection.geometries.end());
    const bool gdddLeavesBytes = std::any_of(
        inspection.findings.begin(), inspection.findings.end(), [](const image::Finding &f) {
            return f.kind == FindingKind::ContainerGeometryBytes
                   || (f.kind == FindingKind::NotWholeCylinders
                       && f.source == image::GeometrySource::ChdMetadata);
        });
    QCOMPARE(gdddLeavesBytes, qint64(gddd->geometry.sectorCount() * 512) != info.logicalBytes);
}

// A container that chooses its own geometry (chdman without -chs, qemu-img's
// VHD rule) below 1024 cylinders hands it to the guest as it is: against a
// table made for 255/63 that is named, with the partitions whose addresses
// then point elsewhere and the heads and sectors to write instead.
void TestEmulatorContainers::geometryGivenToTheGuest_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("heads"); // the table's and the FAT's
    QTest::addColumn<int>("sectors");
    QTest::addColumn<QString>("container"); // the container's geometry; empty: none named

    QTest::newRow("chdman without -chs, a table for 255/63")
        << text("chd") << 255 << 63 << text("512/16/50");
    QTest::newRow("qemu-img VHD, a table for 255/63")
        << text("vhd") << 255 << 63 << text("826/16/31");
    QTest::newRow("qemu-img VHD, a table for its own 16/31")
        << text("vhd") << 16 << 31 << QString();
}

void TestEmulatorContainers::geometryGivenToTheGuest()
{
    QFETCH(QString, suffix);
    QFETCH(int, heads);
    QFETCH(int, sectors);
    QFETCH(QString, container);

    const QString tag
        = QString::fromLatin1(QTest::currentDataTag())
              .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString raw = path(tag + QStringLiteral(".img"));
    constexpr qint64 Bytes = 200LL << 20;
    constexpr qint64 FirstSector = 2048;
    const QString chs = QStringLiteral("%1/%2").arg(heads).arg(sectors);
    QVERIFY(tools::makeSparse(raw, Bytes) && tools::partition(raw, heads, sectors)
            && tools::makeFat(raw, chs, (Bytes / 512 - FirstSector) / 2, FirstSector));
    const QString file = path(tag + u'.' + suffix);
    QVERIFY(convertRaw(raw, file, suffix, suffix == u"vhd" ? words("-O vpc") : QStringList()));

    const image::Inspection inspection = inspectPath(file);
    QVERIFY(inspection.tableGeometry.has_value());
    const auto named = std::find_if(inspection.findings.begin(), inspection.findings.end(),
                                    [](const image::Finding &f) {
                                        return f.kind == FindingKind::ContainerGeometryAgainstTable;
                                    });
    QVERIFY2((named != inspection.findings.end()) == !container.isEmpty(),
             qPrintable(findingTexts(inspection)));
    if (container.isEmpty())
        return;
    QCOMPARE(image::severity(named->kind), image::Severity::Disagreement);
    const QString sentence = image::findingSentence(*named, inspection);
    const QStringList own = container.split(u'/');
    QVERIFY2(sentence.contains(container) && sentence.contains(u"Partition 1")
                 && sentence.contains(QStringLiteral("mit %1/%2").arg(own[1], own[2])),
             qPrintable(sentence));
}

void TestEmulatorContainers::builtFromLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("dataBytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("geometries");
    QTest::addColumn<QList<int>>("findings");

    constexpr quint32 HdiData = 615 * 8 * 17 * 512;
    QTest::newRow("HDI by its extension")
        << text("disk.hdi") << hdiHeader(HdiData, 615, 8, 17) << qint64(HdiData) << int(Format::Hdi)
        << texts({"HDI-Kopf 615/8/17"}) << QList<int>();
    QTest::newRow("HDI by its fields matching the file")
        << text("disk.img") << hdiHeader(HdiData, 615, 8, 17) << qint64(HdiData) << int(Format::Hdi)
        << texts({"HDI-Kopf 615/8/17"}) << QList<int>();
    QTest::newRow("HDI whose data size is not C x H x S")
        << text("odd.hdi") << hdiHeader(HdiData, 615, 8, 16) << qint64(HdiData) << int(Format::Hdi)
        << texts({"HDI-Kopf 615/8/16"})
        << QList<int>{int(FindingKind::HdiDataSize), int(FindingKind::ContainerGeometryBytes)};
    QTest::newRow("HDI fields not matching, no extension: raw")
        << text("odd.img") << hdiHeader(HdiData, 615, 8, 16) << qint64(HdiData) << int(Format::Raw)
        << QStringList() << QList<int>();
    QTest::newRow("NHD") << text("disk.nhd") << nhdHeader(306, 4, 17) << qint64(306 * 4 * 17 * 512)
                         << int(Format::Nhd) << texts({"NHD-Kopf 306/4/17"}) << QList<int>();
    QTest::newRow("NHD cut short")
        << text("short.nhd") << nhdHeader(306, 4, 17) << qint64(306 * 4 * 17 * 512 / 2)
        << int(Format::Nhd) << texts({"NHD-Kopf 306/4/17"})
        << QList<int>{int(FindingKind::ContainerTablePastEnd)};
    QTest::newRow("HDX") << text("disk.hdx") << hdxHeader(100, 16, 63)
                         << qint64(100 * 16 * 63 * 512) << int(Format::Hdx)
                         << texts({"HDX-Kopf 100/16/63"}) << QList<int>();
    QTest::newRow("HDX one cylinder more than the data")
        << text("big.hdx") << hdxHeader(101, 16, 63) << qint64(100 * 16 * 63 * 512)
        << int(Format::Hdx) << texts({"HDX-Kopf 101/16/63"})
        << QList<int>{int(FindingKind::ContainerGeometryBytes)};
    // Whole cylinders rounded down, as qemu-img and VMware write them, are a
    // note (not counted here) while less than one cylinder is left over.
    constexpr qint64 HdxCylinder = 16 * 63 * 512;
    QTest::newRow("HDX whose data is a cylinder less a sector longer")
        << text("rounded.hdx") << hdxHeader(100, 16, 63) << qint64(101 * HdxCylinder - 512)
        << int(Format::Hdx) << texts({"HDX-Kopf 100/16/63"}) << QList<int>();
    QTest::newRow("HDX whose data is a whole cylinder longer")
        << text("longer.hdx") << hdxHeader(100, 16, 63) << qint64(101 * HdxCylinder)
        << int(Format::Hdx) << texts({"HDX-Kopf 100/16/63"})
        << QList<int>{int(FindingKind::ContainerGeometryBytes)};
    QTest::newRow("HDF with RDB and one PART")
        << text("amiga.hdf") << rdbBlocks(400, 4, 32, 0xFFFFFFFF)
        << qint64(400 * 4 * 32 * 512 - 1024) << int(Format::Hdf)
        << texts({"Rigid Disk Block 400/4/32", "RDB-Partition 1 (Zylinder der Partition) 398/4/32"})
        << QList<int>();
    QTest::newRow("HDF whose PART chain loops")
        << text("loop.hdf") << rdbBlocks(400, 4, 32, 1) << qint64(400 * 4 * 32 * 512 - 1024)
        << int(Format::Hdf)
        << texts({"Rigid Disk Block 400/4/32", "RDB-Partition 1 (Zylinder der Partition) 398/4/32"})
        << QList<int>{int(FindingKind::MetadataLoop)};
    QTest::newRow("HDF without RDB")
        << text("bare.hdf") << QByteArray(512, '\0') << qint64(10 << 20) << int(Format::Hdf)
        << QStringList() << QList<int>();
}

// No Debian tool writes these: each header is built from the format's
// published layout.
void TestEmulatorContainers::builtFromLayout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, header);
    QFETCH(qint64, dataBytes);
    QFETCH(int, format);
    QFETCH(QStringList, geometries);
    QFETCH(QList<int>, findings);

    const QString file = path(name);
    QVERIFY(writeSparse(file, header, dataBytes));
    const image::Inspection inspection = inspectPath(file);
    QCOMPARE(int(inspection.format), format);
    QCOMPARE(geometriesFound(inspection), geometries);
    QList<int> kinds;
    for (const image::Finding &finding : inspection.findings) {
        if (finding.kind != FindingKind::NotWholeCylinders)
            kinds << int(finding.kind);
    }
    std::sort(kinds.begin(), kinds.end());
    std::sort(findings.begin(), findings.end());
    QCOMPARE(kinds, findings);
    for (const image::Finding &finding : inspection.findings)
        QVERIFY(!image::findingSentence(finding, inspection).isEmpty());
}

void TestEmulatorContainers::wholeDiskAsWritten_data()
{
    readThroughBlockMap_data();
}

// Every byte of the disk, read through the container, is the byte of the
// image it was made from: every codec, copy and map entry is read right.
void TestEmulatorContainers::wholeDiskAsWritten()
{
    QFETCH(QStringList, convert);
    QFETCH(QString, suffix);

    const QString raw = variedRaw();
    QVERIFY(!raw.isEmpty());
    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                              + QStringLiteral("-varied.") + suffix);
    QVERIFY(convertRaw(raw, file, suffix, convert));
    if (suffix == u"chd" && convert.isEmpty()) {
        const QByteArray hunks
            = tools::run(QStringLiteral("chdman"),
                         {QStringLiteral("info"), QStringLiteral("-v"), QStringLiteral("-i"), file})
                  .output;
        for (const char *codec : {"LZMA", "Deflate", "Huffman", "FLAC", "Copy from self"})
            QVERIFY2(hunks.contains(codec), codec);
    }

    const auto original = image::FileSource::open(raw);
    const auto opened = image::FileSource::open(file);
    QVERIFY(original.source && opened.source);
    const QDir folder = QFileInfo(file).dir();
    const image::OpenBeside beside = [&folder](const QString &name) {
        return std::unique_ptr<image::ByteSource>(
            image::FileSource::open(folder.filePath(name)).source.release());
    };
    const image::ContainerFormat *format = image::probeContainer(*opened.source);
    QVERIFY(format);
    const image::ContainerImage container = format->read(*opened.source, beside);
    QVERIFY(container.disk);
    QCOMPARE(qint64(container.disk->size()), PartitionedBytes);
    std::vector<std::uint8_t> expected(1 << 20), got(1 << 20);
    for (qint64 at = 0; at < PartitionedBytes; at += qint64(got.size())) {
        QCOMPARE(original.source->read(std::uint64_t(at), expected), image::ReadStatus::Ok);
        QCOMPARE(container.disk->read(std::uint64_t(at), got), image::ReadStatus::Ok);
        QVERIFY2(got == expected, qPrintable(QString::number(at)));
    }
}

void TestEmulatorContainers::damaged_data()
{
    QTest::addColumn<QStringList>("convert");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("finding");

    const auto cut = [](qint64 bytes) {
        return Damage([bytes](const QString &file) { return QFile::resize(file, bytes); });
    };
    const auto le32At = [](qint64 at, quint32 value) {
        return Damage([at, value](const QString &file) {
            QByteArray bytes(4, '\0');
            qToLittleEndian(value, bytes.data());
            return tools::patch(file, at, bytes);
        });
    };
    const QStringList vmdk = words("-O vmdk");
    QTest::newRow("VMDK sparse cut inside its grain tables")
        << vmdk << text("vmdk") << cut(20 * 512) << int(FindingKind::ContainerTablePastEnd);
    QTest::newRow("VMDK grain directory entry past the end")
        << vmdk << text("vmdk") << le32At(30 * 512, 0x7FFFFFF0)
        << int(FindingKind::ContainerBlockOutside);
    QTest::newRow("VDI cut inside its header")
        << words("-O vdi") << text("vdi") << cut(300) << int(FindingKind::ContainerCutShort);
    QTest::newRow("VDI block map entry past the end")
        << words("-O vdi") << text("vdi") << le32At(0x200, 0x00FFFFFF)
        << int(FindingKind::ContainerBlockOutside);
    QTest::newRow("VHDX cut before its tables") << words("-O vhdx") << text("vhdx") << cut(100000)
                                                << int(FindingKind::ContainerHeaderInvalid);
    QTest::newRow("QED cut inside its L1 table")
        << words("-O qed") << text("qed") << cut(65536 + 100)
        << int(FindingKind::ContainerTablePastEnd);
    QTest::newRow("QED L1 entry past the end")
        << words("-O qed") << text("qed") << le32At(65536 + 4, 0x1000)
        << int(FindingKind::ContainerBlockOutside);
    QTest::newRow("CHD cut inside its map")
        << QStringList() << text("chd") << cut(150) << int(FindingKind::ContainerTablePastEnd);
    QTest::newRow("CHD map entry past the end")
        << words("-c none") << text("chd") << Damage([](const QString &file) {
               return tools::patch(file, 124, QByteArray("\x7f\xff\xff\xff", 4));
           })
        << int(FindingKind::ContainerBlockOutside);
    QTest::newRow("CHD whose size claims more hunks than its map holds")
        << QStringList() << text("chd") << Damage([](const QString &file) {
               return tools::patch(file, 32, QByteArray("\x00\x20\x00\x00\x00\x00\x00\x00", 8));
           })
        << int(FindingKind::ContainerDataDamaged);
    QTest::newRow("CHD metadata chain that loops")
        << QStringList() << text("chd") << Damage([](const QString &file) {
               // The first entry's next offset points back at the entry itself.
               const QByteArray at = tools::bytesAt(file, 48, 8);
               return at.size() == 8
                      && tools::patch(file, qFromBigEndian<qint64>(at.constData()) + 8, at);
           })
        << int(FindingKind::MetadataLoop);
}

// Each damaged copy says what is wrong in German, and its sizes stay
// within what the file can hold.
void TestEmulatorContainers::damaged()
{
    QFETCH(QStringList, convert);
    QFETCH(QString, suffix);
    QFETCH(Damage, damage);
    QFETCH(int, finding);

    const QString raw = partitionedRaw();
    QVERIFY(!raw.isEmpty());
    const QString file
        = path(QString::fromLatin1(QTest::currentDataTag())
                   .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-"))
               + u'.' + suffix);
    QVERIFY(convertRaw(raw, file, suffix, convert));
    QVERIFY(damage(file));
    const image::Inspection inspection = inspectPath(file);
    QVERIFY2(hasFinding(inspection, FindingKind(finding)), qPrintable(findingTexts(inspection)));
    for (const image::Finding &f : inspection.findings)
        QVERIFY2(!image::findingSentence(f, inspection).isEmpty(),
                 qPrintable(QString::number(int(f.kind))));
}

// A flat VMDK's extent is read only from the image's own folder: a missing
// one and one named with a folder are named, not opened, not guessed.
// One budget of work for the whole inspection, the CHD's map walk and hunks
// included: spent, it is said, and the inspection ends with what it read.
void TestEmulatorContainers::oneBudgetForTheInspection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("spent");

    QTest::newRow("compressed map, the budget an inspection has")
        << QStringList() << qint64(image::InspectionWorkBudget) << false;
    QTest::newRow("compressed map, a budget of one hunk") << QStringList() << qint64(4096) << true;
    QTest::newRow("uncompressed, a budget of one hunk") << words("-c none") << qint64(4096) << true;
}

void TestEmulatorContainers::oneBudgetForTheInspection()
{
    QFETCH(QStringList, options);
    QFETCH(qint64, budget);
    QFETCH(bool, spent);

    const QString raw = partitionedRaw();
    QVERIFY(!raw.isEmpty());
    const QString file
        = path(QString::fromLatin1(QTest::currentDataTag())
                   .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-"))
               + QStringLiteral(".chd"));
    QVERIFY(convertRaw(raw, file, text("chd"), options + words("-hs 4096")));
    const auto opened = image::FileSource::open(file);
    QVERIFY(opened.source);
    const image::Inspection inspection = image::inspect(
        *opened.source, image::FileKind::RegularFile, 0, {}, {}, std::uint64_t(budget));
    QVERIFY2(hasFinding(inspection, FindingKind::WorkBudgetSpent) == spent,
             qPrintable(findingTexts(inspection)));
    QCOMPARE(inspection.partitionTable, !spent);
    for (const image::Finding &f : inspection.findings)
        QVERIFY(!image::findingSentence(f, inspection).isEmpty());
}

// Each bound a container's block map checks, read on it and beside it: the
// last entry the map holds, the first it does not.
void TestEmulatorContainers::blockMapBounds_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("create");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");

    const auto le32At = [](qint64 at, quint32 value) {
        return Damage([at, value](const QString &file) {
            QByteArray bytes(4, '\0');
            qToLittleEndian(value, bytes.data());
            return tools::patch(file, at, bytes);
        });
    };
    const int ok = int(image::ReadStatus::Ok);
    const int bad = int(image::ReadStatus::BadMapping);
    const int pastEnd = int(image::ReadStatus::PastEnd);
    const int none = -1;
    const int tablePastEnd = int(FindingKind::ContainerTablePastEnd);
    constexpr qint64 MiB = 1 << 20;

    // qemu-img's VDI of 4 MiB: four blocks of 1 MiB, its map told it has three.
    const QStringList vdi = words("-f vdi");
    const Damage threeBlocks = le32At(0x180, 3);
    QTest::newRow("VDI, the last block of its map")
        << text("vdi") << vdi << threeBlocks << 2 * MiB << ok << none;
    QTest::newRow("VDI, the first block past its map")
        << text("vdi") << vdi << threeBlocks << 3 * MiB << bad << tablePastEnd;
    QTest::newRow("VDI, past the disk")
        << text("vdi") << vdi << threeBlocks << 4 * MiB << pastEnd << none;

    // qemu-img's VHDX of 8 MiB in blocks of 1 MiB needs 64 bytes of BAT.
    const QStringList vhdx = words("-f vhdx -o block_size=1M");
    const auto batOf = [](quint32 bytes) {
        return Damage([bytes](const QString &file) { return setVhdxBatBytes(file, bytes); });
    };
    QTest::newRow("VHDX, its BAT just long enough")
        << text("vhdx") << vhdx << batOf(64) << 7 * MiB << ok << none;
    QTest::newRow("VHDX, its BAT an entry short, the last block")
        << text("vhdx") << vhdx << batOf(56) << 7 * MiB << bad << tablePastEnd;
    QTest::newRow("VHDX, its BAT an entry short, the block before")
        << text("vhdx") << vhdx << batOf(56) << 6 * MiB << ok << none;

    // A fresh VMDK of 64 MiB: grain 0's table entry at byte 15,872, the file cut after it.
    const QStringList vmdk = words("-f vmdk");
    const auto cutTo = [](qint64 bytes) {
        return Damage([bytes](const QString &file) { return QFile::resize(file, bytes); });
    };
    QTest::newRow("VMDK, the file ending with grain 0's table entry")
        << text("vmdk") << vmdk << cutTo(15872 + 4) << qint64(0) << ok << none;
    QTest::newRow("VMDK, the file a byte short of grain 0's table entry")
        << text("vmdk") << vmdk << cutTo(15872 + 3) << qint64(0) << bad
        << int(FindingKind::ContainerBlockOutside);
}

void TestEmulatorContainers::blockMapBounds()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, create);
    QFETCH(Damage, damage);
    QFETCH(qint64, offset);
    QFETCH(int, status);
    QFETCH(int, fault);

    const QString file = path(QStringLiteral("bounds.") + suffix);
    QFile::remove(file);
    const QString size = suffix == u"vdi"    ? text("4M")
                         : suffix == u"vhdx" ? text("8M")
                                             : text("64M");
    QVERIFY(tools::qemuImg(QStringList{QStringLiteral("create"), QStringLiteral("-q")} + create
                           + QStringList{file, size}));
    QVERIFY(damage(file));
    const DiskRead read = readContainerDisk(file, offset, 512);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.fault, fault);
}

// A VHDX of more than one chunk (4 GiB of blocks when its sectors have 512
// bytes): past the first chunk its BAT holds a sector bitmap entry, which
// the reader steps over. Data at the start of the second chunk and in the
// last sector read back as written.
void TestEmulatorContainers::vhdxBeyondOneChunk()
{
    constexpr qint64 Chunk = qint64(4) << 30;
    constexpr qint64 Bytes = Chunk + (8 << 20);
    const QString raw = path(QStringLiteral("chunks.img"));
    const QString file = path(QStringLiteral("chunks.vhdx"));
    QFile::remove(file);
    const QByteArray second(512, 'S');
    const QByteArray last(512, 'L');
    QVERIFY(tools::makeSparse(raw, Bytes) && tools::patch(raw, Chunk + (1 << 20), second)
            && tools::patch(raw, Bytes - 512, last));
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vhdx"), QStringLiteral("-o"),
                            QStringLiteral("block_size=1M"), raw, file}));
    QFile::remove(raw);
    for (const auto &[at, expected] : {std::pair{Chunk + (1 << 20), second}, {Bytes - 512, last}}) {
        const auto opened = image::FileSource::open(file);
        QVERIFY(opened.source);
        const image::ContainerImage container
            = image::probeContainer(*opened.source)->read(*opened.source, {});
        QVERIFY(container.disk);
        std::vector<std::uint8_t> got(512);
        QCOMPARE(container.disk->read(std::uint64_t(at), got), image::ReadStatus::Ok);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), 512), expected);
    }
}

// A CHD hunk that chdman stored as it is (random bytes do not compress) with
// one byte changed: it decodes, only its CRC fails, and the disk is damaged
// there. The hunk is the partition's first sector, which the inspection reads.
void TestEmulatorContainers::chdFailingOnlyItsCrc()
{
    const QString raw = path(QStringLiteral("noise.img"));
    const QString file = path(QStringLiteral("noise.chd"));
    QFile::remove(file);
    QRandomGenerator random(27);
    QByteArray noise(4096, '\0');
    for (char &byte : noise)
        byte = char(random.bounded(256));
    constexpr qint64 FirstSector = 2048;
    QVERIFY(tools::makeSparse(raw, 16 << 20) && tools::partition(raw, 16, 63)
            && tools::patch(raw, FirstSector * 512, noise));
    QVERIFY(chdman({QStringLiteral("createhd"), QStringLiteral("-i"), raw, QStringLiteral("-o"),
                    file, QStringLiteral("-f"), QStringLiteral("-hs"), QStringLiteral("4096")}));
    QVERIFY(!hasFinding(inspectPath(file), FindingKind::ContainerDataDamaged));
    const QByteArray chd = tools::bytesAt(file, 0, QFileInfo(file).size());
    const qsizetype at = chd.indexOf(noise.mid(1024, 32));
    QVERIFY(at > 0);
    QVERIFY(tools::patch(file, at, QByteArray(1, char(~chd[at]))));

    const image::Inspection inspection = inspectPath(file);
    QVERIFY(inspection.partitionTable);
    QVERIFY2(hasFinding(inspection, FindingKind::ContainerDataDamaged),
             qPrintable(findingTexts(inspection)));
}

// A CHD of version 4 as its header's layout says (chdman writes version 5
// only): one stored hunk of 4096 bytes holding an MBR, its CRC-32 in the map.
void TestEmulatorContainers::chdVersion4Crc32_data()
{
    QTest::addColumn<bool>("crcRight");
    QTest::newRow("the hunk's CRC-32 right") << true;
    QTest::newRow("the hunk's CRC-32 wrong") << false;
}

void TestEmulatorContainers::chdVersion4Crc32()
{
    QFETCH(bool, crcRight);

    constexpr int HeaderBytes = 108;
    constexpr int HunkAt = HeaderBytes + 16;
    QByteArray hunk(4096, '\0');
    hunk[446 + 4] = char(0x83); // one Linux partition, 1/0/1 to 2/15/63 of 16/63
    hunk.replace(446 + 1, 3, QByteArray("\x01\x01\x00", 3));
    hunk.replace(446 + 5, 3, QByteArray("\x0f\x3f\x02", 3));
    putLe32(hunk, 446 + 8, 63);
    putLe32(hunk, 446 + 12, 3 * 16 * 63 - 63);
    hunk[510] = char(0x55);
    hunk[511] = char(0xAA);
    QByteArray file(HeaderBytes, '\0');
    file.replace(0, 8, "MComprHD");
    putBe32(file, 8, HeaderBytes);
    putBe32(file, 12, 4);
    putBe32(file, 24, 1);    // hunks
    putBe32(file, 32, 4096); // the logical size's low half
    putBe32(file, 44, 4096); // hunk bytes
    QByteArray entry(16, '\0');
    putBe32(entry, 4, HunkAt); // the offset's low half
    const quint32 crc
        = image::crc32(std::span(reinterpret_cast<const std::uint8_t *>(hunk.constData()), 4096));
    putBe32(entry, 8, crcRight ? crc : crc ^ 1);
    entry[12] = char(0x10); // length 4096, big-endian u24 at 12
    entry[15] = char(2);    // stored as it is, its CRC checked
    file += entry + hunk;
    const QString path = this->path(QStringLiteral("version4.chd"));
    QVERIFY(writeSparse(path, file, 0));

    const image::Inspection inspection = inspectPath(path);
    QCOMPARE(int(inspection.format), int(Format::Chd));
    QCOMPARE(inspection.partitionTable, crcRight);
    QVERIFY2(hasFinding(inspection, FindingKind::ContainerDataDamaged) == !crcRight,
             qPrintable(findingTexts(inspection)));
}

// An uncompressed CHD cut right after its first hunk's bytes, and a byte
// before: the hunk that ends with the file is read, one past it is outside.
void TestEmulatorContainers::chdHunkAtTheFileEnd_data()
{
    QTest::addColumn<qint64>("cut"); // bytes kept after hunk 0's end (negative: short)
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");

    QTest::newRow("the file ending with hunk 0") << qint64(0) << int(image::ReadStatus::Ok) << -1;
    QTest::newRow("the file a byte short of hunk 0's end")
        << qint64(-1) << int(image::ReadStatus::BadMapping)
        << int(FindingKind::ContainerBlockOutside);
}

void TestEmulatorContainers::chdHunkAtTheFileEnd()
{
    QFETCH(qint64, cut);
    QFETCH(int, status);
    QFETCH(int, fault);

    const QString raw = path(QStringLiteral("hunks.img"));
    const QString file = path(QStringLiteral("hunks.chd"));
    QFile::remove(file);
    QVERIFY(tools::makeSparse(raw, 1 << 20) && tools::partition(raw, 16, 63));
    QVERIFY(chdman({QStringLiteral("createhd"), QStringLiteral("-i"), raw, QStringLiteral("-o"),
                    file, QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("none"),
                    QStringLiteral("-hs"), QStringLiteral("4096")}));
    const QByteArray mapAt = tools::bytesAt(file, 40, 8);
    QCOMPARE(mapAt.size(), 8);
    const QByteArray entry = tools::bytesAt(file, qFromBigEndian<qint64>(mapAt.constData()), 4);
    QCOMPARE(entry.size(), 4);
    const qint64 hunkEnd = (qint64(qFromBigEndian<quint32>(entry.constData())) + 1) * 4096;
    QVERIFY(hunkEnd <= QFileInfo(file).size());
    QVERIFY(QFile::resize(file, hunkEnd + cut));
    const DiskRead read = readContainerDisk(file, 0, 512);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.fault, fault);
}

void TestEmulatorContainers::extentsOnlyBesideTheImage()
{
    const QString raw = partitionedRaw();
    QVERIFY(!raw.isEmpty());
    const QString file = path(QStringLiteral("flat.vmdk"));
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vmdk"), QStringLiteral("-o"),
                            QStringLiteral("subformat=monolithicFlat"), raw, file}));
    QByteArray descriptor = tools::bytesAt(file, 0, 4096);
    QVERIFY(descriptor.contains("\"flat-flat.vmdk\""));

    QVERIFY(inspectPath(file).partitionTable);

    const auto rewrite = [&](const QByteArray &text) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && out.write(text) == text.size();
    };
    QByteArray elsewhere = descriptor;
    elsewhere.replace("\"flat-flat.vmdk\"",
                      QByteArray("\"") + QFile::encodeName(m_dir.path()) + "/flat-flat.vmdk\"");
    QVERIFY(rewrite(elsewhere));
    image::Inspection inspection = inspectPath(file);
    QVERIFY(hasFinding(inspection, FindingKind::ExtentElsewhere));
    QVERIFY(!inspection.partitionTable);

    QByteArray missing = descriptor;
    missing.replace("\"flat-flat.vmdk\"", "\"gone-flat.vmdk\"");
    QVERIFY(rewrite(missing));
    inspection = inspectPath(file);
    QVERIFY(hasFinding(inspection, FindingKind::ExtentMissing));
    QVERIFY(findingTexts(inspection).contains(u"„gone-flat.vmdk“"));

    // An extent's offset of 2^55 sectors is past 2^64 bytes: no offset at all,
    // never the wrapped byte 0 (where the disk's own table lies).
    QByteArray wrapped = descriptor;
    QVERIFY(wrapped.contains("\"flat-flat.vmdk\" 0"));
    wrapped.replace("\"flat-flat.vmdk\" 0", "\"flat-flat.vmdk\" 36028797018963968");
    QVERIFY(rewrite(wrapped));
    inspection = inspectPath(file);
    QVERIFY2(hasFinding(inspection, FindingKind::ContainerHeaderInvalid),
             qPrintable(findingTexts(inspection)));
    QVERIFY(!inspection.partitionTable);

    QByteArray longText = descriptor.left(descriptor.indexOf("# The Disk Data Base"));
    for (int line = 0; line < 10000; ++line)
        longText += "# a descriptor of ten thousand lines\n";
    longText += "ddb.geometry.cylinders = \"9999\"\n";
    QVERIFY(rewrite(longText));
    inspection = inspectPath(file);
    QVERIFY(hasFinding(inspection, FindingKind::DescriptorTooLong));
    QVERIFY(inspection.partitionTable);
    QVERIFY(!findingTexts(inspection).contains(u"9999"));

    QVERIFY(QFile::resize(path(QStringLiteral("flat-flat.vmdk")), PartitionedBytes / 2));
    QVERIFY(rewrite(descriptor));
    QVERIFY(hasFinding(inspectPath(file), FindingKind::ExtentShort));
}

QTEST_GUILESS_MAIN(TestEmulatorContainers)
#include "tst_emulator_containers.moc"
