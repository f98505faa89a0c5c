// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc98.h"

#include "bytes.h"

namespace image {

namespace {

constexpr char NhdMagic[] = "T98HDDIMAGE.R0";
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
        image.findings.push_back(
            Finding(FindingKind::ContainerTablePastEnd, headerBytes + dataBytes, file.size()));
    if (image.sectorBytes != SectorSize)
        image.findings.push_back(Finding(FindingKind::ContainerSectorBytes, image.sectorBytes));
    image.disk = std::make_unique<OffsetSource>(file, headerBytes, std::min(present, dataBytes));
}

} // namespace

bool isNhd(std::span<const std::uint8_t> start)
{
    return startsWith(start, 0, NhdMagic, sizeof(NhdMagic) - 1);
}

std::optional<ContainerImage> readNhd(const ByteSource &file, const ImageFolder &)
{
    std::array<std::uint8_t, NhdHeaderBytes> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok || !isNhd(header))
        return std::nullopt;
    ContainerImage image;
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
    takeData(file, headerBytes, geometry.sectorCount() * image.sectorBytes, image);
    return image;
}

// An HDI header is taken for one when the file is called so, or when its
// data size is C x H x S x sector size and header and data fill the file.
std::optional<ContainerImage> readHdi(const ByteSource &file, const ImageFolder &where)
{
    std::array<std::uint8_t, HdiHeaderBytes> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok)
        return std::nullopt;
    const std::uint32_t headerBytes = le32(header, 8);
    const std::uint32_t dataBytes = le32(header, 12);
    const std::uint32_t sectorBytes = le32(header, 16);
    const calc::WholeGeometry geometry{le32(header, 28), le32(header, 24), le32(header, 20)};
    const std::uint64_t geometryBytes = geometry.sectorCount() * sectorBytes;
    const bool plausible = headerBytes >= HdiHeaderBytes && headerBytes <= LargestHeader
                           && plausibleSectorBytes(sectorBytes) && geometry.sectorCount() != 0;
    const bool fillsFile = plausible && geometryBytes == dataBytes
                           && std::uint64_t(headerBytes) + dataBytes == file.size();
    if (!fillsFile && !(where.suffix() == u"hdi" && plausible))
        return std::nullopt;
    ContainerImage image;
    image.sectorBytes = sectorBytes;
    image.geometries.push_back({GeometrySource::HdiHeader, geometry, sectorBytes});
    if (geometryBytes != dataBytes)
        image.findings.push_back(Finding(FindingKind::HdiDataSize, dataBytes, geometryBytes));
    takeData(file, headerBytes, dataBytes, image);
    return image;
}

} // namespace image
