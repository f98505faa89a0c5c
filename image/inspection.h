// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/containers/container.h"
#include "image/containers/vhd.h"
#include "image/finding.h"
#include "image/tables/boot_sector.h"
#include "image/tables/gpt.h"
#include "image/tables/mbr.h"
#include "image/work_budget.h"

#include "calc/disk.h"

#include <QString>

#include <optional>
#include <vector>

// What a disk image or block device tells of its disk: format, size, every
// geometry it records and where, every partition and boot sector, and what
// disagrees. Reads a few sectors of the image, whatever its size, and never
// writes to it. Numbers and kinds only; the words are the report's.
namespace image {

struct RecordedGeometry
{
    GeometrySource source = GeometrySource::VhdFooter;
    int partition = 0;                         // a boot sector's partition; 0: the whole disk
    FileSystem fileSystem = FileSystem::Fat16; // of a boot sector
    // The geometry as offered to the fields: where only heads and sectors
    // are recorded, with the whole cylinders the disk holds (rounded down,
    // bytesLeft over); for the VHD footer's size marker, the rule's
    // geometry for the current size.
    calc::WholeGeometry geometry;
    bool cylindersFromSize = false;
    std::uint64_t bytesLeft = 0;
    bool sizeMarker = false;         // the footer records 65535/16/255: "the current size rules"
    std::uint32_t sectorBytes = 512; // the sectors a container's geometry counts (HDI: 256)
};

enum class PartitionScheme { Mbr, Gpt };

// One entry of the MBR, of the extended partition's chain or of the GPT.
struct PartitionRow
{
    PartitionScheme scheme = PartitionScheme::Mbr;
    PartitionEntry mbr;                    // the MBR's and logical partitions' fields
    GptEntry gpt;                          // a GPT entry's
    ChsFit firstFit = ChsFit::NotRecorded; // against the table's geometry, when it has one
    ChsFit lastFit = ChsFit::NotRecorded;

    int number() const { return scheme == PartitionScheme::Gpt ? gpt.number : mbr.number; }
    std::uint64_t firstSector() const
    {
        return scheme == PartitionScheme::Gpt ? gpt.firstSector : mbr.firstSector;
    }
    // Sectors the entry spans; a GPT entry whose last sector lies before its first spans none.
    std::uint64_t sectorCount() const
    {
        if (scheme == PartitionScheme::Mbr)
            return mbr.sectorCount;
        return gpt.lastSector >= gpt.firstSector ? gpt.lastSector - gpt.firstSector + 1 : 0;
    }
};

struct FoundBootSector
{
    int partition = 0; // 0: the whole disk, a superfloppy
    std::uint64_t firstSector = 0;
    BootSector fields;
};

struct Inspection
{
    Format format = Format::Raw;
    FileKind fileKind = FileKind::RegularFile;
    std::uint64_t fileBytes = 0; // the file's length or the device's size
    std::uint64_t diskBytes = 0; // the disk's size: a container's virtual size
    bool diskSizeRead = true;    // false for a container whose size is not read (then 0)
    // The unit of the disk's sectors, its LBA addresses and cylinders: a block
    // device's logical sector size, or what a container, a boot sector or the
    // GPT header's place shows; 512 unless something says otherwise.
    std::uint32_t sectorBytes = calc::SectorBytes;
    std::uint32_t formatVersion = 0; // as the container records it
    QString formatVariant;           // the container's own name for its layout
    bool fixedSize = false;          // a preallocated VDI or VHDX
    std::vector<NamedFile> files;    // extents and parents a container names
    std::optional<VhdFooter> vhdFooter;
    QString parent;   // a differencing VHD's parent, a qcow2's backing file
    QString dataFile; // a qcow2's external data file
    bool dataFileOpened = false;
    bool partitionTable = false;
    bool gpt = false;
    bool hybridMbr = false; // the GPT's MBR holds real entries beside the protective one
    std::optional<HeadsAndSectors> tableGeometry; // what the MBR's addresses imply
    std::vector<HeadsAndSectors> tableFits;       // every geometry they fit, when not one
    std::vector<PartitionRow> partitions;
    std::vector<FoundBootSector> bootSectors;
    std::vector<RecordedGeometry> geometries;
    std::vector<Finding> findings;

    std::uint64_t sectorCount() const { return diskBytes / sectorBytes; }
};

// deviceSectorBytes: a block device's logical sector size, 0 for a file;
// beside opens the files a container names beside the image, if any;
// fileName (without folder) gives the extension of formats known by it.
// workBudget: bytes' worth of work it may do (image/work_budget.h).
Inspection inspect(const ByteSource &file, FileKind kind = FileKind::RegularFile,
                   std::uint32_t deviceSectorBytes = 0, const OpenBeside &beside = {},
                   const QString &fileName = {}, std::uint64_t workBudget = InspectionWorkBudget);

struct FileInspection
{
    OpenError error = OpenError::None;
    int systemError = 0;
    std::optional<Inspection> inspection;
};

// Opens the file or device read-only, inspects it and closes it again.
FileInspection inspectFile(const QString &path);

// The files a container names, opened read-only from the folder of the image
// at path: a name's last part only, so nothing outside that folder.
OpenBeside besideImage(const QString &path);

} // namespace image
