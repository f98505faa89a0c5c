// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_writer.h"

#include "program_info.h"

#include "safe_file.h"
#include "vhd.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace image {

namespace {

// Creates empty disk images of a given geometry, either raw or as a fixed or dynamic VHD.
// writeImage() first runs checkRequest(), which touches no file and puts the sizes and footer
// geometry into the WriteResult; ImageFile later reads them from there, so that order matters.
// writeNewFile() then checks the target, opens a SafeFile, lets a callback fill its descriptor and
// commits it. Steps report trouble as an optional Failure, empty meaning success, and
// withFailure() copies it into the result beside the figures gathered so far.
constexpr std::size_t ChunkBytes = 1 << 20;
constexpr std::time_t VhdEpoch = 946684800; // 2000-01-01 00:00:00 UTC
constexpr std::uint32_t ExfatMagic = 0x2011BAB0;
constexpr std::uint64_t FatLargestFile = 0xFFFFFFFF;
constexpr std::uint64_t DynamicHeaderAt = VhdDynamicHeaderAt;
constexpr std::uint64_t DynamicTableAt = VhdDynamicTableAt;

using Failure = WriteFailure;

} // namespace

WriteError writeErrorFor(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return WriteError::FolderMissing;
    case EACCES:
    case EPERM: return WriteError::NotPermitted;
    case ENODEV: return WriteError::IsDevice;
    case EROFS: return WriteError::ReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT: return WriteError::NoSpace;
    case EFBIG: return WriteError::FileSystemLimit;
    case EISDIR: return WriteError::IsDirectory;
    default: return WriteError::Failed;
    }
}

