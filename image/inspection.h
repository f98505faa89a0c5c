// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "boot_sector.h"
#include "byte_source.h"
#include "container.h"
#include "finding.h"
#include "vhd.h"

#include <disk.h>

#include <QString>

#include <optional>
#include <vector>

// What a disk image or block device tells of its disk: format, size, every
// geometry it records and where, and what disagrees. Reads a few sectors of
// the image, whatever its size, and never writes to it.
namespace image {

struct RecordedGeometry
{
    GeometrySource source = GeometrySource::VhdFooter;
    FileSystem fileSystem = FileSystem::Fat; // of a boot sector
    calc::WholeGeometry geometry;
    bool cylindersFromSize = false;  // only heads and sectors are recorded
    std::uint64_t diskBytes = 0;     // the size that goes with this geometry
    QString label;                   // German, names the source
    std::uint32_t sectorBytes = 512; // of a container's geometry
    int partition = 0;               // an RDB's PART block, counted from 1
};

struct Inspection
{
    Format format = Format::Raw;
    FileKind fileKind = FileKind::RegularFile;
    std::uint64_t fileBytes = 0;     // the file's length or the device's size
    std::uint64_t diskBytes = 0;     // the disk's size: a container's virtual size
    bool diskSizeRead = true;        // false for a container whose size is not read (then 0)
    std::uint32_t formatVersion = 0; // as the container records it
    QString formatVariant;           // the container's own name for its layout
    bool fixedSize = false;          // a preallocated VDI or VHDX
    std::uint32_t sectorBytes = 512; // the disk's logical sector, as the container records it
    std::vector<NamedFile> files;    // extents and parents a container names
    std::optional<VhdFooter> vhdFooter;
    QString parent;   // a differencing VHD's parent, a qcow2's backing file
    QString dataFile; // a qcow2's external data file
    bool dataFileOpened = false;
    bool partitionTable = false;
    bool gpt = false;
    std::vector<RecordedGeometry> geometries;
    std::vector<Finding> findings;
};

// beside opens the files a container names beside the image, if any;
// fileName (without folder) gives the extension of formats known by it.
Inspection inspect(const ByteSource &file, FileKind kind = FileKind::RegularFile,
                   const OpenBeside &beside = {}, const QString &fileName = {});

struct FileInspection
{
    OpenError error = OpenError::None;
    int systemError = 0;
    std::optional<Inspection> inspection;
};

// Opens the file or device read-only, inspects it and closes it again.
FileInspection inspectFile(const QString &path);

} // namespace image
