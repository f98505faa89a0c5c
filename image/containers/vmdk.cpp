// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"
#include "image/containers/decompress.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>

namespace image {

namespace {

// What a descriptor says, read from its text.
struct VmdkExtent
{
    QString access; // RW, RDONLY, NOACCESS
    std::uint64_t sectors = 0;
    QString type; // FLAT, SPARSE, ZERO, VMFS, ...
    QString file;
    std::uint64_t offset = 0; // sectors into a flat file
};

struct VmdkDescriptor
{
    QString createType;
    QString parentHint;
    std::vector<VmdkExtent> extents;
    std::optional<calc::WholeGeometry> geometry;
    std::optional<calc::WholeGeometry> biosGeometry;
    bool cutShort = false; // more lines or bytes than are read
};

inline constexpr std::size_t VmdkLongestDescriptor = 64 << 10;
inline constexpr int VmdkMostDescriptorLines = 2048;

// The extents' files and readers, kept alive by the disk.
using OwnedSources = std::vector<std::unique_ptr<ByteSource>>;

constexpr char SparseMagic[] = "KDMV";
constexpr char CowdMagic[] = "COWD";
constexpr std::size_t DescriptorMagicBytes = 21; // "# Disk DescriptorFile"
constexpr std::size_t SparseHeaderBytes = 512;
constexpr std::uint64_t GdAtEnd = ~std::uint64_t(0);
constexpr std::uint32_t CompressedGrains = 1 << 16;
constexpr std::uint32_t LargestGrainSectors = 2048; // 1 MiB
constexpr std::uint32_t LargestTableEntries = 4096;
constexpr std::uint32_t CowdTableEntries = 4096;
constexpr std::size_t GrainMarkerBytes = 12;
constexpr std::uint32_t UnallocatedGrain = 0;
constexpr std::uint32_t ZeroGrain = 1;
constexpr std::size_t MostExtents = 1024;
constexpr std::uint64_t LargestCapacity = std::uint64_t(1) << 48; // sectors: 128 PiB

// A sparse extent's map: the grain directory points to grain tables, whose
// entries point to grains; all in sectors of the extent's file.
struct SparseMap
{
    std::uint64_t capacity = 0; // sectors
    std::uint32_t grainSectors = 0;
    std::uint32_t tableEntries = 0;
    std::uint64_t directoryAt = 0; // sectors
    std::uint32_t version = 0;
    bool compressed = false;
    bool hasParent = false; // a delta disk: unallocated grains lie in the parent
};

class SparseExtent : public UnitMappedDisk
{
public:
    SparseExtent(const ByteSource &file, const SparseMap &map)
        : UnitMappedDisk(map.capacity * SectorSize, std::uint64_t(map.grainSectors) * SectorSize)
        , m_file(file)
        , m_map(map)
    {}

private:
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<std::uint32_t> entry(std::uint64_t at) const;
    ReadStatus readCompressed(std::uint64_t grainAt, std::uint64_t inGrain,
                              std::span<std::uint8_t> into) const;
    ReadStatus failAt(Finding finding, std::uint64_t entryAt) const
    {
        return fail(finding.at(std::min(entryAt, m_file.size() - 1)));
    }

