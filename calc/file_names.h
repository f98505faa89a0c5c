// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QString>

namespace calc {

// A file's name as the user's system writes it, wherever the user reads one
// (texts, JSON, fields, the emulators' lines): with backslashes on Windows
// (C:\Users\...), where Qt hands names back with slashes.
inline QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace calc
