// SPDX-License-Identifier: GPL-3.0-or-later
// Mending and converting images in a copy: images that fdisk, mkfs.fat,
// mkntfs and qemu-img make for one geometry, written for another or into
// another format; the peers read the copy back (sfdisk's C/H/S columns,
// fsck.fat, mtools, ntfsfix, qemu-img), `cmp -l` shows that only the planned
// bytes changed, and the original keeps its checksum.
#include "image/inspection.h"
#include "image/reports/mend_report.h"
#include "image/writing/image_copy.h"
#include "image/writing/mend.h"
#include "image_tools.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <sys/stat.h>

using image::ConvertRefusalKind;
using image::ImageFormat;
using image::MendPlace;
using image::MendRefusalKind;
using image::PadTo;

Q_DECLARE_METATYPE(ImageFormat)
Q_DECLARE_METATYPE(MendRefusalKind)
Q_DECLARE_METATYPE(ConvertRefusalKind)
Q_DECLARE_METATYPE(PadTo)

namespace {

constexpr std::int64_t Mib = 1 << 20;
const QByteArray Greeting = "Hallo aus dem alten Abbild\r\n";

QString sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// A peer's answer whatever its exit code (cmp says 1 for "they differ").
QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

// The 0-based offsets at which two files differ, as `cmp -l` lists them.
std::set<std::uint64_t> differingOffsets(const QString &a, const QString &b)
{
    std::set<std::uint64_t> offsets;
    const QList<QByteArray> lines
        = output(QStringLiteral("cmp"), {QStringLiteral("-l"), a, b}).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.front().isEmpty())
            offsets.insert(fields.front().toULongLong() - 1);
    }
    return offsets;
}

std::set<std::uint64_t> plannedOffsets(const image::MendPlan &plan)
{
    std::set<std::uint64_t> offsets;
    for (const image::MendChange &change : plan.changes) {
        for (std::size_t i = 0; i < change.before.size(); ++i) {
            if (change.before[i] != change.after[i])
                offsets.insert(change.fileOffset + i);
        }
    }
    return offsets;
}

std::unique_ptr<image::FileSource> openSource(const QString &path)
{
    return std::move(image::FileSource::open(path).source);
}

image::MendPlan planFor(const QString &path, std::uint32_t heads, std::uint32_t sectors,
                        std::uint32_t cylinders = 1)
{
    const auto source = openSource(path);
    if (!source)
        return {};
    return image::planGeometry(*source, {cylinders, heads, sectors});
}

image::CopyResult mend(const QString &path, const image::MendPlan &plan, const QString &target)
{
    const auto source = openSource(path);
    return image::writeMended(*source, plan, target);
}

image::ConvertPlan planConversion(const QString &path, const image::ConvertRequest &request)
{
    const auto source = openSource(path);
    return image::planConversion(*source, request);
}

image::CopyResult convert(const QString &path, const image::ConvertPlan &plan,
                          const QString &target, const image::WriteProgress &progress = {})
{
    const auto source = openSource(path);
    return image::writeConverted(*source, plan, target, progress);
}

// sfdisk's start and end C/H/S of each partition, "2/0/33-34/8/40".
QStringList sfdiskAddresses(const QString &path)
{
    const QByteArray listing
        = output(QStringLiteral("sfdisk"), {QStringLiteral("-l"), QStringLiteral("-o"),
                                            QStringLiteral("Device,Start-C/H/S,End-C/H/S"), path});
    QStringList addresses;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields[0].startsWith(QFile::encodeName(path)))
            addresses << QString::fromLatin1(fields[1] + '-' + fields[2]);
    }
    return addresses;
}

// What C/H/S the sector at lba has for heads/sectors, as sfdisk writes it.
QString address(std::uint64_t lba, std::uint32_t heads, std::uint32_t sectors)
{
    const auto bytes = image::chsBytes(lba, heads, sectors);
    return QStringLiteral("%1/%2/%3")
        .arg(((bytes[1] & 0xC0) << 2) | bytes[2])
        .arg(bytes[0])
        .arg(bytes[1] & 0x3F);
}

struct Partition
{
    std::uint64_t first;
    std::uint64_t count;
};

QString addresses(const Partition &p, std::uint32_t heads, std::uint32_t sectors)
{
    return address(p.first, heads, sectors) + QLatin1Char('-')
           + address(p.first + p.count - 1, heads, sectors);
}

// Clusters of a size that gives a partition of about 63 MiB as many as its
// FAT type allows: FAT12 fewer than 4085, FAT16 fewer than 65525, FAT32 more.
int sectorsPerCluster(int bits)
{
    return bits == 12 ? 32 : bits == 16 ? 4 : 1;
}

// A FAT file system of the given kind in a partition, recording 16/63 (or
// the given geometry) and the partition's start as its hidden sectors.
bool makeFat(const QString &path, int bits, const Partition &p, const QString &geometry,
             std::int64_t hidden)
{
    return tools::run(QStringLiteral("mkfs.fat"),
                      {QStringLiteral("-F"), QString::number(bits), QStringLiteral("-s"),
                       QString::number(sectorsPerCluster(bits)), QStringLiteral("-g"), geometry,
                       QStringLiteral("-h"), QString::number(hidden), QStringLiteral("--offset"),
                       QString::number(p.first), path, QString::number(p.count / 2)})
        .ok;
}

