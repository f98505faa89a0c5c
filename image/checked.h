// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <cstdint>
#include <optional>

// Offsets computed from a file's fields: a sum or product that does not fit
// in 64 bits is no offset at all, never a wrapped one.
namespace image {

inline std::optional<std::uint64_t> checkedAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

inline std::optional<std::uint64_t> checkedMultiply(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

// a + b for a finding's figure: the largest count where the sum does not fit.
inline std::uint64_t saturatedAdd(std::uint64_t a, std::uint64_t b)
{
    return checkedAdd(a, b).value_or(~std::uint64_t(0));
}

// base + count × size, if it fits.
inline std::optional<std::uint64_t> checkedOffset(std::uint64_t base, std::uint64_t count,
                                                  std::uint64_t size)
{
    const auto step = checkedMultiply(count, size);
    return step ? checkedAdd(base, *step) : std::nullopt;
}

// C x H x S x sectorBytes of a geometry read from a file (three 32-bit
// fields: up to 2^96 sectors), if it fits.
inline std::optional<std::uint64_t> checkedGeometryBytes(const calc::WholeGeometry &geometry,
                                                         std::uint64_t sectorBytes)
{
    const auto tracks = checkedMultiply(geometry.cylinders, geometry.heads);
    const auto sectors = tracks ? checkedMultiply(*tracks, geometry.sectors) : std::nullopt;
    return sectors ? checkedMultiply(*sectors, sectorBytes) : std::nullopt;
}

} // namespace image
