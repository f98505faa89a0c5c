// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/containers/vhd.h"
#include "image/writing/safe_file.h"

#include "calc/disk.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Writes an all-zero disk image of exactly C x H x S x 512 bytes of disk: raw,
// VHD fixed or VHD dynamic. The image is written through a SafeFile: beside
// the target (links followed), named only when complete and flushed, so a
// failure, a cancel or a killed program leaves what was there and no half
// file.
namespace image {

enum class ImageFormat { Raw, VhdFixed, VhdDynamic };

struct WriteRequest
{
    QString path;
    ImageFormat format = ImageFormat::Raw;
    calc::WholeGeometry geometry;
    // A VHD's footer holds at most 65535/255/255; for a larger geometry the
    // caller asks the user first, then sets this to write the footer
    // geometry calc::vhdGeometry derives from the size.
    bool acceptDerivedVhdGeometry = false;
    // Write the zeros of a raw or fixed image instead of leaving holes (as
    // on vfat and exFAT, which cannot hold them).
    bool fill = false;
    // As root, a file without w bits is replaced only when the user agreed.
    bool replaceWriteProtected = false;
    // The image being read: never the target, by whatever name.
    QString source = {};
};

// Called after each chunk of a long write (zeros on a file system without
// holes) with bytes done and in all; returns false to cancel.
using WriteProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

enum class WriteError {
    None,
    Cancelled,
    GeometryInvalid,      // a value below 1
    NeedsDerivedGeometry, // see WriteRequest::acceptDerivedVhdGeometry
    VhdTooLarge,          // above 2040 GiB
    FileSizeLimit,        // the process's limit (ulimit -f)
    FileSystemLimit,      // EFBIG: larger than the file system takes
    NoSpace,
    NotPermitted,
    FolderNotPermitted, // no file may be made in the folder (which is named)
    ReadOnlyFileSystem,
    FolderMissing,
    IsDirectory,
    IsDevice,
    WriteProtected,   // as root: see WriteRequest::replaceWriteProtected
    IsSource,         // the target is WriteRequest::source
    OtherOwner,       // another user's file in a sticky folder
    SourceUnreadable, // the image copied could not be read (or changed meanwhile)
    Failed,
};

struct WriteResult
{
    WriteError error = WriteError::None;
    int systemError = 0;                // errno, where the system said no
    std::uint64_t diskBytes = 0;        // C x H x S x 512
    std::uint64_t fileBytes = 0;        // what the file holds
    std::uint64_t limitBytes = 0;       // the limit met, where it is known
    calc::WholeGeometry footerGeometry; // a VHD's footer geometry
    bool sparse = false;                // holes instead of written zeros
    QString written;                    // the file replaced or made: links followed
    bool throughLink = false;           // the path asked was a symbolic link
    bool ownerChanged = false;          // another user's file now belongs to this one
    Aftermath aftermath;                // what writing did besides (or left after a failure)
    std::uint64_t allocatedBytes = 0;   // what the file takes on the disk now
    std::uint64_t freeBytes = 0;        // free for this user on its file system
};

// The geometry a VHD footer can hold: the given one, or the one the size
// implies when the given one does not fit (then the caller must ask).
bool fitsVhdFooter(const calc::WholeGeometry &geometry);
calc::WholeGeometry vhdFooterGeometry(const calc::WholeGeometry &geometry);

// C x H x S x 512, if it fits in 64 bits.
std::optional<std::uint64_t> diskBytes(const calc::WholeGeometry &geometry);
// The largest file a 64-bit off_t holds: 2^63 - 1.
inline constexpr std::uint64_t LargestFileBytes = 0x7FFFFFFFFFFFFFFF;

// Checks geometry and sizes without touching any file, the size before the
// footer geometry (so a caller asks only about what can be written).
WriteResult checkImage(const WriteRequest &request);
// Whether target may be written for request (see inspectTarget).
WriteResult checkTarget(const TargetFile &target, const WriteRequest &request);

WriteResult writeImage(const WriteRequest &request, const WriteProgress &progress = {});

// The footer of a new VHD, this program its creator, and where a dynamic
// one keeps its header and its block allocation table.
VhdFooter newVhdFooter(ImageFormat format, std::uint64_t diskBytes,
                       const calc::WholeGeometry &footerGeometry);
inline constexpr std::uint64_t VhdDynamicHeaderAt = SectorSize;
inline constexpr std::uint64_t VhdDynamicTableAt = VhdDynamicHeaderAt + VhdHeaderSize;
std::uint64_t vhdDynamicTableBytes(std::uint64_t diskBytes);

// Where writing a file's contents failed.
struct WriteFailure
{
    WriteError error = WriteError::Failed;
    int systemError = 0;
};
WriteError writeErrorFor(int systemError);

// The contents of a new file, written into the open file
// that is not yet in its place.
using FileContents = std::function<std::optional<WriteFailure>(const platform::File &file)>;

// Writes a new file at request.path as every image is written: the target
// checked (request.source, write protection, ...), then a SafeFile filled by
// contents and committed; result gets where it went and what it takes.
std::optional<WriteFailure> writeNewFile(const WriteRequest &request, const FileContents &contents,
                                         WriteResult &result);

} // namespace image
