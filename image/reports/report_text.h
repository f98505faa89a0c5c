// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/numbers.h"

#include <QDir>
#include <QLocale>
#include <QString>

#include <cstdint>

// The small pieces both image reports build their German sentences from.
namespace image {

inline QString german(const char *text)
{
    return QString::fromUtf8(text);
}

// A file's name as the user's system writes it: with backslashes on Windows
// (C:\\Users\\...), where Qt hands names back with slashes.
inline QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

inline QString grouped(std::uint64_t value, const QLocale &locale)
{
    return calc::wholeNumberToGroupedText(value, locale);
}

inline QString bytesText(std::uint64_t value, const QLocale &locale)
{
    return german("%1 Byte").arg(grouped(value, locale));
}

// A German sentence for what the system answered (errno), not the C
// library's text, which is English unless its translations are installed.
QString systemErrorText(int error);

} // namespace image
