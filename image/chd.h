// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// MAME's CHD format, versions 1 to 5: a header, a map of hunks (in v5
// compressed files itself Huffman-coded), hunks stored, deflated, LZMA- or
// FLAC-coded, and a chain of metadata entries whose 'GDDD' entry holds the
// hard disk's geometry. All fields big-endian.
namespace image {

bool isChd(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readChd(const ByteSource &file, const ImageFolder &where);

} // namespace image
