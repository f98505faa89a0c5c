// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/qcow2.h"

#include "image/bytes.h"
#include "image/checked.h"
#include "image/containers/container_readers.h"

#include <QString>

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr char Magic[] = "QFI\xfb";
constexpr std::size_t Version2HeaderBytes = 72;
constexpr std::size_t Version3HeaderBytes = Qcow2Version3HeaderBytes;
constexpr std::size_t CompressionTypeAt = Qcow2Version3HeaderBytes;
constexpr std::size_t HeaderBytesRead = 112;
constexpr std::size_t L1OffsetAt = 40;
constexpr std::size_t BackingNameLengthAt = 16;
constexpr std::uint64_t OffsetMask = 0x00FFFFFFFFFFFE00; // bits 9 to 55
constexpr std::uint64_t CopiedBit = std::uint64_t(1) << 63;
constexpr std::uint64_t CompressedBit = std::uint64_t(1) << 62;
constexpr std::uint64_t ZeroClusterBit = 1;
constexpr std::uint32_t SmallestClusterBits = 9;
constexpr std::uint32_t LargestClusterBits = 21;
constexpr std::uint32_t LongestName = 1023;
constexpr unsigned Subclusters = 32;
constexpr std::uint64_t ExternalDataBit = 1 << 2;
constexpr std::uint64_t CompressionTypeBit = 1 << 3;
constexpr std::uint64_t ExtendedL2Bit = 1 << 4;
// Dirty and corrupt say nothing of the layout; the others change how
// clusters are found, and are read.
constexpr std::uint64_t KnownIncompatible
    = 0x3 | ExternalDataBit | CompressionTypeBit | ExtendedL2Bit;
constexpr std::uint32_t DataFileExtension = 0x44415441; // "DATA"

// What the L1 table can map, at most 2^64 - 1: entries x L2 entries x cluster.
std::uint64_t mappedBytes(const Qcow2Header &header)
{
    const unsigned entryBits = header.extendedL2() ? 4 : 3;
    const unsigned shift = 2 * header.clusterBits - entryBits;
    if (std::bit_width(header.l1Entries) + shift > 64)
        return ~std::uint64_t(0);
    return std::uint64_t(header.l1Entries) << shift;
}

std::optional<std::string> readName(const ByteSource &file, std::uint64_t at, std::uint32_t length)
{
    std::array<std::uint8_t, LongestName> name = {};
    if (length > name.size() || !fitsWithin(at, length, file.size())
        || file.read(at, std::span(name).first(length)) != ReadStatus::Ok)
        return std::nullopt;
    return std::string(name.begin(), name.begin() + length);
}

// The backing file's name: a finding, not a silent loss, when it is too
// long for a name or lies outside the file.
void readBackingName(const ByteSource &file, std::span<const std::uint8_t> header,
                     Qcow2Header &parsed, ContainerImage &image)
{
    const std::uint64_t at = be64(header, 8);
    const std::uint32_t length = be32(header, BackingNameLengthAt);
    if (at == 0 || length == 0)
        return;
    parsed.backing = true;
    if (length > LongestName) {
        image.findings.push_back(Finding(FindingKind::Qcow2BackingNameTooLong, length, LongestName)
                                     .at(BackingNameLengthAt));
        return;
    }
    if (const auto name = readName(file, at, length))
        parsed.backingFile = *name;
    else
        image.findings.push_back(
            Finding(FindingKind::Qcow2BackingNameOutside, at, length).at(BackingNameLengthAt));
}