QString mtoolsImage(const QString &path, const Partition &p)
{
    return QStringLiteral("%1@@%2").arg(path).arg(p.first * 512);
}

bool putGreeting(const QString &folder, const QString &path, const Partition &p)
{
    const QString file = folder + QStringLiteral("/hallo.txt");
    tools::makeSparse(file, 0);
    return tools::patch(file, 0, Greeting)
           && tools::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), mtoolsImage(path, p), file,
                                                   QStringLiteral("::HALLO.TXT")})
                  .ok;
}

QByteArray readGreeting(const QString &path, const Partition &p)
{
    return tools::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), mtoolsImage(path, p),
                                                QStringLiteral("::HALLO.TXT"), QStringLiteral("-")})
        .output;
}

// The partition's bytes in a file of their own, for checkers that take no offset.
QString extract(const QString &path, const Partition &p, const QString &to)
{
    return tools::run(QStringLiteral("dd"),
                      {QStringLiteral("if=") + path, QStringLiteral("of=") + to,
                       QStringLiteral("bs=512"), QStringLiteral("skip=%1").arg(p.first),
                       QStringLiteral("count=%1").arg(p.count), QStringLiteral("conv=sparse"),
                       QStringLiteral("status=none")})
                   .ok
               ? to
               : QString();
}

bool fsckClean(const QString &path, const Partition &p, const QString &folder)
{
    const QString part = extract(path, p, folder + QStringLiteral("/part.img"));
    return !part.isEmpty()
           && tools::run(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), part}).ok;
}

bool hasPlace(const image::MendPlan &plan, MendPlace place, int partition)
{
    return std::any_of(plan.changes.begin(), plan.changes.end(), [&](const auto &change) {
        return change.place == place && change.partition == partition;
    });
}

std::set<image::FindingKind> findings(const QString &path)
{
    std::set<image::FindingKind> kinds;
    const auto inspected = image::inspectFile(path);
    if (inspected.inspection) {
        for (const image::Finding &finding : inspected.inspection->findings)
            kinds.insert(finding.kind);
    }
    return kinds;
}

std::int64_t allocatedBytes(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return std::int64_t(status.st_blocks) * 512;
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// fdisk's one partition from sector 2048 to the end, as type 06.
const QByteArray OnePartition = "o\nn\np\n1\n\n\nt\n6\nw\n";

} // namespace

class TestImageMend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fatWrittenForNewGeometry_data();
    void fatWrittenForNewGeometry();
    void ntfsWrittenForNewGeometry();
    void logicalPartitionsWritten();
    void addressPastCylinder1023Clamped();
    void vhdFooterWritten_data();
    void vhdFooterWritten();
    void dynamicVhdWritten();
    void vhdFooterCylinders_data();
    void vhdFooterCylinders();
    void nothingToChange();
    void refusals_data();
    void refusals();
    void conversions_data();
    void conversions();
    void padding_data();
    void padding();
    void qemuReadsFooterGeometry();
    void conversionRefusals_data();
    void conversionRefusals();
    void cancelLeavesNothing();
    void originalIsNeverTheTarget();

private:
    QTemporaryDir m_folder;
};

void TestImageMend::fatWrittenForNewGeometry_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("backup");
    QTest::newRow("FAT12") << 12 << false;
    QTest::newRow("FAT16") << 16 << false;
    QTest::newRow("FAT32, backup boot sector at sector 6") << 32 << true;
}

void TestImageMend::fatWrittenForNewGeometry()
{
    QFETCH(int, bits);
    QFETCH(bool, backup);
    const QString path = m_folder.filePath(QStringLiteral("disk-%1.img").arg(bits));
    const QString copy = m_folder.filePath(QStringLiteral("disk-%1-255-63.img").arg(bits));
    const Partition p{2048, 131072 - 2048};
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    QVERIFY(tools::fdisk(path, 16, 63, OnePartition));
    QVERIFY(makeFat(path, bits, p, QStringLiteral("16/63"), std::int64_t(p.first)));
    QVERIFY(putGreeting(m_folder.path(), path, p));
    const QString before = sha256(path);

    const image::MendPlan plan = planFor(path, 255, 63);
    QVERIFY(plan.refusals.empty());
    QVERIFY(hasPlace(plan, MendPlace::PartitionTable, 1));
    QVERIFY(hasPlace(plan, MendPlace::BootSector, 1));
    QCOMPARE(hasPlace(plan, MendPlace::BackupBootSector, 1), backup);
    const image::CopyResult result = mend(path, plan, copy);
    QCOMPARE(result.error, image::WriteError::None);

    QCOMPARE(sfdiskAddresses(copy), QStringList{addresses(p, 255, 63)});
    QCOMPARE(sfdiskAddresses(path), QStringList{addresses(p, 16, 63)});
    QCOMPARE(tools::bytesAt(copy, 2048 * 512 + 0x1A, 2), QByteArray("\xFF\x00", 2));
    if (backup)
        QCOMPARE(tools::bytesAt(copy, (2048 + 6) * 512 + 0x1A, 2), QByteArray("\xFF\x00", 2));
    QVERIFY(fsckClean(copy, p, m_folder.path()));
    QCOMPARE(readGreeting(copy, p), Greeting);
    QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
    QCOMPARE(sha256(path), before);
    const auto left = findings(copy);
    QVERIFY(!left.count(image::FindingKind::GeometriesDiffer));
    QVERIFY(!left.count(image::FindingKind::BootSectorHiddenSectors));
    QCOMPARE(planFor(copy, 255, 63).changes.size(), std::size_t(0));
    QVERIFY(allocatedBytes(copy) <= allocatedBytes(path)); // the holes stayed holes
}

