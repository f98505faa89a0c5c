// SPDX-License-Identifier: GPL-3.0-or-later
#include "inspection.h"

#include "container_formats.h"
#include "image_report.h"
#include "mbr.h"
#include "qcow2.h"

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
    Inspector(const ByteSource &file, FileKind kind, const ImageFolder &where)
        : m_file(file)
        , m_where(where)
    {
        m_result.fileKind = kind;
        m_result.fileBytes = file.size();
        m_result.diskBytes = file.size();
    }
    Inspection run();

private:
    void openContainer();
    void takeVhd(VhdImage vhd);
    void takeContainer(FoundContainer found);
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
    ImageFolder m_where;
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

void Inspector::openContainer()
{
    if (auto qcow2 = readQcow2(m_file)) {
        m_result.format = Format::Qcow2;
        m_result.qcow2Version = qcow2->header.version;
        m_result.diskBytes = qcow2->header.virtualSize;
        m_result.parent = QString::fromUtf8(qcow2->header.backingFile.data(),
                                            qsizetype(qcow2->header.backingFile.size()));
        m_result.findings = std::move(qcow2->findings);
        m_container = std::move(qcow2->disk);
        m_disk = m_container.get();
    } else if (auto vhd = readVhd(m_file)) {
        takeVhd(std::move(*vhd));
    } else if (auto found = readEmulatorContainer(m_file, m_where)) {
        takeContainer(std::move(*found));
    } else {
        m_disk = &m_file;
    }
}

void Inspector::takeVhd(VhdImage vhd)
{
    switch (VhdType(vhd.footer.diskType)) {
    case VhdType::Dynamic: m_result.format = Format::VhdDynamic; break;
    case VhdType::Differencing: m_result.format = Format::VhdDifferencing; break;
    default: m_result.format = Format::VhdFixed;
    }
    m_result.diskBytes = vhd.footer.currentSize;
    m_result.vhdFooter = vhd.footer;
    if (vhd.header) {
        const std::u16string &name = vhd.header->parentName;
        m_result.parent = QString::fromUtf16(name.data(), qsizetype(name.size()));
    }
    m_result.findings = std::move(vhd.findings);
    m_container = std::move(vhd.disk);
    m_disk = m_container.get();
    if (vhd.footer.geometry.sectorCount() != 0)
        record(GeometrySource::VhdFooter, vhd.footer.geometry, FileSystem::Fat, false);
}

void Inspector::takeContainer(FoundContainer found)
{
    ContainerImage &image = found.image;
    m_result.format = found.format;
    m_result.variant = image.variant;
    m_result.fixedSize = image.fixedSize;
    m_result.diskBytes = image.diskBytes;
    m_result.sectorBytes = image.sectorBytes;
    m_result.files = std::move(image.files);
    for (const NamedFile &file : m_result.files) {
        if (file.role == NamedFile::Role::Parent && m_result.parent.isEmpty())
            m_result.parent = file.name;
    }
    m_result.findings = std::move(image.findings);
    m_container = std::move(image.disk);
    m_disk = m_container.get();
    for (const ContainerGeometry &entry : image.geometries) {
        const calc::WholeGeometry &g = entry.geometry;
        if (g.cylinders == 0 || g.heads == 0 || g.sectors == 0) {
            add(Finding(FindingKind::ContainerGeometryZero).from(entry.source));
            continue;
        }
        RecordedGeometry recorded{entry.source, FileSystem::Fat,    entry.geometry,
                                  false,        m_result.diskBytes, {}};
        recorded.sectorBytes = entry.sectorBytes;
        recorded.partition = entry.partition;
        recorded.label = geometrySourceLabel(recorded);
        m_result.geometries.push_back(recorded);
    }
}

// Each geometry a container records against the disk's size.
void Inspector::compareContainerGeometries()
{
    for (const RecordedGeometry &entry : m_result.geometries) {
        if (!isContainerSource(entry.source))
            continue;
        // A partition's geometry covers only its own cylinders.
        if (entry.source == GeometrySource::RdbPartition)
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

Inspection inspect(const ByteSource &file, FileKind kind, const ImageFolder &where)
{
    return Inspector(file, kind, where).run();
}

FileInspection inspectFile(const QString &path)
{
    FileSource::Opened opened = FileSource::open(path);
    if (!opened.source)
        return {opened.error, opened.systemError, std::nullopt};
    const QFileInfo info(path);
    const ImageFolder where{info.absolutePath(), info.fileName()};
    return {OpenError::None, 0, inspect(*opened.source, opened.source->kind(), where)};
}

} // namespace image
