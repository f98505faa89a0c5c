// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tables/boot_sector.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr std::uint32_t SmallestSectorBytes = 512;
constexpr std::uint32_t LargestSectorBytes = 4096;
constexpr std::uint32_t MostFat12Clusters = 4084;

bool startsWithJump(const Sector &sector)
{
    return (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
}

bool plausibleFatBpb(const Sector &sector)
{
    const std::uint8_t sectorsPerCluster = sector[0x0D];
    return std::has_single_bit(sectorsPerCluster) && le16(sector, 0x0E) >= 1 && sector[0x10] >= 1
           && sector[0x15] >= 0xF0;
}

// FAT32 by its layout (no 16-bit FAT size: the BPB of FAT32 follows), as
// systems mount it even with fewer clusters than the format asks for;
// FAT12 or 16 by the count of data clusters, as the format defines them
// (the type name in the boot sector is only a label).
FileSystem fatType(const Sector &sector, std::uint32_t bytesPerSector)
{
    const std::uint64_t fatSectors = le16(sector, 0x16);
    if (fatSectors == 0)
        return FileSystem::Fat32;
    const std::uint64_t rootSectors
        = (std::uint64_t(le16(sector, 0x11)) * 32 + bytesPerSector - 1) / bytesPerSector;
    const std::uint64_t total = le16(sector, 0x13) ? le16(sector, 0x13) : le32(sector, 0x20);
    const std::uint64_t overhead = le16(sector, 0x0E) + sector[0x10] * fatSectors + rootSectors;
    const std::uint64_t clusters = total > overhead ? (total - overhead) / sector[0x0D] : 0;
    return clusters <= MostFat12Clusters ? FileSystem::Fat12 : FileSystem::Fat16;
}

std::optional<BootSector> parseExfat(const Sector &sector)
{
    const std::uint8_t shift = sector[108];
    const bool emptyBpb = std::all_of(sector.begin() + 11, sector.begin() + 64,
                                      [](std::uint8_t byte) { return byte == 0; });
    if (!emptyBpb || shift < 9 || shift > 12)
        return std::nullopt;
    return BootSector{FileSystem::Exfat, std::uint32_t(1) << shift, 0, 0, le64(sector, 64)};
}

} // namespace

std::optional<BootSector> parseBootSector(const Sector &sector)
{
    if (!hasBootSignature(sector) || !startsWithJump(sector))
        return std::nullopt;
    if (startsWith(sector, 3, "EXFAT   ", 8))
        return parseExfat(sector);
    const std::uint32_t bytesPerSector = le16(sector, 0x0B);
    if (!std::has_single_bit(bytesPerSector) || bytesPerSector < SmallestSectorBytes
        || bytesPerSector > LargestSectorBytes)
        return std::nullopt;
    const bool ntfs = startsWith(sector, 3, "NTFS    ", 8);
    if (!ntfs && !plausibleFatBpb(sector))
        return std::nullopt;
    return BootSector{ntfs ? FileSystem::Ntfs : fatType(sector, bytesPerSector), bytesPerSector,
                      le16(sector, 0x18), le16(sector, 0x1A), le32(sector, 0x1C)};
}

} // namespace image