void TestImageMend::ntfsWrittenForNewGeometry()
{
    const QString path = m_folder.filePath(QStringLiteral("ntfs.img"));
    const QString part = m_folder.filePath(QStringLiteral("ntfs-part.img"));
    const QString copy = m_folder.filePath(QStringLiteral("ntfs-255-63.img"));
    const Partition p{2048, 131072 - 2048};
    QVERIFY(tools::makeNtfsDisk(path, part, 64 * Mib));
    const QString before = sha256(path);

    const image::MendPlan plan = planFor(path, 255, 63);
    QVERIFY(plan.refusals.empty());
    QVERIFY(hasPlace(plan, MendPlace::BootSector, 1));
    QVERIFY(hasPlace(plan, MendPlace::BackupBootSector, 1));
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);

    const std::uint64_t lastSector = p.first + p.count - 1;
    QCOMPARE(tools::bytesAt(copy, std::int64_t(lastSector) * 512 + 0x1A, 2),
             QByteArray("\xFF\x00", 2));
    const QString back = extract(copy, p, m_folder.filePath(QStringLiteral("ntfs-back.img")));
    QVERIFY(tools::run(QStringLiteral("ntfsfix"), {QStringLiteral("-n"), back}).ok);
    QVERIFY(tools::run(QStringLiteral("ntfsinfo"), {QStringLiteral("-m"), back}).ok);
    QCOMPARE(sfdiskAddresses(copy), QStringList{addresses(p, 255, 63)});
    QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
    QCOMPARE(sha256(path), before);
}

// A primary partition, an extended one and two logical drives in it, each
// logical one with its FAT; the EBRs' entries and their link are rewritten.
void TestImageMend::logicalPartitionsWritten()
{
    const QString path = m_folder.filePath(QStringLiteral("logical.img"));
    const QString copy = m_folder.filePath(QStringLiteral("logical-255-63.img"));
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    QVERIFY(
        tools::fdisk(path, 16, 63,
                     "o\nn\np\n1\n\n+16M\nt\n6\nn\ne\n2\n\n\nn\n\n+16M\nt\n5\n6\nn\n\n\nt\n6\n6\n"
                     "w\n"));
    const QList<Partition> partitions{
        {2048, 32768}, {34816, 96256}, {36864, 32768}, {71680, 59392}};
    for (const Partition &p : {partitions[0], partitions[2], partitions[3]})
        QVERIFY(makeFat(path, 16, p, QStringLiteral("16/63"), std::int64_t(p.first)));
    QVERIFY(putGreeting(m_folder.path(), path, partitions[3]));
    const QString before = sha256(path);

    const image::MendPlan plan = planFor(path, 255, 63);
    QVERIFY(plan.refusals.empty());
    QVERIFY(hasPlace(plan, MendPlace::PartitionTable, 5));
    QVERIFY(hasPlace(plan, MendPlace::PartitionTable, 6));
    QVERIFY(hasPlace(plan, MendPlace::ExtendedLink, 6));
    QVERIFY(hasPlace(plan, MendPlace::BootSector, 5));
    QVERIFY(hasPlace(plan, MendPlace::BootSector, 6));
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);

    QStringList expected;
    for (const Partition &p : partitions)
        expected << addresses(p, 255, 63);
    QCOMPARE(sfdiskAddresses(copy), expected);
    for (const Partition &p : {partitions[0], partitions[2], partitions[3]})
        QVERIFY(fsckClean(copy, p, m_folder.path()));
    QCOMPARE(readGreeting(copy, partitions[3]), Greeting);
    QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
    QCOMPARE(sha256(path), before);
}

// Addresses past cylinder 1023 are clamped: partitioned for 64/32, whose
// 1024 cylinders reach 1 GiB, and written for 16/63, whose reach 504 MiB.
void TestImageMend::addressPastCylinder1023Clamped()
{
    const QString path = m_folder.filePath(QStringLiteral("large.img"));
    const QString copy = m_folder.filePath(QStringLiteral("large-16-63.img"));
    QVERIFY(tools::makeSparse(path, 1200 * Mib));
    QVERIFY(tools::fdisk(path, 64, 32, "o\nn\np\n1\n\n+550M\nn\np\n2\n\n\nw\n"));
    const QStringList recorded = sfdiskAddresses(path);
    QCOMPARE(recorded.size(), 2);
    QVERIFY(recorded[1].endsWith(QStringLiteral("-1023/63/32")));

    const image::MendPlan plan = planFor(path, 16, 63);
    QVERIFY(plan.refusals.empty());
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);
    const QStringList written = sfdiskAddresses(copy);
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0], QStringLiteral("2/0/33-1023/15/63"));
    QCOMPARE(written[1], QStringLiteral("1023/15/63-1023/15/63"));
    QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
}

