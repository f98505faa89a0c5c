// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/writing/image_writer.h"

#include "calc/program_info.h"

#include "image/containers/vhd.h"
#include "image/platform/platform.h"
#include "image/writing/safe_file.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <span>
#include <utility>
#include <vector>

namespace image {

namespace {

constexpr std::size_t ChunkBytes = 1 << 20;
constexpr std::time_t VhdEpoch = 946684800; // 2000-01-01 00:00:00 UTC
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
    case ENOSPC: return WriteError::NoSpace;
#ifdef EDQUOT // not on Windows, where a full quota is ENOSPC
    case EDQUOT: return WriteError::NoSpace;
#endif
    case EFBIG: return WriteError::FileSystemLimit;
    case EISDIR: return WriteError::IsDirectory;
    default: return WriteError::Failed;
    }
}

namespace {

std::optional<Failure> systemFailure(int error)
{
    if (error == 0)
        return std::nullopt;
    return Failure{writeErrorFor(error), error};
}

std::uint64_t fileBytesFor(ImageFormat format, std::uint64_t disk)
{
    switch (format) {
    case ImageFormat::Raw: return disk;
    case ImageFormat::VhdFixed: return disk + SectorSize;
    case ImageFormat::VhdDynamic: return DynamicTableAt + vhdDynamicTableBytes(disk) + SectorSize;
    }
    return disk;
}

// Writes the whole range, the pattern over and over, or fails.
std::optional<Failure> writeRepeated(const platform::File &file, std::uint64_t at,
                                     std::uint64_t length, std::span<const std::uint8_t> pattern,
                                     const WriteProgress &progress = {}, std::uint64_t total = 0)
{
    std::uint64_t done = 0;
    while (done < length) {
        const std::size_t piece
            = std::size_t(std::min<std::uint64_t>(length - done, pattern.size()));
        if (auto failure = systemFailure(platform::writeAt(file, at + done, pattern.first(piece))))
            return failure;
        done += piece;
        if (progress && !progress(at + done, total))
            return Failure{WriteError::Cancelled};
    }
    return std::nullopt;
}

std::optional<Failure> writeBytes(const platform::File &file, std::uint64_t at,
                                  std::span<const std::uint8_t> bytes)
{
    return writeRepeated(file, at, bytes.size(), bytes);
}

// The contents of one image, written into an open temporary file.
class ImageFile
{
public:
    ImageFile(const WriteRequest &request, const WriteProgress &progress, WriteResult &result)
        : m_request(request)
        , m_progress(progress)
        , m_result(result)
    {}
    std::optional<Failure> write(const platform::File &file);

private:
    std::optional<Failure> writeDisk(const platform::File &file);
    std::optional<Failure> writeDynamic(const platform::File &file);
    VhdFooter footer() const;

