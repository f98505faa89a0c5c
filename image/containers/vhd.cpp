// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/vhd.h"

#include "image/checked.h"
#include "image/containers/container_readers.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr char FooterCookie[] = "conectix";
constexpr char HeaderCookie[] = "cxsparse";
constexpr std::size_t CookieLength = 8;
constexpr std::uint32_t FeaturesValue = 0x00000002;
constexpr std::uint32_t FormatVersionValue = 0x00010000;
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
    return startsWith(sector, VhdFooterField::Cookie, FooterCookie, CookieLength);
}

VhdFooter parseVhdFooter(const Sector &sector)
{
    using namespace VhdFooterField;
    VhdFooter footer;
    footer.dataOffset = be64(sector, DataOffset);
    footer.timeStamp = be32(sector, TimeStamp);
    footer.creatorApp = fourCharacters(sector, CreatorApp);
    footer.creatorVersion = be32(sector, CreatorVersion);
    footer.creatorHost = fourCharacters(sector, CreatorHost);
    footer.originalSize = be64(sector, OriginalSize);
    footer.currentSize = be64(sector, CurrentSize);
    footer.geometry = {be16(sector, Cylinders), sector[Heads], sector[SectorsPerTrack]};
    footer.diskType = be32(sector, DiskType);
    std::copy_n(sector.begin() + UniqueId, footer.uniqueId.size(), footer.uniqueId.begin());
    return footer;
}

std::uint64_t qemuVhdBytes(const VhdFooter &footer)
{
    using Creator = std::array<char, 4>;
    static constexpr std::array<Creator, 5> bySize{{{'w', 'i', 'n', ' '},
                                                    {'q', 'e', 'm', '2'},
                                                    {'d', '2', 'v', ' '},
                                                    {'C', 'T', 'X', 'S'},
                                                    {'t', 'a', 'p', '\0'}}};
    const bool largest
        = footer.geometry.sectorCount() == calc::VhdLargestRuleGeometry.sectorCount();
    if (largest || std::find(bySize.begin(), bySize.end(), footer.creatorApp) != bySize.end())
        return footer.currentSize;
    return footer.geometry.sectorCount() * SectorSize;
}

Sector makeVhdFooter(const VhdFooter &footer)
{
    using namespace VhdFooterField;
    Sector sector = {};
    putCharacters(sector, Cookie, std::span(FooterCookie, CookieLength));
    putBe32(sector, Features, FeaturesValue);
    putBe32(sector, FormatVersion, FormatVersionValue);
    putBe64(sector, DataOffset, footer.dataOffset);
    putBe32(sector, TimeStamp, footer.timeStamp);
    putCharacters(sector, CreatorApp, footer.creatorApp);
    putBe32(sector, CreatorVersion, footer.creatorVersion);
    putCharacters(sector, CreatorHost, footer.creatorHost);
    putBe64(sector, OriginalSize, footer.originalSize);
    putBe64(sector, CurrentSize, footer.currentSize);
    putBe16(sector, Cylinders, std::uint16_t(footer.geometry.cylinders));
    sector[Heads] = std::uint8_t(footer.geometry.heads);
    sector[SectorsPerTrack] = std::uint8_t(footer.geometry.sectors);
    putBe32(sector, DiskType, footer.diskType);
    std::copy(footer.uniqueId.begin(), footer.uniqueId.end(), sector.begin() + UniqueId);
    putBe32(sector, Checksum, vhdChecksum(sector, Checksum));
    return sector;
}

bool isVhdDynamicHeader(const VhdHeaderBytes &bytes)
{
    return startsWith(bytes, VhdHeaderField::Cookie, HeaderCookie, CookieLength);
}

VhdDynamicHeader parseVhdDynamicHeader(const VhdHeaderBytes &bytes)
{
    using namespace VhdHeaderField;
    VhdDynamicHeader header;
    header.tableOffset = be64(bytes, TableOffset);
    header.maxTableEntries = be32(bytes, MaxTableEntries);
    header.blockSize = be32(bytes, BlockSize);
    for (std::size_t at = ParentName; at < ParentName + ParentNameBytes; at += 2) {
        const char16_t unit = be16(bytes, at);
        if (unit == 0)
            break;
        header.parentName.push_back(unit);
    }
    return header;
}

