// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/emulators_guest.h"

#include <algorithm>
#include <array>

namespace calc {
namespace {

constexpr std::uint32_t ChsCylinders = 1024;

// LBA-assist as both BIOSes compute it from the total sectors.
WholeGeometry lbaAssist(std::uint64_t sectors)
{
    if (sectors > 63ULL * 255 * ChsCylinders)
        return {ChsCylinders, 255, 63};
    const std::uint64_t tracks = sectors / 63;
    const std::uint64_t wanted = tracks / ChsCylinders;
    const std::uint32_t heads = wanted > 128  ? 255
                                : wanted > 64 ? 128
                                : wanted > 32 ? 64
                                : wanted > 16 ? 32
                                              : 16;
    return {std::uint32_t(tracks / heads), heads, 63};
}

// The bit shift, until 1024 cylinders or more than 127 heads.
WholeGeometry bitShift(WholeGeometry geometry)
{
    while (geometry.cylinders > ChsCylinders) {
        geometry.cylinders >>= 1;
        geometry.heads <<= 1;
        if (geometry.heads > 127)
            break;
    }
    return geometry;
}

WholeGeometry translated(const WholeGeometry &device, std::uint64_t sectors,
                         ChsTranslation translation)
{
    switch (translation) {
    case ChsTranslation::None: return device;
    case ChsTranslation::Lba: return lbaAssist(sectors);
    case ChsTranslation::Large: return bitShift(device);
    }
    return device;
}

// What AH=08h can carry: 10 bits of cylinders, 8 of heads, 6 of sectors.
WholeGeometry packed(const WholeGeometry &counts)
{
    const auto maximum = [](std::uint32_t count, std::uint32_t mask) {
        return count == 0 ? 0 : ((count - 1) & mask) + 1;
    };
    return {maximum(counts.cylinders, 0x3ff), maximum(counts.heads, 0xff), counts.sectors & 0x3f};
}

} // namespace

WholeGeometry chsFromRegisters(std::uint16_t cx, std::uint16_t dx)
{
    const std::uint32_t cylinder = ((cx & 0xc0U) << 2) | (cx >> 8);
    return {cylinder + 1, (dx >> 8) + 1U, cx & 0x3fU};
}

ChsTranslation qemuAutoTranslation(const WholeGeometry &device)
{
    return device.cylinders <= ChsCylinders && device.heads <= 16 && device.sectors <= 63
               ? ChsTranslation::None
               : ChsTranslation::Lba;
}

GuestView seaBiosView(const WholeGeometry &device, std::uint64_t diskSectors,
                      std::optional<ChsTranslation> translation,
                      std::optional<WholeGeometry> logical)
{
    WholeGeometry bios = logical ? *logical
                                 : translated(device, diskSectors,
                                              translation.value_or(qemuAutoTranslation(device)));
    bios.cylinders = std::min(bios.cylinders, ChsCylinders);
    // "nlc--; // last sector reserved"
    WholeGeometry shown = packed({bios.cylinders - 1, bios.heads, bios.sectors});
    return {shown, diskSectors, diskSectors, true};
}

GuestView bochsBiosView(const WholeGeometry &device, std::uint64_t diskSectors,
                        ChsTranslation translation)
{
    WholeGeometry bios = translated(device, diskSectors, translation);
    bios.cylinders = std::min(bios.cylinders, ChsCylinders);
    return {packed(bios), diskSectors, diskSectors, false};
}

// DOSBox 0.74's floppies (bios_disk.cpp, DiskGeometryList): KiB and geometry.
struct FloppySize
{
    std::uint64_t kib;
    WholeGeometry geometry;
};
constexpr std::array<FloppySize, 10> DosBoxFloppies{{{160, {40, 1, 8}},
                                                     {180, {40, 1, 9}},
                                                     {200, {40, 1, 10}},
                                                     {320, {40, 2, 8}},
                                                     {360, {40, 2, 9}},
                                                     {400, {40, 2, 10}},
                                                     {720, {80, 2, 9}},
                                                     {1200, {80, 2, 15}},
                                                     {1440, {80, 2, 18}},
                                                     {2880, {80, 2, 36}}}};
constexpr std::uint64_t DosBoxLargestFloppyKib = 2880;

GuestView dosBoxView(const WholeGeometry &given, std::uint64_t diskSectors)
{
    GuestView view{packed(given), std::nullopt, diskSectors, false};
    const std::uint64_t kib = diskSectors * SectorBytes / 1024;
    if (diskSectors == 0 || kib > DosBoxLargestFloppyKib)
        return view;
    view.takenAsFloppy = true;
    view.chs = {};
    for (const FloppySize &floppy : DosBoxFloppies) {
        if (floppy.kib == kib)
            view.chs = floppy.geometry;
    }
    return view;
}

} // namespace calc
