// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing lost where a copy is handed to the next reader: a VHD QEMU reads
// whole (qemu-img compare and info, data in the last sector), a source that
// changes while it is copied refused, a plan that could not read every
// sector it needs refused, the footer copies and the chain of logical
// partitions the reader found, and the DOS layouts the Linux tools never
// make (read back by sfdisk).
#include "image/inspection.h"
#include "image/reports/mend_report.h"
#include "image/reports/report_text.h"
#include "image/tables/ebr_chain.h"
#include "image/writing/image_copy.h"
#include "image/writing/mend.h"
#include "image_tools.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

using image::ImageFormat;
using image::MendPlace;
using image::MendRefusalKind;

Q_DECLARE_METATYPE(ImageFormat)
Q_DECLARE_METATYPE(MendRefusalKind)

namespace {

constexpr qint64 Mib = 1 << 20;
constexpr qint64 Cylinder1663 = 16 * 63 * 512;
const QByteArray Marker = "das letzte Byte zaehlt";

std::unique_ptr<image::FileSource> openSource(const QString &path)
{
    return std::move(image::FileSource::open(path).source);
}

bool runSfdisk(const QString &path, const QByteArray &script)
{
    return tools::run(QStringLiteral("sfdisk"), {QStringLiteral("-q"), path}, script).ok;
}

// sfdisk's start and end C/H/S of each partition, "2/0/33-34/8/40".
QStringList sfdiskAddresses(const QString &path)
{
    const tools::Run listing = tools::run(QStringLiteral("sfdisk"),
                                          {QStringLiteral("-l"), QStringLiteral("-o"),
                                           QStringLiteral("Device,Start-C/H/S,End-C/H/S"), path});
    QStringList addresses;
    for (const QByteArray &line : listing.output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields[0].startsWith(QFile::encodeName(path)))
            addresses << QString::fromLatin1(fields[1] + '-' + fields[2]);
    }
    return addresses;
}

bool makeFat(const QString &path, std::int64_t first, std::int64_t count, std::int64_t hidden)
{
    return tools::run(QStringLiteral("mkfs.fat"),
                      {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-g"),
                       QStringLiteral("16/63"), QStringLiteral("-h"), QString::number(hidden),
                       QStringLiteral("--offset"), QString::number(first), path,
                       QString::number(count / 2)})
        .ok;
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool hasPlace(const image::MendPlan &plan, MendPlace place)
{
    return std::any_of(plan.changes.begin(), plan.changes.end(),
                       [&](const auto &change) { return change.place == place; });
}

bool refused(const image::MendPlan &plan, MendRefusalKind kind)
{
    return std::any_of(plan.refusals.begin(), plan.refusals.end(),
                       [&](const image::MendRefusal &r) { return r.kind == kind; });
}

std::int64_t allocatedBytes(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return std::int64_t(status.st_blocks) * 512;
}

// qemu-io's command on the sector at byte at of a VHD, as a guest under QEMU
// reads or writes it: "write -P 0xab" or "read -P 0xab" (which checks it).
bool qemuIo(const QString &vhd, const QString &command, std::int64_t at)
{
    return tools::run(QStringLiteral("qemu-io"),
                      {QStringLiteral("-f"), QStringLiteral("vpc"), QStringLiteral("-c"),
                       QStringLiteral("%1 %2 512").arg(command).arg(at), vhd})
        .ok;
}

// qemu-img's own reading of a VHD, as raw: what a guest under QEMU sees.
QByteArray qemuSees(const QString &vhd, const QString &folder, std::int64_t at)
{
    const QString raw = folder + QStringLiteral("/qemu-sees.raw");
    QFile::remove(raw);
    if (!tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("vpc"),
                         QStringLiteral("-O"), QStringLiteral("raw"), vhd, raw}))
        return {};
    return tools::bytesAt(raw, at, Marker.size());
}

// Bytes in memory whose holes and size are as a file's, and which change
// after a number of calls: cut at the end of the first stretch of data after
// that many reads (reads beyond fail short, SEEK_DATA past it says "no more
// data", as ENXIO does), or data appearing in the hole after the first
// stretch once it was asked for data that many times.
class ChangingSource : public image::ByteSource
{
public:
    enum class Change { None, Cut, DataInHole };

    ChangingSource(QByteArray bytes, std::uint64_t dataEnd)
        : m_bytes(std::move(bytes))
        , m_dataEnd(dataEnd)
    {}
    void arm(Change change, int afterCalls)
    {
        m_change = change;
        m_calls = afterCalls;
    }
    std::uint64_t size() const override { return std::uint64_t(m_bytes.size()); }
    image::ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        tick(Change::Cut);
        if (offset + into.size() > visibleSize())
            return image::ReadStatus::PastEnd;
        std::copy_n(m_bytes.constData() + offset, into.size(), into.begin());
        return image::ReadStatus::Ok;
    }
    std::uint64_t nextData(std::uint64_t offset) const override
    {
        tick(Change::DataInHole);
        if (offset >= visibleSize())
            return size(); // ENXIO, taken as "only holes follow"
        if (offset < m_dataEnd)
            return offset;
        return changed() && m_change == Change::DataInHole ? size() - Mib : size();
    }
    std::uint64_t nextHole(std::uint64_t offset) const override
    {
        return offset < m_dataEnd ? m_dataEnd : size();
    }

