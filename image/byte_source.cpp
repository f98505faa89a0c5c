// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/byte_source.h"

#include "image/bytes.h"

#include <algorithm>
#include <cerrno>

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

} // namespace

FileSource::Opened FileSource::open(const QString &path)
{
    platform::OpenedFile opened = platform::openReadOnly(path);
    if (opened.error != 0)
        return {nullptr, openErrorFor(opened.error), opened.error};
    FileKind kind = FileKind::RegularFile;
    switch (opened.kind) {
    case platform::Kind::Regular: break;
    case platform::Kind::BlockDevice: kind = FileKind::BlockDevice; break;
    case platform::Kind::Directory: return {nullptr, OpenError::IsDirectory, EISDIR};
    case platform::Kind::Other: return {nullptr, OpenError::NotAnImage, 0};
    }
    if (opened.size == 0)
        return {nullptr, OpenError::Empty, 0};
    return {std::unique_ptr<FileSource>(new FileSource(std::move(opened), kind)), OpenError::None,
            0};
}

ReadStatus FileSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_size))
        return ReadStatus::PastEnd;
    std::size_t got = 0;
    if (platform::readAt(m_file, offset, into, got) != 0)
        return ReadStatus::Failed;
    if (got < into.size())
        return ReadStatus::PastEnd; // the file shrank since it was opened
    return ReadStatus::Ok;
}

std::uint64_t FileSource::nextData(std::uint64_t offset) const
{
    return platform::nextData(m_file, offset, m_size);
}

std::uint64_t FileSource::nextHole(std::uint64_t offset) const
{
    return platform::nextHole(m_file, offset, m_size);
}

} // namespace image
