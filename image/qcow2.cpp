// SPDX-License-Identifier: GPL-3.0-or-later
#include "qcow2.h"

#include "bytes.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr char Magic[] = "QFI\xfb";
constexpr std::size_t HeaderBytes = 104; // version 3; version 2 ends at 72
constexpr std::uint64_t OffsetMask = 0x00FFFFFFFFFFFE00;
constexpr std::uint64_t CompressedBit = std::uint64_t(1) << 62;
constexpr std::uint64_t ZeroClusterBit = 1;
constexpr std::uint32_t SmallestClusterBits = 9;
constexpr std::uint32_t LargestClusterBits = 21;
constexpr std::uint32_t LongestBackingName = 1023;
// Dirty and corrupt bits say nothing of the layout; others (an external data
// file, compression types, extended L2 entries) change how clusters are found.
constexpr std::uint64_t KnownIncompatible = 0x3;

void readBackingName(const ByteSource &file, std::span<const std::uint8_t> header,
                     Qcow2Header &parsed)
{
    const std::uint64_t at = be64(header, 8);
    const std::uint32_t length = be32(header, 16);
    if (at == 0 || length == 0 || length > LongestBackingName)
        return;
    std::array<std::uint8_t, LongestBackingName> name = {};
    if (file.read(at, std::span(name).first(length)) == ReadStatus::Ok)
        parsed.backingFile.assign(name.begin(), name.begin() + length);
    else
        parsed.backingFile = "?";
}

// What the L1 table can map, at most 2^64 - 1: entries x L2 entries x cluster.
std::uint64_t mappedBytes(const Qcow2Header &header)
{
    const unsigned shift = 2 * header.clusterBits - 3;
    if (std::bit_width(header.l1Entries) + shift > 64)
        return ~std::uint64_t(0);
    return std::uint64_t(header.l1Entries) << shift;
}

} // namespace

Qcow2Disk::Qcow2Disk(const ByteSource &file, const Qcow2Header &header)
    : m_file(file)
    , m_header(header)
{}

ReadStatus Qcow2Disk::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), size()))
        return ReadStatus::PastEnd;
    return readByUnits(offset, into, std::uint64_t(1) << m_header.clusterBits,
                       [this](std::uint64_t at, std::span<std::uint8_t> piece) {
                           return readWithinCluster(at, piece);
                       });
}

std::optional<std::uint64_t> Qcow2Disk::tableEntry(std::uint64_t at) const
{
    std::array<std::uint8_t, 8> bytes = {};
    if (m_file.read(at, bytes) != ReadStatus::Ok)
        return std::nullopt;
    return be64(bytes, 0);
}

ReadStatus Qcow2Disk::unallocated(std::span<std::uint8_t> into) const
{
    if (!m_header.backingFile.empty())
        return ReadStatus::InParent;
    std::fill(into.begin(), into.end(), 0);
    return ReadStatus::Ok;
}

ReadStatus Qcow2Disk::outside(std::uint64_t target, std::uint64_t entryAt) const
{
    m_fault = Finding(FindingKind::Qcow2ClusterOutside, target, m_file.size()).at(entryAt);
    return ReadStatus::BadMapping;
}

