// SPDX-License-Identifier: GPL-3.0-or-later
// SafeFile on Linux: O_TMPFILE, linkat, renameat2, flock and signal handlers.
#include "image/writing/safe_file.h"

#include "calc/program_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace image {

namespace {

// Links the kernel follows before it gives up (ELOOP), as for a path.
constexpr int MostLinks = 40;
// "." + the command + "-" + 8 random characters + ".tmp": short whatever the
// target's name, so a name of NAME_MAX bytes still gets its temporary file.
constexpr char TemporarySuffix[] = ".tmp";
constexpr int RandomCharacters = 8;

QByteArray temporaryPrefix()
{
    return QByteArray(".") + program::Command + '-';
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray freshName(const QByteArray &folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + '/' + temporaryPrefix();
    for (int i = 0; i < RandomCharacters; ++i)
        name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
    return name + TemporarySuffix;
}

// The named temporary files of this process, removed when a signal ends it.
// Fixed storage: the handler may only touch what is async-signal-safe.
constexpr int Slots = 8;
constexpr std::array<int, 3> EndingSignals{SIGTERM, SIGINT, SIGHUP};
std::array<std::array<char, PATH_MAX>, Slots> g_paths{};
std::array<volatile std::sig_atomic_t, Slots> g_used{};
std::array<struct sigaction, EndingSignals.size()> g_previous{};
int g_registered = 0;

extern "C" void removeTemporaryFiles(int signal)
{
    for (int i = 0; i < Slots; ++i) {
        if (g_used[std::size_t(i)])
            ::unlink(g_paths[std::size_t(i)].data());
    }
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        if (EndingSignals[i] != signal)
            continue;
        if (g_previous[i].sa_handler != SIG_DFL && g_previous[i].sa_handler != SIG_IGN
            && !(g_previous[i].sa_flags & SA_SIGINFO)) {
            g_previous[i].sa_handler(signal);
            return;
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandlers()
{
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        struct sigaction action = {};
        ::sigaction(EndingSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN)
            continue; // the program was told to live on: so does the file
        action.sa_handler = removeTemporaryFiles;
        sigemptyset(&action.sa_mask);
        ::sigaction(EndingSignals[i], &action, nullptr);
    }
}

void restoreHandlers()
{
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(EndingSignals[i], &g_previous[i], nullptr);
    }
}

int registerTemporary(const QByteArray &path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < Slots; ++i) {
        if (g_used[std::size_t(i)])
            continue;
        std::memcpy(g_paths[std::size_t(i)].data(), path.constData(), std::size_t(path.size()) + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_used[std::size_t(i)] = 1;
        if (g_registered++ == 0)
            installHandlers();
        return i;
    }
    return -1;
}

void unregisterTemporary(const QByteArray &path)
{
    for (int i = 0; i < Slots; ++i) {
        if (g_used[std::size_t(i)] && path == g_paths[std::size_t(i)].data()) {
            g_used[std::size_t(i)] = 0;
            if (--g_registered == 0)
                restoreHandlers();
        }
    }
}

// umask() cannot be read without being set, which races with other threads
// creating files; the kernel shows it in /proc/self/status.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

// The sticky bit keeps others from replacing a file they do not own.
bool stickyForbids(const QByteArray &folder, const struct stat &file)
{
    struct stat status = {};
    const uid_t self = ::geteuid();
    return self != 0 && ::stat(folder.constData(), &status) == 0 && (status.st_mode & S_ISVTX)
           && file.st_uid != self && status.st_uid != self;
}

void checkWritable(TargetFile &target, const QByteArray &path, const struct stat &file)
{
    const QByteArray folder = folderOf(path);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        target.error = errno;
        return;
    }
    if (!target.exists)
        return;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        target.error = errno;
        return;
    }
    // Root may write anything; a file without w bits was protected on purpose.
    target.writeProtected = ::geteuid() == 0 && (file.st_mode & 0222) == 0;
    if (stickyForbids(folder, file)) {
        target.otherOwnerInStickyFolder = true;
        target.error = EPERM;
    }
}