// The header extensions, up to the backing file's name or the end of the
// first cluster: only the external data file's name is needed here.
void readExtensions(const ByteSource &file, Qcow2Header &parsed, ContainerImage &image,
                    std::uint64_t backingAt)
{
    std::uint64_t at = parsed.version >= 3 ? parsed.headerLength : Version2HeaderBytes;
    std::uint64_t end = backingAt != 0 ? backingAt : parsed.clusterBytes();
    end = std::min(end, file.size());
    while (at < end && end - at >= 8) {
        std::array<std::uint8_t, 8> head = {};
        if (file.read(at, head) != ReadStatus::Ok)
            return;
        const std::uint32_t type = be32(head, 0);
        const std::uint32_t length = be32(head, 4);
        if (type == 0)
            return;
        const std::uint64_t dataAt = at + 8;
        if (length > end - dataAt) {
            image.findings.push_back(Finding(FindingKind::Qcow2ExtensionsBad, at).at(at));
            return;
        }
        if (type == DataFileExtension) {
            if (length <= LongestName)
                parsed.dataFile = readName(file, dataAt, length).value_or(std::string());
            else
                image.findings.push_back(Finding(FindingKind::Qcow2ExtensionsBad, at).at(at));
        }
        at = dataAt + (std::uint64_t(length) + 7) / 8 * 8;
    }
}

bool headerValid(const ByteSource &file, std::span<const std::uint8_t> header,
                 std::size_t available, Qcow2Header &parsed, ContainerImage &image)
{
    if (parsed.version < 2 || parsed.version > 3 || parsed.clusterBits < SmallestClusterBits
        || parsed.clusterBits > LargestClusterBits
        || (parsed.version >= 3 && available < Version3HeaderBytes)) {
        image.findings.push_back(Finding(FindingKind::Qcow2HeaderInvalid, parsed.clusterBits));
        return false;
    }
    if (parsed.version >= 3
        && (parsed.headerLength < Version3HeaderBytes || parsed.headerLength > parsed.clusterBytes()
            || parsed.headerLength > file.size())) {
        image.findings.push_back(
            Finding(FindingKind::Qcow2HeaderLength, parsed.headerLength, parsed.clusterBytes())
                .at(100));
        return false;
    }
    if (const std::uint64_t unknown = parsed.incompatibleFeatures & ~KnownIncompatible) {
        image.findings.push_back(Finding(FindingKind::Qcow2UnknownFeatures, unknown).at(72));
        return false;
    }
    if (parsed.headerLength > CompressionTypeAt && available > CompressionTypeAt) {
        const std::uint8_t type = header[CompressionTypeAt];
        if (type > 1) {
            image.findings.push_back(
                Finding(FindingKind::Qcow2CompressionUnknown, type).at(CompressionTypeAt));
            return false;
        }
        parsed.compression = type == 1 ? Compression::Zstd : Compression::RawDeflate;
    }
    return true;
}

// As QEMU's qcow2_validate_table: a cluster-aligned L1 table, here also
// within the file and mapping the whole disk.
bool tableValid(const ByteSource &file, const Qcow2Header &parsed, ContainerImage &image)
{
    if (parsed.l1Offset % parsed.clusterBytes() != 0) {
        image.findings.push_back(
            Finding(FindingKind::Qcow2Misaligned, parsed.l1Offset, parsed.clusterBytes())
                .at(L1OffsetAt));
        return false;
    }
    const auto l1End = checkedOffset(parsed.l1Offset, parsed.l1Entries, 8);
    if (!l1End || *l1End > file.size()) {
        image.findings.push_back(Finding(FindingKind::Qcow2TablePastEnd, parsed.l1Offset,
                                         std::uint64_t(parsed.l1Entries) * 8)
                                     .at(L1OffsetAt));
        return false;
    }
    if (mappedBytes(parsed) < parsed.virtualSize) {
        image.findings.push_back(
            Finding(FindingKind::Qcow2TableTooSmall, mappedBytes(parsed), parsed.virtualSize));
        return false;
    }
    return true;
}

