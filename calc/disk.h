// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The disk model the whole program counts in: 512-byte sectors addressed by
// cylinder, head and sector, and the megabyte of the main window's capacity
// field (1024 x 1024 bytes).
namespace calc {

inline constexpr int SectorBytes = 512;
inline constexpr double BytesPerKilobyte = 1024;
inline constexpr double BytesPerMegabyte = BytesPerKilobyte * BytesPerKilobyte;
inline constexpr double BytesPerGigabyte = BytesPerMegabyte * BytesPerKilobyte;

// A geometry of whole numbers, as a disk, a BIOS or a file format records it.
struct WholeGeometry
{
    std::uint32_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectors = 0;

    std::uint64_t sectorCount() const { return std::uint64_t(cylinders) * heads * sectors; }
    friend bool operator==(const WholeGeometry &, const WholeGeometry &) = default;
};

// The most a CHS address of the BIOS interface INT 13h holds.
inline constexpr WholeGeometry BiosChsLimit{1024, 255, 63};
// The largest geometry an ATA drive reports (its cylinder register holds 16 bits).
inline constexpr WholeGeometry AtaGeometryLimit{65535, 16, 63};

// A VHD holds at most 2040 GiB; its footer's geometry fields at most
// 65535/255/255. The published rule's largest geometry, 65535/16/255, also
// stands for "the current size rules" in footers that tools write.
inline constexpr std::uint64_t VhdLargestBytes = std::uint64_t(2040) << 30;
inline constexpr WholeGeometry VhdFooterFieldLimit{65535, 255, 255};
inline constexpr WholeGeometry VhdLargestRuleGeometry{65535, 16, 255};

// The geometry a VHD footer records for a disk of the given number of
// sectors, by the format's published rule: the largest of its 17-, 31- or
// 63-sector shapes (4 to 16 heads) whose C x H x S does not exceed the
// sectors, at most 65535/16/255.
WholeGeometry vhdGeometry(std::uint64_t sectors);

} // namespace calc
