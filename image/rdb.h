// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// The hard-disk files of Amiga emulators (.hdf): a Rigid Disk Block
// ("RDSK", in one of the first 16 blocks) with the drive's geometry and a
// chain of PART blocks, each with its own surfaces and blocks per track;
// or, without an RDB, one bare file system that records no geometry. All
// fields big-endian.
namespace image {

inline constexpr int RdbSearchBlocks = 16;
inline constexpr std::size_t RdbBlockBytes = 512;

bool hasRdb(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readRdb(const ByteSource &file, const ImageFolder &where);
// An .hdf without an RDB: known only by its extension.
std::optional<ContainerImage> readBareHdf(const ByteSource &file, const ImageFolder &where);

} // namespace image
