// SPDX-License-Identifier: GPL-3.0-or-later
#include "vhd.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr char FooterCookie[] = "conectix";
constexpr char HeaderCookie[] = "cxsparse";
constexpr std::size_t CookieLength = 8;
constexpr std::uint32_t Features = 0x00000002;
constexpr std::uint32_t FormatVersion = 0x00010000;
constexpr std::size_t ParentNameAt = 64;
constexpr std::size_t ParentNameBytes = 512;
constexpr std::uint32_t LargestBlock = 256 << 20;

std::array<char, 4> fourCharacters(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return {char(bytes[at]), char(bytes[at + 1]), char(bytes[at + 2]), char(bytes[at + 3])};
}

void putCharacters(std::span<std::uint8_t> bytes, std::size_t at, std::span<const char> text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + std::ptrdiff_t(at));
}

bool validBlockSize(std::uint32_t blockSize)
{
    return std::has_single_bit(blockSize) && blockSize >= SectorSize && blockSize <= LargestBlock;
}

} // namespace

std::uint32_t vhdChecksum(std::span<const std::uint8_t> bytes, std::size_t checksumAt)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i < checksumAt || i >= checksumAt + 4)
            sum += bytes[i];
    }
    return ~sum;
}

std::uint64_t vhdBitmapBytes(std::uint32_t blockSize)
{
    const std::uint64_t sectors = blockSize / SectorSize;
    return (sectors / 8 + SectorSize - 1) / SectorSize * SectorSize;
}

bool isVhdFooter(const Sector &sector)
{
    return startsWith(sector, 0, FooterCookie, CookieLength);
}

VhdFooter parseVhdFooter(const Sector &sector)
{
    VhdFooter footer;
    footer.dataOffset = be64(sector, 16);
    footer.timeStamp = be32(sector, 24);
    footer.creatorApp = fourCharacters(sector, 28);
    footer.creatorVersion = be32(sector, 32);
    footer.creatorHost = fourCharacters(sector, 36);
    footer.originalSize = be64(sector, 40);
    footer.currentSize = be64(sector, 48);
    footer.geometry = {be16(sector, 56), sector[58], sector[59]};
    footer.diskType = be32(sector, 60);
    std::copy_n(sector.begin() + 68, footer.uniqueId.size(), footer.uniqueId.begin());
    return footer;
}

Sector makeVhdFooter(const VhdFooter &footer)
{
    Sector sector = {};
    putCharacters(sector, 0, std::span(FooterCookie, CookieLength));
    putBe32(sector, 8, Features);
    putBe32(sector, 12, FormatVersion);
    putBe64(sector, 16, footer.dataOffset);
    putBe32(sector, 24, footer.timeStamp);
    putCharacters(sector, 28, footer.creatorApp);
    putBe32(sector, 32, footer.creatorVersion);
    putCharacters(sector, 36, footer.creatorHost);
    putBe64(sector, 40, footer.originalSize);
    putBe64(sector, 48, footer.currentSize);
    putBe16(sector, 56, std::uint16_t(footer.geometry.cylinders));
    sector[58] = std::uint8_t(footer.geometry.heads);
    sector[59] = std::uint8_t(footer.geometry.sectors);
    putBe32(sector, 60, footer.diskType);
    std::copy(footer.uniqueId.begin(), footer.uniqueId.end(), sector.begin() + 68);
    putBe32(sector, VhdFooterChecksumAt, vhdChecksum(sector, VhdFooterChecksumAt));
    return sector;
}

bool isVhdDynamicHeader(const VhdHeaderBytes &bytes)
{
    return startsWith(bytes, 0, HeaderCookie, CookieLength);
}

VhdDynamicHeader parseVhdDynamicHeader(const VhdHeaderBytes &bytes)
{
    VhdDynamicHeader header;
    header.tableOffset = be64(bytes, 16);
    header.maxTableEntries = be32(bytes, 28);
    header.blockSize = be32(bytes, 32);
    for (std::size_t at = ParentNameAt; at < ParentNameAt + ParentNameBytes; at += 2) {
        const char16_t unit = be16(bytes, at);
        if (unit == 0)
            break;
        header.parentName.push_back(unit);
    }
    return header;
}

VhdHeaderBytes makeVhdDynamicHeader(const VhdDynamicHeader &header)
{
    VhdHeaderBytes bytes = {};
    putCharacters(bytes, 0, std::span(HeaderCookie, CookieLength));
    putBe64(bytes, 8, VhdNoOffset);
    putBe64(bytes, 16, header.tableOffset);
    putBe32(bytes, 24, FormatVersion);
    putBe32(bytes, 28, header.maxTableEntries);
    putBe32(bytes, 32, header.blockSize);
    const std::size_t units = std::min(header.parentName.size(), ParentNameBytes / 2);
    for (std::size_t i = 0; i < units; ++i)
        putBe16(bytes, ParentNameAt + 2 * i, header.parentName[i]);
    putBe32(bytes, VhdHeaderChecksumAt, vhdChecksum(bytes, VhdHeaderChecksumAt));
    return bytes;
}

