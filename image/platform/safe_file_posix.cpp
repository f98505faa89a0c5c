// SPDX-License-Identifier: GPL-3.0-or-later
// SafeFile on Linux: O_TMPFILE, linkat, renameat2, flock, extended
// attributes and signal handlers.
#include "image/writing/safe_file.h"

#include "calc/program_info.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace image {

namespace {

using platform::nameForSystem;
using platform::nameFromSystem;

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

QString folderOf(const QString &path)
{
    return nameFromSystem(folderOf(nameForSystem(path)));
}

QString freshName(const QString &folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = folder + u'/' + QString::fromLatin1(temporaryPrefix());
    for (int i = 0; i < RandomCharacters; ++i)
        name += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))]);
    return name + QLatin1String(TemporarySuffix);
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
        target.folderRefuses = true;
        return;
    }
    if (!target.exists)
        return;
    if (stickyForbids(folder, file)) {
        target.otherOwnerInStickyFolder = true;
        target.error = EPERM;
        return;
    }
    // Replacing takes only the folder, as for mv -f; the file itself was
    // protected on purpose, so the user is asked (or gives --force).
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno != EACCES)
            target.error = errno;
        target.writeProtected = errno == EACCES;
        return;
    }
    // Root may write anything; a file without w bits was protected on purpose.
    target.writeProtected = ::geteuid() == 0 && (file.st_mode & 0222) == 0;
}

// A name that was free when asked is not taken from someone who created it
// since: renameat2's RENAME_NOREPLACE, else (a FUSE file system without it)
// a hard link, which refuses a name in use, else a look just before.
bool renameOver(const QByteArray &from, const QByteArray &to, bool wasFree)
{
    if (!wasFree)
        return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData()); // the same file under its own name: only one name left
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat status = {};
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The names of a file's extended attributes (an ACL is one of them).
std::vector<QByteArray> attributeNames(const QByteArray &path)
{
    const ssize_t length = ::listxattr(path.constData(), nullptr, 0);
    if (length <= 0)
        return {};
    QByteArray list(qsizetype(length), '\0');
    const ssize_t got = ::listxattr(path.constData(), list.data(), std::size_t(list.size()));
    std::vector<QByteArray> names;
    for (const QByteArray &name : list.left(got > 0 ? got : 0).split('\0')) {
        if (!name.isEmpty())
            names.push_back(name);
    }
    return names;
}

std::optional<QByteArray> attributeValue(const QByteArray &path, const QByteArray &name)
{
    const ssize_t length = ::getxattr(path.constData(), name.constData(), nullptr, 0);
    if (length < 0)
        return std::nullopt;
    QByteArray value(qsizetype(length), '\0');
    const ssize_t got
        = ::getxattr(path.constData(), name.constData(), value.data(), std::size_t(value.size()));
    if (got < 0)
        return std::nullopt;
    return value.left(got);
}

constexpr char AccessAcl[] = "system.posix_acl_access";
// A file's capabilities are privileges, as setuid is: never handed on.
constexpr char Capabilities[] = "security.capability";

} // namespace

bool TargetFile::sameFileAs(const QString &path) const
{
    struct stat status = {};
    return exists && !path.isEmpty() && ::stat(nameForSystem(path).constData(), &status) == 0
           && status.st_dev == device && status.st_ino == inode;
}