// A fixed VHD's footer takes the geometry with a checksum qemu-img accepts.
// qemu-img rounded the disk up to its own geometry (33562624 bytes): under
// 65/16/63 QEMU would read 16384 bytes less, so the copy's disk is padded
// to 66 cylinders by default; the exact size is kept only when asked, with
// the note saying what QEMU then misses.
void TestImageMend::vhdFooterWritten_data()
{
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<qint64>("qemuBytes");
    QTest::newRow("padded to 66/16/63 by default") << false << qint64(66 * 16 * 63 * 512);
    QTest::newRow("exact size kept: QEMU reads 65/16/63") << true << qint64(33546240);
}

void TestImageMend::vhdFooterWritten()
{
    QFETCH(bool, exactSize);
    QFETCH(qint64, qemuBytes);
    const QString path = m_folder.filePath(QStringLiteral("fixed.vhd"));
    const QString copy = m_folder.filePath(QStringLiteral("fixed-16-63.vhd"));
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("subformat=fixed"), path, QStringLiteral("33546240")}));
    const auto source = openSource(path);
    const image::MendPlan plan = image::planGeometry(*source, {65, 16, 63}, exactSize);
    QVERIFY(plan.refusals.empty());
    QVERIFY(hasPlace(plan, MendPlace::VhdFooter, 0));
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);
    const auto inspected = image::inspectFile(copy).inspection;
    QVERIFY(inspected && inspected->vhdFooter);
    QCOMPARE(inspected->vhdFooter->geometry.cylinders * 16 * 63 * 512, std::uint64_t(qemuBytes));
    QVERIFY(!findings(copy).count(image::FindingKind::VhdFooterChecksum));
    QCOMPARE(tools::qemuVirtualSize(copy, QStringLiteral("vpc")), qemuBytes);
    QCOMPARE(plan.qemuSeesOther(), exactSize);
    QCOMPARE(QFileInfo(copy).size(), qint64(plan.copyBytes()));
    if (exactSize) {
        QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
        QVERIFY(image::qemuSizeNote(plan).contains(QStringLiteral("16.384 Byte weniger"))
                || image::qemuSizeNote(plan).contains(QStringLiteral("16384 Byte weniger")));
        return;
    }
    QVERIFY(image::wholeNote(plan).contains(QStringLiteral("66 ganze Zylinder")));
    // Every byte of the old disk, and zeros after it.
    QVERIFY(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-F"), QStringLiteral("vpc"),
                            path, copy}));
}

// A dynamic VHD from qemu-img: the fields inside its blocks are found through
// its block table, both footers get the geometry, and qemu-img reads a disk
// of the footer's cylinders whose table and FAT are those of 255/63: 9 of
// them, the disk padded past 8 (its table grows into the room its sector
// leaves), so that no byte of the 64 MiB is lost.
void TestImageMend::dynamicVhdWritten()
{
    const QString raw = m_folder.filePath(QStringLiteral("for-vpc.img"));
    const QString path = m_folder.filePath(QStringLiteral("dynamic.vhd"));
    const QString copy = m_folder.filePath(QStringLiteral("dynamic-255-63.vhd"));
    const QString back = m_folder.filePath(QStringLiteral("dynamic-back.img"));
    // 60 MiB of partition, within the 8 cylinders of 255/63 that QEMU will read.
    const Partition p{2048, 122880};
    QVERIFY(tools::makeSparse(raw, 64 * Mib));
    QVERIFY(tools::fdisk(raw, 16, 63, "o\nn\np\n1\n\n+60M\nt\n6\nw\n"));
    QVERIFY(makeFat(raw, 16, p, QStringLiteral("16/63"), std::int64_t(p.first)));
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vpc"), raw, path}));
    const QString before = sha256(path);
    const image::MendPlan plan = planFor(path, 255, 63, 8);
    QVERIFY(plan.refusals.empty());
    QCOMPARE(plan.format, image::Format::VhdDynamic);
    QVERIFY(hasPlace(plan, MendPlace::VhdFooter, 0));
    QVERIFY(hasPlace(plan, MendPlace::VhdFooterCopy, 0));
    QVERIFY(hasPlace(plan, MendPlace::BootSector, 1));
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);
    QCOMPARE(differingOffsets(path, copy), plannedOffsets(plan));
    QCOMPARE(sha256(path), before);
    QVERIFY(!plan.qemuSeesOther());
    QVERIFY(hasPlace(plan, MendPlace::VhdDynamicHeader, 0));
    QCOMPARE(plan.paddedBytes, std::uint64_t(9 * 255 * 63 * 512));
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("vpc"),
                            QStringLiteral("-O"), QStringLiteral("raw"), copy, back}));
    QCOMPARE(QFileInfo(back).size(), 9 * 255 * 63 * 512);
    QVERIFY(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-F"), QStringLiteral("raw"),
                            path, raw}));
    QCOMPARE(sfdiskAddresses(back), QStringList{addresses(p, 255, 63)});
    QVERIFY(fsckClean(back, p, m_folder.path()));
    const auto inspected = image::inspectFile(copy).inspection;
    QVERIFY(inspected && inspected->vhdFooter);
    QCOMPARE(inspected->vhdFooter->geometry, (calc::WholeGeometry{9, 255, 63}));
    QVERIFY(!findings(copy).count(image::FindingKind::VhdFootersDiffer));
}