// The external data file, when the image keeps its clusters there.
bool dataFileFound(const Qcow2Header &parsed, const OpenBeside &beside, ContainerImage &image,
                   std::unique_ptr<ByteSource> &dataFile)
{
    if (!parsed.externalData())
        return true;
    if (parsed.dataFile.empty()) {
        image.findings.push_back(Finding(FindingKind::Qcow2DataFileUnnamed));
        return false;
    }
    image.dataFile = QString::fromUtf8(parsed.dataFile.data(), qsizetype(parsed.dataFile.size()));
    NamedOpen named = openNamed(beside, image.dataFile);
    image.files.push_back(named.named(NamedFile::Role::DataFile, image.dataFile));
    dataFile = std::move(named.source);
    image.dataFileOpened = dataFile != nullptr;
    switch (named.state) {
    case NamedFile::State::Opened: break;
    case NamedFile::State::Elsewhere:
    case NamedFile::State::NotOpened:
        image.findings.push_back(Finding(FindingKind::Qcow2DataFileElsewhere));
        break;
    case NamedFile::State::Missing:
        image.findings.push_back(Finding(FindingKind::Qcow2DataFileMissing));
        break;
    case NamedFile::State::Unreadable:
        image.findings.push_back(Finding(FindingKind::NamedFileUnreadable, image.files.size() - 1));
        break;
    }
    return dataFile != nullptr;
}

} // namespace

bool Qcow2Header::extendedL2() const
{
    return (incompatibleFeatures & ExtendedL2Bit) != 0;
}

bool Qcow2Header::externalData() const
{
    return (incompatibleFeatures & ExternalDataBit) != 0;
}

Qcow2Disk::Qcow2Disk(const ByteSource &file, const Qcow2Header &header,
                     std::unique_ptr<ByteSource> dataFile)
    : m_file(file)
    , m_header(header)
    , m_dataFile(std::move(dataFile))
{}

ReadStatus Qcow2Disk::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), size()))
        return ReadStatus::PastEnd;
    const std::uint64_t unit = m_header.clusterBytes() / (m_header.extendedL2() ? Subclusters : 1);
    return readByUnits(offset, into, unit, [this](std::uint64_t at, std::span<std::uint8_t> piece) {
        return readWithinUnit(at, piece);
    });
}

ReadStatus Qcow2Disk::fail(const Finding &finding) const
{
    m_fault = finding;
    return ReadStatus::BadMapping;
}

ReadStatus Qcow2Disk::unallocated(std::span<std::uint8_t> into) const
{
    if (m_header.backing)
        return ReadStatus::InParent;
    std::fill(into.begin(), into.end(), 0);
    return ReadStatus::Ok;
}

ReadStatus Qcow2Disk::readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t cluster = offset >> m_header.clusterBits;
    const std::uint64_t inCluster = offset % m_header.clusterBytes();
    L2Entry l2;
    if (const ReadStatus status = lookUp(cluster, l2); status != ReadStatus::Ok)
        return status;
    if (l2.at == 0)
        return unallocated(into); // no L2 table for this part of the disk
    if (l2.entry & CompressedBit)
        return readCompressed(l2, cluster, inCluster, into);
    return readStandard(l2, inCluster, into);
}

// The L1 table was checked to lie within the file and to map the whole disk.
ReadStatus Qcow2Disk::lookUp(std::uint64_t cluster, L2Entry &found) const
{
    const std::uint64_t entryBytes = m_header.extendedL2() ? 16 : 8;
    const std::uint64_t l2Entries = m_header.clusterBytes() / entryBytes;
    const std::uint64_t l1At = m_header.l1Offset + 8 * (cluster / l2Entries);
    std::array<std::uint8_t, 16> bytes = {};
    if (m_file.read(l1At, std::span(bytes).first(8)) != ReadStatus::Ok)
        return ReadStatus::Failed;
    const std::uint64_t l2Table = be64(bytes, 0) & OffsetMask;
    if (l2Table == 0)
        return ReadStatus::Ok;
    if (l2Table % m_header.clusterBytes() != 0)
        return fail(
            Finding(FindingKind::Qcow2Misaligned, l2Table, m_header.clusterBytes()).at(l1At));
    const std::uint64_t l2At = l2Table + entryBytes * (cluster % l2Entries);
    if (!fitsWithin(l2At, entryBytes, m_file.size()))
        return fail(
            Finding(FindingKind::Qcow2ClusterOutside, l2At, l2At + entryBytes - 1).at(l1At));
    if (m_file.read(l2At, std::span(bytes).first(std::size_t(entryBytes))) != ReadStatus::Ok)
        return ReadStatus::Failed;
    found.at = l2At;
    found.entry = be64(bytes, 0);
    found.subclusters = entryBytes == 16 ? be64(bytes, 8) : 0;
    return ReadStatus::Ok;
}

