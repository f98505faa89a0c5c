// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/platform/platform.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Writing a file so that nothing is lost: the new content goes into a file
// beside the target that has no name until it is complete (O_TMPFILE), or,
// where the file system cannot do that, a short recognisable name that is
// removed on SIGTERM, SIGINT and SIGHUP and found again by a later run. Only
// a complete, flushed file replaces the target, in one rename, keeping the
// old file's owner and group (where allowed), its rwx bits, its access
// control list and extended attributes (where the user may set them); a new
// file gets what the folder gives every new file (its default ACL, or the
// umask).
namespace image {

// What is at a path the user gave, symbolic links followed as QSaveFile does.
struct TargetFile
{
    QString asked;              // the path as given
    QString written;            // where the file really goes: links resolved
    int error = 0;              // errno of a target that cannot be written at all
    bool folderRefuses = false; // error is the folder's: no file may be made there
    bool exists = false;        // a file is there and gets replaced
    bool link = false;          // asked is a symbolic link (to written)
    // The file may not be written, but the folder lets it be replaced (as
    // mv -f does): no w bit for this user, or none at all for root.
    bool writeProtected = false;
    bool otherOwnerInStickyFolder = false; // the folder's sticky bit forbids replacing
    std::uint64_t links = 0;               // names of the file replaced
    std::uint64_t device = 0;              // the file system and the file's number on it
    std::uint64_t inode = 0;

    bool dangling() const { return link && !exists; }
    bool sameFileAs(const QString &path) const;
};

// Looks at path without changing anything. error is set (EISDIR, ENOENT for
// a missing folder, ELOOP, EACCES, EPERM, ENODEV for a device or special
// file, ...) when the target must be refused.
TargetFile inspectTarget(const QString &path);

// The mode a new file gets: 0666 less the process's umask, read without
// changing it.
std::uint32_t newFileMode();

// What writing a file did besides its contents, for the user to be told.
struct Aftermath
{
    // Another user's file it may write now belongs to this user.
    bool ownerChanged = false;
    // The old file's setuid and setgid bits, not given to the new one.
    std::uint32_t droppedModeBits = 0;
    // The old file's capabilities (security.capability), privileges as
    // setuid is: never handed on.
    bool droppedCapabilities = false;
    // The file system cannot set modes (a FAT mount through FUSE): the file
    // has the mode it gives every file.
    bool modeNotKept = false;
    // The old file's extended attributes the new one could not get; an ACL
    // is "system.posix_acl_access".
    QStringList droppedAttributes;
    // After a failure: the file that could not be removed (empty when
    // nothing was left).
    QString left;
};

// A new file beside a target, open for writing; destroyed uncommitted it
// leaves nothing behind (or says in aftermath().left what it left).
class SafeFile
{
public:
    // Named: a temporary name from the start, as on file systems without
    // O_TMPFILE (vfat, some network file systems).
    enum class Naming { UnnamedWherePossible, Named };

    explicit SafeFile(const TargetFile &target, Naming naming = Naming::UnnamedWherePossible);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Opens the new file; false with error() set when it cannot.
    bool open();
    const platform::File &file() const { return m_file; }
    bool unnamed() const { return m_named.isEmpty(); }

    // Flushes the file, gives it the old file's owner, group and rwx bits
    // (or the new-file mode), and renames it over the target; the folder's
    // flush afterwards is best effort. false with error() set when the
    // target was left as it was.
    bool commit();
    // Removes the new file; the target stays as it was.
    void discard();

    int error() const { return m_error; }
    const Aftermath &aftermath() const { return m_aftermath; }
    // The old owner could not be kept (a process that is not root replacing
    // another user's file it may write): the file now belongs to this user.
    bool ownerChanged() const { return m_aftermath.ownerChanged; }

private:
    int descriptor() const;
    bool fail();
    bool linkUnnamed();
    bool takeOwnerAndMode();
    bool keepAttributes();

    TargetFile m_target;
    Naming m_naming;
    QString m_folder;
    QString m_named; // the temporary name, when the file has one
    platform::File m_file;
    int m_error = 0;
    Aftermath m_aftermath;
};

// The temporary files a killed run of this program left in folder (named
// ones only; an unnamed file leaves nothing), and removing them.
QStringList leftoverFiles(const QString &folder);
bool removeLeftover(const QString &path);

} // namespace image
