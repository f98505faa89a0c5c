// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

#include <optional>

// Hyper-V's VHDX format: two headers and two region tables (CRC-32C), the
// metadata region with the disk's sizes, and the block allocation table;
// all fields little-endian, GUIDs in their mixed-endian form.
namespace image {

bool isVhdx(std::span<const std::uint8_t> start);
std::optional<ContainerImage> readVhdx(const ByteSource &file, const ImageFolder &where);

// CRC-32C (Castagnoli) of bytes, as VHDX headers and region tables carry it.
std::uint32_t crc32c(std::span<const std::uint8_t> bytes);

} // namespace image
