// SPDX-License-Identifier: GPL-3.0-or-later
// A library for LD_PRELOAD that makes one system call fail, for the tests
// that drive the program's writing commands through every failure.
//   FAULT_DIR     only calls on files in this folder count (others pass)
//   FAULT_CALL    pread, pwrite, fsync, close, rename, linkat, unlink, fchmod
//   FAULT_AT      the call that fails, counted from 1 (0: none, only counted)
//   FAULT_ERRNO   its errno (EIO when unset)
//   FAULT_ALWAYS  a call that fails every time (unlink, fchmod), besides
//   FAULT_NO_TMPFILE  open(O_TMPFILE) answers EOPNOTSUPP, as vfat does
//   FAULT_NO_RENAME2  renameat2() answers EINVAL, as FUSE without rename2 does
//   FAULT_COUNT   a file that gets the number of calls of FAULT_CALL counted
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::atomic<long> g_counted{0};

const char *setting(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The folder itself or a file in it (FAULT_DIR ends with a slash).
bool inFolder(const char *path)
{
    const char *folder = setting("FAULT_DIR");
    if (!folder || !path)
        return false;
    const std::size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0
           || (length > 1 && std::strncmp(path, folder, length - 1) == 0
               && path[length - 1] == '\0');
}

bool fdInFolder(int fd)
{
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", fd);
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink(link.data(), target.data(), target.size() - 1);
    return length > 0 && inFolder(target.data());
}

// Whether this call of name, on a file in the folder, is to fail.
bool fails(const char *name, bool inside)
{
    if (!inside)
        return false;
    if (const char *always = setting("FAULT_ALWAYS"); always && std::strcmp(always, name) == 0) {
        errno = setting("FAULT_ERRNO") ? std::atoi(setting("FAULT_ERRNO")) : EIO;
        return true;
    }
    const char *call = setting("FAULT_CALL");
    if (!call || std::strcmp(call, name) != 0)
        return false;
    const long number = ++g_counted;
    if (const char *count = setting("FAULT_COUNT")) {
        if (std::FILE *file = std::fopen(count, "w")) {
            std::fprintf(file, "%ld\n", number);
            std::fclose(file);
        }
    }
    const char *at = setting("FAULT_AT");
    if (!at || std::atol(at) != number)
        return false;
    errno = setting("FAULT_ERRNO") ? std::atoi(setting("FAULT_ERRNO")) : EIO;
    return true;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
    return fails("pread", fdInFolder(fd)) ? -1 : real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    return pread64(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite64");
    return fails("pwrite", fdInFolder(fd)) ? -1 : real(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    return pwrite64(fd, buffer, count, offset);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return fails("fsync", fdInFolder(fd)) ? -1 : real(fd);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (fails("close", fdInFolder(fd))) {
        real(fd); // as the kernel does: the descriptor is gone all the same
        return -1;
    }
    return real(fd);
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return fails("rename", inFolder(to)) ? -1 : real(from, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    static const auto real
        = next<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    if (setting("FAULT_NO_RENAME2") && inFolder(to)) {
        errno = EINVAL;
        return -1;
    }
    return fails("rename", inFolder(to)) ? -1 : real(fromFolder, from, toFolder, to, flags);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return fails("linkat", inFolder(to)) ? -1 : real(fromFolder, from, toFolder, to, flags);
}

int unlink(const char *path)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    return fails("unlink", inFolder(path)) ? -1 : real(path);
}

int fchmod(int fd, mode_t mode)
{
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    return fails("fchmod", fdInFolder(fd)) ? -1 : real(fd, mode);
}

int open64(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & __O_TMPFILE) == __O_TMPFILE && setting("FAULT_NO_TMPFILE") && inFolder(path)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    return open64(path, flags, mode);
}

} // extern "C"
