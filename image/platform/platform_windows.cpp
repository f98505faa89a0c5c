// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls of reading and writing images on Windows.
#include "image/platform/platform.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <windows.h>
#include <winioctl.h>

#include <shellapi.h> // after windows.h, which it needs

namespace image::platform {

namespace {

constexpr std::uint64_t FatLargestFile = 0xFFFFFFFF;
constexpr DWORD LargestPiece = 1 << 30; // ReadFile and WriteFile count in 32 bits

HANDLE handle(const File &file)
{
    return reinterpret_cast<HANDLE>(file.native());
}

std::intptr_t native(HANDLE opened)
{
    return opened == INVALID_HANDLE_VALUE ? File::Closed : reinterpret_cast<std::intptr_t>(opened);
}

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The errno value that says the same as the system's error code.
int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return EISDIR;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return ENODEV;
    default: return EIO;
    }
}

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED where = {};
    where.Offset = DWORD(offset);
    where.OffsetHigh = DWORD(offset >> 32);
    return where;
}

int driveSize(HANDLE drive, OpenedFile &opened)
{
    GET_LENGTH_INFORMATION length = {};
    DWORD returned = 0;
    if (!DeviceIoControl(drive, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                         &returned, nullptr))
        return lastError();
    opened.size = std::uint64_t(length.Length.QuadPart);
    DISK_GEOMETRY_EX geometry = {};
    if (!DeviceIoControl(drive, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                         sizeof geometry, &returned, nullptr))
        return lastError();
    opened.sectorBytes = geometry.Geometry.BytesPerSector;
    const std::uint64_t cylinders = std::uint64_t(geometry.Geometry.Cylinders.QuadPart);
    if (cylinders > 0 && cylinders <= 0xFFFFFFFF && geometry.Geometry.TracksPerCylinder > 0
        && geometry.Geometry.SectorsPerTrack > 0)
        opened.reportedGeometry
            = calc::WholeGeometry{std::uint32_t(cylinders), geometry.Geometry.TracksPerCylinder,
                                  geometry.Geometry.SectorsPerTrack};
    return 0;
}

} // namespace

int lastError()
{
    return errnoFor(GetLastError());
}

// The wide command line itself: argv holds the ANSI code page's lossy form.
QStringList programArguments(int, char *[])
{
    QStringList arguments;
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; words && i < count; ++i)
        arguments << QString::fromWCharArray(words[i]);
    LocalFree(words);
    return arguments;
}

QString nameFromSystem(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray nameForSystem(const QString &name)
{
    return name.toUtf8();
}

QString shownName(const QString &name)
{
    return name;
}

namespace {

bool attributesOf(const QString &path, WIN32_FILE_ATTRIBUTE_DATA &data)
{
    return GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

} // namespace

bool exists(const QString &path)
{
    const HANDLE file
        = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool nameTaken(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return attributesOf(path, data);
}

std::optional<std::uint64_t> fileSize(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!attributesOf(path, data))
        return std::nullopt;
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int File::close()
{
    if (!isOpen())
        return 0;
    return CloseHandle(reinterpret_cast<HANDLE>(release())) ? 0 : lastError();
}

bool isDrive(const QString &path)
{
    return path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./"));
}

OpenedFile openReadOnly(const QString &path)
{
    OpenedFile opened;
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        opened.error = lastError();
        return opened;
    }
    opened.file = File(native(file));
    // Reading leaves the last access time as it was.
    FILETIME unchanged = {0xFFFFFFFF, 0xFFFFFFFF};
    SetFileTime(file, nullptr, &unchanged, nullptr);
    if (isDrive(path)) {
        opened.kind = Kind::BlockDevice;
        opened.error = driveSize(file, opened);
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info)) {
        opened.error = lastError();
        return opened;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        opened.kind = Kind::Directory;
        return opened;
    }
    opened.kind = GetFileType(file) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
    opened.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return opened;
}

int readAt(const File &file, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t &got)
{
    got = 0;
    while (got < into.size()) {
        OVERLAPPED where = at(offset + got);
        DWORD read = 0;
        const DWORD piece = DWORD(std::min<std::size_t>(into.size() - got, LargestPiece));
        if (!ReadFile(handle(file), into.data() + got, piece, &read, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return 0;
            return lastError();
        }
        if (read == 0)
            return 0;
        got += read;
    }
    return 0;
}

int writeAt(const File &file, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED where = at(offset + done);
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<std::size_t>(bytes.size() - done, LargestPiece));
        if (!WriteFile(handle(file), bytes.data() + done, piece, &written, &where))
            return lastError();
        if (written == 0) // no progress and no reason: it would loop for ever
            return EIO;
        done += written;
    }
    return 0;
}

