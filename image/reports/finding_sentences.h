// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/inspection.h"

#include <QLocale>
#include <QString>

// The sentence of each kind of finding, as its row in image/finding_kinds.def
// names it: those of the file and its container in file_fault_sentences.cpp,
// those of what the disk records in disk_sentences.cpp.
namespace image {

#define FINDING(kind, id, severity, group, sentence) \
    QString sentence(const Finding &f, const Inspection &inspection, const QLocale &locale);
#include "image/finding_kinds.def"
#undef FINDING

} // namespace image