// The cylinders a VHD's footer gets: given, or where only heads and sectors
// are, the disk's whole cylinders; given more than the disk holds, the copy
// is padded to them; never more bytes than a dynamic VHD's table can cover,
// which QEMU would refuse to open.
void TestImageMend::vhdFooterCylinders_data()
{
    QTest::addColumn<QString>("subformat");
    QTest::addColumn<int>("cylinders"); // asked for; 0: none
    QTest::addColumn<int>("written");   // in the footer; 0: refused
    QTest::addColumn<bool>("exactSize");
    QTest::newRow("fixed, none given: padded to 9 whole cylinders") << "fixed" << 0 << 9 << false;
    QTest::newRow("dynamic, none given: padded to 9 whole cylinders")
        << "dynamic" << 0 << 9 << false;
    QTest::newRow("fixed, none given, exact size: the disk's 8 whole cylinders")
        << "fixed" << 0 << 8 << true;
    QTest::newRow("dynamic, none given, exact size: the disk's 8 whole cylinders")
        << "dynamic" << 0 << 8 << true;
    QTest::newRow("dynamic, 2080/255/63 past its table") << "dynamic" << 2080 << 0 << false;
    QTest::newRow("fixed, 20/255/63: padded to it") << "fixed" << 20 << 20 << false;
    QTest::newRow("dynamic, 20/255/63: padded to it, its table grown")
        << "dynamic" << 20 << 20 << false;
}

void TestImageMend::vhdFooterCylinders()
{
    QFETCH(QString, subformat);
    QFETCH(int, cylinders);
    QFETCH(int, written);
    QFETCH(bool, exactSize);
    const QString path = m_folder.filePath(subformat + QStringLiteral(".vhd"));
    const QString copy
        = m_folder.filePath(QStringLiteral("%1-%2-255-63.vhd").arg(subformat).arg(cylinders));
    QVERIFY(
        tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                        QStringLiteral("vpc"), QStringLiteral("-o"),
                        QStringLiteral("subformat=") + subformat, path, QStringLiteral("64M")}));
    const auto source = openSource(path);
    const image::MendPlan plan
        = image::planGeometry(*source, {std::uint32_t(cylinders), 255, 63}, exactSize);
    if (written == 0) {
        QCOMPARE(plan.refusals.size(), std::size_t(1));
        QCOMPARE(plan.refusals.front().kind, MendRefusalKind::DynamicTableTooSmall);
        QVERIFY(image::qemuSizeNote(plan).isEmpty());
        const QString sentence = image::mendRefusalSentence(plan.refusals.front(), plan);
        QVERIFY2(sentence.startsWith(QStringLiteral("QEMU öffnet")), qPrintable(sentence));
        QCOMPARE(mend(path, plan, copy).error, image::WriteError::GeometryInvalid);
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    QVERIFY(plan.refusals.empty());
    QCOMPARE(plan.geometry.cylinders, std::uint32_t(written));
    QCOMPARE(plan.cylindersFromSize, cylinders == 0);
    QCOMPARE(image::derivedCylindersNote(plan).isEmpty(), cylinders != 0 || !exactSize);
    QCOMPARE(mend(path, plan, copy).error, image::WriteError::None);
    const auto inspected = image::inspectFile(copy).inspection;
    QVERIFY(inspected && inspected->vhdFooter);
    QCOMPARE(inspected->vhdFooter->geometry,
             (calc::WholeGeometry{std::uint32_t(written), 255, 63}));
    QCOMPARE(tools::qemuVirtualSize(copy, QStringLiteral("vpc")), qint64(written) * 255 * 63 * 512);
    if (!exactSize) // the size every reader takes agrees with QEMU's
        QCOMPARE(qint64(inspected->vhdFooter->currentSize), qint64(written) * 255 * 63 * 512);
}

void TestImageMend::nothingToChange()
{
    const QString path = m_folder.filePath(QStringLiteral("same.img"));
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    QVERIFY(tools::fdisk(path, 16, 63, OnePartition));
    QVERIFY(makeFat(path, 16, {2048, 129024}, QStringLiteral("16/63"), 2048));
    const image::MendPlan plan = planFor(path, 16, 63);
    QVERIFY(plan.refusals.empty());
    QVERIFY(plan.changes.empty());
    QVERIFY(!plan.writable());
    QVERIFY(image::mendSummary(plan).contains(QStringLiteral("nichts zu ändern")));
}

void TestImageMend::refusals_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<int>("heads");
    QTest::addColumn<int>("sectors");
    QTest::addColumn<MendRefusalKind>("refusal");
    QTest::addColumn<int>("partition");
    QTest::newRow("hidden sectors 0 against a partition at 2048")
        << "hidden0" << 255 << 63 << MendRefusalKind::HiddenSectorsDiffer << 1;
    QTest::newRow("partition past the end of a cut image")
        << "cut" << 255 << 63 << MendRefusalKind::PartitionPastEnd << 1;
    QTest::newRow("DOS partition on a cylinder boundary no longer")
        << "cylinder" << 255 << 63 << MendRefusalKind::CylinderBoundaryLost << 1;
    QTest::newRow("qcow2: convert first")
        << "qcow2" << 255 << 63 << MendRefusalKind::ContainerNotWritable << 0;
    QTest::newRow("256 heads") << "plain" << 256 << 63 << MendRefusalKind::GeometryInvalid << 0;
    QTest::newRow("64 sectors") << "plain" << 255 << 64 << MendRefusalKind::GeometryInvalid << 0;
    QTest::newRow("0 heads") << "plain" << 0 << 63 << MendRefusalKind::GeometryInvalid << 0;
}

