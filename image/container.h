// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_source.h"
#include "bytes.h"
#include "finding.h"
#include "vhd.h"

#include <disk.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The interface for container readers. A file is a container when it
// carries one of the signatures of a row of containerFormats() (magic bytes
// at a fixed place, as libblkid's and QEMU's probes look for them); the
// row's reader then says what the container records, in the same terms for
// every format. Adding a format adds a row and a reader in a file of its
// own; the inspection does not change.
namespace image {

enum class Format {
    Raw,
    VhdFixed,
    VhdDynamic,
    VhdDifferencing,
    Qcow2,
    Vmdk,
    Vdi,
    Vhdx,
    Qed,
    Chd,
    Luks,
    Iso9660,
};

// Where a signature's offset is counted from.
enum class Anchor { Start, End };

struct Signature
{
    std::uint64_t at = 0; // from the start, or back from the end to the signature's first byte
    std::string_view bytes;
    Anchor from = Anchor::Start;
};

bool carries(const ByteSource &file, const Signature &signature);

// Opens a file that the container names, read-only, if it lies beside the
// image (only the name's last part counts); empty where there is no folder
// to look in, as for bytes in memory.
using OpenBeside = std::function<std::unique_ptr<ByteSource>(const QString &name)>;

// A whole geometry the container records, never one of 0 heads or sectors.
struct ContainerGeometry
{
    GeometrySource source = GeometrySource::VhdFooter;
    calc::WholeGeometry geometry;
};

// What a container reader found. A value read from a structure whose
// checksum failed is never given here: such a structure is a finding only.
struct ContainerImage
{
    Format format = Format::Raw;
    std::uint32_t version = 0; // the format's version as recorded (qcow2: 2 or 3)
    QString variant;           // the file's own name for its layout, as read (a VMDK createType)
    std::optional<std::uint64_t> diskBytes; // the disk's (virtual) size, if read
    std::uint32_t sectorBytes = SectorSize; // the disk's logical sector
    std::vector<ContainerGeometry> geometries;
    QString parent;   // a differencing disk's parent, a backing file: named, not opened
    QString dataFile; // an external data file the container names
    bool dataFileOpened = false;
    std::optional<VhdFooter> vhdFooter; // the footer that was used, for a VHD
    std::vector<Finding> findings;
    std::unique_ptr<ByteSource> disk; // the disk, where it can be read
};

using ContainerReader = ContainerImage (*)(const ByteSource &file, const OpenBeside &beside);

// One row of the table: a format's signatures (any one of them names it)
// and its reader.
struct ContainerFormat
{
    std::string_view name; // for tests and messages to developers
    std::span<const Signature> signatures;
    ContainerReader read;
};

std::span<const ContainerFormat> containerFormats();

// The first row of the table whose signature the file carries, or none:
// then the file is a raw image.
const ContainerFormat *probeContainer(const ByteSource &file);

} // namespace image