int resize(const File &file, std::uint64_t bytes)
{
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = LONGLONG(bytes);
    return SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : lastError();
}

int flush(const File &file)
{
    return FlushFileBuffers(handle(file)) ? 0 : lastError();
}

namespace {

// The first range the file system allocated at or after offset; none past
// the end. Where it cannot say (not NTFS, a drive), all is allocated.
std::optional<std::pair<std::uint64_t, std::uint64_t>> firstAllocated(const File &file,
                                                                      std::uint64_t offset,
                                                                      std::uint64_t size)
{
    FILE_ALLOCATED_RANGE_BUFFER asked = {};
    asked.FileOffset.QuadPart = LONGLONG(offset);
    asked.Length.QuadPart = LONGLONG(size - offset);
    FILE_ALLOCATED_RANGE_BUFFER found = {};
    DWORD returned = 0;
    if (!DeviceIoControl(handle(file), FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, &found,
                         sizeof found, &returned, nullptr)
        && GetLastError() != ERROR_MORE_DATA)
        return std::pair{offset, size};
    if (returned < sizeof found)
        return std::nullopt;
    const std::uint64_t start = std::max<std::uint64_t>(offset, found.FileOffset.QuadPart);
    const std::uint64_t end = std::min<std::uint64_t>(
        size, std::uint64_t(found.FileOffset.QuadPart) + std::uint64_t(found.Length.QuadPart));
    return std::pair{start, end};
}

} // namespace

std::uint64_t nextData(const File &file, std::uint64_t offset, std::uint64_t size)
{
    if (offset >= size)
        return size;
    const auto range = firstAllocated(file, offset, size);
    return range ? range->first : size;
}

std::uint64_t nextHole(const File &file, std::uint64_t offset, std::uint64_t size)
{
    if (offset >= size)
        return size;
    const auto range = firstAllocated(file, offset, size);
    return range && range->first <= offset ? range->second : offset;
}

bool shareBlocks(const File &, const File &)
{
    return false; // block cloning is ReFS's alone: copied instead
}

bool sameFile(const QString &path, const File &file)
{
    BY_HANDLE_FILE_INFORMATION open = {};
    if (!GetFileInformationByHandle(handle(file), &open))
        return false;
    const HANDLE named = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION other = {};
    const bool same = GetFileInformationByHandle(named, &other)
                      && other.dwVolumeSerialNumber == open.dwVolumeSerialNumber
                      && other.nFileIndexHigh == open.nFileIndexHigh
                      && other.nFileIndexLow == open.nFileIndexLow;
    CloseHandle(named);
    return same;
}

Volume volumeOf(const File &file)
{
    wchar_t system[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle(file), nullptr, 0, nullptr, nullptr, nullptr, system,
                                       MAX_PATH + 1))
        return {};
    // As on Linux, only the FAT family cannot have holes; others that lack
    // sparse files (or do not say, as Wine's drives) still extend a file
    // without writing its zeros.
    const std::wstring name(system);
    if (name == L"FAT" || name == L"FAT32")
        return {false, FatLargestFile};
    return {name != L"exFAT", 0};
}

void askForHoles(const File &file)
{
    DWORD returned = 0;
    DeviceIoControl(handle(file), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

Space spaceOf(const File &file, const QString &folder)
{
    Space space;
    FILE_STANDARD_INFO info = {};
    if (GetFileInformationByHandleEx(handle(file), FileStandardInfo, &info, sizeof info))
        space.allocatedBytes = std::uint64_t(info.AllocationSize.QuadPart);
    ULARGE_INTEGER available = {};
    if (GetDiskFreeSpaceExW(wide(folder).c_str(), &available, nullptr, nullptr))
        space.freeBytes = available.QuadPart;
    return space;
}

QString errorName(int)
{
    return {}; // the C library of Windows names no errno values
}

void print(std::FILE *stream, const QString &text)
{
    const HANDLE out = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const std::wstring wideText = text.toStdWString();
    std::fflush(stream); // what the C library holds comes first
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        DWORD written = 0;
        WriteConsoleW(out, wideText.data(), DWORD(wideText.size()), &written, nullptr);
        return;
    }
    // Redirected to a pipe or a file: UTF-8, as the JSON answers are.
    const QByteArray encoded = text.toUtf8();
    std::fwrite(encoded.constData(), 1, std::size_t(encoded.size()), stream);
    std::fflush(stream);
}

std::uint64_t processFileLimit()
{
    return 0; // Windows has no limit per process
}

} // namespace image::platform
