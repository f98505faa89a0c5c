// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// The disk images of PC-98 emulators: HDI (a header without magic, known by
// its extension or by fields that match the file) and NHD ("T98HDDIMAGE.R0");
// all fields little-endian.
namespace image {

bool isNhd(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readNhd(const ByteSource &file, const ImageFolder &where);
std::optional<ContainerImage> readHdi(const ByteSource &file, const ImageFolder &where);

} // namespace image
