// SPDX-License-Identifier: GPL-3.0-or-later
#include "hdx.h"

#include "bytes.h"

namespace image {

namespace {

constexpr std::uint64_t Magic = 0xD778A82044445459;
constexpr std::size_t HeaderBytes = 0x28;

} // namespace

bool isHdx(std::span<const std::uint8_t> start)
{
    return start.size() >= 8 && le64(start, 0) == Magic;
}

std::optional<ContainerImage> readHdx(const ByteSource &file, const ImageFolder &)
{
    std::array<std::uint8_t, HeaderBytes> header = {};
    if (file.size() < header.size() || file.read(0, header) != ReadStatus::Ok || !isHdx(header))
        return std::nullopt;
    ContainerImage image;
    image.sectorBytes = le32(header, 0x10);
    const calc::WholeGeometry geometry{le32(header, 0x1C), le32(header, 0x18), le32(header, 0x14)};
    image.geometries.push_back({GeometrySource::HdxHeader, geometry, image.sectorBytes});
    image.diskBytes = file.size() - HeaderBytes;
    if (image.sectorBytes != SectorSize)
        image.findings.push_back(Finding(FindingKind::ContainerSectorBytes, image.sectorBytes));
    image.disk = std::make_unique<OffsetSource>(file, HeaderBytes, image.diskBytes);
    return image;
}

} // namespace image
