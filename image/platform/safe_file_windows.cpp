// SPDX-License-Identifier: GPL-3.0-or-later
// SafeFile on Windows: the new file is marked for deletion while it is
// written, so that the system removes it should the program be killed; only
// when complete and flushed is the mark taken off and the file moved over the
// target with write-through.
#include "image/writing/safe_file.h"

#include "calc/program_info.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <windows.h>

namespace image {

namespace {

constexpr char TemporarySuffix[] = ".tmp";
constexpr int RandomCharacters = 8;

QString temporaryPrefix()
{
    return QStringLiteral(".") + QString::fromUtf8(program::Command) + u'-';
}

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString freshName(const QString &folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = folder + u'/' + temporaryPrefix();
    for (int i = 0; i < RandomCharacters; ++i)
        name += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))]);
    return name + QString::fromLatin1(TemporarySuffix);
}

HANDLE handleOf(const platform::File &file)
{
    return reinterpret_cast<HANDLE>(file.native());
}

// While set, the system removes the file when its last handle closes, even
// that of a killed program.
bool markForDeletion(const platform::File &file, bool remove)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(handleOf(file), FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

struct Identity
{
    bool found = false;
    BY_HANDLE_FILE_INFORMATION info = {};
};

Identity identityOf(const QString &path)
{
    Identity identity;
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return identity;
    identity.found = GetFileInformationByHandle(file, &identity.info);
    CloseHandle(file);
    return identity;
}

std::uint64_t fileNumber(const BY_HANDLE_FILE_INFORMATION &info)
{
    return (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

} // namespace

bool TargetFile::sameFileAs(const QString &path) const
{
    if (!exists || path.isEmpty())
        return false;
    const Identity other = identityOf(path);
    return other.found && other.info.dwVolumeSerialNumber == device
           && fileNumber(other.info) == inode;
}

TargetFile inspectTarget(const QString &path)
{
    TargetFile target;
    target.asked = path;
    const QFileInfo asked(path);
    target.link = asked.isSymLink();
    target.written = target.link ? asked.symLinkTarget() : asked.absoluteFilePath();
    const DWORD attributes = GetFileAttributesW(wide(target.written).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            target.error = platform::lastError();
        else if (!QFileInfo(QFileInfo(target.written).absolutePath()).isDir())
            target.error = ENOENT;
        return target;
    }
    target.exists = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.error = EISDIR;
        return target;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        target.error = ENODEV;
        return target;
    }
    target.writeProtected = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (const Identity identity = identityOf(target.written); identity.found) {
        target.links = identity.info.nNumberOfLinks;
        target.device = identity.info.dwVolumeSerialNumber;
        target.inode = fileNumber(identity.info);
    }
    return target;
}

std::uint32_t newFileMode()
{
    return 0666; // Windows gives a new file the folder's permissions
}

SafeFile::SafeFile(const TargetFile &target, Naming naming)
    : m_target(target)
    , m_naming(naming)
    , m_folder(QFileInfo(target.written).absolutePath())
{}

SafeFile::~SafeFile()
{
    discard();
}

bool SafeFile::fail()
{
    m_error = platform::lastError();
    discard();
    return false;
}

bool SafeFile::open()
{
    const QString &folder = m_folder;
    for (;;) {
        const QString name = freshName(folder);
        const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_file = platform::File(reinterpret_cast<std::intptr_t>(file));
            m_named = name;
            break;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return fail();
    }
    return markForDeletion(m_file, true) || fail();
}

bool SafeFile::commit()
{
    if (!m_file.isOpen() || !FlushFileBuffers(handleOf(m_file)) || !markForDeletion(m_file, false))
        return fail();
    // From here until the move a killed program leaves the file, which a
    // later run finds as a leftover.
    if (m_file.close() != 0)
        return fail();
    const std::wstring from = wide(m_named);
    const std::wstring to = wide(m_target.written);
    const DWORD old = GetFileAttributesW(to.c_str());
    if (old != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(from.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    else
        SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    // Someone else's new file there is not replaced unasked.
    const DWORD replace = m_target.exists ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExW(from.c_str(), to.c_str(), replace | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (old != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(to.c_str(), old);
        SetLastError(error);
        return fail();
    }
    m_named.clear();
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to.c_str(), old);
    return true;
}

void SafeFile::discard()
{
    m_file.close(); // removes the file marked for deletion
    if (!m_named.isEmpty() && !DeleteFileW(wide(m_named).c_str())
        && GetLastError() != ERROR_FILE_NOT_FOUND)
        m_aftermath.left = m_named;
    m_named.clear();
}

QStringList leftoverFiles(const QString &folder)
{
    const QString pattern = temporaryPrefix() + u'*' + QString::fromLatin1(TemporarySuffix);
    QStringList found;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.absoluteFilePath(name);
        // A run still writing holds the file unshared.
        const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(file);
        found << path;
    }
    return found;
}

bool removeLeftover(const QString &path)
{
    const QFileInfo info(path);
    if (!leftoverFiles(info.absolutePath()).contains(info.absoluteFilePath()))
        return false;
    return DeleteFileW(wide(path).c_str());
}

} // namespace image
