// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/inspection.h"
#include "image/writing/image_writer.h"

#include "calc/disk.h"

#include <optional>
#include <vector>

// An image's disk written anew in another format (raw, VHD fixed or
// dynamic), optionally padded with zeros to whole cylinders, never cut:
// planned first (sizes, the footer's geometry, the reasons not to), so that
// the box shows what image_copy writes.
namespace image {

enum class PadTo {
    None,
    FieldCylinders,    // the cylinders x heads x sectors asked for
    RecordedCylinders, // the next whole cylinder of the geometry the image records
};

enum class FooterFrom {
    Fields, // the geometry in the calculator's fields
    Given,  // the geometry given on the command line
    Image,
};

struct ConvertRequest
{
    ImageFormat format = ImageFormat::Raw;
    calc::WholeGeometry fields;
    PadTo pad = PadTo::None;
    FooterFrom footer = FooterFrom::Fields; // for a VHD
    // A VHD keeps the disk's size though its footer's geometry gives QEMU
    // less or more; by default the disk is padded to the footer's whole
    // cylinders (the next one, or as many as the footer gives).
    bool exactSize = false;
    // Where the source's container finds the files it names (a VMDK's
    // extents): besideImage() of its path and its file name; none for bytes alone.
    OpenBeside beside;
    QString fileName;
};

enum class ConvertRefusalKind {
    DiskUnreadable,        // the container's disk cannot be read by itself
    ReadFailed,            // the system refused a read while planning
    GeometryInvalid,       // a value of the fields below 1
    NoRecordedGeometry,    // the image records none to pad to or to take for the footer
    PadWouldCut,           // value: padded bytes, other: the disk's bytes; partition: one cut
    PadTooLarge,           // value: the cylinders whole cylinders would need (past 32 bits)
    VhdTooLarge,           // value: the disk's bytes
    FooterGeometryInvalid, // value: cylinders, other: heads (past 65535/255/255)
    DynamicTableTooSmall,  // value: the bytes QEMU takes from the footer, other: the table's
};

// Why a VHD's disk grew beyond what was asked, said in the plan.
enum class WholePadding {
    None,
    Sectors,   // a raw disk not a multiple of 512 bytes: to its next whole sector
    Cylinders, // to the footer's next whole cylinder, so that QEMU reads it all
    Geometry,  // to the footer's geometry, which gives more: QEMU reads no footer as disk
};

struct ConvertRefusal
{
    ConvertRefusalKind kind;
    int partition = 0;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
};

struct ConvertPlan
{
    ConvertRequest request;
    Format source = Format::Raw;
    std::uint64_t sourceDiskBytes = 0;
    std::uint64_t diskBytes = 0; // the new image's disk: the source's, padded
    std::optional<RecordedGeometry> recorded;
    calc::WholeGeometry padGeometry; // where padded: the geometry of whole cylinders
    std::optional<calc::WholeGeometry> footerGeometry;
    std::optional<VhdFooter> sourceFooter; // a VHD source's, as read
    std::vector<ConvertRefusal> refusals;
    WholePadding whole = WholePadding::None;
    std::uint64_t wholeFrom = 0; // the disk's bytes before that padding

    bool writable() const { return refusals.empty(); }
    bool padded() const { return diskBytes != sourceDiskBytes; }
    // The new VHD's disk as QEMU reads it from its footer (qemuVhdBytes).
    std::uint64_t qemuBytes() const;
    bool qemuSeesOther() const { return footerGeometry && qemuBytes() != diskBytes; }
};

ConvertPlan planConversion(const ByteSource &file, const ConvertRequest &request);

} // namespace image