// The tables were checked at opening; a fault met here is read()'s to report.
std::uint64_t Qcow2Disk::zerosFrom(std::uint64_t offset) const
{
    if (m_header.backing)
        return 0;
    const std::uint64_t clusterBytes = m_header.clusterBytes();
    const std::uint64_t cluster = offset >> m_header.clusterBits;
    L2Entry l2;
    if (lookUp(cluster, l2) != ReadStatus::Ok)
        return 0;
    if (l2.at == 0) { // no L2 table: nothing within its reach is allocated
        const std::uint64_t l2Entries = clusterBytes / (m_header.extendedL2() ? 16 : 8);
        return (cluster / l2Entries + 1) * l2Entries * clusterBytes - offset;
    }
    if (l2.entry & CompressedBit)
        return 0;
    const bool allocated = (l2.entry & OffsetMask) != 0 || (m_dataFile && (l2.entry & CopiedBit));
    bool zero = false;
    if (m_header.extendedL2()) // each subcluster reads as zeros or is unallocated
        zero = ((l2.subclusters & 0xFFFFFFFF) & ~(l2.subclusters >> Subclusters)) == 0;
    else
        zero = (m_header.version >= 3 && (l2.entry & ZeroClusterBit)) || !allocated;
    return zero ? (cluster + 1) * clusterBytes - offset : 0;
}

std::uint64_t Qcow2Disk::nextData(std::uint64_t offset) const
{
    while (offset < size()) {
        const std::uint64_t zeros = zerosFrom(offset);
        if (zeros == 0)
            return offset;
        offset += zeros;
    }
    return size();
}

std::uint64_t Qcow2Disk::nextHole(std::uint64_t offset) const
{
    return std::min(size(), (offset / m_header.clusterBytes() + 1) * m_header.clusterBytes());
}

ReadStatus Qcow2Disk::readStandard(const L2Entry &l2, std::uint64_t inCluster,
                                   std::span<std::uint8_t> into) const
{
    const std::uint64_t clusterAt = l2.entry & OffsetMask;
    // Offset 0 is a cluster of an external data file only when marked copied.
    const bool allocated = clusterAt != 0 || (m_dataFile && (l2.entry & CopiedBit));
    if (m_header.extendedL2()) {
        const unsigned subcluster = unsigned(inCluster / (m_header.clusterBytes() / Subclusters));
        if ((l2.subclusters >> (Subclusters + subcluster)) & 1) {
            std::fill(into.begin(), into.end(), 0);
            return ReadStatus::Ok;
        }
        if (((l2.subclusters >> subcluster) & 1) == 0)
            return unallocated(into);
        if (!allocated)
            return fail(Finding(FindingKind::Qcow2EntryInvalid, l2.entry).at(l2.at));
    } else {
        if (m_header.version >= 3 && (l2.entry & ZeroClusterBit)) {
            std::fill(into.begin(), into.end(), 0);
            return ReadStatus::Ok;
        }
        if (!allocated)
            return unallocated(into);
    }
    if (clusterAt % m_header.clusterBytes() != 0)
        return fail(
            Finding(FindingKind::Qcow2Misaligned, clusterAt, m_header.clusterBytes()).at(l2.at));
    const std::uint64_t dataAt = clusterAt + inCluster;
    if (!fitsWithin(dataAt, into.size(), data().size()))
        return fail(Finding(m_dataFile ? FindingKind::Qcow2DataFileOutside
                                       : FindingKind::Qcow2ClusterOutside,
                            dataAt, dataAt + into.size() - 1)
                        .at(l2.at));
    return data().read(dataAt, into);
}

