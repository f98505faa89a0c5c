// SPDX-License-Identifier: GPL-3.0-or-later
#include "boot_sector.h"

#include <bit>

namespace image {

namespace {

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

} // namespace

std::optional<BootSector> parseBootSector(const Sector &sector)
{
    const std::uint32_t bytesPerSector = le16(sector, 0x0B);
    if (!hasBootSignature(sector) || !startsWithJump(sector) || !std::has_single_bit(bytesPerSector)
        || bytesPerSector < 512 || bytesPerSector > 4096)
        return std::nullopt;
    const bool ntfs = startsWith(sector, 3, "NTFS    ", 8);
    if (!ntfs && !plausibleFatBpb(sector))
        return std::nullopt;
    return BootSector{ntfs ? FileSystem::Ntfs : FileSystem::Fat, bytesPerSector, le16(sector, 0x18),
                      le16(sector, 0x1A), le32(sector, 0x1C)};
}

} // namespace image
