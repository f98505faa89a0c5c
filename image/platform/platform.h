// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

// Every call into the operating system that reading and writing images make:
// one implementation per system (platform_posix.cpp, platform_windows.cpp;
// SafeFile's in safe_file_posix.cpp and safe_file_windows.cpp), and no system
// header anywhere else. Failures come back as errno values
// (ENOENT, EACCES, ENOSPC, EFBIG, ...), translated from the system's own
// codes where it has others, so that callers and messages are the same on
// every system.
namespace image::platform {

// An open file of the system: a descriptor or a handle, closed when dropped.
class File
{
public:
    File() = default;
    explicit File(std::intptr_t native)
        : m_native(native)
    {}
    ~File() { close(); }
    File(File &&other) noexcept
        : m_native(other.release())
    {}
    File &operator=(File &&other) noexcept
    {
        if (this != &other) {
            close();
            m_native = other.release();
        }
        return *this;
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_native != Closed; }
    std::intptr_t native() const { return m_native; }
    std::intptr_t release()
    {
        const std::intptr_t native = m_native;
        m_native = Closed;
        return native;
    }
    // errno of a failed close (a write that only now failed), or 0.
    int close();

    static constexpr std::intptr_t Closed = -1;

private:
    std::intptr_t m_native = Closed;
};

enum class Kind { Regular, Directory, BlockDevice, Other };

struct OpenedFile
{
    File file;
    int error = 0; // errno of the failure
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    std::uint32_t sectorBytes = 0; // a block device's logical sector, else 0
    // The geometry the system itself reports for a drive (Windows does), as
    // one more record.
    std::optional<calc::WholeGeometry> reportedGeometry;
};

// File names as the system holds them. On Linux a name is bytes: it is
// carried in a QString without loss, a byte that is no part of UTF-8 as the
// lone surrogate U+DC80 + byte (as Python's "surrogateescape"; JSON shows it
// as "\udcff"). On Windows a name is wide characters, kept as they are.
QStringList programArguments(int argc, char *argv[]);
QString nameFromSystem(const QByteArray &bytes);
QByteArray nameForSystem(const QString &name);
// The name as a terminal or a window can show it: a byte that is no UTF-8 as
// \xFF, never replaced by another character.
QString shownName(const QString &name);
// Whether a file (links followed) or any entry (a dangling link too) is at
// path, and the size of the file there.
bool exists(const QString &path);
bool nameTaken(const QString &path);
std::optional<std::uint64_t> fileSize(const QString &path);

// Opens an image or a drive for reading only, sharing it with every other
// reader and writer; its access time and contents stay as they were.
OpenedFile openReadOnly(const QString &path);

// Whether path names a drive rather than a file (/dev/sda, \\.\PhysicalDrive0).
bool isDrive(const QString &path);

// Reads or writes the whole range at offset or fails with an errno value;
// got is set to what was read before the end of the file.
int readAt(const File &file, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t &got);
int writeAt(const File &file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
int resize(const File &file, std::uint64_t bytes);
int flush(const File &file);

// Where the next data or the next hole at or after offset begins, within a
// file of size bytes; a file system or device that cannot tell holes makes
// the whole file data.
std::uint64_t nextData(const File &file, std::uint64_t offset, std::uint64_t size);
std::uint64_t nextHole(const File &file, std::uint64_t offset, std::uint64_t size);

// Makes copy share all of source's blocks (a reflink), where the file system
// can; false where it cannot, and copy is as it was.
bool shareBlocks(const File &copy, const File &source);

// Whether path names the file that is open.
bool sameFile(const QString &path, const File &file);

// What the file system under an open file can hold.
struct Volume
{
    bool holes = true;             // a file may have unwritten, unallocated ranges
    std::uint64_t largestFile = 0; // the file system's limit, 0 when none is known
};
Volume volumeOf(const File &file);
// Asks for holes where the system must be told (NTFS); where it cannot make
// them, the file reads as zeros all the same and only takes more room.
void askForHoles(const File &file);

// What a file takes on its disk now, and what is free there for this user.
struct Space
{
    std::uint64_t allocatedBytes = 0;
    std::uint64_t freeBytes = 0;
};
Space spaceOf(const File &file, const QString &folder);

// The errno value for the last failure of a system call of this thread.
int lastError();

// The name of an errno value (EXDEV), empty where the system has none.
QString errorName(int error);

// Writes text to stdout or stderr in the encoding its terminal shows: the
// locale's on Linux; on Windows a console's own (wide characters), and UTF-8
// where it is redirected to a pipe or a file.
void print(std::FILE *stream, const QString &text);

// The largest file this process may write (ulimit -f), 0 for no limit.
std::uint64_t processFileLimit();

} // namespace image::platform