// A name that was free when asked is not taken from someone who created it
// since (where the file system can tell).
bool renameOver(const QByteArray &from, const QByteArray &to, bool wasFree)
{
    if (wasFree
        && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (wasFree && errno != EINVAL)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

bool TargetFile::sameFileAs(const QString &path) const
{
    struct stat status = {};
    return exists && !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0
           && status.st_dev == device && status.st_ino == inode;
}

TargetFile inspectTarget(const QString &path)
{
    TargetFile target;
    target.asked = path;
    QByteArray at = QFile::encodeName(path);
    struct stat file = {};
    for (int hops = 0;; ++hops) {
        if (::lstat(at.constData(), &file) != 0) {
            if (errno != ENOENT) {
                target.error = errno;
                return target;
            }
            break;
        }
        if (!S_ISLNK(file.st_mode)) {
            target.exists = true;
            break;
        }
        if (hops == MostLinks) {
            target.error = ELOOP;
            return target;
        }
        std::array<char, PATH_MAX> link{};
        const ssize_t length = ::readlink(at.constData(), link.data(), link.size() - 1);
        if (length < 0) {
            target.error = errno;
            return target;
        }
        const QByteArray pointsTo(link.data(), length);
        at = pointsTo.startsWith('/') ? pointsTo : folderOf(at) + '/' + pointsTo;
        target.link = true;
    }
    target.written = QFile::decodeName(at);
    if (target.exists && S_ISDIR(file.st_mode)) {
        target.error = EISDIR;
        return target;
    }
    if (target.exists && !S_ISREG(file.st_mode)) {
        target.error = ENODEV; // a device, a pipe, a socket: not a file to replace
        return target;
    }
    if (target.exists) {
        target.links = file.st_nlink;
        target.device = file.st_dev;
        target.inode = file.st_ino;
    }
    checkWritable(target, at, file);
    return target;
}

std::uint32_t newFileMode()
{
    return 0666 & ~processUmask();
}

SafeFile::SafeFile(const TargetFile &target, Naming naming)
    : m_target(target)
    , m_naming(naming)
    , m_folder(folderOf(QFile::encodeName(target.written)))
{}

SafeFile::~SafeFile()
{
    discard();
}

int SafeFile::descriptor() const
{
    return int(m_file.native());
}

bool SafeFile::fail()
{
    m_error = errno;
    discard();
    return false;
}

bool SafeFile::open()
{
    if (m_naming == Naming::UnnamedWherePossible)
        m_file = platform::File(::open(m_folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!m_file.isOpen() && m_naming == Naming::UnnamedWherePossible && errno != EOPNOTSUPP
        && errno != EISDIR && errno != EINVAL)
        return fail();
    while (!m_file.isOpen()) {
        m_named = freshName(m_folder);
        m_file = platform::File(
            ::open(m_named.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!m_file.isOpen() && errno != EEXIST) {
            m_named.clear();
            return fail();
        }
    }
    if (!m_named.isEmpty())
        registerTemporary(m_named);
    // Held while this run lives: a later run takes only unlocked files for leftovers.
    ::flock(descriptor(), LOCK_EX | LOCK_NB);
    return true;
}

bool SafeFile::takeOwnerAndMode()
{
    struct stat old = {};
    const QByteArray written = QFile::encodeName(m_target.written);
    const bool replacing = m_target.exists && ::stat(written.constData(), &old) == 0;
    if (replacing && ::fchown(descriptor(), old.st_uid, old.st_gid) != 0) {
        ::fchown(descriptor(), uid_t(-1), old.st_gid); // the group, where this user is in it
        m_ownerChanged = old.st_uid != ::geteuid();
    }
    return ::fchmod(descriptor(), replacing ? old.st_mode & 0777 : newFileMode()) == 0;
}

// Gives the unnamed file the target's name when there was none, else a
// temporary name to rename from.
bool SafeFile::linkUnnamed(const QByteArray &written)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor());
    if (!m_target.exists) {
        // Someone else's new file there (EEXIST) is not replaced unasked.
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, written.constData(),
                        AT_SYMLINK_FOLLOW)
               == 0;
    }
    for (;;) {
        m_named = freshName(m_folder);
        registerTemporary(m_named);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_named.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            return true;
        const int error = errno;
        unregisterTemporary(m_named);
        m_named.clear();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
}

bool SafeFile::commit()
{
    const QByteArray written = QFile::encodeName(m_target.written);
    if (!m_file.isOpen() || ::fsync(descriptor()) != 0 || !takeOwnerAndMode())
        return fail();
    if (unnamed() && !linkUnnamed(written))
        return fail();
    if (m_file.close() != 0)
        return fail();
    if (!m_named.isEmpty()) {
        if (!renameOver(m_named, written, !m_target.exists))
            return fail();
        unregisterTemporary(m_named);
        m_named.clear();
    }
    // The file is in place: a folder that cannot be flushed changes nothing.
    const int folder = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFile::discard()
{
    m_file.close();
    if (!m_named.isEmpty()) {
        ::unlink(m_named.constData());
        unregisterTemporary(m_named);
        m_named.clear();
    }
}

QStringList leftoverFiles(const QString &folder)
{
    const QString pattern
        = QFile::decodeName(temporaryPrefix()) + u'*' + QString::fromLatin1(TemporarySuffix);
    QStringList found;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.absoluteFilePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        // A run still writing holds its lock.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            found << path;
        ::close(fd);
    }
    return found;
}

bool removeLeftover(const QString &path)
{
    const QFileInfo info(path);
    if (!leftoverFiles(info.absolutePath()).contains(info.absoluteFilePath()))
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

} // namespace image
