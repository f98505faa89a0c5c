// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"
#include "inspection.h"

#include <optional>

// The containers that emulators and virtual machines keep disks in, found
// through one table: formats with a signature first, then those without
// one (HDI, an .hdf without RDB), tried by extension and header fields.
namespace image {

struct FoundContainer
{
    Format format = Format::Raw;
    ContainerImage image;
};

std::optional<FoundContainer> readEmulatorContainer(const ByteSource &file,
                                                    const ImageFolder &where);

} // namespace image