    const WriteRequest &m_request;
    const WriteProgress &m_progress;
    WriteResult &m_result;
};

VhdFooter ImageFile::footer() const
{
    return newVhdFooter(m_request.format, m_result.diskBytes, m_result.footerGeometry);
}

std::optional<Failure> ImageFile::writeDisk(const platform::File &file)
{
    const platform::Volume volume = platform::volumeOf(file);
    m_result.sparse = volume.holes && !m_request.fill;
    if (volume.largestFile != 0 && m_result.fileBytes > volume.largestFile) {
        m_result.limitBytes = volume.largestFile;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    if (m_result.sparse) {
        platform::askForHoles(file);
        return systemFailure(platform::resize(file, m_result.diskBytes));
    }
    const std::vector<std::uint8_t> zeros(ChunkBytes, 0);
    return writeRepeated(file, 0, m_result.diskBytes, zeros, m_progress, m_result.diskBytes);
}

std::optional<Failure> ImageFile::writeDynamic(const platform::File &file)
{
    m_result.sparse = true;
    platform::askForHoles(file);
    const Sector footerBytes = makeVhdFooter(footer());
    VhdDynamicHeader header;
    header.tableOffset = DynamicTableAt;
    header.maxTableEntries
        = std::uint32_t((m_result.diskBytes + VhdBlockBytes - 1) / VhdBlockBytes);
    const std::uint64_t tableBytes = vhdDynamicTableBytes(m_result.diskBytes);
    const std::vector<std::uint8_t> unallocated(std::min<std::uint64_t>(tableBytes, ChunkBytes),
                                                0xFF);
    if (auto failure = writeBytes(file, 0, footerBytes))
        return failure;
    if (auto failure = writeBytes(file, DynamicHeaderAt, makeVhdDynamicHeader(header)))
        return failure;
    if (auto failure = writeRepeated(file, DynamicTableAt, tableBytes, unallocated))
        return failure;
    return writeBytes(file, DynamicTableAt + tableBytes, footerBytes);
}

std::optional<Failure> ImageFile::write(const platform::File &file)
{
    if (m_request.format == ImageFormat::VhdDynamic)
        return writeDynamic(file);
    if (auto failure = writeDisk(file))
        return failure;
    if (m_request.format == ImageFormat::VhdFixed)
        return writeBytes(file, m_result.diskBytes, makeVhdFooter(footer()));
    return std::nullopt;
}

std::optional<Failure> targetFailure(const TargetFile &target, const WriteRequest &request)
{
    if (target.sameFileAs(request.source))
        return Failure{WriteError::IsSource};
    if (target.otherOwnerInStickyFolder)
        return Failure{WriteError::OtherOwner, EPERM};
    if (target.folderRefuses && (target.error == EACCES || target.error == EPERM))
        return Failure{WriteError::FolderNotPermitted, target.error};
    if (target.error != 0)
        return Failure{writeErrorFor(target.error), target.error};
    if (target.writeProtected && !request.replaceWriteProtected)
        return Failure{WriteError::WriteProtected};
    return std::nullopt;
}

} // namespace

// The whole file in a SafeFile, flushed, then in place of the target.
std::optional<WriteFailure> writeNewFile(const WriteRequest &request, const FileContents &contents,
                                         WriteResult &result)
{
    const TargetFile target = inspectTarget(request.path);
    result.written = target.written;
    result.throughLink = target.link;
    if (auto failure = targetFailure(target, request))
        return failure;
    SafeFile file(target);
    const auto failed = [&](WriteFailure failure) {
        file.discard(); // what it leaves, if anything, is told
        result.aftermath = file.aftermath();
        if (failure.systemError == EFBIG && platform::processFileLimit() != 0) {
            result.limitBytes = platform::processFileLimit();
            failure.error = WriteError::FileSizeLimit;
        }
        return failure;
    };
    if (!file.open())
        return failed(Failure{writeErrorFor(file.error()), file.error()});
    if (auto failure = contents(file.file()))
        return failed(*failure);
    const platform::Space space
        = platform::spaceOf(file.file(), QFileInfo(target.written).absolutePath());
    result.allocatedBytes = space.allocatedBytes;
    result.freeBytes = space.freeBytes;
    if (!file.commit())
        return failed(Failure{writeErrorFor(file.error()), file.error()});
    result.aftermath = file.aftermath();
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
    if (!bytes || *bytes > LargestFileBytes) { // the text gives the exact figure
        result.limitBytes = LargestFileBytes;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    result.diskBytes = *bytes;
    result.fileBytes = fileBytesFor(request.format, *bytes);
    if (result.fileBytes > LargestFileBytes) {
        result.limitBytes = LargestFileBytes;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    if (request.format != ImageFormat::Raw) {
        result.footerGeometry = vhdFooterGeometry(g);
        if (*bytes > calc::VhdLargestBytes) {
            result.limitBytes = calc::VhdLargestBytes;
            return Failure{WriteError::VhdTooLarge};
        }
        if (!fitsVhdFooter(g) && !request.acceptDerivedVhdGeometry)
            return Failure{WriteError::NeedsDerivedGeometry};
    }
    if (const std::uint64_t limit = platform::processFileLimit();
        limit != 0 && result.fileBytes > limit) {
        result.limitBytes = limit;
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
    return (blocks * 4 + SectorSize - 1) / SectorSize * SectorSize;
}

VhdFooter newVhdFooter(ImageFormat format, std::uint64_t diskBytes,
                       const calc::WholeGeometry &footerGeometry)
{
    VhdFooter footer;
    footer.timeStamp = std::uint32_t(std::max<std::time_t>(0, std::time(nullptr) - VhdEpoch));
    footer.creatorApp = {'o', 'r', 'b', 'k'};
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

calc::WholeGeometry vhdFooterGeometry(const calc::WholeGeometry &geometry)
{
    if (fitsVhdFooter(geometry))
        return geometry;
    const auto bytes = diskBytes(geometry);
    return calc::vhdGeometry(bytes ? *bytes / SectorSize : ~std::uint64_t(0));
}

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
            request,
            [&](const platform::File &file) {
                return ImageFile(request, progress, result).write(file);
            },
            result);
    return withFailure(std::move(result), failure);
}

} // namespace image
