// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tables/mbr.h"

#include <algorithm>

namespace image {

namespace {

constexpr std::size_t TableAt = 446;
constexpr std::size_t EntryBytes = 16;
constexpr std::uint8_t Active = 0x80;
constexpr std::uint32_t MostHeads = calc::BiosChsLimit.heads;
constexpr std::uint32_t MostSectors = calc::BiosChsLimit.sectors;
constexpr std::uint32_t LastCylinder = calc::BiosChsLimit.cylinders - 1;

ChsAddress chsAt(const Sector &sector, std::size_t at)
{
    return {((std::uint32_t(sector[at + 1]) & 0xC0) << 2) | sector[at + 2], sector[at],
            std::uint32_t(sector[at + 1]) & 0x3F};
}

PartitionEntry entryAt(const Sector &sector, int index)
{
    const std::size_t at = TableAt + std::size_t(index) * EntryBytes;
    PartitionEntry entry;
    entry.number = index + 1;
    entry.active = sector[at] == Active;
    entry.type = sector[at + 4];
    entry.first = chsAt(sector, at + 1);
    entry.last = chsAt(sector, at + 5);
    entry.firstSector = le32(sector, at + 8);
    entry.sectorCount = le32(sector, at + 12);
    return entry;
}

bool bootFlagsValid(const Sector &sector)
{
    for (int index = 0; index < PrimaryEntries; ++index) {
        const std::uint8_t flag = sector[TableAt + std::size_t(index) * EntryBytes];
        if (flag != 0 && flag != Active)
            return false;
    }
    return true;
}

struct AddressAndLba
{
    ChsAddress chs;
    std::uint64_t lba;
};

std::vector<AddressAndLba> addressesOf(const std::vector<PartitionEntry> &entries)
{
    std::vector<AddressAndLba> addresses;
    for (const PartitionEntry &entry : entries) {
        if (entry.isGptProtective() || entry.sectorCount == 0)
            continue;
        for (const AddressAndLba &address : {AddressAndLba{entry.first, entry.firstSector},
                                             AddressAndLba{entry.last, entry.lastSector()}}) {
            if (!address.chs.beyondMarker() && address.chs.sector != 0)
                addresses.push_back(address);
        }
    }
    return addresses;
}

bool fitsAll(const std::vector<AddressAndLba> &addresses, HeadsAndSectors geometry)
{
    return std::all_of(addresses.begin(), addresses.end(), [geometry](const AddressAndLba &a) {
        const ChsFit fit = chsFit(a.chs, a.lba, geometry);
        return fit == ChsFit::Exact || fit == ChsFit::Clamped;
    });
}

} // namespace

const PartitionEntry *PartitionTable::extended() const
{
    for (const PartitionEntry &entry : entries) {
        if (entry.isExtended() && entry.sectorCount != 0)
            return &entry;
    }
    return nullptr;
}

std::optional<PartitionTable> parsePartitionTable(const Sector &sector)
{
    if (!hasBootSignature(sector) || !bootFlagsValid(sector))
        return std::nullopt;
    PartitionTable table;
    for (int index = 0; index < PrimaryEntries; ++index) {
        const PartitionEntry entry = entryAt(sector, index);
        if (entry.type == 0)
            continue;
        if (entry.firstSector == 0 || entry.sectorCount == 0)
            return std::nullopt;
        table.gptProtective = table.gptProtective || entry.isGptProtective();
        table.entries.push_back(entry);
    }
    if (table.entries.empty())
        return std::nullopt;
    return table;
}

PartitionEntry partitionEntryAt(const Sector &sector, int index)
{
    return entryAt(sector, index);
}

bool partitionFlagsValid(const Sector &sector)
{
    return bootFlagsValid(sector);
}

ChsFit chsFit(const ChsAddress &address, std::uint64_t lba, HeadsAndSectors geometry)
{
    if (address.sector == 0)
        return ChsFit::NotRecorded;
    const std::uint64_t chsSectors
        = std::uint64_t(calc::BiosChsLimit.cylinders) * geometry.heads * geometry.sectors;
    if (address.beyondMarker())
        return ChsFit::BeyondMarker;
    const std::uint64_t chsLba
        = (std::uint64_t(address.cylinder) * geometry.heads + address.head) * geometry.sectors
          + address.sector - 1;
    if (address.head < geometry.heads && address.sector <= geometry.sectors && chsLba == lba)
        return ChsFit::Exact;
    if (address.cylinder == LastCylinder && address.head + 1 == geometry.heads
        && address.sector == geometry.sectors && lba >= chsSectors)
        return ChsFit::Clamped;
    return ChsFit::Differs;
}

ImpliedGeometry impliedGeometry(const std::vector<PartitionEntry> &entries)
{
    const std::vector<AddressAndLba> addresses = addressesOf(entries);
    if (addresses.empty()) {
        const bool anyEntry
            = std::any_of(entries.begin(), entries.end(), [](const PartitionEntry &e) {
                  return !e.isGptProtective() && e.sectorCount != 0
                         && (e.first.beyondMarker() || e.last.beyondMarker());
              });
        return {anyEntry ? ImpliedStatus::AllBeyondChs : ImpliedStatus::NoAddresses, {}, {}};
    }
    ImpliedGeometry implied;
    for (std::uint32_t sectors = 1; sectors <= MostSectors; ++sectors) {
        for (std::uint32_t heads = 1; heads <= MostHeads; ++heads) {
            if (fitsAll(addresses, {heads, sectors}))
                implied.fits.push_back({heads, sectors});
        }
    }
    if (implied.fits.empty()) {
        implied.status = ImpliedStatus::FitsNoGeometry;
    } else if (implied.fits.size() == 1) {
        implied.status = ImpliedStatus::Found;
        implied.geometry = implied.fits.front();
    } else {
        implied.status = ImpliedStatus::Ambiguous;
    }
    return implied;
}

} // namespace image
