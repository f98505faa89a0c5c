// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace image {

namespace {

using Guid = std::array<std::uint8_t, 16>;

constexpr std::uint8_t hexDigit(char c)
{
    return std::uint8_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// "2DC27766-F623-4200-9D64-115E9BFD4A08" in its on-disk byte order: the
// first three groups little-endian, the rest as written.
constexpr Guid guid(const char (&text)[37])
{
    constexpr int Order[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
    Guid bytes = {};
    for (int i = 0; i < 16; ++i)
        bytes[std::size_t(i)]
            = std::uint8_t(hexDigit(text[Order[i]]) << 4 | hexDigit(text[Order[i] + 1]));
    return bytes;
}

constexpr Guid BatRegion = guid("2DC27766-F623-4200-9D64-115E9BFD4A08");
constexpr Guid MetadataRegion = guid("8B7CA206-4790-4B9A-B8FE-575F050F886E");
constexpr Guid FileParameters = guid("CAA16737-FA36-4D43-B3B6-33F0AA44E76B");
constexpr Guid VirtualDiskSize = guid("2FA54224-CD1B-4876-B211-5DBED83BF4B8");
constexpr Guid LogicalSectorSize = guid("8141BF1D-A96F-4709-BA47-F233A8FAAB5F");
constexpr Guid PhysicalSectorSize = guid("CDA348C7-445D-4471-9CC9-E9885251C556");

constexpr std::uint64_t HeaderAt[2] = {64 << 10, 128 << 10};
constexpr std::uint64_t RegionTableAt[2] = {192 << 10, 256 << 10};
constexpr std::size_t HeaderBytes = 4 << 10;
constexpr std::size_t RegionTableBytes = 64 << 10;
constexpr std::uint32_t LargestRegionEntries = 2047;
constexpr std::size_t MetadataTableBytes = 64 << 10;
constexpr std::uint32_t LargestMetadataEntries = 2047;
constexpr std::uint32_t SmallestBlock = 1 << 20;
constexpr std::uint32_t LargestBlock = 256 << 20;
constexpr std::uint64_t LargestDisk = std::uint64_t(64) << 40;
constexpr std::uint64_t Megabyte = 1 << 20;
constexpr std::uint32_t LeaveBlocksAllocated = 1;
constexpr std::uint32_t HasParent = 2;

enum class BlockState : std::uint8_t {
    NotPresent = 0,
    Undefined = 1,
    Zero = 2,
    Unmapped = 3,
    FullyPresent = 6,
    PartiallyPresent = 7,
};

Guid guidAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    Guid id = {};
    std::copy_n(bytes.begin() + std::ptrdiff_t(at), id.size(), id.begin());
    return id;
}

// CRC-32C (Castagnoli), as VHDX headers and region tables carry it.
std::uint32_t crc32c(std::span<const std::uint8_t> bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries = {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (value & 1 ? 0x82F63B78 : 0);
            entries[i] = value;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes)
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF];
    return ~crc;
}

// A checksummed structure whose CRC-32C, at byte 4, is computed with itself zeroed.
bool checksumHolds(std::vector<std::uint8_t> bytes)
{
    const std::uint32_t recorded = le32(bytes, 4);
    std::fill_n(bytes.begin() + 4, 4, 0);
    return crc32c(bytes) == recorded;
}

struct Layout
{
    std::uint64_t batAt = 0;
    std::uint64_t batBytes = 0;
    std::uint64_t metadataAt = 0;
    std::uint64_t metadataBytes = 0;
    std::uint32_t blockBytes = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t logicalSector = 0;
    std::uint32_t physicalSector = 0;
    std::uint64_t diskBytes = 0;

    std::uint64_t chunkRatio() const
    {
        return (std::uint64_t(1) << 23) * logicalSector / blockBytes;
    }
    bool differencing() const { return fileFlags & HasParent; }
};

class VhdxDisk : public UnitMappedDisk
{
public:
    VhdxDisk(const ByteSource &file, const Layout &layout)
        : UnitMappedDisk(layout.diskBytes, layout.blockBytes)
        , m_file(file)
        , m_layout(layout)
    {}

private:
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const override;