    const ByteSource &m_file;
    SparseMap m_map;
    mutable std::vector<std::uint8_t> m_grain; // the last inflated grain
    mutable std::uint64_t m_grainAt = 0;
};

std::optional<std::uint32_t> SparseExtent::entry(std::uint64_t at) const
{
    std::array<std::uint8_t, 4> bytes = {};
    if (m_file.read(at, bytes) != ReadStatus::Ok) {
        noteFault(Finding(FindingKind::ContainerTablePastEnd, at + 4, m_file.size()));
        return std::nullopt;
    }
    return le32(bytes, 0);
}

ReadStatus SparseExtent::readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t grain = offset / unitBytes();
    const std::uint64_t directoryEntryAt
        = m_map.directoryAt * SectorSize + 4 * (grain / m_map.tableEntries);
    const auto table = entry(directoryEntryAt);
    if (!table)
        return ReadStatus::BadMapping;
    if (*table == 0) {
        if (m_map.hasParent)
            return ReadStatus::InParent;
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const std::uint64_t tableEntryAt
        = std::uint64_t(*table) * SectorSize + 4 * (grain % m_map.tableEntries);
    if (tableEntryAt + 4 > m_file.size())
        return failAt(outsideFile(tableEntryAt, 4), directoryEntryAt);
    const auto grainSector = entry(tableEntryAt);
    if (!grainSector)
        return ReadStatus::BadMapping;
    if (*grainSector == UnallocatedGrain && m_map.hasParent)
        return ReadStatus::InParent;
    if (*grainSector == UnallocatedGrain || (*grainSector == ZeroGrain && m_map.version >= 2)) {
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const std::uint64_t grainAt = std::uint64_t(*grainSector) * SectorSize;
    const std::uint64_t inGrain = offset % unitBytes();
    if (m_map.compressed)
        return readCompressed(grainAt, inGrain, into);
    if (!fitsWithin(grainAt + inGrain, into.size(), m_file.size()))
        return failAt(outsideFile(grainAt + inGrain, into.size()), tableEntryAt);
    return m_file.read(grainAt + inGrain, into);
}

// A compressed grain: its disk sector (u64) and length (u32), then a zlib stream.
ReadStatus SparseExtent::readCompressed(std::uint64_t grainAt, std::uint64_t inGrain,
                                        std::span<std::uint8_t> into) const
{
    if (m_grain.empty() || m_grainAt != grainAt) {
        std::array<std::uint8_t, GrainMarkerBytes> marker = {};
        if (m_file.read(grainAt, marker) != ReadStatus::Ok)
            return failAt(outsideFile(grainAt, GrainMarkerBytes), 0);
        const std::uint32_t length = le32(marker, 8);
        // Deflate never grows data by more than a few bytes per 16 KiB.
        if (length > 2 * unitBytes() + 1024)
            return failAt(Finding(FindingKind::ContainerHeaderInvalid, length), grainAt + 8);
        if (!fitsWithin(grainAt + GrainMarkerBytes, length, m_file.size()))
            return failAt(outsideFile(grainAt + GrainMarkerBytes, length), grainAt + 8);
        std::vector<std::uint8_t> compressed(length);
        if (m_file.read(grainAt + GrainMarkerBytes, compressed) != ReadStatus::Ok)
            return ReadStatus::Failed;
        std::vector<std::uint8_t> grain(unitBytes());
        if (!decompress(Compression::Zlib, compressed, grain)) {
            noteFault(Finding(FindingKind::ContainerDataDamaged,
                              checkedMultiply(le64(marker, 0), SectorSize).value_or(~0ULL)));
            return ReadStatus::Unsupported;
        }
        m_grain = std::move(grain);
        m_grainAt = grainAt;
    }
    std::copy_n(m_grain.begin() + std::ptrdiff_t(inGrain), into.size(), into.begin());
    return ReadStatus::Ok;
}

// The disk: its extents one after the other.
class ExtentDisk : public ByteSource
{
public:
    struct Piece
    {
        std::uint64_t start = 0;
        const ByteSource *source = nullptr;
    };
    ExtentDisk(std::vector<Piece> pieces, OwnedSources owned, std::uint64_t bytes)
        : m_pieces(std::move(pieces))
        , m_owned(std::move(owned))
        , m_bytes(bytes)
    {}
    std::uint64_t size() const override { return m_bytes; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<Finding> fault() const override { return m_fault; }
    // Extents may lie in other files.
    std::optional<std::uint64_t> fileOffset(std::uint64_t) const override { return std::nullopt; }

private:
    std::vector<Piece> m_pieces;
    OwnedSources m_owned;
    std::uint64_t m_bytes;
    mutable std::optional<Finding> m_fault;
};

ReadStatus ExtentDisk::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_bytes))
        return ReadStatus::PastEnd;
    while (!into.empty()) {
        const auto next = std::upper_bound(
            m_pieces.begin(), m_pieces.end(), offset,
            [](std::uint64_t at, const Piece &piece) { return at < piece.start; });
        const Piece &piece = *(next - 1);
        const std::uint64_t end = next == m_pieces.end() ? m_bytes : next->start;
        const std::size_t length = std::size_t(std::min<std::uint64_t>(into.size(), end - offset));
        const ReadStatus status = piece.source->read(offset - piece.start, into.first(length));
        if (status != ReadStatus::Ok) {
            m_fault = piece.source->fault();
            return status;
        }
        offset += length;
        into = into.subspan(length);
    }
    return ReadStatus::Ok;
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

struct GeometryFields
{
    std::optional<std::uint32_t> cylinders, heads, sectors;
    std::optional<calc::WholeGeometry> whole() const
    {
        if (!cylinders && !heads && !sectors)
            return std::nullopt;
        return calc::WholeGeometry{cylinders.value_or(0), heads.value_or(0), sectors.value_or(0)};
    }
};

// ddb.geometry.cylinders, heads, sectors and their bios* twins.
void takeGeometryField(const QString &key, const QString &value, GeometryFields &plain,
                       GeometryFields &bios)
{
    static const QLatin1String Prefix("ddb.geometry.");
    if (!key.startsWith(Prefix, Qt::CaseInsensitive))
        return;
    QString field = key.mid(Prefix.size()).toLower();
    GeometryFields &fields = field.startsWith(u"bios") ? bios : plain;
    if (field.startsWith(u"bios"))
        field = field.mid(4);
    bool ok = false;
    const std::uint32_t number = value.toUInt(&ok);
    if (!ok)
        return;
    if (field == u"cylinders")
        fields.cylinders = number;
    else if (field == u"heads")
        fields.heads = number;
    else if (field == u"sectors")
        fields.sectors = number;
}

std::optional<VmdkExtent> parseExtentLine(const QString &line)
{
    static const QRegularExpression Extent(QStringLiteral(
        R"(^(RW|RDONLY|NOACCESS)\s+(\d+)\s+([A-Za-z]+)(?:\s+\"([^\"]*)\"(?:\s+(\d+))?)?)"));
    const QRegularExpressionMatch match = Extent.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    VmdkExtent extent;
    extent.access = match.captured(1);
    extent.sectors = match.captured(2).toULongLong();
    extent.type = match.captured(3).toUpper();
    extent.file = match.captured(4);
    extent.offset = match.captured(5).toULongLong();
    return extent;
}

VmdkDescriptor parseVmdkDescriptor(std::span<const std::uint8_t> text)
{
    VmdkDescriptor descriptor;
    if (text.size() > VmdkLongestDescriptor) {
        text = text.first(VmdkLongestDescriptor);
        descriptor.cutShort = true;
    }
    const auto end = std::find(text.begin(), text.end(), std::uint8_t(0));
    const QString whole = QString::fromUtf8(reinterpret_cast<const char *>(text.data()),
                                            qsizetype(end - text.begin()));
    GeometryFields plain, bios;
    int lines = 0;
    for (const QStringView rawLine : QStringTokenizer(whole, u'\n')) {
        if (++lines > VmdkMostDescriptorLines) {
            descriptor.cutShort = true;
            break;
        }
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (const auto extent = parseExtentLine(line)) {
            if (descriptor.extents.size() < MostExtents)
                descriptor.extents.push_back(*extent);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unquoted(line.mid(equals + 1));
        if (key == u"createType")
            descriptor.createType = value;
        else if (key == u"parentFileNameHint")
            descriptor.parentHint = value;
        else
            takeGeometryField(key, value, plain, bios);
    }
    descriptor.geometry = plain.whole();
    descriptor.biosGeometry = bios.whole();
    return descriptor;
}

std::optional<SparseMap> readSparseMap(const ByteSource &file, std::vector<Finding> &findings)
{
    std::array<std::uint8_t, SparseHeaderBytes> header = {};
    if (file.size() < SparseHeaderBytes || file.read(0, header) != ReadStatus::Ok)
        return std::nullopt;
    if (startsWith(header, 0, CowdMagic, 4)) {
        SparseMap map;
        map.version = 1;
        map.capacity = le32(header, 12);
        map.grainSectors = le32(header, 16);
        map.directoryAt = le32(header, 20);
        map.tableEntries = CowdTableEntries;
        if (map.grainSectors == 0 || map.grainSectors > LargestGrainSectors) {
            findings.push_back(
                Finding(FindingKind::ContainerHeaderInvalid, map.grainSectors).at(16));
            return std::nullopt;
        }
        return map;
    }
    if (!startsWith(header, 0, SparseMagic, 4))
        return std::nullopt;
    if (le64(header, 56) == GdAtEnd) {
        // A stream-optimized file keeps its real header in the footer.
        if (file.size() < 2 * SparseHeaderBytes
            || file.read(file.size() - 2 * SparseHeaderBytes, header) != ReadStatus::Ok
            || !startsWith(header, 0, SparseMagic, 4)) {
            findings.push_back(
                Finding(FindingKind::ContainerTablePastEnd, file.size() + 1, file.size()));
            return std::nullopt;
        }
    }
    SparseMap map;
    map.version = le32(header, 4);
    map.compressed = (le32(header, 8) & CompressedGrains) && le16(header, 77) != 0;
    map.capacity = le64(header, 12);
    map.grainSectors = std::uint32_t(std::min<std::uint64_t>(le64(header, 20), ~0U));
    map.tableEntries = le32(header, 44);
    map.directoryAt = le64(header, 56);
    if (!std::has_single_bit(map.grainSectors) || map.grainSectors < 8
        || map.grainSectors > LargestGrainSectors) {
        findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, map.grainSectors).at(20));
        return std::nullopt;
    }
    if (map.tableEntries == 0 || map.tableEntries > LargestTableEntries) {
        findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, map.tableEntries).at(44));
        return std::nullopt;
    }
    if (map.capacity > LargestCapacity) {
        findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, map.capacity).at(12));
        return std::nullopt;
    }
    const std::uint64_t grains = (map.capacity + map.grainSectors - 1) / map.grainSectors;
    const std::uint64_t directoryBytes = 4 * ((grains + map.tableEntries - 1) / map.tableEntries);
    // A directory cut short still maps the grains it holds; one past 2^64 none.
    const auto directoryEnd = checkedOffset(directoryBytes, map.directoryAt, SectorSize);
    if (!directoryEnd || *directoryEnd > file.size())
        findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                   directoryEnd.value_or(~std::uint64_t(0)), file.size()));
    if (!directoryEnd)
        return std::nullopt;
    return map;
}