private:
    // Reads count towards a cut, questions for data towards data in a hole.
    void tick(Change counted) const
    {
        if (m_change == counted && m_calls > 0)
            --m_calls;
    }
    bool changed() const { return m_change != Change::None && m_calls == 0; }
    std::uint64_t visibleSize() const
    {
        return changed() && m_change == Change::Cut ? m_dataEnd : size();
    }

    QByteArray m_bytes;
    std::uint64_t m_dataEnd;
    Change m_change = Change::None;
    mutable int m_calls = 0;
};

// A file's bytes in memory whose read number failAt (counted from 0) fails
// as an EIO would; -1 never.
class FailingSource : public image::ByteSource
{
public:
    FailingSource(const QByteArray &bytes, int failAt)
        : m_bytes(bytes)
        , m_failAt(failAt)
    {}
    std::uint64_t size() const override { return std::uint64_t(m_bytes.size()); }
    image::ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        if (m_reads++ == m_failAt) {
            m_failed = true;
            return image::ReadStatus::Failed;
        }
        if (offset + into.size() > size())
            return image::ReadStatus::PastEnd;
        std::copy_n(m_bytes.constData() + offset, into.size(), into.begin());
        return image::ReadStatus::Ok;
    }
    bool failed() const { return m_failed; }

private:
    const QByteArray &m_bytes;
    int m_failAt;
    mutable int m_reads = 0;
    mutable bool m_failed = false;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImageCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void convertedVhdReadWhole_data();
    void convertedVhdReadWhole();
    void mendedVhdReadWhole_data();
    void mendedVhdReadWhole();
    void rawNotOfWholeSectors_data();
    void rawNotOfWholeSectors();
    void changingSourceRefused_data();
    void changingSourceRefused();
    void truncatedWhileCopied_data();
    void truncatedWhileCopied();
    void readErrorRefusesPlan_data();
    void readErrorRefusesPlan();
    void shortFooterMended_data();
    void shortFooterMended();
    void brokenChainRefused();
    void dosLayouts_data();
    void dosLayouts();
    void dynamicVhdKeepsZeroSectorsHoles();
    void qemuTakesTheCurrentSize();
    void largerFooterGeometryPadded_data();
    void largerFooterGeometryPadded();

private:
    QTemporaryDir m_folder;
    QString m_disk200; // 200 MiB, fdisk 16/63, a partition to the last sector, data in it
};

void TestImageCopies::initTestCase()
{
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QVERIFY(m_folder.isValid());
    m_disk200 = m_folder.filePath(QStringLiteral("disk200.img"));
    QVERIFY(tools::makeSparse(m_disk200, 200 * Mib));
    QVERIFY(tools::fdisk(m_disk200, 16, 63, "o\nn\np\n1\n\n\nt\n83\nw\n"));
    QVERIFY(tools::patch(m_disk200, 200 * Mib - 512, Marker));
}

// The 200 MiB disk as a VHD: its image's geometry 16/63 gives 406 whole
// cylinders, which QEMU would read as 209,534,976 bytes; padded to 407 by
// default QEMU and qemu-img compare read every byte; the exact size kept
// only on request, and then the last sector is missing, as the note says.
void TestImageCopies::convertedVhdReadWhole_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<qint64>("qemuBytes");
    QTest::newRow("fixed VHD, padded to 407/16/63")
        << ImageFormat::VhdFixed << false << 407 * Cylinder1663;
    QTest::newRow("dynamic VHD, padded to 407/16/63")
        << ImageFormat::VhdDynamic << false << 407 * Cylinder1663;
    QTest::newRow("fixed VHD, exact size: QEMU reads 406/16/63")
        << ImageFormat::VhdFixed << true << 406 * Cylinder1663;
}

void TestImageCopies::convertedVhdReadWhole()
{
    QFETCH(ImageFormat, format);
    QFETCH(bool, exactSize);
    QFETCH(qint64, qemuBytes);
    const QString target = m_folder.filePath(QStringLiteral("converted.vhd"));
    QFile::remove(target);
    const auto source = openSource(m_disk200);
    image::ConvertRequest request;
    request.format = format;
    request.footer = image::FooterFrom::Image;
    request.exactSize = exactSize;
    const image::ConvertPlan plan = image::planConversion(*source, request);
    QVERIFY(plan.writable());
    QCOMPARE(std::int64_t(plan.qemuBytes()), qemuBytes);
    const QString notes = image::planNotes(plan).join(u'\n');
    QVERIFY2(
        notes.contains(exactSize ? QStringLiteral("weniger") : QStringLiteral("auf 407 ganze")),
        qPrintable(notes));
    const image::CopyResult result = image::writeConverted(*source, plan, target);
    QCOMPARE(result.error, image::WriteError::None);
    QVERIFY(image::convertedSentence(target, plan, result).contains(image::planNotes(plan).back()));

    QCOMPARE(tools::qemuVirtualSize(target, QStringLiteral("vpc")), qemuBytes);
    const bool same = tools::qemuImg(
        {QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
         QStringLiteral("raw"), QStringLiteral("-F"), QStringLiteral("vpc"), m_disk200, target});
    QCOMPARE(same, !exactSize);
    QCOMPARE(qemuSees(target, m_folder.path(), 200 * Mib - 512) == Marker, !exactSize);
}