    const ByteSource &m_file;
    Layout m_layout;
};

ReadStatus VhdxDisk::readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t block = offset / m_layout.blockBytes;
    // A sector bitmap entry follows every chunk's payload entries.
    const std::uint64_t index = block + block / m_layout.chunkRatio();
    const auto entryAt = checkedOffset(m_layout.batAt, index, 8);
    std::array<std::uint8_t, 8> entryBytes = {};
    if (8 * index + 8 > m_layout.batBytes || !entryAt
        || m_file.read(*entryAt, entryBytes) != ReadStatus::Ok) {
        const auto end = entryAt ? checkedAdd(*entryAt, 8) : std::nullopt;
        return fail(Finding(FindingKind::ContainerTablePastEnd, end.value_or(~std::uint64_t(0)),
                            m_file.size()));
    }
    const std::uint64_t entry = le64(entryBytes, 0);
    switch (BlockState(entry & 7)) {
    case BlockState::FullyPresent: break;
    case BlockState::PartiallyPresent: return ReadStatus::InParent;
    case BlockState::NotPresent:
        if (m_layout.differencing())
            return ReadStatus::InParent;
        [[fallthrough]];
    case BlockState::Undefined:
    case BlockState::Zero:
    case BlockState::Unmapped: std::fill(into.begin(), into.end(), 0); return ReadStatus::Ok;
    }
    if ((entry & 7) != std::uint64_t(BlockState::FullyPresent)) {
        return fail(Finding(FindingKind::ContainerHeaderInvalid, entry & 7).at(*entryAt));
    }
    const auto dataAt = checkedOffset(offset % m_layout.blockBytes, entry >> 20, Megabyte);
    if (!dataAt || !fitsWithin(*dataAt, into.size(), m_file.size())) {
        return fail(outsideFile(dataAt.value_or(~std::uint64_t(0)), into.size()).at(*entryAt));
    }
    return m_file.read(*dataAt, into);
}

std::optional<std::vector<std::uint8_t>> readBytes(const ByteSource &file, std::uint64_t at,
                                                   std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    if (!fitsWithin(at, length, file.size()) || file.read(at, bytes) != ReadStatus::Ok)
        return std::nullopt;
    return bytes;
}

// The current header: of the two whose checksum holds, the one with the
// higher sequence number.
std::optional<std::vector<std::uint8_t>> currentHeader(const ByteSource &file)
{
    std::optional<std::vector<std::uint8_t>> best;
    for (const std::uint64_t at : HeaderAt) {
        auto bytes = readBytes(file, at, HeaderBytes);
        if (!bytes || !startsWith(*bytes, 0, "head", 4) || !checksumHolds(*bytes))
            continue;
        if (!best || le64(*bytes, 8) > le64(*best, 8))
            best = std::move(bytes);
    }
    return best;
}

bool readRegions(const ByteSource &file, Layout &layout)
{
    for (const std::uint64_t at : RegionTableAt) {
        const auto table = readBytes(file, at, RegionTableBytes);
        if (!table || !startsWith(*table, 0, "regi", 4) || !checksumHolds(*table))
            continue;
        const std::uint32_t entries = std::min(le32(*table, 8), LargestRegionEntries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t entry = 16 + 32 * std::size_t(i);
            const Guid id = guidAt(*table, entry);
            if (id == BatRegion) {
                layout.batAt = le64(*table, entry + 16);
                layout.batBytes = le32(*table, entry + 24);
            } else if (id == MetadataRegion) {
                layout.metadataAt = le64(*table, entry + 16);
                layout.metadataBytes = le32(*table, entry + 24);
            }
        }
        return layout.batBytes != 0 && layout.metadataBytes != 0;
    }
    return false;
}

// One metadata item's u32 or u64 value, read from the metadata region.
std::optional<std::uint64_t> itemValue(const ByteSource &file, const Layout &layout,
                                       std::span<const std::uint8_t> entry, std::size_t width)
{
    const std::uint32_t offset = le32(entry, 16);
    const std::uint32_t length = le32(entry, 20);
    if (length < width || offset > layout.metadataBytes || length > layout.metadataBytes - offset)
        return std::nullopt;
    const auto at = checkedAdd(layout.metadataAt, offset);
    const auto bytes = at ? readBytes(file, *at, width) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    return width == 8 ? le64(*bytes, 0) : le32(*bytes, 0);
}