std::optional<calc::WholeGeometry> cowdGeometry(const ByteSource &file)
{
    std::array<std::uint8_t, 44> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok
        || !startsWith(header, 0, CowdMagic, 4))
        return std::nullopt;
    return calc::WholeGeometry{le32(header, 32), le32(header, 36), le32(header, 40)};
}

// The descriptor's text: the whole file when it is one, or the part of a
// sparse file that its header names.
std::vector<std::uint8_t> descriptorText(const ByteSource &file, ContainerImage &image)
{
    std::array<std::uint8_t, 44> header = {};
    std::uint64_t at = 0;
    std::uint64_t length = file.size();
    if (file.size() >= header.size() && file.read(0, header) == ReadStatus::Ok
        && startsWith(header, 0, SparseMagic, 4)) {
        at = le64(header, 28);
        length = le64(header, 36);
        if (at > file.size() / SectorSize || length > file.size() / SectorSize)
            return {};
        at *= SectorSize;
        length *= SectorSize;
    }
    if (length > VmdkLongestDescriptor) {
        image.findings.push_back(Finding(FindingKind::DescriptorTooLong, VmdkLongestDescriptor));
        length = VmdkLongestDescriptor;
    }
    std::vector<std::uint8_t> text(std::size_t(std::min<std::uint64_t>(length, file.size())));
    if (!fitsWithin(at, text.size(), file.size()) || file.read(at, text) != ReadStatus::Ok)
        return {};
    return text;
}

