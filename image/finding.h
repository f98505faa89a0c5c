// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// What an inspection finds wrong with an image: faults of the file itself
// and disagreements between the geometries and sizes it records. Each kind
// says what its two values hold; the German sentence is made in
// image_report.
namespace image {

enum class GeometrySource {
    VhdFooter,
    PartitionTable,
    BootSector,
    // the fields of the containers that emulators keep their disks in
    VmdkDescriptor,     // ddb.geometry.cylinders, heads, sectors
    VmdkBiosDescriptor, // ddb.geometry.biosCylinders, biosHeads, biosSectors
    VmdkCowdHeader,
    VdiLegacy,
    VdiLogical,
    ChdMetadata, // the 'GDDD' entry
    ChdIdentify, // the ATA IDENTIFY block of an 'IDNT' entry
    Chd12Header, // the header of versions 1 and 2
    HdiHeader,
    NhdHeader,
    HdxHeader,
    RdbHeader,
    RdbPartition,
    // what the operating system reports for a drive (Windows does)
    System,
};

enum class FindingKind {
    ReadFailed,              // value: offset on the disk
    VhdFooterChecksum,       // value: recorded, other: computed
    VhdFooterAtStartOnly,    // the copy at the start is used: the file is cut short
    VhdFootersDiffer,        // the copy at the start is not the footer at the end
    VhdShortFooter,          // the footer at the end has 511 bytes, as old images have
    VhdUnknownType,          // value: the disk type field
    VhdTooLarge,             // value: current size
    VhdFixedDataShort,       // value: bytes of disk missing from the file
    VhdHeaderMissing,        // no dynamic header at the footer's data offset
    VhdHeaderChecksum,       // value: recorded, other: computed
    VhdBlockSizeInvalid,     // value: block size
    VhdTableTooSmall,        // value: blocks in the table, other: blocks the size needs
    VhdTablePastEnd,         // value: the table's offset, other: its bytes
    VhdBlockOutside,         // value: first, other: last byte a read needs
    VhdBitmapUnreadable,     // value: offset of the sector bitmap's byte
    Qcow2HeaderInvalid,      // value: cluster bits
    Qcow2HeaderLength,       // value: version 3 header length, other: cluster size
    Qcow2Encrypted,          // value: encryption method (1 AES, 2 LUKS)
    Qcow2UnknownFeatures,    // value: incompatible feature bits
    Qcow2CompressionUnknown, // value: compression type
    Qcow2TablePastEnd,       // value: the L1 table's offset, other: its bytes
    Qcow2TableTooSmall,      // value: bytes the L1 table maps, other: virtual size
    Qcow2Misaligned,         // value: a table's or cluster's offset, other: cluster size
    Qcow2ClusterOutside,     // value: first, other: last byte a read needs
    Qcow2DataFileOutside,    // value: first, other: last byte a read needs of the data file
    Qcow2EntryInvalid,       // value: the L2 entry
    Qcow2CompressedBad,      // value: offset of the compressed data
    Qcow2BackingNameTooLong, // value: the name's length, other: the longest name read
    Qcow2BackingNameOutside, // value: the name's offset, other: its length
    Qcow2ExtensionsBad,      // value: offset of the header extension that overruns
    Qcow2DataFileUnnamed,    // the image keeps its data elsewhere but names no file
    Qcow2DataFileMissing,    // the external data file is not beside the image
    ContainerNotRead,        // value: the Format, recognised but not read
    DataInParent,            // the first sectors live in the parent or backing file
    VhdSizeMarker,           // 65535/16/255: the current size rules
    VhdGeometryBytes,        // value: bytes of the footer's geometry, other: current size
    PartitionChsUnusable,    // the CHS addresses fit no geometry
    PartitionChsBeyond,      // every CHS address is beyond what CHS holds
    PartitionChsAmbiguous, // the CHS addresses fit several geometries (the inspection's tableFits)
    GptNoGeometry,
    GptHeaderMissing,        // a protective MBR without a GPT header
    GptHeaderChecksum,       // value: recorded, other: computed (no sound backup)
    GptBackupHeaderUsed,     // the primary header's checksum fails, the backup's holds
    GptEntriesInvalid,       // entry size or count out of bounds, or the array past the disk
    GptEntriesChecksum,      // value: recorded, other: computed
    ExtendedChainLoop,       // value: the EBR's sector that links back
    ExtendedChainTooLong,    // value: the links followed
    ExtendedChainBroken,     // value: the sector of an EBR that is unreadable or none
    PartitionPastEnd,        // value: end of the partition in bytes, other: disk size
    PartitionInPartCylinder, // value: end of the partition in bytes, other: whole cylinders' end
    GeometriesDiffer,        // partition table against the boot sector of partition
    BootSectorHiddenSectors, // value: hidden sectors, other: the partition's first sector
    BootSectorImpossible,    // value: heads, other: sectors per track (above 255 or 63)
    BootSectorNoGeometry,    // heads or sectors per track are 0
    BootSectorSectorSize,    // value: its bytes per sector, other: the disk's sector size
    LargeSectors,            // value: the disk's sector size, not the calculator's 512
    NotWholeSectors,         // value: bytes beyond the last whole sector, other: sector size
    NotWholeCylinders,       // value: bytes beyond the last whole cylinder

    // the containers that emulators use; the sentence names the format
    ContainerHeaderInvalid,    // value: the field's value; fileOffset: the field
    ContainerCutShort,         // value: file size, other: the bytes of the header
    ContainerTablePastEnd,     // value: end of the table, other: file size
    ContainerBlockOutside,     // value: first, other: last byte a read needs
    ContainerTableTooSmall,    // value: bytes the table maps, other: disk size
    ContainerCodecUnknown,     // value: the codec's four-character tag
    ContainerDataDamaged,      // value: offset on the disk of data that does not decode
    ContainerFeatures,         // value: feature bits not read here
    ContainerGeometryBytes,    // value: bytes of the geometry, other: disk size; source
    ContainerGeometryUnusable, // value and source: a geometry with a 0, or heads or sectors over
                               // 255
    ContainerSectorBytes,      // value: the container's sector size, not 512
    ContainerGeometryAgainstTable, // source: a container's geometry below 1024 cylinders whose
                                   // heads and sectors the table's (or the disk's boot sector's)
                                   // are not
    ContainerLogPending,           // a VHDX log that was not replayed
    DescriptorTooLong,             // value: the most lines or bytes read
    MetadataLoop,                  // value: the offset met twice
    ExtentMissing,                 // value: index into the named files
    ExtentElsewhere,               // value: index into the named files
    ExtentShort,                   // value: index into the named files, other: bytes missing
    HdiDataSize,                   // value: the header's data size, other: C x H x S x sector size
    RdbChecksum,                   // value: the block's number; partition: its PART
};

struct Finding
{
    explicit Finding(FindingKind kind, std::uint64_t value = 0, std::uint64_t other = 0)
        : kind(kind)
        , value(value)
        , other(other)
    {}
    Finding &at(std::uint64_t offset)
    {
        fileOffset = offset;
        return *this;
    }
    Finding &ofPartition(int number)
    {
        partition = number;
        return *this;
    }
    Finding &from(GeometrySource geometrySource)
    {
        source = geometrySource;
        return *this;
    }

    FindingKind kind;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
    int partition = 0;                                 // for partition findings; 0: the whole disk
    GeometrySource source = GeometrySource::VhdFooter; // for NotWholeCylinders
    std::optional<std::uint64_t> fileOffset;           // where the faulty field lies in the file
};

} // namespace image
