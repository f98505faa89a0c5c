// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbr.h"

#include <algorithm>

namespace image {

namespace {

// Reads the four entries of an MBR, works out which heads and sectors per track their CHS
// addresses imply, and finds the first used entry of a GPT. The parsed table feeds the geometry
// search, which pairs each usable CHS address with its sector number and looks for a geometry that
// turns every one into the other. The GPT lookup stands apart: it reads the disk itself, in
// sectors of 512 bytes. No state is shared, and a failure comes back as an empty result or a
// status.
constexpr std::size_t TableAt = 446;
constexpr std::size_t EntryBytes = 16;
constexpr std::uint32_t MostHeads = 255;
constexpr std::uint32_t MostSectors = 63;
constexpr std::size_t GptEntryBytes = 128;
constexpr std::uint32_t MostGptEntriesRead = 128;
constexpr std::uint32_t LargestGptEntry = 4096;

// The middle byte holds the sector in its low six bits and the cylinder's bits 8 and 9 in its top
// two. The bytes FE FF FF give head 254, sector 63, cylinder 1023.
ChsAddress chsAt(const Sector &sector, std::size_t at)
{
    return {((std::uint32_t(sector[at + 1]) & 0xC0) << 2) | sector[at + 2], sector[at],
            std::uint32_t(sector[at + 1]) & 0x3F};
}

struct AddressAndLba
{
    ChsAddress chs;
    std::uint64_t lba;
};

std::vector<AddressAndLba> usableAddresses(const PartitionTable &table)
{
    std::vector<AddressAndLba> addresses;
    for (const PartitionEntry &entry : table.entries) {
        if (entry.isGptProtective() || entry.sectorCount == 0)
            continue;
        // Widened first, as start plus length may pass 32 bits; the check above keeps an empty
        // entry from giving a last sector before its first.
        const std::uint64_t last = std::uint64_t(entry.firstSector) + entry.sectorCount - 1;
        for (const AddressAndLba &address :
             {AddressAndLba{entry.first, entry.firstSector}, AddressAndLba{entry.last, last}}) {
            // Addresses beyond the reach of CHS say nothing of the geometry, and sectors count
            // from 1, so a 0 is no address.
            if (!address.chs.beyond() && address.chs.sector != 0)
                addresses.push_back(address);
        }
    }
    return addresses;
}

bool fits(const std::vector<AddressAndLba> &addresses, HeadsAndSectors geometry)
{
    return std::all_of(addresses.begin(), addresses.end(), [geometry](const AddressAndLba &a) {
        // With 255 heads and 63 sectors, cylinder 0, head 32, sector 33 is 32 x 63 + 33 - 1 =
        // 2048. The sector must not be 0 here, which usableAddresses sees to.
        const std::uint64_t lba
            = (std::uint64_t(a.chs.cylinder) * geometry.heads + a.chs.head) * geometry.sectors
              + a.chs.sector - 1;
        return a.chs.head < geometry.heads && a.chs.sector <= geometry.sectors && lba == a.lba;
    });
}

} // namespace

const PartitionEntry *PartitionTable::firstDataPartition() const
{
    // First in the table's order, not on the disk. The pointer leads into entries and lasts only
    // as long as they stay unchanged.
    for (const PartitionEntry &entry : entries) {
        if (!entry.isExtended() && !entry.isGptProtective() && entry.sectorCount != 0)
            return &entry;
    }
    return nullptr;
}

std::optional<PartitionTable> parsePartitionTable(const Sector &sector)
{
    if (!hasBootSignature(sector))
        return std::nullopt;
    PartitionTable table;
    for (int number = 1; number <= 4; ++number) {
        const std::size_t at = TableAt + std::size_t(number - 1) * EntryBytes;
        PartitionEntry entry;
        entry.number = number;
        entry.type = sector[at + 4];
        // Empty slots are skipped but still counted, so the entry in the third slot stays number
        // 3.
        if (entry.type == 0)
            continue;
        entry.first = chsAt(sector, at + 1);
        entry.last = chsAt(sector, at + 5);
        entry.firstSector = le32(sector, at + 8);
        entry.sectorCount = le32(sector, at + 12);
        table.gptProtective = table.gptProtective || entry.isGptProtective();
        table.entries.push_back(entry);
    }
    if (table.entries.empty())
        return std::nullopt;
    return table;
}

ImpliedGeometry impliedGeometry(const PartitionTable &table)
{
    const std::vector<AddressAndLba> addresses = usableAddresses(table);
    if (addresses.empty()) {
        // Tells a table whose partitions have no usable address from one without partitions to
        // judge.
        const bool anyEntry
            = std::any_of(table.entries.begin(), table.entries.end(), [](const PartitionEntry &e) {
                  return !e.isGptProtective() && e.sectorCount != 0;
              });
        return {anyEntry ? ImpliedStatus::AllBeyondChs : ImpliedStatus::NoAddresses, {}};
    }
    // The smallest geometry that has room for every address. A partition that ends on a cylinder's
    // end at head 254, sector 63 gives 255 and 63 at once, so the search below is often not
    // needed.
    HeadsAndSectors least;
    for (const AddressAndLba &a : addresses) {
        least.heads = std::max(least.heads, a.chs.head + 1);
        least.sectors = std::max(least.sectors, a.chs.sector);
    }
    if (fits(addresses, least))
        return {ImpliedStatus::Found, least};
    // Where the addresses leave the choice open, the most sectors per track
    // win: 63 is what BIOSes and partitioning tools have used for decades.
    for (std::uint32_t sectors = MostSectors; sectors >= least.sectors; --sectors) {
        // least.sectors is at least 1, so the outer countdown ends before the unsigned value could
        // wrap.
        for (std::uint32_t heads = least.heads; heads <= MostHeads; ++heads) {
            if (fits(addresses, {heads, sectors}))
                return {ImpliedStatus::Found, {heads, sectors}};
        }
    }
    return {ImpliedStatus::FitsNoGeometry, {}};
}

std::optional<GptPartition> firstGptPartition(const ByteSource &disk)
{
    Sector header = {};
    if (disk.read(SectorSize, header) != ReadStatus::Ok || !startsWith(header, 0, "EFI PART", 8))
        return std::nullopt;
    const std::uint64_t entriesSector = le64(header, 72);
    const std::uint32_t entries = std::min(le32(header, 80), MostGptEntriesRead);
    const std::uint32_t entrySize = le32(header, 84);
    // The limit on the sector also keeps the multiplication below from overflowing.
    if (entrySize < GptEntryBytes || entrySize > LargestGptEntry || entrySize % 8 != 0
        || entriesSector > disk.size() / SectorSize)
        return std::nullopt;
    std::array<std::uint8_t, GptEntryBytes> entry = {};
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (disk.read(entriesSector * SectorSize + std::uint64_t(i) * entrySize, entry)
            != ReadStatus::Ok)
            return std::nullopt;
        // An entry begins with its 16-byte type GUID, and all zeros mark it unused.
        const bool inUse = std::any_of(entry.begin(), entry.begin() + 16,
                                       [](std::uint8_t byte) { return byte != 0; });
        if (inUse)
            return GptPartition{int(i) + 1, le64(entry, 32)};
    }
    return std::nullopt;
}

} // namespace image
