// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/numbers.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// The small pieces both image reports build their German sentences from.
namespace image {

inline QString german(const char *text)
{
    return QString::fromUtf8(text);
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