ReadStatus Qcow2Disk::readWithinCluster(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint32_t bits = m_header.clusterBits;
    const std::uint64_t l2Entries = (std::uint64_t(1) << bits) / 8;
    const std::uint64_t cluster = offset >> bits;
    const std::uint64_t l1Index = cluster / l2Entries;
    const std::uint64_t l1At = m_header.l1Offset + 8 * l1Index;
    if (l1Index >= m_header.l1Entries) {
        m_fault = Finding(FindingKind::Qcow2TableTooSmall, mappedBytes(m_header), size());
        return ReadStatus::BadMapping;
    }
    const auto l1 = tableEntry(l1At);
    if (!l1) {
        m_fault = Finding(FindingKind::Qcow2TablePastEnd, l1At + 8, m_file.size());
        return ReadStatus::BadMapping;
    }
    const std::uint64_t l2Table = *l1 & OffsetMask;
    if (l2Table == 0)
        return unallocated(into);
    const std::uint64_t l2At = l2Table + 8 * (cluster % l2Entries);
    const auto l2 = tableEntry(l2At);
    if (!l2)
        return outside(l2Table, l1At);
    if (*l2 & CompressedBit) {
        m_fault = Finding(FindingKind::Qcow2Compressed).at(l2At);
        return ReadStatus::Unsupported;
    }
    const std::uint64_t clusterAt = *l2 & OffsetMask;
    if (m_header.version >= 3 && (*l2 & ZeroClusterBit)) {
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    if (clusterAt == 0)
        return unallocated(into);
    const std::uint64_t dataAt = clusterAt + offset % (std::uint64_t(1) << bits);
    if (!fitsWithin(dataAt, into.size(), m_file.size()))
        return outside(clusterAt, l2At);
    return m_file.read(dataAt, into);
}

std::uint64_t Qcow2Disk::zerosFrom(std::uint64_t offset) const
{
    if (!m_header.backingFile.empty())
        return 0;
    const std::uint32_t bits = m_header.clusterBits;
    const std::uint64_t clusterBytes = std::uint64_t(1) << bits;
    const std::uint64_t l2Entries = clusterBytes / 8;
    const std::uint64_t cluster = offset >> bits;
    const std::uint64_t l1Index = cluster / l2Entries;
    const auto l1
        = l1Index < m_header.l1Entries ? tableEntry(m_header.l1Offset + 8 * l1Index) : std::nullopt;
    if (!l1)
        return 0;
    if ((*l1 & OffsetMask) == 0)
        return (l1Index + 1) * l2Entries * clusterBytes - offset;
    const auto l2 = tableEntry((*l1 & OffsetMask) + 8 * (cluster % l2Entries));
    if (!l2 || (*l2 & CompressedBit))
        return 0;
    const bool zero = (m_header.version >= 3 && (*l2 & ZeroClusterBit)) || (*l2 & OffsetMask) == 0;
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
    const std::uint64_t clusterBytes = std::uint64_t(1) << m_header.clusterBits;
    return std::min(size(), (offset / clusterBytes + 1) * clusterBytes);
}

std::optional<Qcow2Image> readQcow2(const ByteSource &file)
{
    std::array<std::uint8_t, HeaderBytes> header = {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(file.size(), HeaderBytes));
    if (available < 72 || file.read(0, std::span(header).first(available)) != ReadStatus::Ok
        || !startsWith(header, 0, Magic, 4))
        return std::nullopt;
    Qcow2Image image;
    Qcow2Header &parsed = image.header;
    parsed.version = be32(header, 4);
    parsed.clusterBits = be32(header, 20);
    parsed.virtualSize = be64(header, 24);
    parsed.encryption = be32(header, 32);
    parsed.l1Entries = be32(header, 36);
    parsed.l1Offset = be64(header, 40);
    if (parsed.version >= 3 && available >= 80)
        parsed.incompatibleFeatures = be64(header, 72);
    readBackingName(file, header, parsed);

    if (parsed.version < 2 || parsed.version > 3 || parsed.clusterBits < SmallestClusterBits
        || parsed.clusterBits > LargestClusterBits) {
        image.findings.push_back(Finding(FindingKind::Qcow2HeaderInvalid, parsed.clusterBits));
        return image;
    }
    if (parsed.encryption != 0) {
        image.findings.push_back(Finding(FindingKind::Qcow2Encrypted, parsed.encryption));
        return image;
    }
    if (const std::uint64_t unknown = parsed.incompatibleFeatures & ~KnownIncompatible) {
        image.findings.push_back(Finding(FindingKind::Qcow2UnknownFeatures, unknown));
        return image;
    }
    const std::uint64_t l1Bytes = std::uint64_t(parsed.l1Entries) * 8;
    if (!fitsWithin(parsed.l1Offset, l1Bytes, file.size()))
        image.findings.push_back(
            Finding(FindingKind::Qcow2TablePastEnd, parsed.l1Offset + l1Bytes, file.size()));
    if (mappedBytes(parsed) < parsed.virtualSize)
        image.findings.push_back(
            Finding(FindingKind::Qcow2TableTooSmall, mappedBytes(parsed), parsed.virtualSize));
    image.disk = std::make_unique<Qcow2Disk>(file, parsed);
    return image;
}

} // namespace image