bool readMetadata(const ByteSource &file, Layout &layout)
{
    const auto table = readBytes(file, layout.metadataAt,
                                 std::min<std::uint64_t>(layout.metadataBytes, MetadataTableBytes));
    if (!table || table->size() < 32 || !startsWith(*table, 0, "metadata", 8))
        return false;
    const std::uint32_t entries = std::min<std::uint32_t>(
        {le16(*table, 10), LargestMetadataEntries, std::uint32_t(table->size() / 32 - 1)});
    for (std::uint32_t i = 0; i < entries; ++i) {
        const auto entry = std::span(*table).subspan(32 + 32 * std::size_t(i), 32);
        const Guid id = guidAt(entry, 0);
        if (id == FileParameters) {
            const auto blockSize = itemValue(file, layout, entry, 4);
            const auto flagsAt = checkedAdd(layout.metadataAt, std::uint64_t(le32(entry, 16)) + 4);
            const auto flags = flagsAt ? readBytes(file, *flagsAt, 4) : std::nullopt;
            layout.blockBytes = std::uint32_t(blockSize.value_or(0));
            layout.fileFlags = flags ? le32(*flags, 0) : 0;
        } else if (id == VirtualDiskSize) {
            layout.diskBytes = itemValue(file, layout, entry, 8).value_or(0);
        } else if (id == LogicalSectorSize) {
            layout.logicalSector = std::uint32_t(itemValue(file, layout, entry, 4).value_or(0));
        } else if (id == PhysicalSectorSize) {
            layout.physicalSector = std::uint32_t(itemValue(file, layout, entry, 4).value_or(0));
        }
    }
    return true;
}

bool validLayout(const ByteSource &file, const Layout &layout, ContainerImage &image)
{
    const auto invalid = [&image](std::uint64_t value) {
        image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, value));
        return false;
    };
    if (!std::has_single_bit(layout.blockBytes) || layout.blockBytes < SmallestBlock
        || layout.blockBytes > LargestBlock)
        return invalid(layout.blockBytes);
    if (layout.logicalSector != 512 && layout.logicalSector != 4096)
        return invalid(layout.logicalSector);
    if (layout.diskBytes == 0 || layout.diskBytes > LargestDisk)
        return invalid(layout.diskBytes);
    const std::uint64_t blocks = (layout.diskBytes + layout.blockBytes - 1) / layout.blockBytes;
    const std::uint64_t needed = 8 * (blocks + (blocks - 1) / layout.chunkRatio());
    if (layout.batBytes < needed)
        image.findings.push_back(Finding(FindingKind::ContainerTableTooSmall,
                                         layout.batBytes / 8 * layout.blockBytes,
                                         layout.diskBytes));
    if (!fitsWithin(layout.batAt, layout.batBytes, file.size()))
        image.findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                         saturatedAdd(layout.batAt, layout.batBytes), file.size()));
    return true;
}

} // namespace

ContainerImage readVhdx(const ByteSource &file, const OpenBeside &)
{
    ContainerImage image;
    image.format = Format::Vhdx;
    const auto header = currentHeader(file);
    Layout layout;
    if (!header || !readRegions(file, layout) || !readMetadata(file, layout)) {
        image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, 0));
        return image;
    }
    // A log to replay holds writes the BAT and blocks do not show yet.
    if (std::any_of(header->begin() + 48, header->begin() + 64, [](std::uint8_t b) { return b; }))
        image.findings.push_back(Finding(FindingKind::ContainerLogPending));
    image.diskBytes = layout.diskBytes;
    image.fixedSize = layout.fileFlags & LeaveBlocksAllocated;
    image.variant = layout.differencing() ? QStringLiteral("differencing")
                    : image.fixedSize     ? QStringLiteral("fixed")
                                          : QStringLiteral("dynamic");
    if (!validLayout(file, layout, image))
        return image;
    image.sectorBytes = layout.logicalSector;
    image.disk = std::make_unique<VhdxDisk>(file, layout);
    return image;
}

} // namespace image