// A compressed entry holds the host offset in its low bits and the count of
// further 512-byte sectors above them; the last cluster of a file may end
// before its last counted sector.
ReadStatus Qcow2Disk::readCompressed(const L2Entry &l2, std::uint64_t cluster,
                                     std::uint64_t inCluster, std::span<std::uint8_t> into) const
{
    if (m_dataFile)
        return fail(Finding(FindingKind::Qcow2EntryInvalid, l2.entry).at(l2.at));
    if (m_unpackedCluster != cluster) {
        const unsigned shift = 62 - (m_header.clusterBits - 8);
        const std::uint64_t hostAt = l2.entry & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t sectors
            = ((l2.entry >> shift) & ((std::uint64_t(1) << (m_header.clusterBits - 8)) - 1)) + 1;
        const std::uint64_t packedBytes = sectors * SectorSize - hostAt % SectorSize;
        if (hostAt >= m_file.size())
            return fail(Finding(FindingKind::Qcow2ClusterOutside, hostAt, hostAt + packedBytes - 1)
                            .at(l2.at));
        std::vector<std::uint8_t> packed(
            std::size_t(std::min<std::uint64_t>(packedBytes, m_file.size() - hostAt)));
        m_unpacked.resize(std::size_t(m_header.clusterBytes()));
        m_unpackedCluster.reset();
        if (m_file.read(hostAt, packed) != ReadStatus::Ok)
            return ReadStatus::Failed;
        if (!decompress(m_header.compression, packed, m_unpacked))
            return fail(Finding(FindingKind::Qcow2CompressedBad, hostAt).at(l2.at));
        m_unpackedCluster = cluster;
    }
    std::copy_n(m_unpacked.begin() + std::ptrdiff_t(inCluster), into.size(), into.begin());
    return ReadStatus::Ok;
}

ContainerImage readQcow2(const ByteSource &file, const OpenBeside &beside)
{
    ContainerImage image;
    image.format = Format::Qcow2;
    std::array<std::uint8_t, HeaderBytesRead> header = {};
    const std::size_t available
        = std::size_t(std::min<std::uint64_t>(file.size(), HeaderBytesRead));
    if (available < Version2HeaderBytes
        || file.read(0, std::span(header).first(available)) != ReadStatus::Ok
        || !startsWith(header, 0, Magic, 4)) {
        image.findings.push_back(Finding(FindingKind::Qcow2HeaderInvalid, 0));
        return image;
    }
    Qcow2Header parsed;
    parsed.version = be32(header, 4);
    parsed.clusterBits = be32(header, 20);
    parsed.virtualSize = be64(header, 24);
    parsed.encryption = be32(header, 32);
    parsed.l1Entries = be32(header, 36);
    parsed.l1Offset = be64(header, L1OffsetAt);
    if (parsed.version >= 3 && available >= Version3HeaderBytes) {
        parsed.incompatibleFeatures = be64(header, 72);
        parsed.headerLength = be32(header, 100);
    }
    image.version = parsed.version;
    if (!headerValid(file, header, available, parsed, image))
        return image;
    image.diskBytes = parsed.virtualSize;
    readBackingName(file, header, parsed, image);
    image.parent
        = QString::fromUtf8(parsed.backingFile.data(), qsizetype(parsed.backingFile.size()));
    if (parsed.encryption != 0) {
        image.findings.push_back(Finding(FindingKind::Qcow2Encrypted, parsed.encryption));
        return image;
    }
    readExtensions(file, parsed, image, be64(header, 8));
    std::unique_ptr<ByteSource> dataFile;
    if (!dataFileFound(parsed, beside, image, dataFile) || !tableValid(file, parsed, image))
        return image;
    image.disk = std::make_unique<Qcow2Disk>(file, parsed, std::move(dataFile));
    return image;
}

} // namespace image
