// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"

namespace image {

namespace {

constexpr std::size_t HeaderBytes = 0x28;

} // namespace

ContainerImage readHdx(const ByteSource &file, const OpenBeside &)
{
    std::array<std::uint8_t, HeaderBytes> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok)
        return cutShort(Format::Hdx, HeaderBytes, file.size());
    ContainerImage image;
    image.format = Format::Hdx;
    image.sectorBytes = le32(header, 0x10);
    const calc::WholeGeometry geometry{le32(header, 0x1C), le32(header, 0x18), le32(header, 0x14)};
    image.geometries.push_back({GeometrySource::HdxHeader, geometry, image.sectorBytes});
    const std::uint64_t dataBytes = file.size() - HeaderBytes;
    image.diskBytes = dataBytes;
    if (image.sectorBytes != SectorSize)
        image.findings.push_back(Finding(FindingKind::ContainerSectorBytes, image.sectorBytes));
    image.disk = std::make_unique<OffsetSource>(file, HeaderBytes, dataBytes);
    return image;
}

} // namespace image
