// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/bytes.h"
#include "image/containers/vhd.h"
#include "image/finding.h"
#include "image/work_budget.h"

#include "calc/disk.h"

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
    Qcow, // version 1, which qcow2 replaced
    Vmdk,
    Vdi,
    Vhdx,
    Qed,
    Chd,
    Luks,
    Iso9660,
    // the disk files of emulators
    Hdi, // PC-98
    Nhd, // PC-98
    Hdx, // 86Box
    Hdf, // Amiga, with or without a Rigid Disk Block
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

// A file beside the image as it was opened, or why it could not be.
struct BesideFile
{
    BesideFile() = default;
    template<typename Source>
    BesideFile(std::unique_ptr<Source> opened) // NOLINT: a source is a file that opened
        : source(std::move(opened))
    {}
    BesideFile(OpenError failed, int errorNumber)
        : error(failed)
        , systemError(errorNumber)
    {}

    std::unique_ptr<ByteSource> source;
    OpenError error = OpenError::NotFound; // where source is empty
    int systemError = 0;
};

// Opens a file that the container names, read-only, if it lies beside the
// image (only the name's last part counts); empty where there is no folder
// to look in, as for bytes in memory.
using OpenBeside = std::function<BesideFile(const QString &name)>;

// A geometry the container records, as recorded: the inspection names one
// with a 0 in it, or with more than 255 heads or sectors, and does not offer it.
struct ContainerGeometry
{
    GeometrySource source = GeometrySource::VhdFooter;
    calc::WholeGeometry geometry;
    std::uint32_t sectorBytes = SectorSize;
    int partition = 0; // an RDB's PART block, counted from 1
};

// A file the container names besides itself: a VMDK's extents, a parent.
struct NamedFile
{
    enum class Role { Extent, Parent, DataFile };
    // Unreadable: there, but it did not open (error says why: too many open
    // files, not a file but a FIFO, ...).
    enum class State { Opened, Missing, Elsewhere, NotOpened, Unreadable };
    Role role = Role::Extent;
    State state = State::NotOpened;
    QString name;            // as the container writes it
    std::uint64_t bytes = 0; // the size the container expects, 0 if it says none
    OpenError error = OpenError::None;
    int systemError = 0;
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
    std::optional<VhdFooter> vhdFooter;          // the footer that was used, for a VHD
    std::vector<VhdFooterPlace> vhdFooterPlaces; // every copy of it that holds the same bytes
    bool fixedSize = false;                      // a preallocated VDI or VHDX
    std::vector<NamedFile> files;                // extents and parents besides parent above
    std::vector<Finding> findings;
    std::unique_ptr<ByteSource> disk; // the disk, where it can be read
};

using ContainerReader = ContainerImage (*)(const ByteSource &file, const OpenBeside &beside);

// Whether a format without a signature is the file's: by the file name's
// extension (lower case) and by header fields checked against the file.
using ContainerMatch = bool (*)(const ByteSource &file, const QString &suffix);

// One row of the table: a format's signatures (any one of them names it),
// or for a format without one its match, and its reader.
struct ContainerFormat
{
    std::string_view name; // for tests and messages to developers
    std::span<const Signature> signatures;
    ContainerReader read;
    ContainerMatch matches = nullptr;
};

std::span<const ContainerFormat> containerFormats();

// The first row of the table whose signature the file carries, or whose
// match takes it (the file's name, if known, gives the extension), or none:
// then the file is a raw image.
const ContainerFormat *probeContainer(const ByteSource &file, const QString &fileName = {});

// A file the container names, opened through beside when it stands in the
// image's own folder: a bare name. A name with a folder in it is named and
// not opened, even when that folder is the image's.
struct NamedOpen
{
    NamedFile::State state = NamedFile::State::NotOpened;
    std::unique_ptr<ByteSource> source;
    OpenError error = OpenError::None; // of an unreadable one
    int systemError = 0;

    // The file named as opened, for the container's list of files.
    NamedFile named(NamedFile::Role role, const QString &name, std::uint64_t bytes = 0) const
    {
        return {role, state, name, bytes, error, systemError};
    }
};
NamedOpen openNamed(const OpenBeside &beside, const QString &name);

// A read that needs length bytes from first on, which the file does not hold.
Finding outsideFile(std::uint64_t first, std::uint64_t length);

// A container whose file ends inside the header that bytes needs.
ContainerImage cutShort(Format format, std::uint64_t headerBytes, std::uint64_t fileBytes);

// The disk of a container that maps it in units of its own (VDI and VHDX
// blocks, QED clusters, VMDK grains, CHD hunks): a read is split at unit
// boundaries, and each piece goes to readWithinUnit; what made a read fail
// is kept for fault().
class UnitMappedDisk : public ByteSource
{
public:
    UnitMappedDisk(std::uint64_t diskBytes, std::uint64_t unitBytes)
        : m_diskBytes(diskBytes)
        , m_unitBytes(unitBytes)
    {}
    std::uint64_t size() const override { return m_diskBytes; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const final;
    std::optional<Finding> fault() const override { return m_fault; }
    // Its bytes lie where the map puts them, not in place.
    std::optional<std::uint64_t> fileOffset(std::uint64_t) const override { return std::nullopt; }

protected:
    virtual ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
    void noteFault(const Finding &finding) const { m_fault = finding; }
    ReadStatus fail(const Finding &finding) const
    {
        noteFault(finding);
        return ReadStatus::BadMapping;
    }
    // The inspection's work budget ran out: nothing more is read.
    ReadStatus budgetSpent() const
    {
        noteFault(Finding(FindingKind::WorkBudgetSpent));
        return ReadStatus::Unsupported;
    }
    std::uint64_t unitBytes() const { return m_unitBytes; }

private:
    std::uint64_t m_diskBytes;
    std::uint64_t m_unitBytes;
    mutable std::optional<Finding> m_fault;
};

// Bytes that read as zeros: a VMDK's ZERO extent.
class ZeroSource : public ByteSource
{
public:
    explicit ZeroSource(std::uint64_t bytes)
        : m_bytes(bytes)
    {}
    std::uint64_t size() const override { return m_bytes; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<std::uint64_t> fileOffset(std::uint64_t) const override { return std::nullopt; }

private:
    std::uint64_t m_bytes;
};

// A window at an offset into another source: a flat extent, the data after
// a fixed header.
class OffsetSource : public ByteSource
{
public:
    OffsetSource(const ByteSource &whole, std::uint64_t start, std::uint64_t length)
        : m_whole(whole)
        , m_start(start)
        , m_length(length)
    {}
    std::uint64_t size() const override { return m_length; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<Finding> fault() const override { return m_whole.fault(); }
    std::optional<std::uint64_t> fileOffset(std::uint64_t offset) const override
    {
        return m_whole.fileOffset(m_start + offset);
    }

private:
    const ByteSource &m_whole;
    std::uint64_t m_start;
    std::uint64_t m_length;
};

} // namespace image
