// SPDX-License-Identifier: GPL-3.0-or-later
#include "chd.h"

#include "bytes.h"

namespace image {

bool isChd(std::span<const std::uint8_t> start)
{
    return startsWith(start, 0, "MComprHD", 8);
}

std::optional<ContainerImage> readChd(const ByteSource &, const ImageFolder &)
{
    return std::nullopt;
}

} // namespace image
