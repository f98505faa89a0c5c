// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/inspection.h"

#include "image/checked.h"
#include "image/tables/ebr_chain.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace image {

namespace {

// The largest sector size a boot sector or a GPT header's place can show.
constexpr std::uint32_t LargeSectorBytes = 4096;
// Boot sectors read of a GPT's entries; tools write a handful.
constexpr std::size_t MostBootSectorsRead = 128;

bool isContainerSource(GeometrySource source)
{
    switch (source) {
    case GeometrySource::VhdFooter:
    case GeometrySource::PartitionTable:
    case GeometrySource::BootSector:
    case GeometrySource::System: return false;
    case GeometrySource::VmdkDescriptor:
    case GeometrySource::VmdkBiosDescriptor:
    case GeometrySource::VmdkCowdHeader:
    case GeometrySource::VdiLegacy:
    case GeometrySource::VdiLogical:
    case GeometrySource::ChdMetadata:
    case GeometrySource::ChdIdentify:
    case GeometrySource::Chd12Header:
    case GeometrySource::HdiHeader:
    case GeometrySource::NhdHeader:
    case GeometrySource::HdxHeader:
    case GeometrySource::RdbHeader:
    case GeometrySource::RdbPartition: return true;
    }
    return false;
}

// One inspection: the container's own fields first, then the disk's first
// sectors through it, then what the recorded geometries and sizes disagree on.
class Inspector
{
public:
    Inspector(const ByteSource &file, FileKind kind, std::uint32_t deviceSectorBytes,
              const OpenBeside &beside, const QString &fileName)
        : m_file(file)
        , m_deviceSectorBytes(deviceSectorBytes)
        , m_beside(beside)
        , m_fileName(fileName)
    {
        m_result.fileKind = kind;
        m_result.fileBytes = file.size();
        m_result.diskBytes = file.size();
        if (deviceSectorBytes != 0)
            m_result.sectorBytes = deviceSectorBytes;
    }
    Inspection run();

private:
    void openContainer();
    void takeContainer(ContainerImage image);
    void takeContainerGeometry(const ContainerGeometry &entry);
    void compareContainerGeometries();
    void readFirstSectors();
    void readPartitionTable(const PartitionTable &table);
    void readMbrPartitions(std::vector<PartitionEntry> entries);
    void judgeMbrPartitions(const std::vector<PartitionEntry> &entries);
    void readGptPartitions();
    void readLogicalPartitions(const PartitionEntry &extended,
                               std::vector<PartitionEntry> &entries);
    void learnSectorBytesFromPartition(std::uint64_t firstSector);
    void learnSectorBytesFromGpt();
    void checkPartitionEnd(int number, std::uint64_t firstSector, std::uint64_t sectorCount);
    void readBootSector(int partition, std::uint64_t firstSector, std::uint64_t tableSector = 0);
    void takeBootSector(int partition, std::uint64_t firstSector, const BootSector &boot,
                        std::uint64_t tableSector = 0);
    std::optional<Sector> readSector(std::uint64_t sector);
    std::optional<Sector> readBytesAt(std::uint64_t offset);
    void recordHeadsAndSectors(GeometrySource source, int partition, FileSystem fileSystem,
                               std::uint32_t heads, std::uint32_t sectors);
    void compareGeometries();
    void compareWithTable(const RecordedGeometry &boot);
    void compareContainerWithDisk(const RecordedGeometry &container);
    void checkWholeCylinders(const RecordedGeometry &entry);
    bool canLearnSectorBytes() const { return m_deviceSectorBytes == 0 && !m_container; }
    void add(const Finding &finding);

