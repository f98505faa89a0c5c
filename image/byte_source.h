// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/finding.h"
#include "image/platform/platform.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

// Random access to the bytes of an image: a file or block device opened
// read-only, bytes in memory, or the disk that a container format maps onto
// its file. Every read is of a caller's bounded buffer and either fills it
// completely or says why not.
namespace image {

enum class ReadStatus {
    Ok,
    PastEnd,     // the range goes beyond size()
    Failed,      // the system refused the read
    BadMapping,  // a table of the format points outside its file
    InParent,    // the data lies in a parent or backing file, which is not opened
    Unsupported, // compressed or encrypted data
};

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
    // What made the last BadMapping or Unsupported read fail.
    virtual std::optional<Finding> fault() const { return std::nullopt; }
    // Where data begins at or after offset: a stretch known to be a hole
    // (reading as zeros) is skipped; size() when only holes follow.
    virtual std::uint64_t nextData(std::uint64_t offset) const { return offset; }
    // Where the data that begins at offset ends: a hole, or the end of a
    // unit the source maps as one.
    virtual std::uint64_t nextHole(std::uint64_t) const { return size(); }
    // Where a byte of this disk lies in the file it is read from, if it lies
    // there in place (not in a hole, not compressed).
    virtual std::optional<std::uint64_t> fileOffset(std::uint64_t offset) const { return offset; }
};

// Bytes the caller keeps alive: the fuzzer's input, a test's image.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {}
    std::uint64_t size() const override { return m_bytes.size(); }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// A window onto another source: the data part of a fixed VHD.
class SliceSource : public ByteSource
{
public:
    SliceSource(const ByteSource &whole, std::uint64_t length)
        : m_whole(whole)
        , m_length(length)
    {}
    std::uint64_t size() const override { return m_length; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::uint64_t nextData(std::uint64_t offset) const override;
    std::uint64_t nextHole(std::uint64_t offset) const override;
    std::optional<std::uint64_t> fileOffset(std::uint64_t offset) const override;

private:
    const ByteSource &m_whole;
    std::uint64_t m_length;
};

enum class OpenError {
    None,
    NotFound,
    NotPermitted,
    IsDirectory,
    NotAnImage, // a FIFO, socket or character device
    Empty,
    Failed,
};

enum class FileKind { RegularFile, BlockDevice };

// A file or block device, opened read-only and never written or locked; the
// size of a block device comes from the system.
class FileSource : public ByteSource
{
public:
    struct Opened
    {
        std::unique_ptr<FileSource> source;
        OpenError error = OpenError::None;
        int systemError = 0; // errno of the failure
    };
    static Opened open(const QString &path);

    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    std::uint64_t size() const override { return m_size; }
    FileKind kind() const { return m_kind; }
    const platform::File &file() const { return m_file; }
    // A block device's logical sector size (BLKSSZGET); 0 for a file, which does not say.
    std::uint32_t deviceSectorBytes() const { return m_sectorBytes; }
    // What the system reports of a drive's geometry, where it does (Windows).
    const std::optional<calc::WholeGeometry> &reportedGeometry() const
    {
        return m_reportedGeometry;
    }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::uint64_t nextData(std::uint64_t offset) const override;
    std::uint64_t nextHole(std::uint64_t offset) const override;

private:
    FileSource(platform::OpenedFile opened, FileKind kind)
        : m_file(std::move(opened.file))
        , m_size(opened.size)
        , m_kind(kind)
        , m_sectorBytes(opened.sectorBytes)
        , m_reportedGeometry(opened.reportedGeometry)
    {}

    platform::File m_file;
    std::uint64_t m_size;
    FileKind m_kind;
    std::uint32_t m_sectorBytes;
    std::optional<calc::WholeGeometry> m_reportedGeometry;
};

// Reads into from a disk that a container maps in units of unitBytes (qcow2
// clusters, VHD blocks): the range is split at unit boundaries, and each
// piece goes to readWithinUnit, which never sees a piece that crosses one.
template<typename ReadWithinUnit>
ReadStatus readByUnits(std::uint64_t offset, std::span<std::uint8_t> into, std::uint64_t unitBytes,
                       ReadWithinUnit readWithinUnit)
{
    while (!into.empty()) {
        const std::size_t piece
            = std::size_t(std::min<std::uint64_t>(into.size(), unitBytes - offset % unitBytes));
        if (const ReadStatus status = readWithinUnit(offset, into.first(piece));
            status != ReadStatus::Ok)
            return status;
        offset += piece;
        into = into.subspan(piece);
    }
    return ReadStatus::Ok;
}

} // namespace image
