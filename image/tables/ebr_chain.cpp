// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tables/ebr_chain.h"

#include <algorithm>

namespace image {

namespace {

// The EBR at sector ebr, or how the chain ends there.
std::optional<ChainEnd> readEbr(const ByteSource &disk, std::uint32_t sectorBytes,
                                std::uint64_t ebr, Sector &bytes)
{
    if (ebr >= disk.size() / sectorBytes || disk.read(ebr * sectorBytes, bytes) != ReadStatus::Ok)
        return ChainEnd::Unreadable;
    if (!hasBootSignature(bytes) || !partitionFlagsValid(bytes))
        return ChainEnd::NotAnEbr;
    return std::nullopt;
}

} // namespace

ExtendedChain readExtendedChain(const ByteSource &disk, std::uint32_t sectorBytes,
                                const PartitionEntry &extended)
{
    ExtendedChain chain;
    std::uint64_t ebr = extended.firstSector;
    for (int number = FirstLogicalNumber;; ++number) {
        const auto seen = std::find_if(chain.ebrs.begin(), chain.ebrs.end(),
                                       [ebr](const Ebr &e) { return e.sector == ebr; });
        if (seen != chain.ebrs.end()) {
            chain.end = ChainEnd::Loop;
            chain.faultSector = ebr;
            break;
        }
        if (int(chain.ebrs.size()) == MostChainLinks) {
            chain.end = ChainEnd::TooLong;
            chain.faultSector = ebr;
            break;
        }
        Ebr read;
        read.sector = ebr;
        if (const auto end = readEbr(disk, sectorBytes, ebr, read.bytes)) {
            chain.end = *end;
            chain.faultSector = ebr;
            break;
        }
        PartitionEntry logical = partitionEntryAt(read.bytes, 0);
        if (logical.type != 0 && logical.sectorCount != 0) {
            logical.number = number;
            logical.logical = true;
            logical.firstSector += ebr;
            logical.tableSector = ebr;
            read.logical = logical;
            chain.logical.push_back(logical);
        }
        const PartitionEntry link = partitionEntryAt(read.bytes, 1);
        const bool linked = link.isExtended() && link.sectorCount != 0;
        if (linked)
            read.link = link;
        chain.ebrs.push_back(read);
        if (!linked)
            break;
        ebr = extended.firstSector + link.firstSector;
    }
    return chain;
}

} // namespace image