struct Assembly
{
    std::vector<ExtentDisk::Piece> pieces;
    OwnedSources owned;
    std::uint64_t bytes = 0;
    bool complete = true;
};

// The extent's file: the image itself for the extent of a sparse file with
// its descriptor inside, else a file beside the image.
const ByteSource *extentFile(const ByteSource &file, bool selfContained, const VmdkExtent &extent,
                             const OpenBeside &beside, Assembly &assembly, ContainerImage &image)
{
    NamedFile named{NamedFile::Role::Extent, NamedFile::State::Opened, extent.file,
                    extent.sectors * SectorSize};
    if (selfContained) {
        image.files.push_back(named);
        return &file;
    }
    NamedOpen opened = openNamed(beside, extent.file);
    image.files.push_back(opened.named(named.role, named.name, named.bytes));
    const std::uint64_t index = image.files.size() - 1;
    switch (opened.state) {
    case NamedFile::State::Opened: break;
    case NamedFile::State::Missing:
        image.findings.push_back(Finding(FindingKind::ExtentMissing, index));
        return nullptr;
    case NamedFile::State::Unreadable:
        image.findings.push_back(Finding(FindingKind::NamedFileUnreadable, index));
        return nullptr;
    case NamedFile::State::Elsewhere:
    case NamedFile::State::NotOpened:
        image.findings.push_back(Finding(FindingKind::ExtentElsewhere, index));
        return nullptr;
    }
    assembly.owned.push_back(std::move(opened.source));
    return assembly.owned.back().get();
}