// "Geometrie ins Abbild schreiben" on VHDs qemu-img made of the 200 MiB
// disk (826/16/31, 209,764,352 bytes): 16/63 gives 406 whole cylinders,
// which miss the last sector; the copy is padded to 407 by default (a fixed
// one's footer moved behind the padding, a dynamic one's current size
// within its table).
void TestImageCopies::mendedVhdReadWhole_data()
{
    QTest::addColumn<QString>("subformat");
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<qint64>("qemuBytes");
    QTest::newRow("dynamic, padded") << "dynamic" << false << 407 * Cylinder1663;
    QTest::newRow("fixed, padded") << "fixed" << false << 407 * Cylinder1663;
    QTest::newRow("fixed, exact size") << "fixed" << true << 406 * Cylinder1663;
}

void TestImageCopies::mendedVhdReadWhole()
{
    QFETCH(QString, subformat);
    QFETCH(bool, exactSize);
    QFETCH(qint64, qemuBytes);
    const QString vhd = m_folder.filePath(QStringLiteral("qemu-%1.vhd").arg(subformat));
    const QString copy = m_folder.filePath(QStringLiteral("qemu-%1-16-63.vhd").arg(subformat));
    QFile::remove(vhd);
    QFile::remove(copy);
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("subformat=") + subformat, m_disk200, vhd}));
    const auto source = openSource(vhd);
    const image::MendPlan plan = image::planGeometry(*source, {0, 16, 63}, exactSize);
    QVERIFY2(plan.writable(), qPrintable(plan.refusals.empty()
                                             ? QString()
                                             : image::mendRefusalSentence(plan.refusals[0], plan)));
    QCOMPARE(std::int64_t(plan.qemuBytes()), qemuBytes);
    QCOMPARE(hasPlace(plan, MendPlace::VhdFooterCopy), subformat == QStringLiteral("dynamic"));
    const image::CopyResult result = image::writeMended(*source, plan, copy);
    QCOMPARE(result.error, image::WriteError::None);
    QCOMPARE(QFileInfo(copy).size(), qint64(plan.copyBytes()));
    QVERIFY(image::mendedSentence(copy, plan, result).contains(image::planNotes(plan).back()));
    QCOMPARE(tools::qemuVirtualSize(copy, QStringLiteral("vpc")), qemuBytes);
    QCOMPARE(qemuSees(copy, m_folder.path(), 200 * Mib - 512) == Marker, !exactSize);
    // The table QEMU sees records 16/63, as sfdisk reads it back.
    QCOMPARE(sfdiskAddresses(m_folder.filePath(QStringLiteral("qemu-sees.raw"))),
             QStringList{QStringLiteral("2/0/33-406/5/37")});
}

// A raw disk of 10 MiB and 100 bytes: a VHD holds whole sectors, so the last
// one is filled with zeros (then the cylinders, unless the size is kept);
// qemu-img opens it and reads the last byte.
void TestImageCopies::rawNotOfWholeSectors_data()
{
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<qint64>("diskBytes");
    QTest::newRow("padded to whole cylinders") << false << 21 * Cylinder1663;
    QTest::newRow("exact size: its last sector filled") << true << 10 * Mib + 512;
}

void TestImageCopies::rawNotOfWholeSectors()
{
    QFETCH(bool, exactSize);
    QFETCH(qint64, diskBytes);
    const QString raw = m_folder.filePath(QStringLiteral("odd.img"));
    const QString target = m_folder.filePath(QStringLiteral("odd.vhd"));
    QFile::remove(target);
    QVERIFY(tools::makeSparse(raw, 10 * Mib + 100));
    QVERIFY(tools::patch(raw, 10 * Mib + 100 - Marker.size(), Marker));
    const auto source = openSource(raw);
    image::ConvertRequest request;
    request.format = ImageFormat::VhdFixed;
    request.fields = {20, 16, 63};
    request.footer = image::FooterFrom::Given;
    request.exactSize = exactSize;
    const image::ConvertPlan plan = image::planConversion(*source, request);
    QVERIFY(plan.writable());
    QCOMPARE(qint64(plan.diskBytes), diskBytes);
    QVERIFY(!image::wholeNote(plan).isEmpty());
    QCOMPARE(image::writeConverted(*source, plan, target).error, image::WriteError::None);
    QVERIFY(tools::qemuVirtualSize(target, QStringLiteral("vpc")) > 0); // no "invalid VPC image"
    const QString seen = m_folder.filePath(QStringLiteral("odd-seen.raw"));
    QFile::remove(seen);
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("vpc"),
                            QStringLiteral("-O"), QStringLiteral("raw"), target, seen}));
    // QEMU reads the footer's 20 cylinders where the size was kept, else the whole disk.
    QCOMPARE(tools::bytesAt(seen, 10 * Mib + 100 - Marker.size(), Marker.size()) == Marker,
             !exactSize);
}

