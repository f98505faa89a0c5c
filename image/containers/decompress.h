// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

// Compressed clusters of a container, unpacked by Debian's zlib and libzstd.
namespace image {

enum class Compression {
    RawDeflate, // deflate without header or checksum (qcow2's clusters, CHD's hunks)
    Zlib,       // deflate in zlib's header and checksum (VMDK's grains)
    Zstd,       // one or more zstd frames
};

// One rule for every container: the bytes make exactly into's size, no
// fewer and no more (a stream ends there), and what follows the stream's end
// is padding. False when they are damaged, end early or run on.
// Memory stays bounded by into's size whatever the bytes ask for.
bool decompress(Compression compression, std::span<const std::uint8_t> from,
                std::span<std::uint8_t> into);

} // namespace image
