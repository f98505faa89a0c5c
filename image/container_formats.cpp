// SPDX-License-Identifier: GPL-3.0-or-later
#include "container_formats.h"

#include "chd.h"
#include "hdx.h"
#include "pc98.h"
#include "qed.h"
#include "rdb.h"
#include "vdi.h"
#include "vhdx.h"
#include "vmdk.h"

#include <array>

namespace image {

namespace {

using Reader = std::optional<ContainerImage> (*)(const ByteSource &, const ImageFolder &);

struct Row
{
    Format format;
    Reader read; // nullopt unless the file is of this format
};

// Signatures first; HDI and a bare .hdf, which have none, last.
constexpr std::array<Row, 10> Formats = {{
    {Format::Vmdk, readVmdk},
    {Format::Vdi, readVdi},
    {Format::Vhdx, readVhdx},
    {Format::Qed, readQed},
    {Format::Chd, readChd},
    {Format::Nhd, readNhd},
    {Format::Hdx, readHdx},
    {Format::Hdf, readRdb},
    {Format::Hdi, readHdi},
    {Format::Hdf, readBareHdf},
}};

} // namespace

std::optional<FoundContainer> readEmulatorContainer(const ByteSource &file,
                                                    const ImageFolder &where)
{
    for (const Row &row : Formats) {
        if (auto image = row.read(file, where))
            return FoundContainer{row.format, std::move(*image)};
    }
    return std::nullopt;
}

} // namespace image
