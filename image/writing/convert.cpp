// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/writing/convert.h"

#include "image/tables/mbr.h"
#include "image/writing/mend.h"
#include "image/writing/watched_source.h"

#include <algorithm>
#include <limits>

namespace image {

namespace {

// The partition that ends past bytes, if one does (1 to 4), else 0.
int partitionPast(const ByteSource &disk, std::uint64_t bytes)
{
    Sector first = {};
    if (disk.size() < SectorSize || disk.read(0, first) != ReadStatus::Ok)
        return 0;
    const auto table = parsePartitionTable(first);
    if (!table)
        return 0;
    for (const PartitionEntry &entry : table->entries) {
        if ((std::uint64_t(entry.firstSector) + entry.sectorCount) * SectorSize > bytes)
            return entry.number;
    }
    return 0;
}

std::uint64_t cylinderBytes(const calc::WholeGeometry &geometry)
{
    return std::uint64_t(geometry.heads) * geometry.sectors * SectorSize;
}

class ConversionPlanner
{
public:
    ConversionPlanner(const ByteSource &file, ConvertPlan &plan)
        : m_file(file)
        , m_plan(plan)
        , m_request(plan.request)
    {}
    void run();

private:
    void pad(const ByteSource &disk);
    void padToSectors();
    void padForQemu();
    void padToFooter();
    void chooseFooter();
    void checkDynamicTable();
    void refuse(ConvertRefusalKind kind, std::uint64_t value = 0, std::uint64_t other = 0,
                int partition = 0)
    {
        m_plan.refusals.push_back({kind, partition, value, other});
    }

