// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bytes.h"

#include <optional>

// The BIOS parameter block of a FAT or NTFS boot sector, at the start of a
// partition or of an unpartitioned disk: the geometry DOS boots through.
// All fields little-endian.
namespace image {

enum class FileSystem { Fat, Ntfs };

struct BootSector
{
    FileSystem fileSystem = FileSystem::Fat;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t heads = 0;
    std::uint32_t hiddenSectors = 0;
};

// A boot sector if the sector starts with a jump, ends in 0x55 0xAA and
// holds a plausible BPB.
std::optional<BootSector> parseBootSector(const Sector &sector);

} // namespace image
