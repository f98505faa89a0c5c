// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/size_geometries.h"

#include <QLocale>
#include <QString>

#include <array>
#include <vector>

// The geometry suggestion put into German words for the "Geometrie
// vorschlagen" box: numbers grouped for reading, C/H/S never grouped, sizes in
// a unit rounded to what a person reads and marked "≈" where rounded.
namespace calc {

// "Sektoren", "Byte", "MB", "GB", "MiB", "GiB".
QString unitSymbol(SizeUnit unit);

// The suggestion in German, one row per rule, for a table of these columns.
struct SuggestionText
{
    QString rule;
    QString geometry; // C/H/S, never grouped
    QString capacity;
    QString difference;
    QString limits;
};

std::array<QString, 5> suggestionColumns();
// What was read: the size in whole sectors and bytes, and any bytes left over.
QString sizeSummary(const DiskSize &size, SizeUnit unit, const QLocale &locale = QLocale());
QString problemText(SizeProblem problem);
std::vector<SuggestionText> suggestionTexts(const std::vector<Suggestion> &suggestions,
                                            SizeUnit unit, const QLocale &locale = QLocale());

} // namespace calc
