// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"

#include <algorithm>
#include <vector>

namespace image {

namespace {

constexpr int RdbSearchBlocks = 16;
constexpr std::size_t RdbBlockBytes = 512;
using Block = std::array<std::uint8_t, RdbBlockBytes>;

constexpr std::uint32_t EndOfList = 0xFFFFFFFF;
constexpr int MostPartitions = 128;

bool isBlock(std::span<const std::uint8_t> block, const char *id)
{
    return startsWith(block, 0, id, 4);
}

// The first SummedLongs longwords of a block add up to zero, modulo 2^32
// (summed in 64 bits: a block's 128 longwords cannot carry past them).
bool checksumHolds(std::span<const std::uint8_t> block)
{
    const std::uint32_t longs = be32(block, 4);
    if (longs < 3 || longs > block.size() / 4)
        return false;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < longs; ++i)
        sum += be32(block, 4 * std::size_t(i));
    return std::uint32_t(sum) == 0;
}

std::optional<std::size_t> rdbBlock(std::span<const std::uint8_t> start)
{
    for (std::size_t block = 0; block < RdbSearchBlocks; ++block) {
        const std::size_t at = block * RdbBlockBytes;
        if (at + RdbBlockBytes <= start.size() && isBlock(start.subspan(at), "RDSK")
            && checksumHolds(start.subspan(at, RdbBlockBytes)))
            return block;
    }
    return std::nullopt;
}

// The block whose "RDSK" the table's probe saw, when its checksum fails.
std::uint64_t firstRdsk(std::span<const std::uint8_t> start, std::size_t available)
{
    for (std::size_t block = 0; block < RdbSearchBlocks; ++block) {
        if ((block + 1) * RdbBlockBytes <= available
            && isBlock(start.subspan(block * RdbBlockBytes), "RDSK"))
            return block;
    }
    return 0;
}

void readPartitions(const ByteSource &file, std::uint32_t first, ContainerImage &image)
{
    std::vector<std::uint32_t> seen;
    for (std::uint32_t number = first; number != EndOfList;) {
        if (std::find(seen.begin(), seen.end(), number) != seen.end()
            || seen.size() == MostPartitions) {
            image.findings.push_back(
                Finding(FindingKind::MetadataLoop, std::uint64_t(number) * RdbBlockBytes));
            return;
        }
        seen.push_back(number);
        Block block = {};
        const std::uint64_t at = std::uint64_t(number) * RdbBlockBytes;
        if (!fitsWithin(at, block.size(), file.size()) || file.read(at, block) != ReadStatus::Ok) {
            image.findings.push_back(
                Finding(FindingKind::ContainerTablePastEnd, at + block.size(), file.size()));
            return;
        }
        if (!isBlock(block, "PART"))
            return;
        const int partition = int(seen.size());
        if (!checksumHolds(block))
            image.findings.push_back(
                Finding(FindingKind::RdbChecksum, number).ofPartition(partition));
        const std::uint32_t low = be32(block, 164);
        const std::uint32_t high = be32(block, 168);
        const calc::WholeGeometry geometry{high >= low ? high - low + 1 : 0, be32(block, 140),
                                           be32(block, 148)};
        image.geometries.push_back({GeometrySource::RdbPartition, geometry, SectorSize, partition});
        number = be32(block, 16);
    }
}

} // namespace

ContainerImage readRdb(const ByteSource &file, const OpenBeside &)
{
    std::array<std::uint8_t, RdbSearchBlocks *RdbBlockBytes> start = {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(file.size(), start.size()));
    ContainerImage image;
    image.format = Format::Hdf;
    image.diskBytes = file.size();
    image.disk = std::make_unique<OffsetSource>(file, 0, file.size());
    if (file.read(0, std::span(start).first(available)) != ReadStatus::Ok)
        return image;
    const auto found = rdbBlock(std::span(start).first(available));
    if (!found) {
        image.findings.push_back(Finding(FindingKind::RdbChecksum, firstRdsk(start, available)));
        return image;
    }
    const auto rdb = std::span(start).subspan(*found * RdbBlockBytes, RdbBlockBytes);
    image.variant = QStringLiteral("RDB");
    image.geometries.push_back(
        {GeometrySource::RdbHeader, {be32(rdb, 64), be32(rdb, 72), be32(rdb, 68)}});
    readPartitions(file, be32(rdb, 28), image);
    return image;
}

bool isBareHdf(const ByteSource &, const QString &suffix)
{
    return suffix == u"hdf";
}

ContainerImage readBareHdf(const ByteSource &file, const OpenBeside &)
{
    ContainerImage image;
    image.format = Format::Hdf;
    image.diskBytes = file.size();
    image.disk = std::make_unique<OffsetSource>(file, 0, file.size());
    return image;
}

} // namespace image