// A source that changes between two reads: cut short (SEEK_DATA past the new
// end is no "only holes follow"), or data where the last stretch read as a
// hole. Every format refuses, and nothing is left.
void TestImageCopies::changingSourceRefused_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("mended");
    using Change = ChangingSource::Change;
    for (const auto &[name, format] :
         {std::pair{"raw", ImageFormat::Raw}, std::pair{"fixed VHD", ImageFormat::VhdFixed},
          std::pair{"dynamic VHD", ImageFormat::VhdDynamic}}) {
        QTest::addRow("%s, cut after the first read", name) << format << int(Change::Cut) << false;
        QTest::addRow("%s, data in the hole at the end", name)
            << format << int(Change::DataInHole) << false;
    }
    QTest::newRow("mended copy, cut") << ImageFormat::Raw << int(Change::Cut) << true;
    QTest::newRow("mended copy, data in the hole at the end")
        << ImageFormat::Raw << int(Change::DataInHole) << true;
}

void TestImageCopies::changingSourceRefused()
{
    QFETCH(ImageFormat, format);
    QFETCH(int, change);
    QFETCH(bool, mended);
    const QString plain = m_folder.filePath(QStringLiteral("changing.img"));
    QVERIFY(tools::makeSparse(plain, 8 * Mib));
    QVERIFY(tools::fdisk(plain, 16, 63, "o\nn\np\n1\n\n\nt\n83\nw\n"));
    QByteArray bytes = fileBytes(plain);
    bytes.replace(512, 4, "DATA");
    ChangingSource source(bytes, Mib);
    // Cut at the first stretch's read (the second read, after the first
    // sector's); data in the hole from the third question for data, after
    // the copy asked at the start and after the first stretch.
    const auto calls = [](int change) {
        return ChangingSource::Change(change) == ChangingSource::Change::Cut ? 2 : 3;
    };
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("neu"));
    image::CopyResult result;
    if (mended) {
        const image::MendPlan plan = image::planGeometry(source, {0, 255, 63});
        QVERIFY(plan.writable());
        source.arm(ChangingSource::Change(change), calls(change));
        result = image::writeMended(source, plan, target);
    } else {
        image::ConvertRequest request;
        request.format = format;
        request.fields = {16, 16, 63};
        const image::ConvertPlan plan = image::planConversion(source, request);
        QVERIFY(plan.writable());
        source.arm(ChangingSource::Change(change), calls(change));
        result = image::writeConverted(source, plan, target);
    }
    QCOMPARE(result.error, image::WriteError::SourceUnreadable);
    QCOMPARE(folderEntries(folder.path()), QStringList());
    QVERIFY(image::copyErrorText(target, result).contains(QStringLiteral("geändert")));
}

// A real file cut (or grown) while the copy holds at its first progress
// report: the rest is not taken for holes, the copy is refused and nothing
// is left.
void TestImageCopies::truncatedWhileCopied_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("mended");
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("raw") << ImageFormat::Raw << false << 2 * Mib;
    QTest::newRow("fixed VHD") << ImageFormat::VhdFixed << false << 2 * Mib;
    QTest::newRow("dynamic VHD") << ImageFormat::VhdDynamic << false << 2 * Mib;
    QTest::newRow("mended copy") << ImageFormat::Raw << true << 2 * Mib;
    QTest::newRow("raw, grown") << ImageFormat::Raw << false << 20 * Mib;
    QTest::newRow("mended copy, grown") << ImageFormat::Raw << true << 20 * Mib;
}

void TestImageCopies::truncatedWhileCopied()
{
    QFETCH(ImageFormat, format);
    QFETCH(bool, mended);
    QFETCH(qint64, newSize);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shrinking.img"));
    QVERIFY(tools::makeSparse(path, 16 * Mib));
    QVERIFY(tools::fdisk(path, 16, 63, "o\nn\np\n1\n\n\nt\n83\nw\n"));
    QVERIFY(tools::patch(path, 0x10000, QByteArray(3 * Mib, 'x')));
    QVERIFY(tools::patch(path, 16 * Mib - Marker.size(), Marker));
    const auto source = openSource(path);
    const QString target = folder.filePath(QStringLiteral("neu"));
    bool cut = false;
    const image::WriteProgress hook = [&](std::uint64_t, std::uint64_t) {
        if (!cut)
            cut = QFile::resize(path, newSize);
        return true;
    };
    image::CopyResult result;
    if (mended) {
        const image::MendPlan plan = image::planGeometry(*source, {0, 255, 63});
        QVERIFY(plan.writable());
        result = image::writeMended(*source, plan, target, hook);
    } else {
        image::ConvertRequest request;
        request.format = format;
        request.fields = {32, 16, 63};
        const image::ConvertPlan plan = image::planConversion(*source, request);
        QVERIFY(plan.writable());
        result = image::writeConverted(*source, plan, target, hook);
    }
    if (result.cloned)
        QSKIP("the file system shared the blocks at once: the copy never read the cut file");
    QVERIFY(cut);
    QCOMPARE(result.error, image::WriteError::SourceUnreadable);
    QCOMPARE(folderEntries(folder.path()), QStringList{QStringLiteral("shrinking.img")});
}

// An image with a FAT16 primary partition and two logical ones in an
// extended partition, raw and as qemu-img's dynamic VHD: each read the
// planner makes fails once in turn (as EIO would), and every such plan is
// refused as unreadable; the plan is whole or there is none.
void TestImageCopies::readErrorRefusesPlan_data()
{
    QTest::addColumn<bool>("converting");
    QTest::addColumn<bool>("vhd"); // the image as a dynamic VHD qemu-img made
    QTest::newRow("write-geometry") << false << false;
    QTest::newRow("write-geometry on a dynamic VHD") << false << true;
    QTest::newRow("convert to a VHD, footer and padding from the image") << true << false;
    QTest::newRow("convert a dynamic VHD") << true << true;
}