const ByteSource *extentSource(const ByteSource &extentFile, const VmdkExtent &extent, bool delta,
                               std::uint64_t index, Assembly &assembly, ContainerImage &image)
{
    const std::uint64_t bytes = extent.sectors * SectorSize;
    if (extent.type == u"FLAT" || extent.type == u"VMFS") {
        const auto offset = checkedMultiply(extent.offset, SectorSize);
        if (!offset) {
            image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, extent.offset));
            return nullptr;
        }
        const std::uint64_t start = *offset;
        if (!fitsWithin(start, bytes, extentFile.size())) {
            const std::uint64_t present = start < extentFile.size() ? extentFile.size() - start : 0;
            image.findings.push_back(Finding(FindingKind::ExtentShort, index, bytes - present));
        }
        assembly.owned.push_back(std::make_unique<OffsetSource>(extentFile, start, bytes));
        return assembly.owned.back().get();
    }
    if (extent.type == u"SPARSE" || extent.type == u"VMFSSPARSE") {
        auto map = readSparseMap(extentFile, image.findings);
        if (!map)
            return nullptr;
        map->hasParent = delta;
        if (map->capacity * SectorSize < bytes)
            image.findings.push_back(
                Finding(FindingKind::ExtentShort, index, bytes - map->capacity * SectorSize));
        assembly.owned.push_back(std::make_unique<SparseExtent>(extentFile, *map));
        return assembly.owned.back().get();
    }
    image.findings.push_back(Finding(FindingKind::ContainerFeatures, index));
    return nullptr;
}