TargetFile inspectTarget(const QString &path)
{
    TargetFile target;
    target.asked = path;
    QByteArray at = nameForSystem(path);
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
    target.written = nameFromSystem(at);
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
    , m_folder(folderOf(target.written))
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
    // A file larger than ulimit -f is a write that fails (EFBIG), not a
    // signal that ends the program without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    // A new file is made as every new file in its folder (the folder's
    // default ACL, else the umask); a replacing one is private until it has
    // the old file's rights.
    const mode_t mode = m_target.exists ? 0600 : 0666;
    const QByteArray folder = nameForSystem(m_folder);
    if (m_naming == Naming::UnnamedWherePossible)
        m_file = platform::File(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (!m_file.isOpen() && m_naming == Naming::UnnamedWherePossible && errno != EOPNOTSUPP
        && errno != EISDIR && errno != EINVAL)
        return fail();
    while (!m_file.isOpen()) {
        m_named = freshName(m_folder);
        m_file = platform::File(::open(nameForSystem(m_named).constData(),
                                       O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!m_file.isOpen() && errno != EEXIST) {
            m_named.clear();
            return fail();
        }
    }
    if (!m_named.isEmpty())
        registerTemporary(nameForSystem(m_named));
    // Held while this run lives: a later run takes only unlocked files for leftovers.
    ::flock(descriptor(), LOCK_EX | LOCK_NB);
    return true;
}

// The old file's owner, group and mode bits, where this user may set them;
// a file system that cannot set modes keeps its own (as cp does there).
bool SafeFile::takeOwnerAndMode()
{
    struct stat old = {};
    const QByteArray written = nameForSystem(m_target.written);
    if (!m_target.exists || ::stat(written.constData(), &old) != 0)
        return true; // a new file: the mode it was made with
    if (::fchown(descriptor(), old.st_uid, old.st_gid) != 0) {
        ::fchown(descriptor(), uid_t(-1), old.st_gid); // the group, where this user is in it
        m_aftermath.ownerChanged = old.st_uid != ::geteuid();
    }
    m_aftermath.droppedModeBits = old.st_mode & (S_ISUID | S_ISGID);
    // An ACL the folder's default gave the new file is not the old file's.
    if (::fremovexattr(descriptor(), AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(descriptor(), old.st_mode & 0777) != 0) {
        if (errno != EPERM && errno != ENOTSUP)
            return false;
        m_aftermath.modeNotKept = true;
    }
    return keepAttributes();
}

// The old file's extended attributes (its ACL among them); those this user
// may not set are named.
bool SafeFile::keepAttributes()
{
    const QByteArray written = nameForSystem(m_target.written);
    for (const QByteArray &name : attributeNames(written)) {
        if (name == Capabilities) {
            m_aftermath.droppedCapabilities = true;
            continue;
        }
        const std::optional<QByteArray> value = attributeValue(written, name);
        if (value
            && ::fsetxattr(descriptor(), name.constData(), value->constData(),
                           std::size_t(value->size()), 0)
                   == 0)
            continue;
        m_aftermath.droppedAttributes << QString::fromUtf8(name);
    }
    return true;
}

// Gives the unnamed file a temporary name to rename from: the target's own
// name only once the file is closed, so that a failing close leaves nothing.
bool SafeFile::linkUnnamed()
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor());
    for (;;) {
        m_named = freshName(m_folder);
        const QByteArray named = nameForSystem(m_named);
        registerTemporary(named);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, named.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            return true;
        const int error = errno;
        unregisterTemporary(named);
        m_named.clear();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
}

bool SafeFile::commit()
{
    const QByteArray written = nameForSystem(m_target.written);
    if (!m_file.isOpen() || ::fsync(descriptor()) != 0 || !takeOwnerAndMode())
        return fail();
    if (unnamed() && !linkUnnamed())
        return fail();
    if (const int error = m_file.close(); error != 0) {
        errno = error;
        return fail();
    }
    // Someone else's new file at a name that was free is not replaced unasked.
    if (!renameOver(nameForSystem(m_named), written, !m_target.exists))
        return fail();
    unregisterTemporary(nameForSystem(m_named));
    m_named.clear();
    // The file is in place: a folder that cannot be flushed changes nothing.
    const int folder
        = ::open(nameForSystem(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFile::discard()
{
    const int error = errno; // the failure's, which the caller reads
    m_file.close();
    if (!m_named.isEmpty()) {
        const QByteArray named = nameForSystem(m_named);
        if (::unlink(named.constData()) != 0 && errno != ENOENT)
            m_aftermath.left = m_named;
        else
            unregisterTemporary(named);
        m_named.clear();
    }
    errno = error;
}

namespace {

// The names in folder that a run of this program gives its temporary files.
QStringList temporaryNames(const QByteArray &folder)
{
    QStringList names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(temporaryPrefix()) && name.endsWith(TemporarySuffix))
            names << nameFromSystem(name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

} // namespace

QStringList leftoverFiles(const QString &folder)
{
    QStringList found;
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QString &name : temporaryNames(nameForSystem(folder))) {
        const QString path = base + name;
        const int fd = ::open(nameForSystem(path).constData(),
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
    const QString folder = folderOf(path);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!leftoverFiles(folder).contains(base + name))
        return false;
    return ::unlink(nameForSystem(path).constData()) == 0;
}

} // namespace image
