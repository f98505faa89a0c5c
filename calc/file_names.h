// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/program_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

namespace calc {

// A file's name as the user's system writes it, wherever the user reads one
// (texts, JSON, fields, the emulators' lines): with backslashes on Windows
// (C:\Users\...), where Qt hands names back with slashes.
inline QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Where the install puts the program's data, the subfolder (help, drives)
// inside it, seen from the running executable: the program in bin, or the
// windows' executable in the private folder (Linux).
inline QStringList installedDataFolders(const QString &subfolder)
{
    const QDir executableFolder(QCoreApplication::applicationDirPath());
    QStringList folders;
    for (const char *data : {program::DataFromExecutable, program::DataFromPrivateFolder}) {
        folders << QDir::cleanPath(
            executableFolder.filePath(QString::fromUtf8(data) + u'/' + subfolder));
    }
    folders.removeDuplicates();
    return folders;
}

} // namespace calc