void TestImageMend::refusals()
{
    QFETCH(QString, make);
    QFETCH(int, heads);
    QFETCH(int, sectors);
    QFETCH(MendRefusalKind, refusal);
    QFETCH(int, partition);
    const QString path = m_folder.filePath(make + QStringLiteral(".img"));
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    if (make == QStringLiteral("cylinder")) {
        // 3024 starts cylinder 3 of 16/63, and no cylinder of 255/63.
        QVERIFY(tools::fdisk(path, 16, 63, "o\nn\np\n1\n3024\n\nt\n6\nw\n"));
    } else {
        QVERIFY(tools::fdisk(path, 16, 63, OnePartition));
        QVERIFY(makeFat(path, 16, {2048, 129024}, QStringLiteral("16/63"),
                        make == QStringLiteral("hidden0") ? 0 : 2048));
    }
    if (make == QStringLiteral("cut"))
        QVERIFY(QFile::resize(path, 32 * Mib));
    QString planned = path;
    if (make == QStringLiteral("qcow2")) {
        planned = m_folder.filePath(QStringLiteral("disk.qcow2"));
        QVERIFY(
            tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("qcow2"), path, planned}));
    }
    const image::MendPlan plan = planFor(planned, std::uint32_t(heads), std::uint32_t(sectors));
    QVERIFY(!plan.refusals.empty());
    QCOMPARE(plan.refusals.front().kind, refusal);
    QCOMPARE(plan.refusals.front().partition, partition);
    QVERIFY(plan.changes.empty());
    const QString sentence = image::mendRefusalSentence(plan.refusals.front(), plan);
    QVERIFY(sentence.endsWith(QLatin1Char('.')));
    QCOMPARE(sentence.count(QStringLiteral(". ")), 0);

    const QString target = m_folder.filePath(QStringLiteral("refused.img"));
    const QStringList entries = folderEntries(m_folder.path());
    QCOMPARE(mend(planned, plan, target).error, image::WriteError::GeometryInvalid);
    QCOMPARE(folderEntries(m_folder.path()), entries);
}

void TestImageMend::conversions_data()
{
    QTest::addColumn<QString>("sourceFormat"); // as qemu-img names it
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<QString>("targetFormat");
    QTest::newRow("raw to fixed VHD") << "raw" << ImageFormat::VhdFixed << "vpc";
    QTest::newRow("raw to dynamic VHD") << "raw" << ImageFormat::VhdDynamic << "vpc";
    QTest::newRow("fixed VHD to raw") << "vpc-fixed" << ImageFormat::Raw << "raw";
    QTest::newRow("dynamic VHD to raw") << "vpc" << ImageFormat::Raw << "raw";
    QTest::newRow("qcow2 to raw") << "qcow2" << ImageFormat::Raw << "raw";
}

// 65/16/63 with a FAT and a file, so that every format holds data and holes.
void TestImageMend::conversions()
{
    QFETCH(QString, sourceFormat);
    QFETCH(ImageFormat, format);
    QFETCH(QString, targetFormat);
    constexpr std::int64_t Bytes = 65 * 16 * 63 * 512;
    const QString raw = m_folder.filePath(QStringLiteral("source.img"));
    QVERIFY(tools::makeSparse(raw, Bytes));
    QVERIFY(tools::fdisk(raw, 16, 63, OnePartition));
    QVERIFY(makeFat(raw, 16, {2048, 65520 - 2048}, QStringLiteral("16/63"), 2048));
    QVERIFY(putGreeting(m_folder.path(), raw, {2048, 65520 - 2048}));
    QString source = raw;
    const QString peerFormat
        = sourceFormat == QStringLiteral("vpc-fixed") ? QStringLiteral("vpc") : sourceFormat;
    if (sourceFormat != QStringLiteral("raw")) {
        source = m_folder.filePath(QStringLiteral("source.") + sourceFormat);
        QStringList arguments{QStringLiteral("convert"), QStringLiteral("-f"),
                              QStringLiteral("raw"), QStringLiteral("-O"), peerFormat};
        if (sourceFormat == QStringLiteral("vpc-fixed"))
            arguments << QStringLiteral("-o") << QStringLiteral("subformat=fixed");
        QVERIFY(tools::qemuImg(arguments << raw << source));
    }
    const QString before = sha256(source);
    image::ConvertRequest request;
    request.format = format;
    request.fields = {65, 16, 63};
    const image::ConvertPlan plan = planConversion(source, request);
    QVERIFY(plan.writable());
    QVERIFY(!plan.qemuSeesOther());
    const QString target = m_folder.filePath(QStringLiteral("target.") + targetFormat);
    const image::CopyResult result = convert(source, plan, target);
    QCOMPARE(result.error, image::WriteError::None);

    const std::int64_t diskBytes = sourceFormat == QStringLiteral("raw")
                                       ? Bytes
                                       : tools::qemuVirtualSize(source, peerFormat);
    QCOMPARE(std::int64_t(plan.diskBytes), diskBytes);
    QCOMPARE(tools::qemuVirtualSize(target, targetFormat), diskBytes);
    QVERIFY(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                            peerFormat, QStringLiteral("-F"), targetFormat, source, target}));
    QCOMPARE(QFileInfo(target).size(), std::int64_t(result.fileBytes));
    if (format == ImageFormat::VhdDynamic)
        QVERIFY(result.fileBytes < std::uint64_t(Bytes) / 4);
    QVERIFY(allocatedBytes(target) >= 0);
    QVERIFY(allocatedBytes(target) < Bytes / 4); // holes stayed holes
    QCOMPARE(sha256(source), before);
    if (format == ImageFormat::Raw)
        QCOMPARE(readGreeting(target, {2048, 65520 - 2048}), Greeting);
}

