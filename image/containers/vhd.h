// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/bytes.h"
#include "image/finding.h"

#include "calc/disk.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The VHD format: the footer at the end of every VHD (and at the start of a
// dynamic one), the dynamic header and the block allocation table through
// which a dynamic or differencing VHD's disk is read. All fields big-endian.
namespace image {

inline constexpr std::uint64_t VhdNoOffset = ~std::uint64_t(0);
inline constexpr std::uint32_t VhdUnallocated = 0xFFFFFFFF;
inline constexpr std::uint32_t VhdBlockBytes = 2 << 20;
inline constexpr std::size_t VhdHeaderSize = 1024;
// Old images end in a footer of 511 bytes: the last, the saved-state byte, is missing.
inline constexpr std::size_t VhdShortFooterSize = SectorSize - 1;

// Where each field of the footer lies, for reading and for writing it.
namespace VhdFooterField {
inline constexpr std::size_t Cookie = 0;
inline constexpr std::size_t Features = 8;
inline constexpr std::size_t FormatVersion = 12;
inline constexpr std::size_t DataOffset = 16;
inline constexpr std::size_t TimeStamp = 24;
inline constexpr std::size_t CreatorApp = 28;
inline constexpr std::size_t CreatorVersion = 32;
inline constexpr std::size_t CreatorHost = 36;
inline constexpr std::size_t OriginalSize = 40;
inline constexpr std::size_t CurrentSize = 48;
inline constexpr std::size_t Cylinders = 56;
inline constexpr std::size_t Heads = 58;
inline constexpr std::size_t SectorsPerTrack = 59;
inline constexpr std::size_t DiskType = 60;
inline constexpr std::size_t Checksum = 64;
inline constexpr std::size_t UniqueId = 68;
} // namespace VhdFooterField

// ... and of the dynamic header.
namespace VhdHeaderField {
inline constexpr std::size_t Cookie = 0;
inline constexpr std::size_t DataOffset = 8;
inline constexpr std::size_t TableOffset = 16;
inline constexpr std::size_t HeaderVersion = 24;
inline constexpr std::size_t MaxTableEntries = 28;
inline constexpr std::size_t BlockSize = 32;
inline constexpr std::size_t Checksum = 36;
inline constexpr std::size_t ParentName = 64;
inline constexpr std::size_t ParentNameBytes = 512;
} // namespace VhdHeaderField

enum class VhdType : std::uint32_t { Fixed = 2, Dynamic = 3, Differencing = 4 };

struct VhdFooter
{
    std::uint64_t dataOffset = VhdNoOffset;
    std::uint32_t timeStamp = 0; // seconds since 2000-01-01 UTC
    std::array<char, 4> creatorApp = {};
    std::uint32_t creatorVersion = 0;
    std::array<char, 4> creatorHost = {'W', 'i', '2', 'k'};
    std::uint64_t originalSize = 0;
    std::uint64_t currentSize = 0;
    calc::WholeGeometry geometry;
    std::uint32_t diskType = std::uint32_t(VhdType::Fixed);
    std::array<std::uint8_t, 16> uniqueId = {};
};

// Where a copy of the footer lies in the file: at the end (512 bytes, or 511
// in old images), and a dynamic VHD's copy at the start.
struct VhdFooterPlace
{
    std::uint64_t at = 0;
    std::size_t length = SectorSize;
};

using VhdHeaderBytes = std::array<std::uint8_t, VhdHeaderSize>;

struct VhdDynamicHeader
{
    std::uint64_t tableOffset = 0;
    std::uint32_t maxTableEntries = 0;
    std::uint32_t blockSize = VhdBlockBytes;
    std::u16string parentName; // differencing disks
};

bool isVhdFooter(const Sector &sector);
VhdFooter parseVhdFooter(const Sector &sector);
Sector makeVhdFooter(const VhdFooter &footer);
bool isVhdDynamicHeader(const VhdHeaderBytes &bytes);
VhdDynamicHeader parseVhdDynamicHeader(const VhdHeaderBytes &bytes);
VhdHeaderBytes makeVhdDynamicHeader(const VhdDynamicHeader &header);

// One's complement of the byte sum, the field at checksumAt counted as zero.
std::uint32_t vhdChecksum(std::span<const std::uint8_t> bytes, std::size_t checksumAt);
inline constexpr std::size_t VhdFooterChecksumAt = VhdFooterField::Checksum;
inline constexpr std::size_t VhdHeaderChecksumAt = VhdHeaderField::Checksum;

// The sector bitmap in front of each block's data.
std::uint64_t vhdBitmapBytes(std::uint32_t blockSize);

// The disk's bytes as QEMU takes them from a footer: C x H x S x 512, but
// the footer's current size from Hyper-V and its kin (and qemu-img's own
// "qem2") and for the largest geometry, 65535/16/255. A dynamic VHD whose
// table covers fewer bytes QEMU refuses to open ("Page table too small").
std::uint64_t qemuVhdBytes(const VhdFooter &footer);

// The disk of a dynamic or differencing VHD, read through its BAT, which
// holds an entry for every block of the disk and lies within the file: an
// unallocated block reads as zeros (or lies in the parent of a
// differencing disk, as does a sector whose bitmap bit is clear); data
// outside the file is a fault.
class VhdDisk : public ByteSource
{
public:
    VhdDisk(const ByteSource &file, std::uint64_t diskSize, const VhdDynamicHeader &header,
            bool differencing);
    std::uint64_t size() const override { return m_diskSize; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<Finding> fault() const override { return m_fault; }
    std::uint64_t nextData(std::uint64_t offset) const override;
    std::uint64_t nextHole(std::uint64_t offset) const override;
    std::optional<std::uint64_t> fileOffset(std::uint64_t offset) const override;

private:
    ReadStatus readWithinBlock(std::uint64_t offset, std::span<std::uint8_t> into) const;
    ReadStatus inParentOrHere(std::uint64_t blockAt, std::uint64_t inBlock,
                              std::span<std::uint8_t> into) const;
    ReadStatus fail(const Finding &finding) const;
    // The block's entry in the BAT, or nothing where the table cannot be read.
    std::optional<std::uint32_t> tableEntry(std::uint64_t block) const;

    const ByteSource &m_file;
    std::uint64_t m_diskSize;
    VhdDynamicHeader m_header;
    bool m_differencing;
    mutable std::optional<Finding> m_fault;
};

} // namespace image
