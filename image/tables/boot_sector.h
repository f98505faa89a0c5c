// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/bytes.h"

#include <optional>

// The boot sector at the start of a partition or of an unpartitioned disk (a
// "superfloppy"): the BIOS parameter block of FAT and NTFS, the geometry DOS
// boots through, or an exFAT boot sector, which records no geometry but its
// partition offset. All fields little-endian.
namespace image {

enum class FileSystem { Fat12, Fat16, Fat32, Ntfs, Exfat };

struct BootSector
{
    FileSystem fileSystem = FileSystem::Fat16;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerTrack = 0; // 0 for exFAT
    std::uint32_t heads = 0;           // 0 for exFAT
    std::uint64_t hiddenSectors = 0;   // exFAT: the partition offset
};

// A boot sector if the sector starts with a jump, ends in 0x55 0xAA and
// holds a plausible BPB (or exFAT's name and empty BPB).
std::optional<BootSector> parseBootSector(const Sector &sector);

} // namespace image