    const ByteSource &m_file;
    std::uint32_t m_deviceSectorBytes;
    const OpenBeside &m_beside;
    QString m_fileName;
    std::unique_ptr<ByteSource> m_container;
    const ByteSource *m_disk = nullptr;
    Inspection m_result;
};

// A fault met again on a later read is said once.
void Inspector::add(const Finding &finding)
{
    const auto same = [&finding](const Finding &known) {
        return known.kind == finding.kind && known.value == finding.value
               && known.other == finding.other && known.partition == finding.partition;
    };
    if (std::none_of(m_result.findings.begin(), m_result.findings.end(), same))
        m_result.findings.push_back(finding);
}

Inspection Inspector::run()
{
    openContainer();
    if (m_disk)
        readFirstSectors();
    compareGeometries();
    return std::move(m_result);
}

// The container whose signature the file carries (see containers.cpp), or
// the file itself as a raw disk.
void Inspector::openContainer()
{
    if (const ContainerFormat *format = probeContainer(m_file, m_fileName))
        takeContainer(format->read(m_file, m_beside));
    else
        m_disk = &m_file;
}

// A container's sectors of 4096 bytes (a VHDX's) are the disk's unit; an
// ISO's 2048 are not its MBR's, and a PC-98 disk's 256 are named by the
// reader while the disk is read in 512-byte ones.
void Inspector::takeContainer(ContainerImage image)
{
    m_result.format = image.format;
    m_result.formatVersion = image.version;
    m_result.formatVariant = image.variant;
    m_result.diskSizeRead = image.diskBytes.has_value();
    m_result.diskBytes = image.diskBytes.value_or(0);
    m_result.vhdFooter = image.vhdFooter;
    m_result.parent = image.parent;
    m_result.dataFile = image.dataFile;
    m_result.dataFileOpened = image.dataFileOpened;
    m_result.fixedSize = image.fixedSize;
    if (image.sectorBytes == LargeSectorBytes)
        m_result.sectorBytes = image.sectorBytes;
    m_result.files = std::move(image.files);
    m_result.findings = std::move(image.findings);
    m_container = std::move(image.disk);
    m_disk = m_container.get();
    for (const ContainerGeometry &recorded : image.geometries)
        takeContainerGeometry(recorded);
}

// The VHD footer's size marker offers the rule's geometry for the current
// size; a geometry with a 0 in it, or with more heads or sectors per track
// than any disk's fields hold, is a finding, not a geometry to offer.
void Inspector::takeContainerGeometry(const ContainerGeometry &recorded)
{
    RecordedGeometry entry;
    entry.source = recorded.source;
    entry.geometry = recorded.geometry;
    entry.sectorBytes = recorded.sectorBytes;
    entry.partition = recorded.partition;
    if (recorded.source == GeometrySource::VhdFooter
        && recorded.geometry == calc::VhdLargestRuleGeometry) {
        entry.sizeMarker = true;
        entry.geometry = calc::vhdGeometry(m_result.diskBytes / calc::SectorBytes);
    }
    const calc::WholeGeometry &g = entry.geometry;
    if (g == calc::WholeGeometry{0, 0, 0})
        return; // not recorded (qemu-img's VDI)
    // Past 2^64 bytes (a sector size of 2^32 read from a file) no disk either.
    if (g.cylinders == 0 || g.heads == 0 || g.sectors == 0
        || g.heads > calc::VhdFooterFieldLimit.heads
        || g.sectors > calc::VhdFooterFieldLimit.sectors
        || !checkedGeometryBytes(g, entry.sectorBytes)) {
        if (isContainerSource(recorded.source))
            add(Finding(FindingKind::ContainerGeometryUnusable, std::uint64_t(recorded.source))
                    .from(recorded.source));
        return;
    }
    m_result.geometries.push_back(entry);
}

// Each geometry a container records against the disk's size; a partition's
// geometry covers only its own cylinders. Whole cylinders rounded down, less
// than one short of the disk, are what qemu-img and VMware write: the
// remainder is a note, as under a partition table.
void Inspector::compareContainerGeometries()
{
    if (!m_result.diskSizeRead)
        return;
    for (RecordedGeometry &entry : m_result.geometries) {
        if (!isContainerSource(entry.source) || entry.source == GeometrySource::RdbPartition)
            continue;
        const calc::WholeGeometry &g = entry.geometry;
        const std::uint64_t cylinderBytes = std::uint64_t(g.heads) * g.sectors * entry.sectorBytes;
        const std::uint64_t bytes = g.sectorCount() * entry.sectorBytes;
        if (bytes < m_result.diskBytes && m_result.diskBytes - bytes < cylinderBytes)
            entry.bytesLeft = m_result.diskBytes - bytes;
        else if (bytes != m_result.diskBytes)
            add(Finding(FindingKind::ContainerGeometryBytes, bytes, m_result.diskBytes)
                    .from(entry.source));
    }
}

std::optional<Sector> Inspector::readBytesAt(std::uint64_t offset)
{
    Sector bytes = {};
    if (!fitsWithin(offset, SectorSize, m_disk->size()) || !spendWork(0))
        return std::nullopt;
    switch (m_disk->read(offset, bytes)) {
    case ReadStatus::Ok: return bytes;
    case ReadStatus::PastEnd: return std::nullopt;
    case ReadStatus::Failed: add(Finding(FindingKind::ReadFailed, offset)); break;
    case ReadStatus::InParent: add(Finding(FindingKind::DataInParent)); break;
    case ReadStatus::BadMapping:
    case ReadStatus::Unsupported:
        if (const auto fault = m_disk->fault())
            add(*fault);
        break;
    }
    return std::nullopt;
}

// The first 512 bytes of a sector in the disk's sector size.
std::optional<Sector> Inspector::readSector(std::uint64_t sector)
{
    if (sector > m_disk->size() / m_result.sectorBytes)
        return std::nullopt;
    return readBytesAt(sector * m_result.sectorBytes);
}

void Inspector::readFirstSectors()
{
    const auto first = readBytesAt(0);
    if (!first)
        return;
    if (const auto boot = parseBootSector(*first)) {
        if (canLearnSectorBytes())
            m_result.sectorBytes = boot->bytesPerSector;
        takeBootSector(0, 0, *boot);
    } else if (const auto table = parsePartitionTable(*first)) {
        readPartitionTable(*table);
    }
}

void Inspector::readPartitionTable(const PartitionTable &table)
{
    m_result.partitionTable = true;
    m_result.gpt = table.gptProtective;
    if (table.gptProtective) {
        // A hybrid MBR (gdisk, sgdisk -h) holds real entries beside the 0xEE one.
        m_result.hybridMbr = std::any_of(table.entries.begin(), table.entries.end(),
                                         [](const PartitionEntry &e) { return e.holdsData(); });
        if (m_result.hybridMbr) {
            judgeMbrPartitions(table.entries);
        } else {
            for (const PartitionEntry &entry : table.entries)
                m_result.partitions.push_back(
                    {PartitionScheme::Mbr, entry, {}, ChsFit::NotRecorded, ChsFit::NotRecorded});
            add(Finding(FindingKind::GptNoGeometry));
        }
        readGptPartitions();
        return;
    }
    if (canLearnSectorBytes()) {
        const auto data = std::find_if(table.entries.begin(), table.entries.end(),
                                       [](const PartitionEntry &e) { return e.holdsData(); });
        if (data != table.entries.end())
            learnSectorBytesFromPartition(data->firstSector);
    }
    std::vector<PartitionEntry> entries = table.entries;
    if (const PartitionEntry *extended = table.extended())
        readLogicalPartitions(*extended, entries);
    readMbrPartitions(std::move(entries));
}

// A disk of 4096-byte sectors copied into a file: its partitions' boot
// sectors lie at LBA x 4096, and say so.
void Inspector::learnSectorBytesFromPartition(std::uint64_t firstSector)
{
    const auto small = readSector(firstSector);
    if (small && parseBootSector(*small))
        return;
    if (firstSector > m_disk->size() / LargeSectorBytes)
        return;
    const auto large = readBytesAt(firstSector * LargeSectorBytes);
    const auto boot = large ? parseBootSector(*large) : std::nullopt;
    if (boot && boot->bytesPerSector == LargeSectorBytes)
        m_result.sectorBytes = LargeSectorBytes;
}

void Inspector::readLogicalPartitions(const PartitionEntry &extended,
                                      std::vector<PartitionEntry> &entries)
{
    const ExtendedChain chain = readExtendedChain(*m_disk, m_result.sectorBytes, extended);
    entries.insert(entries.end(), chain.logical.begin(), chain.logical.end());
    switch (chain.end) {
    case ChainEnd::Complete: break;
    case ChainEnd::Loop: add(Finding(FindingKind::ExtendedChainLoop, chain.faultSector)); break;
    case ChainEnd::TooLong: add(Finding(FindingKind::ExtendedChainTooLong, MostChainLinks)); break;
    case ChainEnd::Unreadable:
    case ChainEnd::NotAnEbr:
        add(Finding(FindingKind::ExtendedChainBroken, chain.faultSector));
        break;
    }
}

void Inspector::readMbrPartitions(std::vector<PartitionEntry> entries)
{
    judgeMbrPartitions(entries);
    for (const PartitionEntry &entry : entries) {
        if (entry.holdsData())
            readBootSector(entry.number, entry.firstSector, entry.tableSector);
    }
}

// The geometry the entries' CHS addresses imply, and each entry against it.
void Inspector::judgeMbrPartitions(const std::vector<PartitionEntry> &entries)
{
    const ImpliedGeometry implied = impliedGeometry(entries);
    switch (implied.status) {
    case ImpliedStatus::Found:
        m_result.tableGeometry = implied.geometry;
        recordHeadsAndSectors(GeometrySource::PartitionTable, 0, FileSystem::Fat16,
                              implied.geometry.heads, implied.geometry.sectors);
        break;
    case ImpliedStatus::Ambiguous:
        m_result.tableFits = implied.fits;
        add(Finding(FindingKind::PartitionChsAmbiguous, implied.fits.size()));
        break;
    case ImpliedStatus::AllBeyondChs: add(Finding(FindingKind::PartitionChsBeyond)); break;
    case ImpliedStatus::FitsNoGeometry: add(Finding(FindingKind::PartitionChsUnusable)); break;
    case ImpliedStatus::NoAddresses: break;
    }
    for (const PartitionEntry &entry : entries) {
        PartitionRow row{PartitionScheme::Mbr, entry, {}, ChsFit::NotRecorded, ChsFit::NotRecorded};
        if (m_result.tableGeometry) {
            row.firstFit = chsFit(entry.first, entry.firstSector, *m_result.tableGeometry);
            row.lastFit = chsFit(entry.last, entry.lastSector(), *m_result.tableGeometry);
        }
        m_result.partitions.push_back(row);
        if (!entry.isGptProtective())
            checkPartitionEnd(entry.number, entry.firstSector, entry.sectorCount);
    }
}

void Inspector::learnSectorBytesFromGpt()
{
    if (!hasGptHeader(*m_disk, m_result.sectorBytes) && hasGptHeader(*m_disk, LargeSectorBytes))
        m_result.sectorBytes = LargeSectorBytes;
}

void Inspector::readGptPartitions()
{
    if (canLearnSectorBytes())
        learnSectorBytesFromGpt();
    const GptTable table = readGpt(*m_disk, m_result.sectorBytes);
    switch (table.status) {
    case GptStatus::Read: break;
    case GptStatus::NoHeader: add(Finding(FindingKind::GptHeaderMissing)); break;
    case GptStatus::HeaderChecksum:
        add(Finding(FindingKind::GptHeaderChecksum, table.recordedCrc, table.computedCrc));
        break;
    case GptStatus::EntriesInvalid: add(Finding(FindingKind::GptEntriesInvalid)); break;
    case GptStatus::EntriesChecksum:
        add(Finding(FindingKind::GptEntriesChecksum, table.recordedCrc, table.computedCrc));
        break;
    }
    if (table.fromBackup)
        add(Finding(FindingKind::GptBackupHeaderUsed));
    for (const GptEntry &entry : table.entries) {
        PartitionRow row{PartitionScheme::Gpt, {}, entry, ChsFit::NotRecorded, ChsFit::NotRecorded};
        m_result.partitions.push_back(row);
        checkPartitionEnd(entry.number, entry.firstSector, row.sectorCount());
    }
    for (std::size_t i = 0; i < table.entries.size() && i < MostBootSectorsRead; ++i)
        readBootSector(table.entries[i].number, table.entries[i].firstSector);
}

void Inspector::checkPartitionEnd(int number, std::uint64_t firstSector, std::uint64_t sectorCount)
{
    const std::uint64_t sectors = m_result.sectorBytes;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / sectors;
    if (firstSector > most || sectorCount > most - firstSector) {
        add(Finding(FindingKind::PartitionPastEnd, std::numeric_limits<std::uint64_t>::max(),
                    m_result.diskBytes)
                .ofPartition(number));
        return;
    }
    const std::uint64_t end = (firstSector + sectorCount) * sectors;
    if (end > m_result.diskBytes)
        add(Finding(FindingKind::PartitionPastEnd, end, m_result.diskBytes).ofPartition(number));
}

void Inspector::readBootSector(int partition, std::uint64_t firstSector, std::uint64_t tableSector)
{
    const auto sector = readSector(firstSector);
    if (const auto boot = sector ? parseBootSector(*sector) : std::nullopt)
        takeBootSector(partition, firstSector, *boot, tableSector);
}

// The hidden sectors count from the disk's start, or for a logical drive
// from its EBR, as MS-DOS counts them (mkfs.fat(8) on -h): both are in use.
// A whole disk's boot sector hides none.
void Inspector::takeBootSector(int partition, std::uint64_t firstSector, const BootSector &boot,
                               std::uint64_t tableSector)
{
    m_result.bootSectors.push_back({partition, firstSector, boot});
    if (boot.bytesPerSector != m_result.sectorBytes)
        add(Finding(FindingKind::BootSectorSectorSize, boot.bytesPerSector, m_result.sectorBytes)
                .ofPartition(partition));
    const bool exfat = boot.fileSystem == FileSystem::Exfat;
    const bool fromEbr = tableSector != 0 && boot.hiddenSectors == firstSector - tableSector;
    if (boot.hiddenSectors != firstSector && !fromEbr && !(exfat && boot.hiddenSectors == 0))
        add(Finding(FindingKind::BootSectorHiddenSectors, boot.hiddenSectors, firstSector)
                .ofPartition(partition));
    if (exfat)
        return;
    if (boot.heads > calc::BiosChsLimit.heads || boot.sectorsPerTrack > calc::BiosChsLimit.sectors)
        add(Finding(FindingKind::BootSectorImpossible, boot.heads, boot.sectorsPerTrack)
                .ofPartition(partition));
    else if (boot.heads == 0 || boot.sectorsPerTrack == 0)
        add(Finding(FindingKind::BootSectorNoGeometry).ofPartition(partition));
    else
        recordHeadsAndSectors(GeometrySource::BootSector, partition, boot.fileSystem, boot.heads,
                              boot.sectorsPerTrack);
}

// Where only heads and sectors are recorded, the cylinders are the whole
// ones the disk holds; a disk smaller than one cylinder has no geometry.
void Inspector::recordHeadsAndSectors(GeometrySource source, int partition, FileSystem fileSystem,
                                      std::uint32_t heads, std::uint32_t sectors)
{
    const std::uint64_t cylinderBytes = std::uint64_t(heads) * sectors * m_result.sectorBytes;
    const std::uint64_t cylinders = std::min<std::uint64_t>(
        m_result.diskBytes / cylinderBytes, std::numeric_limits<std::uint32_t>::max());
    if (cylinders == 0)
        return;
    RecordedGeometry entry;
    entry.source = source;
    entry.partition = partition;
    entry.fileSystem = fileSystem;
    entry.geometry = {std::uint32_t(cylinders), heads, sectors};
    entry.sectorBytes = m_result.sectorBytes;
    entry.cylindersFromSize = true;
    entry.bytesLeft = m_result.diskBytes - cylinders * cylinderBytes;
    m_result.geometries.push_back(entry);
}

void Inspector::compareWithTable(const RecordedGeometry &boot)
{
    const auto &table = m_result.tableGeometry;
    if (table && (table->heads != boot.geometry.heads || table->sectors != boot.geometry.sectors))
        add(Finding(FindingKind::GeometriesDiffer).ofPartition(boot.partition));
}

// Below 1024 cylinders an emulator's BIOS gives the guest the container's
// geometry as it is: the table's CHS addresses and a boot sector's heads and
// sectors must then be the container's. A partition's own geometry (RDB)
// and the VHD's size marker are no disk's.
void Inspector::compareContainerWithDisk(const RecordedGeometry &container)
{
    const calc::WholeGeometry &g = container.geometry;
    if (container.source == GeometrySource::RdbPartition || container.sizeMarker
        || g.cylinders > calc::BiosChsLimit.cylinders)
        return;
    std::optional<HeadsAndSectors> disk = m_result.tableGeometry;
    if (!disk) {
        for (const RecordedGeometry &entry : m_result.geometries) {
            if (entry.source == GeometrySource::BootSector && entry.partition == 0)
                disk = HeadsAndSectors{entry.geometry.heads, entry.geometry.sectors};
        }
    }
    if (disk && (disk->heads != g.heads || disk->sectors != g.sectors))
        add(Finding(FindingKind::ContainerGeometryAgainstTable, g.heads, g.sectors)
                .from(container.source));
}

// Not whole cylinders is what most disks of the LBA era are, whose
// partitions ignore cylinders: a note. A table that ends its partitions on
// cylinder boundaries and then runs one into the part-cylinder disagrees
// with itself.
void Inspector::checkWholeCylinders(const RecordedGeometry &entry)
{
    if (entry.bytesLeft == 0)
        return;
    const std::uint64_t cylinderBytes
        = std::uint64_t(entry.geometry.heads) * entry.geometry.sectors * entry.sectorBytes;
    add(Finding(FindingKind::NotWholeCylinders, entry.bytesLeft, cylinderBytes).from(entry.source));
    if (entry.source != GeometrySource::PartitionTable)
        return;
    const std::uint64_t wholeEnd = m_result.diskBytes - entry.bytesLeft;
    const auto endOf = [this](const PartitionRow &row) {
        return (row.mbr.firstSector + row.mbr.sectorCount) * m_result.sectorBytes;
    };
    const auto endsOnCylinder = [&entry](const PartitionRow &row) {
        return row.lastFit == ChsFit::Exact && row.mbr.last.head + 1 == entry.geometry.heads
               && row.mbr.last.sector == entry.geometry.sectors;
    };
    std::vector<const PartitionRow *> inside;
    std::vector<const PartitionRow *> reaching;
    for (const PartitionRow &row : m_result.partitions) {
        if (row.scheme == PartitionScheme::Mbr && row.mbr.holdsData())
            (endOf(row) > wholeEnd ? reaching : inside).push_back(&row);
    }
    const bool cylinderAligned
        = !inside.empty()
          && std::all_of(inside.begin(), inside.end(),
                         [&](const PartitionRow *row) { return endsOnCylinder(*row); });
    if (!cylinderAligned)
        return;
    for (const PartitionRow *row : reaching) {
        if (endOf(*row) <= m_result.diskBytes)
            add(Finding(FindingKind::PartitionInPartCylinder, endOf(*row), wholeEnd)
                    .ofPartition(row->number()));
    }
}

void Inspector::compareGeometries()
{
    compareContainerGeometries();
    if (const std::uint64_t rest = m_result.diskBytes % m_result.sectorBytes)
        add(Finding(FindingKind::NotWholeSectors, rest, m_result.sectorBytes));
    if (m_result.sectorBytes != calc::SectorBytes)
        add(Finding(FindingKind::LargeSectors, m_result.sectorBytes));
    if (const auto &footer = m_result.vhdFooter; footer && footer->geometry.sectorCount() != 0) {
        const std::uint64_t bytes = footer->geometry.sectorCount() * calc::SectorBytes;
        if (footer->geometry == calc::VhdLargestRuleGeometry)
            add(Finding(FindingKind::VhdSizeMarker));
        else if (bytes != m_result.diskBytes)
            add(Finding(FindingKind::VhdGeometryBytes, bytes, m_result.diskBytes));
    }
    for (const RecordedGeometry &entry : m_result.geometries) {
        if (entry.source == GeometrySource::BootSector)
            compareWithTable(entry);
        else if (isContainerSource(entry.source) || entry.source == GeometrySource::VhdFooter)
            compareContainerWithDisk(entry);
    }
    for (const RecordedGeometry &entry : m_result.geometries) {
        if (entry.source != GeometrySource::VhdFooter)
            checkWholeCylinders(entry);
    }
}

// The geometry the system reports for a drive: one more record, with the
// bytes its whole cylinders leave over.
void addSystemGeometry(Inspection &inspection, const calc::WholeGeometry &reported)
{
    RecordedGeometry entry;
    entry.source = GeometrySource::System;
    entry.geometry = reported;
    entry.sectorBytes = inspection.sectorBytes;
    const std::uint64_t whole = std::uint64_t(reported.cylinders) * reported.heads
                                * reported.sectors * inspection.sectorBytes;
    entry.bytesLeft = whole < inspection.diskBytes ? inspection.diskBytes - whole : 0;
    inspection.geometries.push_back(entry);
}

} // namespace

