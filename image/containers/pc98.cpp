// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"

namespace image {

namespace {

constexpr std::size_t NhdHeaderBytes = 0x120;
constexpr std::size_t HdiHeaderBytes = 32;
constexpr std::uint32_t LargestHeader = 1 << 20;

bool plausibleSectorBytes(std::uint32_t bytes)
{
    return bytes == 256 || bytes == 512 || bytes == 1024 || bytes == 2048;
}

// The data after a header of headerBytes; what the file lacks is a finding.
void takeData(const ByteSource &file, std::uint64_t headerBytes, std::uint64_t dataBytes,
              ContainerImage &image)
{
    image.diskBytes = dataBytes;
    const std::uint64_t present = headerBytes < file.size() ? file.size() - headerBytes : 0;
    if (present < dataBytes)
        image.findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                         saturatedAdd(headerBytes, dataBytes), file.size()));
    if (image.sectorBytes != SectorSize)
        image.findings.push_back(Finding(FindingKind::ContainerSectorBytes, image.sectorBytes));
    image.disk = std::make_unique<OffsetSource>(file, headerBytes, std::min(present, dataBytes));
}

struct HdiHeader
{
    std::uint32_t headerBytes = 0;
    std::uint32_t dataBytes = 0;
    std::uint32_t sectorBytes = 0;
    calc::WholeGeometry geometry;

    // Past 2^64 bytes a geometry matches no data size.
    std::uint64_t geometryBytes() const
    {
        return checkedGeometryBytes(geometry, sectorBytes).value_or(~std::uint64_t(0));
    }
    bool plausible() const
    {
        const auto bytes = checkedGeometryBytes(geometry, sectorBytes);
        return headerBytes >= HdiHeaderBytes && headerBytes <= LargestHeader
               && plausibleSectorBytes(sectorBytes) && bytes && *bytes != 0;
    }
};

std::optional<HdiHeader> readHdiHeader(const ByteSource &file)
{
    std::array<std::uint8_t, HdiHeaderBytes> bytes = {};
    if (file.size() < bytes.size() || file.read(0, bytes) != ReadStatus::Ok)
        return std::nullopt;
    return HdiHeader{le32(bytes, 8),
                     le32(bytes, 12),
                     le32(bytes, 16),
                     {le32(bytes, 28), le32(bytes, 24), le32(bytes, 20)}};
}

} // namespace

ContainerImage readNhd(const ByteSource &file, const OpenBeside &)
{
    std::array<std::uint8_t, NhdHeaderBytes> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok)
        return cutShort(Format::Nhd, NhdHeaderBytes, file.size());
    ContainerImage image;
    image.format = Format::Nhd;
    const std::uint32_t headerBytes = le32(header, 0x110);
    const calc::WholeGeometry geometry{le32(header, 0x114), le16(header, 0x118),
                                       le16(header, 0x11A)};
    image.sectorBytes = le16(header, 0x11C);
    image.geometries.push_back({GeometrySource::NhdHeader, geometry, image.sectorBytes});
    if (headerBytes < NhdHeaderBytes || headerBytes > LargestHeader
        || !plausibleSectorBytes(image.sectorBytes)) {
        image.findings.push_back(
            Finding(FindingKind::ContainerHeaderInvalid, headerBytes).at(0x110));
        return image;
    }
    takeData(file, headerBytes,
             checkedGeometryBytes(geometry, image.sectorBytes).value_or(~std::uint64_t(0)), image);
    return image;
}

// An HDI header is taken for one when the file is called so, or when its
// data size is C x H x S x sector size and header and data fill the file.
bool isHdi(const ByteSource &file, const QString &suffix)
{
    const auto header = readHdiHeader(file);
    if (!header || !header->plausible())
        return false;
    return suffix == u"hdi"
           || (header->geometryBytes() == header->dataBytes
               && std::uint64_t(header->headerBytes) + header->dataBytes == file.size());
}

ContainerImage readHdi(const ByteSource &file, const OpenBeside &)
{
    const auto header = readHdiHeader(file);
    if (!header)
        return cutShort(Format::Hdi, HdiHeaderBytes, file.size());
    const std::uint32_t dataBytes = header->dataBytes;
    const std::uint32_t sectorBytes = header->sectorBytes;
    const calc::WholeGeometry &geometry = header->geometry;
    const std::uint64_t geometryBytes = header->geometryBytes();
    ContainerImage image;
    image.format = Format::Hdi;
    image.sectorBytes = sectorBytes;
    image.geometries.push_back({GeometrySource::HdiHeader, geometry, sectorBytes});
    if (geometryBytes != dataBytes)
        image.findings.push_back(Finding(FindingKind::HdiDataSize, dataBytes, geometryBytes));
    takeData(file, header->headerBytes, dataBytes, image);
    return image;
}

} // namespace image
