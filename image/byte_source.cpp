// SPDX-License-Identifier: GPL-3.0-or-later
#include "byte_source.h"

#include "bytes.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace image {

ReadStatus MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_bytes.size()))
        return ReadStatus::PastEnd;
    std::copy_n(m_bytes.begin() + std::ptrdiff_t(offset), into.size(), into.begin());
    return ReadStatus::Ok;
}

ReadStatus SliceSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_length))
        return ReadStatus::PastEnd;
    return m_whole.read(offset, into);
}

std::uint64_t SliceSource::nextData(std::uint64_t offset) const
{
    return std::min(m_whole.nextData(offset), m_length);
}

std::uint64_t SliceSource::nextHole(std::uint64_t offset) const
{
    return std::min(m_whole.nextHole(offset), m_length);
}

std::optional<std::uint64_t> SliceSource::fileOffset(std::uint64_t offset) const
{
    if (offset >= m_length)
        return std::nullopt;
    return m_whole.fileOffset(offset);
}

namespace {

OpenError openErrorFor(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return OpenError::NotFound;
    case EACCES:
    case EPERM: return OpenError::NotPermitted;
    case EISDIR: return OpenError::IsDirectory;
    default: return OpenError::Failed;
    }
}

// O_NOATIME keeps even the access time as it was; only the owner (or root)
// may ask for it, so others open without it.
int openReadOnly(const QByteArray &name)
{
    constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int fd = ::open(name.constData(), Flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
    return ::open(name.constData(), Flags);
}

} // namespace

FileSource::Opened FileSource::open(const QString &path)
{
    const int fd = openReadOnly(QFile::encodeName(path));
    if (fd < 0)
        return {nullptr, openErrorFor(errno), errno};
    auto fail = [fd](OpenError error, int systemError) {
        ::close(fd);
        return Opened{nullptr, error, systemError};
    };
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return fail(OpenError::Failed, errno);
    if (S_ISDIR(status.st_mode))
        return fail(OpenError::IsDirectory, EISDIR);
    std::uint64_t size = 0;
    FileKind kind = FileKind::RegularFile;
    int sectorBytes = 0;
    if (S_ISBLK(status.st_mode)) {
        kind = FileKind::BlockDevice;
        if (::ioctl(fd, BLKGETSIZE64, &size) != 0 || ::ioctl(fd, BLKSSZGET, &sectorBytes) != 0)
            return fail(OpenError::Failed, errno);
    } else if (S_ISREG(status.st_mode)) {
        size = std::uint64_t(status.st_size);
    } else {
        return fail(OpenError::NotAnImage, 0);
    }
    if (size == 0)
        return fail(OpenError::Empty, 0);
    return {std::unique_ptr<FileSource>(new FileSource(fd, size, kind, std::uint32_t(sectorBytes))),
            OpenError::None, 0};
}

FileSource::~FileSource()
{
    ::close(m_fd);
}

ReadStatus FileSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_size))
        return ReadStatus::PastEnd;
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got
            = ::pread(m_fd, into.data() + done, into.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadStatus::Failed;
        if (got == 0)
            return ReadStatus::PastEnd; // the file shrank since it was opened
        done += std::size_t(got);
    }
    return ReadStatus::Ok;
}

namespace {

// SEEK_DATA or SEEK_HOLE from offset; a file system or device that cannot
// tell holes says so, and the whole file counts as data.
std::uint64_t seekFrom(int fd, std::uint64_t offset, int whence, std::uint64_t size,
                       std::uint64_t unknown)
{
    if (offset >= size)
        return size;
    const off_t found = ::lseek(fd, off_t(offset), whence);
    if (found >= 0)
        return std::min(std::uint64_t(found), size);
    return errno == ENXIO && whence == SEEK_DATA ? size : unknown;
}

} // namespace

std::uint64_t FileSource::nextData(std::uint64_t offset) const
{
    return seekFrom(m_fd, offset, SEEK_DATA, m_size, offset);
}

std::uint64_t FileSource::nextHole(std::uint64_t offset) const
{
    return seekFrom(m_fd, offset, SEEK_HOLE, m_size, m_size);
}

} // namespace image