void TestImageCopies::readErrorRefusesPlan()
{
    QFETCH(bool, converting);
    QFETCH(bool, vhd);
    const QString path = m_folder.filePath(QStringLiteral("three.img"));
    const QString dynamic = m_folder.filePath(QStringLiteral("three.vhd"));
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    QVERIFY(runSfdisk(path, "label: dos\nstart=2048, size=40000, type=6\n"
                            "start=43008, type=5\nstart=45056, size=30000, type=6\n"
                            "start=77824, size=30000, type=6\n"));
    for (const std::int64_t first : {2048, 45056, 77824})
        QVERIFY(makeFat(path, first, first == 2048 ? 40000 : 30000, first));
    QFile::remove(dynamic);
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vpc"), path, dynamic}));
    const QByteArray bytes = fileBytes(vhd ? dynamic : path);
    const FailingSource whole(bytes, -1);
    const image::MendPlan full = image::planGeometry(whole, {0, 255, 63});
    QVERIFY(full.writable());
    image::ConvertRequest request;
    request.format = ImageFormat::VhdFixed;
    request.footer = image::FooterFrom::Image;
    request.pad = image::PadTo::RecordedCylinders;
    const image::ConvertPlan fullConversion = image::planConversion(whole, request);
    QVERIFY(fullConversion.writable());
    int failedReads = 0;
    for (int failAt = 0;; ++failAt) {
        const FailingSource failing(bytes, failAt);
        bool refusedUnreadable = false;
        if (converting) {
            const image::ConvertPlan plan = image::planConversion(failing, request);
            refusedUnreadable = plan.refusals.size() == 1
                                && plan.refusals[0].kind == image::ConvertRefusalKind::ReadFailed;
        } else {
            const image::MendPlan plan = image::planGeometry(failing, {0, 255, 63});
            refusedUnreadable = plan.refusals.size() == 1 && plan.changes.empty()
                                && refused(plan, MendRefusalKind::DiskUnreadable);
        }
        if (!failing.failed())
            break; // every read the plan makes had its turn
        QVERIFY2(refusedUnreadable, qPrintable(QStringLiteral("read %1").arg(failAt)));
        ++failedReads;
    }
    QVERIFY(failedReads > 3);
}

// A VHD whose footer at the end lost its last byte (the reader takes it,
// with its note): the planner changes the copies the reader used, the 511
// bytes at the end and, for a dynamic one, the copy at the start too.
void TestImageCopies::shortFooterMended_data()
{
    QTest::addColumn<QString>("subformat");
    QTest::newRow("fixed") << "fixed";
    QTest::newRow("dynamic") << "dynamic";
}

void TestImageCopies::shortFooterMended()
{
    QFETCH(QString, subformat);
    const QString vhd = m_folder.filePath(QStringLiteral("short-%1.vhd").arg(subformat));
    const QString copy = m_folder.filePath(QStringLiteral("short-%1-16-63.vhd").arg(subformat));
    QFile::remove(vhd);
    QFile::remove(copy);
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("subformat=") + subformat, m_disk200, vhd}));
    QVERIFY(QFile::resize(vhd, QFileInfo(vhd).size() - 1));
    const auto inspected = image::inspectFile(vhd).inspection;
    QVERIFY(inspected && inspected->vhdFooter);
    const auto source = openSource(vhd);
    const image::MendPlan plan = image::planGeometry(*source, {0, 16, 63});
    QVERIFY(plan.writable());
    QVERIFY(hasPlace(plan, MendPlace::VhdFooter));
    QCOMPARE(hasPlace(plan, MendPlace::VhdFooterCopy), subformat == QStringLiteral("dynamic"));
    QCOMPARE(image::writeMended(*source, plan, copy).error, image::WriteError::None);
    const auto mended = image::inspectFile(copy).inspection;
    QVERIFY(mended && mended->vhdFooter);
    QCOMPARE(mended->vhdFooter->geometry, (calc::WholeGeometry{407, 16, 63}));
    QVERIFY(
        std::none_of(mended->findings.begin(), mended->findings.end(), [](const image::Finding &f) {
            return f.kind == image::FindingKind::VhdFootersDiffer
                   || f.kind == image::FindingKind::VhdFooterChecksum;
        }));
    // A dynamic one QEMU reads from its copy at the start; a fixed one's
    // footer, moved behind the padding, is written whole.
    QCOMPARE(tools::qemuVirtualSize(copy, QStringLiteral("vpc")), 407 * Cylinder1663);
    QCOMPARE(qemuSees(copy, m_folder.path(), 200 * Mib - 512), Marker);
}