void TestImageMend::padding_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<PadTo>("pad");
    QTest::addColumn<qint64>("padded");
    QTest::newRow("raw to 987/16/63")
        << ImageFormat::Raw << PadTo::FieldCylinders << qint64(509386752);
    QTest::newRow("dynamic VHD of 987/16/63")
        << ImageFormat::VhdDynamic << PadTo::FieldCylinders << qint64(509386752);
    QTest::newRow("raw to the next whole cylinder of 16/63")
        << ImageFormat::Raw << PadTo::RecordedCylinders << qint64(986 * 16 * 63 * 512);
}

// 508559360 bytes, partitioned for 16/63: the 86Box users' image.
void TestImageMend::padding()
{
    QFETCH(ImageFormat, format);
    QFETCH(PadTo, pad);
    QFETCH(qint64, padded);
    const QString source = m_folder.filePath(QStringLiteral("short.img"));
    QVERIFY(tools::makeSparse(source, 508559360));
    QVERIFY(tools::fdisk(source, 16, 63, OnePartition));
    image::ConvertRequest request;
    request.format = format;
    request.fields = {987, 16, 63};
    request.pad = pad;
    const image::ConvertPlan plan = planConversion(source, request);
    QVERIFY(plan.writable());
    QCOMPARE(qint64(plan.diskBytes), padded);
    const QString target = image::proposedConversionName(source, plan);
    QCOMPARE(QFileInfo(target).fileName(),
             format == ImageFormat::Raw ? QStringLiteral("short-%1-16-63.img").arg(padded / 516096)
                                        : QStringLiteral("short-987-16-63.vhd"));
    QCOMPARE(convert(source, plan, target).error, image::WriteError::None);
    const QString peer = format == ImageFormat::Raw ? QStringLiteral("raw") : QStringLiteral("vpc");
    QCOMPARE(tools::qemuVirtualSize(target, peer), padded);
    QCOMPARE(QFileInfo(source).size(), 508559360);
    // The disk's bytes are the original's, the rest zeros.
    QVERIFY(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("raw"), QStringLiteral("-F"), peer, source, target}));
}

// A VHD whose footer's geometry holds fewer bytes than its disk, kept so on
// request: QEMU reads C x H x S x 512, as the note says; by default the disk
// is padded to the footer's next whole cylinder.
void TestImageMend::qemuReadsFooterGeometry()
{
    const QString source = m_folder.filePath(QStringLiteral("uneven.img"));
    QVERIFY(tools::makeSparse(source, 508559360));
    QVERIFY(tools::fdisk(source, 16, 63, OnePartition));
    image::ConvertRequest request;
    request.format = ImageFormat::VhdFixed;
    request.footer = image::FooterFrom::Image;
    request.exactSize = true;
    image::ConvertPlan plan = planConversion(source, request);
    QVERIFY(plan.writable());
    QCOMPARE(*plan.footerGeometry, (calc::WholeGeometry{985, 16, 63}));
    QVERIFY(plan.qemuSeesOther());
    QVERIFY(image::qemuSizeNote(plan).contains(QStringLiteral("weniger")));
    QVERIFY2(image::qemuSizeNote(plan).contains(QStringLiteral("ohne „Genaue Größe behalten“")),
             qPrintable(image::qemuSizeNote(plan)));
    const QString target = m_folder.filePath(QStringLiteral("uneven.vhd"));
    QCOMPARE(convert(source, plan, target).error, image::WriteError::None);
    QCOMPARE(tools::qemuVirtualSize(target, QStringLiteral("vpc")), std::int64_t(plan.qemuBytes()));
    QCOMPARE(plan.qemuBytes(), std::uint64_t(508354560));
    const auto inspected = image::inspectFile(target).inspection;
    QVERIFY(inspected && inspected->vhdFooter);
    QCOMPARE(inspected->vhdFooter->currentSize, std::uint64_t(508559360));
    QCOMPARE(inspected->vhdFooter->originalSize, std::uint64_t(508559360));

    request.pad = PadTo::RecordedCylinders;
    plan = planConversion(source, request);
    QVERIFY(!plan.qemuSeesOther());
    QCOMPARE(*plan.footerGeometry, (calc::WholeGeometry{986, 16, 63}));
    request.pad = PadTo::None;
    request.exactSize = false;
    plan = planConversion(source, request);
    QVERIFY(!plan.qemuSeesOther());
    QCOMPARE(plan.whole, image::WholePadding::Cylinders);
    QCOMPARE(*plan.footerGeometry, (calc::WholeGeometry{986, 16, 63}));
    QCOMPARE(plan.diskBytes, std::uint64_t(986 * 16 * 63 * 512));
}

