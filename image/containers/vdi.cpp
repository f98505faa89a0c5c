// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr std::uint32_t Signature = 0xBEDA107F;
constexpr std::size_t SignatureAt = 0x40;
constexpr std::size_t HeaderBytes = 0x1D8;
constexpr std::uint32_t SmallestHeader = 0x180; // what qemu-img writes
constexpr std::uint32_t LogicalGeometryHeader = 0x190;
constexpr std::uint32_t Free = 0xFFFFFFFF;
constexpr std::uint32_t Zero = 0xFFFFFFFE;
constexpr std::uint32_t LargestBlock = 256 << 20;

enum class ImageType : std::uint32_t { Normal = 1, Fixed = 2, Undo = 3, Differencing = 4 };

struct Header
{
    std::uint32_t headerBytes = 0;
    std::uint32_t type = 0;
    std::uint32_t blocksAt = 0;
    std::uint32_t dataAt = 0;
    std::uint64_t diskBytes = 0;
    std::uint32_t blockBytes = 0;
    std::uint32_t blockExtra = 0;
    std::uint32_t blocks = 0;
};

// The disk through the block map: a free block reads as zeros (or lies in
// the parent of a differencing image), a zero block as zeros.
class VdiDisk : public UnitMappedDisk
{
public:
    VdiDisk(const ByteSource &file, const Header &header)
        : UnitMappedDisk(header.diskBytes, header.blockBytes)
        , m_file(file)
        , m_header(header)
    {}

private:
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const override;

    const ByteSource &m_file;
    Header m_header;
};

ReadStatus VdiDisk::readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t block = offset / m_header.blockBytes;
    const std::uint64_t entryAt = m_header.blocksAt + 4 * block;
    std::array<std::uint8_t, 4> entryBytes = {};
    if (block >= m_header.blocks || m_file.read(entryAt, entryBytes) != ReadStatus::Ok) {
        return fail(Finding(FindingKind::ContainerTablePastEnd, entryAt + 4, m_file.size()));
    }
    const std::uint32_t entry = le32(entryBytes, 0);
    if (entry == Free && m_header.type == std::uint32_t(ImageType::Differencing))
        return ReadStatus::InParent;
    if (entry == Free || entry == Zero) {
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const auto blockAt = checkedOffset(m_header.dataAt, entry,
                                       std::uint64_t(m_header.blockExtra) + m_header.blockBytes);
    const auto dataAt = blockAt ? checkedAdd(*blockAt, std::uint64_t(m_header.blockExtra)
                                                           + offset % m_header.blockBytes)
                                : std::nullopt;
    if (!dataAt || !fitsWithin(*dataAt, into.size(), m_file.size())) {
        return fail(outsideFile(dataAt.value_or(~std::uint64_t(0)), into.size()).at(entryAt));
    }
    return m_file.read(*dataAt, into);
}

Header parseHeader(std::span<const std::uint8_t> bytes)
{
    Header header;
    header.headerBytes = le32(bytes, 0x48);
    header.type = le32(bytes, 0x4C);
    header.blocksAt = le32(bytes, 0x154);
    header.dataAt = le32(bytes, 0x158);
    header.diskBytes = le64(bytes, 0x170);
    header.blockBytes = le32(bytes, 0x178);
    header.blockExtra = le32(bytes, 0x17C);
    header.blocks = le32(bytes, 0x180);
    return header;
}

QString variantOf(std::uint32_t type)
{
    switch (ImageType(type)) {
    case ImageType::Normal: return QStringLiteral("normal");
    case ImageType::Fixed: return QStringLiteral("fixed");
    case ImageType::Undo: return QStringLiteral("undo");
    case ImageType::Differencing: return QStringLiteral("diff");
    }
    return QString::number(type);
}

// Legacy CHS and bytes per sector at 0x15C; the logical CHS at 0x1C8 of a
// header of 0x190 bytes or more.
void readGeometries(std::span<const std::uint8_t> bytes, const Header &header,
                    ContainerImage &image)
{
    image.geometries.push_back({GeometrySource::VdiLegacy,
                                {le32(bytes, 0x15C), le32(bytes, 0x160), le32(bytes, 0x164)},
                                le32(bytes, 0x168) ? le32(bytes, 0x168) : 512});
    if (header.headerBytes >= LogicalGeometryHeader)
        image.geometries.push_back({GeometrySource::VdiLogical,
                                    {le32(bytes, 0x1C8), le32(bytes, 0x1CC), le32(bytes, 0x1D0)},
                                    le32(bytes, 0x1D4) ? le32(bytes, 0x1D4) : 512});
}

bool checkLayout(const ByteSource &file, const Header &header, ContainerImage &image)
{
    if (header.headerBytes < SmallestHeader || header.headerBytes > 0x1000) {
        image.findings.push_back(
            Finding(FindingKind::ContainerHeaderInvalid, header.headerBytes).at(0x48));
        return false;
    }
    if (!std::has_single_bit(header.blockBytes) || header.blockBytes < SectorSize
        || header.blockBytes > LargestBlock) {
        image.findings.push_back(
            Finding(FindingKind::ContainerHeaderInvalid, header.blockBytes).at(0x178));
        return false;
    }
    const std::uint64_t mapped = std::uint64_t(header.blocks) * header.blockBytes;
    if (mapped < header.diskBytes)
        image.findings.push_back(
            Finding(FindingKind::ContainerTableTooSmall, mapped, header.diskBytes));
    const std::uint64_t tableBytes = std::uint64_t(header.blocks) * 4;
    if (!fitsWithin(header.blocksAt, tableBytes, file.size()))
        image.findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                         saturatedAdd(header.blocksAt, tableBytes), file.size()));
    return true;
}

} // namespace

namespace {

bool isVdi(std::span<const std::uint8_t> start)
{
    return start.size() >= SignatureAt + 4 && le32(start, SignatureAt) == Signature;
}

} // namespace

ContainerImage readVdi(const ByteSource &file, const OpenBeside &)
{
    std::array<std::uint8_t, HeaderBytes> bytes = {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(file.size(), HeaderBytes));
    if (file.read(0, std::span(bytes).first(available)) != ReadStatus::Ok || !isVdi(bytes))
        return cutShort(Format::Vdi, HeaderBytes, file.size());
    ContainerImage image;
    image.format = Format::Vdi;
    const Header header = parseHeader(bytes);
    image.variant = variantOf(header.type);
    image.fixedSize = header.type == std::uint32_t(ImageType::Fixed);
    image.diskBytes = header.diskBytes;
    if (available < HeaderBytes) {
        image.findings.push_back(Finding(FindingKind::ContainerCutShort, file.size(), HeaderBytes));
        return image;
    }
    readGeometries(bytes, header, image);
    if (checkLayout(file, header, image))
        image.disk = std::make_unique<VdiDisk>(file, header);
    return image;
}

} // namespace image