Inspection inspect(const ByteSource &file, FileKind kind, std::uint32_t deviceSectorBytes,
                   const OpenBeside &beside, const QString &fileName, std::uint64_t workBudget)
{
    const WorkBudget budget(workBudget);
    return Inspector(file, kind, deviceSectorBytes, beside, fileName).run();
}

FileInspection inspectFile(const QString &path)
{
    FileSource::Opened opened = FileSource::open(path);
    if (!opened.source)
        return {opened.error, opened.systemError, std::nullopt};
    const OpenBeside beside = besideImage(path);
    Inspection inspection
        = inspect(*opened.source, opened.source->kind(), opened.source->deviceSectorBytes(), beside,
                  QFileInfo(path).fileName());
    if (const auto &reported = opened.source->reportedGeometry())
        addSystemGeometry(inspection, *reported);
    return {OpenError::None, 0, std::move(inspection)};
}

OpenBeside besideImage(const QString &path)
{
    return [folder = QFileInfo(path).dir()](const QString &name) -> BesideFile {
        const QString fileName = QFileInfo(name).fileName();
        if (fileName.isEmpty() || fileName == u"." || fileName == u"..")
            return {};
        FileSource::Opened opened = FileSource::open(folder.filePath(fileName));
        if (!opened.source)
            return {opened.error, opened.systemError};
        return std::move(opened.source);
    };
}

} // namespace image