VhdHeaderBytes makeVhdDynamicHeader(const VhdDynamicHeader &header)
{
    using namespace VhdHeaderField;
    VhdHeaderBytes bytes = {};
    putCharacters(bytes, Cookie, std::span(HeaderCookie, CookieLength));
    putBe64(bytes, DataOffset, VhdNoOffset);
    putBe64(bytes, TableOffset, header.tableOffset);
    putBe32(bytes, HeaderVersion, FormatVersionValue);
    putBe32(bytes, MaxTableEntries, header.maxTableEntries);
    putBe32(bytes, BlockSize, header.blockSize);
    const std::size_t units = std::min(header.parentName.size(), ParentNameBytes / 2);
    for (std::size_t i = 0; i < units; ++i)
        putBe16(bytes, ParentName + 2 * i, header.parentName[i]);
    putBe32(bytes, Checksum, vhdChecksum(bytes, Checksum));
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

ReadStatus VhdDisk::fail(const Finding &finding) const
{
    m_fault = finding;
    return ReadStatus::BadMapping;
}

// The table was checked to hold every block of the disk within the file.
ReadStatus VhdDisk::readWithinBlock(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t block = offset / m_header.blockSize;
    const std::uint64_t entryAt = m_header.tableOffset + 4 * block;
    std::array<std::uint8_t, 4> entryBytes = {};
    if (m_file.read(entryAt, entryBytes) != ReadStatus::Ok)
        return ReadStatus::Failed;
    const std::uint32_t entry = be32(entryBytes, 0);
    if (entry == VhdUnallocated) {
        if (m_differencing)
            return ReadStatus::InParent;
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const std::uint64_t blockAt = std::uint64_t(entry) * SectorSize;
    const std::uint64_t inBlock = offset % m_header.blockSize;
    if (m_differencing) {
        // Each sector's bit says whether it is here or still the parent's.
        return readByUnits(inBlock, into, SectorSize,
                           [this, blockAt](std::uint64_t at, std::span<std::uint8_t> piece) {
                               return inParentOrHere(blockAt, at, piece);
                           });
    }
    const std::uint64_t dataAt = blockAt + vhdBitmapBytes(m_header.blockSize) + inBlock;
    if (!fitsWithin(dataAt, into.size(), m_file.size()))
        return fail(
            Finding(FindingKind::VhdBlockOutside, dataAt, dataAt + into.size() - 1).at(entryAt));
    return m_file.read(dataAt, into);
}

ReadStatus VhdDisk::inParentOrHere(std::uint64_t blockAt, std::uint64_t inBlock,
                                   std::span<std::uint8_t> into) const
{
    const std::uint64_t sector = inBlock / SectorSize;
    const std::uint64_t bitsAt = blockAt + sector / 8;
    std::array<std::uint8_t, 1> bits = {};
    if (m_file.read(bitsAt, bits) != ReadStatus::Ok)
        return fail(Finding(FindingKind::VhdBitmapUnreadable, bitsAt));
    if ((bits[0] & (0x80 >> (sector % 8))) == 0)
        return ReadStatus::InParent;
    const std::uint64_t dataAt = blockAt + vhdBitmapBytes(m_header.blockSize) + inBlock;
    if (!fitsWithin(dataAt, into.size(), m_file.size()))
        return fail(Finding(FindingKind::VhdBlockOutside, dataAt, dataAt + into.size() - 1));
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

// A footer as found at one place of the file.
struct FooterCopy
{
    Sector bytes = {};
    std::uint64_t at = 0;
    bool shortFooter = false; // 511 bytes at the end
    bool sound() const
    {
        return be32(bytes, VhdFooterChecksumAt) == vhdChecksum(bytes, VhdFooterChecksumAt);
    }
    Finding checksumFinding() const
    {
        return Finding(FindingKind::VhdFooterChecksum, be32(bytes, VhdFooterChecksumAt),
                       vhdChecksum(bytes, VhdFooterChecksumAt))
            .at(at + VhdFooterChecksumAt);
    }
};

std::optional<FooterCopy> footerAt(const ByteSource &file, std::uint64_t at, std::size_t length)
{
    FooterCopy copy;
    copy.at = at;
    copy.shortFooter = length < SectorSize;
    if (!fitsWithin(at, length, file.size())
        || file.read(at, std::span(copy.bytes).first(length)) != ReadStatus::Ok
        || !isVhdFooter(copy.bytes))
        return std::nullopt;
    return copy;
}

std::optional<FooterCopy> footerAtEnd(const ByteSource &file)
{
    for (const std::size_t length : {SectorSize, VhdShortFooterSize}) {
        if (file.size() >= length) {
            if (auto copy = footerAt(file, file.size() - length, length))
                return copy;
        }
    }
    return std::nullopt;
}

bool sameFooter(const std::optional<FooterCopy> &copy, const FooterCopy &footer)
{
    return copy
           && std::equal(footer.bytes.begin(), footer.bytes.begin() + VhdShortFooterSize,
                         copy->bytes.begin());
}

bool isDynamicType(std::uint32_t diskType)
{
    return diskType == std::uint32_t(VhdType::Dynamic)
           || diskType == std::uint32_t(VhdType::Differencing);
}

// The bytes in front of the footer: the disk of a fixed VHD, whose size is
// then the file's and not the footer's when the footer is unsound.
std::unique_ptr<ByteSource> dataBeforeFooter(const ByteSource &file, const FooterCopy &end,
                                             std::uint64_t diskBytes, ContainerImage &vhd)
{
    if (diskBytes > end.at)
        vhd.findings.push_back(Finding(FindingKind::VhdFixedDataShort, diskBytes - end.at));
    return std::make_unique<SliceSource>(file, std::min(diskBytes, end.at));
}

std::optional<VhdDynamicHeader> readDynamicHeader(const ByteSource &file, std::uint64_t at,
                                                  ContainerImage &vhd)
{
    VhdHeaderBytes bytes = {};
    if (!fitsWithin(at, bytes.size(), file.size()) || file.read(at, bytes) != ReadStatus::Ok
        || !isVhdDynamicHeader(bytes)) {
        vhd.findings.push_back(Finding(FindingKind::VhdHeaderMissing));
        return std::nullopt;
    }
    const std::uint32_t computed = vhdChecksum(bytes, VhdHeaderChecksumAt);
    if (const std::uint32_t recorded = be32(bytes, VhdHeaderChecksumAt); recorded != computed) {
        vhd.findings.push_back(Finding(FindingKind::VhdHeaderChecksum, recorded, computed)
                                   .at(at + VhdHeaderChecksumAt));
        return std::nullopt;
    }
    return parseVhdDynamicHeader(bytes);
}

// As QEMU's vpc_open: no disk whose table lacks blocks or does not fit the file.
void openDynamicDisk(const ByteSource &file, const VhdFooter &footer, ContainerImage &vhd)
{
    const auto header = readDynamicHeader(file, footer.dataOffset, vhd);
    if (!header)
        return;
    if (!header->parentName.empty())
        vhd.parent
            = QString::fromUtf16(header->parentName.data(), qsizetype(header->parentName.size()));
    if (!validBlockSize(header->blockSize)) {
        vhd.findings.push_back(Finding(FindingKind::VhdBlockSizeInvalid, header->blockSize));
        return;
    }
    const std::uint64_t needed
        = footer.currentSize / header->blockSize + (footer.currentSize % header->blockSize != 0);
    if (header->maxTableEntries < needed) {
        vhd.findings.push_back(
            Finding(FindingKind::VhdTableTooSmall, header->maxTableEntries, needed));
        return;
    }
    const auto tableEnd = checkedOffset(header->tableOffset, header->maxTableEntries, 4);
    if (!tableEnd || *tableEnd > file.size()) {
        vhd.findings.push_back(Finding(FindingKind::VhdTablePastEnd, header->tableOffset,
                                       std::uint64_t(header->maxTableEntries) * 4));
        return;
    }
    const bool differencing = footer.diskType == std::uint32_t(VhdType::Differencing);
    vhd.disk = std::make_unique<VhdDisk>(file, footer.currentSize, *header, differencing);
}

Format formatOf(std::uint32_t diskType)
{
    if (diskType == std::uint32_t(VhdType::Dynamic))
        return Format::VhdDynamic;
    if (diskType == std::uint32_t(VhdType::Differencing))
        return Format::VhdDifferencing;
    return Format::VhdFixed;
}

// The copies that hold the footer used: it, and the other where its bytes are the same.
std::vector<VhdFooterPlace> placesOf(const FooterCopy &used, const std::optional<FooterCopy> &end,
                                     const std::optional<FooterCopy> &start)
{
    std::vector<VhdFooterPlace> places;
    for (const std::optional<FooterCopy> &copy : {end, start}) {
        if (copy && sameFooter(copy, used))
            places.push_back({copy->at, copy->shortFooter ? VhdShortFooterSize : SectorSize});
    }
    return places;
}

void openDisk(const ByteSource &file, const FooterCopy &used, const std::optional<FooterCopy> &end,
              const std::optional<FooterCopy> &start, ContainerImage &vhd)
{
    const VhdFooter footer = parseVhdFooter(used.bytes);
    vhd.format = formatOf(footer.diskType);
    vhd.vhdFooter = footer;
    vhd.vhdFooterPlaces
        = placesOf(used, end, isDynamicType(footer.diskType) ? start : std::nullopt);
    vhd.diskBytes = footer.currentSize;
    if (footer.geometry.sectorCount() != 0)
        vhd.geometries.push_back({GeometrySource::VhdFooter, footer.geometry});
    if (used.shortFooter)
        vhd.findings.push_back(Finding(FindingKind::VhdShortFooter));
    if (footer.currentSize > calc::VhdLargestBytes)
        vhd.findings.push_back(Finding(FindingKind::VhdTooLarge, footer.currentSize));
    if (isDynamicType(footer.diskType))
        openDynamicDisk(file, footer, vhd);
    else if (footer.diskType != std::uint32_t(VhdType::Fixed))
        vhd.findings.push_back(Finding(FindingKind::VhdUnknownType, footer.diskType));
    else if (end) // a fixed disk's data lies in front of the footer at the end
        vhd.disk = dataBeforeFooter(file, *end, footer.currentSize, vhd);
}

} // namespace

// The footer at the end if its checksum holds, else a dynamic VHD's copy at
// the start if its own does; a fixed VHD without a sound footer is still
// the bytes in front of it.
ContainerImage readVhd(const ByteSource &file, const OpenBeside &)
{
    ContainerImage vhd;
    vhd.format = Format::VhdFixed;
    const std::optional<FooterCopy> end = footerAtEnd(file);
    std::optional<FooterCopy> start;
    if (!end || end->at >= SectorSize)
        start = footerAt(file, 0, SectorSize);
    if (end && end->sound()) {
        if (isDynamicType(parseVhdFooter(end->bytes).diskType) && !sameFooter(start, *end))
            vhd.findings.push_back(Finding(FindingKind::VhdFootersDiffer).at(0));
        openDisk(file, *end, end, start, vhd);
        return vhd;
    }
    if (end)
        vhd.findings.push_back(end->checksumFinding());
    if (start && start->sound()) {
        if (!end)
            vhd.findings.push_back(Finding(FindingKind::VhdFooterAtStartOnly));
        openDisk(file, *start, end, start, vhd);
        return vhd;
    }
    if (start)
        vhd.findings.push_back(start->checksumFinding());
    if (start)
        vhd.format = Format::VhdDynamic; // only a dynamic VHD has a copy at the start
    else if (end) {
        vhd.diskBytes = end->at;
        vhd.disk = dataBeforeFooter(file, *end, end->at, vhd);
    }
    return vhd;
}

} // namespace image