namespace {

// Must directly follow the failed call, since a later library call may overwrite errno.
Failure systemFailure()
{
    return {writeErrorFor(errno), errno};
}

// A dynamic image is counted without data blocks, because a new one holds only its headers, the
// table and the closing footer.
std::uint64_t fileBytesFor(ImageFormat format, std::uint64_t disk)
{
    switch (format) {
    case ImageFormat::Raw: return disk;
    case ImageFormat::VhdFixed: return disk + SectorSize;
    case ImageFormat::VhdDynamic: return DynamicTableAt + vhdDynamicTableBytes(disk) + SectorSize;
    }
    return disk;
}

// If the file system cannot be queried, holes are assumed and limitBytes stays as the caller set
// it. Only FAT sets a limit; exFAT merely rules out holes.
bool holesPossible(int fd, std::uint64_t &limitBytes)
{
    struct statfs info = {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    if (info.f_type == MSDOS_SUPER_MAGIC)
        limitBytes = FatLargestFile;
    return info.f_type != MSDOS_SUPER_MAGIC && std::uint32_t(info.f_type) != ExfatMagic;
}

// Writes the whole range, the pattern over and over, or fails.
std::optional<Failure> writeRepeated(int fd, std::uint64_t at, std::uint64_t length,
                                     std::span<const std::uint8_t> pattern,
                                     const WriteProgress &progress = {}, std::uint64_t total = 0)
{
    std::uint64_t done = 0;
    while (done < length) {
        const std::size_t piece
            = std::size_t(std::min<std::uint64_t>(length - done, pattern.size()));
        // Explicit offsets leave the descriptor's file position out of it, so each caller can name
        // its own place in the file.
        const ssize_t written = ::pwrite(fd, pattern.data(), piece, off_t(at + done));
        // An interrupted call wrote nothing, so the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return systemFailure();
        if (written == 0) // no progress and no reason: it would loop for ever
            return Failure{WriteError::Failed, EIO};
        done += std::uint64_t(written);
        // The callback gets the absolute position in the file, not the bytes of this call, and
        // ends the writing by returning false.
        if (progress && !progress(at + done, total))
            return Failure{WriteError::Cancelled};
    }
    return std::nullopt;
}

// Passes no progress callback, so headers and footers cannot be cancelled halfway.
std::optional<Failure> writeBytes(int fd, std::uint64_t at, std::span<const std::uint8_t> bytes)
{
    return writeRepeated(fd, at, bytes.size(), bytes);
}

// The contents of one image, written into an open temporary file.
class ImageFile
{
public:
    // Keeps references only: all three arguments must outlive the object. writeImage() uses it as
    // a temporary within one call.
    ImageFile(const WriteRequest &request, const WriteProgress &progress, WriteResult &result)
        : m_request(request)
        , m_progress(progress)
        , m_result(result)
    {}
    std::optional<Failure> write(int fd);

private:
    std::optional<Failure> writeDisk(int fd);
    std::optional<Failure> writeDynamic(int fd);
    VhdFooter footer() const;

    const WriteRequest &m_request;
    const WriteProgress &m_progress;
    // Input as well as output: the sizes and footer geometry come from checkRequest(), while
    // sparse and limitBytes are set during writing.
    WriteResult &m_result;
};

// Each call takes a new random id and the current time, so copies that must match have to come
// from a single call.
VhdFooter ImageFile::footer() const
{
    return newVhdFooter(m_request.format, m_result.diskBytes, m_result.footerGeometry);
}

std::optional<Failure> ImageFile::writeDisk(int fd)
{
    std::uint64_t limit = 0;
    // holesPossible() stands first so that it runs, and sets the limit, even when the request asks
    // for a filled file.
    m_result.sparse = holesPossible(fd, limit) && !m_request.fill;
    if (limit != 0 && m_result.fileBytes > limit) {
        m_result.limitBytes = limit;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    if (m_result.sparse) {
        // Extending the file this way leaves a hole that reads as zeros, so no data has to be
        // written.
        if (::ftruncate(fd, off_t(m_result.diskBytes)) != 0)
            return systemFailure();
        return std::nullopt;
    }
    const std::vector<std::uint8_t> zeros(ChunkBytes, 0);
    // The total is the disk size without a footer, so progress reaches its end before a fixed
    // VHD's footer is written.
    return writeRepeated(fd, 0, m_result.diskBytes, zeros, m_progress, m_result.diskBytes);
}

std::optional<Failure> ImageFile::writeDynamic(int fd)
{
    m_result.sparse = true;
    // Made once and written at both ends of the file, so the two copies are identical, id and time
    // stamp included.
    const Sector footerBytes = makeVhdFooter(footer());
    VhdDynamicHeader header;
    header.tableOffset = DynamicTableAt;
    // Rounds up so that a partly used last block gets an entry too: two and a half blocks make
    // three entries.
    header.maxTableEntries
        = std::uint32_t((m_result.diskBytes + VhdBlockBytes - 1) / VhdBlockBytes);
    const std::uint64_t tableBytes = vhdDynamicTableBytes(m_result.diskBytes);
    // An entry of all one bits marks a block as not allocated. The padding behind the last entry
    // is filled the same way.
    const std::vector<std::uint8_t> unallocated(std::min<std::uint64_t>(tableBytes, ChunkBytes),
                                                0xFF);
    if (auto failure = writeBytes(fd, 0, footerBytes))
        return failure;
    if (auto failure = writeBytes(fd, DynamicHeaderAt, makeVhdDynamicHeader(header)))
        return failure;
    if (auto failure = writeRepeated(fd, DynamicTableAt, tableBytes, unallocated))
        return failure;
    return writeBytes(fd, DynamicTableAt + tableBytes, footerBytes);
}

std::optional<Failure> ImageFile::write(int fd)
{
    if (m_request.format == ImageFormat::VhdDynamic)
        return writeDynamic(fd);
    if (auto failure = writeDisk(fd))
        return failure;
    // The footer starts right where the disk ends, which extends the file by one sector whether
    // the disk is a hole or written zeros.
    if (m_request.format == ImageFormat::VhdFixed)
        return writeBytes(fd, m_result.diskBytes, makeVhdFooter(footer()));
    return std::nullopt;
}

// The order decides which reason is reported when several apply. replaceWriteProtected lifts only
// the last one; a source file is refused regardless.
std::optional<Failure> targetFailure(const TargetFile &target, const WriteRequest &request)
{
    if (target.sameFileAs(request.source))
        return Failure{WriteError::IsSource};
    if (target.otherOwnerInStickyFolder)
        return Failure{WriteError::OtherOwner, EPERM};
    if (target.error != 0)
        return Failure{writeErrorFor(target.error), target.error};
    if (target.writeProtected && !request.replaceWriteProtected)
        return Failure{WriteError::WriteProtected};
    return std::nullopt;
}

// What the written file takes now, and what its file system has left.
void measureSpace(int fd, WriteResult &result)
{
    struct stat status = {};
    // st_blocks counts units of 512 bytes, whatever the file system's block size. If either query
    // fails, its field keeps its earlier value.
    if (::fstat(fd, &status) == 0)
        result.allocatedBytes = std::uint64_t(status.st_blocks) * 512;
    struct statvfs space = {};
    if (::fstatvfs(fd, &space) == 0)
        result.freeBytes = std::uint64_t(space.f_bavail) * space.f_frsize;
}

} // namespace

// The whole file in a SafeFile, flushed, then in place of the target.
std::optional<WriteFailure> writeNewFile(const WriteRequest &request, const FileContents &contents,
                                         WriteResult &result)
{
    const TargetFile target = inspectTarget(request.path);
    // Set before the checks, so a refused request still tells which file was meant.
    result.written = target.written;
    result.throughLink = target.link;
    if (auto failure = targetFailure(target, request))
        return failure;
    SafeFile file(target);
    if (!file.open())
        return Failure{writeErrorFor(file.error()), file.error()};
    // Leaving here skips commit(), the step that puts the new file in place of the target.
    if (auto failure = contents(file.fd()))
        return failure;
    measureSpace(file.fd(), result);
    if (!file.commit())
        return Failure{writeErrorFor(file.error()), file.error()};
    result.ownerChanged = file.ownerChanged();
    return std::nullopt;
}

namespace {

std::optional<Failure> checkRequest(const WriteRequest &request, WriteResult &result)
{
    const calc::WholeGeometry &g = request.geometry;
    if (g.cylinders < 1 || g.heads < 1 || g.sectors < 1)
        return Failure{WriteError::GeometryInvalid};
    const auto bytes = diskBytes(g);
    // A product too large for 64 bits is treated like one above the limit; diskBytes then stays
    // unset.
    if (!bytes || *bytes > LargestFileBytes) { // the text gives the exact figure
        result.limitBytes = LargestFileBytes;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    result.diskBytes = *bytes;
    result.fileBytes = fileBytesFor(request.format, *bytes);
    // Checked again because the VHD parts add to the disk: one of exactly LargestFileBytes passes
    // above but fails here as a fixed VHD.
    if (result.fileBytes > LargestFileBytes) {
        result.limitBytes = LargestFileBytes;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    if (request.format != ImageFormat::Raw) {
        // Stored before the refusals below, so the caller can show the derived geometry when
        // asking whether to accept it.
        result.footerGeometry = vhdFooterGeometry(g);
        if (*bytes > calc::VhdLargestBytes) {
            result.limitBytes = calc::VhdLargestBytes;
            return Failure{WriteError::VhdTooLarge};
        }
        if (!fitsVhdFooter(g) && !request.acceptDerivedVhdGeometry)
            return Failure{WriteError::NeedsDerivedGeometry};
    }
    // Tested beforehand because writing past this limit raises SIGXFSZ, which ends the process by
    // default.
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && result.fileBytes > limit.rlim_cur) {
        result.limitBytes = limit.rlim_cur;
        return Failure{WriteError::FileSizeLimit, EFBIG};
    }
    return std::nullopt;
}

WriteResult withFailure(WriteResult result, const std::optional<Failure> &failure)
{
    if (failure) {
        result.error = failure->error;
        result.systemError = failure->systemError;
    }
    return result;
}

} // namespace

std::uint64_t vhdDynamicTableBytes(std::uint64_t disk)
{
    const std::uint64_t blocks = (disk + VhdBlockBytes - 1) / VhdBlockBytes;
    // Four bytes per entry, rounded up to whole sectors: with 512-byte sectors, 128 blocks fill
    // one sector and 129 blocks (516 bytes) take two.
    return (blocks * 4 + SectorSize - 1) / SectorSize * SectorSize;
}

VhdFooter newVhdFooter(ImageFormat format, std::uint64_t diskBytes,
                       const calc::WholeGeometry &footerGeometry)
{
    VhdFooter footer;
    // Counts seconds since the VHD epoch. A clock set before 2000 gives 0 instead of wrapping to a
    // huge unsigned number.
    footer.timeStamp = std::uint32_t(std::max<std::time_t>(0, std::time(nullptr) - VhdEpoch));
    footer.creatorApp = {'o', 'r', 'b', 'k'};
    // Major version in the upper 16 bits, minor in the lower: 1.2 would become 0x00010002.
    footer.creatorVersion = (program::VersionMajor << 16) | program::VersionMinor;
    footer.originalSize = diskBytes;
    footer.currentSize = diskBytes;
    footer.geometry = footerGeometry;
    footer.diskType
        = std::uint32_t(format == ImageFormat::VhdDynamic ? VhdType::Dynamic : VhdType::Fixed);
    if (format == ImageFormat::VhdDynamic)
        footer.dataOffset = VhdDynamicHeaderAt;
    QRandomGenerator::system()->generate(footer.uniqueId.begin(), footer.uniqueId.end());
    return footer;
}

bool fitsVhdFooter(const calc::WholeGeometry &geometry)
{
    const calc::WholeGeometry &most = calc::VhdFooterFieldLimit;
    return geometry.cylinders <= most.cylinders && geometry.heads <= most.heads
           && geometry.sectors <= most.sectors;
}

// A geometry that fits is returned unchanged; otherwise a new one is computed from the total
// sector count, so its fields can differ from those requested.
calc::WholeGeometry vhdFooterGeometry(const calc::WholeGeometry &geometry)
{
    if (fitsVhdFooter(geometry))
        return geometry;
    const auto bytes = diskBytes(geometry);
    return calc::vhdGeometry(bytes ? *bytes / SectorSize : ~std::uint64_t(0));
}

// With 512-byte sectors, 1024/16/63 gives 528482304 bytes. A zero factor gives 0 rather than an
// error, so checkRequest() rejects zeros itself.
std::optional<std::uint64_t> diskBytes(const calc::WholeGeometry &geometry)
{
    std::uint64_t bytes = SectorSize;
    for (const std::uint32_t factor : {geometry.cylinders, geometry.heads, geometry.sectors}) {
        if (__builtin_mul_overflow(bytes, std::uint64_t(factor), &bytes))
            return std::nullopt;
    }
    return bytes;
}

WriteResult checkImage(const WriteRequest &request)
{
    WriteResult result;
    const auto failure = checkRequest(request, result);
    return withFailure(std::move(result), failure);
}

// Applies the same rules as writeNewFile(), which inspects the target anew, as it may have changed
// in the meantime.
WriteResult checkTarget(const TargetFile &target, const WriteRequest &request)
{
    WriteResult result;
    result.written = target.written;
    return withFailure(std::move(result), targetFailure(target, request));
}

WriteResult writeImage(const WriteRequest &request, const WriteProgress &progress)
{
    WriteResult result;
    auto failure = checkRequest(request, result);
    if (!failure)
        failure = writeNewFile(
            request, [&](int fd) { return ImageFile(request, progress, result).write(fd); },
            result);
    return withFailure(std::move(result), failure);
}

} // namespace image
