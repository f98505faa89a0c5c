// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/tables/mbr.h"

#include <vector>

// The chain of EBRs in an extended partition, walked once for every reader:
// each EBR's place and bytes, the logical partition it holds (counted from
// itself) and its link to the next (counted from the extended partition's
// start), and how the chain ended. The inspection reports the end, the
// mended copy refuses a chain that did not end Complete.
namespace image {

enum class ChainEnd { Complete, Loop, TooLong, Unreadable, NotAnEbr };

struct Ebr
{
    std::uint64_t sector = 0; // where it lies, in sectors of the walk's size
    Sector bytes = {};
    std::optional<PartitionEntry> logical; // first sector made absolute
    std::optional<PartitionEntry> link;    // as recorded: counted from the extended start
};

struct ExtendedChain
{
    std::vector<PartitionEntry> logical;
    std::vector<Ebr> ebrs;
    ChainEnd end = ChainEnd::Complete;
    std::uint64_t faultSector = 0; // the EBR where the chain broke
};

inline constexpr int MostChainLinks = 128;

// At most MostChainLinks EBRs, each read once; logical partitions are
// numbered from FirstLogicalNumber.
ExtendedChain readExtendedChain(const ByteSource &disk, std::uint32_t sectorBytes,
                                const PartitionEntry &extended);

} // namespace image
