// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/writing/mend.h"

#include "image/containers/container.h"
#include "image/tables/boot_sector.h"
#include "image/tables/ebr_chain.h"
#include "image/tables/mbr.h"
#include "image/writing/watched_source.h"

#include <algorithm>
#include <tuple>

namespace image {

namespace {

constexpr std::size_t TableAt = 446;
constexpr std::size_t EntryBytes = 16;
constexpr std::size_t SectorsPerTrackAt = 0x18;
constexpr std::size_t HeadsAt = 0x1A;
constexpr std::size_t HiddenSectorsAt = 0x1C;
constexpr std::uint32_t LastChsCylinder = 1023;
constexpr std::uint32_t MostHeads = 255;
constexpr std::uint32_t MostSectors = 63;
constexpr std::uint32_t MostVhdCylinders = 65535;

// Types that DOS's own FDISK writes and DOS expects on a cylinder boundary
// (or on the track after the table that precedes them).
bool dosType(std::uint8_t type)
{
    return type == 0x01 || type == 0x04 || type == 0x05 || type == 0x06;
}

bool onCylinderBoundary(std::uint64_t lba, std::uint32_t heads, std::uint32_t sectors)
{
    const std::uint64_t inCylinder = lba % (std::uint64_t(heads) * sectors);
    return inCylinder == 0 || inCylinder == sectors;
}

// One partition entry and where it lies: in the MBR or in an EBR, whose
// entries count from other sectors.
struct Entry
{
    int number = 0;
    MendPlace place = MendPlace::PartitionTable;
    std::uint64_t tableSector = 0;
    std::size_t at = 0; // the entry's offset in its sector
    std::uint8_t type = 0;
    std::uint64_t firstSector = 0; // counted from the disk's start
    std::uint64_t sectorCount = 0;
    std::uint64_t ebr = 0; // a logical partition's EBR, 0 for a primary one
};

bool extendedType(std::uint8_t type)
{
    PartitionEntry entry;
    entry.type = type;
    return entry.isExtended();
}

class Planner
{
public:
    Planner(const ByteSource &file, const calc::WholeGeometry &geometry, MendPlan &plan)
        : m_file(file)
        , m_geometry(geometry)
        , m_plan(plan)
    {}
    void run();

private:
    bool checkGeometry();
    void deriveCylinders();
    void checkDynamicTable(const VhdFooter &footer);
    std::optional<Sector> readSector(std::uint64_t sector);
    void readTables(const Sector &mbr);
    void readChain(const Entry &extended, int &number);
    void planEntry(const Entry &entry, const Sector &table,
                   const std::vector<HeadsAndSectors> &recorded);
    void planBootSector(const Entry &entry);
    void planBootFields(MendPlace place, int partition, std::uint64_t sector, const Sector &bytes);
    std::optional<std::uint64_t> backupSector(const Entry &entry, const Sector &boot);
    void planFooter();
    bool padForQemu(VhdFooter &footer);
    bool padToFooter(VhdFooter &footer, std::uint64_t qemu);
    bool growTable(std::uint64_t bytes);
    void planFooterFields(const VhdFooter &footer);
    void fileChange(MendPlace place, MendField field, std::uint64_t fileOffset,
                    std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);
    void change(MendPlace place, MendField field, int partition, std::uint64_t diskOffset,
                std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);
    void refuse(MendRefusalKind kind, int partition = 0, std::uint64_t value = 0,
                std::uint64_t other = 0);

