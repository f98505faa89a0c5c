// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// VirtualBox's VDI format: a header after a line of text, a block map of
// u32 entries and the blocks; all fields little-endian.
namespace image {

bool isVdi(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readVdi(const ByteSource &file, const ImageFolder &where);

} // namespace image
