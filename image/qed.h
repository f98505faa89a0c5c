// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// QEMU's QED format: a header, and two levels of tables (L1, L2) of u64
// cluster offsets; all fields little-endian.
namespace image {

bool isQed(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readQed(const ByteSource &file, const ImageFolder &where);

} // namespace image
