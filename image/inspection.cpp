// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspection.h"

#include "image_report.h"
#include "mbr.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace image {

namespace {

bool isContainerSource(GeometrySource source)
{
    switch (source) {
    case GeometrySource::VhdFooter:
    case GeometrySource::PartitionTable:
    case GeometrySource::BootSector: return false;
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
    Inspector(const ByteSource &file, FileKind kind, const OpenBeside &beside,
              const QString &fileName)
        : m_file(file)
        , m_beside(beside)
        , m_fileName(fileName)
    {
        m_result.fileKind = kind;
        m_result.fileBytes = file.size();
        m_result.diskBytes = file.size();
    }
    Inspection run();

private:
    void openContainer();
    void takeContainer(ContainerImage image);
    void takeContainerGeometry(const ContainerGeometry &entry);
    void compareContainerGeometries();
    void readFirstSectors();
    void readPartitionTable(const PartitionTable &table);
    void readBootSector(int partition, std::uint64_t firstSector);
    std::optional<Sector> readSector(std::uint64_t sector);
    void record(GeometrySource source, calc::WholeGeometry geometry, FileSystem fileSystem,
                bool cylindersFromSize);
    void recordHeadsAndSectors(GeometrySource source, std::uint32_t heads, std::uint32_t sectors,
                               FileSystem fileSystem = FileSystem::Fat);
    void compareGeometries();
    const RecordedGeometry *recorded(GeometrySource source) const;
    void add(const Finding &finding);

    const ByteSource &m_file;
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
               && known.other == finding.other && known.partition == finding.partition
               && known.source == finding.source;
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
    m_result.sectorBytes = image.sectorBytes;
    m_result.files = std::move(image.files);
    m_result.findings = std::move(image.findings);
    m_container = std::move(image.disk);
    m_disk = m_container.get();
    for (const ContainerGeometry &recorded : image.geometries)
        takeContainerGeometry(recorded);
}

// A geometry with a 0 in it is a finding, not a geometry to offer.
void Inspector::takeContainerGeometry(const ContainerGeometry &entry)
{
    const calc::WholeGeometry &g = entry.geometry;
    if (g.cylinders == 0 || g.heads == 0 || g.sectors == 0) {
        add(Finding(FindingKind::ContainerGeometryZero).from(entry.source));
        return;
    }
    record(entry.source, g, FileSystem::Fat, false);
    m_result.geometries.back().sectorBytes = entry.sectorBytes;
    m_result.geometries.back().partition = entry.partition;
    m_result.geometries.back().label = geometrySourceLabel(m_result.geometries.back());
}

// Each geometry a container records against the disk's size; a partition's
// geometry covers only its own cylinders.
void Inspector::compareContainerGeometries()
{
    if (!m_result.diskSizeRead)
        return;
    for (const RecordedGeometry &entry : m_result.geometries) {
        if (!isContainerSource(entry.source) || entry.source == GeometrySource::RdbPartition)
            continue;
        const std::uint64_t bytes = entry.geometry.sectorCount() * entry.sectorBytes;
        if (bytes != m_result.diskBytes)
            add(Finding(FindingKind::ContainerGeometryBytes, bytes, m_result.diskBytes)
                    .from(entry.source));
    }
}

std::optional<Sector> Inspector::readSector(std::uint64_t sector)
{
    Sector bytes = {};
    if (sector > m_disk->size() / SectorSize)
        return std::nullopt;
    switch (m_disk->read(sector * SectorSize, bytes)) {
    case ReadStatus::Ok: return bytes;
    case ReadStatus::PastEnd: return std::nullopt;
    case ReadStatus::Failed: add(Finding(FindingKind::ReadFailed, sector * SectorSize)); break;
    case ReadStatus::InParent: add(Finding(FindingKind::DataInParent)); break;
    case ReadStatus::BadMapping:
    case ReadStatus::Unsupported:
        if (const auto fault = m_disk->fault())
            add(*fault);
        break;
    }
    return std::nullopt;
}

void Inspector::readFirstSectors()
{
    const auto first = readSector(0);
    if (!first)
        return;
    if (const auto boot = parseBootSector(*first)) {
        recordHeadsAndSectors(GeometrySource::BootSector, boot->heads, boot->sectorsPerTrack,
                              boot->fileSystem);
    } else if (const auto table = parsePartitionTable(*first)) {
        readPartitionTable(*table);
    }
}

void Inspector::readPartitionTable(const PartitionTable &table)
{
    m_result.partitionTable = true;
    m_result.gpt = table.gptProtective;
    if (table.gptProtective) {
        add(Finding(FindingKind::GptNoGeometry));
        if (const auto first = firstGptPartition(*m_disk))
            readBootSector(first->number, first->firstSector);
        return;
    }
    const ImpliedGeometry implied = impliedGeometry(table);
    if (implied.status == ImpliedStatus::Found)
        recordHeadsAndSectors(GeometrySource::PartitionTable, implied.geometry.heads,
                              implied.geometry.sectors);
    else if (implied.status == ImpliedStatus::AllBeyondChs)
        add(Finding(FindingKind::PartitionChsBeyond));
    else if (implied.status == ImpliedStatus::FitsNoGeometry)
        add(Finding(FindingKind::PartitionChsUnusable));
    for (const PartitionEntry &entry : table.entries) {
        const std::uint64_t end
            = (std::uint64_t(entry.firstSector) + entry.sectorCount) * SectorSize;
        if (end > m_result.diskBytes)
            add(Finding(FindingKind::PartitionPastEnd, end, m_result.diskBytes)
                    .ofPartition(entry.number));
    }
    if (const PartitionEntry *data = table.firstDataPartition())
        readBootSector(data->number, data->firstSector);
}

void Inspector::readBootSector(int partition, std::uint64_t firstSector)
{
    const auto sector = readSector(firstSector);
    const auto boot = sector ? parseBootSector(*sector) : std::nullopt;
    if (!boot)
        return;
    recordHeadsAndSectors(GeometrySource::BootSector, boot->heads, boot->sectorsPerTrack,
                          boot->fileSystem);
    if (boot->hiddenSectors != firstSector)
        add(Finding(FindingKind::BootSectorHiddenSectors, boot->hiddenSectors, firstSector)
                .ofPartition(partition));
}

void Inspector::recordHeadsAndSectors(GeometrySource source, std::uint32_t heads,
                                      std::uint32_t sectors, FileSystem fileSystem)
{
    if (heads == 0 || sectors == 0)
        return;
    const std::uint64_t cylinders
        = m_result.diskBytes / (std::uint64_t(heads) * sectors * SectorSize);
    const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    record(source, {std::uint32_t(std::min<std::uint64_t>(cylinders, most)), heads, sectors},
           fileSystem, true);
}

void Inspector::record(GeometrySource source, calc::WholeGeometry geometry, FileSystem fileSystem,
                       bool cylindersFromSize)
{
    RecordedGeometry entry{source, fileSystem, geometry, cylindersFromSize, m_result.diskBytes, {}};
    entry.label = geometrySourceLabel(entry);
    m_result.geometries.push_back(entry);
}

const RecordedGeometry *Inspector::recorded(GeometrySource source) const
{
    for (const RecordedGeometry &entry : m_result.geometries) {
        if (entry.source == source)
            return &entry;
    }
    return nullptr;
}

void Inspector::compareGeometries()
{
    compareContainerGeometries();
    if (const std::uint64_t rest = m_result.diskBytes % SectorSize)
        add(Finding(FindingKind::NotWholeSectors, rest));
    if (const RecordedGeometry *vhd = recorded(GeometrySource::VhdFooter)) {
        const std::uint64_t bytes = vhd->geometry.sectorCount() * SectorSize;
        if (vhd->geometry == calc::VhdLargestRuleGeometry)
            add(Finding(FindingKind::VhdSizeMarker));
        else if (bytes != m_result.diskBytes)
            add(Finding(FindingKind::VhdGeometryBytes, bytes, m_result.diskBytes));
    }
    const RecordedGeometry *table = recorded(GeometrySource::PartitionTable);
    const RecordedGeometry *boot = recorded(GeometrySource::BootSector);
    if (table && boot
        && (table->geometry.heads != boot->geometry.heads
            || table->geometry.sectors != boot->geometry.sectors))
        add(Finding(FindingKind::GeometriesDiffer));
    for (const RecordedGeometry *entry : {table, boot}) {
        if (!entry)
            continue;
        const std::uint64_t cylinderBytes
            = std::uint64_t(entry->geometry.heads) * entry->geometry.sectors * SectorSize;
        if (const std::uint64_t rest = m_result.diskBytes % cylinderBytes)
            add(Finding(FindingKind::NotWholeCylinders, rest, cylinderBytes).from(entry->source));
    }
}

} // namespace

Inspection inspect(const ByteSource &file, FileKind kind, const OpenBeside &beside,
                   const QString &fileName)
{
    return Inspector(file, kind, beside, fileName).run();
}

FileInspection inspectFile(const QString &path)
{
    FileSource::Opened opened = FileSource::open(path);
    if (!opened.source)
        return {opened.error, opened.systemError, std::nullopt};
    const QDir folder = QFileInfo(path).dir();
    const OpenBeside beside = [&folder](const QString &name) -> std::unique_ptr<ByteSource> {
        const QString fileName = QFileInfo(name).fileName();
        if (fileName.isEmpty() || fileName == u"." || fileName == u"..")
            return nullptr;
        return std::move(FileSource::open(folder.filePath(fileName)).source);
    };
    return {OpenError::None, 0,
            inspect(*opened.source, opened.source->kind(), beside, QFileInfo(path).fileName())};
}

} // namespace image