void assemble(const ByteSource &file, const VmdkDescriptor &descriptor, bool selfContained,
              const OpenBeside &beside, ContainerImage &image, Assembly &assembly)
{
    for (const VmdkExtent &extent : descriptor.extents) {
        if (extent.sectors > (~std::uint64_t(0) - assembly.bytes) / SectorSize) {
            image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, extent.sectors));
            assembly.complete = false;
            return;
        }
        const std::uint64_t bytes = extent.sectors * SectorSize;
        const ByteSource *source = nullptr;
        if (extent.type == u"ZERO") {
            assembly.owned.push_back(std::make_unique<ZeroSource>(bytes));
            source = assembly.owned.back().get();
        } else if (const ByteSource *own
                   = extentFile(file, selfContained, extent, beside, assembly, image)) {
            source = extentSource(*own, extent, !descriptor.parentHint.isEmpty(),
                                  image.files.size() - 1, assembly, image);
        }
        if (!source)
            assembly.complete = false;
        if (bytes != 0)
            assembly.pieces.push_back({assembly.bytes, source});
        assembly.bytes += bytes;
    }
}

void recordGeometries(const VmdkDescriptor &descriptor, const ByteSource &file,
                      ContainerImage &image)
{
    if (descriptor.geometry)
        image.geometries.push_back({GeometrySource::VmdkDescriptor, *descriptor.geometry});
    if (descriptor.biosGeometry)
        image.geometries.push_back({GeometrySource::VmdkBiosDescriptor, *descriptor.biosGeometry});
    if (const auto cowd = cowdGeometry(file))
        image.geometries.push_back({GeometrySource::VmdkCowdHeader, *cowd});
}

// An old COWD file carries no descriptor: the file is its one sparse extent.
ContainerImage readCowd(const ByteSource &file)
{
    ContainerImage image;
    image.format = Format::Vmdk;
    image.variant = QStringLiteral("COWD");
    const auto map = readSparseMap(file, image.findings);
    recordGeometries({}, file, image);
    if (map) {
        image.diskBytes = map->capacity * SectorSize;
        image.disk = std::make_unique<SparseExtent>(file, *map);
    }
    return image;
}

} // namespace

ContainerImage readVmdk(const ByteSource &file, const OpenBeside &beside)
{
    std::array<std::uint8_t, DescriptorMagicBytes> start = {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(file.size(), start.size()));
    if (file.read(0, std::span(start).first(available)) != ReadStatus::Ok)
        return cutShort(Format::Vmdk, start.size(), file.size());
    if (startsWith(start, 0, CowdMagic, 4))
        return readCowd(file);
    ContainerImage image;
    image.format = Format::Vmdk;
    const bool sparseFile = startsWith(start, 0, SparseMagic, 4);
    const VmdkDescriptor descriptor = parseVmdkDescriptor(descriptorText(file, image));
    if (descriptor.cutShort
        && std::none_of(image.findings.begin(), image.findings.end(),
                        [](const Finding &f) { return f.kind == FindingKind::DescriptorTooLong; }))
        image.findings.push_back(
            Finding(FindingKind::DescriptorTooLong, std::uint64_t(VmdkMostDescriptorLines)));
    image.variant = descriptor.createType;
    recordGeometries(descriptor, file, image);
    if (!descriptor.parentHint.isEmpty())
        image.files.push_back({NamedFile::Role::Parent,
                               openNamed(beside, descriptor.parentHint).state,
                               descriptor.parentHint, 0});
    if (sparseFile && descriptor.extents.empty()) {
        // An extent of a split disk, opened by itself.
        image.variant = QStringLiteral("SPARSE extent");
        auto map = readSparseMap(file, image.findings);
        if (map) {
            image.diskBytes = map->capacity * SectorSize;
            image.disk = std::make_unique<SparseExtent>(file, *map);
        }
        return image;
    }
    Assembly assembly;
    assemble(file, descriptor, sparseFile && descriptor.extents.size() == 1, beside, image,
             assembly);
    image.diskBytes = assembly.bytes;
    if (assembly.complete && !assembly.pieces.empty())
        image.disk = std::make_unique<ExtentDisk>(std::move(assembly.pieces),
                                                  std::move(assembly.owned), assembly.bytes);
    return image;
}

} // namespace image