// A chain of logical partitions whose second EBR lost its signature: the
// reader reports the break, and the planner refuses at the same sector.
void TestImageCopies::brokenChainRefused()
{
    const QString path = m_folder.filePath(QStringLiteral("broken-chain.img"));
    QVERIFY(tools::makeSparse(path, 64 * Mib));
    QVERIFY(runSfdisk(path, "label: dos\nstart=2048, type=5\nstart=4096, size=20000, type=83\n"
                            "start=26624, size=20000, type=83\n"));
    // The second EBR lies in front of its logical partition.
    const auto chain = [&] {
        const auto source = openSource(path);
        image::PartitionEntry extended;
        extended.type = 0x05;
        extended.firstSector = 2048;
        extended.sectorCount = 131072 - 2048;
        return image::readExtendedChain(*source, 512, extended);
    };
    QCOMPARE(chain().ebrs.size(), std::size_t(2));
    const std::uint64_t second = chain().ebrs[1].sector;
    QVERIFY(tools::patch(path, std::int64_t(second) * 512 + 510, QByteArray(2, '\0')));
    QCOMPARE(chain().end, image::ChainEnd::NotAnEbr);
    QCOMPARE(chain().faultSector, second);

    const auto inspected = image::inspectFile(path).inspection;
    QVERIFY(inspected);
    QVERIFY(std::any_of(
        inspected->findings.begin(), inspected->findings.end(), [&](const image::Finding &f) {
            return f.kind == image::FindingKind::ExtendedChainBroken && f.value == second;
        }));
    const auto source = openSource(path);
    const image::MendPlan plan = image::planGeometry(*source, {0, 16, 63});
    QVERIFY(!plan.writable());
    QVERIFY(plan.changes.empty());
    QCOMPARE(plan.refusals.front().kind, MendRefusalKind::ExtendedChainBroken);
    QCOMPARE(plan.refusals.front().partition, 1);
    QCOMPARE(plan.refusals.front().value, second);
    QVERIFY(image::mendRefusalSentence(plan.refusals.front(), plan)
                .contains(QStringLiteral("kein EBR")));
}

// DOS layouts the Linux tools never make, each read back by sfdisk: a
// logical drive whose hidden sectors count from its EBR, a partition on the
// track after the table (sector 63), an address inside cylinder 1023.
void TestImageCopies::dosLayouts_data()
{
    QTest::addColumn<QString>("tool"); // sfdisk (for 255/63) or fdisk (for 16/63, DOS mode)
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<qint64>("fatAt"); // a FAT's first sector, or 0
    QTest::addColumn<qint64>("hidden");
    QTest::addColumn<int>("heads");
    QTest::addColumn<int>("sectors");
    QTest::addColumn<int>("refusal");       // a MendRefusalKind, or -1 for none
    QTest::addColumn<QString>("addresses"); // sfdisk's, of the last partition, if written

    const QByteArray logical = "label: dos\nstart=2048, type=5\nstart=4096, size=60000, type=6\n";
    QTest::newRow("hidden sectors counted from the EBR")
        << "sfdisk" << logical << qint64(4096) << qint64(4096 - 2048) << 16 << 63 << -1
        << QStringLiteral("4/1/2-63/9/25");
    QTest::newRow("hidden sectors counted from neither")
        << "sfdisk" << logical << qint64(4096) << qint64(17) << 16 << 63
        << int(MendRefusalKind::HiddenSectorsDiffer) << QString();
    // DOS's FDISK starts the first partition on the track after the table.
    const QByteArray track = "o\nn\np\n1\n63\n64511\nt\n6\nw\n";
    QTest::newRow("on the track after the table, to 255/63")
        << "fdisk" << track << qint64(0) << qint64(0) << 255 << 63 << -1
        << QStringLiteral("0/1/1-4/3/63");
    QTest::newRow("on the track after the table, to 16/32: lost")
        << "fdisk" << track << qint64(0) << qint64(0) << 16 << 32
        << int(MendRefusalKind::CylinderBoundaryLost) << QString();
    // 1031184 is cylinder 1023 of 16/63; the partition ends 100 sectors into it.
    QTest::newRow("an end inside cylinder 1023, not clamped")
        << "sfdisk" << QByteArray("label: dos\nstart=2048, size=1029237, type=83\n") << qint64(0)
        << qint64(0) << 16 << 63 << -1 << QStringLiteral("2/0/33-1023/1/38");
}

void TestImageCopies::dosLayouts()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, table);
    QFETCH(qint64, fatAt);
    QFETCH(qint64, hidden);
    QFETCH(int, heads);
    QFETCH(int, sectors);
    QFETCH(int, refusal);
    QFETCH(QString, addresses);
    const QString path = m_folder.filePath(QStringLiteral("dos.img"));
    const QString copy = m_folder.filePath(QStringLiteral("dos-copy.img"));
    QFile::remove(copy);
    QVERIFY(tools::makeSparse(path, 1032192 * 512));
    if (tool == QStringLiteral("fdisk"))
        QVERIFY(tools::run(QStringLiteral("fdisk"),
                           {QStringLiteral("-c=dos"), QStringLiteral("-H"), QStringLiteral("16"),
                            QStringLiteral("-S"), QStringLiteral("63"), path},
                           table)
                    .ok);
    else
        QVERIFY(runSfdisk(path, table));
    if (fatAt != 0)
        QVERIFY(makeFat(path, fatAt, 60000, hidden));
    const auto source = openSource(path);
    const image::MendPlan plan
        = image::planGeometry(*source, {0, std::uint32_t(heads), std::uint32_t(sectors)});
    if (refusal != -1) {
        QVERIFY(refused(plan, MendRefusalKind(refusal)));
        QVERIFY(plan.changes.empty());
        return;
    }
    QVERIFY(plan.writable());
    QCOMPARE(image::writeMended(*source, plan, copy).error, image::WriteError::None);
    QCOMPARE(sfdiskAddresses(copy).back(), addresses);
    if (fatAt != 0) { // the logical drive's boot sector took the geometry, fsck.fat finds it sound
        const QString part = m_folder.filePath(QStringLiteral("dos-part.img"));
        QVERIFY(tools::run(QStringLiteral("dd"),
                           {QStringLiteral("if=") + copy, QStringLiteral("of=") + part,
                            QStringLiteral("bs=512"), QStringLiteral("skip=%1").arg(fatAt),
                            QStringLiteral("count=60000"), QStringLiteral("status=none")})
                    .ok);
        QVERIFY(tools::run(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), part}).ok);
        QCOMPARE(tools::bytesAt(copy, fatAt * 512 + 0x18, 4),
                 QByteArray::fromHex(QByteArray::number(sectors, 16).rightJustified(2, '0') + "00"
                                     + QByteArray::number(heads, 16).rightJustified(2, '0')
                                     + "00"));
    }
}

