// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

// Compressed clusters of a container, unpacked by Debian's zlib and libzstd.
namespace image {

enum class Compression {
    RawDeflate, // zlib's deflate without header or checksum, a window of 4 KiB
    Zstd,       // one or more zstd frames
};

// Fills into completely from the compressed bytes (which may carry padding
// after their end); false when they are damaged or make fewer bytes.
// Memory stays bounded by into's size whatever the bytes ask for.
bool decompress(Compression compression, std::span<const std::uint8_t> from,
                std::span<std::uint8_t> into);

} // namespace image
