// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <cstdint>
#include <optional>

// What a guest's BIOS tells it about the first hard disk: INT 13h AH=08h,
// the geometry DOS works with, and AH=48h, the total sectors an LBA system
// uses. One model per BIOS, each measured with the probe boot sector under
// the emulator's own lines.
namespace calc {

// How the BIOS turns the device's geometry into the one AH=08h shows.
enum class ChsTranslation {
    None,  // as it is
    Lba,   // LBA-assist: 63 sectors, 16..255 heads from the total sectors
    Large, // bit shift: cylinders halved and heads doubled until 1024 cylinders
};

struct GuestView
{
    WholeGeometry chs;                         // AH=08h, as counts
    std::optional<std::uint64_t> lbaSectors{}; // AH=48h; none without extensions
    std::uint64_t diskSectors = 0;             // what the disk holds
    bool reservedCylinder = false;             // the BIOS keeps the last cylinder back
    bool takenAsFloppy = false;                // DOSBox: a file too small for a hard disk

    // The sectors DOS cannot reach through AH=08h.
    std::uint64_t outOfReach() const
    {
        const std::uint64_t reach = chs.sectorCount();
        return diskSectors > reach ? diskSectors - reach : 0;
    }
    bool operator==(const GuestView &) const = default;
};

// AH=08h as the registers give it: CX and DX after the call.
WholeGeometry chsFromRegisters(std::uint16_t cx, std::uint16_t dx);

// SeaBIOS 1.16 under QEMU 7.2: the translation QEMU writes into the CMOS
// (bios-chs-trans, by default none within 1024/16/63 and lba above), or
// lcyls/lheads/lsecs as given; AH=08h keeps the last cylinder back; AH=48h
// gives the image's sectors.
GuestView seaBiosView(const WholeGeometry &device, std::uint64_t diskSectors,
                      std::optional<ChsTranslation> translation,
                      std::optional<WholeGeometry> logical = std::nullopt);
// What QEMU picks where bios-chs-trans is not given.
ChsTranslation qemuAutoTranslation(const WholeGeometry &device);

// Bochs 2.7's BIOS: the bochsrc's translation, every cylinder up to 1024.
GuestView bochsBiosView(const WholeGeometry &device, std::uint64_t diskSectors,
                        ChsTranslation translation);

// DOSBox 0.74: the -size geometry packed into 10, 8 and 6 bits without
// translation, and no extensions. A file of at most 2880 KiB it takes for a
// floppy: the guest sees a floppy's geometry where the size is one, else no disk.
GuestView dosBoxView(const WholeGeometry &given, std::uint64_t diskSectors);

} // namespace calc
