// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_writer.h"

#include "program_info.h"

#include "vhd.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace image {

namespace {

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
    case EROFS: return WriteError::ReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT: return WriteError::NoSpace;
    case EFBIG: return WriteError::FileSystemLimit;
    case EISDIR: return WriteError::IsDirectory;
    default: return WriteError::Failed;
    }
}

namespace {

Failure systemFailure()
{
    return {writeErrorFor(errno), errno};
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

bool holesPossible(int fd, std::uint64_t &limitBytes)
{
    struct statfs info = {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    if (info.f_type == MSDOS_SUPER_MAGIC)
        limitBytes = FatLargestFile;
    return info.f_type != MSDOS_SUPER_MAGIC && std::uint32_t(info.f_type) != ExfatMagic;
}

mode_t newFileMode(const QByteArray &target)
{
    struct stat status = {};
    if (::stat(target.constData(), &status) == 0 && S_ISREG(status.st_mode))
        return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
        const ssize_t written = ::pwrite(fd, pattern.data(), piece, off_t(at + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return systemFailure();
        done += std::uint64_t(written);
        if (progress && !progress(at + done, total))
            return Failure{WriteError::Cancelled};
    }
    return std::nullopt;
}

std::optional<Failure> writeBytes(int fd, std::uint64_t at, std::span<const std::uint8_t> bytes)
{
    return writeRepeated(fd, at, bytes.size(), bytes);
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
    std::optional<Failure> write(int fd);

private:
    std::optional<Failure> writeDisk(int fd);
    std::optional<Failure> writeDynamic(int fd);
    VhdFooter footer() const;

    const WriteRequest &m_request;
    const WriteProgress &m_progress;
    WriteResult &m_result;
};

VhdFooter ImageFile::footer() const
{
    return newVhdFooter(m_request.format, m_result.diskBytes, m_result.footerGeometry);
}

std::optional<Failure> ImageFile::writeDisk(int fd)
{
    std::uint64_t limit = 0;
    m_result.sparse = holesPossible(fd, limit) && !m_request.fill;
    if (limit != 0 && m_result.fileBytes > limit) {
        m_result.limitBytes = limit;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    if (m_result.sparse) {
        if (::ftruncate(fd, off_t(m_result.diskBytes)) != 0)
            return systemFailure();
        return std::nullopt;
    }
    const std::vector<std::uint8_t> zeros(ChunkBytes, 0);
    return writeRepeated(fd, 0, m_result.diskBytes, zeros, m_progress, m_result.diskBytes);
}

std::optional<Failure> ImageFile::writeDynamic(int fd)
{
    m_result.sparse = true;
    const Sector footerBytes = makeVhdFooter(footer());
    VhdDynamicHeader header;
    header.tableOffset = DynamicTableAt;
    header.maxTableEntries
        = std::uint32_t((m_result.diskBytes + VhdBlockBytes - 1) / VhdBlockBytes);
    const std::uint64_t tableBytes = vhdDynamicTableBytes(m_result.diskBytes);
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
    if (m_request.format == ImageFormat::VhdFixed)
        return writeBytes(fd, m_result.diskBytes, makeVhdFooter(footer()));
    return std::nullopt;
}

std::optional<Failure> checkTarget(const QByteArray &target)
{
    struct stat status = {};
    if (::stat(target.constData(), &status) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return Failure{WriteError::IsDirectory, EISDIR};
    if (!S_ISREG(status.st_mode))
        return Failure{WriteError::IsDevice};
    return std::nullopt;
}

std::optional<Failure> syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemFailure();
    const bool synced = ::fsync(fd) == 0;
    const Failure failure = systemFailure();
    ::close(fd);
    if (!synced)
        return failure;
    return std::nullopt;
}

} // namespace

// The whole file under a temporary name, flushed, then renamed over the target.
std::optional<WriteFailure> writeNewFile(const QString &path, const FileContents &contents)
{
    const QByteArray target = QFile::encodeName(path);
    if (auto failure = checkTarget(target))
        return failure;
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemFailure();
    std::optional<Failure> failure;
    if (::fchmod(fd, newFileMode(target)) != 0)
        failure = systemFailure();
    if (!failure)
        failure = contents(fd);
    if (!failure && ::fsync(fd) != 0)
        failure = systemFailure();
    if (::close(fd) != 0 && !failure)
        failure = systemFailure();
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0)
        failure = systemFailure();
    if (failure) {
        ::unlink(temporary.constData());
        return failure;
    }
    return syncFolder(folder);
}

namespace {

std::optional<Failure> checkRequest(const WriteRequest &request, WriteResult &result)
{
    const calc::WholeGeometry &g = request.geometry;
    if (g.cylinders < 1 || g.heads < 1 || g.sectors < 1)
        return Failure{WriteError::GeometryInvalid};
    const auto bytes = diskBytes(g);
    constexpr std::uint64_t LargestFile = std::uint64_t(std::numeric_limits<off_t>::max());
    if (!bytes || *bytes > LargestFile - SectorSize) {
        result.limitBytes = LargestFile;
        return Failure{WriteError::FileSystemLimit, EFBIG};
    }
    result.diskBytes = *bytes;
    result.fileBytes = fileBytesFor(request.format, *bytes);
    if (request.format != ImageFormat::Raw) {
        result.footerGeometry = vhdFooterGeometry(g);
        if (*bytes > calc::VhdLargestBytes) {
            result.limitBytes = calc::VhdLargestBytes;
            return Failure{WriteError::VhdTooLarge};
        }
        if (!fitsVhdFooter(g) && !request.acceptDerivedVhdGeometry)
            return Failure{WriteError::NeedsDerivedGeometry};
    }
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && result.fileBytes > limit.rlim_cur) {
        result.limitBytes = limit.rlim_cur;
        return Failure{WriteError::FileSizeLimit, EFBIG};
    }
    return std::nullopt;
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

WriteResult writeImage(const WriteRequest &request, const WriteProgress &progress)
{
    WriteResult result;
    auto failure = checkRequest(request, result);
    if (!failure)
        failure = writeNewFile(request.path, [&](int fd) {
            return ImageFile(request, progress, result).write(fd);
        });
    if (failure) {
        result.error = failure->error;
        result.systemError = failure->systemError;
    }
    return result;
}

} // namespace image
