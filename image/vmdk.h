// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// VMware's VMDK format: a text descriptor (alone, or inside a sparse file)
// that lists the extents making up the disk; sparse extents ("KDMV") with
// their grain directory and tables, grains deflated in stream-optimized
// files; the older "COWD" sparse files. All fields little-endian.
namespace image {

// What a descriptor says, read from its text.
struct VmdkExtent
{
    QString access; // RW, RDONLY, NOACCESS
    std::uint64_t sectors = 0;
    QString type; // FLAT, SPARSE, ZERO, VMFS, ...
    QString file;
    std::uint64_t offset = 0; // sectors into a flat file
};

struct VmdkDescriptor
{
    QString createType;
    QString parentHint;
    std::vector<VmdkExtent> extents;
    std::optional<calc::WholeGeometry> geometry;
    std::optional<calc::WholeGeometry> biosGeometry;
    bool cutShort = false; // more lines or bytes than are read
};

inline constexpr std::size_t VmdkLongestDescriptor = 64 << 10;
inline constexpr int VmdkMostDescriptorLines = 2048;

VmdkDescriptor parseVmdkDescriptor(std::span<const std::uint8_t> text);

} // namespace image
