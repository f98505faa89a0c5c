// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// 86Box's HDX format: a 40-byte header with the geometry, then the disk;
// all fields little-endian.
namespace image {

bool isHdx(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readHdx(const ByteSource &file, const ImageFolder &where);

} // namespace image
