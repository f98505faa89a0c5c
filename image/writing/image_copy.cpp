// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/writing/image_copy.h"

#include "image/platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace image {

namespace {

constexpr std::size_t ChunkBytes = 1 << 20;
// The unit of holes on the usual file systems (a page, a block of ext4).
constexpr std::size_t ZeroBlockBytes = 4096;

std::optional<WriteFailure> systemFailure(int error)
{
    if (error == 0)
        return std::nullopt;
    return WriteFailure{writeErrorFor(error), error};
}

const WriteFailure Unreadable{WriteError::SourceUnreadable, EIO};

bool allZeros(std::span<const std::uint8_t> bytes)
{
    return bytes.empty()
           || (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

std::optional<WriteFailure> writeAll(const platform::File &file, std::uint64_t at,
                                     std::span<const std::uint8_t> bytes)
{
    return systemFailure(platform::writeAt(file, at, bytes));
}

std::optional<WriteFailure> setSize(const platform::File &file, std::uint64_t bytes)
{
    return systemFailure(platform::resize(file, bytes));
}

// The whole file's blocks shared with the new one, where the file system can.
bool cloneFile(const platform::File &file, const FileSource &source)
{
    return source.kind() == FileKind::RegularFile && platform::shareBlocks(file, source.file());
}

// Whether the file copied still ends where it ended when opened: a file cut
// meanwhile reads short there (and SEEK_DATA past its new end says ENXIO,
// which is no hole), one that grew reads on.
bool stillWhole(const ByteSource &file)
{
    std::array<std::uint8_t, 1> last = {};
    if (file.size() != 0 && file.read(file.size() - 1, last) != ReadStatus::Ok)
        return false;
    // A file that grew holds a byte past the size it had.
    const auto *opened = dynamic_cast<const FileSource *>(&file);
    std::size_t got = 0;
    return !opened || opened->kind() != FileKind::RegularFile
           || (platform::readAt(opened->file(), file.size(), last, got) == 0 && got == 0);
}

// "Stale": the source is no longer the file it was. MinGW's C library lacks
// the name; Linux's value stands in.
#ifdef ESTALE
constexpr int SourceChanged = ESTALE;
#else
constexpr int SourceChanged = 116;
#endif
const WriteFailure Changed{WriteError::SourceUnreadable, SourceChanged};

// Copies what a source holds into a new file: its data, chunk by chunk,
// with holes and chunks of zeros left as holes.
class Copier
{
public:
    // file: the file the source's bytes are read from, checked at the end.
    Copier(const ByteSource &file, const WriteProgress &progress, CopyResult &result,
           std::uint64_t total)
        : m_file(file)
        , m_progress(progress)
        , m_result(result)
        , m_total(total)
    {}
    std::optional<WriteFailure> copyData(const ByteSource &from, const platform::File &file);
    // A copy made another way (a reflink) says so once, as done.
    std::optional<WriteFailure> copied() const { return reported(m_total); }
    std::optional<WriteFailure> writeDynamicVhd(const ByteSource &from, const platform::File &file,
                                                const ConvertPlan &plan);

private:
    std::optional<WriteFailure> reported(std::uint64_t done) const
    {
        if (m_progress && !m_progress(done, m_total))
            return WriteFailure{WriteError::Cancelled};
        return std::nullopt;
    }
    std::optional<WriteFailure> writeData(const platform::File &file, std::uint64_t at,
                                          std::span<const std::uint8_t> bytes);
    std::optional<WriteFailure> writeSectors(const platform::File &file, std::uint64_t at,
                                             std::span<const std::uint8_t> block,
                                             std::span<std::uint8_t> bitmap);
    std::optional<WriteFailure> checkedAtEnd(const ByteSource &from, std::uint64_t dataEnd) const;

    const ByteSource &m_file;
    const WriteProgress &m_progress;
    CopyResult &m_result;
    std::uint64_t m_total;
    std::vector<std::uint8_t> m_buffer;
};

// Only the blocks that are not all zeros are written and counted, so that a
// source whose holes the system cannot tell (Wine's drives) is copied and
// counted as Linux copies it from a file system that keeps them.
std::optional<WriteFailure> Copier::writeData(const platform::File &file, std::uint64_t at,
                                              std::span<const std::uint8_t> bytes)
{
    // Blocks as the file system counts them: from the file's start.
    const auto blockEnd = [&](std::size_t from) {
        return std::min(bytes.size(),
                        from + ZeroBlockBytes - std::size_t((at + from) % ZeroBlockBytes));
    };
    const auto zeros
        = [&](std::size_t from) { return allZeros(bytes.subspan(from, blockEnd(from) - from)); };
    std::size_t start = 0;
    while (start < bytes.size()) {
        if (zeros(start)) {
            start = blockEnd(start);
            continue;
        }
        std::size_t end = start;
        while (end < bytes.size() && !zeros(end))
            end = blockEnd(end);
        m_result.dataBytes += end - start;
        if (auto failure = writeAll(file, at + start, bytes.subspan(start, end - start)))
            return failure;
        start = end;
    }
    return std::nullopt;
}

// Chunk by chunk, the stretches the source holds as data; at the end, the
// file must still be whole and the last stretch read as a hole still one.
std::optional<WriteFailure> Copier::copyData(const ByteSource &from, const platform::File &file)
{
    m_buffer.resize(ChunkBytes);
    const std::uint64_t size = from.size();
    std::uint64_t dataEnd = 0;
    for (std::uint64_t at = from.nextData(0); at < size; at = from.nextData(at)) {
        std::uint64_t end = std::min(from.nextHole(at), size);
        if (end <= at)
            end = std::min(size, at + ChunkBytes);
        while (at < end) {
            const std::size_t piece
                = std::size_t(std::min<std::uint64_t>(end - at, ChunkBytes - at % ChunkBytes));
            const std::span<std::uint8_t> bytes(m_buffer.data(), piece);
            if (from.read(at, bytes) != ReadStatus::Ok)
                return Unreadable;
            if (auto failure = writeData(file, at, bytes))
                return failure;
            at += piece;
            if (auto cancelled = reported(at))
                return cancelled;
        }
        dataEnd = end;
    }
    return checkedAtEnd(from, dataEnd);
}

std::optional<WriteFailure> Copier::checkedAtEnd(const ByteSource &from,
                                                 std::uint64_t dataEnd) const
{
    if (!stillWhole(m_file) || (dataEnd < from.size() && from.nextData(dataEnd) < from.size()))
        return Changed;
    return std::nullopt;
}

// The sectors of a block that hold more than zeros, each run written in
// one piece behind the block's bitmap, whose bits mark them; the zero
// sectors stay holes and unmarked, read as zeros, as qemu-img leaves them.
std::optional<WriteFailure> Copier::writeSectors(const platform::File &file, std::uint64_t at,
                                                 std::span<const std::uint8_t> block,
                                                 std::span<std::uint8_t> bitmap)
{
    std::fill(bitmap.begin(), bitmap.end(), 0);
    const std::size_t sectors = block.size() / SectorSize;
    for (std::size_t first = 0; first < sectors;) {
        const auto zero = [&](std::size_t sector) {
            return allZeros(block.subspan(sector * SectorSize, SectorSize));
        };
        if (zero(first)) {
            ++first;
            continue;
        }
        std::size_t end = first;
        for (; end < sectors && !zero(end); ++end)
            bitmap[end / 8] |= std::uint8_t(0x80 >> (end % 8));
        if (auto failure = writeData(file, at + first * SectorSize,
                                     block.subspan(first * SectorSize, (end - first) * SectorSize)))
            return failure;
        first = end;
    }
    return std::nullopt;
}

// A footer copy, the dynamic header and the block allocation table first;
// then, one after the other, only the blocks that hold data other than
// zeros, each behind its sector bitmap; the footer last.
std::optional<WriteFailure> Copier::writeDynamicVhd(const ByteSource &from,
                                                    const platform::File &file,
                                                    const ConvertPlan &plan)
{
    const std::uint64_t blocks = (plan.diskBytes + VhdBlockBytes - 1) / VhdBlockBytes;
    std::vector<std::uint32_t> table(blocks, VhdUnallocated);
    const std::uint64_t tableBytes = vhdDynamicTableBytes(plan.diskBytes);
    std::vector<std::uint8_t> bitmap(vhdBitmapBytes(VhdBlockBytes), 0);
    std::uint64_t next = VhdDynamicTableAt + tableBytes;
    m_buffer.resize(VhdBlockBytes);
    platform::askForHoles(file);
    const std::uint64_t size = from.size();
    std::uint64_t dataEnd = 0;
    for (std::uint64_t at = from.nextData(0); at < size; at = from.nextData(at)) {
        const std::uint64_t block = at / VhdBlockBytes;
        const std::uint64_t start = block * VhdBlockBytes;
        const std::size_t length
            = std::size_t(std::min<std::uint64_t>(VhdBlockBytes, size - start));
        std::fill(m_buffer.begin(), m_buffer.end(), 0);
        if (from.read(start, std::span(m_buffer).first(length)) != ReadStatus::Ok)
            return Unreadable;
        if (!allZeros(m_buffer)) {
            table[block] = std::uint32_t(next / SectorSize);
            if (auto failure = writeSectors(file, next + bitmap.size(), m_buffer, bitmap))
                return failure;
            if (auto failure = writeAll(file, next, bitmap))
                return failure;
            next += bitmap.size() + VhdBlockBytes;
        }
        at = start + VhdBlockBytes;
        dataEnd = std::min(at, size);
        if (auto cancelled = reported(dataEnd))
            return cancelled;
    }
    if (auto changed = checkedAtEnd(from, dataEnd))
        return changed;
    std::vector<std::uint8_t> tableBytesOut(tableBytes, 0xFF);
    for (std::uint64_t i = 0; i < blocks; ++i)
        putBe32(tableBytesOut, std::size_t(4 * i), table[i]);
    VhdDynamicHeader header;
    header.tableOffset = VhdDynamicTableAt;
    header.maxTableEntries = std::uint32_t(blocks);
    const Sector footer = makeVhdFooter(
        newVhdFooter(ImageFormat::VhdDynamic, plan.diskBytes, *plan.footerGeometry));
    const VhdHeaderBytes headerBytes = makeVhdDynamicHeader(header);
    for (const auto &[at, bytes] :
         {std::pair{std::uint64_t(0), std::span<const std::uint8_t>(footer)},
          std::pair{VhdDynamicHeaderAt, std::span<const std::uint8_t>(headerBytes)},
          std::pair{VhdDynamicTableAt, std::span<const std::uint8_t>(tableBytesOut)},
          std::pair{next, std::span<const std::uint8_t>(footer)}}) {
        if (auto failure = writeAll(file, at, bytes))
            return failure;
    }
    m_result.fileBytes = next + SectorSize;
    return std::nullopt;
}

// The plan's bytes over the copy, each where the plan found the old ones.
std::optional<WriteFailure> applyChanges(const platform::File &file,
                                         const std::vector<MendChange> &changes)
{
    for (const MendChange &change : changes) {
        std::vector<std::uint8_t> found(change.before.size());
        std::size_t got = 0;
        if (platform::readAt(file, change.fileOffset, found, got) != 0 || got != found.size()
            || found != change.before)
            return Unreadable;
        if (auto failure = writeAll(file, change.fileOffset, change.after))
            return failure;
    }
    return std::nullopt;
}

CopyResult finished(CopyResult result, const std::optional<WriteFailure> &failure)
{
    if (failure) {
        result.error = failure->error;
        result.systemError = failure->systemError;
    }
    return result;
}

// The file's blocks shared where it is a file the system can clone.
bool cloned(const platform::File &file, const ByteSource &source)
{
    const auto *opened = dynamic_cast<const FileSource *>(&source);
    return opened && cloneFile(file, *opened);
}

std::optional<WriteFailure> copyDisk(const platform::File &file, const ByteSource &source,
                                     const ConvertPlan &plan, const ByteSource &disk,
                                     Copier &copier, CopyResult &result)
{
    result.cloned = plan.source == Format::Raw && cloned(file, source);
    if (auto failure = setSize(file, plan.diskBytes))
        return failure;
    if (auto failure = result.cloned ? copier.copied() : copier.copyData(disk, file))
        return failure;
    result.fileBytes = plan.diskBytes;
    if (plan.request.format == ImageFormat::Raw)
        return std::nullopt;
    result.fileBytes += SectorSize;
    return writeAll(
        file, plan.diskBytes,
        makeVhdFooter(newVhdFooter(ImageFormat::VhdFixed, plan.diskBytes, *plan.footerGeometry)));
}

// A fixed VHD's footer after its padded disk: the old one's bytes where the
// zeros of the padding now are moved to the new end, its changes then made
// there.
std::optional<WriteFailure> moveFooter(const platform::File &file, const ByteSource &source,
                                       const MendPlan &plan)
{
    const VhdFooterPlace &old = *plan.movedFooter;
    Sector footer = {};
    if (source.read(old.at, std::span(footer).first(old.length)) != ReadStatus::Ok)
        return Unreadable;
    const Sector zeros = {};
    if (auto failure = writeAll(file, old.at, std::span(zeros).first(old.length)))
        return failure;
    if (auto failure = setSize(file, plan.copyBytes()))
        return failure;
    return writeAll(file, plan.paddedBytes, footer);
}

std::optional<WriteFailure> writeMendedFile(const platform::File &file, const ByteSource &source,
                                            const MendPlan &plan, Copier &copier,
                                            CopyResult &result)
{
    result.cloned = cloned(file, source);
    if (!result.cloned) {
        if (auto failure = setSize(file, source.size()))
            return failure;
        if (auto failure = copier.copyData(source, file))
            return failure;
    }
    if (plan.movedFooter) {
        if (auto failure = moveFooter(file, source, plan))
            return failure;
    }
    result.fileBytes = plan.copyBytes();
    return applyChanges(file, plan.changes);
}

// The writer's new file, checked and committed as every image is.
// result gets what writing did besides.
std::optional<WriteFailure> writeNew(CopyResult &result, const QString &target,
                                     bool replaceWriteProtected, const FileContents &contents)
{
    WriteRequest request;
    request.path = target;
    request.replaceWriteProtected = replaceWriteProtected;
    WriteResult written;
    auto failure = writeNewFile(request, contents, written);
    result.aftermath = written.aftermath;
    return failure;
}

} // namespace

bool isSameFile(const QString &path, const FileSource &file)
{
    return platform::sameFile(path, file.file());
}

CopyResult writeMended(const FileSource &source, const MendPlan &plan, const QString &target,
                       const WriteProgress &progress, bool replaceWriteProtected)
{
    if (isSameFile(target, source)) {
        CopyResult result;
        result.fileBytes = source.size();
        return finished(result, WriteFailure{WriteError::IsSource});
    }
    return writeMended(static_cast<const ByteSource &>(source), plan, target, progress,
                       replaceWriteProtected);
}

CopyResult writeMended(const ByteSource &source, const MendPlan &plan, const QString &target,
                       const WriteProgress &progress, bool replaceWriteProtected)
{
    CopyResult result;
    result.fileBytes = source.size();
    if (!plan.writable())
        return finished(result, WriteFailure{WriteError::GeometryInvalid});
    Copier copier(source, progress, result, source.size());
    const auto failure
        = writeNew(result, target, replaceWriteProtected, [&](const platform::File &file) {
              return writeMendedFile(file, source, plan, copier, result);
          });
    return finished(result, failure);
}

CopyResult writeConverted(const FileSource &source, const ConvertPlan &plan, const QString &target,
                          const WriteProgress &progress, bool replaceWriteProtected)
{
    if (isSameFile(target, source))
        return finished({}, WriteFailure{WriteError::IsSource});
    return writeConverted(static_cast<const ByteSource &>(source), plan, target, progress,
                          replaceWriteProtected);
}

CopyResult writeConverted(const ByteSource &source, const ConvertPlan &plan, const QString &target,
                          const WriteProgress &progress, bool replaceWriteProtected)
{
    CopyResult result;
    const ImageDisk opened = openDisk(source, plan.request.beside, plan.request.fileName);
    const bool needsFooter = plan.request.format != ImageFormat::Raw;
    if (!plan.writable() || !opened.disk || (needsFooter && !plan.footerGeometry))
        return finished(result, Unreadable);
    Copier copier(source, progress, result, opened.disk->size());
    const auto failure
        = writeNew(result, target, replaceWriteProtected, [&](const platform::File &file) {
              if (plan.request.format == ImageFormat::VhdDynamic)
                  return copier.writeDynamicVhd(*opened.disk, file, plan);
              return copyDisk(file, source, plan, *opened.disk, copier, result);
          });
    return finished(result, failure);
}

} // namespace image