// The zero sectors inside a dynamic VHD's block are left holes and unmarked,
// as qemu-img leaves them: the copy takes no more room than qemu-img's.
void TestImageCopies::dynamicVhdKeepsZeroSectorsHoles()
{
    const QString raw = m_folder.filePath(QStringLiteral("ntfs.img"));
    const QString part = m_folder.filePath(QStringLiteral("ntfs-part.img"));
    const QString ours = m_folder.filePath(QStringLiteral("ntfs-ours.vhd"));
    const QString theirs = m_folder.filePath(QStringLiteral("ntfs-qemu.vhd"));
    QVERIFY(tools::makeNtfsDisk(raw, part, 128 * Mib));
    QFile::remove(theirs);
    QVERIFY(tools::qemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                            QStringLiteral("-O"), QStringLiteral("vpc"), raw, theirs}));
    const auto source = openSource(raw);
    image::ConvertRequest request;
    request.format = ImageFormat::VhdDynamic;
    request.fields = {260, 16, 63};
    request.footer = image::FooterFrom::Given;
    const image::ConvertPlan plan = image::planConversion(*source, request);
    QVERIFY(plan.writable());
    const image::CopyResult result = image::writeConverted(*source, plan, ours);
    QCOMPARE(result.error, image::WriteError::None);
    QVERIFY(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("raw"), QStringLiteral("-F"), QStringLiteral("vpc"), raw,
                            ours}));
    qInfo("NTFS disk of 128 MiB as a dynamic VHD: ours %lld bytes on the disk (%llu written), "
          "qemu-img's %lld",
          static_cast<long long>(allocatedBytes(ours)),
          static_cast<unsigned long long>(result.dataBytes),
          static_cast<long long>(allocatedBytes(theirs)));
    QVERIFY(allocatedBytes(ours) <= allocatedBytes(theirs) + 64 * 1024);
}

// Where QEMU takes the footer's current size, not its geometry (creator
// "qem2", as qemu-img writes with force_size; the marker 65535/16/255), it
// reads the whole disk already: nothing is padded, no note says otherwise.
void TestImageCopies::qemuTakesTheCurrentSize()
{
    const QString vhd = m_folder.filePath(QStringLiteral("forced.vhd"));
    const QString copy = m_folder.filePath(QStringLiteral("forced-16-63.vhd"));
    QFile::remove(vhd);
    QFile::remove(copy);
    QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                            QStringLiteral("vpc"), QStringLiteral("-o"),
                            QStringLiteral("subformat=fixed,force_size=on"), vhd,
                            QStringLiteral("200M")}));
    const auto source = openSource(vhd);
    const image::MendPlan plan = image::planGeometry(*source, {0, 16, 63});
    QVERIFY(plan.writable());
    QVERIFY(!plan.padded());
    QCOMPARE(plan.qemuBytes(), std::uint64_t(200 * Mib));
    QVERIFY(image::planNotes(plan).filter(QStringLiteral("QEMU liest")).isEmpty());
    QCOMPARE(image::writeMended(*source, plan, copy).error, image::WriteError::None);
    QCOMPARE(tools::qemuVirtualSize(copy, QStringLiteral("vpc")), 200 * Mib);

    // A disk past 65535 x 16 x 255 sectors (sparse, planned only) under the marker.
    const QString large = m_folder.filePath(QStringLiteral("large.img"));
    const qint64 largeBytes = 65535LL * 16 * 255 * 512 + 7 * Mib;
    QVERIFY(tools::makeSparse(large, largeBytes));
    const auto largeSource = openSource(large);
    image::ConvertRequest request;
    request.format = ImageFormat::VhdDynamic;
    request.fields = calc::VhdLargestRuleGeometry;
    request.footer = image::FooterFrom::Given;
    const image::ConvertPlan converted = image::planConversion(*largeSource, request);
    QVERIFY(converted.writable());
    QCOMPARE(converted.whole, image::WholePadding::None);
    QCOMPARE(qint64(converted.qemuBytes()), largeBytes);
    QVERIFY(image::planNotes(converted).isEmpty());
    QFile::remove(large);
}