    const ByteSource &m_file;
    calc::WholeGeometry m_geometry;
    MendPlan &m_plan;
    ImageDisk m_disk;
    std::optional<VhdHeaderBytes> m_header; // a dynamic VHD's, as read
    int m_places = 0; // the tables, boot sectors and footers that record a geometry
};

void Planner::refuse(MendRefusalKind kind, int partition, std::uint64_t value, std::uint64_t other)
{
    m_plan.refusals.push_back({kind, partition, value, other});
}

void Planner::change(MendPlace place, MendField field, int partition, std::uint64_t diskOffset,
                     std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    if (std::equal(before.begin(), before.end(), after.begin(), after.end()))
        return;
    const auto fileOffset = m_disk.disk->fileOffset(diskOffset);
    if (!fileOffset) {
        refuse(MendRefusalKind::DiskUnreadable);
        return;
    }
    m_plan.changes.push_back({place,
                              field,
                              partition,
                              *fileOffset,
                              {before.begin(), before.end()},
                              {after.begin(), after.end()}});
}

// A sector of the disk; past its end none, and one that cannot be read
// refuses the plan: a plan is whole or there is none.
std::optional<Sector> Planner::readSector(std::uint64_t sector)
{
    Sector bytes = {};
    if (sector >= m_disk.disk->size() / SectorSize)
        return std::nullopt;
    if (m_disk.disk->read(sector * SectorSize, bytes) != ReadStatus::Ok) {
        refuse(MendRefusalKind::DiskUnreadable);
        return std::nullopt;
    }
    return bytes;
}

bool Planner::checkGeometry()
{
    const calc::WholeGeometry &g = m_geometry;
    if (g.heads < 1 || g.heads > MostHeads || g.sectors < 1 || g.sectors > MostSectors)
        refuse(MendRefusalKind::GeometryInvalid, 0, g.heads, g.sectors);
    const bool vhd = m_disk.format == Format::VhdFixed || m_disk.format == Format::VhdDynamic;
    if (vhd && m_disk.disk && g.cylinders == 0 && m_plan.refusals.empty())
        deriveCylinders();
    if (vhd && (g.cylinders < 1 || g.cylinders > MostVhdCylinders))
        refuse(MendRefusalKind::VhdCylindersInvalid, 0, g.cylinders);
    switch (m_disk.format) {
    case Format::Raw:
    case Format::VhdFixed:
    case Format::VhdDynamic: break;
    case Format::VhdDifferencing:
    case Format::Qcow2:
    case Format::Qcow:
    case Format::Vmdk:
    case Format::Vdi:
    case Format::Vhdx:
    case Format::Qed:
    case Format::Chd:
    case Format::Luks:
    case Format::Iso9660:
    case Format::Hdi:
    case Format::Nhd:
    case Format::Hdx:
    case Format::Hdf: refuse(MendRefusalKind::ContainerNotWritable); return false;
    }
    if (!m_disk.disk) {
        refuse(MendRefusalKind::DiskUnreadable);
        return false;
    }
    return m_plan.refusals.empty();
}

// H/S alone for a VHD: the footer's cylinders from the disk's size.
void Planner::deriveCylinders()
{
    const std::uint64_t cylinder
        = std::uint64_t(m_geometry.heads) * m_geometry.sectors * SectorSize;
    const std::uint64_t whole = m_disk.disk->size() / cylinder;
    m_geometry.cylinders = std::uint32_t(std::clamp<std::uint64_t>(whole, 1, MostVhdCylinders));
    m_plan.geometry = m_geometry;
    m_plan.cylindersFromSize = true;
}

void Planner::run()
{
    m_disk = openDisk(m_file);
    m_plan.format = m_disk.format;
    m_plan.fileBytes = m_file.size();
    if (!checkGeometry())
        return;
    m_plan.diskBytes = m_disk.disk->size();
    if (const auto first = readSector(0)) {
        if (parseBootSector(*first))
            planBootFields(MendPlace::BootSector, 0, 0, *first);
        else if (parsePartitionTable(*first))
            readTables(*first);
    }
    planFooter();
    if (m_places == 0) // a GPT disk's protective entry records none: nothing is the same already
        refuse(MendRefusalKind::NothingRecorded);
    if (!m_plan.refusals.empty())
        m_plan.changes.clear();
}

// The geometries the table's own addresses were written for: one, or every
// one that fits where they leave the choice open.
std::vector<HeadsAndSectors> recordedGeometries(const Sector &table)
{
    const auto parsed = parsePartitionTable(table);
    if (!parsed)
        return {};
    const ImpliedGeometry implied = impliedGeometry(*parsed);
    switch (implied.status) {
    case ImpliedStatus::Found: return {implied.geometry};
    case ImpliedStatus::Ambiguous: return implied.fits;
    case ImpliedStatus::AllBeyondChs:
    case ImpliedStatus::FitsNoGeometry:
    case ImpliedStatus::NoAddresses: return {};
    }
    return {};
}

// On a cylinder boundary for every geometry the table was written for.
bool wasOnCylinderBoundary(std::uint64_t lba, const std::vector<HeadsAndSectors> &recorded)
{
    return !recorded.empty()
           && std::all_of(recorded.begin(), recorded.end(), [lba](const HeadsAndSectors &g) {
                  return onCylinderBoundary(lba, g.heads, g.sectors);
              });
}

void Planner::readTables(const Sector &mbr)
{
    const auto recorded = recordedGeometries(mbr);
    int logical = FirstLogicalNumber;
    for (int number = 1; number <= PrimaryEntries; ++number) {
        const std::size_t at = TableAt + std::size_t(number - 1) * EntryBytes;
        Entry entry{number,
                    MendPlace::PartitionTable,
                    0,
                    at,
                    mbr[at + 4],
                    le32(mbr, at + 8),
                    le32(mbr, at + 12),
                    0};
        if (entry.type == 0 || entry.type == 0xEE || entry.sectorCount == 0)
            continue;
        planEntry(entry, mbr, recorded);
        if (extendedType(entry.type))
            readChain(entry, logical);
        else
            planBootSector(entry);
    }
}

// The EBRs of an extended partition as the one walker of the chain finds
// them: each holds a logical partition counted from itself and a link
// counted from the extended partition's start. A broken chain refuses.
void Planner::readChain(const Entry &extended, int &number)
{
    PartitionEntry entry;
    entry.type = extended.type;
    entry.firstSector = extended.firstSector;
    entry.sectorCount = std::uint32_t(extended.sectorCount);
    const ExtendedChain chain = readExtendedChain(*m_disk.disk, SectorSize, entry);
    if (chain.end != ChainEnd::Complete) {
        refuse(MendRefusalKind::ExtendedChainBroken, extended.number, chain.faultSector,
               std::uint64_t(chain.end));
        return;
    }
    const std::size_t linkAt = TableAt + EntryBytes;
    for (const Ebr &ebr : chain.ebrs) {
        const auto recorded = recordedGeometries(ebr.bytes);
        if (ebr.logical) {
            const Entry logical{number,
                                MendPlace::PartitionTable,
                                ebr.sector,
                                TableAt,
                                ebr.logical->type,
                                ebr.logical->firstSector,
                                ebr.logical->sectorCount,
                                ebr.sector};
            planEntry(logical, ebr.bytes, recorded);
            planBootSector(logical);
            ++number;
        }
        if (ebr.link) {
            const Entry link{number,
                             MendPlace::ExtendedLink,
                             ebr.sector,
                             linkAt,
                             ebr.link->type,
                             extended.firstSector + ebr.link->firstSector,
                             ebr.link->sectorCount,
                             0};
            planEntry(link, ebr.bytes, recorded);
        }
    }
}

void Planner::planEntry(const Entry &entry, const Sector &table,
                        const std::vector<HeadsAndSectors> &recorded)
{
    ++m_places;
    const std::uint64_t end = entry.firstSector + entry.sectorCount;
    if (end > m_disk.disk->size() / SectorSize) {
        refuse(MendRefusalKind::PartitionPastEnd, entry.number, end * SectorSize,
               m_disk.disk->size());
        return;
    }
    const std::uint32_t heads = m_geometry.heads;
    const std::uint32_t sectors = m_geometry.sectors;
    if (dosType(entry.type) && wasOnCylinderBoundary(entry.firstSector, recorded)
        && !onCylinderBoundary(entry.firstSector, heads, sectors))
        refuse(MendRefusalKind::CylinderBoundaryLost, entry.number, entry.firstSector,
               std::uint64_t(heads) * sectors);
    const std::uint64_t base = entry.tableSector * SectorSize + entry.at;
    const std::span<const std::uint8_t> bytes(table);
    change(entry.place, MendField::FirstChs, entry.number, base + 1, bytes.subspan(entry.at + 1, 3),
           chsBytes(entry.firstSector, heads, sectors));
    change(entry.place, MendField::LastChs, entry.number, base + 5, bytes.subspan(entry.at + 5, 3),
           chsBytes(end - 1, heads, sectors));
}

void Planner::planBootSector(const Entry &entry)
{
    const auto sector = readSector(entry.firstSector);
    const auto boot = sector ? parseBootSector(*sector) : std::nullopt;
    if (!boot || boot->bytesPerSector != SectorSize)
        return;
    // DOS counts a logical drive's hidden sectors from its EBR, others from the disk's start.
    const std::uint32_t hidden = le32(*sector, HiddenSectorsAt);
    if (hidden != entry.firstSector
        && (entry.ebr == 0 || hidden != entry.firstSector - entry.ebr)) {
        refuse(MendRefusalKind::HiddenSectorsDiffer, entry.number, hidden, entry.firstSector);
        return;
    }
    planBootFields(MendPlace::BootSector, entry.number, entry.firstSector, *sector);
    const auto backup = backupSector(entry, *sector);
    const auto copy = backup ? readSector(*backup) : std::nullopt;
    if (copy && parseBootSector(*copy))
        planBootFields(MendPlace::BackupBootSector, entry.number, *backup, *copy);
}

// FAT32 names its backup's sector (0x32, within the reserved sectors); NTFS
// keeps it after the volume's last sector, the partition's last one.
std::optional<std::uint64_t> Planner::backupSector(const Entry &entry, const Sector &boot)
{
    const bool ntfs = parseBootSector(boot)->fileSystem == FileSystem::Ntfs;
    if (ntfs) {
        const std::uint64_t volume = le64(boot, 0x28);
        if (volume < entry.sectorCount)
            return entry.firstSector + volume;
        return std::nullopt;
    }
    const bool fat32 = le16(boot, 0x16) == 0 && le32(boot, 0x24) != 0;
    const std::uint16_t backup = le16(boot, 0x32);
    if (fat32 && backup != 0 && backup < le16(boot, 0x0E))
        return entry.firstSector + backup;
    return std::nullopt;
}

void Planner::planBootFields(MendPlace place, int partition, std::uint64_t sector,
                             const Sector &bytes)
{
    ++m_places;
    std::array<std::uint8_t, 2> value = {};
    const std::uint64_t base = sector * SectorSize;
    const std::span<const std::uint8_t> all(bytes);
    qToLittleEndian<quint16>(std::uint16_t(m_geometry.sectors), value.data());
    change(place, MendField::SectorsPerTrack, partition, base + SectorsPerTrackAt,
           all.subspan(SectorsPerTrackAt, 2), value);
    qToLittleEndian<quint16>(std::uint16_t(m_geometry.heads), value.data());
    change(place, MendField::Heads, partition, base + HeadsAt, all.subspan(HeadsAt, 2), value);
}

void Planner::fileChange(MendPlace place, MendField field, std::uint64_t fileOffset,
                         std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    if (std::equal(before.begin(), before.end(), after.begin(), after.end()))
        return;
    m_plan.changes.push_back({place,
                              field,
                              0,
                              fileOffset,
                              {before.begin(), before.end()},
                              {after.begin(), after.end()}});
}

// The new geometry in every copy of the footer the reader used (a short
// one of 511 bytes included), padded where QEMU would read less.
void Planner::planFooter()
{
    if (!m_disk.footer)
        return;
    ++m_places;
    VhdFooter footer = *m_disk.footer;
    footer.geometry = m_geometry;
    if (!padForQemu(footer))
        return;
    m_plan.footer = footer;
    checkDynamicTable(footer);
    planFooterFields(footer);
}

void Planner::planFooterFields(const VhdFooter &footer)
{
    const Sector after = makeVhdFooter(footer);
    const std::span<const std::uint8_t> newBytes(after);
    for (const VhdFooterPlace &place : m_disk.footerPlaces) {
        Sector before = {};
        if (m_file.read(place.at, std::span(before).first(place.length)) != ReadStatus::Ok) {
            refuse(MendRefusalKind::DiskUnreadable);
            return;
        }
        const bool start = place.at == 0 && m_disk.format == Format::VhdDynamic;
        const MendPlace where = start ? MendPlace::VhdFooterCopy : MendPlace::VhdFooter;
        // A padded fixed disk's footer follows the padding.
        const std::uint64_t at = !start && m_plan.movedFooter ? m_plan.paddedBytes : place.at;
        const std::span<const std::uint8_t> old(before);
        for (const auto &[field, offset, length] :
             {std::tuple{MendField::VhdGeometry, VhdFooterField::Cylinders, std::size_t(4)},
              std::tuple{MendField::VhdCurrentSize, VhdFooterField::CurrentSize, std::size_t(8)},
              std::tuple{MendField::VhdChecksum, VhdFooterChecksumAt, std::size_t(4)}})
            fileChange(where, field, at + offset, old.subspan(offset, length),
                       newBytes.subspan(offset, length));
    }
}

// QEMU reads the whole disk where the footer's cylinders cover it: the next
// whole cylinder, the copy's disk padded with zeros to it, as qemu-img
// rounds. False where that cannot be and the plan is refused.
bool Planner::padForQemu(VhdFooter &footer)
{
    const std::uint64_t disk = m_plan.diskBytes;
    const std::uint64_t qemu = qemuVhdBytes(footer);
    if (m_plan.exactSize || qemu == disk)
        return true;
    if (qemu > disk)
        return padToFooter(footer, qemu);
    const std::uint64_t cylinder
        = std::uint64_t(footer.geometry.heads) * footer.geometry.sectors * SectorSize;
    const std::uint64_t cylinders = disk / cylinder + (disk % cylinder != 0);
    const std::uint64_t padded = cylinders * cylinder;
    const bool fixed = m_disk.format == Format::VhdFixed;
    const bool footerAtDiskEnd
        = !m_disk.footerPlaces.empty() && m_disk.footerPlaces.front().at == disk;
    if (cylinders > MostVhdCylinders || padded > calc::VhdLargestBytes
        || (fixed ? !footerAtDiskEnd : !growTable(padded))) {
        refuse(MendRefusalKind::WholeNotPossible, 0, qemu, disk);
        return false;
    }
    footer.geometry.cylinders = std::uint32_t(cylinders);
    footer.currentSize = padded;
    m_geometry.cylinders = std::uint32_t(cylinders);
    m_plan.geometry = m_geometry;
    m_plan.paddedBytes = padded;
    if (fixed)
        m_plan.movedFooter = m_disk.footerPlaces.front();
    return true;
}

// The footer's geometry gives QEMU more than the disk: the copy's disk padded
// with zeros to it, so that no guest reads a fixed VHD's footer as its last
// sectors and writes over it, and every reader takes the same size. A
// dynamic table that cannot grow so far is refused by checkDynamicTable.
bool Planner::padToFooter(VhdFooter &footer, std::uint64_t qemu)
{
    const bool fixed = m_disk.format == Format::VhdFixed;
    if (!fixed && !growTable(qemu))
        return true;
    const bool footerAtDiskEnd
        = !m_disk.footerPlaces.empty() && m_disk.footerPlaces.front().at == m_plan.diskBytes;
    if (fixed && !footerAtDiskEnd) {
        refuse(MendRefusalKind::WholeNotPossible, 0, qemu, m_plan.diskBytes);
        return false;
    }
    footer.currentSize = qemu;
    m_plan.paddedBytes = qemu;
    m_plan.paddedToGeometry = true;
    if (fixed)
        m_plan.movedFooter = m_disk.footerPlaces.front();
    return true;
}

// A dynamic VHD's table covers bytes, or grows to within the sectors it
// already takes, where those entries are unallocated (0xFFFFFFFF).
bool Planner::growTable(std::uint64_t bytes)
{
    VhdHeaderBytes header = {};
    const VhdFooter &footer = *m_disk.footer;
    if (footer.dataOffset > m_file.size() || m_file.size() - footer.dataOffset < header.size()
        || m_file.read(footer.dataOffset, header) != ReadStatus::Ok || !isVhdDynamicHeader(header))
        return false;
    const VhdDynamicHeader parsed = parseVhdDynamicHeader(header);
    if (parsed.blockSize == 0)
        return false;
    const std::uint64_t needed = bytes / parsed.blockSize + (bytes % parsed.blockSize != 0);
    if (needed <= parsed.maxTableEntries)
        return true;
    const std::uint64_t room = (std::uint64_t(parsed.maxTableEntries) * 4 + SectorSize - 1)
                               / SectorSize * SectorSize / 4;
    if (needed > room)
        return false;
    std::vector<std::uint8_t> spare(std::size_t(needed - parsed.maxTableEntries) * 4);
    if (m_file.read(parsed.tableOffset + std::uint64_t(parsed.maxTableEntries) * 4, spare)
            != ReadStatus::Ok
        || std::any_of(spare.begin(), spare.end(), [](std::uint8_t b) { return b != 0xFF; }))
        return false;
    VhdHeaderBytes grown = header;
    putBe32(grown, VhdHeaderField::MaxTableEntries, std::uint32_t(needed));
    putBe32(grown, VhdHeaderChecksumAt, vhdChecksum(grown, VhdHeaderChecksumAt));
    const std::span<const std::uint8_t> old(header);
    const std::span<const std::uint8_t> now(grown);
    for (const auto &[field, offset] :
         {std::pair{MendField::VhdTableEntries, VhdHeaderField::MaxTableEntries},
          std::pair{MendField::VhdHeaderChecksum, VhdHeaderChecksumAt}})
        fileChange(MendPlace::VhdDynamicHeader, field, footer.dataOffset + offset,
                   old.subspan(offset, 4), now.subspan(offset, 4));
    m_header = grown;
    return true;
}

// QEMU opens no dynamic VHD whose footer gives more bytes than its table
// covers.
void Planner::checkDynamicTable(const VhdFooter &footer)
{
    VhdHeaderBytes bytes = {};
    if (m_header)
        bytes = *m_header;
    else if (m_disk.format != Format::VhdDynamic || footer.dataOffset > m_file.size()
             || m_file.size() - footer.dataOffset < bytes.size()
             || m_file.read(footer.dataOffset, bytes) != ReadStatus::Ok)
        return;
    if (!isVhdDynamicHeader(bytes))
        return;
    const VhdDynamicHeader header = parseVhdDynamicHeader(bytes);
    const std::uint64_t covered = std::uint64_t(header.maxTableEntries) * header.blockSize;
    if (const std::uint64_t qemu = qemuVhdBytes(footer); qemu > covered)
        refuse(MendRefusalKind::DynamicTableTooSmall, 0, qemu, covered);
}

} // namespace

// The container the file's signature names (see containers.cpp), or the
// file itself as a raw disk.
ImageDisk openDisk(const ByteSource &file, const OpenBeside &beside, const QString &fileName)
{
    ImageDisk opened;
    const ContainerFormat *format = probeContainer(file, fileName);
    if (!format) {
        opened.disk = &file;
        return opened;
    }
    ContainerImage image = format->read(file, beside);
    opened.format = image.format;
    opened.footer = image.vhdFooter;
    opened.footerPlaces = image.vhdFooterPlaces;
    opened.container = std::move(image.disk);
    opened.disk = opened.container.get();
    return opened;
}

std::array<std::uint8_t, 3> chsBytes(std::uint64_t lba, std::uint32_t heads, std::uint32_t sectors)
{
    const std::uint64_t perCylinder = std::uint64_t(heads) * sectors;
    std::uint64_t cylinder = lba / perCylinder;
    std::uint32_t head = std::uint32_t(lba / sectors % heads);
    std::uint32_t sector = std::uint32_t(lba % sectors) + 1;
    if (cylinder > LastChsCylinder) {
        cylinder = LastChsCylinder;
        head = heads - 1;
        sector = sectors;
    }
    return {std::uint8_t(head), std::uint8_t(sector | ((cylinder >> 2) & 0xC0)),
            std::uint8_t(cylinder & 0xFF)};
}

std::uint64_t MendPlan::copyBytes() const
{
    return movedFooter ? paddedBytes + SectorSize : fileBytes;
}

std::uint64_t MendPlan::qemuBytes() const
{
    return footer ? qemuVhdBytes(*footer) : diskBytes;
}

bool MendPlan::qemuSeesOther() const
{
    const bool footer = std::any_of(changes.begin(), changes.end(), [](const MendChange &c) {
        return c.place == MendPlace::VhdFooter;
    });
    return footer && qemuBytes() != (padded() ? paddedBytes : diskBytes);
}

MendPlan planGeometry(const ByteSource &file, const calc::WholeGeometry &geometry, bool exactSize)
{
    MendPlan plan;
    plan.geometry = geometry;
    plan.exactSize = exactSize;
    const WatchedSource watched(file);
    Planner(watched, geometry, plan).run();
    if (watched.failed()) // the other refusals may stem from it
        plan.refusals = {{MendRefusalKind::DiskUnreadable}};
    if (!plan.refusals.empty())
        plan.changes.clear();
    return plan;
}

} // namespace image
