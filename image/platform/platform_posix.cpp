// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls of reading and writing images on Linux.
#include "image/platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace image::platform {

namespace {

constexpr std::uint32_t ExfatMagic = 0x2011BAB0;
constexpr std::uint64_t FatLargestFile = 0xFFFFFFFF;

int fd(const File &file)
{
    return int(file.native());
}

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    return Kind::Other;
}

// O_NOATIME keeps even the access time as it was; only the owner (or root)
// may ask for it, so others open without it.
int openWithoutAccessTime(const QByteArray &name)
{
    constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const int opened = ::open(name.constData(), Flags | O_NOATIME);
    if (opened >= 0 || errno != EPERM)
        return opened;
    return ::open(name.constData(), Flags);
}

constexpr char16_t EscapedBytes = 0xDC00; // + a byte of 0x80..0xFF

// The length of the well-formed UTF-8 sequence at bytes[at], 0 where there is none.
int sequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return std::uint8_t(bytes[at + i]); };
    const std::uint8_t lead = byte(0);
    const int length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF5 ? 3 + (lead >= 0xF0)
                                     : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)
        || (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// A low surrogate of U+DC80..U+DCFF that is no half of a pair.
bool isEscapedByte(QStringView name, qsizetype at)
{
    const char16_t c = name[at].unicode();
    return c >= EscapedBytes + 0x80 && c <= EscapedBytes + 0xFF
           && (at == 0 || !name[at - 1].isHighSurrogate());
}

} // namespace

QString nameFromSystem(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = sequenceLength(bytes, at);
        if (length == 0) {
            name += QChar(char16_t(EscapedBytes + std::uint8_t(bytes[at])));
            ++at;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + at, length);
        at += length;
    }
    return name;
}

QByteArray nameForSystem(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0; // the start of the text not yet converted
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (!isEscapedByte(name, at))
            continue;
        bytes += QStringView(name).sliced(from, at - from).toUtf8();
        bytes += char(name[at].unicode() - EscapedBytes);
        from = at + 1;
    }
    return bytes + QStringView(name).sliced(from).toUtf8();
}

QStringList programArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << nameFromSystem(QByteArray(argv[i]));
    return arguments;
}

QString shownName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (isEscapedByte(name, at))
            shown += QStringLiteral("\\x")
                     + QString::number(name[at].unicode() - EscapedBytes, 16).toUpper();
        else
            shown += name[at];
    }
    return shown;
}

bool exists(const QString &path)
{
    struct stat status = {};
    return ::stat(nameForSystem(path).constData(), &status) == 0;
}

bool nameTaken(const QString &path)
{
    struct stat status = {};
    return ::lstat(nameForSystem(path).constData(), &status) == 0;
}

std::optional<std::uint64_t> fileSize(const QString &path)
{
    struct stat status = {};
    if (::stat(nameForSystem(path).constData(), &status) != 0)
        return std::nullopt;
    return std::uint64_t(status.st_size);
}

int lastError()
{
    return errno;
}

int File::close()
{
    if (!isOpen())
        return 0;
    const int error = ::close(int(release())) == 0 ? 0 : errno;
    return error;
}

bool isDrive(const QString &path)
{
    return path.startsWith(QLatin1String("/dev/"));
}

OpenedFile openReadOnly(const QString &path)
{
    OpenedFile opened;
    const int descriptor = openWithoutAccessTime(nameForSystem(path));
    if (descriptor < 0) {
        opened.error = errno;
        return opened;
    }
    opened.file = File(descriptor);
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        opened.error = errno;
        return opened;
    }
    opened.kind = kindOf(status.st_mode);
    if (opened.kind == Kind::Regular)
        opened.size = std::uint64_t(status.st_size);
    if (opened.kind == Kind::BlockDevice) {
        int sectorBytes = 0;
        if (::ioctl(descriptor, BLKGETSIZE64, &opened.size) != 0
            || ::ioctl(descriptor, BLKSSZGET, &sectorBytes) != 0)
            opened.error = errno;
        opened.sectorBytes = std::uint32_t(sectorBytes);
    }
    return opened;
}

int readAt(const File &file, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t &got)
{
    got = 0;
    while (got < into.size()) {
        const ssize_t read
            = ::pread(fd(file), into.data() + got, into.size() - got, off_t(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            return 0;
        got += std::size_t(read);
    }
    return 0;
}

int writeAt(const File &file, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::pwrite(fd(file), bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0) // no progress and no reason: it would loop for ever
            return EIO;
        done += std::size_t(written);
    }
    return 0;
}

int resize(const File &file, std::uint64_t bytes)
{
    return ::ftruncate(fd(file), off_t(bytes)) == 0 ? 0 : errno;
}

int flush(const File &file)
{
    return ::fsync(fd(file)) == 0 ? 0 : errno;
}

namespace {

// SEEK_DATA or SEEK_HOLE from offset.
std::uint64_t seekFrom(const File &file, std::uint64_t offset, int whence, std::uint64_t size,
                       std::uint64_t unknown)
{
    if (offset >= size)
        return size;
    const off_t found = ::lseek(fd(file), off_t(offset), whence);
    if (found >= 0)
        return std::min(std::uint64_t(found), size);
    return errno == ENXIO && whence == SEEK_DATA ? size : unknown;
}

} // namespace

std::uint64_t nextData(const File &file, std::uint64_t offset, std::uint64_t size)
{
    return seekFrom(file, offset, SEEK_DATA, size, offset);
}

std::uint64_t nextHole(const File &file, std::uint64_t offset, std::uint64_t size)
{
    return seekFrom(file, offset, SEEK_HOLE, size, size);
}

bool shareBlocks(const File &copy, const File &source)
{
    return ::ioctl(fd(copy), FICLONE, fd(source)) == 0;
}

bool sameFile(const QString &path, const File &file)
{
    struct stat named = {};
    struct stat open = {};
    return ::stat(nameForSystem(path).constData(), &named) == 0 && ::fstat(fd(file), &open) == 0
           && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

Volume volumeOf(const File &file)
{
    struct statfs info = {};
    if (::fstatfs(fd(file), &info) != 0)
        return {};
    if (info.f_type == MSDOS_SUPER_MAGIC)
        return {false, FatLargestFile};
    return {std::uint32_t(info.f_type) != ExfatMagic, 0};
}

void askForHoles(const File &)
{
    // every Linux file system that has holes makes them unasked
}

Space spaceOf(const File &file, const QString &)
{
    Space space;
    struct stat status = {};
    if (::fstat(fd(file), &status) == 0)
        space.allocatedBytes = std::uint64_t(status.st_blocks) * 512;
    struct statvfs volume = {};
    if (::fstatvfs(fd(file), &volume) == 0)
        space.freeBytes = std::uint64_t(volume.f_bavail) * volume.f_frsize;
    return space;
}

QString errorName(int error)
{
    const char *name = ::strerrorname_np(error);
    return name ? QString::fromLatin1(name) : QString();
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(shownName(text).toLocal8Bit().constData(), stream);
}

std::uint64_t processFileLimit()
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

} // namespace image::platform
