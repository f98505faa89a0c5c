// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/containers/vhd.h"
#include "image/inspection.h"

#include "calc/disk.h"

#include <memory>
#include <optional>
#include <vector>

// The geometry written into a copy of an image, planned first: every field
// that changes, with its place in the file and its old and new bytes,
// computed from the image and the heads and sectors asked for (and the
// cylinders, for a VHD footer), and the reasons not to write at all. The
// copy then gets exactly these bytes (image_copy.h), so what a box shows is
// what is written.
namespace image {

// An image's disk as its container maps it; the file stays the caller's.
struct ImageDisk
{
    Format format = Format::Raw;
    std::optional<VhdFooter> footer;
    std::unique_ptr<ByteSource> container;
    const ByteSource *disk = nullptr;         // null where the container's disk cannot be read
    std::vector<VhdFooterPlace> footerPlaces; // the copies of the footer the reader used
};
// beside and fileName as for inspect(): the files a container names.
ImageDisk openDisk(const ByteSource &file, const OpenBeside &beside = {},
                   const QString &fileName = {});

enum class MendPlace {
    PartitionTable, // an entry of the MBR or of a logical partition's EBR
    ExtendedLink,   // an EBR's entry that points to the next EBR
    BootSector,
    BackupBootSector, // FAT32's copy (sector 6 as a rule), NTFS's at the partition's end
    VhdFooter,
    VhdFooterCopy,    // a dynamic VHD's copy at the file's start
    VhdDynamicHeader, // a dynamic VHD's header, where its table grows into its padding
};

enum class MendField {
    FirstChs,          // 3 bytes: the entry's first sector as C/H/S
    LastChs,           // 3 bytes: its last sector
    SectorsPerTrack,   // 2 bytes at 0x18
    Heads,             // 2 bytes at 0x1A
    VhdGeometry,       // 4 bytes: cylinders, heads, sectors
    VhdCurrentSize,    // 8 bytes: the disk's size, padded to whole cylinders
    VhdChecksum,       // 4 bytes
    VhdTableEntries,   // 4 bytes: the dynamic header's count of blocks
    VhdHeaderChecksum, // 4 bytes
};

struct MendChange
{
    MendPlace place = MendPlace::PartitionTable;
    MendField field = MendField::FirstChs;
    int partition = 0; // 1 to 4 in the MBR, 5 on in EBRs; 0: the disk's own
    std::uint64_t fileOffset = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

enum class MendRefusalKind {
    GeometryInvalid,      // value: heads, other: sectors per track
    VhdCylindersInvalid,  // value: cylinders (a VHD footer takes 1 to 65535)
    ContainerNotWritable, // the format cannot be written in place: convert first
    DiskUnreadable,       // the container's disk or a table in it cannot be read
    PartitionPastEnd,     // value: end in bytes, other: the disk's bytes
    HiddenSectorsDiffer,  // value: hidden sectors, other: the partition's first sector
    CylinderBoundaryLost, // value: first sector, other: sectors per cylinder asked for
    DynamicTableTooSmall, // value: the bytes QEMU takes from the footer, other: the table's
    ExtendedChainBroken,  // partition: the extended one; value: the EBR's sector, other: ChainEnd
    WholeNotPossible,     // value: the bytes QEMU would read, other: the disk's bytes
    NothingRecorded,      // no DOS partition, boot sector or VHD footer holds a geometry
};

struct MendRefusal
{
    MendRefusalKind kind;
    int partition = 0;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
};

struct MendPlan
{
    calc::WholeGeometry geometry;
    Format format = Format::Raw;
    std::uint64_t fileBytes = 0;
    std::uint64_t diskBytes = 0;
    std::vector<MendChange> changes;
    std::vector<MendRefusal> refusals;
    bool cylindersFromSize = false; // a VHD's cylinders, given none: its whole cylinders
    // Asked for: the VHD's disk keeps its size though QEMU then reads less.
    bool exactSize = false;
    // The copy's disk where padded with zeros to the footer's whole
    // cylinders, so that QEMU reads all of it; 0 where not padded.
    std::uint64_t paddedBytes = 0;
    // Padded to the given geometry, which covers more than the disk (rather
    // than to the next whole cylinder, the footer's cylinders raised).
    bool paddedToGeometry = false;
    // A fixed VHD's footer as it lies in the file: the padded copy has it
    // after the padded disk, where its changes are placed.
    std::optional<VhdFooterPlace> movedFooter;
    std::optional<VhdFooter> footer; // a VHD copy's footer, as planned

    bool writable() const { return refusals.empty() && !changes.empty(); }
    bool padded() const { return paddedBytes != 0; }
    // The copy's file: as the image's, or with its fixed disk padded.
    std::uint64_t copyBytes() const;
    // A VHD footer given a geometry QEMU reads as another size than the
    // disk's (see qemuVhdBytes).
    bool qemuSeesOther() const;
    std::uint64_t qemuBytes() const;
};

// Heads 1 to 255 and sectors 1 to 63 (a CHS address holds no more); the
// cylinders count only for a VHD's footer, and where they are 0 the footer
// gets as many whole cylinders as the disk holds (1 to 65535).
// A VHD whose footer geometry QEMU reads as fewer bytes than the disk is
// padded to the next whole cylinder, one it reads as more bytes to that
// geometry, unless exactSize keeps its size.
MendPlan planGeometry(const ByteSource &file, const calc::WholeGeometry &geometry,
                      bool exactSize = false);

// The three bytes of a CHS address for the sector at lba: past cylinder 1023
// the last address CHS holds, 1023/(H-1)/S.
std::array<std::uint8_t, 3> chsBytes(std::uint64_t lba, std::uint32_t heads, std::uint32_t sectors);

} // namespace image
