// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"

#include <array>
#include <cstdint>
#include <vector>

// The GUID partition table behind a protective MBR: the header at LBA 1
// (or, when its checksum fails, the backup in the disk's last sector) and
// the entries in use of its entry array, both checked against their CRC-32.
namespace image {

using Guid = std::array<std::uint8_t, 16>; // as stored: the first three fields little-endian

struct GptEntry
{
    int number = 0; // counted from 1, its place in the array
    Guid type = {};
    std::uint64_t firstSector = 0;
    std::uint64_t lastSector = 0; // inclusive
};

enum class GptStatus {
    Read,            // header and entries checked
    NoHeader,        // no "EFI PART" at LBA 1 nor in the last sector
    HeaderChecksum,  // neither header's checksum holds
    EntriesInvalid,  // entry size or count out of bounds, or the array past the disk
    EntriesChecksum, // the entry array's checksum fails: no entry is taken
};

struct GptTable
{
    GptStatus status = GptStatus::NoHeader;
    bool fromBackup = false;       // the primary header failed, the backup holds
    std::uint32_t recordedCrc = 0; // of the failed header or array
    std::uint32_t computedCrc = 0;
    std::vector<GptEntry> entries; // the entries in use
};

// The largest entry array read: 8192 entries of 128 bytes; the format asks
// for at least 16 KiB and tools write exactly that.
inline constexpr std::uint64_t MostGptArrayBytes = 1 << 20;

// True if the sector at LBA 1 of a disk with this sector size begins a GPT header.
bool hasGptHeader(const ByteSource &disk, std::uint32_t sectorBytes);

GptTable readGpt(const ByteSource &disk, std::uint32_t sectorBytes);

} // namespace image
