// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tables/gpt.h"

#include "image/bytes.h"
#include "image/containers/crc32.h"

#include <algorithm>

namespace image {

namespace {

constexpr std::size_t HeaderCrcAt = 16;
constexpr std::uint32_t SmallestHeader = 92;
constexpr std::uint32_t SmallestEntry = 128;
constexpr std::uint32_t LargestEntry = 4096;
constexpr std::size_t ChunkBytes = 4096;

using HeaderBytes = std::array<std::uint8_t, 4096>; // the largest sector read

struct Header
{
    std::uint64_t entriesSector = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t entryBytes = 0;
    std::uint32_t entriesCrc = 0;
};

bool readSignature(const ByteSource &disk, std::uint64_t offset)
{
    std::array<std::uint8_t, 8> signature = {};
    return disk.read(offset, signature) == ReadStatus::Ok
           && startsWith(signature, 0, "EFI PART", signature.size());
}

// The header in the sector at lba if its checksum holds; the checksums of
// a failed header in table.
std::optional<Header> readHeader(const ByteSource &disk, std::uint32_t sectorBytes,
                                 std::uint64_t lba, GptTable &table)
{
    HeaderBytes bytes = {};
    const std::span<std::uint8_t> sector = std::span(bytes).first(sectorBytes);
    if (lba > disk.size() / sectorBytes || disk.read(lba * sectorBytes, sector) != ReadStatus::Ok
        || !startsWith(sector, 0, "EFI PART", 8))
        return std::nullopt;
    const std::uint32_t size = le32(sector, 12);
    if (size < SmallestHeader || size > sectorBytes) {
        table.status = GptStatus::HeaderChecksum;
        return std::nullopt;
    }
    const std::uint32_t recorded = le32(sector, HeaderCrcAt);
    std::fill_n(sector.begin() + HeaderCrcAt, 4, std::uint8_t(0));
    const std::uint32_t computed = crc32(sector.first(size));
    if (recorded != computed) {
        table.status = GptStatus::HeaderChecksum;
        table.recordedCrc = recorded;
        table.computedCrc = computed;
        return std::nullopt;
    }
    return Header{le64(sector, 72), le32(sector, 80), le32(sector, 84), le32(sector, 88)};
}

bool entriesFit(const ByteSource &disk, std::uint32_t sectorBytes, const Header &header)
{
    const std::uint64_t arrayBytes = std::uint64_t(header.entryCount) * header.entryBytes;
    return header.entryBytes >= SmallestEntry && header.entryBytes <= LargestEntry
           && header.entryBytes % 8 == 0 && arrayBytes <= MostGptArrayBytes
           && header.entriesSector <= disk.size() / sectorBytes
           && fitsWithin(header.entriesSector * sectorBytes, arrayBytes, disk.size());
}

GptEntry entryAt(std::span<const std::uint8_t> bytes, int number)
{
    GptEntry entry;
    entry.number = number;
    std::copy_n(bytes.begin(), entry.type.size(), entry.type.begin());
    entry.firstSector = le64(bytes, 32);
    entry.lastSector = le64(bytes, 40);
    return entry;
}

// The entry array read in pieces, its checksum continued over each.
void readEntries(const ByteSource &disk, std::uint32_t sectorBytes, const Header &header,
                 GptTable &table)
{
    if (!entriesFit(disk, sectorBytes, header)) {
        table.status = GptStatus::EntriesInvalid;
        return;
    }
    std::array<std::uint8_t, ChunkBytes> chunk = {};
    const std::size_t perChunk = ChunkBytes / header.entryBytes;
    std::uint64_t offset = header.entriesSector * sectorBytes;
    std::uint32_t crc = 0;
    std::vector<GptEntry> entries;
    for (std::uint32_t done = 0; done < header.entryCount;) {
        const std::size_t count = std::min<std::size_t>(perChunk, header.entryCount - done);
        const std::span<std::uint8_t> piece = std::span(chunk).first(count * header.entryBytes);
        if (disk.read(offset, piece) != ReadStatus::Ok) {
            table.status = GptStatus::EntriesInvalid;
            return;
        }
        crc = crc32(piece, crc);
        for (std::size_t i = 0; i < count; ++i) {
            const auto bytes = std::span<const std::uint8_t>(piece).subspan(i * header.entryBytes,
                                                                            SmallestEntry);
            if (std::any_of(bytes.begin(), bytes.begin() + 16, [](std::uint8_t b) { return b; }))
                entries.push_back(entryAt(bytes, int(done + i) + 1));
        }
        offset += piece.size();
        done += std::uint32_t(count);
    }
    if (crc != header.entriesCrc) {
        table.status = GptStatus::EntriesChecksum;
        table.recordedCrc = header.entriesCrc;
        table.computedCrc = crc;
        return;
    }
    table.status = GptStatus::Read;
    table.entries = std::move(entries);
}

} // namespace

bool hasGptHeader(const ByteSource &disk, std::uint32_t sectorBytes)
{
    return readSignature(disk, sectorBytes);
}

GptTable readGpt(const ByteSource &disk, std::uint32_t sectorBytes)
{
    GptTable table;
    auto header = readHeader(disk, sectorBytes, 1, table);
    if (!header && disk.size() / sectorBytes > 2) {
        GptTable backup;
        header = readHeader(disk, sectorBytes, disk.size() / sectorBytes - 1, backup);
        table.fromBackup = header.has_value();
    }
    if (header)
        readEntries(disk, sectorBytes, *header, table);
    return table;
}

} // namespace image