VhdDisk::VhdDisk(const ByteSource &file, std::uint64_t diskSize, const VhdDynamicHeader &header,
                 bool differencing)
    : m_file(file)
    , m_diskSize(diskSize)
    , m_header(header)
    , m_differencing(differencing)
{}

ReadStatus VhdDisk::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_diskSize))
        return ReadStatus::PastEnd;
    return readByUnits(offset, into, m_header.blockSize,
                       [this](std::uint64_t at, std::span<std::uint8_t> piece) {
                           return readWithinBlock(at, piece);
                       });
}

ReadStatus VhdDisk::readWithinBlock(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t block = offset / m_header.blockSize;
    const std::uint64_t entryAt = m_header.tableOffset + 4 * block;
    std::array<std::uint8_t, 4> entryBytes = {};
    if (block >= m_header.maxTableEntries || m_file.read(entryAt, entryBytes) != ReadStatus::Ok) {
        m_fault = Finding(FindingKind::VhdTablePastEnd, entryAt + 4, m_file.size());
        return ReadStatus::BadMapping;
    }
    const std::uint32_t entry = be32(entryBytes, 0);
    if (entry == VhdUnallocated) {
        if (m_differencing)
            return ReadStatus::InParent;
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const std::uint64_t blockAt = std::uint64_t(entry) * SectorSize;
    const std::uint64_t inBlock = offset % m_header.blockSize;
    const std::uint64_t dataAt = blockAt + vhdBitmapBytes(m_header.blockSize) + inBlock;
    if (!fitsWithin(dataAt, into.size(), m_file.size())) {
        m_fault = Finding(FindingKind::VhdBlockOutside, blockAt, m_file.size()).at(entryAt);
        return ReadStatus::BadMapping;
    }
    if (m_differencing) {
        // A sector whose bit is clear is still the parent's.
        const std::uint64_t sector = inBlock / SectorSize;
        std::array<std::uint8_t, 1> bits = {};
        if (m_file.read(blockAt + sector / 8, bits) != ReadStatus::Ok)
            return ReadStatus::Failed;
        if ((bits[0] & (0x80 >> (sector % 8))) == 0)
            return ReadStatus::InParent;
    }
    return m_file.read(dataAt, into);
}

std::optional<std::uint32_t> VhdDisk::tableEntry(std::uint64_t block) const
{
    std::array<std::uint8_t, 4> entryBytes = {};
    if (block >= m_header.maxTableEntries
        || m_file.read(m_header.tableOffset + 4 * block, entryBytes) != ReadStatus::Ok)
        return std::nullopt;
    return be32(entryBytes, 0);
}

// Unallocated blocks of a dynamic disk are holes; a differencing disk's are
// its parent's, and a table that cannot be read is left to read() to report.
std::uint64_t VhdDisk::nextData(std::uint64_t offset) const
{
    if (m_differencing)
        return std::min(offset, m_diskSize);
    for (std::uint64_t at = offset; at < m_diskSize;
         at = (at / m_header.blockSize + 1) * m_header.blockSize) {
        if (tableEntry(at / m_header.blockSize) != VhdUnallocated)
            return at;
    }
    return m_diskSize;
}

std::uint64_t VhdDisk::nextHole(std::uint64_t offset) const
{
    return std::min(m_diskSize, (offset / m_header.blockSize + 1) * m_header.blockSize);
}

std::optional<std::uint64_t> VhdDisk::fileOffset(std::uint64_t offset) const
{
    const auto entry = offset < m_diskSize ? tableEntry(offset / m_header.blockSize) : std::nullopt;
    if (!entry || *entry == VhdUnallocated)
        return std::nullopt;
    const std::uint64_t at = std::uint64_t(*entry) * SectorSize + vhdBitmapBytes(m_header.blockSize)
                             + offset % m_header.blockSize;
    if (!fitsWithin(at, 1, m_file.size()))
        return std::nullopt;
    return m_file.fileOffset(at);
}

namespace {

struct FooterFound
{
    Sector sector;
    bool atEnd;
};

std::optional<FooterFound> findFooter(const ByteSource &file)
{
    if (file.size() < SectorSize)
        return std::nullopt;
    Sector sector = {};
    if (file.read(file.size() - SectorSize, sector) == ReadStatus::Ok && isVhdFooter(sector))
        return FooterFound{sector, true};
    if (file.read(0, sector) == ReadStatus::Ok && isVhdFooter(sector))
        return FooterFound{sector, false};
    return std::nullopt;
}

void checkFooterCopy(const ByteSource &file, const Sector &footer, VhdImage &vhd)
{
    Sector copy = {};
    if (file.size() >= 2 * SectorSize && file.read(0, copy) == ReadStatus::Ok && copy != footer)
        vhd.findings.push_back(Finding(FindingKind::VhdFootersDiffer).at(0));
}

void openFixedDisk(const ByteSource &file, bool footerAtEnd, VhdImage &vhd)
{
    const std::uint64_t data = footerAtEnd ? file.size() - SectorSize : file.size();
    if (vhd.footer.currentSize > data)
        vhd.findings.push_back(
            Finding(FindingKind::VhdFixedDataShort, vhd.footer.currentSize - data));
    vhd.disk = std::make_unique<SliceSource>(file,
                                             std::min<std::uint64_t>(vhd.footer.currentSize, data));
}

std::optional<VhdDynamicHeader> readDynamicHeader(const ByteSource &file, std::uint64_t at,
                                                  VhdImage &vhd)
{
    VhdHeaderBytes bytes = {};
    if (!fitsWithin(at, bytes.size(), file.size()) || file.read(at, bytes) != ReadStatus::Ok
        || !isVhdDynamicHeader(bytes)) {
        vhd.findings.push_back(Finding(FindingKind::VhdHeaderMissing));
        return std::nullopt;
    }
    const std::uint32_t computed = vhdChecksum(bytes, VhdHeaderChecksumAt);
    if (const std::uint32_t recorded = be32(bytes, VhdHeaderChecksumAt); recorded != computed)
        vhd.findings.push_back(Finding(FindingKind::VhdHeaderChecksum, recorded, computed)
                                   .at(at + VhdHeaderChecksumAt));
    return parseVhdDynamicHeader(bytes);
}

void openDynamicDisk(const ByteSource &file, VhdImage &vhd)
{
    const auto header = readDynamicHeader(file, vhd.footer.dataOffset, vhd);
    if (!header)
        return;
    vhd.header = header;
    if (!validBlockSize(header->blockSize)) {
        vhd.findings.push_back(Finding(FindingKind::VhdBlockSizeInvalid, header->blockSize));
        return;
    }
    const std::uint64_t needed = vhd.footer.currentSize / header->blockSize
                                 + (vhd.footer.currentSize % header->blockSize != 0);
    if (header->maxTableEntries < needed)
        vhd.findings.push_back(
            Finding(FindingKind::VhdTableTooSmall, header->maxTableEntries, needed));
    const std::uint64_t tableBytes = std::uint64_t(header->maxTableEntries) * 4;
    if (!fitsWithin(header->tableOffset, tableBytes, file.size()))
        vhd.findings.push_back(
            Finding(FindingKind::VhdTablePastEnd, header->tableOffset + tableBytes, file.size()));
    const bool differencing = vhd.footer.diskType == std::uint32_t(VhdType::Differencing);
    vhd.disk = std::make_unique<VhdDisk>(file, vhd.footer.currentSize, *header, differencing);
}

} // namespace

std::optional<VhdImage> readVhd(const ByteSource &file)
{
    const auto found = findFooter(file);
    if (!found)
        return std::nullopt;
    VhdImage vhd;
    vhd.footer = parseVhdFooter(found->sector);
    const std::uint64_t footerAt = found->atEnd ? file.size() - SectorSize : 0;
    if (!found->atEnd)
        vhd.findings.push_back(Finding(FindingKind::VhdFooterAtStartOnly));
    const std::uint32_t computed = vhdChecksum(found->sector, VhdFooterChecksumAt);
    if (const std::uint32_t recorded = be32(found->sector, VhdFooterChecksumAt);
        recorded != computed)
        vhd.findings.push_back(Finding(FindingKind::VhdFooterChecksum, recorded, computed)
                                   .at(footerAt + VhdFooterChecksumAt));
    if (vhd.footer.currentSize > calc::VhdLargestBytes)
        vhd.findings.push_back(Finding(FindingKind::VhdTooLarge, vhd.footer.currentSize));
    switch (VhdType(vhd.footer.diskType)) {
    case VhdType::Fixed: openFixedDisk(file, found->atEnd, vhd); break;
    case VhdType::Dynamic:
    case VhdType::Differencing:
        if (found->atEnd)
            checkFooterCopy(file, found->sector, vhd);
        openDynamicDisk(file, vhd);
        break;
    default: vhd.findings.push_back(Finding(FindingKind::VhdUnknownType, vhd.footer.diskType));
    }
    return vhd;
}

} // namespace image
