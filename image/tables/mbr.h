// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/bytes.h"

#include <optional>
#include <vector>

// The MBR partition table in a disk's first sector, the chain of logical
// partitions in an extended one, and the heads and sectors per track that
// their CHS addresses imply.
namespace image {

struct ChsAddress
{
    std::uint32_t cylinder = 0;
    std::uint32_t head = 0;
    std::uint32_t sector = 0; // counted from 1; 0: no address recorded

    // 1023/255/63 (FF FF FF): "beyond CHS", a marker for no geometry at all.
    bool beyondMarker() const { return cylinder == 1023 && head == 255 && sector == 63; }
    friend bool operator==(const ChsAddress &, const ChsAddress &) = default;
};

inline constexpr int PrimaryEntries = 4;
inline constexpr int FirstLogicalNumber = PrimaryEntries + 1;

struct PartitionEntry
{
    int number = 0; // 1 to 4 in the MBR, from 5 on for logical partitions
    bool logical = false;
    bool active = false; // boot flag 0x80
    std::uint8_t type = 0;
    ChsAddress first;
    ChsAddress last;
    std::uint64_t firstSector = 0; // LBA on the disk (a logical one's made absolute)
    std::uint64_t tableSector = 0; // the sector of its table: 0, or a logical one's EBR
    std::uint32_t sectorCount = 0;

    std::uint64_t lastSector() const { return firstSector + sectorCount - 1; }
    bool isExtended() const { return type == 0x05 || type == 0x0F || type == 0x85; }
    bool isGptProtective() const { return type == 0xEE; }
    bool holdsData() const { return !isExtended() && !isGptProtective() && sectorCount != 0; }
};

struct PartitionTable
{
    std::vector<PartitionEntry> entries; // the entries in use, by number
    bool gptProtective = false;

    const PartitionEntry *extended() const;
};

// The MBR's table of a sector that looks like one: 0x55 0xAA at its end,
// every boot flag 0x00 or 0x80, at least one entry in use and none that
// starts at sector 0 or is empty but typed.
std::optional<PartitionTable> parsePartitionTable(const Sector &sector);

// One entry (index 0 to 3) of a table sector as recorded, numbered index + 1,
// and whether every boot flag of the sector is 0x00 or 0x80.
PartitionEntry partitionEntryAt(const Sector &sector, int index);
bool partitionFlagsValid(const Sector &sector);

struct HeadsAndSectors
{
    std::uint32_t heads = 0;
    std::uint32_t sectors = 0;
    friend bool operator==(const HeadsAndSectors &, const HeadsAndSectors &) = default;
};

// How one CHS address stands to a geometry: as its LBA says, clamped to the
// geometry's last address 1023/(H-1)/S because the LBA lies beyond, the
// "beyond CHS" marker, not at all, or not recorded.
enum class ChsFit { Exact, Clamped, BeyondMarker, Differs, NotRecorded };

ChsFit chsFit(const ChsAddress &address, std::uint64_t lba, HeadsAndSectors geometry);

enum class ImpliedStatus { Found, Ambiguous, AllBeyondChs, FitsNoGeometry, NoAddresses };

struct ImpliedGeometry
{
    ImpliedStatus status = ImpliedStatus::NoAddresses;
    HeadsAndSectors geometry;          // when Found
    std::vector<HeadsAndSectors> fits; // every geometry that fits, by sectors then heads
};

// The heads (1 to 255) and sectors per track (1 to 63) for which every CHS
// address of the entries agrees with its LBA, exactly or clamped; a clamped
// address 1023/h/s is evidence of exactly h + 1 heads and s sectors.
ImpliedGeometry impliedGeometry(const std::vector<PartitionEntry> &entries);
inline ImpliedGeometry impliedGeometry(const PartitionTable &table)
{
    return impliedGeometry(table.entries);
}

} // namespace image