void TestImageMend::conversionRefusals_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<PadTo>("pad");
    QTest::addColumn<calc::WholeGeometry>("fields");
    QTest::addColumn<ConvertRefusalKind>("refusal");
    QTest::addColumn<int>("partition");
    QTest::addColumn<bool>("exactSize");
    QTest::newRow("900/16/63 would cut partition 1")
        << ImageFormat::VhdFixed << PadTo::FieldCylinders << calc::WholeGeometry{900, 16, 63}
        << ConvertRefusalKind::PadWouldCut << 1 << false;
    QTest::newRow("0 cylinders") << ImageFormat::VhdFixed << PadTo::FieldCylinders
                                 << calc::WholeGeometry{0, 16, 63}
                                 << ConvertRefusalKind::GeometryInvalid << 0 << false;
    QTest::newRow("footer past 65535 cylinders")
        << ImageFormat::VhdFixed << PadTo::None << calc::WholeGeometry{70000, 16, 63}
        << ConvertRefusalKind::FooterGeometryInvalid << 0 << false;
    // Without the exact size the disk is padded to the footer's geometry, the table with it.
    QTest::newRow("dynamic VHD of the exact size whose footer gives more than its table covers")
        << ImageFormat::VhdDynamic << PadTo::None << calc::WholeGeometry{985, 255, 63}
        << ConvertRefusalKind::DynamicTableTooSmall << 0 << true;
}

void TestImageMend::conversionRefusals()
{
    QFETCH(ImageFormat, format);
    QFETCH(PadTo, pad);
    QFETCH(calc::WholeGeometry, fields);
    QFETCH(ConvertRefusalKind, refusal);
    QFETCH(int, partition);
    QFETCH(bool, exactSize);
    const QString source = m_folder.filePath(QStringLiteral("refusing.img"));
    QVERIFY(tools::makeSparse(source, 508559360));
    QVERIFY(tools::fdisk(source, 16, 63, OnePartition));
    image::ConvertRequest request;
    request.format = format;
    request.fields = fields;
    request.pad = pad;
    request.exactSize = exactSize;
    const image::ConvertPlan plan = planConversion(source, request);
    QVERIFY(!plan.writable());
    if (refusal == ConvertRefusalKind::DynamicTableTooSmall) // no "QEMU reads it so" then
        QVERIFY(image::qemuSizeNote(plan).isEmpty());
    QCOMPARE(plan.refusals.front().kind, refusal);
    QCOMPARE(plan.refusals.front().partition, partition);
    QVERIFY(image::conversionRefusalSentence(plan.refusals.front()).endsWith(QLatin1Char('.')));
    const QStringList entries = folderEntries(m_folder.path());
    QCOMPARE(convert(source, plan, m_folder.filePath(QStringLiteral("refused.vhd"))).error,
             image::WriteError::SourceUnreadable);
    QCOMPARE(folderEntries(m_folder.path()), entries);
}

void TestImageMend::cancelLeavesNothing()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("data.img"));
    QVERIFY(tools::makeSparse(source, 8 * Mib));
    QVERIFY(tools::patch(source, 5 * Mib, QByteArray(2 * Mib, 'x')));
    QVERIFY(tools::patch(source, 0, QByteArray(Mib, 'y')));
    const QStringList entries = folderEntries(folder.path());
    for (const ImageFormat format :
         {ImageFormat::Raw, ImageFormat::VhdFixed, ImageFormat::VhdDynamic}) {
        image::ConvertRequest request;
        request.format = format;
        request.fields = {16, 16, 63};
        const image::ConvertPlan plan = planConversion(source, request);
        int calls = 0;
        const auto cancel = [&calls](std::uint64_t, std::uint64_t) { return ++calls < 2; };
        const image::CopyResult result
            = convert(source, plan, folder.filePath(QStringLiteral("copy")), cancel);
        QCOMPARE(result.error, image::WriteError::Cancelled);
        QCOMPARE(folderEntries(folder.path()), entries);
    }
}

void TestImageMend::originalIsNeverTheTarget()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("disk.img"));
    const QString link = folder.filePath(QStringLiteral("link.img"));
    QVERIFY(tools::makeSparse(source, 64 * Mib));
    QVERIFY(tools::fdisk(source, 16, 63, OnePartition));
    QVERIFY(QFile::link(source, link));
    const QString before = sha256(source);
    const image::MendPlan plan = planFor(source, 255, 63);
    QVERIFY(plan.writable());
    for (const QString &target : {source, link}) {
        const image::CopyResult result = mend(source, plan, target);
        QCOMPARE(result.error, image::WriteError::IsSource);
        QVERIFY(image::copyErrorText(target, result).contains(QStringLiteral("gerade gelesen")));
    }
    QCOMPARE(sha256(source), before);
    QCOMPARE(QFileInfo(image::proposedMendName(source, plan.geometry)).fileName(),
             QStringLiteral("disk-255-63.img"));
    image::ConvertRequest request;
    request.format = ImageFormat::VhdFixed;
    request.fields = {130, 16, 63};
    request.exactSize = true;
    QCOMPARE(QFileInfo(image::proposedConversionName(source, planConversion(source, request)))
                 .fileName(),
             QStringLiteral("disk.vhd"));
    request.exactSize = false; // padded to the next whole cylinder, named so
    QCOMPARE(QFileInfo(image::proposedConversionName(source, planConversion(source, request)))
                 .fileName(),
             QStringLiteral("disk-131-16-63.vhd"));
}

QTEST_GUILESS_MAIN(TestImageMend)
#include "tst_image_mend.moc"