// A footer geometry of more bytes than the disk (131/16/63 for 64 MiB): QEMU
// reads that many. By default the copy's disk is padded with zeros to it
// (the current size with it), so a guest's write to the last sector QEMU
// shows lands on the disk and the footer stays whole; with the exact size
// kept a fixed VHD's footer is that sector, and the write destroys the file.
void TestImageCopies::largerFooterGeometryPadded_data()
{
    QTest::addColumn<bool>("mended"); // write-geometry on qemu-img's VHD, else convert from raw
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("exactSize");
    QTest::newRow("convert, fixed") << false << ImageFormat::VhdFixed << false;
    QTest::newRow("convert, dynamic") << false << ImageFormat::VhdDynamic << false;
    QTest::newRow("convert, fixed, exact size: the footer overwritten")
        << false << ImageFormat::VhdFixed << true;
    QTest::newRow("write-geometry, fixed") << true << ImageFormat::VhdFixed << false;
    QTest::newRow("write-geometry, dynamic") << true << ImageFormat::VhdDynamic << false;
    QTest::newRow("write-geometry, fixed, exact size: the footer overwritten")
        << true << ImageFormat::VhdFixed << true;
}

void TestImageCopies::largerFooterGeometryPadded()
{
    QFETCH(bool, mended);
    QFETCH(ImageFormat, format);
    QFETCH(bool, exactSize);
    const bool fixed = format == ImageFormat::VhdFixed;
    const qint64 qemuBytes = 131 * Cylinder1663;
    const QString raw = m_folder.filePath(QStringLiteral("disk64.img"));
    const QString vhd = m_folder.filePath(QStringLiteral("qemu64.vhd"));
    const QString target = m_folder.filePath(QStringLiteral("larger.vhd"));
    for (const QString &path : {raw, vhd, target})
        QFile::remove(path);
    QVERIFY(tools::makeSparse(raw, 64 * Mib));
    QVERIFY(tools::patch(raw, 64 * Mib - 512, Marker));
    QString source = raw;
    std::uint64_t diskBytes = 64 * Mib;
    QStringList notes;
    if (mended) {
        QVERIFY(tools::qemuImg(
            {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
             QStringLiteral("-O"), QStringLiteral("vpc"), QStringLiteral("-o"),
             fixed ? QStringLiteral("subformat=fixed") : QStringLiteral("subformat=dynamic"), raw,
             vhd}));
        source = vhd;
        const auto opened = openSource(vhd);
        const image::MendPlan plan = image::planGeometry(*opened, {131, 16, 63}, exactSize);
        QVERIFY(plan.writable());
        QCOMPARE(plan.padded(), !exactSize);
        diskBytes = plan.diskBytes;
        QCOMPARE(plan.qemuBytes(), std::uint64_t(qemuBytes));
        notes = image::planNotes(plan);
        QCOMPARE(image::writeMended(*opened, plan, target).error, image::WriteError::None);
    } else {
        const auto opened = openSource(raw);
        image::ConvertRequest request;
        request.format = format;
        request.fields = {131, 16, 63};
        request.footer = image::FooterFrom::Given;
        request.exactSize = exactSize;
        const image::ConvertPlan plan = image::planConversion(*opened, request);
        QVERIFY(plan.writable());
        QCOMPARE(plan.whole, exactSize ? image::WholePadding::None : image::WholePadding::Geometry);
        QCOMPARE(plan.qemuBytes(), std::uint64_t(qemuBytes));
        notes = image::planNotes(plan);
        QCOMPARE(image::writeConverted(*opened, plan, target).error, image::WriteError::None);
    }
    const QString added = image::bytesText(std::uint64_t(qemuBytes) - diskBytes, QLocale());
    QVERIFY2(notes.join(u'\n').contains(exactSize ? QStringLiteral("liest die Fußzeile als Sektor")
                                                  : added + QStringLiteral(" Nullen")),
             qPrintable(notes.join(u'\n')));
    QCOMPARE(tools::qemuVirtualSize(target, QStringLiteral("vpc")), qemuBytes);
    QCOMPARE(tools::qemuImg({QStringLiteral("compare"), QStringLiteral("-q"), QStringLiteral("-f"),
                             mended ? QStringLiteral("vpc") : QStringLiteral("raw"),
                             QStringLiteral("-F"), QStringLiteral("vpc"), source, target}),
             !exactSize);
    QCOMPARE(qemuSees(target, m_folder.path(), 64 * Mib - 512), Marker);

    QVERIFY(qemuIo(target, QStringLiteral("write -P 0xab"), qemuBytes - 512));
    QCOMPARE(qemuIo(target, QStringLiteral("read -P 0xab"), qemuBytes - 512), !exactSize);
    const auto inspected = image::inspectFile(target).inspection;
    QVERIFY(inspected);
    QCOMPARE(inspected->vhdFooter.has_value(), !exactSize);
    QCOMPARE(tools::qemuVirtualSize(target, QStringLiteral("vpc")), exactSize ? -1 : qemuBytes);
    if (!exactSize)
        QCOMPARE(qint64(inspected->vhdFooter->currentSize), qemuBytes);
}

QTEST_GUILESS_MAIN(TestImageCopies)
#include "tst_image_copies.moc"
