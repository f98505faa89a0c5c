// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_source.h"
#include "bytes.h"

#include <optional>
#include <vector>

// The MBR partition table in a disk's first sector: its four entries, the
// heads and sectors per track that their CHS addresses imply, and whether it
// is only the protective MBR of a GPT disk (whose first partition is then
// found through the GPT header).
namespace image {

struct ChsAddress
{
    std::uint32_t cylinder = 0;
    std::uint32_t head = 0;
    std::uint32_t sector = 0; // counted from 1

    // 1023/254/63 or 1023/255/63: the address lies beyond what CHS can hold.
    bool beyond() const { return cylinder == 1023 && head >= 254 && sector == 63; }
};

struct PartitionEntry
{
    int number = 0; // 1 to 4
    std::uint8_t type = 0;
    ChsAddress first;
    ChsAddress last;
    std::uint32_t firstSector = 0; // LBA
    std::uint32_t sectorCount = 0;

    bool isExtended() const { return type == 0x05 || type == 0x0F || type == 0x85; }
    bool isGptProtective() const { return type == 0xEE; }
};

struct PartitionTable
{
    std::vector<PartitionEntry> entries; // the entries in use, by number
    bool gptProtective = false;

    // The first partition that holds a file system (not extended, not GPT).
    const PartitionEntry *firstDataPartition() const;
};

// The MBR's table of a sector that ends in 0x55 0xAA and has at least one entry in use.
std::optional<PartitionTable> parsePartitionTable(const Sector &sector);

struct HeadsAndSectors
{
    std::uint32_t heads = 0;
    std::uint32_t sectors = 0;
    friend bool operator==(const HeadsAndSectors &, const HeadsAndSectors &) = default;
};

enum class ImpliedStatus { Found, AllBeyondChs, FitsNoGeometry, NoAddresses };

struct ImpliedGeometry
{
    ImpliedStatus status = ImpliedStatus::NoAddresses;
    HeadsAndSectors geometry;
};

// The heads and sectors per track for which every CHS address of the table
// (other than the "beyond CHS" ones) agrees with its LBA field; the last
// head and sector in use are tried first, as partitioning tools do.
ImpliedGeometry impliedGeometry(const PartitionTable &table);

struct GptPartition
{
    int number = 0; // counted from 1
    std::uint64_t firstSector = 0;
};

// The first partition in use that the GPT header at sector 1 lists; a few
// entries are read, at most 128.
std::optional<GptPartition> firstGptPartition(const ByteSource &disk);

} // namespace image