    const ByteSource &m_file;
    ConvertPlan &m_plan;
    const ConvertRequest &m_request;
};

void ConversionPlanner::run()
{
    const ImageDisk opened = openDisk(m_file, m_request.beside, m_request.fileName);
    m_plan.source = opened.format;
    m_plan.sourceFooter = opened.footer;
    const Inspection inspection
        = inspect(m_file, FileKind::RegularFile, 0, m_request.beside, m_request.fileName);
    if (!inspection.geometries.empty())
        m_plan.recorded = inspection.geometries.front();
    if (!opened.disk || opened.format == Format::VhdDifferencing || !inspection.parent.isEmpty()) {
        refuse(ConvertRefusalKind::DiskUnreadable);
        return;
    }
    m_plan.sourceDiskBytes = opened.disk->size();
    m_plan.diskBytes = m_plan.sourceDiskBytes;
    pad(*opened.disk);
    if (m_request.format != ImageFormat::Raw) {
        padToSectors();
        if (m_plan.diskBytes > calc::VhdLargestBytes)
            refuse(ConvertRefusalKind::VhdTooLarge, m_plan.diskBytes);
        chooseFooter();
        padForQemu();
        checkDynamicTable();
    }
}

// A VHD's disk is whole sectors: a raw disk of another size gets its last one filled.
void ConversionPlanner::padToSectors()
{
    // A disk too large for a VHD is refused as it is, not padded past 2^64.
    if (m_plan.diskBytes % SectorSize == 0 || m_plan.diskBytes > calc::VhdLargestBytes)
        return;
    m_plan.whole = WholePadding::Sectors;
    m_plan.wholeFrom = m_plan.diskBytes;
    m_plan.diskBytes += SectorSize - m_plan.diskBytes % SectorSize;
}

// QEMU reads the whole disk where the footer's cylinders cover it: the next
// whole cylinder of its geometry, as qemu-img rounds, unless asked to keep
// the size. Where they cover more, see padToFooter.
void ConversionPlanner::padForQemu()
{
    if (!m_plan.footerGeometry || m_request.exactSize || !m_plan.refusals.empty())
        return;
    calc::WholeGeometry &footer = *m_plan.footerGeometry;
    const std::uint64_t disk = m_plan.diskBytes;
    if (m_plan.qemuBytes() > disk)
        return padToFooter();
    if (m_plan.qemuBytes() == disk)
        return;
    const std::uint64_t cylinder = cylinderBytes(footer);
    const std::uint64_t cylinders = disk / cylinder + (disk % cylinder != 0);
    calc::WholeGeometry whole = footer;
    whole.cylinders = std::uint32_t(std::min<std::uint64_t>(cylinders, ~std::uint32_t(0)));
    if (whole.cylinders != cylinders || !fitsVhdFooter(whole)) {
        refuse(ConvertRefusalKind::FooterGeometryInvalid, cylinders, footer.heads);
        return;
    }
    if (m_plan.whole == WholePadding::None)
        m_plan.wholeFrom = disk;
    m_plan.whole = WholePadding::Cylinders;
    footer = whole;
    m_plan.padGeometry = whole;
    m_plan.diskBytes = cylinders * cylinder;
    if (m_plan.diskBytes > calc::VhdLargestBytes)
        refuse(ConvertRefusalKind::VhdTooLarge, m_plan.diskBytes);
}

// A footer whose geometry gives QEMU more than the disk: the disk padded with
// zeros to it, so that no guest reads the footer as a sector of its disk or
// writes over it, and every reader takes the same size (qemu-img's current
// size and geometry agree too).
void ConversionPlanner::padToFooter()
{
    if (m_plan.whole == WholePadding::None)
        m_plan.wholeFrom = m_plan.diskBytes;
    m_plan.whole = WholePadding::Geometry;
    m_plan.padGeometry = *m_plan.footerGeometry;
    m_plan.diskBytes = m_plan.qemuBytes();
    if (m_plan.diskBytes > calc::VhdLargestBytes)
        refuse(ConvertRefusalKind::VhdTooLarge, m_plan.diskBytes);
}

// QEMU opens no dynamic VHD whose footer gives more bytes than its table
// covers.
void ConversionPlanner::checkDynamicTable()
{
    if (m_request.format != ImageFormat::VhdDynamic || !m_plan.footerGeometry)
        return;
    const std::uint64_t covered
        = (m_plan.diskBytes + VhdBlockBytes - 1) / VhdBlockBytes * VhdBlockBytes;
    const std::uint64_t qemu = qemuVhdBytes(
        newVhdFooter(ImageFormat::VhdDynamic, m_plan.diskBytes, *m_plan.footerGeometry));
    if (qemu > covered)
        refuse(ConvertRefusalKind::DynamicTableTooSmall, qemu, covered);
}

void ConversionPlanner::pad(const ByteSource &disk)
{
    const calc::WholeGeometry &fields = m_request.fields;
    switch (m_request.pad) {
    case PadTo::None: return;
    case PadTo::FieldCylinders: {
        if (fields.cylinders < 1 || fields.heads < 1 || fields.sectors < 1) {
            refuse(ConvertRefusalKind::GeometryInvalid);
            return;
        }
        const auto bytes = diskBytes(fields);
        if (!bytes || *bytes < m_plan.sourceDiskBytes) {
            refuse(ConvertRefusalKind::PadWouldCut, bytes.value_or(0), m_plan.sourceDiskBytes,
                   partitionPast(disk, bytes.value_or(0)));
            return;
        }
        m_plan.padGeometry = fields;
        m_plan.diskBytes = *bytes;
        return;
    }
    case PadTo::RecordedCylinders: {
        if (!m_plan.recorded) {
            refuse(ConvertRefusalKind::NoRecordedGeometry);
            return;
        }
        calc::WholeGeometry geometry = m_plan.recorded->geometry;
        const std::uint64_t cylinder = cylinderBytes(geometry);
        const std::uint64_t cylinders
            = m_plan.sourceDiskBytes / cylinder + (m_plan.sourceDiskBytes % cylinder != 0);
        if (cylinders > std::numeric_limits<std::uint32_t>::max()) {
            refuse(ConvertRefusalKind::PadTooLarge, cylinders);
            return;
        }
        geometry.cylinders = std::uint32_t(cylinders);
        m_plan.padGeometry = geometry;
        m_plan.diskBytes = geometry.sectorCount() * SectorSize;
        return;
    }
    }
}

// The fields' geometry, or the one the image records with as many whole
// cylinders as the new disk holds.
void ConversionPlanner::chooseFooter()
{
    calc::WholeGeometry geometry = m_request.fields;
    if (m_request.footer == FooterFrom::Image) {
        if (!m_plan.recorded) {
            refuse(ConvertRefusalKind::NoRecordedGeometry);
            return;
        }
        geometry = m_plan.recorded->geometry;
        geometry.cylinders = std::uint32_t(
            std::min<std::uint64_t>(m_plan.diskBytes / cylinderBytes(geometry), ~std::uint32_t(0)));
    }
    if (geometry.cylinders < 1 || geometry.heads < 1 || geometry.sectors < 1) {
        refuse(ConvertRefusalKind::GeometryInvalid);
        return;
    }
    if (!fitsVhdFooter(geometry)) {
        refuse(ConvertRefusalKind::FooterGeometryInvalid, geometry.cylinders, geometry.heads);
        return;
    }
    m_plan.footerGeometry = geometry;
}

} // namespace

std::uint64_t ConvertPlan::qemuBytes() const
{
    if (!footerGeometry)
        return diskBytes;
    return qemuVhdBytes(newVhdFooter(request.format, diskBytes, *footerGeometry));
}

ConvertPlan planConversion(const ByteSource &file, const ConvertRequest &request)
{
    ConvertPlan plan;
    plan.request = request;
    // A read the system refused leaves the plan without its ground: none.
    const WatchedSource watched(file);
    ConversionPlanner(watched, plan).run();
    if (watched.failed()) // the other refusals may stem from it
        plan.refusals = {{ConvertRefusalKind::ReadFailed}};
    return plan;
}

} // namespace image
