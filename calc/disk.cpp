// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/disk.h"

#include <algorithm>

namespace calc {

WholeGeometry vhdGeometry(std::uint64_t sectors)
{
    constexpr std::uint64_t MaxCylinders = VhdLargestRuleGeometry.cylinders;
    const std::uint64_t total = std::min(sectors, VhdLargestRuleGeometry.sectorCount());
    std::uint64_t perTrack = 0;
    std::uint64_t heads = 0;
    std::uint64_t cylinderHeads = 0; // cylinders x heads
    if (total >= MaxCylinders * 16 * 63) {
        perTrack = 255;
        heads = 16;
        cylinderHeads = total / perTrack;
    } else {
        perTrack = 17;
        cylinderHeads = total / perTrack;
        heads = std::max<std::uint64_t>(4, (cylinderHeads + 1023) / 1024);
        if (cylinderHeads >= heads * 1024 || heads > 16) {
            perTrack = 31;
            heads = 16;
            cylinderHeads = total / perTrack;
        }
        if (cylinderHeads >= heads * 1024) {
            perTrack = 63;
            heads = 16;
            cylinderHeads = total / perTrack;
        }
    }
    return {std::uint32_t(cylinderHeads / heads), std::uint32_t(heads), std::uint32_t(perTrack)};
}

} // namespace calc
