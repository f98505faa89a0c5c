// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/inspection.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// Words that both the image box's rows and its findings' sentences use.
namespace image {

QString hexText(std::uint64_t value);
QString leftOverText(std::uint64_t bytes, const QLocale &locale);
// The containers of emulators: the format's short name, for sentences.
QString containerName(Format format);

} // namespace image
